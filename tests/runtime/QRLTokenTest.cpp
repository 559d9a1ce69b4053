// Tests of the token toolkit (QRLToken).
#include "runtime/QRLToken.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/Classes.h"

namespace qrl {
namespace {

using vcl::String;
using vcl::TStringList;

std::vector<String> Tokens(vcl::StringView AText, vcl::Char ASep, bool AIgnoreBlank) {
  TStringList list;
  // The leftover item shows in each result that TokenToStrings empties the list before it fills
  // it.
  list.Add(u"stale");
  QRLToken::TokenToStrings(AText, ASep, list, AIgnoreBlank);
  return list.ToStringArray();
}

TEST(QRLTokenTest, GetTokenSkipsRunsOfSeparators) {
  struct Row {
    const char16_t* text;
    const char16_t* seps;
    const char16_t* token;
    const char16_t* rest;
  } rows[] = {
      {u"  a b", u" ", u"a", u"b"},
      {u";;a;,;b;", u";,", u"a", u"b;"},
      {u"a", u";", u"a", u""},
      {u";;;", u";", u"", u""},
      {u"a b", u"", u"a b", u""},
  };
  for (const Row& r : rows) {
    // GetToken cuts the token out of its argument, so each row works on its own copy. For
    // ";;a;,;b;" it drops the leading ";;", takes "a" and also drops the run ";,;" after it, which
    // leaves "b;".
    String s = r.text;
    EXPECT_EQ(QRLToken::GetToken(s, r.seps), r.token) << ::testing::PrintToString(String(r.text));
    EXPECT_EQ(s, r.rest);
  }
}

TEST(QRLTokenTest, GetTokenRCutsTheLastToken) {
  String s = u"a;b;;c;;";
  // The trailing ";;" is skipped, and the run before "c" goes with the token, so "a;b" is left
  // without a separator at its end.
  EXPECT_EQ(QRLToken::GetTokenR(s, u";"), u"c");
  EXPECT_EQ(s, u"a;b");
  EXPECT_EQ(QRLToken::GetTokenR(s, u";"), u"b");
  EXPECT_EQ(QRLToken::GetTokenR(s, u";"), u"a");
  EXPECT_EQ(s, u"");
  EXPECT_EQ(QRLToken::GetTokenR(s, u";"), u"");
}

TEST(QRLTokenTest, TokenToStringsKeepsOrDropsEmptyTokens) {
  using V = std::vector<String>;
  EXPECT_EQ(Tokens(u"a;;b", u';', false), (V{u"a", u"", u"b"}));
  EXPECT_EQ(Tokens(u"a;;b", u';', true), (V{u"a", u"b"}));
  EXPECT_EQ(Tokens(u";a", u';', false), (V{u"", u"a"}));
  // A separator at the end closes the last token and opens no empty one: "a;" gives one item,
  // "a;;" gives two.
  EXPECT_EQ(Tokens(u"a;", u';', false), (V{u"a"}));
  EXPECT_EQ(Tokens(u"a;;", u';', false), (V{u"a", u""}));
  EXPECT_EQ(Tokens(u";;a;;b;;", u';', true), (V{u"a", u"b"}));
  EXPECT_EQ(Tokens(u"", u';', false), (V{}));

  TStringList list;
  list.Add(u"kept");
  // The last argument here decides whether the list is emptied first, not whether blanks are kept:
  // false keeps "kept", and the default in the call below clears the list even though no token is
  // found.
  QRLToken::TokenToStringsX(u" x  y,z ", u" ,", list, false);
  EXPECT_EQ(list.ToStringArray(), (V{u"kept", u"x", u"y", u"z"}));
  QRLToken::TokenToStringsX(u";;", u";", list);
  EXPECT_EQ(list.Count(), 0);
}

TEST(QRLTokenTest, TokenFromStringsSkipsOnlyLeadingEmptyItems) {
  struct Row {
    std::vector<String> items;
    const char16_t* joined;
  } rows[] = {
      {{u"", u"", u"a"}, u"a"},
      {{u"a", u"", u"b"}, u"a;;b"},
      {{u"a", u""}, u"a;"},
      {{}, u""},
  };
  for (const Row& r : rows) {
    TStringList list;
    for (const String& s : r.items) list.Add(s);
    EXPECT_EQ(QRLToken::TokenFromStrings(u';', list), r.joined);
  }
  TStringList two;
  two.Add(u"a");
  two.Add(u"b");
  EXPECT_EQ(QRLToken::TokenFromStringsX(u" | ", two), u"a | b");
}

TEST(QRLTokenTest, CompactTokenedStringCountsDistinctTokens) {
  // The tokens come out sorted, with a count only for those found more than once.
  EXPECT_EQ(QRLToken::CompactTokenedString(u"b;a,b"), u"a; b(2)");
  // Case is ignored when counting, and the first spelling is shown.
  EXPECT_EQ(QRLToken::CompactTokenedString(u"x;X;y"), u"x(2); y");
  EXPECT_EQ(QRLToken::CompactTokenedString(u"a; a"), u" a; a");  // tokens are not trimmed
  EXPECT_EQ(QRLToken::CompactTokenedString(u"   "), u"");
  EXPECT_EQ(QRLToken::CompactTokenedString(u"c;c;c;c;c;c;c;c;c;c;c;c"), u"c(12)");
}

// A long token text (a list of 100 000 identifiers) is split whole; the time it takes grows with its
// length (bench/string_bench.cpp, TokenToStringsX).
TEST(QRLTokenTest, LongTokenTextsAreSplitWhole) {
  constexpr int n = 100000;
  String text;
  // Even turns add "cd,", odd ones "ab;", so splitting at ';' alone gives 50000 items, each
  // "cd,ab".
  for (int i = 0; i < n; ++i) text += (i % 2 ? u"ab;" : u"cd,");
  TStringList list;
  QRLToken::TokenToStringsX(text, u";,", list);
  EXPECT_EQ(list.Count(), n);
  QRLToken::TokenToStrings(text, u';', list, false);
  EXPECT_EQ(list.Count(), n / 2);
  EXPECT_EQ(list.Strings(n / 2 - 1), u"cd,ab");
  EXPECT_EQ(QRLToken::CompactTokenedString(text), u"ab(50000); cd(50000)");
}

}  // namespace
}  // namespace qrl
