/*
 * Checks number spelling, number texts, small text tests and the dialog wrappers, mostly through
 * tables of input and expected output. The separator tests rely on Czech format settings, with
 * U+00A0 between thousands and a decimal comma. The dialog wrappers hand their arguments to
 * whichever backend is installed, so those tests install one first, queue the answers and then
 * compare the recorded requests.
 */
#include "core/MixFunc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FormatSettings.h"
#include "base/Utf.h"
#include "core/HeadlessUI.h"

using namespace vcl;
using namespace core;

namespace {

std::string MixFuncU8(const String& AS) { return StringToUtf8(AS); }

// ---------------------------------------------------------------------------------------------
// NumberToWords

struct WordsRow {
  Int64 value;
  // Zero or a negative width puts in no blanks; a positive one is the longest line wanted between
  // two blanks.
  Integer width;
  const char* expected;
};

TEST(MixFunc, NumberToWordsSpellsCzechGroups) {
  // The number is spelled in groups of three digits. One is "jedna" at the end but "jeden" before
  // a group word, so 21 gives "dvacetjedna" and 21000 "dvacetjedentisíc". The group word follows
  // its number: "tisíce" after 2 and also after 123, "tisíc" after 5. A negative value gives an
  // empty text, and from 1000000000 on the text is "Nelze zobrazit".
  const WordsRow rows[] = {
      {0, 0, "nula"},
      {1, 0, "jedna"},
      {19, 0, "devatenáct"},
      {20, 0, "dvacet"},
      {21, 0, "dvacetjedna"},
      {100, 0, "jednosto"},
      {210, 0, "dvěstědeset"},
      {1001, 0, "jedentisícjedna"},
      {2000, 0, "dvatisíce"},
      {5000, 0, "pěttisíc"},
      {10000, 0, "desettisíc"},
      {15000, 0, "patnácttisíc"},
      {20000, 0, "dvacettisíc"},
      {21000, 0, "dvacetjedentisíc"},
      {100000, 0, "jednostotisíc"},
      {123456, 0, "jednostodvacettřitisícečtyřistapadesátšest"},
      {1000000, 0, "jedenmilión"},
      {1000005, 0, "jedenmiliónpět"},  // no empty thousands group
      {2000000, 0, "dvamilióny"},
      {10000000, 0, "desetmiliónů"},
      {12000000, 0, "dvanáctmiliónů"},
      {999999999, 0,
       "devětsetdevadesátdevětmiliónůdevětsetdevadesátdevěttisícdevětsetdevadesátdevět"},
      {1000000000, 0, "Nelze zobrazit"},
      {-5, 0, ""},
      {-5, 10, ""},
      {0, 10, "nula"},
      // The driver's amounts in hundredths past the 32-bit range still meet the range rule.
      {Int64(5000000000), 0, "Nelze zobrazit"},
      {Int64(4294967296) + 21, 0, "Nelze zobrazit"},
  };
  // The last row is 2^32 + 21: cut to 32 bits it would pass the range check as 21 and be spelled
  // "dvacetjedna".
  for (const WordsRow& r : rows) EXPECT_EQ(MixFuncU8(NumberToWords(r.value, r.width)), r.expected) << r.value;
}

TEST(MixFunc, NumberToWordsPutsWrappingBlanks) {
  // A blank goes before the word that would push the line past the width. With 20, "devětmiliónů"
  // and "devětset" make 12 + 8 = 20 and share a line, while "devětsetdevadesát" and "devět" would
  // make 22 and are parted. A unit stays with its group word: at width 10 "dvacet" and "tři" would
  // fit, yet the blank comes before "třitisíce".
  const WordsRow rows[] = {
      {123456, 10, "jednosto dvacet třitisíce čtyřista padesát šest"},
      {123456, -1, "jednostodvacettřitisícečtyřistapadesátšest"},
      {21, 100, "dvacetjedna"},
      {21, 3, "dvacet jedna"},  // a word longer than the width stays whole
      {999999999, 20,
       "devětsetdevadesát devětmiliónůdevětset devadesátdevěttisíc devětsetdevadesát devět"},
  };
  for (const WordsRow& r : rows) {
    const String text = NumberToWords(r.value, r.width);
    EXPECT_EQ(MixFuncU8(text), r.expected) << r.value << " / " << r.width;
    // Every line between blanks fits the width, unless it is one word that is longer by itself.
    size_t start = 0;
    // Allowing start to equal the size lets the last line be measured; the step past its end then
    // finishes the loop. Without a positive width there are no lines to check.
    while (r.width > 0 && start <= text.size()) {
      size_t end = text.find(u' ', start);
      if (end == String::npos) end = text.size();
      // The floor of 14 leaves room for single long words, so for narrower widths this check is
      // loose and the expected texts above do the exact work.
      EXPECT_LE(end - start, size_t(std::max<Integer>(r.width, 14))) << MixFuncU8(text);
      start = end + 1;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Number texts

// The platform settings are the Czech ones: thousands U+00A0 (written "_" in the rows), decimal ",".
std::string Shown(const String& AS) {
  std::string out;
  // Each Char is converted alone, which suits these texts but would break a surrogate pair.
  for (Char c : AS) out += c == u'\u00A0' ? std::string("_") : StringToUtf8(String(1, c));
  return out;
}

// Only the digits before the decimal mark or the exponent are grouped, counted from the right:
// "12345E10" becomes "12_345E10" and the decimals ".891" stay as they are. A sign is kept and
// takes no separator after it, so "+1234" gives "+1_234".
TEST(MixFunc, InsertThousandSeparators) {
  struct Row {
    const char16_t* text;
    bool thousands;
    const char* expected;
  } rows[] = {
      {u"-1234567.891", true, "-1_234_567.891"},
      {u"+1234", true, "+1_234"},
      {u"123", true, "123"},
      {u"123456", true, "123_456"},
      {u"1234567,5", true, "1_234_567,5"},
      {u"1234.5,6", true, "1_234.5,6"},  // "." wins over ","
      {u"1e5", true, "1e5"},
      {u"12345E10", true, "12_345E10"},
      {u"1234567", false, "1234567"},
      {u"", true, ""},
      {u"-", true, "-"},
  };
  for (const auto& r : rows) EXPECT_EQ(Shown(InsertThousandSeparators(r.text, r.thousands)), r.expected) << MixFuncU8(r.text);
}

TEST(MixFunc, TextToFloatWithSeparator) {
  const Char comma = u',', dot = u'.';
  struct Row {
    const char16_t* text;
    const Char* separator;
    bool ok;
    double value;
  } rows[] = {
      {u"12,5", &comma, true, 12.5},   {u"12.5", &dot, true, 12.5},
      {u"12 5", &comma, false, 0},     {u"12.5", &comma, false, 0},
      {u"-1,5e2", &comma, true, -150}, {u"12,5", nullptr, true, 12.5},  // the locale's ","
      {u"1\u00A0234", &comma, false, 0},                                 // no thousand separators
      {u"INF", &dot, false, 0},        {u"", &dot, false, 0},
      {u"+-", &dot, false, 0},
  };
  for (const auto& r : rows) {
    // No row expects -99, so a failed conversion that still wrote to v would show up.
    Extended v = -99;
    EXPECT_EQ(TextToFloatWithSeparator(r.text, v, r.separator), r.ok) << MixFuncU8(r.text);
    EXPECT_EQ(v, r.ok ? r.value : -99) << MixFuncU8(r.text);
  }
  // A long text is read whole, its last digits and its exponent too.
  const struct {
    String text;
    double value;
  } longRows[] = {
      {u"1" + String(200, u'0'), 1e200},
      {u"0," + String(130, u'0') + u"5", 5e-131},
      {u"50," + String(130, u'0') + u"E3", 50000},
  };
  // Each value depends on the end of its text: the second row would be 0 without its final 5, the
  // third 50 without its "E3".
  for (const auto& r : longRows) {
    Extended v = 0;
    EXPECT_TRUE(TextToFloatWithSeparator(r.text, v, &comma)) << r.text.size();
    EXPECT_DOUBLE_EQ(static_cast<double>(v), r.value) << r.text.size();
  }
}

TEST(MixFunc, FormatFloatThousands) {
  EXPECT_EQ(Shown(FormatFloatThousands(1234567.891, 15, 2)), "1_234_567,89");
  // A half is rounded away from zero; rounding to the even neighbour would give -1_234.
  EXPECT_EQ(Shown(FormatFloatThousands(-1234.5, 15, 0)), "-1_235");
  EXPECT_EQ(Shown(FormatFloatThousands(0.5, 15, 1)), "0,5");
}

TEST(MixFunc, ThousandSeparatorsOfTheLocale) {
  EXPECT_EQ(MixFuncU8(RemoveThousandSeparators(u"1\u00A0234\u00A0567,5")), "1234567,5");
  EXPECT_EQ(MixFuncU8(RemoveThousandSeparators(u"1 234")), "1 234");  // a plain blank is no separator
}

// ---------------------------------------------------------------------------------------------
// Text tests

TEST(MixFunc, SmallTextRoutines) {
  // Letter case is ignored, but a bare "ID" is not enough: the name needs the underscore before it
  // or the "OBJID" form, with nothing after.
  EXPECT_FALSE(IsIDFieldName(u"ID"));
  EXPECT_FALSE(IsIDFieldName(u"_I"));
  EXPECT_TRUE(IsIDFieldName(u"_ID"));
  EXPECT_TRUE(IsIDFieldName(u"Firm_id"));
  EXPECT_TRUE(IsIDFieldName(u"objid"));
  EXPECT_TRUE(IsIDFieldName(u"OBJID"));
  EXPECT_FALSE(IsIDFieldName(u"A_XD"));
  EXPECT_FALSE(IsIDFieldName(u"OBJIDX"));

  // Negative indexes count as 0, and indexes past 31 wrap around: 35 is 32 + 3 and gives bit 3,
  // which is 8.
  EXPECT_EQ(BitOfIndex(-3), 1u);
  EXPECT_EQ(BitOfIndex(0), 1u);
  EXPECT_EQ(BitOfIndex(3), 8u);
  EXPECT_EQ(BitOfIndex(31), 0x80000000u);
  EXPECT_EQ(BitOfIndex(32), 1u);
  EXPECT_EQ(BitOfIndex(35), 8u);

  // Only a character that is not a digit makes the test fail, so an empty text passes, while a
  // sign or a decimal point does not.
  EXPECT_TRUE(IsNumeric(u""));
  EXPECT_TRUE(IsNumeric(u"0123"));
  EXPECT_FALSE(IsNumeric(u"-1"));
  EXPECT_FALSE(IsNumeric(u"1.5"));

  EXPECT_TRUE(SameTextCI(u"Abc", u"aBC"));
  EXPECT_FALSE(SameTextCI(u"Čas", u"čas"));  // ASCII letters only
  EXPECT_FALSE(SameTextCI(u"ab", u"abc"));

  EXPECT_EQ(MixFuncU8(RemoveQuotedParts(u"ab\"cd\"ef")), "abef");
  // A quote that is never closed takes the rest of the text with it.
  EXPECT_EQ(MixFuncU8(RemoveQuotedParts(u"ab\"cd")), "ab");
  EXPECT_EQ(MixFuncU8(RemoveQuotedParts(u"\"\"x\"y\"z")), "xz");

  EXPECT_EQ(MixFuncU8(BooleanToYesNo(true)), "Ano");
  EXPECT_EQ(MixFuncU8(BooleanToYesNo(false)), "Ne");
}

TEST(MixFunc, FillItemsAndIndexes) {
  std::vector<String> items = {u"a", u"b", u"c"};
  std::vector<String> list = {u"old"}, indexes = {u"x", u"y"};
  FillItemsAndIndexes(items, &list, &indexes);
  EXPECT_EQ(list, items);
  EXPECT_EQ(indexes, (std::vector<String>{u"0", u"1", u"2"}));
  FillItemsAndIndexes({}, &list, nullptr);
  EXPECT_TRUE(list.empty());
  // The vector still holds three entries from the first call, so a size of 3 rather than 6 shows
  // that the content is replaced. Either target may be null.
  FillItemsAndIndexes(items, nullptr, &indexes);
  EXPECT_EQ(indexes.size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Dialog wrappers

TEST(MixFunc, DialogWrappersPassEverythingToTheBackend) {
  TQvHeadlessUIBackend ui;
  ui.SetApplicationTitle(u"Mirvane");
  TQvScopedUIBackend installed(&ui);
  // Made-up addresses that are only compared, so nothing between the wrapper and the backend may
  // dereference them.
  auto* parent = reinterpret_cast<TCustomForm*>(0x10);
  auto* form = reinterpret_cast<TCustomForm*>(0x20);

  ui.AnswerNext(core::mrNo);
  EXPECT_EQ(MessageBoxEx(u"Dotaz", u"Smazat?", mdConfirm, mdbYesNo, 1, mdpHelp, parent, true, 77), core::mrNo);
  ShowMessageEx(u"Chyba", u"Nelze", mdError, parent, false, 5);
  ShowSimpleMessage(u"Hotovo", nullptr);
  // The two OK-only messages above take nothing from the queue, so this answer is meant for the
  // modal form alone.
  ui.AnswerNext(core::mrOk);
  EXPECT_EQ(ShowModalDialog(form, parent), core::mrOk);

  ASSERT_EQ(ui.MessageBoxes().size(), 3u);
  const TQvMessageBoxRequest& q = ui.MessageBoxes()[0];
  EXPECT_EQ(MixFuncU8(q.Caption), "Dotaz");
  EXPECT_EQ(MixFuncU8(q.Text), "Smazat?");
  EXPECT_EQ(q.Type, mdConfirm);
  EXPECT_EQ(q.Buttons, mdbYesNo);
  EXPECT_EQ(q.Default, 1);
  EXPECT_EQ(q.Params, mdpHelp);
  EXPECT_TRUE(q.WithBeep);
  EXPECT_EQ(q.ParentForm, parent);
  EXPECT_EQ(q.HelpContext, 77);
  const TQvMessageBoxRequest& m = ui.MessageBoxes()[1];
  EXPECT_EQ(m.Buttons, mdbOk);
  EXPECT_EQ(m.Type, mdError);
  EXPECT_FALSE(m.WithBeep);
  EXPECT_EQ(m.HelpContext, 5);
  const TQvMessageBoxRequest& s = ui.MessageBoxes()[2];
  // ShowSimpleMessage has no caption parameter; the application title set on the backend stands in
  // for it.
  EXPECT_EQ(MixFuncU8(s.Caption), "Mirvane");
  EXPECT_EQ(s.Type, mdInformation);
  ASSERT_EQ(ui.ModalForms().size(), 1u);
  EXPECT_EQ(ui.ModalForms()[0].first, form);
  EXPECT_EQ(ui.ModalForms()[0].second, parent);
}

TEST(MixFunc, DialogsWithoutAUserInterfaceFailAtOnce) {
  TQvScopedUIBackend none(nullptr);
  try {
    MessageBoxEx(u"Dotaz", u"Smazat?", mdConfirm, mdbYesNo, 0, 0, nullptr, false, 0);
    FAIL() << "no exception";
  } catch (const EQvNoUserInterface& e) {
    // The exception carries the text of the question, so an unattended run shows what could not be
    // asked.
    EXPECT_NE(MixFuncU8(e.Message()).find("Smazat?"), std::string::npos);
  }
  EXPECT_THROW(ShowMessageEx(u"a", u"b", mdError, nullptr, false, 0), EQvNoUserInterface);
  EXPECT_THROW(ShowSimpleMessage(u"b", nullptr), EQvNoUserInterface);
  EXPECT_THROW(ShowModalDialog(nullptr, nullptr), EQvNoUserInterface);
}

TEST(MixFunc, KeystrokeSimulationIsANoOp) {
  // There is no effect to compare, so the test only shows that both calls return without raising,
  // with no backend installed here.
  SimulateKeyStroke(0x41, core::ssShift | core::ssCtrl, true);
  SimulateTyping(u"abc");
  SUCCEED();
}

}  // namespace
