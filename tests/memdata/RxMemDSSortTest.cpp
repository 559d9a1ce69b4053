// The in-memory table's operations over many records: comparing stored values, sorting on field
// lists, locating by key values, and copying records from and to other datasets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "base/SysUtils.h"
#include "core/HeadlessUI.h"
#include "core/QCLServices.h"
#include "datasets/DBLinks.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"

namespace {

using namespace vcl;
using cmpl::TRxMemoryData;

// ---- comparing stored values

struct TCompareRow {
  const char* Name;
  TFieldType Type;
  Int64 A, B;  // integral values, written in the type's width
  // The sign for A compared with B. The test also swaps the operands and expects the negated
  // value, so a row with 0 demands a tie in both directions.
  Integer Expected;
};

class CompareFieldValuesTest : public ::testing::TestWithParam<TCompareRow> {};

TEST_P(CompareFieldValuesTest, OrdersByTheTypesNativeValue) {
  const TCompareRow& r = GetParam();
  Byte a[8] = {};
  Byte b[8] = {};
  // How many bytes a stored value of the type takes here. A boolean takes two, and a BCD takes
  // eight like a large integer. Types not named, such as ftDate and ftBytes, fall to four.
  const size_t width = r.Type == ftSmallint || r.Type == ftWord || r.Type == ftBoolean ? 2
                       : r.Type == ftLargeint || r.Type == ftBCD                      ? 8
                                                                                       : 4;
  // Copies only the low bytes of the Int64, which come first on a little-endian machine. 0xFFFF
  // thus becomes the two bytes FF FF, read as -1 for ftSmallint and as 65535 for ftWord, so the
  // same A gives opposite results in the first two rows.
  std::memcpy(a, &r.A, width);
  std::memcpy(b, &r.B, width);
  EXPECT_EQ(r.Expected, TRxMemoryData::CompareFieldValues(a, b, r.Type, false));
  EXPECT_EQ(-r.Expected, TRxMemoryData::CompareFieldValues(b, a, r.Type, false));
}

// The lambda turns each row's Name into the test's suffix. GoogleTest accepts only letters, digits
// and underscores there, and the names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Types, CompareFieldValuesTest,
    ::testing::Values(TCompareRow{"SmallintSigned", ftSmallint, 0xFFFF, 1, -1},  // -1 < 1
                      TCompareRow{"WordUnsigned", ftWord, 0xFFFF, 1, 1},          // 65535 > 1
                      TCompareRow{"IntegerSigned", ftInteger, 0xFFFFFFFF, 0, -1},
                      TCompareRow{"DateAsInteger", ftDate, 700000, 700001, -1},
                      TCompareRow{"BooleanNonzeroEqual", ftBoolean, 2, 1, 0},
                      TCompareRow{"BooleanTrueGreater", ftBoolean, 1, 0, 1},
                      TCompareRow{"Largeint", ftLargeint, INT64_C(1) << 40, 5, 1},
                      TCompareRow{"BytesHaveNoOrder", ftBytes, 1, 2, 0},
                      // an exact decimal is its count of 1/10 000: -0.0001 < 0.0002
                      TCompareRow{"BcdAsItsExactValue", ftBCD, -1, 2, -1}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(CompareFieldValues, FloatsAndTextsByTheCzechSort) {
  const double x = -1.5, y = 2.25;
  EXPECT_EQ(-1, TRxMemoryData::CompareFieldValues(reinterpret_cast<const Byte*>(&x), reinterpret_cast<const Byte*>(&y), ftFloat, false));
  // "ch" sorts after "h" in Czech
  const char ch[] = "chata", h[] = "hrad";
  // No length is passed along with the bytes, so a text has to end with its terminating zero,
  // which the char arrays supply.
  EXPECT_EQ(1, TRxMemoryData::CompareFieldValues(reinterpret_cast<const Byte*>(ch), reinterpret_cast<const Byte*>(h), ftString, false));
  const char16_t wa[] = u"abc", wb[] = u"ABC";
  // The last argument switches case-insensitive comparison: with true "abc" and "ABC" tie, with
  // false they must differ. The second check leaves open which of them comes first.
  EXPECT_EQ(0, TRxMemoryData::CompareFieldValues(reinterpret_cast<const Byte*>(wa), reinterpret_cast<const Byte*>(wb), ftWideString, true));
  EXPECT_NE(0, TRxMemoryData::CompareFieldValues(reinterpret_cast<const Byte*>(wa), reinterpret_cast<const Byte*>(wb), ftWideString, false));
}

// ---- sorting

/// A table with an integer "N", a text "S", a wide text "W", a blob "B" and a BCD "D".
struct TSortTable : ::testing::Test {
  TRxMemoryData md;
  void SetUp() override {
    md.FieldDefs().Add(u"N", ftInteger);
    md.FieldDefs().Add(u"S", ftString, 20);
    md.FieldDefs().Add(u"W", ftWideString, 20);
    md.FieldDefs().Add(u"B", ftBlob);
    md.FieldDefs().Add(u"D", ftBCD);
    md.Open();
  }
  // Puts AS into both S and W, so one call feeds the narrow and the wide text with the same value.
  // The blob stays null, and D is 1 unless a test cares about it. The values follow the order of
  // the field definitions in SetUp.
  void Add(const Variant& AN, const Variant& AS, const Variant& AD = Variant(1)) {
    md.AppendRecord({AN, AS, AS, Variant(), AD});
  }
  // Walks the table from the first record to Eof in its present order, so it moves the cursor. A
  // test that depends on the current record has to position it again afterwards.
  std::vector<String> Column(const char16_t* AName) {
    std::vector<String> out;
    for (md.First(); !md.Eof(); md.Next())
      out.push_back(md.FieldByName(AName).IsNull() ? u"<null>" : md.FieldByName(AName).AsString());
    return out;
  }
};

TEST_F(TSortTable, TextsSortByTheCzechCollation) {
  for (const char16_t* s : {u"chata", u"hrad", u"cibule", u"čaj", u"Anna", u"ára"}) Add(Variant(1), Variant(String(s)));
  // Where this departs from a plain character order: "ára" follows "Anna" because the accent does
  // not outweigh n before r, "čaj" follows "cibule" because č is a letter of its own after c, and
  // "chata" comes last because "ch" follows h.
  const std::vector<String> czech{u"Anna", u"ára", u"cibule", u"čaj", u"hrad", u"chata"};
  md.SortOnFields(u"S", true, false);
  EXPECT_EQ(czech, Column(u"S"));
  md.SortOnFields(u"W", true, false);
  EXPECT_EQ(czech, Column(u"W"));
  md.SortOnFields(u"W", true, true);
  // The six texts have no ties, so the descending order is the exact mirror of the ascending one.
  EXPECT_EQ(std::vector<String>(czech.rbegin(), czech.rend()), Column(u"W"));
}

TEST_F(TSortTable, EqualKeysKeepIdOrderNullFirstAndDescendingReversesAll) {
  Add(Variant(2), Variant(u"a"));
  Add(Variant(1), Variant(u"b"));
  Add(Variant(2), Variant(u"c"));
  Add(Null(), Variant(u"d"));
  md.SortOnFields(u"N", false, false);
  // The null of "d" comes first, then 1 ("b"), then the two records with 2 in the order they were
  // added, "a" before "c".
  EXPECT_EQ((std::vector<String>{u"d", u"b", u"a", u"c"}), Column(u"S"));
  md.SortOnFields(u"N", false, true);
  // Descending turns the whole result round, ties and null included: "c" now precedes "a", and the
  // null goes last. A sort that only inverted the key comparison would keep "a" before "c".
  EXPECT_EQ((std::vector<String>{u"c", u"a", u"b", u"d"}), Column(u"S"));
  // two fields: the second decides ties of the first
  md.SortOnFields(u"N;S;", false, false);
  EXPECT_EQ((std::vector<String>{u"d", u"b", u"a", u"c"}), Column(u"S"));
  // The trailing semicolon in "N;S;" adds no empty third field. GetIndexField counts from 0, so
  // index 1 is the second name.
  EXPECT_EQ(2, md.IndexFieldCount());
  EXPECT_EQ(u"S", md.GetIndexField(1));
  EXPECT_TRUE(md.GetIsIndexField(&md.FieldByName(u"N")));
  EXPECT_FALSE(md.GetIsIndexField(&md.FieldByName(u"W")));
}

TEST_F(TSortTable, NoFieldsLeaveIdOrder) {
  Add(Variant(3), Variant(u"a"), Variant(5));
  Add(Variant(1), Variant(u"b"), Variant(1));
  Add(Variant(2), Variant(u"c"), Variant(3));
  // Sorting on N first gives b, c, a, so the empty field list that follows has an order to undo
  // and must bring back the order of adding.
  md.SortOnFields(u"N", false, false);
  md.SortOnFields(u"", false, false);
  EXPECT_EQ((std::vector<String>{u"a", u"b", u"c"}), Column(u"S"));
  md.SortOnFields(u"", false, true);
  EXPECT_EQ((std::vector<String>{u"c", u"b", u"a"}), Column(u"S"));
}

// An amount column (an exact decimal, as NUMERIC columns are read) sorts by its values, as the grid's
// sort mark says.
TEST_F(TSortTable, ExactDecimalsSortByTheirValue) {
  Add(Variant(1), Variant(u"a"), Variant(5.25));
  Add(Variant(2), Variant(u"b"), Variant(-1000000.5));
  Add(Variant(3), Variant(u"c"), Null());
  Add(Variant(4), Variant(u"d"), Variant(5.2));
  md.SortOnFields(u"D", false, false);
  // By value the null comes first, then -1000000.5, 5.2 and 5.25. As counts of 1/10 000 the last
  // two are 52000 and 52500, while the negative amount is -10000005000, which no longer fits in 32
  // bits.
  EXPECT_EQ((std::vector<String>{u"c", u"b", u"d", u"a"}), Column(u"S"));
  md.SortOnFields(u"D", false, true);
  EXPECT_EQ((std::vector<String>{u"a", u"d", u"b", u"c"}), Column(u"S"));
}

TEST_F(TSortTable, RefusedFieldsRaiseAndForgetTheSortFields) {
  Add(Variant(1), Variant(u"a"));
  // A successful sort first, so that there is a sort field for the first refused call to forget.
  // In that call N itself is valid, yet it must not remain as a sort field once "Missing" is
  // refused.
  md.SortOnFields(u"N", false, false);
  ASSERT_EQ(1, md.IndexFieldCount());
  struct TRow {
    const char16_t* Names;
    const char16_t* Message;
  };
  for (const TRow& r : {TRow{u"N;Missing", u"Field 'Missing' not found"},
                        TRow{u"B", u"Field 'B' is not sortable due to its FieldKind and DataType"}}) {
    try {
      md.SortOnFields(r.Names, false, false);
      // Reached only when the sort did not raise. ADD_FAILURE records this without leaving the
      // loop, so the second row is still tried.
      ADD_FAILURE() << "sorted";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(String::npos, e.Message().find(r.Message));
    }
    EXPECT_EQ(0, md.IndexFieldCount());
  }
  // The question about an unknown name is answered with false, whereas sorting on that name
  // raises.
  EXPECT_FALSE(md.IsSortableField(u"Missing"));
  EXPECT_TRUE(md.IsSortableField(u"D"));
}

TEST_F(TSortTable, CursorStaysOnItsRecordAcrossTheSort) {
  TDataSource source;
  source.SetDataSet(&md);
  TDataLink grid;  // a window of several records, re-read by the sort
  grid.SetBufferCount(5);
  grid.SetDataSource(&source);
  // 37 and 50 have no common factor, so N takes each value from 0 to 49 exactly once, in a
  // scattered order. This lets the checks below work out a record's place after the sort from its
  // N.
  for (int i = 0; i < 50; ++i) Add(Variant((i * 37) % 50), Variant(u"x"));
  md.First();
  // The eleventh record, i = 10, holds 370 % 50 = 20.
  md.MoveBy(10);
  const Integer n = md.FieldByName(u"N").AsInteger();
  const TBookmark b = md.GetBookmark();
  md.SortOnFields(u"N", false, false);
  EXPECT_EQ(n, md.FieldByName(u"N").AsInteger());
  // The bookmark taken before the sort has to name the same record afterwards, although the
  // record's position has changed.
  EXPECT_EQ(b, md.GetBookmark());
  // With the values 0 to 49 in order, N = 20 stands at record 21. The moves below then check the
  // neighbours: Prior reaches 19, and two steps forward reach 21.
  EXPECT_EQ(n + 1, md.RecNo());
  md.Prior();
  EXPECT_EQ(n - 1, md.FieldByName(u"N").AsInteger());
  md.MoveBy(2);
  EXPECT_EQ(n + 1, md.FieldByName(u"N").AsInteger());
  grid.SetDataSource(nullptr);
}

class TRenamingTable : public TRxMemoryData {
 protected:
  // The names and the direction arrive by reference, and what the hook writes there replaces what
  // the caller of SortOnFields passed. The case flag is left as it came.
  void DoBeforeSort(String& AFieldNames, bool&, bool& ADescending) override {
    AFieldNames = u"N";
    ADescending = true;
  }
};

TEST(RxMemDSSortHook, BeforeSortMayChangeTheArguments) {
  TRenamingTable md;
  md.FieldDefs().Add(u"N", ftInteger);
  md.Open();
  for (int i : {2, 3, 1}) md.AppendRecord({Variant(i)});
  // Asks for no fields, ascending, which by itself would keep 2 as the first record. The hook
  // makes it N descending, so 3 comes first and DescendingSort reports the changed direction.
  md.SortOnFields(u"", false, false);
  EXPECT_TRUE(md.DescendingSort());
  md.First();
  EXPECT_EQ(3, md.FieldByName(u"N").AsInteger());
}

// ---- locating

struct TScrollCount {
  int Before = 0, After = 0;
  void B(TDataSet*) { ++Before; }
  void A(TDataSet*) { ++After; }
};

TEST_F(TSortTable, LocateTestsTheCurrentRecordFirstAndStaysWithoutAMatch) {
  for (const char16_t* s : {u"Praha", u"Brno", u"praha", u"Ostrava"}) Add(Variant(1), Variant(String(s)));
  md.First();
  md.Next();
  md.Next();  // on "praha"
  TScrollCount c;
  md.BeforeScroll = {&c, &TScrollCount::B};
  md.AfterScroll = {&c, &TScrollCount::A};
  // Ignoring case, "Praha" in the first record would match too. Staying on the third record shows
  // that the current one is tested before the search starts from the top.
  EXPECT_TRUE(md.Locate(u"S", Variant(u"PRAHA"), loCaseInsensitive));
  EXPECT_EQ(u"praha", md.FieldByName(u"S").AsString());  // the current record matched: no move
  // Both scroll events fire once for a successful Locate, even though the cursor did not move.
  EXPECT_EQ(1, c.Before);
  EXPECT_EQ(1, c.After);
  EXPECT_FALSE(md.Locate(u"S", Variant(u"Plzeň"), 0));
  EXPECT_EQ(u"praha", md.FieldByName(u"S").AsString());
  // A failed search has already announced itself with BeforeScroll, but AfterScroll does not
  // follow. Handlers therefore cannot count on the two coming in pairs.
  EXPECT_EQ(2, c.Before);
  EXPECT_EQ(1, c.After);
  // The partial key lets "ost" match the start of "Ostrava", and only together with the case
  // option, as the stored text has a capital O.
  EXPECT_TRUE(md.Locate(u"W", Variant(u"ost"), loCaseInsensitive | loPartialKey));
  EXPECT_EQ(u"Ostrava", md.FieldByName(u"S").AsString());
  // With no options the case counts: the search finds "Praha" in the first record and not "praha"
  // in the third, and "PRAHA" below matches nothing.
  EXPECT_TRUE(md.Locate(u"S", Variant(u"Praha"), 0));
  EXPECT_EQ(1, md.RecNo());
  EXPECT_FALSE(md.Locate(u"S", Variant(u"PRAHA"), 0));
}

TEST_F(TSortTable, LocateOnSeveralFieldsAndOnAnEmptyTable) {
  EXPECT_FALSE(md.Locate(u"N", Variant(1), 0));
  Add(Variant(1), Variant(u"a"));
  Add(Variant(2), Variant(u"a"));
  Add(Variant(2), Variant(u"b"));
  md.First();
  // Several fields take an array with one value for each, in the order of the names. The second
  // record matches on N alone, so only the third will do. A single value for two fields raises, as
  // an unknown field does.
  EXPECT_TRUE(md.Locate(u"N;S", VarArrayOf({Variant(2), Variant(u"b")}), 0));
  EXPECT_EQ(3, md.RecNo());
  EXPECT_THROW(md.Locate(u"N;S", Variant(2), 0), EDatabaseError);
  EXPECT_THROW(md.Locate(u"Nope", Variant(2), 0), EDatabaseError);
}

// Locate reads every record it tests into a buffer of its own, and a filter judges each there: a
// memo or blob read on the way is that record's, not the one the cursor stands on.
struct TMemoSearchFilter {
  // One entry "N=memo" for each call of the filter. If a memo came from the cursor's record, the
  // number and the text would not belong together.
  std::vector<String> Seen;
  std::unique_ptr<TStream> Kept;  // a reader kept past the search, over the buffer it read into
  void Filter(TDataSet* ADataSet, bool& AAccept) {
    // Each call replaces the reader kept before, so after a search the one left belongs to the
    // record tested last.
    Kept = ADataSet->CreateBlobStream(&ADataSet->FieldByName(u"B"), bmRead);
    const String memo = ADataSet->FieldByName(u"M").AsString();
    Seen.push_back(ADataSet->FieldByName(u"N").AsString() + u"=" + memo);
    AAccept = memo.starts_with(u"x");
  }
};

TEST(RxMemDSLocate, MemosAreReadFromTheRecordTested) {
  TRxMemoryData md;
  md.FieldDefs().Add(u"N", ftInteger);
  md.FieldDefs().Add(u"M", ftMemo);
  md.FieldDefs().Add(u"B", ftBlob);
  md.Open();
  for (int i = 1; i <= 4; ++i) {
    md.Append();
    md.FieldByName(u"N").SetAsInteger(i);
    // Odd records get "a" and even ones "x", giving a1, x2, a3, x4. The filter further down
    // accepts the "x" ones, so records 2 and 4 stay visible.
    md.FieldByName(u"M").SetAsString((i % 2 ? u"a" : u"x") + IntToStr(i));
    md.FieldByName(u"B").SetAsBytes({0x00, 0xFF, static_cast<Byte>(i)});
    md.Post();
  }
  md.First();
  // The cursor stands on record 1. If the search read the memo there, it would see "a1" for each
  // record and never find "x4".
  EXPECT_TRUE(md.Locate(u"M", Variant(u"x4"), 0));
  EXPECT_EQ(4, md.FieldByName(u"N").AsInteger());
  EXPECT_TRUE(md.Locate(u"M", Variant(u"a1"), 0));
  EXPECT_EQ(1, md.FieldByName(u"N").AsInteger());

  // Filtered on the memo: the search passes over the hidden records and finds none of them.
  TMemoSearchFilter filter;
  md.OnFilterRecord = {&filter, &TMemoSearchFilter::Filter};
  md.SetFiltered(true);
  // Record 1 is hidden by the filter, so switching it on moves the cursor to the first accepted
  // record.
  ASSERT_EQ(2, md.FieldByName(u"N").AsInteger());
  // Switching the filter on has already called it, so the log is emptied to hold the calls of the
  // coming search alone.
  filter.Seen.clear();
  // Record 3 does exist, but its memo "a3" is refused by the filter, so Locate must not find it
  // and the cursor stays on 2.
  EXPECT_FALSE(md.Locate(u"N", Variant(3), 0));
  EXPECT_EQ(2, md.FieldByName(u"N").AsInteger());
  EXPECT_EQ(filter.Seen, (std::vector<String>{u"1=a1", u"2=x2", u"3=a3", u"4=x4"}));
  // The search's buffer went with it: the reader kept from it reads nothing.
  Byte b[4];
  EXPECT_EQ(0, filter.Kept->Read(b, 4));
  filter.Kept.reset();
  EXPECT_TRUE(md.Locate(u"N", Variant(4), 0));
  EXPECT_EQ(4, md.FieldByName(u"N").AsInteger());
  EXPECT_EQ(md.FieldByName(u"B").AsBytes(), (TBytes{0x00, 0xFF, 4}));
}

// ---- copying records

struct TCopy : ::testing::Test {
  TDataSet src;
  void SetUp() override {
    src.FieldDefs().Add(u"N", ftInteger);
    src.FieldDefs().Add(u"S", ftWideString, 10);
    src.FieldDefs().Add(u"T", ftTimeStamp);
    src.Open();
    // Only N and S are given; the time stamp T gets no value. The records run from 1/"r1" to
    // 10/"r10", so a record's number can be told from either field.
    for (int i = 1; i <= 10; ++i) src.AppendRecord({Variant(i), Variant(u"r" + IntToStr(i))});
  }
};

TEST_F(TCopy, LoadCopiesFromTheSourcesCurrentRecordUpToTheCount) {
  TRxMemoryData md;
  src.First();
  src.MoveBy(4);  // the fifth record
  // Starts at N = 5 and takes three records, 5, 6 and 7, which is why the last one reads "r7". The
  // table has no field definitions of its own; lmCopy takes the structure from the source.
  EXPECT_EQ(3, md.LoadFromDataSet(&src, 3, TRxMemoryData::TLoadMode::lmCopy));
  EXPECT_EQ(3, md.RecordCount());
  EXPECT_EQ(2, md.FieldCount());  // the timestamp is not kept
  EXPECT_EQ(1, md.RecNo());
  EXPECT_EQ(5, md.FieldByName(u"N").AsInteger());
  md.Last();
  EXPECT_EQ(u"r7", md.FieldByName(u"S").AsString());
  // A table given itself as the source copies nothing and returns 0; otherwise appending would
  // feed on the records it adds.
  EXPECT_EQ(0, md.LoadFromDataSet(&md, 0, TRxMemoryData::TLoadMode::lmAppend));
  EXPECT_EQ(3, md.RecordCount());
  // A count of 0 means no limit. All ten records arrive although the source was last positioned on
  // its fifth, so the current record matters only when a count is given.
  EXPECT_EQ(10, md.LoadFromDataSet(&src, 0, TRxMemoryData::TLoadMode::lmAppend));
  EXPECT_EQ(13, md.RecordCount());
}

TEST_F(TCopy, LoadOpensAClosedSourceAndClosesItAgain) {
  TRxMemoryData md;
  md.FieldDefs().Add(u"N", ftInteger);
  md.Open();
  md.AppendRecord({Variant(99)});
  TRxMemoryData closed;
  closed.FieldDefs().Add(u"N", ftInteger);
  closed.Open();
  closed.AppendRecord({Variant(7)});
  EXPECT_EQ(1, md.LoadFromDataSet(&closed, 0, TRxMemoryData::TLoadMode::lmAppend));
  // A source that was open before the load stays open; only one that the load had to open itself
  // is closed afterwards.
  EXPECT_TRUE(closed.Active());
  // a closed memory table has no records: nothing to copy, and it is closed again
  closed.Close();
  EXPECT_EQ(0, md.LoadFromDataSet(&closed, 0, TRxMemoryData::TLoadMode::lmAppend));
  EXPECT_FALSE(closed.Active());
  // The 99 put in at the start and the 7 from the first load; the closed source added nothing.
  EXPECT_EQ(2, md.RecordCount());
}

// A copy of a source whose structure the table cannot hold (a record over its size) is refused before
// anything of the table goes: it keeps its fields and records, open, and takes the next load.
TEST_F(TCopy, ARefusedStructureLeavesTheTableAsItWas) {
  TDataSet wide;
  // Five wide texts of 8000 characters, at two bytes a character, make 80 000 bytes a record. The
  // plain data set opens with that, the memory table must refuse it.
  for (int i = 0; i < 5; ++i) wide.FieldDefs().Add(u"W" + IntToStr(i), ftWideString, 8000);
  wide.Open();
  wide.AppendRecord({Variant(u"x")});
  TRxMemoryData md;
  md.FieldDefs().Add(u"N", ftInteger);
  md.Open();
  md.AppendRecord({Variant(99)});
  EXPECT_THROW(md.LoadFromDataSet(&wide, 0, TRxMemoryData::TLoadMode::lmCopy), cmpl::ERxMemDSRecordSizeOverflow);
  ASSERT_TRUE(md.Active());
  ASSERT_EQ(1, md.FieldCount());
  EXPECT_EQ(1, md.RecordCount());
  EXPECT_EQ(99, md.FieldByName(u"N").AsInteger());
  // The refusal left the table usable: an append now brings ten records into the one field N,
  // beside the 99 that was kept.
  EXPECT_EQ(10, md.LoadFromDataSet(&src, 0, TRxMemoryData::TLoadMode::lmAppend));
  EXPECT_EQ(11, md.RecordCount());
}

TEST_F(TCopy, SaveCopiesIntoAnotherDataSetByName) {
  TRxMemoryData md;
  md.LoadFromDataSet(&src, 0, TRxMemoryData::TLoadMode::lmCopy);
  TDataSet dest;
  dest.FieldDefs().Add(u"S", ftWideString, 10);
  dest.FieldDefs().Add(u"Extra", ftInteger);
  // The destination is still closed, and saving opens it. Fields are matched by name: S is filled,
  // N has no counterpart there, and Extra stays null.
  EXPECT_EQ(10, md.SaveToDataSet(&dest, 0));
  EXPECT_TRUE(dest.Active());
  EXPECT_EQ(10, dest.RecordCount());
  EXPECT_EQ(u"r1", dest.FieldByName(u"S").AsString());
  EXPECT_TRUE(dest.FieldByName(u"Extra").IsNull());
  md.First();
  md.MoveBy(8);
  EXPECT_EQ(2, md.SaveToDataSet(&dest, 5));  // from the ninth record: only two are left
  // Saving again adds to what the destination holds: 10 + 2 = 12.
  EXPECT_EQ(12, dest.RecordCount());
  EXPECT_EQ(0, md.SaveToDataSet(&md, 0));
}


// ---- long loads: the wait window and the continue prompt

namespace longload {

/// A table whose load clock advances 6 seconds per reading.
class TSlowClockTable : public TRxMemoryData {
 public:
  Cardinal Now = 0;
  int Readings = 0;

 protected:
  // Returns the time before advancing it, so successive readings give 0, 6000 and 12000
  // milliseconds. The third is the first one more than ten seconds after the start, with no real
  // waiting in the test.
  Cardinal LoadTickCount() override {
    ++Readings;
    const Cardinal t = Now;
    Now += 6000;
    return t;
  }
};

struct TLongLoad : ::testing::Test {
  // Declared before the scope object that holds its address. Members are destroyed in reverse
  // order, so the backend outlives that object.
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend scoped{&ui};
  TRxMemoryData src;
  TSlowClockTable md;
  void SetUp() override {
    src.FieldDefs().Add(u"N", ftInteger);
    src.Open();
    // Enough records for the load to go on well past the prompt at 1000 and report its progress at
    // 1500.
    for (int i = 1; i <= 2000; ++i) src.AppendRecord({Variant(i)});
  }
  std::vector<String> Texts() const {
    std::vector<String> out;
    for (const String& e : ui.WaitEvents())
      if (e.rfind(u"update", 0) == 0 || e.rfind(u"show", 0) == 0) out.push_back(e);
    return out;
  }
};

TEST_F(TLongLoad, AsksOnceAfterTenSecondsAndGoesOnAfterYes) {
  // The answer has to be queued beforehand, because the prompt comes up inside LoadFromDataSet.
  ui.AnswerNext(core::mrYes);
  EXPECT_EQ(2000, md.LoadFromDataSet(&src, 0, TRxMemoryData::TLoadMode::lmCopy, true, true));
  ASSERT_EQ(1u, ui.MessageBoxes().size());  // at 1000 records, 12 s after the start
  const core::TQvMessageBoxRequest& q = ui.MessageBoxes()[0];
  EXPECT_EQ(u"Potvrzení", q.Caption);
  EXPECT_EQ(u"Nahrávání probíhá déle než 10 vteřin, chcete pokračovat?", q.Text);
  EXPECT_EQ(core::mdConfirm, q.Type);
  EXPECT_EQ(core::mdbYesNo, q.Buttons);
  EXPECT_EQ(2, q.Default);
  // No reading follows the one at 1000 records, so after a yes the time is not measured again and
  // the question cannot come back.
  EXPECT_EQ(3, md.Readings);  // the start, 500 and 1000
  EXPECT_TRUE(core::WaitWinManager().Items().empty());
  bool sawCount = false;
  // The text for 1500 records appears only after the prompt, which shows that the wait window goes
  // on being updated once the user has said yes.
  for (const String& e : ui.WaitEvents()) sawCount = sawCount || e.find(u"Nahráno 1500 záznamů") != String::npos;
  EXPECT_TRUE(sawCount);
}

TEST_F(TLongLoad, NoEndsTheLoadSilentlyKeepingWhatWasLoaded) {
  ui.AnswerNext(core::mrNo);
  // The second answer is for the notice that follows a no, saying that the content shown will be
  // incomplete.
  ui.AnswerNext(core::mrOk);
  // EAbort is the silent exception: it ends the caller's work without an error message of its own.
  // The records loaded up to the prompt stay, and the cursor is put on the first of them.
  EXPECT_THROW(md.LoadFromDataSet(&src, 0, TRxMemoryData::TLoadMode::lmCopy, true, true), EAbort);
  ASSERT_EQ(2u, ui.MessageBoxes().size());
  EXPECT_EQ(u"Z důvodu přerušení nebude zobrazený obsah úplný", ui.MessageBoxes()[1].Text);
  EXPECT_EQ(core::mdInformation, ui.MessageBoxes()[1].Type);
  EXPECT_EQ(1000, md.RecordCount());
  EXPECT_EQ(1, md.RecNo());
  EXPECT_EQ(1, md.FieldByName(u"N").AsInteger());
  EXPECT_TRUE(core::WaitWinManager().Items().empty());
}

TEST_F(TLongLoad, WithoutTheWaitWindowNothingIsShownOrAsked) {
  EXPECT_EQ(2000, md.LoadFromDataSet(&src, 0, TRxMemoryData::TLoadMode::lmCopy, false, true));
  EXPECT_TRUE(ui.MessageBoxes().empty());
  EXPECT_TRUE(ui.WaitEvents().empty());
  // The clock serves only the wait window and its prompt; without the window it is not even read
  // at the start.
  EXPECT_EQ(0, md.Readings);
}

// While the continue prompt is up, the window system runs on: the form that owns the tables may
// close for good (its owner freed it from a queued message). Whatever the answer, the load is given
// up and neither table is touched.
TEST(LongLoadFreed, ATableFreedWhileThePromptIsUpEndsTheLoad) {
  struct TClosingUI : core::TQvHeadlessUIBackend {
    TForm* Form = nullptr;
    vcl::Integer ShowMessageBox(const core::TQvMessageBoxRequest& ARequest) override {
      const vcl::Integer answer = core::TQvHeadlessUIBackend::ShowMessageBox(ARequest);
      // The answer is already taken when the form goes, so the load gets a valid reply and finds
      // its table gone. The exchange clears Form before freeing it, so a second message box would
      // not free it again.
      if (Form) std::exchange(Form, nullptr)->Free();
      return answer;
    }
  };
  for (const bool freeSource : {true, false}) {
    SCOPED_TRACE(freeSource ? "the source goes" : "the loading table goes");
    TClosingUI ui;
    core::TQvScopedUIBackend scoped{&ui};
    ui.Form = new TForm(nullptr);
    auto* owned = freeSource ? static_cast<TRxMemoryData*>(new TRxMemoryData(ui.Form))
                             : static_cast<TRxMemoryData*>(new TSlowClockTable);
    // The form owns the table and takes it along when it is freed during the prompt.
    ui.Form->InsertComponent(owned);
    TRxMemoryData src;
    TSlowClockTable md;
    TRxMemoryData& source = freeSource ? *owned : src;
    // The downcast holds because owned was created as a TSlowClockTable in just this case. The
    // target has the slow clock both times, as the prompt would not come up without it.
    TSlowClockTable& target = freeSource ? md : static_cast<TSlowClockTable&>(*owned);
    source.FieldDefs().Add(u"N", ftInteger);
    source.Open();
    for (int i = 1; i <= 2000; ++i) source.AppendRecord({Variant(i)});
    // The answer is yes, so the EAbort expected below can come only from the freed table and not
    // from the user's refusal.
    ui.AnswerNext(core::mrYes);
    EXPECT_THROW(target.LoadFromDataSet(&source, 0, TRxMemoryData::TLoadMode::lmCopy, true, true), EAbort);
    // Proves that the prompt was reached and the form freed. From here on either source or target
    // refers to a destroyed table, so the checks use neither.
    EXPECT_EQ(ui.Form, nullptr);
    EXPECT_TRUE(core::WaitWinManager().Items().empty());
  }
}

}  // namespace longload

}  // namespace
