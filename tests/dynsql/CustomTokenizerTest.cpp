// The table-driven tokenizer over a small table of its own: kinds read in order, skipped blanks,
// the end and unknown characters, pushing back, line and column over CR LF, and the messages.
#include "dynsql/CustomTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf.h"

namespace dynsql {
namespace {

using vcl::String;

// The tests read short texts through a tokenizer whose table gives each kind its name and pattern,
// then compare kinds, values and positions. The kinds are indexes into that table, so this order
// and the table's rows must match. Next reads a token and moves on; pushing back, places and error
// messages refer to the token read last, so the tests read before they ask.
enum { tkEnd, tkNumber, tkWord, tkBlank, tkDot, tkUnknown };

class TTestTokenizer : public TQvCustomTokenizer {
 public:
  explicit TTestTokenizer(const String& AText, bool ASkipBlanks = true)
      : TQvCustomTokenizer(AText), FSkipBlanks(ASkipBlanks) {
    // The rows for the end and the unknown character have no pattern: Next gives them when no
    // other kind can be read. The names appear as they stand in the error messages.
    FTokens = {{u"konec", u""},      {u"číslo", u"\\d+"}, {u"slovo", u"[a-z]+"},
               {u"mezera", u"\\s+"}, {u"tečka", u"\\."},  {u"neznámý", u""}};
  }

 protected:
  bool SkipToken(vcl::Integer AToken) const override { return FSkipBlanks && AToken == tkBlank; }

 private:
  bool FSkipBlanks;
};

struct TRead {
  vcl::Integer Kind;
  String Value;
  bool operator==(const TRead&) const = default;
};

std::vector<TRead> ReadAll(TQvCustomTokenizer& AT, int AMax = 20) {
  std::vector<TRead> r;
  for (int i = 0; i < AMax; ++i) {
    String v;
    const vcl::Integer k = AT.Next(v);
    r.push_back({k, v});
    // An unknown character is not consumed, so without this stop the same result would repeat
    // until AMax.
    if (k == tkEnd || k == tkUnknown) break;
  }
  return r;
}

TEST(CustomTokenizer, ReadsKindsInTableOrderAndSkipsBlanks) {
  TTestTokenizer t(u"Ab 12.x");
  EXPECT_EQ(ReadAll(t), (std::vector<TRead>{{tkWord, u"Ab"}, {tkNumber, u"12"}, {tkDot, u"."}, {tkWord, u"x"},
                                             {tkEnd, u""}}));
  String v;
  EXPECT_EQ(t.Next(v), tkEnd);  // the end stays the end
}

TEST(CustomTokenizer, UnknownCharacterGivesTheLastKindWithoutMoving) {
  TTestTokenizer t(u"a ?b");
  String v;
  EXPECT_EQ(t.Next(v), tkWord);
  EXPECT_EQ(t.Next(v), tkUnknown);
  EXPECT_EQ(v, u"");
  // The blank was skipped but "?" was not taken, so the place stays at column 3, as the message
  // below reports.
  EXPECT_EQ(t.RemainingText(), u"?b");
  EXPECT_EQ(t.Next(v), tkUnknown);
  try {
    t.UnknownToken();
  } catch (const EQvTokenError& e) {
    EXPECT_EQ(e.Message(), u"Neznámý symbol \"\" - řádek 1, sloupec 3\r\n\r\na ?b");
  }
}

TEST(CustomTokenizer, PushedBackTokenComesAgainOnce) {
  TTestTokenizer t(u"one two");
  String v;
  t.Next(v);
  t.PushLastTokenBack();
  EXPECT_EQ(t.RemainingText(), u"one two");
  // A second push back with no Next in between raises.
  EXPECT_THROW(t.PushLastTokenBack(), vcl::EAssertionFailed);
  EXPECT_EQ(t.Next(v), tkWord);
  EXPECT_EQ(v, u"one");
  EXPECT_EQ(t.Next(v), tkWord);
  EXPECT_EQ(v, u"two");
}

TEST(CustomTokenizer, LinesAndColumnsCountCrLfPairsOnly) {
  TTestTokenizer t(u"a\r\nbb\ncc\r\n d", false);
  struct TPlace {
    String Value;
    vcl::Integer Line, Column;
  };
  const TPlace places[] = {{u"a", 1, 2},      {u"\r\n", 2, 1}, {u"bb", 2, 3}, {u"\n", 2, 4},
                           {u"cc", 2, 6},     {u"\r\n ", 3, 2}, {u"d", 3, 3}};
  for (const TPlace& p : places) {
    String v;
    t.Next(v);
    EXPECT_EQ(v, p.Value);
    EXPECT_EQ(t.Line(), p.Line) << vcl::StringToUtf8(p.Value);
    EXPECT_EQ(t.Column(), p.Column) << vcl::StringToUtf8(p.Value);
  }
}

TEST(CustomTokenizer, CheckNextNamesTheExpectedAndTheFoundKind) {
  TTestTokenizer t(u"x\r\n 7");
  String v;
  t.CheckNext(tkWord, v);
  try {
    t.CheckNext(tkDot, v);
    ADD_FAILURE() << "no error";
  } catch (const EQvTokenError& e) {
    EXPECT_EQ(e.Message(),
              u"Byl očekáván symbol \"tečka\", ale byl vrácen symbol \"číslo\" s hodnotou \"7\" - řádek 2, sloupec 3."
              u"\r\n\r\nx\r\n 7");
  }
  try {
    // The failed check has already read "7", so this names the same token; it stands in column 2,
    // and column 3 is the place after it.
    t.UnexpectedToken();
  } catch (const EQvTokenError& e) {
    EXPECT_EQ(e.Message(), u"Symbol \"číslo\" s hodnotou \"7\" nebyl očekáván - řádek 2, sloupec 3.\r\n\r\nx\r\n 7");
  }
}

}  // namespace
}  // namespace dynsql
