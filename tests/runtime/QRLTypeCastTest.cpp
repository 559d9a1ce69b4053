/*
 * Checks conversions between UTF-16 text and byte strings by comparing the bytes and the code page
 * tag of the results. The fixture changes the process-wide default page before each of its tests
 * and sets 1250 afterwards, so later tests do not inherit 852. Results tagged 0 follow that
 * default, while the Qv forms stay at 1250. The other tests check that pointer and integer casts
 * lose nothing, how two 16-bit coordinates pack into one integer, and which type tag or length a
 * value reports.
 */
#include "runtime/QRLTypeCast.h"

#include <gtest/gtest.h>

namespace {

using qrl::QRLArray;
using qrl::QRLTypeCast;
using vcl::String;

// Runs with the process default code page set to 852, so the 1250 forms show they do not follow it.
class TypeCast : public ::testing::Test {
 protected:
  void SetUp() override { vcl::SetMultiByteConversionCodePage(852); }
  void TearDown() override { vcl::SetMultiByteConversionCodePage(1250); }
};

TEST_F(TypeCast, EachConversionUsesItsCodePage) {
  struct Row {
    vcl::AnsiString got;
    std::string bytes;
    uint16_t codePage;
  };
  const char16_t wide[] = u"čř";
  // Tag 0 stands for the default page, so č is 9F under 852 but E8 under 1250. Page 852 has ł (88)
  // but no €, which becomes a question mark instead of failing.
  const Row rows[] = {
      {QRLTypeCast::StringToAnsiString(u"č"), "\x9F", 0},
      {QRLTypeCast::StringToQvAnsiString(u"č"), "\xE8", 1250},
      {QRLTypeCast::StringToUTF8String(u"č"), "\xC4\x8D", 65001},
      {QRLTypeCast::WideCharToAnsiString(u'č'), "\x9F", 0},
      {QRLTypeCast::WideCharToQvAnsiString(u'č'), "\xE8", 1250},
      {QRLTypeCast::PWideCharToAnsiString(wide), "\x9F\xFD", 0},
      {QRLTypeCast::PWideCharToQvAnsiString(wide), "\xE8\xF8", 1250},
      {QRLTypeCast::PWideCharToAnsiString(nullptr), "", 0},
      {QRLTypeCast::StringToAnsiString(u"ł€"), "\x88?", 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].got.bytes, rows[i].bytes);
    EXPECT_EQ(rows[i].got.codePage, rows[i].codePage);
  }
}

TEST_F(TypeCast, BackToText) {
  // The tag picks the decoder: 9F with tag 0 is read as 852, E8 with tag 1250 as 1250, and both
  // give č.
  EXPECT_EQ(QRLTypeCast::AnsiStringToString(vcl::AnsiString{"\x9F", 0}), u"č");
  EXPECT_EQ(QRLTypeCast::AnsiStringToString(vcl::AnsiString{"\xE8", 1250}), u"č");
  EXPECT_EQ(QRLTypeCast::AnsiStringToString(qrl::TQvAnsiString("\xE8")), u"č");
  EXPECT_EQ(QRLTypeCast::UTF8StringToString(vcl::UTF8String{"\xC4\x8D", 65001}), u"č");
  EXPECT_EQ(QRLTypeCast::ShortStringToString(vcl::ShortString{"\x9F", 0}), u"č");
  EXPECT_EQ(QRLTypeCast::PAnsiCharToString("\x9F\xFD"), u"čř");
  EXPECT_EQ(QRLTypeCast::PAnsiCharToString(nullptr), u"");
  EXPECT_EQ(QRLTypeCast::AnsiCharToString('\x9F'), u"č");
}

TEST_F(TypeCast, ShortStringKeepsAtMost255Characters) {
  const String text(300, u'ž');
  const vcl::ShortString s = QRLTypeCast::StringToShortString(text);
  EXPECT_EQ(s.bytes, std::string(255, '\xA7'));
  EXPECT_EQ(QRLTypeCast::StringToShortString(u"abc").bytes, "abc");
  // A multi-byte default page: whole characters only, at most 255 bytes.
  vcl::SetMultiByteConversionCodePage(65001);
  // In UTF-8 ž takes two bytes, so 127 of them fill 254 bytes and byte 255 stays unused, since
  // half a character would not decode.
  const vcl::ShortString u = QRLTypeCast::StringToShortString(text);
  EXPECT_EQ(u.bytes.size(), 254u);
  EXPECT_EQ(QRLTypeCast::ShortStringToString(u), String(127, u'ž'));
}

TEST_F(TypeCast, ReinterpretationsAndPoints) {
  vcl::TObject o;
  EXPECT_EQ(QRLTypeCast::PointerToTObject(QRLTypeCast::TObjectToPointer(&o)), &o);
  EXPECT_EQ(QRLTypeCast::PWideCharToTObject(QRLTypeCast::TObjectToPWideChar(&o)), &o);
  EXPECT_EQ(QRLTypeCast::TObjectToNativeInt(QRLTypeCast::NativeIntToTObject(42)), 42);
  // The first coordinate fills the low 16 bits and the second the high 16, so the sign of -1 must
  // not spread into its neighbour.
  EXPECT_EQ(QRLTypeCast::SmallPointToInteger({-1, 1}), 0x0001FFFF);
  EXPECT_EQ(QRLTypeCast::SmallPointToInteger({1, -1}), static_cast<vcl::Integer>(0xFFFF0001u));
}

TEST_F(TypeCast, VariantRecord) {
  EXPECT_EQ(QRLTypeCast::VariantToTVarData(vcl::Variant(5)).VType, vcl::varInteger);
  EXPECT_EQ(QRLTypeCast::VariantToTVarData(vcl::Variant(String(u"a"))).VType, vcl::varUString);
  EXPECT_EQ(QRLTypeCast::VariantToTVarData(vcl::Variant()).VType, vcl::varEmpty);
}

TEST(QRLArray, Length) {
  EXPECT_EQ(QRLArray::Length({1, 2, 3}), 3);
  EXPECT_EQ(QRLArray::Length({String(u"a")}), 1);
  EXPECT_EQ(QRLArray::Length(std::span<const double>()), 0);
  EXPECT_EQ(QRLArray::Length(vcl::TBytes()), 0);
  EXPECT_EQ(QRLArray::Length(vcl::TBytes{1, 2}), 2);
}

}  // namespace
