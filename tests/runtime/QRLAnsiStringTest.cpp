// Tests of the 8-bit string operations (QRLAnsiString).
#include "runtime/QRLAnsiString.h"

#include <gtest/gtest.h>

namespace qrl {
namespace {

TEST(QRLAnsiStringTest, LowerCaseMapsOnlyAsciiLettersAndKeepsTheCodePage) {
  vcl::AnsiString s;
  s.bytes = "AbZ\xC8\xE8@[";  // "Č" and "č" in 1250 stay
  s.codePage = 852;
  const vcl::AnsiString r = QRLAnsiString::LowerCase(s);
  EXPECT_EQ(r.bytes, "abz\xC8\xE8@[");
  EXPECT_EQ(r.codePage, 852);
  EXPECT_EQ(QRLAnsiString::LowerCase(vcl::AnsiString{}).codePage, 0);
}

}  // namespace
}  // namespace qrl
