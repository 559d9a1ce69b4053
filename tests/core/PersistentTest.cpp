/*
 * Pins down, byte for byte, how values and persistent objects are encoded, and which errors
 * damaged, foreign or cut records raise. Encoding tests send a lambda through Written and compare
 * the bytes with hex text; reader tests go the other way, from hex text into a TReader. The object
 * tests then save and load whole records through streams, byte arrays, variants and files. They
 * share the program-wide class registry and the LoadedLog, so the PersistentTest fixture registers
 * its classes and empties the log before a test runs, and the test that adds class numbers of its
 * own unregisters its classes at the end.
 */
#include "core/Persistent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "PersistentFixture.h"
#include "base/HexBytes.h"
#include "base/Utf.h"
#include "runtime/QRLStream.h"
#include "runtime/QRLZLib.h"

using namespace vcl;
using namespace core;
using namespace persistent_fixture;

namespace {

using vcltest::Hex;
using vcltest::ToHex;

// Runs the lambda on a fresh writer and returns what reached the stream. The writer gathers bytes
// in its buffer, so it is flushed before ToBytes; otherwise the tail of the value could be
// missing.
template <class F>
TBytes Written(F&& AWrite) {
  qrl::TQRLMemoryStream m;
  {
    TWriter w(m, 4096);
    AWrite(w);
    w.FlushBuffer();
  }
  return m.ToBytes();
}

// Builds doubles that are awkward to write as literals, such as subnormals and a signalling NaN.
// Copying the bytes keeps the pattern as it is, without a conversion of the number.
double BitsToDouble(uint64_t ABits) {
  double d;
  std::memcpy(&d, &ABits, 8);
  return d;
}
// Needed where == is too weak: 0.0 == -0.0 holds, but their bit patterns differ in the sign.
uint64_t DoubleToBits(double AD) {
  uint64_t bits;
  std::memcpy(&bits, &AD, 8);
  return bits;
}

// Passes if AF raises E, or a class derived from it, with exactly this message. An exception of
// another type is not caught here and fails the test in the test framework.
template <class E>
void ExpectRaises(const std::function<void()>& AF, const char16_t* AMessage) {
  try {
    AF();
    ADD_FAILURE() << "no exception";
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), AMessage);
  }
}

// ---------------------------------------------------------------------------------------------
// The value encoding

TEST(ObjectStreamEncoding, WriterChoosesTheSmallestIntegerForm) {
  // The tags 02, 03, 04 and 13 are followed by 1, 2, 4 and 8 bytes, low byte first. The rows sit
  // on both sides of each signed limit: 127 fits one byte, 128 needs two. 61469 is 0xF01D, which
  // would fit two unsigned bytes but exceeds 32767, so it takes four.
  const struct { Int64 v; const char* hex; } rows[] = {
      {0, "02 00"}, {-128, "02 80"}, {127, "02 7F"}, {128, "03 80 00"}, {-129, "03 7F FF"},
      {32767, "03 FF 7F"}, {-32768, "03 00 80"}, {32768, "04 00 80 00 00"},
      {2147483647, "04 FF FF FF 7F"}, {-2147483648LL, "04 00 00 00 80"},
      {2147483648LL, "13 00 00 00 80 00 00 00 00"}, {-2147483649LL, "13 FF FF FF 7F FF FF FF FF"},
      {61469, "04 1D F0 00 00"},
  };
  for (const auto& r : rows) EXPECT_EQ(ToHex(Written([&](TWriter& AW) { AW.WriteInteger(r.v); })), r.hex) << r.v;
}

TEST(ObjectStreamEncoding, WriterChoosesTheStringForm) {
  // Form 06 has a one-byte length, so 255 characters are its limit and the value takes 2 + 255
  // bytes. One more character moves to form 0C, whose length takes four bytes: 5 + 256.
  const String ascii255(255, u'a'), ascii256(256, u'a');
  // The count in form 12 is in UTF-16 units, in form 14 in bytes. The three letters of the first
  // accented row need 6 bytes either way, and the tie goes to UTF-16: 1 + 4 + 6 = 11. The row
  // after it needs 3 bytes in UTF-8 against 4, so form 14 wins.
  const struct { String v; std::string hexStart; size_t size; } rows[] = {
      {u"", "12 00 00 00 00", 5},
      {u"abc", "06 03 61 62 63", 5},
      {ascii255, "06 FF 61", 2 + 255},
      {ascii256, "0C 00 01 00 00 61", 5 + 256},
      {u"čšž", "12 03 00 00 00 0D 01 61 01 7E 01", 11},   // 2 UTF-8 bytes each: UTF-16
      {u"aé", "14 03 00 00 00 61 C3 A9", 8},                // shorter in UTF-8, not ASCII
      {u"€", "12 01 00 00 00 AC 20", 7},                    // 3 UTF-8 bytes against 2
  };
  for (const auto& r : rows) {
    const TBytes b = Written([&](TWriter& AW) { AW.WriteString(r.v); });
    EXPECT_EQ(b.size(), r.size) << StringToUtf8(r.v);
    // Only the start is compared as text, which keeps the long rows short; the size check above
    // covers the length of the rest.
    EXPECT_EQ(ToHex(b).substr(0, r.hexStart.size()), r.hexStart) << StringToUtf8(r.v);
  }
}

TEST(ObjectStreamEncoding, BooleansAndListsAreSingleTags) {
  EXPECT_EQ(ToHex(Written([](TWriter& AW) {
              AW.WriteBoolean(false);
              AW.WriteBoolean(true);
              AW.WriteListBegin();
              AW.WriteListEnd();
            })),
            "08 09 01 00");
}

// The 80-bit forms of doubles as the class library writes them (cross-checked with another
// implementation of the same class library).
TEST(ObjectStreamEncoding, FloatsAreWrittenInThe80BitForm) {
  // Behind the tag come eight significand bytes, low byte first and with an explicit integer bit,
  // then two bytes of sign and exponent with a bias of 16383. 1.5 gives the significand C0 00...
  // and the exponent 3FFF. The wider exponent range lets a subnormal double become a normal
  // number: 2^-1074 gets 16383 - 1074 = 15309, which is 3BCD.
  const struct { double v; const char* hex; } rows[] = {
      {1.5, "05 00 00 00 00 00 00 00 C0 FF 3F"},
      {0.1, "05 00 D0 CC CC CC CC CC CC FB 3F"},
      {-0.0, "05 00 00 00 00 00 00 00 00 00 80"},
      {0.0, "05 00 00 00 00 00 00 00 00 00 00"},
      {std::numeric_limits<double>::infinity(), "05 00 00 00 00 00 00 00 80 FF 7F"},
      {-std::numeric_limits<double>::infinity(), "05 00 00 00 00 00 00 00 80 FF FF"},
      {BitsToDouble(1), "05 00 00 00 00 00 00 00 80 CD 3B"},                   // smallest subnormal
      {BitsToDouble(0x000FFFFFFFFFFFFF), "05 00 F0 FF FF FF FF FF FF 00 3C"},  // largest subnormal
      {std::numeric_limits<double>::max(), "05 00 F8 FF FF FF FF FF FF FE 43"},
      {2.2250738585072014e-308, "05 00 00 00 00 00 00 00 80 01 3C"},          // smallest normal
      {-123456.789, "05 00 48 B6 F3 FD 64 20 F1 0F C0"},
      {1e300, "05 00 E0 AC 03 40 E4 21 BF E3 43"},
  };
  for (const auto& r : rows) EXPECT_EQ(ToHex(Written([&](TWriter& AW) { AW.WriteFloat(r.v); })), r.hex) << r.v;
}

TEST(ObjectStreamEncoding, FloatsRoundTripBitExactly) {
  const double values[] = {1.5, 0.1, -0.0, 0.0, 1e-310, -4.9e-324, BitsToDouble(0x000FFFFFFFFFFFFF),
                           std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           3.141592653589793, 2.2250738585072014e-308};
  for (double v : values) {
    Byte ext[10];
    DoubleToExtended80(v, ext);
    // Compared as bits so that losing the sign of -0.0 would show.
    EXPECT_EQ(DoubleToBits(Extended80ToDouble(ext)), DoubleToBits(v)) << v;
  }
  Byte ext[10];
  // A NaN is unequal even to itself, so the test asks what kind of value came back instead of
  // comparing it.
  DoubleToExtended80(std::numeric_limits<double>::quiet_NaN(), ext);
  EXPECT_TRUE(std::isnan(Extended80ToDouble(ext)));
  // The one fraction bit set here is the lowest; if the conversion dropped it, the pattern would
  // turn into infinity.
  DoubleToExtended80(BitsToDouble(0x7FF0000000000001), ext);  // a signalling NaN stays a NaN
  EXPECT_TRUE(std::isnan(Extended80ToDouble(ext)));
}

// Values that only the wider format holds are rounded to the nearest double.
TEST(ObjectStreamEncoding, WiderValuesAreRoundedToTheNearestDouble) {
  // Takes exactly ten bytes, low byte first, as Extended80ToDouble expects them; shorter hex text
  // would make the copy run past the array.
  auto decode = [](const std::string& AHex) {
    const TBytes b = Hex(AHex);
    Byte ext[10];
    std::memcpy(ext, b.data(), 10);
    return Extended80ToDouble(ext);
  };
  // 0.1 in full extended precision
  EXPECT_EQ(decode("CD CC CC CC CC CC CC CC FB 3F"), 0.1);
  // 1 + 2^-53 exactly: a tie, to even (1.0); 1 + 3*2^-54: up
  EXPECT_EQ(decode("00 04 00 00 00 00 00 80 FF 3F"), 1.0);
  // A double keeps the upper 53 of the 64 significand bits, so the low 11 decide the rounding.
  // 0x400 is exactly half a unit, while 0x600 is more than half and goes up by one whole unit,
  // 2^-52.
  EXPECT_EQ(decode("00 06 00 00 00 00 00 80 FF 3F"), 1.0 + 2.220446049250313e-16);
  // 2^-1075 (half the smallest subnormal): a tie to even, zero; a bit above it: the smallest subnormal
  EXPECT_EQ(DoubleToBits(decode("00 00 00 00 00 00 00 80 CC 3B")), 0u);
  // The lowest of the 64 bits is enough to break the tie, so the rounding must take account of
  // every bit it drops, not just the highest of them.
  EXPECT_EQ(DoubleToBits(decode("01 00 00 00 00 00 00 80 CC 3B")), 1u);
  // 1.5 * 2^-1074: a tie between 1 and 2 subnormal units, to even (2)
  EXPECT_EQ(DoubleToBits(decode("00 00 00 00 00 00 00 C0 CD 3B")), 2u);
  // far below and far above the double range; the sign stays
  EXPECT_EQ(DoubleToBits(decode("00 00 00 00 00 00 00 80 00 80")), 0x8000000000000000u);
  // 7FFE is the largest exponent of a finite number in the wider format, so a finite input becomes
  // infinity here.
  EXPECT_EQ(decode("00 00 00 00 00 00 00 80 FE 7F"), std::numeric_limits<double>::infinity());
  // C400 is the sign bit plus exponent 0x4400, or 17408 - 16383 = 1025. 2^1025 lies just beyond
  // the doubles, which end below 2^1024.
  EXPECT_EQ(decode("00 00 00 00 00 00 00 80 00 C4"), -std::numeric_limits<double>::infinity());
  // an unnormal (integer bit clear) reads by its value: 0.5 * 2^0
  EXPECT_EQ(decode("00 00 00 00 00 00 00 40 FF 3F"), 0.5);
  // a denormal of the wider format is far below every double
  EXPECT_EQ(decode("00 00 00 00 00 00 00 40 00 00"), 0.0);
}

// ---------------------------------------------------------------------------------------------
// The reader

TEST(ObjectStreamReader, AcceptsEveryFormOfAValue) {
  // The check both reads the value and compares it, since the read method decides which forms are
  // accepted.
  struct Row { const char* hex; std::function<void(TReader&)> check; };
  // The reader takes more forms than the writer would choose for the same call: ReadInt64 accepts
  // the short integer forms, and ReadFloat accepts whole numbers and the eight-byte double behind
  // tag 15. 03 E8 03 is 0x03E8, so ReadFloat returns 1000.0.
  const Row rows[] = {
      {"02 FF", [](TReader& AR) { EXPECT_EQ(AR.ReadInteger(), -1); }},
      {"03 00 80", [](TReader& AR) { EXPECT_EQ(AR.ReadInteger(), -32768); }},
      {"04 00 00 00 80", [](TReader& AR) { EXPECT_EQ(AR.ReadInteger(), INT32_MIN); }},
      {"02 05", [](TReader& AR) { EXPECT_EQ(AR.ReadInt64(), 5); }},
      {"13 00 00 00 00 01 00 00 00", [](TReader& AR) { EXPECT_EQ(AR.ReadInt64(), Int64(1) << 32); }},
      {"08", [](TReader& AR) { EXPECT_FALSE(AR.ReadBoolean()); }},
      {"09", [](TReader& AR) { EXPECT_TRUE(AR.ReadBoolean()); }},
      {"15 00 00 00 00 00 00 F8 3F", [](TReader& AR) { EXPECT_EQ(AR.ReadFloat(), 1.5); }},
      {"03 E8 03", [](TReader& AR) { EXPECT_EQ(AR.ReadFloat(), 1000.0); }},
      {"13 00 00 00 00 01 00 00 00", [](TReader& AR) { EXPECT_EQ(AR.ReadFloat(), 4294967296.0); }},
      {"06 02 8A 61", [](TReader& AR) { EXPECT_EQ(AR.ReadString(), u"Ša"); }},             // code page 1250
      {"0C 02 00 00 00 9E E8", [](TReader& AR) { EXPECT_EQ(AR.ReadString(), u"žč"); }},
      {"12 02 00 00 00 0D 01 3D 04", [](TReader& AR) { EXPECT_EQ(AR.ReadString(), u"čн"); }},
      {"14 03 00 00 00 61 C3 A9", [](TReader& AR) { EXPECT_EQ(AR.ReadString(), u"aé"); }},
      {"12 00 00 00 00", [](TReader& AR) { EXPECT_EQ(AR.ReadString(), u""); }},
      {"01 00", [](TReader& AR) { AR.ReadListBegin(); EXPECT_TRUE(AR.EndOfList()); AR.ReadListEnd(); }},
  };
  for (const auto& row : rows) {
    qrl::TQRLMemoryStream m(Hex(row.hex));
    TReader r(m, 4096);
    row.check(r);
    // The value must end exactly where the bytes end; a form read with the wrong width would stop
    // elsewhere and shift whatever follows it in a record.
    EXPECT_EQ(r.Position(), m.Size()) << row.hex;
  }
}

TEST(ObjectStreamReader, WrongTagsAndShortDataAreReadErrors) {
  // The message separates two causes: a tag the method does not accept, and a value whose bytes
  // run out. The tag decides, not the number, so ReadInteger refuses form 13 even for zero, which
  // would fit.
  struct Row { const char* hex; std::function<void(TReader&)> read; const char16_t* message; };
  const Row rows[] = {
      {"13 00 00 00 00 00 00 00 00", [](TReader& AR) { AR.ReadInteger(); }, u"Invalid property value"},
      {"09", [](TReader& AR) { AR.ReadInteger(); }, u"Invalid property value"},
      {"02 01", [](TReader& AR) { AR.ReadBoolean(); }, u"Invalid property value"},
      {"02 01", [](TReader& AR) { AR.ReadString(); }, u"Invalid property value"},
      {"06 01 61", [](TReader& AR) { AR.ReadFloat(); }, u"Invalid property value"},
      {"07 01 61", [](TReader& AR) { AR.ReadString(); }, u"Invalid property value"},
      {"", [](TReader& AR) { AR.ReadInteger(); }, u"Stream read error"},
      {"04 01 02", [](TReader& AR) { AR.ReadInteger(); }, u"Stream read error"},
      {"05 00 00 00", [](TReader& AR) { AR.ReadFloat(); }, u"Stream read error"},
      {"06 05 61 62", [](TReader& AR) { AR.ReadString(); }, u"Stream read error"},
      // lengths that the remaining bytes cannot hold fail before anything is allocated
      {"0C FF FF FF 7F 61", [](TReader& AR) { AR.ReadString(); }, u"Stream read error"},
      {"14 FF FF FF 7F 61", [](TReader& AR) { AR.ReadString(); }, u"Stream read error"},
      {"12 FF FF FF 3F 61 00", [](TReader& AR) { AR.ReadString(); }, u"Stream read error"},
      {"12 02 00 00 00 61 00 62", [](TReader& AR) { AR.ReadString(); }, u"Stream read error"},
      {"0C FF FF FF FF", [](TReader& AR) { AR.ReadString(); }, u"Stream read error"},  // negative
      {"12 00 00 00 80", [](TReader& AR) { AR.ReadString(); }, u"Stream read error"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.hex);
    qrl::TQRLMemoryStream m(Hex(row.hex));
    // A fresh stream and reader for each row, so a failed read cannot influence the next one.
    TReader r(m, 4096);
    ExpectRaises<EReadError>([&] { row.read(r); }, row.message);
  }
}

// A stream whose size cannot be asked: lengths are then checked as the bytes arrive.
class TUnsizedStream : public TStream {
 public:
  explicit TUnsizedStream(TBytes AData) : FData(std::move(AData)) {}
  Integer Read(void* Buffer, Integer Count) override {
    // Worked out in Int64 because Seek lets the position go past the data; the difference is then
    // negative and the read returns 0 instead of copying from beyond the array.
    const Integer n = static_cast<Integer>(std::min<Int64>(Count, Int64(FData.size()) - FPos));
    if (n <= 0) return 0;
    std::memcpy(Buffer, FData.data() + FPos, static_cast<size_t>(n));
    FPos += n;
    return n;
  }
  Integer Write(const void*, Integer) override { return 0; }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override {
    // With the end refused, the reader cannot learn the size, and Remaining() answers -1 in the
    // test below.
    if (Origin == soEnd) throw EStreamError(u"Invalid stream operation");
    FPos = Origin == soBeginning ? Offset : FPos + Offset;
    return FPos;
  }
  using TStream::Seek;
  TBytes FData;
  Int64 FPos = 0;
};

TEST(ObjectStreamReader, UnsizedStreamsStillFailOnImpossibleLengths) {
  // The length claims 2147483647 characters and two follow. Without a known size the claim cannot
  // be refused at once, so the error has to come when the data run out.
  TUnsizedStream s(Hex("0C FF FF FF 7F 61 62"));
  TReader r(s, 16);
  EXPECT_EQ(r.Remaining(), -1);
  ExpectRaises<EReadError>([&] { r.ReadString(); }, u"Stream read error");
  TUnsizedStream ok(Hex("06 03 61 62 63 02 07"));
  // The string alone takes five bytes, so the reader must refill its buffer in the middle of a
  // value and still find the integer behind it.
  TReader r2(ok, 2);  // a buffer smaller than the values
  EXPECT_EQ(r2.ReadString(), u"abc");
  EXPECT_EQ(r2.ReadInteger(), 7);
}

TEST(ObjectStreamReader, CountsAreCheckedAgainstWhatRemains) {
  // A count is four bytes without a tag, low byte first. It is accepted if it is not negative and
  // count times perItem fits into the bytes that remain: 3 * 2 = 6 does not fit into 4.
  const struct { const char* hex; Int64 perItem; bool ok; } rows[] = {
      {"02 00 00 00 AA AA AA AA", 2, true},    // 2 items of 2 bytes in 4 bytes
      {"03 00 00 00 AA AA AA AA", 2, false},   // 3 items cannot fit
      {"FF FF FF FF", 1, false},               // negative
      {"00 00 00 00", 8, true},
      {"FF FF FF 7F", 0, true},                // no size per item: only the sign is checked
  };
  for (const auto& r : rows) {
    qrl::TQRLMemoryStream m(Hex(r.hex));
    TReader reader(m, 4096);
    if (r.ok) {
      EXPECT_NO_THROW(reader.ReadCount(r.perItem)) << r.hex;
    } else {
      ExpectRaises<EReadError>([&] { reader.ReadCount(r.perItem); }, u"Stream read error");
    }
  }
  // raw bytes of a value: exactly what is asked, or the read error
  qrl::TQRLMemoryStream m(Hex("01 02 03"));
  TReader reader(m, 4096);
  Byte two[2];
  reader.Read(two, 2);
  EXPECT_EQ(two[1], 2);
  EXPECT_EQ(reader.Remaining(), 1);
  // One byte is left, so a request for two must raise the error and not quietly deliver half of
  // it.
  ExpectRaises<EReadError>([&] { reader.Read(two, 2); }, u"Stream read error");
}

TEST(ObjectStreamReader, GivesBackWhatItDidNotConsume) {
  // two values, the reader takes one: the stream is positioned right after it
  qrl::TQRLMemoryStream m(Hex("AA 06 03 61 62 63 02 07 FF FF"));
  // Starting at 1 shows that the reader works from the stream's current position; the leading AA
  // is not part of the value.
  m.SetPosition(1);
  {
    // The inner block matters: the reader hands back unread bytes when it is destroyed. It has
    // read up to 10 but used 1 + 5 = 6, so the stream moves back by four and the next reader
    // starts at 02 07.
    TReader r(m, 4096);
    EXPECT_EQ(r.ReadString(), u"abc");
    EXPECT_EQ(m.Position(), 10);  // read ahead
  }
  EXPECT_EQ(m.Position(), 6);
  TReader r(m, 4096);
  EXPECT_EQ(r.ReadInteger(), 7);
}

// ---------------------------------------------------------------------------------------------
// Objects and the registry

class PersistentTest : public ::testing::Test {
 protected:
  // The registration takes effect once per program, but the log is one static list for all tests,
  // so entries from an earlier test must be cleared.
  void SetUp() override {
    RegisterFixtureClasses();
    LoadedLog().clear();
  }
};

TEST_F(PersistentTest, ARecordIsTheClassNumberAndTheData) {
  TTestLeaf leaf;
  leaf.I = 300;
  leaf.L = -5;
  leaf.F = 1.5;
  leaf.B = true;
  leaf.S = u"abc";
  // The class number 700001 is 0x0AAE61 and is written like an ordinary integer, hence 04 61 AE 0A
  // 00. The fields follow in the order of WriteData with no names or separators: 300 as 03 2C 01,
  // -5 as 02 FB, 1.5, true as 09, then the text. ReadData must therefore read them in the same
  // order.
  EXPECT_EQ(ToHex(leaf.SaveToBytes()),
            "04 61 AE 0A 00 03 2C 01 02 FB 05 00 00 00 00 00 00 00 C0 FF 3F 09 06 03 61 62 63");
  TTestLeaf back;
  back.LoadFromBytes(leaf.SaveToBytes());
  EXPECT_EQ(back.I, 300);
  EXPECT_EQ(back.L, -5);
  EXPECT_EQ(back.F, 1.5);
  EXPECT_TRUE(back.B);
  EXPECT_EQ(back.S, u"abc");
  // Taken inside ReadData, so this and the next line show that the loading state covers the
  // reading of the data and ends with it.
  EXPECT_TRUE(back.SawLoading);
  EXPECT_FALSE(back.IsLoading());
  EXPECT_EQ(back.SaveToBytes(), leaf.SaveToBytes());
}

TEST_F(PersistentTest, LoadingStopsRightAfterTheRecordWhateverFollows) {
  TTestLeaf big;
  big.S = String(6000, u'x');  // longer than the reader's buffer
  // The null entry stands for the small leaf made in the loop. A small record is 24 bytes, so a
  // reader that reads ahead can take in the second record together with the first; the big one
  // needs several fills.
  for (const TTestLeaf* leaf : {static_cast<const TTestLeaf*>(&big), static_cast<const TTestLeaf*>(nullptr)}) {
    TTestLeaf small;
    small.S = u"s";
    const TTestLeaf& src = leaf ? *leaf : small;
    qrl::TQRLMemoryStream m;
    src.SaveToStream(m);
    // The stream began empty, so this is the length of one record. The second copy follows
    // directly, and loading it works only if the first load left the position at its boundary.
    const Int64 end = m.Position();
    src.SaveToStream(m);
    m.SetPosition(0);
    TTestLeaf a, b;
    a.LoadFromStream(m);
    EXPECT_EQ(m.Position(), end);
    b.LoadFromStream(m);
    EXPECT_EQ(m.Position(), 2 * end);
    EXPECT_EQ(b.S, src.S);
  }
}

// A record cut short fails half-way through the object's data; the object is no longer being
// loaded afterwards, whichever way the bytes came.
TEST_F(PersistentTest, AFailedLoadEndsTheLoadingState) {
  TTestLeaf leaf;
  leaf.S = u"abc";
  TBytes cut = leaf.SaveToBytes();
  // Removes the last two characters of the text, so the class number and the other fields still
  // read correctly and the failure comes inside ReadData.
  cut.resize(cut.size() - 2);
  TBytes array = cut;
  // The three ways in: a byte array, a stream and a variant. Each must leave the target in the
  // same state after the error.
  const std::function<void(TTestLeaf&)> loads[] = {
      [&](TTestLeaf& ATarget) { ATarget.LoadFromBytes(cut); },
      [&](TTestLeaf& ATarget) {
        qrl::TQRLMemoryStream m(cut);
        ATarget.LoadFromStream(m);
      },
      [&](TTestLeaf& ATarget) {
        TQvVariantStream m;
        m.WriteBuffer(array.data(), static_cast<Integer>(array.size()));
        Variant v;
        m.WriteToVariant(v);
        ATarget.LoadFromVariant(v);
      },
  };
  for (const auto& load : loads) {
    TTestLeaf back;
    EXPECT_THROW(load(back), EReadError);
    // Shows that ReadData was really entered; without this, the next check would also hold for a
    // load that failed at the class number.
    EXPECT_TRUE(back.SawLoading);
    EXPECT_FALSE(back.IsLoading());
    // and it loads a sound record afterwards
    back.LoadFromBytes(leaf.SaveToBytes());
    EXPECT_EQ(back.S, u"abc");
    EXPECT_FALSE(back.IsLoading());
  }
}

TEST_F(PersistentTest, LoadsThroughADecompressionStream) {
  TTestLeaf leaf;
  // Longer than the reader's buffer, so the record has to be put together from several reads of
  // the decompressed data.
  leaf.S = String(10000, u'z');
  qrl::TQRLMemoryStream raw(leaf.SaveToBytes()), packed;
  qrl::QRLZLibFunc::Compress(&raw, &packed, 0, 2);
  // Compressing leaves the position behind the packed data, so it must go back to the start before
  // unpacking.
  packed.SetPosition(0);
  qrl::TQRLZDecompressionStream z(packed);
  TTestLeaf back;
  back.LoadFromStream(z);
  EXPECT_EQ(back.S, leaf.S);
}

TEST_F(PersistentTest, LoadingFromFewerThanTwoBytesDoesNothing) {
  for (const char* hex : {"", "05", "02 05 02"}) {
    qrl::TQRLMemoryStream m(Hex(hex));
    // At the end nothing is left to read. Only the last row then moves back to position 2 and
    // leaves a single byte, which is still too short to count as a record.
    m.Seek(0, soEnd);
    if (std::string(hex).size() > 2) m.SetPosition(2);  // one byte left
    TTestLeaf leaf;
    leaf.S = u"kept";
    EXPECT_NO_THROW(leaf.LoadFromStream(m));
    EXPECT_EQ(leaf.S, u"kept");
  }
}

// The error codes tell the causes apart: 1750 for a class or number that is not registered, 1751
// for a record of a different class, 1752 for a class that does not implement Assign.
TEST_F(PersistentTest, RegistryErrors) {
  // unknown class number when reading
  TTestLeaf leaf;
  try {
    leaf.LoadFromBytes(Hex("04 39 30 00 00 02 00"));  // 12345
    ADD_FAILURE();
  } catch (const QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 1750);
    EXPECT_EQ(e.Severity(), esFatal);
    EXPECT_EQ(e.Message(), u"Perzistentní třída není registrována");
  }
  // a subclass is not found through its parent's entry
  TUnregisteredNode unregistered;
  try {
    unregistered.SaveToBytes();
    ADD_FAILURE();
  } catch (const QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 1750);
  }
  // a record of another class
  TTestNode node(u"n");
  try {
    // Both classes are registered, so the number resolves and the message can name the two: the
    // target's class as expected, the record's class as the one found.
    leaf.LoadFromBytes(node.SaveToBytes());
    ADD_FAILURE();
  } catch (const QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 1751);
    EXPECT_EQ(e.Message(), u"Nesprávný datový stream. Očekávaná třída: TTestLeaf, načtená třída: TTestNode");
  }
  // an exact class check: a parent does not take its subclass's record
  TOtherNode other;
  EXPECT_THROW(node.LoadFromBytes(other.SaveToBytes()), QvError);
  // Assign without an override
  try {
    leaf.Assign(&leaf);
    ADD_FAILURE();
  } catch (const QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 1752);
    EXPECT_EQ(e.Message(), u"Přiřazení perzistentního objektu není implementováno");
  }
}

TEST_F(PersistentTest, FirstRegistrationOfANumberWins) {
  // Lookup runs in two directions, and the first matching entry counts in both. Number 700100
  // stays with TFirst although TSecond is registered under it too, and TFirst keeps 700100
  // although it is added again as 700101. TSecond still reports 700100, so a number does not lead
  // back to every class that reports it.
  class TFirst : public TQvPersistent { VCL_CLASS(TFirst, TQvPersistent) };
  class TSecond : public TQvPersistent { VCL_CLASS(TSecond, TQvPersistent) };
  RegisterPersistentClass(700100, TFirst::StaticClass());
  RegisterPersistentClass(700100, TSecond::StaticClass());
  RegisterPersistentClass(700101, TFirst::StaticClass());
  EXPECT_EQ(GetPersistentClass(700100), TFirst::StaticClass());
  EXPECT_EQ(GetPersistentClassID(TFirst::StaticClass()), 700100);
  EXPECT_EQ(GetPersistentClassID(TSecond::StaticClass()), 700100);
  EXPECT_EQ(GetPersistentClass(700199), nullptr);
  std::unique_ptr<TQvPersistent> read;
  {
    // Class number 700100 and nothing more; TFirst adds no data of its own, so the number is a
    // complete record.
    qrl::TQRLMemoryStream m(Hex("04 C4 AE 0A 00"));
    TQvReader r(m, 4096);
    // With no object passed in, the reader creates one of the class it finds, and the caller has
    // to free it; here the unique_ptr does, after the reader is gone.
    read.reset(r.ReadRootObject(nullptr));
  }
  EXPECT_EQ(read->ClassType(), TFirst::StaticClass());
  // The registry outlives the test, so the local classes are taken out again. Both have to go
  // before 700100 finds nothing.
  UnRegisterPersistentClass(TFirst::StaticClass());
  UnRegisterPersistentClass(TSecond::StaticClass());
  EXPECT_EQ(GetPersistentClass(700100), nullptr);
}

TEST_F(PersistentTest, WriteErrorsAreNotLost) {
  // a stream that is full after a few bytes (a full disk)
  class TShortStream : public qrl::TQRLMemoryStream {
   public:
    Integer Write(const void* Buffer, Integer Count) override {
      // Leaves room for three bytes in total and then for none; the write reports the smaller
      // count instead of raising an error itself, so the saving code has to notice it.
      const Integer room = static_cast<Integer>(std::max<Int64>(0, 3 - Size()));
      return qrl::TQRLMemoryStream::Write(Buffer, std::min(Count, room));
    }
  };
  TTestLeaf leaf;
  leaf.S = u"abcdef";
  TShortStream s;
  ExpectRaises<EWriteError>([&] { leaf.SaveToStream(s); }, u"Stream write error");
}

// The member's missing registration shows up after the root's own data are already in the writer's
// buffer. The buffer is still passed on while the exception leaves, so after a failed save the
// stream holds the beginning of a record that cannot be loaded.
TEST_F(PersistentTest, AFailedNestedWriteStillHandsOverWhatWasWritten) {
  TTestNode root(u"r");
  root.AddMember(new TUnregisteredNode);
  qrl::TQRLMemoryStream m;
  EXPECT_THROW(root.SaveToStream(m), QvError);
  // the root's class number, its name and the member count reached the stream
  EXPECT_EQ(ToHex(m.ToBytes()), "04 62 AE 0A 00 06 01 72 02 01");
}

TEST_F(PersistentTest, VariantsCarryTheRecordAsAByteArray) {
  TTestLeaf leaf;
  leaf.S = u"v";
  const Variant v = leaf.SaveToVariant();
  const TBytes bytes = leaf.SaveToBytes();
  EXPECT_EQ(VarType(v), varArray | varByte);
  EXPECT_EQ(VarArrayLowBound(v, 1), 0);
  EXPECT_EQ(VarArrayHighBound(v, 1), Integer(bytes.size()) - 1);
  TTestLeaf back;
  back.LoadFromVariant(v);
  EXPECT_EQ(back.S, u"v");
  // nothing to read: nothing happens
  back.S = u"kept";
  EXPECT_NO_THROW(back.LoadFromVariant(Variant()));
  EXPECT_EQ(back.S, u"kept");
  // an array with a non-zero low bound: all its elements, never more
  Variant shifted = VarArrayCreate({1, Integer(bytes.size())}, varByte);
  // Element i goes to index i + 1 because this array starts at 1; a loader that assumed 0 would
  // miss the first byte or run past the last.
  for (size_t i = 0; i < bytes.size(); ++i) VarArrayPut(shifted, Integer(bytes[i]), {Integer(i) + 1});
  back.LoadFromVariant(shifted);
  EXPECT_EQ(back.S, u"v");
  // a single byte is read and fails (no two-byte rule here)
  EXPECT_THROW(back.LoadFromVariant(VarArrayOf({Variant(4)})), EReadError);
}

TEST_F(PersistentTest, VariantStreamExchangesContent) {
  TQvVariantStream s;
  Variant v;
  // An empty stream gives an empty variant, not an array of no elements.
  s.WriteToVariant(v);
  EXPECT_TRUE(VarIsEmpty(v));
  const Byte data[] = {1, 2, 3};
  s.WriteBuffer(data, 3);
  v = VarArrayCreate({0, 9}, varByte);  // an existing array is resized
  s.WriteToVariant(v);
  EXPECT_EQ(VarArrayHighBound(v, 1), 2);
  // Handing the content over also puts the position back to the start, which the LoadFromStream
  // call further down starts from.
  EXPECT_EQ(s.Position(), 0);
  TQvVariantStream t;
  EXPECT_EQ(t.ReadFromVariant(v), 3);
  EXPECT_EQ(t.Size(), 3);
  // A value that is not an array counts as no content: the result is 0 and the three bytes held
  // before are dropped.
  EXPECT_EQ(t.ReadFromVariant(Variant(5)), 0);
  EXPECT_EQ(t.Size(), 0);
  // LoadFromStream appends at the position; SaveToStream copies all from the start
  t.WriteBuffer(data, 2);
  // t stands at 2 behind its own bytes and receives the three from s, so it holds 2 + 3 = 5.
  t.LoadFromStream(s);
  EXPECT_EQ(t.Size(), 5);
  qrl::TQRLMemoryStream out;
  t.SaveToStream(out);
  EXPECT_EQ(ToHex(out.ToBytes()), "01 02 01 02 03");
}

// A variant stream saved into itself, or loaded from itself at its end, gets its content once more
// at the end, however much it has to grow for it.
TEST_F(PersistentTest, VariantStreamSavedIntoItself) {
  for (const size_t size : {size_t(3), size_t(10000), size_t(0x180000)}) {
    TQvVariantStream s;
    std::vector<Byte> data(size);
    // The pattern runs through all 256 byte values before it repeats, as 7 is odd, so a copy that
    // is off by a few bytes does not match.
    for (size_t i = 0; i < size; ++i) data[i] = Byte(i * 7 + 1);
    s.WriteBuffer(data.data(), static_cast<Integer>(size));
    s.SaveToStream(s);
    // Must stop the test on a mismatch, because the comparisons below read 2 * size bytes through
    // a raw pointer.
    ASSERT_EQ(s.Size(), Int64(2 * size)) << size;
    // Fetched after the save, since growing the stream may move its memory and leave an older
    // pointer dangling.
    const auto* bytes = static_cast<const Byte*>(s.Memory());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes)) << size;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes + size)) << size;
    // loaded from itself at its end: the same
    TQvVariantStream t;
    t.WriteBuffer(data.data(), static_cast<Integer>(size));
    // Writing left the position at the end, so source and target are the same stream at the same
    // place. The content is still taken from its start and appended.
    t.LoadFromStream(t);
    ASSERT_EQ(t.Size(), Int64(2 * size)) << size;
    bytes = static_cast<const Byte*>(t.Memory());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes)) << size;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes + size)) << size;
  }
}

TEST_F(PersistentTest, VariantStreamFiles) {
  const std::string dir = ::testing::TempDir() + "variantstream";
  std::filesystem::create_directories(dir);
  const String file = Utf8ToString(dir + "/v.bin");
  TTestLeaf leaf;
  leaf.S = u"soubor";
  TQvVariantStream s;
  s.WriteObject(leaf);
  s.SaveToFile(file);
  TQvVariantStream t;
  t.LoadFromFile(file);
  EXPECT_EQ(t.Size(), s.Size());
  // Goes back to the start explicitly, so that ReadObject begins at the class number.
  t.SetPosition(0);
  std::unique_ptr<TQvPersistent> read(t.ReadObject(nullptr));
  // Stops the test if the class is wrong, since the static_cast below does not check it.
  ASSERT_EQ(read->ClassType(), TTestLeaf::StaticClass());
  EXPECT_EQ(static_cast<TTestLeaf*>(read.get())->S, u"soubor");
  // A missing file is reported when it is opened, with an exception of its own and not as a read
  // error.
  EXPECT_THROW(t.LoadFromFile(Utf8ToString(dir + "/missing.bin")), EFOpenError);
  std::filesystem::remove_all(dir);
}

}  // namespace
