// The multi-choice token text: taking tokens off a text and compacting it.
#include "businessui/QALStrings.h"

#include <gtest/gtest.h>

#include "base/Utf.h"
#include "runtime/QRLRegEx.h"

namespace {

using vcl::String;

std::string Utf8Of(const String& AS) { return vcl::StringToUtf8(AS); }

TEST(QALTokenTest, TokensComeOffOneByOneWithoutTheirBlanksAndQuotes) {
  struct Case {
    const char16_t* text;
    const char16_t* token;
    const char16_t* rest;
  };
  const Case cases[] = {
      {u"'a,b', c", u"a,b", u" c"},
      {u" c", u"c", u""},
      {u"'it''s', x", u"it's", u" x"},
      {u"0100 , 0300", u"0100", u" 0300"},
      {u"  spaced name  ,next", u"spaced name", u"next"},
      {u"' keep inner ',", u" keep inner ", u""},
      {u"last", u"last", u""},
      {u"a,,b", u"a", u",b"},
      {u",b", u"b", u""},
      {u"x, ,'", u"x", u""},
  };
  qrl::TQvRegEx regEx;
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Of(c.text));
    String rest = c.text;
    EXPECT_EQ(Utf8Of(businessui::QALToken::GetTokenFromMultiChoiceText(rest, regEx)), Utf8Of(c.token));
    EXPECT_EQ(Utf8Of(rest), Utf8Of(c.rest));
  }
}

TEST(QALTokenTest, ATextWithoutATokenStaysAsItIs) {
  qrl::TQvRegEx regEx;
  String rest = u"'";
  EXPECT_EQ(businessui::QALToken::GetTokenFromMultiChoiceText(rest, regEx), u"");
  EXPECT_EQ(rest, u"'");
}

TEST(QALTokenTest, CompactingCountsEachDistinctTokenInSortedOrder) {
  struct Case {
    const char16_t* text;
    const char16_t* compact;
  };
  const Case cases[] = {
      {u"0100, 0300, 0100", u"0100(2); 0300"},
      {u"x,y,x", u"x(2); y"},
      {u"b, a, 'a', 'c,d', b, b", u"a(2); b(3); c,d"},
      {u"", u""},
      {u"   ", u""},
      {u"a,,a", u"a(2)"},
      {u"'", u"'"},
      {u"k, '", u"k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Of(c.text));
    EXPECT_EQ(Utf8Of(businessui::QALToken::CompactTokenedMultiChoiceString(c.text)), Utf8Of(c.compact));
  }
}

// Long texts come apart as short ones do: an apostrophe that is never closed is passed over at
// once (it does not exhaust the matcher), and a long list of quoted codes is counted.
TEST(QALTokenTest, LongTextsComeApartLikeShortOnes) {
  qrl::TQvRegEx regEx;
  const String code(5000, u'á');
  String rest = u"'" + code + u", b";
  EXPECT_EQ(businessui::QALToken::GetTokenFromMultiChoiceText(rest, regEx), code);
  EXPECT_EQ(rest, u" b");
  EXPECT_EQ(businessui::QALToken::CompactTokenedMultiChoiceString(u"ž, '" + code + u"ř"), code + u"ř; ž");
  String many;
  for (int i = 0; i < 2000; ++i) many += u"'ano''ne', ";
  EXPECT_EQ(Utf8Of(businessui::QALToken::CompactTokenedMultiChoiceString(many)), "ano'ne(2000)");
}

}  // namespace
