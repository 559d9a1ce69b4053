#include "runtime/QRLStream.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/HexBytes.h"
#include "base/TempDirFixture.h"
#include "base/Utf.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLZLib.h"

using namespace vcl;
using namespace qrl;

namespace {

using vcltest::Hex;

TBytes Counting(size_t AN) {
  TBytes b(AN);
  for (size_t i = 0; i < AN; ++i) b[i] = static_cast<Byte>(i * 31 + i / 256);
  return b;
}

/// Records the counts asked of Read.
class TSpyStream : public TQRLMemoryStream {
 public:
  using TQRLMemoryStream::TQRLMemoryStream;
  Integer Read(void* Buffer, Integer Count) override {
    Requests.push_back(Count);
    return TQRLMemoryStream::Read(Buffer, Count);
  }
  std::vector<Integer> Requests;
};

/// Takes only `Room` bytes in all (a full disk).
class TFullStream : public TQRLMemoryStream {
 public:
  explicit TFullStream(Int64 ARoom) : Room(ARoom) {}
  Integer Write(const void* Buffer, Integer Count) override {
    const Integer n = static_cast<Integer>(std::min<Int64>(Count, std::max<Int64>(0, Room - Size())));
    return TQRLMemoryStream::Write(Buffer, n);
  }
  Int64 Room;
};

/// Gives at most 3 bytes a read, as a pipe or a device may.
class TTrickleStream : public TQRLMemoryStream {
 public:
  using TQRLMemoryStream::TQRLMemoryStream;
  Integer Read(void* Buffer, Integer Count) override {
    return TQRLMemoryStream::Read(Buffer, std::min<Integer>(Count, 3));
  }
};

TEST(QRLStream, ContainsUTF16) {
  const struct { const char* hex; bool found; bool little; } rows[] = {
      {"", false, false}, {"FF", false, false}, {"FF FE", true, true}, {"FF FE 41 00", true, true},
      {"FE FF 00 41", true, false}, {"EF BB BF 41", false, false}, {"41 00", false, false},
  };
  for (const auto& r : rows) {
    TQRLMemoryStream m(Hex(r.hex));
    m.Seek(0, soEnd);
    const Int64 pos = m.Position();
    bool little = !r.little;  // untouched when not found
    EXPECT_EQ(QRLStream::ContainsUTF16(&m, little), r.found) << r.hex;
    EXPECT_EQ(little, r.found ? r.little : !r.little) << r.hex;
    EXPECT_EQ(m.Position(), pos);
    EXPECT_EQ(QRLStream::ContainsUTF16(&m), r.found);
  }
  EXPECT_THROW(QRLStream::ContainsUTF16(nullptr), EAssertionFailed);
}

TEST(QRLStream, CopyCountsAndBufferGrowth) {
  // everything, a part, more than there is
  const struct { size_t size; Int64 start; Int64 count; Int64 copied; } rows[] = {
      {1000, 0, 0, 1000}, {1000, 100, 0, 900}, {1000, 0, -5, 1000}, {4, 0, 10, 4},
      {1000, 10, 300, 300}, {70000, 0, 65537, 65537}, {0, 0, 0, 0},
  };
  for (const auto& r : rows) {
    const TBytes data = Counting(r.size);
    TQRLMemoryStream src(data), dst;
    src.SetPosition(r.start);
    EXPECT_EQ(QRLStream::Copy(&src, &dst, r.count), r.copied) << r.size << "/" << r.count;
    EXPECT_EQ(dst.ToBytes(), TBytes(data.begin() + r.start, data.begin() + r.start + r.copied));
  }
  // the buffer grows fourfold up to 64 KiB
  TSpyStream spy(Counting(100000));
  TQRLMemoryStream dst;
  QRLStream::Copy(&spy, &dst, 0);
  EXPECT_EQ(spy.Requests, (std::vector<Integer>{256, 1024, 4096, 16384, 65536, 65536}));
  // a limited count never asks for more than is left
  TSpyStream spy2(Counting(100000));
  QRLStream::Copy(&spy2, &dst, 2000);
  EXPECT_EQ(spy2.Requests, (std::vector<Integer>{256, 1024, 720}));
  // a destination that takes fewer bytes is an error
  TQRLMemoryStream src(Counting(1000));
  TFullStream full(500);
  EXPECT_THROW(QRLStream::Copy(&src, &full, 0), EWriteError);
}

// A source that gives a few bytes a read, as a pipe or a device may, is copied to its end (or to the
// count asked), into a stream, into a writer and through the zlib copies; only a read that gives
// nothing, or one that leaves a stream of known size at its end, ends the copy.
TEST(QRLStream, CopiesTakeEveryByteOfASourceThatGivesAFewBytesARead) {
  const TBytes data = Counting(100000);
  const struct { Int64 count; Int64 copied; } rows[] = {{0, 100000}, {-1, 100000}, {5000, 5000}, {100000, 100000}, {200000, 100000}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.count);
    const TBytes expected(data.begin(), data.begin() + r.copied);
    TTrickleStream src(data);
    TQRLMemoryStream dst;
    EXPECT_EQ(QRLStream::Copy(&src, &dst, r.count), r.copied);
    EXPECT_EQ(dst.ToBytes(), expected);
    TTrickleStream src2(data);
    TQRLMemoryStream out;
    {
      TWriter writer(out, 4096);
      EXPECT_EQ(QRLStream::CopyToWriter(&src2, &writer, r.count), r.copied);
      writer.FlushBuffer();
    }
    EXPECT_EQ(out.ToBytes(), expected);
    TTrickleStream plain(data);
    TQRLMemoryStream packed;
    EXPECT_EQ(QRLZLibFunc::Compress(&plain, &packed, r.count, 2), r.copied);
    TTrickleStream packedTrickle(packed.ToBytes());
    TQRLMemoryStream unpacked;
    EXPECT_EQ(QRLZLibFunc::Decompress(&packedTrickle, &unpacked, 0), r.copied);
    EXPECT_EQ(unpacked.ToBytes(), expected);
  }
}

// A stream copied into itself, or into a writer over it: the bytes read are written after them,
// none written over before it is read.
TEST(QRLStream, CopyOfAStreamIntoItselfWritesTheBytesAsTheyWere) {
  const struct { size_t size; Int64 start; Int64 count; Int64 copied; } rows[] = {
      {1000, 0, 0, 1000}, {1000, 300, 0, 700}, {100000, 0, 0, 100000}, {5000, 100, 2000, 2000}, {0, 0, 0, 0},
  };
  for (const auto& r : rows) {
    const TBytes data = Counting(r.size);
    TQRLMemoryStream m(data);
    m.SetPosition(r.start);
    EXPECT_EQ(QRLStream::Copy(&m, &m, r.count), r.copied) << r.size << "/" << r.start << "/" << r.count;
    // the copy lands where reading ended, over what followed it
    TBytes expected = data;
    const size_t at = static_cast<size_t>(r.start + r.copied);
    const TBytes copy(data.begin() + r.start, data.begin() + r.start + r.copied);
    if (expected.size() < at + copy.size()) expected.resize(at + copy.size());
    std::copy(copy.begin(), copy.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_EQ(m.ToBytes(), expected) << r.size << "/" << r.start << "/" << r.count;
    EXPECT_EQ(m.Position(), static_cast<Int64>(at + copy.size()));
  }
  // The same through a writer over the stream itself.
  const TBytes data = Counting(20000);
  TQRLMemoryStream m(data);
  {
    TWriter writer(m, 4096);
    EXPECT_EQ(QRLStream::CopyToWriter(&m, &writer, 0), 20000);
    writer.FlushBuffer();
  }
  TBytes twice = data;
  twice.insert(twice.end(), data.begin(), data.end());
  EXPECT_EQ(m.ToBytes(), twice);
}

TEST(QRLStream, ReaderAndWriterCopies) {
  const TBytes data = Counting(5000);
  TQRLMemoryStream src(data), dst;
  {
    TReader reader(src, 4096);
    EXPECT_EQ(QRLStream::CopyFromReader(&reader, &dst, 0), 0);
    EXPECT_EQ(QRLStream::CopyFromReader(&reader, &dst, 3000), 3000);
    // more than remains fails before anything is copied
    EXPECT_THROW(QRLStream::CopyFromReader(&reader, &dst, 3000), EReadError);
  }
  EXPECT_EQ(dst.ToBytes(), TBytes(data.begin(), data.begin() + 3000));
  EXPECT_EQ(src.Position(), 3000);
  TQRLMemoryStream out;
  {
    TWriter writer(out, 4096);
    src.SetPosition(0);
    EXPECT_EQ(QRLStream::CopyToWriter(&src, &writer, 0), 5000);
    writer.FlushBuffer();
  }
  EXPECT_EQ(out.ToBytes(), data);
}

TEST(QRLStream, ReadBytesRestoresThePosition) {
  TQRLMemoryStream m(Hex("01 02 03 04"));
  m.SetPosition(1);
  EXPECT_EQ(QRLStream::ReadBytes(&m, 2, 5, false), Hex("03 04"));
  EXPECT_EQ(m.Position(), 1);
  EXPECT_THROW(QRLStream::ReadBytes(&m, 2, 5, true), EReadError);
  EXPECT_EQ(m.Position(), 1);
  EXPECT_EQ(QRLStream::ReadBytes(&m, 1, 2, true), Hex("02 03"));
  EXPECT_TRUE(QRLStream::ReadBytes(&m, 0, 0, true).empty());
  EXPECT_TRUE(QRLStream::ReadBytes(&m, 0, -3, true).empty());
  EXPECT_TRUE(QRLStream::ReadBytes(&m, 9, 3, false).empty());
  EXPECT_EQ(QRLStream::ReadBytes(&m), Hex("01 02 03 04"));
  EXPECT_EQ(m.Position(), 1);
  // an absurd count fails without trying to allocate it
  EXPECT_THROW(QRLStream::ReadBytes(&m, 0, Int64(1) << 50, true), EReadError);
  EXPECT_EQ(QRLStream::ReadBytes(&m, 0, Int64(1) << 50, false), Hex("01 02 03 04"));
  // WriteBytes: a short write is an error
  TFullStream full(2);
  EXPECT_THROW(QRLStream::WriteBytes(&full, Hex("01 02 03")), EWriteError);
  TQRLMemoryStream w;
  QRLStream::WriteBytes(&w, {});
  EXPECT_EQ(w.Size(), 0);
}

// A position the stream does not take holds no bytes: a negative one (at the far end of the range
// too, with a count that would reach back into the stream) reads nothing and allocates nothing for
// it, and a read that must have its bytes fails; the position stays.
TEST(QRLStream, ReadBytesBeforeTheBeginningReadsNothing) {
  const struct {
    Int64 position;
    Int64 count;
  } rows[] = {{-2, 4}, {-1, 1}, {INT64_MIN, 4}, {INT64_MIN, INT64_MAX}, {-(Int64(1) << 45), Int64(1) << 45}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.position) + " " + std::to_string(r.count));
    TQRLMemoryStream m(Hex("01 02 03 04"));
    m.SetPosition(1);
    EXPECT_TRUE(QRLStream::ReadBytes(&m, r.position, r.count, false).empty());
    EXPECT_THROW(QRLStream::ReadBytes(&m, r.position, r.count, true), EReadError);
    EXPECT_EQ(m.Position(), 1);
  }
}

// Equal compares the bytes of the streams, however they give them: a stream with itself, a stream
// that gives a few bytes a read with one that gives them all; a block far larger than the streams
// asks them for no more than they hold.
TEST(QRLStream, EqualComparesTheBytesHoweverTheStreamsGiveThem) {
  const TBytes data = Counting(10000);
  TBytes other = data;
  other[9999] ^= 1;
  for (const Integer block : {1, 7, 4096, 20000}) {
    SCOPED_TRACE(block);
    TQRLMemoryStream self(data);
    EXPECT_TRUE(QRLStream::Equal(&self, &self, block));
    EXPECT_EQ(self.Position(), 10000);
    TTrickleStream trickle(data);
    TQRLMemoryStream same(data), changed(other);
    EXPECT_TRUE(QRLStream::Equal(&trickle, &same, block));
    EXPECT_TRUE(QRLStream::Equal(&same, &trickle, block));
    EXPECT_FALSE(QRLStream::Equal(&trickle, &changed, block));
    EXPECT_FALSE(QRLStream::Equal(&changed, &trickle, block));
  }
  TSpyStream small(Hex("01 02")), alike(Hex("01 02"));
  EXPECT_TRUE(QRLStream::Equal(&small, &alike, 0x7FFFFFFF));
  for (const Integer asked : small.Requests) EXPECT_LE(asked, 2);
}

// A byte-order mark that comes a byte a read is found.
TEST(QRLStream, ContainsUTF16OfAStreamThatGivesAByteARead) {
  class TByteStream : public TQRLMemoryStream {
   public:
    using TQRLMemoryStream::TQRLMemoryStream;
    Integer Read(void* Buffer, Integer Count) override { return TQRLMemoryStream::Read(Buffer, std::min<Integer>(Count, 1)); }
  };
  TByteStream m(Hex("FE FF 00 41"));
  bool little = true;
  EXPECT_TRUE(QRLStream::ContainsUTF16(&m, little));
  EXPECT_FALSE(little);
  EXPECT_EQ(QRLStream::ReadBytes(&m, 1, 3, true), Hex("FF 00 41"));
}

TEST(QRLStream, TextInCodePages) {
  TQRLMemoryStream m;
  QRLStream::WriteString(&m, u"Šá", 65001);
  EXPECT_EQ(m.ToBytes(), Hex("C5 A0 C3 A1"));  // no byte-order mark
  QRLStream::WriteString(&m, u"Šá", 1250);
  EXPECT_EQ(m.ToBytes(), Hex("C5 A0 C3 A1 8A E1"));
  TQRLMemoryStream bom(Hex("EF BB BF 41"));
  bom.SetPosition(2);
  EXPECT_EQ(QRLStream::ReadString(&bom, 65001), u"\uFEFFA");
  EXPECT_EQ(bom.Position(), 2);
  TQRLMemoryStream le(Hex("41 00 0D 01"));
  EXPECT_EQ(QRLStream::ReadString(&le, 1200), u"Ač");
  EXPECT_THROW(QRLStream::WriteString(&m, u"x", 4711), EQRLEncoding);
  EXPECT_EQ(m.Size(), 6);
}

TEST(QRLStream, ConvertEncodingInPlace) {
  TQRLMemoryStream m(Hex("8A 61"));
  QRLStream::ConvertEncoding(&m, 1250, 65001);
  EXPECT_EQ(m.ToBytes(), Hex("C5 A0 61"));
  EXPECT_EQ(m.Position(), 3);
  QRLStream::ConvertEncoding(&m, 65001, 1200);
  EXPECT_EQ(m.ToBytes(), Hex("60 01 61 00"));
  // unknown pages leave the stream as it was
  EXPECT_THROW(QRLStream::ConvertEncoding(&m, 1200, 4711), EQRLEncoding);
  EXPECT_THROW(QRLStream::ConvertEncoding(&m, 4711, 1200), EQRLEncoding);
  EXPECT_EQ(m.ToBytes(), Hex("60 01 61 00"));
}

TEST(QRLStream, Equal) {
  const TBytes data = Counting(10000);
  TBytes other = data;
  other[9999] ^= 1;
  const struct { TBytes a, b; Integer block; bool equal; } rows[] = {
      {data, data, 1, true}, {data, data, 4096, true}, {data, data, 20000, true},
      {data, other, 4096, false}, {data, other, 7, false}, {data, TBytes(data.begin(), data.end() - 1), 4096, false},
      {{}, {}, 16, true},
  };
  for (const auto& r : rows) {
    TQRLMemoryStream a(r.a), b(r.b);
    EXPECT_EQ(QRLStream::Equal(&a, &b, r.block), r.equal) << r.block;
  }
  TQRLMemoryStream a(data);
  EXPECT_THROW(QRLStream::Equal(&a, &a, 0), EAssertionFailed);
}

TEST(TQRLMemoryStream, GrowthPositionsAndBytes) {
  TQRLMemoryStream m;
  const Byte one = 7;
  m.SetPosition(10);
  EXPECT_EQ(m.Write(&one, 1), 1);
  EXPECT_EQ(m.Size(), 11);
  EXPECT_EQ(m.Position(), 11);
  EXPECT_EQ(m.Capacity(), 8192);
  m.SetSize(0);
  EXPECT_EQ(m.Position(), 0);
  TQRLMemoryStream n;
  n.Write(&one, 1);
  EXPECT_EQ(n.Capacity(), 8192);
  // seeking is not clamped; reads past the end give nothing
  EXPECT_EQ(n.Seek(-5, soCurrent), -4);
  Byte b = 0;
  EXPECT_EQ(n.Read(&b, 1), 0);
  EXPECT_EQ(n.Seek(100, soEnd), 101);
  EXPECT_EQ(n.Read(&b, 1), 0);
  // a failed expansion
  try {
    n.SetSize(TQRLMemoryStream::MaxSize + 1);
    ADD_FAILURE();
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), u"Out of memory while expanding memory stream");
  }
  TQRLMemoryStream fromBytes(Hex("01 02 03"));
  EXPECT_EQ(fromBytes.Position(), 0);
  fromBytes.Seek(0, soEnd);
  EXPECT_EQ(fromBytes.ToBytes(), Hex("01 02 03"));
  EXPECT_EQ(fromBytes.Position(), 3);
  fromBytes.Clear();
  EXPECT_EQ(fromBytes.Size(), 0);
  EXPECT_EQ(fromBytes.Capacity(), 0);
  EXPECT_TRUE(fromBytes.ToBytes().empty());
}

using QRLStreamFiles = vcltest::TempDirTest;

TEST_F(QRLStreamFiles, BytesToAndFromFiles) {
  const TBytes data = Counting(20000);
  TQRLMemoryStream::SaveBytesToFile(Path("a.bin"), data);
  EXPECT_EQ(TQRLMemoryStream::LoadFileToBytes(Path("a.bin")), data);
  TQRLMemoryStream::SaveBytesToFile(Path("a.bin"), Hex("01"));
  EXPECT_EQ(TQRLMemoryStream::LoadFileToBytes(Path("a.bin")), Hex("01"));
  TQRLMemoryStream::SaveBytesToFile(Path("empty.bin"), {});
  EXPECT_TRUE(TQRLMemoryStream::LoadFileToBytes(Path("empty.bin")).empty());
  EXPECT_THROW(TQRLMemoryStream::LoadFileToBytes(Path("missing.bin")), EFOpenError);
}

TEST_F(QRLStreamFiles, LoadsATextInACodePageAsUtf16) {
  // "Šárka" in each source page; the source is read from its position, the result written at the
  // memory stream's position.
  const TBytes utf16 = Hex("6001E10072006B006100");
  struct {
    vcl::Integer codePage;
    TBytes source;
  } rows[] = {{1250, Hex("8AE1726B61")}, {65001, Hex("C5A0C3A1726B61")}, {852, Hex("E6A0726B61")}, {1200, utf16}};
  for (const auto& r : rows) {
    TQRLMemoryStream source(Hex("FFFF"));
    source.SetPosition(2);
    source.WriteBuffer(r.source.data(), static_cast<vcl::Int64>(r.source.size()));
    source.SetPosition(2);
    TQRLMemoryStream m(Hex("AABB"));
    m.SetPosition(1);
    m.LoadFromStream(&source, r.codePage);
    TBytes expected = Hex("AA");
    expected.insert(expected.end(), utf16.begin(), utf16.end());
    EXPECT_EQ(m.ToBytes(), expected) << r.codePage;
    EXPECT_EQ(m.Position(), 11) << r.codePage;
  }
  // A file, read while another reader has it open.
  Put("u.pas", "\x8A\xE1rka");
  TQvFileStream other(Path("u.pas"), vcl::fmOpenRead | vcl::fmShareDenyNone);
  TQRLMemoryStream fromFile;
  fromFile.LoadFromFile(Path("u.pas"), 1250);
  EXPECT_EQ(fromFile.ToBytes(), utf16);
  // An unknown page writes nothing; a missing file raises.
  TQRLMemoryStream untouched;
  TQRLMemoryStream source(Hex("41"));
  EXPECT_THROW(untouched.LoadFromStream(&source, 4242), qrl::EQRLEncoding);
  EXPECT_EQ(untouched.Size(), 0);
  EXPECT_THROW(fromFile.LoadFromFile(Path("missing.pas"), 1250), EFOpenError);
}

// A file refuses a position before its beginning: ReadBytes reads nothing there, where it read the
// bytes at the file's position instead.
TEST_F(QRLStreamFiles, ReadBytesBeforeTheBeginningOfAFileReadsNothing) {
  Put("f.bin", "\x01\x02\x03\x04");
  TQvFileStream f(Path("f.bin"), fmOpenRead);
  f.SetPosition(1);
  EXPECT_TRUE(QRLStream::ReadBytes(&f, -1, 2, false).empty());
  EXPECT_THROW(QRLStream::ReadBytes(&f, -1, 2, true), EReadError);
  EXPECT_EQ(f.Position(), 1);
  EXPECT_EQ(QRLStream::ReadBytes(&f, 2, 2, true), Hex("03 04"));
}

TEST_F(QRLStreamFiles, FileStreamCreatesAndOpens) {
  {
    TQvFileStream f(Path("n.txt"), fmCreate, 0600);
    f.WriteBuffer("abc", 3);
  }
  struct stat st {};
  ASSERT_EQ(::stat((FDir / "n.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  {
    TQvFileStream f(Path("n.txt"), fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.Size(), 3);
  }
  {
    TQvFileStream f(Path("n.txt"), fmCreate);  // truncates
    EXPECT_EQ(f.Size(), 0);
  }
  try {
    TQvFileStream f(Path("missing.txt"), fmOpenRead);
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find(u"Cannot open file \"" + Path("missing.txt") + u"\"."), String::npos)
        << StringToUtf8(e.Message());
  }
  EXPECT_THROW(TQvFileStream(Path("no/such/dir.txt"), fmCreate), EFCreateError);
}

}  // namespace
