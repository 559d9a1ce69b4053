/*
 * Checks the byte array helpers of QRLBytes and the hexadecimal conversions of QRLBuffer. Most
 * tests run tables of inputs at the edges of the allowed ranges: negative, empty, too long or
 * badly formed. The conversions are checked in both directions, and where they fail, the message
 * and the state of the output buffer are checked as well.
 */
#include "runtime/QRLBytes.h"

#include <gtest/gtest.h>

#include "base/AnsiString.h"
#include "base/Utf.h"
#include "base/Variant.h"

namespace {

using qrl::QRLBuffer;
using qrl::QRLBytes;
using vcl::TBytes;

TEST(QRLBytes, CopyLeftRightClampTheirRanges) {
  const TBytes seven{1, 2, 3, 4, 5, 6, 7};
  // A negative start counts as 0 and leaves the length alone, so {-3, 2} gives the first two
  // bytes. The INT64_MAX rows guard the end computation: start + length would overflow, so the
  // length has to be cut to what remains.
  static const struct {
    int64_t start, length;
    TBytes expected;
  } rows[] = {
      {0, 7, {1, 2, 3, 4, 5, 6, 7}},
      {5, 10, {6, 7}},
      {9, 1, {}},
      {7, 1, {}},
      {-3, 2, {1, 2}},
      {2, -1, {}},
      {2, 0, {}},
      {INT64_MAX, INT64_MAX, {}},
      {1, INT64_MAX, {2, 3, 4, 5, 6, 7}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.start << "," << row.length);
    EXPECT_EQ(QRLBytes::Copy(seven, row.start, row.length), row.expected);
  }
  EXPECT_EQ(QRLBytes::Left(seven, 2), (TBytes{1, 2}));
  EXPECT_EQ(QRLBytes::Left(seven, 20), seven);
  EXPECT_EQ(QRLBytes::Right(seven, 2), (TBytes{6, 7}));
  EXPECT_EQ(QRLBytes::Right(seven, 20), seven);
  EXPECT_EQ(QRLBytes::Right(seven, -1), TBytes());
  EXPECT_EQ(QRLBytes::Copy(seven), seven);
}

TEST(QRLBytes, CopyFromMemory) {
  const char data[] = "abc";
  EXPECT_EQ(QRLBytes::Copy(data, 3), (TBytes{'a', 'b', 'c'}));
  EXPECT_EQ(QRLBytes::Copy(data, -5), TBytes());
  EXPECT_EQ(QRLBytes::Copy(nullptr, 0), TBytes());
  // Null data is accepted for length 0 but raises for a positive length. The try block is there to
  // check the message too.
  try {
    QRLBytes::Copy(nullptr, 1);
    FAIL() << "nil data was copied";
  } catch (const QRLBytes::EQRLBytes& e) {
    EXPECT_EQ(e.Message(), u"Cannot copy nil data!");
  }
}

TEST(QRLBytes, ReplaceBytesFindsNonOverlappingOccurrencesLeftToRight) {
  static const struct {
    TBytes source, from, to, expected;
  } rows[] = {
      {{0x61, 0x62, 0x61, 0x62}, {0x61, 0x62}, {0x78}, {0x78, 0x78}},
      {{0x61, 0x61, 0x61}, {0x61, 0x61}, {0x78}, {0x78, 0x61}},
      {{0x61, 0x62}, {0x61, 0x62}, {}, {}},
      {{0x01, 0x61, 0x02}, {0x61}, {0x61, 0x61}, {0x01, 0x61, 0x61, 0x02}},  // replaced bytes not searched again
      {{0x01, 0x02}, {0x03}, {0x04}, {0x01, 0x02}},
      {{0x01}, {0x01, 0x02}, {0x04}, {0x01}},                                // pattern longer than source
      {{0x01, 0x02}, {}, {0x04}, {0x01, 0x02}},                              // empty pattern finds nothing
      {{}, {0x01}, {0x02}, {}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(QRLBytes::ReplaceBytes(rows[i].source, rows[i].from, rows[i].to), rows[i].expected);
  }
}

TEST(QRLBytes, PosJoinDupeCompare) {
  // Positions count from 0 and -1 means not found; the first of two occurrences wins. An empty
  // pattern is not found either.
  EXPECT_EQ(QRLBytes::Pos({2, 3}, {1, 2, 3, 2, 3}), 1);
  EXPECT_EQ(QRLBytes::Pos({3, 1}, {1, 2, 3}), -1);
  EXPECT_EQ(QRLBytes::Pos({1, 2, 3, 4}, {1, 2, 3}), -1);
  EXPECT_EQ(QRLBytes::Pos({}, {1}), -1);
  EXPECT_EQ(QRLBytes::Add({1}, {2, 3}), (TBytes{1, 2, 3}));
  EXPECT_EQ(QRLBytes::AdRange({{1}, {}, {2, 3}, {4}}), (TBytes{1, 2, 3, 4}));
  EXPECT_EQ(QRLBytes::AdRange({}), TBytes());
  EXPECT_EQ(QRLBytes::Dupe({1, 2}, 3), (TBytes{1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(QRLBytes::Dupe({1, 2}, 0), TBytes());
  EXPECT_EQ(QRLBytes::Dupe({1, 2}, -1), TBytes());
  EXPECT_EQ(QRLBytes::Dupe({}, 5), TBytes());
  EXPECT_TRUE(QRLBytes::Compare(TBytes(), TBytes()));
  EXPECT_TRUE(QRLBytes::Compare({1, 2}, TBytes{1, 2}));
  EXPECT_FALSE(QRLBytes::Compare({1, 2}, TBytes{1, 2, 3}));
  EXPECT_FALSE(QRLBytes::Compare({1, 2}, TBytes{1, 3}));
  // A plain array goes in as a span, which selects other overloads than TBytes does.
  const vcl::Byte open[] = {1, 2};
  EXPECT_TRUE(QRLBytes::Compare({1, 2}, std::span<const vcl::Byte>(open)));
  EXPECT_EQ(QRLBytes::Length(std::span<const vcl::Byte>(open)), 2);
  TBytes b{1, 2, 3};
  // Growing keeps the old bytes and fills the new ones with zeros; shrinking cuts from the end.
  QRLBytes::SetLength(b, 5);
  EXPECT_EQ(b, (TBytes{1, 2, 3, 0, 0}));
  QRLBytes::SetLength(b, 1);
  EXPECT_EQ(b, (TBytes{1}));
  EXPECT_EQ(QRLBytes::Length(b), 1);
}

TEST(QRLBytes, PointerRandomAndVariant) {
  // A null pointer gives an empty array, not eight zero bytes.
  EXPECT_EQ(QRLBytes::PointerToBytes(nullptr), TBytes());
  // The bytes come in memory order, the lowest first, so this expects a little-endian machine with
  // 64-bit pointers.
  EXPECT_EQ(QRLBytes::PointerToBytes(reinterpret_cast<void*>(0x0102030405060708ULL)),
            (TBytes{8, 7, 6, 5, 4, 3, 2, 1}));
  const TBytes r = QRLBytes::Random(4000);
  ASSERT_EQ(r.size(), 4000u);
  // The value 255 is never drawn. With a full range, 4000 bytes would miss it by chance only about
  // once in six million runs, so this check would notice a change.
  for (vcl::Byte b : r) ASSERT_LT(b, 255);
  EXPECT_EQ(QRLBytes::Random(-1), TBytes());

  vcl::Variant v = QRLBytes::ToVariant({7, 8, 255});
  EXPECT_EQ(vcl::VarArrayLowBound(v, 1), 0);
  EXPECT_EQ(vcl::VarArrayHighBound(v, 1), 2);
  EXPECT_EQ(vcl::VarArrayGet(v, {2}), vcl::Variant(255));
  // An empty array still becomes a variant array, with bounds 0 and -1.
  vcl::Variant empty = QRLBytes::ToVariant({});
  EXPECT_EQ(vcl::VarArrayHighBound(empty, 1), -1);
}

TEST(QRLBuffer, BinToHexWritesUpperCaseDigitsInStoredOrder) {
  EXPECT_EQ(QRLBuffer::BinToHex(TBytes{0x00, 0x0A, 0xFF, 0x7b}), u"000AFF7B");
  EXPECT_EQ(QRLBuffer::BinToHex(TBytes()), u"");
  // Text is dumped as its UTF-16 units in memory, low byte first: "A" is 0x0041 and gives 4100.
  EXPECT_EQ(QRLBuffer::BinToHex(vcl::StringView(u"A")), u"4100");
  EXPECT_EQ(QRLBuffer::BinToHex(vcl::StringView(u"\u010D")), u"0D01");
  const int value = 0x01020304;
  EXPECT_EQ(QRLBuffer::BinToHex(&value, 4), u"04030201");
  EXPECT_EQ(QRLBuffer::BinToHex(&value, 0), u"");
}

TEST(QRLBuffer, HexToBinIntoABuffer) {
  static const struct {
    const char16_t* hex;
    // Size of the output as told to HexToBin. It must equal the number of whole digit pairs: "0A1"
    // has one pair, so 1 fits.
    int size;
    TBytes expected;
    const char16_t* error;  // nullptr: no error
  } rows[] = {
      {u"0A1", 1, {0x0A}, nullptr},  // trailing odd digit ignored
      {u"ff0aB7", 3, {0xFF, 0x0A, 0xB7}, nullptr},
      {u"", 0, {}, nullptr},
      {u"0G", 1, {0x00}, u"Řetězec obsahuje neplatné hexadecimální znaky."},
      {u"01zz02", 3, {0x01, 0x00, 0x00}, u"Řetězec obsahuje neplatné hexadecimální znaky."},
      {u"0102", 1, {0x00}, u"Výstupní buffer není kompatibilní. Očekává se 2 bajtů, ale je 1."},
      {u"01", 3, {0x00, 0x00, 0x00}, u"Výstupní buffer není kompatibilní. Očekává se 1 bajtů, ale je 3."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.hex));
    // Zero-filled and sized by the expected bytes, so a position that HexToBin didn't write shows
    // up as 0. For "01zz02" only the first byte is written before the bad pair stops the work.
    TBytes out(row.expected.size(), 0);
    try {
      QRLBuffer::HexToBin(row.hex, out.data(), row.size);
      EXPECT_EQ(row.error, nullptr);
    } catch (const QRLBuffer::EHexadecimalConversion& e) {
      ASSERT_NE(row.error, nullptr) << vcl::StringToUtf8(e.Message());
      EXPECT_EQ(e.Message(), row.error);
    }
    EXPECT_EQ(out, row.expected);  // bytes before a bad pair are written; nothing on a size mismatch
  }
}

TEST(QRLBuffer, HexToBinIntoArraysTextsAndNumbers) {
  TBytes bytes;
  QRLBuffer::HexToBin(u"DEADbeef", bytes);
  EXPECT_EQ(bytes, (TBytes{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_THROW(QRLBuffer::HexToBin(u"DEADbeeX", bytes), QRLBuffer::EHexadecimalConversion);

  // The literal is split because "ab" would otherwise be read as more digits of the \xE8 escape.
  vcl::AnsiString ansi{"\x8A\xE8" "ab", 1250};
  const vcl::String ansiHex = QRLBuffer::BinToHex(ansi);
  EXPECT_EQ(ansiHex, u"8AE86162");
  // The added "f" is a ninth digit without a partner; it is ignored and four bytes come back.
  vcl::AnsiString hex8{vcl::StringToUtf8(ansiHex) + "f", 1250};
  // The old content must be replaced, not appended to.
  vcl::AnsiString back{"old", 1250};
  QRLBuffer::HexToBin(hex8, back);
  EXPECT_EQ(back, ansi);
  char two[2];
  QRLBuffer::HexToBin(vcl::AnsiString{"0aFF", 0}, two, 2);
  EXPECT_EQ(std::string(two, 2), "\x0A\xFF");
  // A character outside ASCII is a bad digit, and the next line fails for its size instead: two
  // pairs don't fit into one byte.
  EXPECT_THROW(QRLBuffer::HexToBin(vcl::AnsiString{"0\xE1", 1250}, two, 1), QRLBuffer::EHexadecimalConversion);
  EXPECT_THROW(QRLBuffer::HexToBin(vcl::AnsiString{"0a0b", 0}, two, 1), QRLBuffer::EHexadecimalConversion);

  vcl::String text;
  QRLBuffer::HexToBin(QRLBuffer::BinToHex(vcl::StringView(u"Příliš žluťoučký")), text);
  EXPECT_EQ(text, u"Příliš žluťoučký");

  static const struct {
    const char16_t* hex;
    // The first pair is the lowest byte: 01020304 gives 0x04030201, which is 67305985. Fewer than
    // four pairs leave the upper bytes 0, and a fifth pair raises.
    vcl::Cardinal expected;
    bool raises;
  } numbers[] = {
      {u"", 0, false},
      {u"01", 1, false},
      {u"01020304", 67305985, false},
      {u"FFFFFFFF", 0xFFFFFFFFu, false},
      {u"0102030405", 0, true},
  };
  for (const auto& row : numbers) {
    SCOPED_TRACE(vcl::StringToUtf8(row.hex));
    // Starts at 99 so that the empty text has to write its 0 to pass.
    vcl::Cardinal value = 99;
    if (row.raises) {
      try {
        QRLBuffer::HexToBin(row.hex, value);
        ADD_FAILURE() << "no error";
      } catch (const QRLBuffer::EHexadecimalConversion& e) {
        EXPECT_EQ(e.Message(), u"Zakódované číslo má větší rozsah než cardinal.");
      }
    } else {
      QRLBuffer::HexToBin(row.hex, value);
      EXPECT_EQ(value, row.expected);
    }
  }
}

}  // namespace
