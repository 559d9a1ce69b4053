// The statement file of the Velloncourt Bank driver: cutting lines and fields and converting them
// (this part), and the whole import through the driver object (below).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbd/VelloncourtBankFiles.h"
#include "vcl/Exceptions.h"
#include "vcl/Utf.h"

namespace {

using hbd::CFxVelloncourtBankFiles;

// Converts UTF-16 results to UTF-8, so that expectations can be narrow literals and a failed
// comparison prints readable text.
std::string U8(std::u16string_view s) { return vcl::StringToUtf8(vcl::String(s)); }

/// A statement line of 35 quoted fields; `fields` sets some of them by index.
std::u16string StatementLine(std::vector<std::pair<int, std::u16string>> fields, bool trailingSeparator = false) {
  // An unset field is a pair of quotes with nothing between them, a piece of two characters and
  // not an empty piece.
  std::vector<std::u16string> all(35, u"\"\"");
  // Index 18 holds the type that IsTransactionLine checks; the default of 1 lets a line pass
  // unless a test sets another type.
  all[18] = u"\"1\"";
  for (auto& [i, v] : fields) all[i] = v;
  std::u16string line;
  for (size_t i = 0; i < all.size(); ++i) {
    // The separator goes before each field but the first, so 35 fields give 34 separators.
    if (i) line.push_back(u';');
    line += all[i];
  }
  if (trailingSeparator) line.push_back(u';');
  return line;
}

// Pieces keep their quotes. A separator ends a piece and the end of the line adds another only if
// text follows, so ";" gives one empty piece and an empty line none. A doubled quote leaves the
// text quoted, so the semicolon after it does not split, and a quote that is never closed takes
// the rest of the line.
TEST(StatementLines, SeparatorsInsideQuotesDoNotSplit) {
  struct Case {
    const char16_t* line;
    std::vector<std::string> pieces;
  } cases[] = {
      {u"\"a\";\"b\"", {"\"a\"", "\"b\""}},
      {u"\"a;b\";\"c\"", {"\"a;b\"", "\"c\""}},
      {u"\"a\";\"b\";", {"\"a\"", "\"b\""}},
      {u"\"a\";;\"c\"", {"\"a\"", "", "\"c\""}},
      {u";", {""}},
      {u"", {}},
      {u"x", {"x"}},
      {u"\"it\"\"s;\";z", {"\"it\"\"s;\"", "z"}},
      {u"\"open;never closed", {"\"open;never closed"}},
  };
  // One list serves all the cases, so each call has to replace the pieces of the call before.
  hbd::TQvStatementPieces pieces;
  for (const Case& c : cases) {
    CFxVelloncourtBankFiles::SplitStatementLine(c.line, pieces);
    std::vector<std::string> got;
    for (auto p : pieces) got.push_back(U8(p));
    EXPECT_EQ(got, c.pieces) << U8(c.line);
  }
}

// The trailing form has 35 separators and still gives 35 pieces, because the last separator opens
// no new one.
TEST(StatementLines, ThirtyFiveFieldsWithOrWithoutATrailingSeparator) {
  hbd::TQvStatementPieces pieces;
  vcl::String reason;
  const std::u16string plain = StatementLine({}), trailing = StatementLine({}, true);
  CFxVelloncourtBankFiles::SplitStatementLine(plain, pieces);
  EXPECT_TRUE(CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason));
  CFxVelloncourtBankFiles::SplitStatementLine(trailing, pieces);
  EXPECT_TRUE(CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason));

  // The 35th field empty, so the line ends with the separator before it: only 34 pieces.
  std::u16string line = StatementLine({{34, u""}});
  CFxVelloncourtBankFiles::SplitStatementLine(line, pieces);
  EXPECT_EQ(pieces.size(), 34u);
  EXPECT_FALSE(CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason));
  EXPECT_EQ(U8(reason), "34 fields instead of 35");

  // A description with a semicolon inside its quotes keeps the line whole.
  const std::u16string withSemicolon = StatementLine({{10, u"\"rent; March\""}});
  CFxVelloncourtBankFiles::SplitStatementLine(withSemicolon, pieces);
  ASSERT_TRUE(CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason));
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::Unquote(pieces[10])), "rent; March");
}

// The outcomes fit a check of what remains once the first and last characters are cut, whatever
// they are: x3x leaves 3 and is taken, a bare 3 leaves nothing and "01" leaves two digits.
TEST(StatementLines, OnlyTypesOneToSixAreTransactions) {
  struct Case {
    const char16_t* type;
    bool taken;
  } cases[] = {{u"\"1\"", true}, {u"\"6\"", true},  {u"\"7\"", false}, {u"\"0\"", false},
               {u"\"01\"", false}, {u"\"\"", false}, {u"3", false},     {u"x3x", true}};
  hbd::TQvStatementPieces pieces;
  vcl::String reason;
  for (const Case& c : cases) {
    const std::u16string line = StatementLine({{18, c.type}});
    CFxVelloncourtBankFiles::SplitStatementLine(line, pieces);
    EXPECT_EQ(CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason), c.taken) << U8(c.type);
  }
  const std::u16string seven = StatementLine({{18, u"\"7\""}});
  CFxVelloncourtBankFiles::SplitStatementLine(seven, pieces);
  // The answer is ignored here, since the cases above already cover type 7; the call is made for
  // the reason it writes.
  CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason);
  EXPECT_EQ(U8(reason), "type \"7\" is not a transaction (1 to 6)");
}

// The first and last characters go without being compared with a quote, so abc gives b; a text
// shorter than two characters gives an empty one.
TEST(StatementFields, QuotesAreCutOff) {
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::Unquote(u"\"AB\"")), "AB");
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::Unquote(u"x")), "");
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::Unquote(u"")), "");
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::Unquote(u"\"\"")), "");
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::Unquote(u"abc")), "b");
}

// The digits count hundredths and the sign is dropped: -500 is 500 hundredths, shown as 5. Zeros
// at the end of the fraction go too, so 12310 becomes 123.1. An empty field is 0.
TEST(StatementFields, AmountsAreExactHundredths) {
  struct Case {
    const char16_t* field;
    const char* text;
  } cases[] = {
      {u"+0012345", "123.45"},
      {u"-500", "5"},
      {u"12300", "123"},
      {u"5", "0.05"},
      {u"12310", "123.1"},
      {u"101", "1.01"},
      {u"+000", "0"},
      {u"", "0"},
      {u"9223372036854775807", "92233720368547758.07"},
      {u"123456789012345678", "1234567890123456.78"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(CFxVelloncourtBankFiles::Amount(c.field)), c.text) << U8(c.field);
  // 9223372036854775808 is one more than a signed 64-bit integer holds, so it is refused where the
  // number just below it still converts.
  for (const char16_t* bad : {u"12a", u"1 2", u"9223372036854775808", u"1.5", u"+-1x"})
    EXPECT_THROW(CFxVelloncourtBankFiles::Amount(bad), vcl::EConvertError) << U8(bad);
}

// Only the exact texts D and RD give N; a lower-case d and an empty field give A like the rest.
TEST(StatementFields, CreditAndOwnAccount) {
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::Credit(u"D")), "N");
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::Credit(u"RD")), "N");
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::Credit(u"C")), "A");
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::Credit(u"d")), "A");
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::Credit(u"")), "A");
  // The account is brought to 20 characters: ten digits get ten zeros in front, while of 24 digits
  // the first 20 stay.
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::OwnBankAccount(u"1234567890")), "00000000001234567890");
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::OwnBankAccount(u"123456789012345678901234")), "12345678901234567890");
  EXPECT_EQ(U8(CFxVelloncourtBankFiles::OwnBankAccount(u"")), "00000000000000000000");
}

// A CR followed by LF ends one line, not two. A line end at the very end opens no further line, so
// the second text gives a, an empty line and b.
TEST(StatementLines, LineEndsOfEveryKind) {
  std::vector<std::u16string_view> lines;
  CFxVelloncourtBankFiles::SplitLines(u"a\r\nb\rc\nd", lines);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(U8(lines[3]), "d");
  CFxVelloncourtBankFiles::SplitLines(u"a\r\n\r\nb\r\n", lines);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(U8(lines[1]), "");
  EXPECT_EQ(U8(lines[2]), "b");
  // The list still holds three lines from the call before, so this also shows that an empty text
  // clears it.
  CFxVelloncourtBankFiles::SplitLines(u"", lines);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
