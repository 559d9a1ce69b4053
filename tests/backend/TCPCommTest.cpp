// The stream transport: every primitive reads back as written, and bad frames fail cleanly.
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "BackendDoubles.h"
#include "backend/TCPComm.h"
#include "base/Streams.h"

namespace backend {
namespace {

using test::Frame;
using test::Unframe;
using vcl::Variant;

// The values sit at the edges of each primitive: the smallest integer, empty and null blocks, and
// text outside ASCII. Reading must follow the order of writing, because the stream holds values
// one after another.
TEST(StreamTransport, PrimitivesReadBackInOrder) {
  const vcl::TGUID g = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  const uint8_t bin[5] = {0, 1, 0xFF, 0x80, 7};
  const vcl::TBytes bytes = Frame([&](IQvTCPWriter& AW) {
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest value has
    // no plain literal.
    AW.WriteInteger(-2147483647 - 1);
    AW.WriteString(u"");
    // The last character lies above U+FFFF and takes two UTF-16 units, so a count of characters
    // instead of units would show up here.
    AW.WriteString(u"Žluťoučký kůň \U0001F600");
    AW.WriteFloat(-0.1);
    AW.WriteBinary(bin, 5);
    AW.WriteBinary(nullptr, 0);
    AW.WriteBoolean(true);
    AW.WriteGuid(g);
    AW.WriteInt64(-9223372036854775807LL);
    AW.WriteBytes({});
    AW.WriteBytes({9, 8});
  });
  Unframe(bytes, [&](IQvTCPReader& AR) {
    EXPECT_EQ(AR.ReadInteger(), -2147483647 - 1);
    EXPECT_EQ(AR.ReadString(), u"");
    EXPECT_EQ(AR.ReadString(), u"Žluťoučký kůň \U0001F600");
    // Compared exactly: -0.1 has no exact binary form, so any detour through text or a shorter
    // float could change it.
    EXPECT_EQ(AR.ReadFloat(), -0.1);
    uint8_t got[5] = {};
    AR.ReadBinary(got, 5);
    EXPECT_EQ(std::memcmp(got, bin, 5), 0);
    AR.ReadBinary(nullptr, 0);
    EXPECT_TRUE(AR.ReadBoolean());
    EXPECT_TRUE(AR.ReadGuid() == g);
    EXPECT_EQ(AR.ReadInt64(), -9223372036854775807LL);
    EXPECT_TRUE(AR.ReadBytes().empty());
    EXPECT_EQ(AR.ReadBytes(), (vcl::TBytes{9, 8}));
    return 0;
  });
}

// Checks that one writer and one reader can carry several messages, and that each frame ends
// exactly where the next begins.
TEST(StreamTransport, FramesFollowOneAnother) {
  vcl::TBytesStream stream;
  auto w = vcl::New<TQvStreamTCPWriter>(stream);
  for (int i = 0; i < 3; ++i) {
    w->BeginWrite();
    w->WriteInteger(i);
    w->EndWrite();
    w->Send();
  }
  // The counter covers whole frames, length prefix included, so it must equal the size of the
  // stream.
  EXPECT_EQ(w->GetBytesSent(), stream.Size());
  stream.SetPosition(0);
  auto r = vcl::New<TQvStreamTCPReader>(stream);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(r->CanRead(0));
    r->BeginRead();
    EXPECT_EQ(r->ReadInteger(), i);
    // The end tag is consumed before EndRead closes the frame; only then can the next BeginRead
    // start.
    r->ReadEndTag();
    r->EndRead();
  }
  EXPECT_FALSE(r->CanRead(0));
  EXPECT_EQ(r->GetBytesRecv(), stream.Size());
  // At the end of the stream there is no frame to begin, which counts as a lost connection and not
  // as a malformed frame.
  EXPECT_THROW(r->BeginRead(), ETCPDisconnected);
}

TEST(StreamTransport, VariantsKeepTypeAndValue) {
  // The bounds come in pairs: the first dimension runs 1..2, the second -1..0. Bounds that do not
  // start at 0 show whether the low bound is carried too.
  Variant twoDim = vcl::VarArrayCreate({1, 2, -1, 0}, vcl::varInteger);
  vcl::VarArrayPut(twoDim, 5, {2, -1});
  Variant bytes = vcl::VarArrayCreate({0, 3}, vcl::varByte);
  // 200 is above 127, so it would come back changed if the bytes were treated as signed.
  vcl::VarArrayPut(bytes, 200, {3});
  // The unsigned values exceed the signed range of the same width, for example 65000 against
  // 32767, so a wrong type on the wire would alter them.
  const Variant cases[] = {vcl::Unassigned(),
                           vcl::Null(),
                           Variant(int16_t(-3)),
                           Variant(int8_t(-4)),
                           Variant(uint8_t(250)),
                           Variant(uint16_t(65000)),
                           Variant(int32_t(-70000)),
                           Variant(uint32_t(4000000000u)),
                           Variant(int64_t(-5000000000LL)),
                           Variant(uint64_t(18000000000000000000ull)),
                           Variant(1.5f),
                           Variant(2.25),
                           Variant::FromCurrency(123456),
                           Variant::FromDateTime(45000.5),
                           Variant(true),
                           Variant(false),
                           Variant(u"text"),
                           Variant::FromOleStr(u"ole"),
                           Variant::FromAnsi("\x8A\xE8", 1250),
                           vcl::VarArrayOf({}),
                           vcl::VarArrayOf({1, u"a", vcl::Null(), vcl::VarArrayOf({2.5})}),
                           twoDim,
                           bytes};
  for (const Variant& v : cases) {
    const Variant back = Unframe(Frame([&](IQvTCPWriter& AW) { AW.WriteOleVariant(v); }),
                                 [](IQvTCPReader& AR) { return AR.ReadOleVariant(); });
    // Checked first and fatal, because the comparisons below pick their method by the type.
    ASSERT_EQ(back.VarType(), v.VarType()) << v.VarType();
    if (vcl::VarIsArray(v)) {
      ASSERT_EQ(vcl::VarArrayDimCount(back), vcl::VarArrayDimCount(v));
      for (int d = 1; d <= vcl::VarArrayDimCount(v); ++d) {
        EXPECT_EQ(vcl::VarArrayLowBound(back, d), vcl::VarArrayLowBound(v, d));
        EXPECT_EQ(vcl::VarArrayHighBound(back, d), vcl::VarArrayHighBound(v, d));
      }
    } else if (v.VarType() == vcl::varString) {
      // The raw bytes and the code page are compared, so the check does not depend on any
      // conversion to Unicode.
      EXPECT_EQ(back.AnsiBytes(), v.AnsiBytes());
      EXPECT_EQ(back.AnsiCodePage(), v.AnsiCodePage());
    } else if (!vcl::VarIsEmpty(v) && !vcl::VarIsNull(v)) {
      EXPECT_TRUE(back == v) << v.VarType();
    }
  }
  const Variant back2 = Unframe(Frame([&](IQvTCPWriter& AW) { AW.WriteOleVariant(twoDim); }),
                                [](IQvTCPReader& AR) { return AR.ReadOleVariant(); });
  // The loop compares only the shape of arrays; this and the check below look at an element, found
  // by its original indexes.
  EXPECT_TRUE(vcl::VarArrayGet(back2, {2, -1}) == Variant(5));
  const Variant back3 = Unframe(Frame([&](IQvTCPWriter& AW) { AW.WriteOleVariant(bytes); }),
                                [](IQvTCPReader& AR) { return AR.ReadOleVariant(); });
  EXPECT_TRUE(vcl::VarArrayGet(back3, {3}) == Variant(200));
}

TEST(StreamTransport, VariantsWithoutAWireFormAreRefused) {
  vcl::TBytesStream stream;
  auto w = vcl::New<TQvStreamTCPWriter>(stream);
  auto other = vcl::New<TQvStreamTCPWriter>(stream);
  // Any interface would do; the second writer is simply an object at hand.
  const Variant iface(vcl::IPtr<vcl::IInterface>(other.get()));
  EXPECT_THROW(w->WriteOleVariant(iface), ETCPError);
}

// A valid frame holding Integer 7, then one byte changed or the frame cut.
vcl::TBytes ValidFrame() {
  return Frame([](IQvTCPWriter& AW) {
    AW.WriteInteger(7);
    AW.WriteString(u"ab");
  });
}

TEST(StreamTransport, BadFramesFailWithTheTransportsErrors) {
  // The good frame has 20 bytes: a length of 16, then the kind at 4, the integer tag at 5, the
  // string tag at 10, its count at 11 to 14 and the end tag at 19. The offsets in the table rely
  // on this.
  const vcl::TBytes good = ValidFrame();
  // Layout: length(4) 'M' 'i' int(4) 's' count(4) 'a' 0 'b' 0 'E'
  const struct {
    const char* title;
    std::function<void(vcl::TBytes&)> spoil;
    bool disconnected;
  } cases[] = {
      {"cut inside the frame", [](vcl::TBytes& AB) { AB.erase(AB.end() - 3, AB.end()); }, true},
      {"only half a length", [](vcl::TBytes& AB) { AB.resize(2); }, true},
      {"empty stream", [](vcl::TBytes& AB) { AB.clear(); }, true},
      {"length beyond the stream", [](vcl::TBytes& AB) { AB[3] = 0x7F; }, false},
      {"length a little beyond the stream", [](vcl::TBytes& AB) { AB[2] = 0x01; }, true},
      {"negative length", [](vcl::TBytes& AB) { AB[3] = 0x80; }, false},
      {"zero length", [](vcl::TBytes& AB) { AB[0] = AB[1] = AB[2] = AB[3] = 0; }, false},
      {"unknown kind", [](vcl::TBytes& AB) { AB[4] = 'Q'; }, false},
      {"wrong tag", [](vcl::TBytes& AB) { AB[5] = 's'; }, false},
      {"string count past the end", [](vcl::TBytes& AB) { AB[11] = 0x50; }, false},
      {"negative string count", [](vcl::TBytes& AB) { AB[14] = 0x80; }, false},
      {"missing end tag", [](vcl::TBytes& AB) { AB.back() = 'x'; }, false},
  };
  for (const auto& c : cases) {
    // Each case spoils a fresh copy, so the damage does not add up. Lengths are little-endian:
    // setting byte 2 to 1 turns 16 into 65552, while 0x80 in byte 3 makes the length negative.
    vcl::TBytes b = good;
    c.spoil(b);
    // A stream that ends inside a frame is a lost connection; everything else a malformed frame.
    try {
      Unframe(b, [](IQvTCPReader& AR) {
        AR.ReadInteger();
        AR.ReadString();
        return 0;
      });
      // Not fatal, so the remaining cases still run when one of them raises no error.
      ADD_FAILURE() << c.title << ": no error";
    } catch (const ETCPDisconnected&) {
      EXPECT_TRUE(c.disconnected) << c.title;
    } catch (const ETCPError&) {
      EXPECT_FALSE(c.disconnected) << c.title;
    }
  }
}

TEST(StreamTransport, ValuesMustBeReadWithTheirOwnPrimitive) {
  const vcl::TBytes b = Frame([](IQvTCPWriter& AW) {
    AW.WriteBoolean(true);
    uint8_t x[3] = {1, 2, 3};
    AW.WriteBinary(x, 3);
  });
  // The first value is a boolean, and its tag does not match the one ReadInteger expects.
  EXPECT_THROW(Unframe(b, [](IQvTCPReader& AR) { return AR.ReadInteger(); }), ETCPError);
  EXPECT_THROW(Unframe(b,
                       [](IQvTCPReader& AR) {
                         AR.ReadBoolean();
                         uint8_t x[4];
                         AR.ReadBinary(x, 4);  // the block holds 3
                         return 0;
                       }),
               ETCPError);
  // Unread values are an error at the end of the frame.
  vcl::TBytesStream stream(b);
  // Driven by hand because EndRead itself has to be seen to throw: the binary block is still
  // unread.
  auto r = vcl::New<TQvStreamTCPReader>(stream);
  r->BeginRead();
  r->ReadBoolean();
  EXPECT_THROW(r->EndRead(), ETCPError);
}

TEST(StreamTransport, HostileVariantArraysAllocateNothing) {
  // An array announcing 2^31 elements in a tiny frame, and arrays nested beyond the limit.
  const vcl::TBytes huge = Frame([](IQvTCPWriter& AW) { AW.WriteInteger(0); });
  // Only the length and the kind byte are kept from this frame; everything after them is replaced.
  vcl::TBytes b = huge;
  // Replace the integer by a variant header: tag 'v', type varArray|varVariant, 1 dim, 0..2^31-2.
  b.resize(5);
  // Little-endian fields: type 0x200C, dimension count 1, low bound 0, high bound 0x7FFFFFFE, then
  // the end tag.
  const uint8_t body[] = {'v', 0x0C, 0x20, 1, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0x7F, 'E'};
  b.insert(b.end(), std::begin(body), std::end(body));
  // The new frame has 5 + 16 = 21 bytes, so its length becomes 17. With the old length the frame
  // would not match its content, and the test would no longer be about the array header.
  const int32_t len = static_cast<int32_t>(b.size() - 4);
  std::memcpy(b.data(), &len, 4);
  EXPECT_THROW(Unframe(b, [](IQvTCPReader& AR) { return AR.ReadOleVariant(); }), ETCPError);

  Variant deep = 1;
  // Each round wraps the previous value in a one-element array, giving 40 levels. Here the writer
  // refuses, so such a value never gets onto the stream.
  for (int i = 0; i < 40; ++i) deep = vcl::VarArrayOf({deep});
  EXPECT_THROW(Frame([&](IQvTCPWriter& AW) { AW.WriteOleVariant(deep); }), ETCPError);
}

TEST(StreamTransport, AnErrorReportIsRaisedByTheReader) {
  vcl::TBytesStream stream;
  auto w = vcl::New<TQvStreamTCPWriter>(stream);
  w->BeginWrite();
  w->WriteInteger(1);  // dropped: the report replaces the message
  w->HandleException(vcl::EConvertError(u"Chybná hodnota"));
  // There is no EndWrite: after HandleException the report is ready to send in place of the
  // unfinished message.
  w->Send();
  stream.SetPosition(0);
  auto r = vcl::New<TQvStreamTCPReader>(stream);
  r->BeginRead();
  try {
    r->ReadException();
    FAIL() << "no error";
  } catch (const ETCPError& e) {
    // The report carries the class name and the message as one text, and the reader raises it as
    // the transport's own error type.
    EXPECT_EQ(e.Message(), u"EConvertError: Chybná hodnota");
  }
}

}  // namespace
}  // namespace backend
