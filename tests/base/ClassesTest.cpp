// Tests of the string lists (TStrings, TStringList).
#include "TestTempFolder.h"
#include "base/Classes.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/CodePages.h"
#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"

#include <unistd.h>

namespace vcl {
namespace {

// Returns a copy, so lines taken before an operation can be compared with the list after it.
std::vector<String> Lines(const TStrings& AList) { return AList.ToStringArray(); }

// Goes through Add line by line, so a sorted list places the lines itself and applies its
// duplicates rule. Returning the same list lets a filled list be passed straight on as an
// argument, as the Assign row further down does.
TStringList& Fill(TStringList& AList, std::initializer_list<const char16_t*> ALines) {
  for (const char16_t* s : ALines) AList.Add(s);
  return AList;
}

// ---- Text ----

struct TextCase {
  const char16_t* text;
  std::vector<String> lines;
};

class TextSplit : public ::testing::TestWithParam<TextCase> {};

// CR LF counts as one break only in that order. In "a\n\rb" the LF ends "a" and the CR ends an
// empty line, which gives three lines, while "a\r\nb\r\n" gives two because the last break opens
// no new line.
TEST_P(TextSplit, EveryBreakEndsALineAndAFinalBreakAddsNone) {
  TStringList list;
  list.SetText(GetParam().text);
  EXPECT_EQ(Lines(list), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, TextSplit,
    ::testing::Values(TextCase{u"", {}}, TextCase{u"a", {u"a"}}, TextCase{u"a\r\nb\r\n", {u"a", u"b"}},
                      TextCase{u"a\nb\rc", {u"a", u"b", u"c"}}, TextCase{u"a\r\n\r\nb", {u"a", u"", u"b"}},
                      TextCase{u"a\n\rb", {u"a", u"", u"b"}}, TextCase{u"\r\n", {u""}},
                      TextCase{u"a\r\n\r\n", {u"a", u""}}));

TEST(TStringListTest, TextJoinsWithLineBreakAndHonoursACustomBreak) {
  TStringList list;
  Fill(list, {u"a", u"", u"b"});
  EXPECT_EQ(list.Text(), u"a\r\n\r\nb\r\n");
  list.SetTrailingLineBreak(false);
  EXPECT_EQ(list.Text(), u"a\r\n\r\nb");
  // Put back so that the custom break below is seen after the last line too.
  list.SetTrailingLineBreak(true);

  list.SetLineBreak(u"|");
  EXPECT_EQ(list.Text(), u"a||b|");
  // With "|" as the break, CR LF is ordinary text and stays inside the second line. Of the two
  // closing bars the first ends "y\r\nz" and the second ends an empty line, so three lines come
  // out and not four.
  list.SetText(u"x|y\r\nz||");
  EXPECT_EQ(Lines(list), (std::vector<String>{u"x", u"y\r\nz", u""}));
}

// ---- CommaText and DelimitedText ----

struct DelimitedCase {
  const char16_t* text;
  Char delimiter;
  bool strict;
  std::vector<String> lines;
};

class DelimitedRead : public ::testing::TestWithParam<DelimitedCase> {};

TEST_P(DelimitedRead, SplitsAsTheClassLibraryDoes) {
  const DelimitedCase& c = GetParam();
  TStringList list;
  // The delimiter and the strict flag must be set before the text, since the text is split by the
  // rules in force at that moment.
  list.SetDelimiter(c.delimiter);
  list.SetStrictDelimiter(c.strict);
  list.SetDelimitedText(c.text);
  EXPECT_EQ(Lines(list), c.lines) << "text: " << ::testing::PrintToString(String(c.text));
}

// A closing quote ends its field even with no delimiter after it: "ab"cd,e reads as ab, cd and e.
// A quote that is never closed takes the rest of the text. Blanks around fields are dropped unless
// the list is strict, where they belong to the field, as in " a;;", which keeps its leading blank
// and gives two empty fields after it.
INSTANTIATE_TEST_SUITE_P(
    Classes, DelimitedRead,
    ::testing::Values(
        DelimitedCase{u"", u',', false, {}},
        DelimitedCase{u"a,b,c", u',', false, {u"a", u"b", u"c"}},
        DelimitedCase{u"a b,c", u',', false, {u"a", u"b", u"c"}},  // blanks separate when not strict
        DelimitedCase{u"a b,c", u',', true, {u"a b", u"c"}},
        DelimitedCase{u"  a , b  ", u',', false, {u"a", u"b"}},
        DelimitedCase{u"a,,b", u',', false, {u"a", u"", u"b"}},
        DelimitedCase{u"a,", u',', false, {u"a", u""}},  // a delimiter at the end adds an empty field
        DelimitedCase{u"\"a,b\",\"say \"\"hi\"\"\"", u',', false, {u"a,b", u"say \"hi\""}},
        DelimitedCase{u"\"ab\"cd,e", u',', false, {u"ab", u"cd", u"e"}},
        DelimitedCase{u"\"open", u',', false, {u"open"}},
        DelimitedCase{u"\"\"", u',', false, {u""}},
        DelimitedCase{u"a;b c;", u';', true, {u"a", u"b c", u""}},
        DelimitedCase{u" a;;", u';', true, {u" a", u"", u""}}));

struct DelimitedWriteCase {
  std::vector<String> lines;
  bool strict;
  const char16_t* text;
};

class DelimitedWrite : public ::testing::TestWithParam<DelimitedWriteCase> {};

TEST_P(DelimitedWrite, QuotesOnlyWhatNeedsQuoting) {
  const DelimitedWriteCase& c = GetParam();
  TStringList list;
  list.SetStrictDelimiter(c.strict);
  for (const String& s : c.lines) list.Add(s);
  EXPECT_EQ(list.DelimitedText(), c.text);
  // What is written reads back the same.
  TStringList back;
  // The reader needs the writer's strict flag. The strict row writes "a b" without quotes, and a
  // reader that is not strict would split that into two lines.
  back.SetStrictDelimiter(c.strict);
  back.SetDelimitedText(list.DelimitedText());
  EXPECT_EQ(Lines(back), c.lines);
}

// A list holding a single empty line is written as a pair of quotes, because an empty text reads
// back as no lines at all. An empty line between others needs no quotes, since the two delimiters
// in "a,,b" already show it.
INSTANTIATE_TEST_SUITE_P(
    Classes, DelimitedWrite,
    ::testing::Values(DelimitedWriteCase{{u"a", u"b"}, false, u"a,b"},
                      DelimitedWriteCase{{u"a b", u"c,d", u"e\"f"}, false, u"\"a b\",\"c,d\",\"e\"\"f\""},
                      DelimitedWriteCase{{u"a b"}, true, u"a b"},
                      DelimitedWriteCase{{u""}, false, u"\"\""},
                      DelimitedWriteCase{{u"a", u"", u"b"}, false, u"a,,b"}));

TEST(TStringListTest, CommaTextIgnoresTheListsDelimiterSettings) {
  TStringList list;
  list.SetDelimiter(u';');
  list.SetQuoteChar(u'\'');
  list.SetStrictDelimiter(true);
  // Split by the fixed comma text rules: the blank separates a from b although the list is strict,
  // and the double quote is honoured although the list's own quote character is the single one.
  list.SetCommaText(u"a b,\"c;d\"");
  EXPECT_EQ(Lines(list), (std::vector<String>{u"a", u"b", u"c;d"}));
  EXPECT_EQ(list.CommaText(), u"a,b,c;d");
  // The same lines give two different texts. For CommaText the semicolon is plain text and "c;d"
  // stays bare. For DelimitedText it is the list's delimiter, so that line is quoted, with the
  // list's own quote character.
  EXPECT_EQ(list.DelimitedText(), u"a;b;'c;d'");
  EXPECT_EQ(list.Delimiter(), u';');
  EXPECT_EQ(list.QuoteChar(), u'\'');
  EXPECT_TRUE(list.StrictDelimiter());
}

// ---- name=value ----

TEST(TStringListTest, NamesAndValues) {
  TStringList list;
  Fill(list, {u"a=1", u"B=2=3", u"plain", u"=empty"});
  // A line splits at its first separator, so "B=2=3" has the name B and the value "2=3".
  EXPECT_EQ(list.Names(1), u"B");
  EXPECT_EQ(list.ValueFromIndex(1), u"2=3");
  EXPECT_EQ(list.Names(2), u"");
  EXPECT_EQ(list.ValueFromIndex(2), u"");
  EXPECT_EQ(list.Values(u"b"), u"2=3");  // names compare without case
  // The line "=empty" has an empty name and is found by it. The line "plain" comes earlier and
  // Names gives an empty string for it as well, but with no separator it is no name and value pair
  // and the search passes over it.
  EXPECT_EQ(list.Values(u""), u"empty");
  EXPECT_EQ(list.Values(u"missing"), u"");
  EXPECT_EQ(list.IndexOfName(u"plain"), -1);

  // A name that is present has its line replaced where it stands; a missing one is added at the
  // end, here as the fifth line at index 4.
  list.SetValues(u"a", u"9");
  EXPECT_EQ(list.Strings(0), u"a=9");
  list.SetValues(u"c", u"4");
  EXPECT_EQ(list.Strings(4), u"c=4");
  // An empty value removes the line rather than leaving "B=" behind. SetValueFromIndex follows the
  // same rule below, which takes the list from four lines to three.
  list.SetValues(u"B", u"");
  EXPECT_EQ(Lines(list), (std::vector<String>{u"a=9", u"plain", u"=empty", u"c=4"}));
  list.SetValueFromIndex(0, u"x");
  EXPECT_EQ(list.Strings(0), u"a=x");
  list.SetValueFromIndex(0, u"");
  EXPECT_EQ(list.Count(), 3);

  // The separator is used when a line is built and when it is searched: AddPair writes "k:v" and
  // Values splits it at the colon.
  list.SetNameValueSeparator(u':');
  list.AddPair(u"k", u"v");
  EXPECT_EQ(list.Values(u"k"), u"v");
}

TEST(TStringListTest, SettingAValueOnASortedListAddsTheWholeLineAtItsPlace) {
  TStringList list;
  list.SetSorted(true);
  Fill(list, {u"b=2", u"d=4"});
  // The line has to go in complete. Adding a blank line first and filling it afterwards would fail
  // here, because SetStrings raises on a sorted list, and the place would have been chosen for the
  // wrong text.
  list.SetValues(u"c", u"3");
  EXPECT_EQ(Lines(list), (std::vector<String>{u"b=2", u"c=3", u"d=4"}));
}

// ---- sorting, duplicates, case ----

TEST(TStringListTest, SortedListPlacesAndRefusesByDuplicates) {
  // The list compares without case, so the "b" added later equals the "B" already there. dupIgnore
  // keeps the old line, dupAccept stores both and dupError raises.
  struct Row {
    TDuplicates dup;
    std::vector<String> lines;
    bool raises;
  } rows[] = {
      {dupIgnore, {u"a", u"B", u"c"}, false},
      {dupAccept, {u"a", u"b", u"B", u"c"}, false},
      {dupError, {u"a", u"B", u"c"}, true},
  };
  for (const Row& r : rows) {
    TStringList list;
    list.SetDuplicates(r.dup);
    list.SetSorted(true);
    Fill(list, {u"c", u"B", u"a"});
    if (r.raises) {
      EXPECT_THROW(list.Add(u"b"), EStringListError);
    } else {
      const Integer i = list.Add(u"b");
      // The index is 1 in both rows for different reasons: dupIgnore returns the place of the
      // existing "B", while dupAccept puts the new line in front of its equals and returns where
      // it went.
      EXPECT_EQ(i, 1) << r.dup;
    }
    EXPECT_EQ(Lines(list), r.lines) << r.dup;
  }
}

TEST(TStringListTest, FindGivesTheFirstOfEqualLinesOrTheInsertionPlace) {
  // Arguments are the duplicates rule, sorted, and case sensitivity, so "B" below matches the
  // lines "b".
  TStringList list(dupAccept, true, false);
  Fill(list, {u"b", u"b", u"b", u"d"});
  Integer i = -1;
  EXPECT_TRUE(list.Find(u"B", i));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(list.Find(u"c", i));
  // On a miss the index is where the line would have to go: "c" belongs after the three lines "b",
  // at 3, and "z" after the last line, at 4, which equals Count.
  EXPECT_EQ(i, 3);
  EXPECT_FALSE(list.Find(u"z", i));
  EXPECT_EQ(i, 4);
  TStringList empty;
  EXPECT_FALSE(empty.Find(u"a", i));
  // The index still held 4 from the search before, so a 0 here shows that it is written for an
  // empty list too.
  EXPECT_EQ(i, 0);
}

TEST(TStringListTest, SortUsesTheCzechCollation) {
  TStringList list;
  Fill(list, {u"chata", u"cesta", u"hora", u"čaj", u"ab"});
  list.SetSorted(true);
  // In Czech "ch" is a letter of its own that follows h, so chata comes after hora, and č is a
  // letter after c, so čaj comes after cesta. Comparing code units would put chata second to last
  // of none of these but between cesta and hora.
  EXPECT_EQ(Lines(list), (std::vector<String>{u"ab", u"cesta", u"čaj", u"hora", u"chata"}));
}

TEST(TStringListTest, CaseSensitivityDecidesSearchAndResortsASortedList) {
  TStringList list;
  Fill(list, {u"b", u"A", u"a"});
  // Without case the search stops at "A", the first equal line; with case it goes on to the exact
  // "a" at 2.
  EXPECT_EQ(list.IndexOf(u"a"), 1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf(u"a"), 2);
  list.SetSorted(true);
  // The collation puts the small letter before its capital when case counts, the reverse of the
  // order of their character codes.
  EXPECT_EQ(Lines(list), (std::vector<String>{u"a", u"A", u"b"}));
  list.SetCaseSensitive(false);
  EXPECT_EQ(list.IndexOf(u"B"), 2);
}

TEST(TStringListTest, OperationsThatWouldBreakTheOrderAreRefusedOnASortedList) {
  TStringList list;
  list.SetSorted(true);
  Fill(list, {u"a", u"b", u"c"});
  // Insert, SetStrings and Move each name a position, which on a sorted list only the order may
  // decide. They raise before touching the lines, as the last check shows.
  EXPECT_THROW(list.Insert(0, u"z"), EStringListError);
  EXPECT_THROW(list.SetStrings(0, u"z"), EStringListError);
  EXPECT_THROW(list.Move(0, 2), EStringListError);
  EXPECT_EQ(Lines(list), (std::vector<String>{u"a", u"b", u"c"}));  // nothing lost
}

TEST(TStringListTest, CustomSortOrdersAnUnsortedListOnly) {
  TStringList list;
  Fill(list, {u"ccc", u"a", u"bb"});
  // The comparer is given two positions, not two lines, and reads the lines from the list. The
  // sizes are made signed before subtracting, because an unsigned 1 - 3 would wrap to a huge
  // number instead of giving a negative result.
  auto byLength = [](TStringList& AL, Integer AI, Integer AJ) {
    return static_cast<Integer>(AL.Strings(AI).size()) - static_cast<Integer>(AL.Strings(AJ).size());
  };
  list.CustomSort(byLength);
  EXPECT_EQ(Lines(list), (std::vector<String>{u"a", u"bb", u"ccc"}));
  TStringList sorted;
  sorted.SetSorted(true);
  Fill(sorted, {u"ccc", u"bb"});
  sorted.CustomSort(byLength);
  EXPECT_EQ(Lines(sorted), (std::vector<String>{u"bb", u"ccc"}));
}

TEST(TStringListTest, SortKeepsObjectsWithTheirLines) {
  TStringList list;
  // The list does not own its objects by default, so they can live on the stack.
  TObject o1, o2, o3;
  list.AddObject(u"c", &o3);
  list.AddObject(u"a", &o1);
  list.AddObject(u"b", &o2);
  list.Sort();
  EXPECT_EQ(list.Objects(0), &o1);
  EXPECT_EQ(list.Objects(1), &o2);
  EXPECT_EQ(list.Objects(2), &o3);
  EXPECT_EQ(list.IndexOfObject(&o2), 1);
}

// ---- errors ----

TEST(TStringListTest, IndexErrorsNameTheRangeAndTheClass) {
  TStringList list;
  Fill(list, {u"a", u"b", u"c"});
  try {
    list.Delete(5);
    FAIL();
  } catch (const EStringListError& e) {
    // The range in the message runs to Count - 1, here 2 for three lines.
    EXPECT_EQ(e.Message(), u"List index out of bounds (5).  TStringList object range is 0..2");
  }
  EXPECT_THROW(list.Strings(-1), EStringListError);
  EXPECT_THROW(list.Objects(3), EStringListError);
  // Count is 3, so 4 is the first place that cannot be inserted at. For Exchange and Move below,
  // the index 3 is already outside, since both need a line that exists.
  EXPECT_THROW(list.Insert(4, u"x"), EStringListError);
  EXPECT_THROW(list.Exchange(0, 3), EStringListError);
  EXPECT_THROW(list.Move(0, 3), EStringListError);
  EXPECT_EQ(Lines(list), (std::vector<String>{u"a", u"b", u"c"}));
  list.Insert(3, u"d");  // Count itself is a valid insertion place
  EXPECT_EQ(list.Count(), 4);
}

// ---- change events ----

struct Recorder {
  std::vector<String> events;
  TStringList* list = nullptr;
  void Changing(TObject* ASender) {
    EXPECT_EQ(ASender, list);
    events.push_back(u"changing " + IntToStr(list->Count()));
  }
  void Changed(TObject*) { events.push_back(u"changed " + IntToStr(list->Count())); }
};

// A string given away is kept as it is (no copy of a long text), with the change events of Add; a
// sorted list still puts it at its place and keeps its duplicates rule.
TEST(TStringListTest, AddMovedKeepsTheGivenStringWithTheRulesOfAdd) {
  TStringList list;
  list.Add(u"first");
  Recorder rec;
  rec.list = &list;
  list.OnChanging = TNotifyEvent(&rec, &Recorder::Changing);
  list.OnChange = TNotifyEvent(&rec, &Recorder::Changed);
  EXPECT_EQ(list.AddMoved(String(100000, u'x')), 1);
  EXPECT_EQ(list.Strings(1), String(100000, u'x'));
  EXPECT_EQ(rec.events, (std::vector<String>{u"changing 1", u"changed 2"}));

  TStringList sorted;
  sorted.SetSorted(true);
  sorted.SetDuplicates(dupIgnore);
  sorted.Add(u"b");
  sorted.Add(u"d");
  EXPECT_EQ(sorted.AddMoved(String(u"c")), 1);
  // Under dupIgnore the refused string is dropped and the index of the equal line already there
  // comes back.
  EXPECT_EQ(sorted.AddMoved(String(u"b")), 0) << "an equal line is refused as by Add";
  EXPECT_EQ(Lines(sorted), (std::vector<String>{u"b", u"c", u"d"}));
}

TEST(TStringListTest, ChangeEventsBracketEachChangeAndCollapseInsideUpdates) {
  TStringList list;
  Recorder rec;
  rec.list = &list;
  list.OnChanging = TNotifyEvent(&rec, &Recorder::Changing);
  list.OnChange = TNotifyEvent(&rec, &Recorder::Changed);

  list.Add(u"a");
  EXPECT_EQ(rec.events, (std::vector<String>{u"changing 0", u"changed 1"}));
  rec.events.clear();

  list.BeginUpdate();
  list.BeginUpdate();
  list.Add(u"b");
  list.Delete(0);
  list.EndUpdate();
  // Updates nest: the two calls gave a single event before the change, and the inner EndUpdate
  // reports nothing because one level is still open. The closing event follows the outer call,
  // with the count at 1 again after one line added and one deleted.
  EXPECT_EQ(rec.events, (std::vector<String>{u"changing 1"}));
  list.EndUpdate();
  EXPECT_EQ(rec.events, (std::vector<String>{u"changing 1", u"changed 1"}));
  rec.events.clear();

  list.SetCommaText(u"x,y,z");  // a whole replacement is one change
  EXPECT_EQ(rec.events, (std::vector<String>{u"changing 1", u"changed 3"}));
  rec.events.clear();

  // The Clear after it must still report exactly one pair of events, so the extra call may leave
  // no trace in the update count.
  list.EndUpdate();  // unmatched: ignored
  list.Clear();
  list.Clear();  // an empty list does not change
  EXPECT_EQ(rec.events, (std::vector<String>{u"changing 3", u"changed 0"}));
}

// A change handler that acts on its own list as it is told of a change to come.
struct TActingOnChanging {
  TStringList* List = nullptr;
  void (*Act)(TStringList&) = nullptr;
  void Changing(TObject*) { Act(*List); }
};

// A handler told before a change that changes its own list (the change under way holds a place or a
// count taken before it was told) is refused, and the change it was told of does not happen; a handler
// that refuses a change by raising leaves the list as it was, order rules included.
TEST(TStringListTest, AHandlerToldBeforeAChangeCannotChangeItsOwnList) {
  // The list below has four lines, and many of these changes use place 3, the last one. A handler
  // that deletes a line before the change goes on would leave that place past the end, and one
  // that adds or sorts would put another line there.
  static const struct {
    const char* name;
    bool sorted;
    void (*change)(TStringList&);
  } changes[] = {
      {"Add", false, [](TStringList& AL) { AL.Add(u"d"); }},
      {"Add to a sorted list", true, [](TStringList& AL) { AL.Add(u"d"); }},
      {"Insert", false, [](TStringList& AL) { AL.Insert(3, u"d"); }},
      {"Delete", false, [](TStringList& AL) { AL.Delete(3); }},
      {"Exchange", false, [](TStringList& AL) { AL.Exchange(1, 3); }},
      {"Put", false, [](TStringList& AL) { AL.SetStrings(3, u"z"); }},
      {"PutObject", false, [](TStringList& AL) { AL.SetObjects(3, &AL); }},
      {"Sort", false, [](TStringList& AL) { AL.Sort(); }},
      {"SetSorted", false, [](TStringList& AL) { AL.SetSorted(true); }},
      {"SetCaseSensitive of a sorted list", true, [](TStringList& AL) { AL.SetCaseSensitive(true); }},
      {"Move", false, [](TStringList& AL) { AL.Move(3, 0); }},
      {"Assign", false, [](TStringList& AL) {
         TStringList source;
         AL.Assign(Fill(source, {u"q", u"r"}));
       }},
      {"SetText", false, [](TStringList& AL) { AL.SetText(u"q\r\nr"); }},
      {"Clear", false, [](TStringList& AL) { AL.Clear(); }},
  };
  static const struct {
    const char* name;
    void (*act)(TStringList&);
  } handlers[] = {
      {"clears", [](TStringList& AL) { AL.Clear(); }},
      {"deletes", [](TStringList& AL) { AL.Delete(0); }},
      {"adds", [](TStringList& AL) { AL.Add(u"b"); }},
      {"sorts", [](TStringList& AL) {
         // Comparing the lines in swapped order sorts them descending, so this handler really
         // moves lines and does not just confirm the order they are in.
         AL.CustomSort([](TStringList& AList, Integer AI, Integer AJ) {
           return CompareStr(AList.Strings(AJ), AList.Strings(AI));
         });
       }},
      {"raises", [](TStringList&) { throw Exception(u"refused"); }},
  };
  for (const auto& change : changes) {
    for (const auto& handler : handlers) {
      if (change.sorted && std::string(handler.name) == "sorts") continue;  // a sorted list stays as it is
      SCOPED_TRACE(std::string(change.name) + ", the handler " + handler.name);
      TStringList list;
      Fill(list, {u"g", u"e", u"C", u"a"});
      if (change.sorted) list.SetSorted(true);
      const std::vector<String> before = Lines(list);
      TActingOnChanging told{&list, handler.act};
      list.OnChanging = TNotifyEvent(&told, &TActingOnChanging::Changing);
      // Takes an exception of any type, because the last handler throws a plain Exception, which
      // passes out through the change as it is.
      EXPECT_ANY_THROW(change.change(list));
      // Detached before the checks, since the Add further down would otherwise call the handler
      // again.
      list.OnChanging = nullptr;
      EXPECT_EQ(Lines(list), before);
      EXPECT_EQ(list.Sorted(), change.sorted);
      EXPECT_FALSE(list.CaseSensitive());
      // A count left raised by the exception would keep the list inside an update, and its later
      // change events would be held back.
      EXPECT_EQ(list.UpdateCount(), 0);
      // The lines are distinct, so each must be found at its own place. On a sorted list this also
      // shows that the order still fits the rule the search goes by.
      for (Integer i = 0; i < list.Count(); ++i) EXPECT_EQ(list.IndexOf(list.Strings(i)), i);
      list.Add(u"f");  // the list goes on working
      EXPECT_EQ(list.Strings(list.IndexOf(u"f")), u"f");
    }
  }
}

// A sort's comparer that changes the list being sorted is refused, as the sort holds places taken
// before: the sort ends with the error and the list keeps its lines, whatever their order.
TEST(TStringListTest, ASortComparerCannotChangeTheListItSorts) {
  static const struct {
    const char* name;
    void (*act)(TStringList&);
  } rows[] = {
      {"deletes", [](TStringList& AL) { AL.Delete(AL.Count() - 1); }},
      {"adds", [](TStringList& AL) { AL.Add(u"x line long enough to live on the heap"); }},
      {"clears", [](TStringList& AL) { AL.Clear(); }},
      {"replaces a line", [](TStringList& AL) { AL.SetStrings(0, u"x"); }},
      {"sets Sorted", [](TStringList& AL) { AL.SetSorted(true); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TStringList list;
    // Long text keeps the characters in memory of their own outside the string object, so a string
    // used after it was destroyed or moved from would be more likely to show.
    for (const char16_t* s : {u"d", u"c", u"b", u"a", u"f", u"e"})
      list.Add(String(s) + u" line long enough to live on the heap");
    std::vector<String> before = Lines(list);
    bool acted = false;
    EXPECT_THROW(list.CustomSort([&](TStringList& AL, Integer AI, Integer AJ) {
      // Acts at the first comparison only, when the sort is already under way. The flag is set
      // before the action, so it stays set when the action raises.
      if (!std::exchange(acted, true)) row.act(AL);
      return CompareStr(AL.Strings(AI), AL.Strings(AJ));
    }),
                 EStringListError);
    std::vector<String> after = Lines(list);
    // An interrupted sort may leave the lines in any order, so both copies are sorted before
    // comparing. That still shows a line that was lost, doubled or emptied.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_FALSE(list.Sorted());
    // The refusal must end with the sort that failed: a new sort and a Delete work again, which
    // leaves five of the six lines.
    list.Sort();  // the list goes on working
    list.Delete(0);
    EXPECT_EQ(list.Count(), 5);
  }
}

// A handler told before a change may not change the list's order rules either, also where that
// reorders nothing yet (a list of one line): the change under way was placed by the old rules.
TEST(TStringListTest, AHandlerToldBeforeAChangeCannotChangeTheOrderRules) {
  static const struct {
    const char* name;
    std::initializer_list<const char16_t*> lines;
    bool sorted;
    void (*act)(TStringList&);
  } rows[] = {
      {"sets Sorted", {u"g"}, false, [](TStringList& AL) { AL.SetSorted(true); }},
      {"sets Sorted of an empty list", {}, false, [](TStringList& AL) { AL.SetSorted(true); }},
      {"clears Sorted", {u"g"}, true, [](TStringList& AL) { AL.SetSorted(false); }},
      {"sets CaseSensitive of a sorted list",
       {u"a"},
       true,
       [](TStringList& AL) { AL.SetCaseSensitive(true); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TStringList list;
    // Needed for the row that holds "a": the "A" added to it is an equal line and has to be stored
    // beside it, not dropped.
    list.SetDuplicates(dupAccept);
    Fill(list, row.lines);
    list.SetSorted(row.sorted);
    const std::vector<String> before = Lines(list);
    TActingOnChanging told{&list, row.act};
    list.OnChanging = TNotifyEvent(&told, &TActingOnChanging::Changing);
    EXPECT_THROW(list.Add(u"A"), EStringListError);
    list.OnChanging = nullptr;
    EXPECT_EQ(Lines(list), before);
    EXPECT_EQ(list.Sorted(), row.sorted);
    EXPECT_FALSE(list.CaseSensitive());
    list.Add(u"A");
    for (Integer i = 0; i < list.Count(); ++i) {
      const Integer at = list.IndexOf(list.Strings(i));
      ASSERT_GE(at, 0) << i;
      // Compared by text and not by place, because "a" and "A" are equal here and a search for
      // either gives the same one of the two.
      EXPECT_EQ(CompareText(list.Strings(at), list.Strings(i)), 0) << i;
    }
  }
}

// A handler told after a sort (setting Sorted, or changing the case rule of a sorted list) finds the
// list sorted: a line it adds takes its sorted place and is found.
TEST(TStringListTest, AHandlerToldAfterASortAddsAtTheSortedPlace) {
  struct THandler {
    TStringList* List = nullptr;
    bool Done = false;
    void Changed(TObject*) {
      // The Add raises the change event again, so Done is set before it; otherwise the handler
      // would call itself without end.
      if (!std::exchange(Done, true)) List->Add(u"b");
    }
  };
  static const struct {
    const char* name;
    void (*sort)(TStringList&);
  } sorts[] = {
      {"SetSorted", [](TStringList& AL) { AL.SetSorted(true); }},
      {"SetCaseSensitive", [](TStringList& AL) { AL.SetCaseSensitive(true); }},
  };
  for (const auto& sort : sorts) {
    SCOPED_TRACE(sort.name);
    TStringList list;
    Fill(list, {u"g", u"e", u"C", u"a"});
    THandler told{&list};
    // Sorted before the handler is attached, so the event it acts on is the one from the change of
    // the case rule.
    if (std::string(sort.name) == "SetCaseSensitive") list.SetSorted(true);
    list.OnChange = TNotifyEvent(&told, &THandler::Changed);
    sort.sort(list);
    list.OnChange = nullptr;
    ASSERT_TRUE(told.Done);
    EXPECT_TRUE(list.Sorted());
    // Uses the list's own comparison, so neighbours are checked by the case rule in force after
    // the sort.
    for (Integer i = 0; i + 1 < list.Count(); ++i)
      EXPECT_LE(list.CompareStrings(list.Strings(i), list.Strings(i + 1)), 0) << "line " << i;
    EXPECT_GE(list.IndexOf(u"b"), 0);
  }
}

// ---- objects, move, exchange, assign ----

class Counted : public TObject {
 public:
  explicit Counted(int& AAlive) : FAlive(AAlive) { ++FAlive; }
  ~Counted() override { --FAlive; }

 private:
  int& FAlive;
};

TEST(TStringListTest, AnOwningListFreesItsObjectsButNotTheMovedOne) {
  int alive = 0;
  {
    // The true makes the list the owner: objects passed in with new are freed by the list, on
    // Delete and in its destructor.
    TStringList list(true);
    list.AddObject(u"a", new Counted(alive));
    list.AddObject(u"b", new Counted(alive));
    list.AddObject(u"c", new Counted(alive));
    list.Move(0, 2);
    // Moving a line must carry its object along. A move done as an ordinary Delete and Insert
    // would free the object and leave 2 alive, with a dangling pointer in the list.
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(Lines(list), (std::vector<String>{u"b", u"c", u"a"}));
    list.Delete(0);
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
}

TEST(TStringListTest, MoveAndExchangeCarryObjects) {
  TStringList list;
  TObject oa, ob, oc;
  list.AddObject(u"a", &oa);
  list.AddObject(u"b", &ob);
  list.AddObject(u"c", &oc);
  // The line is taken out and put in at 0, so the two others shift down by one. Exchange below
  // touches just the two places named.
  list.Move(2, 0);
  EXPECT_EQ(Lines(list), (std::vector<String>{u"c", u"a", u"b"}));
  EXPECT_EQ(list.Objects(0), &oc);
  list.Exchange(0, 2);
  EXPECT_EQ(Lines(list), (std::vector<String>{u"b", u"a", u"c"}));
  EXPECT_EQ(list.Objects(2), &oc);
}

TEST(TStringListTest, AssignCopiesLinesSettingsAndOrderRules) {
  TStringList src(dupError, true, true);
  src.SetDelimiter(u';');
  src.SetLineBreak(u"\n");
  // With case counting, "b" and "B" are different lines, so the dupError rule does not raise here.
  Fill(src, {u"b", u"a", u"B"});
  TStringList dst;
  dst.Add(u"old");
  dst.Assign(src);
  EXPECT_EQ(Lines(dst), Lines(src));
  EXPECT_TRUE(dst.Sorted());
  EXPECT_TRUE(dst.CaseSensitive());
  EXPECT_EQ(dst.Duplicates(), dupError);
  EXPECT_EQ(dst.Delimiter(), u';');
  EXPECT_EQ(dst.LineBreak(), u"\n");
  EXPECT_TRUE(dst.Equals(src));
  // Assigning a list to itself must not clear the lines before they are copied.
  dst.Assign(dst);
  EXPECT_EQ(dst.Count(), 3);
}

TEST(TStringListTest, AddStringsOfItselfAddsTheOriginalLinesOnce) {
  TStringList list;
  Fill(list, {u"a", u"b"});
  // The source grows while it is being read. A loop that asked for its Count at each step would
  // never reach the end, so just the two lines present at the start are added.
  list.AddStrings(list);
  EXPECT_EQ(Lines(list), (std::vector<String>{u"a", u"b", u"a", u"b"}));
}


// ---- loading and saving ----

TBytes B(const std::string& AS) { return TBytes(AS.begin(), AS.end()); }

struct LoadCase {
  const char* name;
  TBytes bytes;
  Cardinal codePage;  // the encoding the list reports afterwards
  bool bom;
  std::vector<String> lines;
};

class LoadFromStreamTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadFromStreamTest, DetectsTheByteOrderMarkOrUsesTheDefaultPage) {
  const LoadCase& c = GetParam();
  TBytesStream stream(c.bytes);
  TStringList list;
  list.Add(u"old");
  list.LoadFromStream(stream);
  EXPECT_EQ(Lines(list), c.lines);
  // Stops the test on a null encoding, since the next line reads through the pointer.
  ASSERT_NE(list.Encoding(), nullptr);
  EXPECT_EQ(list.Encoding()->CodePage(), c.codePage);
  EXPECT_EQ(list.WriteBOM(), c.bom);

  // Saving without an encoding writes the same bytes back (the text ends with a line break).
  TBytesStream out;
  list.SaveToStream(out);
  TStringList again;
  TBytesStream in(out.Bytes());
  again.LoadFromStream(in);
  // Compared as lines, not bytes: the cp1250 row comes in with a bare LF and no final break, but
  // goes out with the list's own line break after each line.
  EXPECT_EQ(Lines(again), c.lines);
  EXPECT_EQ(again.Encoding()->CodePage(), c.codePage);
}

// In the utf16le row the bytes 0D 01 are the single letter č, so the text must be decoded before
// it is split; a search for breaks in the raw bytes would take that 0D for a CR. A mark with
// nothing after it gives no lines but still sets the encoding and WriteBOM.
INSTANTIATE_TEST_SUITE_P(
    Classes, LoadFromStreamTest,
    ::testing::Values(
        LoadCase{"utf8", B("\xEF\xBB\xBF\xC4\x8D" "aj\r\nk\xC5\xAF\xC5\x88"), 65001, true, {u"čaj", u"kůň"}},
        LoadCase{"utf16le", {0xFF, 0xFE, 0x0D, 0x01, 0x0A, 0x00, 0x61, 0x00}, 1200, true, {u"č", u"a"}},
        LoadCase{"utf16be", {0xFE, 0xFF, 0x01, 0x0D, 0x00, 0x0A, 0x00, 0x61}, 1201, true, {u"č", u"a"}},
        LoadCase{"cp1250", B("\xE8" "aj\nk\xF9\xF2"), 1250, false, {u"čaj", u"kůň"}},
        LoadCase{"empty", {}, 1250, false, {}},
        LoadCase{"bomOnly", {0xEF, 0xBB, 0xBF}, 65001, true, {}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// A stream that learns its end only by reading (as a decompression stream): its size is -1.
class TUnsizedStream : public TBytesStream {
 public:
  using TBytesStream::TBytesStream;
  Int64 Size() override { return -1; }
};

// The list takes what lies from the stream's position to its end: nothing from a position past the
// end or before the beginning, everything from a stream whose size is not known before reading.
TEST(TStringListTest, LoadFromStreamTakesTheRestOfAnyStream) {
  const TBytes text = B("a\r\nb");
  TBytesStream past(text);
  // The stream holds 4 bytes, so size less position is -96, which must count as nothing left and
  // not be used as a length.
  past.SetPosition(100);
  TBytesStream before(text);
  // Chosen so that size less position does not fit: 4 minus this value is 4 above the largest
  // Int64, and a plain subtraction would overflow.
  before.SetPosition(std::numeric_limits<Int64>::min() + 1);
  TUnsizedStream unsized(text);
  const struct {
    const char* what;
    TStream& stream;
    std::vector<String> lines;
  } rows[] = {{"past the end", past, {}}, {"before the beginning", before, {}}, {"size unknown", unsized, {u"a", u"b"}}};
  for (const auto& r : rows) {
    TStringList list;
    list.Add(u"old");
    list.LoadFromStream(r.stream);
    EXPECT_EQ(Lines(list), r.lines) << r.what;
  }
}

TEST(TStringListTest, LoadWithAGivenEncodingSkipsOnlyItsOwnMark) {
  TStringList list;
  TBytesStream utf8(B("\xEF\xBB\xBF" "a"));
  list.LoadFromStream(utf8, &TEncoding::UTF8());
  EXPECT_EQ(Lines(list), (std::vector<String>{u"a"}));
  EXPECT_TRUE(list.WriteBOM());

  TBytesStream asLatin(B("\xEF\xBB\xBF" "a"));
  list.LoadFromStream(asLatin, &TEncoding::Shared(1250));
  // Page 1250 has no mark of its own, so EF, BB and BF become three characters in front of the
  // "a". The load also resets WriteBOM, which the UTF-8 load before had left true.
  EXPECT_EQ(list.Strings(0).size(), 4u);  // the mark is read as text in 1250
  EXPECT_FALSE(list.WriteBOM());
}

TEST(TStringListTest, LoadReadsFromThePositionOn) {
  TBytesStream stream(B("skip\r\nkeep\r\n"));
  // Six bytes are "skip" and its CR LF, so reading starts exactly at "keep".
  stream.SetPosition(6);
  TStringList list;
  list.LoadFromStream(stream);
  EXPECT_EQ(Lines(list), (std::vector<String>{u"keep"}));
}

TEST(TStringListTest, SaveWritesTheChosenEncodingAndItsMarkWhileWriteBOM) {
  TStringList list;
  list.Add(u"čaj");
  // WriteBOM only permits a mark: the first row has it on and still writes none, while the UTF-8
  // pair differs in nothing but the three mark bytes.
  struct Row {
    const TEncoding* enc;
    bool bom;
    TBytes bytes;
  } rows[] = {
      {nullptr, true, B("\xE8" "aj\r\n")},  // the default page has no mark
      {&TEncoding::UTF8(), true, B("\xEF\xBB\xBF\xC4\x8D" "aj\r\n")},
      {&TEncoding::UTF8(), false, B("\xC4\x8D" "aj\r\n")},
      {&TEncoding::Unicode(), true, {0xFF, 0xFE, 0x0D, 0x01, 0x61, 0, 0x6A, 0, 0x0D, 0, 0x0A, 0}},
      {&TEncoding::BigEndianUnicode(), false, {0x01, 0x0D, 0, 0x61, 0, 0x6A, 0, 0x0D, 0, 0x0A}},
  };
  for (const Row& r : rows) {
    list.SetWriteBOM(r.bom);
    TBytesStream out;
    list.SaveToStream(out, r.enc);
    EXPECT_EQ(out.Bytes(), r.bytes) << (r.enc ? r.enc->CodePage() : 0);
  }
  // This list has loaded nothing and so has no encoding remembered from a load. Saving without one
  // falls back to the default encoding, which is now UTF-8 instead of the 1250 of the first row.
  list.SetDefaultEncoding(TEncoding::UTF8());
  list.SetWriteBOM(false);
  TBytesStream out;
  list.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), B("\xC4\x8D" "aj\r\n"));
  // Compared by address: the list gives back the shared instance, not a copy of it.
  EXPECT_EQ(&list.DefaultEncoding(), &TEncoding::UTF8());
}

TEST(TStringListTest, FilesRoundTripAndAFailedLoadKeepsTheLines) {
  const mirvanetest::TempFolder folder("classes-test-");
  const std::filesystem::path dir = folder.Path();
  const String file = Utf8ToString((dir / "lines.txt").string());
  TStringList list;
  list.SetText(u"první\r\ndruhá\r\n");
  list.SaveToFile(file, &TEncoding::UTF8());
  TStringList back;
  // No encoding is passed, so the UTF-8 is recognised by the mark that SaveToFile wrote. Without
  // the mark the bytes would be read in the default page and the accented letters would come out
  // wrong.
  back.LoadFromFile(file);
  EXPECT_EQ(Lines(back), Lines(list));
  EXPECT_EQ(back.Encoding()->CodePage(), 65001u);

  const String missing = Utf8ToString((dir / "missing.txt").string());
  // The file has to be opened before the old lines are dropped, so a failed open leaves the list
  // as it was.
  EXPECT_THROW(back.LoadFromFile(missing), EFOpenError);
  EXPECT_EQ(Lines(back), Lines(list));
  // The folder "no" does not exist, so the file cannot be created.
  EXPECT_THROW(list.SaveToFile(Utf8ToString((dir / "no" / "such.txt").string())), EStreamError);
}

}  // namespace
}  // namespace vcl
