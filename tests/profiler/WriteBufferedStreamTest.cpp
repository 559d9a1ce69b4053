// The write-buffered stream and the length-prefixed strings.
#include "profiler/WriteBufferedStream.h"

#include <gtest/gtest.h>

#include "profiler/HelperTStream.h"

namespace profiler {
namespace {

/// A memory stream that logs the size of every write it receives and can be told to take fewer
/// bytes than given.
class TLoggingStream : public vcl::TMemoryStream {
 public:
  // The size is logged as requested, before it is halved, so Writes shows what the buffering
  // stream asked for and not what was stored. With Short set, a request for 3 bytes stores and
  // reports 1, and a request for 16 stores 8.
  vcl::Integer Write(const void* Buffer, vcl::Integer Count) override {
    Writes.push_back(Count);
    if (Short) return vcl::TMemoryStream::Write(Buffer, Count / 2);
    return vcl::TMemoryStream::Write(Buffer, Count);
  }
  std::vector<vcl::Integer> Writes;
  bool Short = false;
};

// Copies from the start of the memory over the whole Size, whatever the stream's current position
// is.
vcl::TBytes Content(vcl::TMemoryStream& AStream) {
  const auto* p = static_cast<const vcl::Byte*>(AStream.Memory());
  return vcl::TBytes(p, p + AStream.Size());
}

TEST(TQRLWriteBufferedStreamTest, PassesWholeBuffersAndLargeBlocksInOrder) {
  // The test hands inner to out and does not free it; it looks at inner only while out is alive.
  auto* inner = new TLoggingStream;
  TQRLWriteBufferedStream out(8, inner);
  const vcl::Byte data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(out.Write(data, 5), 5);
  // The buffer of 8 already holds 5 bytes. Three more fill it, the 8 go out as one write, and the
  // last 2 stay behind until Flush.
  EXPECT_EQ(out.Write(data + 5, 5), 5);
  EXPECT_EQ(inner->Writes, std::vector<vcl::Integer>{8});
  EXPECT_EQ(out.BufferPosition(), 2);
  out.Flush();
  EXPECT_EQ(inner->Writes, (std::vector<vcl::Integer>{8, 2}));
  EXPECT_EQ(Content(*inner), (vcl::TBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  // 9 bytes into a buffer holding 3: the 3 first, then the 9 in one block.
  inner->Writes.clear();
  out.Write(data, 3);
  out.Write(data, 9);
  EXPECT_EQ(inner->Writes, (std::vector<vcl::Integer>{3, 9}));
  // A write of nothing returns 0 and leaves the buffer empty, as the large block before it went
  // past the buffer.
  EXPECT_EQ(out.Write(data, 0), 0);
  EXPECT_EQ(out.BufferPosition(), 0);
}

TEST(TQRLWriteBufferedStreamTest, CannotReadSeekOrResize) {
  TQRLWriteBufferedStream out;
  vcl::Byte b = 0;
  // ATag is passed just for its type, which names the exception class to catch; its value is not
  // used. It is taken by value so that decltype gives the plain class.
  const auto expectNotSupported = [](auto&& ACall, auto ATag) {
    try {
      ACall();
      ADD_FAILURE() << "no error";
    } catch (const decltype(ATag)& e) {
      EXPECT_EQ(e.Message(), u"Function not supported");
    }
  };
  expectNotSupported([&] { out.Read(&b, 1); }, QvWriteBufferedStreamReadError());
  // Position and Size report the same error class, the seek error, while reading and resizing have
  // classes of their own.
  expectNotSupported([&] { out.Position(); }, QvWriteBufferedStreamSeekError());
  expectNotSupported([&] { out.Size(); }, QvWriteBufferedStreamSeekError());
  expectNotSupported([&] { out.SetSize(0); }, QvWriteBufferedStreamSetSizeError());
  // Without an inner stream the bytes are dropped.
  EXPECT_EQ(out.Write(&b, 1), 1);
  EXPECT_NO_THROW(out.Flush());
}

TEST(TQRLWriteBufferedStreamTest, AShortWriteOfTheInnerStreamIsAnError) {
  auto* inner = new TLoggingStream;
  TQRLWriteBufferedStream out(4, inner);
  const vcl::Byte data[16] = {};
  out.Write(data, 3);
  // Short is switched on after the 3 bytes went into the buffer, so the failure appears first in
  // Flush: 3 bytes are offered and 1 is taken.
  inner->Short = true;
  EXPECT_THROW(out.Flush(), vcl::EWriteError);
  EXPECT_THROW(out.Write(data, 16), vcl::EWriteError);
  // Four bytes just fill the buffer and are not passed on yet, so this write must succeed. That
  // holds only if the failed calls above left nothing in the buffer. The next byte forces the 4
  // out, of which the inner stream takes 2.
  out.Write(data, 4);
  EXPECT_THROW(out.Write(data, 1), vcl::EWriteError);
}

TEST(TQRLWriteBufferedStreamTest, ClearEmptiesTheInnerStreamAndBufferSizeFlushes) {
  auto* inner = new TLoggingStream;
  TQRLWriteBufferedStream out(8, inner);
  const vcl::Byte data[3] = {7, 8, 9};
  out.Write(data, 3);
  // The 3 bytes held do not fit the new size of 2, so they must reach the inner stream before the
  // buffer is changed.
  out.SetBufferSize(2);
  EXPECT_EQ(inner->Size(), 3);
  out.Clear();
  EXPECT_EQ(inner->Size(), 0);
  out.Write(data, 3);  // larger than the new buffer: straight through
  EXPECT_EQ(out.Stream()->Size(), 3);
}

TEST(TStreamHelperTest, StringForms) {
  vcl::TMemoryStream m;
  TStreamHelper::WriteUTF8String(m, u"ZEFA profiler");
  TStreamHelper::WriteUTF8String(m, u"");
  TStreamHelper::WriteUnicodeString(m, u"");
  TStreamHelper::WriteUnicodeString(m, u"žluť");
  TStreamHelper::WriteUTF8String(m, u"žluť");
  const vcl::TBytes bytes = Content(m);
  ASSERT_GE(bytes.size(), 17u);
  // The length comes first as four bytes, lowest byte first: 13 characters give 0D 00 00 00, and
  // the text fills bytes 4 to 16.
  EXPECT_EQ(vcl::TBytes(bytes.begin(), bytes.begin() + 4), (vcl::TBytes{0x0D, 0, 0, 0}));
  EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 17), "ZEFA profiler");
  // The two empty strings, one of each form, are four zero bytes apiece, with no data after the
  // length.
  EXPECT_EQ(vcl::TBytes(bytes.begin() + 17, bytes.begin() + 25), vcl::TBytes(8, 0));
  // The stored bytes do not say which form a string has, so the reads must repeat the kinds and
  // the order of the writes.
  m.SetPosition(0);
  EXPECT_EQ(TStreamHelper::ReadUTF8String(m), u"ZEFA profiler");
  EXPECT_EQ(TStreamHelper::ReadUTF8String(m), u"");
  EXPECT_EQ(TStreamHelper::ReadUnicodeString(m), u"");
  EXPECT_EQ(TStreamHelper::ReadUnicodeString(m), u"žluť");
  EXPECT_EQ(TStreamHelper::ReadUTF8String(m), u"žluť");
}

struct TBadLengthRow {
  // The prefix counts bytes for the UTF-8 form and 16-bit units for the Unicode form; Following is
  // the number of bytes really present after it.
  int32_t Length;
  size_t Following;
  bool Unicode;
  bool Fails;
};

TEST(TStreamHelperTest, LengthsAreCheckedAgainstTheData) {
  static const TBadLengthRow rows[] = {
      {-1, 0, false, false},          // empty, nothing more read
      {-1, 0, true, false},
      {0x7FFFFFFF, 4, false, true},   // never allocated
      {0x7FFFFFFF, 4, true, true},
      {3, 2, false, true},
      {2, 3, true, true},             // 4 bytes wanted, 3 there
      {2, 4, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.Length << " unicode " << row.Unicode);
    vcl::TMemoryStream m;
    m.WriteBufferData(row.Length);
    for (size_t i = 0; i < row.Following; ++i) m.WriteBufferData<uint8_t>(0x41);
    m.SetPosition(0);
    // Wrapped in a lambda so that the throwing and the succeeding branch make the same call. Each
    // row reads its stream once.
    const auto read = [&] { return row.Unicode ? TStreamHelper::ReadUnicodeString(m) : TStreamHelper::ReadUTF8String(m); };
    if (row.Fails) {
      EXPECT_THROW(read(), vcl::EReadError);
    } else {
      vcl::String s = read();
      // The read must consume the prefix and the text exactly. Length 2 in the Unicode form ends
      // at 4 + 2 * 2 = 8, and length -1 stays at 4.
      EXPECT_EQ(m.Position(), 4 + (row.Length > 0 ? (row.Unicode ? 2 : 1) * row.Length : 0));
      if (row.Length <= 0) {
        EXPECT_TRUE(s.empty());
      }
    }
  }
}

}  // namespace
}  // namespace profiler
