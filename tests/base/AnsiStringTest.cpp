/*
 * Checks that a byte string tagged with a code page converts to and from UTF-16 by that page. Page
 * 0 is resolved when the string is converted, not when it is made, so the same bytes read
 * differently after the process default changes. That default is shared by the whole process, so
 * the test that changes it sets 1250 again at its end.
 */
#include "base/AnsiString.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"

namespace {

using vcl::AnsiString;

struct Row {
  uint16_t codePage;
  std::u16string text;
  std::string bytes;
};

TEST(AnsiString, ConvertsBothWaysInTheCodePageItCarries) {
  const Row rows[] = {
      {1250, u"Žluťoučký kůň", "\x8Elu\x9Do\x75\xE8k\xFD k\xF9\xF2"},
      {852, u"kůň", "k\x85\xE5"},
      {28592, u"Šíř", "\xA9\xED\xF8"},
      {65001, u"ň", "\xC5\x88"},
      {1250, u"", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.codePage);
    const AnsiString a = AnsiString::FromString(row.text, row.codePage);
    EXPECT_EQ(a.codePage, row.codePage);
    EXPECT_EQ(a.bytes, row.bytes);
    EXPECT_EQ(a.ToString(), row.text);
    EXPECT_EQ(vcl::AnsiStringToString(vcl::StringToAnsiString(row.text, row.codePage)), row.text);
  }
}

TEST(AnsiString, CodePageZeroFollowsTheProcessDefault) {
  ASSERT_EQ(vcl::DefaultSystemCodePage(), 1250);
  const AnsiString a{"\x9E", 0};
  EXPECT_EQ(a.ToString(), u"ž");
  // Compared while the default is still 1250, so both sides mean the same page.
  EXPECT_EQ(a, (AnsiString{"\x9E", 1250}));
  vcl::SetMultiByteConversionCodePage(852);
  EXPECT_EQ(a.ToString(), u"×");  // the same byte read in 852
  EXPECT_EQ(AnsiString::FromString(u"ž").bytes, "\xA7");
  EXPECT_EQ(AnsiString::FromString(u"ž").codePage, 0);
  vcl::SetMultiByteConversionCodePage(0);  // ignored
  EXPECT_EQ(vcl::DefaultSystemCodePage(), 852);
  vcl::SetMultiByteConversionCodePage(1250);
}

TEST(AnsiString, UnknownCodePageRaises) {
  EXPECT_THROW(AnsiString::FromString(u"a", 12345), vcl::EEncodingError);
  EXPECT_THROW((AnsiString{"a", 12345}.ToString()), vcl::EEncodingError);
}

}  // namespace
