// Searching by key (SetKey, EditKey, GotoKey, GotoNearest and the dsSetKey state), the update status
// and the value-buffer and bookmark forms of the field and bookmark data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VectorDataSet.h"
#include "datasets/DB.h"
#include "datasets/DBLinks.h"

namespace {

using vcl::Integer;
using vcl::String;
using vcl::TDataSet;

/// A plain dataset of "N" (integer) and "S" (string) records, opened on the first.
class TKeyed : public TDataSet {
 public:
  using TDataSet::GetBookmarkData;
  using TDataSet::SetBookmarkData;

  // Records keep the order given, as nothing sorts them; the nearest-key cases depend on rows
  // listed in ascending order. First is needed because appending leaves the last record active.
  explicit TKeyed(std::vector<std::pair<int, const char16_t*>> ARows) {
    FieldDefs().Add(u"N", vcl::ftInteger);
    FieldDefs().Add(u"S", vcl::ftWideString, 10);
    Open();
    for (auto [n, s] : ARows) AppendRecord({n, String(s)});
    First();
  }
  int N() { return FieldByName(u"N").AsInteger(); }
};

class KeySearch : public testing::Test {
 protected:
  // Two records share N = 20 and differ only in S, so tests can tell the first match from a match
  // on both keys.
  TKeyed FData{{{10, u"a"}, {20, u"b"}, {20, u"c"}, {30, u"d"}}};
  dbtest::TEventLog FLog;
  // The log is attached once the dataset is open and filled, so it holds none of the events of
  // building it.
  void SetUp() override { FLog.Attach(FData); }
};

TEST_F(KeySearch, GotoKeyMovesToTheFirstMatchOfEveryKeyGiven) {
  // Starting on the last record shows that the search runs from the beginning, not from the
  // current position.
  FData.Last();
  FLog.Lines.clear();
  FData.SetKey();
  EXPECT_EQ(FData.State(), vcl::dsSetKey);
  EXPECT_TRUE(FData.FieldByName(u"N").IsNull());  // the fields show the empty key, not the record
  FData.FieldByName(u"N").SetAsInteger(20);
  EXPECT_TRUE(FData.GotoKey());
  // Key entry is already over when the scroll events fire, so handlers see the browse state.
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"BeforeScroll:Browse", "AfterScroll:Browse"}));
  EXPECT_EQ(FData.FieldByName(u"S").AsString(), u"b");

  // Two keys; EditKey keeps the first one.
  FData.EditKey();
  EXPECT_EQ(FData.FieldByName(u"N").AsInteger(), 20);
  FData.FieldByName(u"S").SetAsString(u"c");
  EXPECT_TRUE(FData.GotoKey());
  // N = 20 alone would stop at record 2; with S = "c" added, both must match and record 3 is
  // found.
  EXPECT_EQ(FData.RecNo(), 3);

  // No match: no move and no scroll events.
  FLog.Lines.clear();
  FData.SetKey();
  FData.FieldByName(u"N").SetAsInteger(25);
  // 25 lies between 20 and 30, and GotoKey accepts only an exact match.
  EXPECT_FALSE(FData.GotoKey());
  EXPECT_EQ(FData.RecNo(), 3);
  EXPECT_TRUE(FLog.Lines.empty());
}

TEST_F(KeySearch, PostKeepsTheKeyAndCancelRestoresIt) {
  FData.SetKey();
  FData.FieldByName(u"N").SetAsInteger(30);
  FData.Post();
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
  EXPECT_EQ(FData.N(), 10);  // the record shows again

  FData.EditKey();
  FData.FieldByName(u"N").SetAsInteger(10);
  FData.Cancel();
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
  // GotoKey also works from browsing, with the key last kept. Cancel dropped the 10, so the search
  // finds 30.
  EXPECT_TRUE(FData.GotoKey());
  EXPECT_EQ(FData.N(), 30);

  // Delete in key entry cancels it too; a pending edit is posted before a key entry starts.
  FData.SetKey();
  FData.Delete();
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
  // The count stays at 4: Delete ended the key entry and removed no record.
  EXPECT_EQ(FData.RecordCount(), 4);
  FData.Edit();
  FData.FieldByName(u"S").SetAsString(u"x");
  FLog.Lines.clear();
  FData.SetKey();
  // The log was cleared after Edit, so these two lines come from SetKey posting the pending
  // change; entering the key logs nothing itself.
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"BeforePost:Edit", "AfterPost:Browse"}));
  FData.Cancel();
  EXPECT_EQ(FData.FieldByName(u"S").AsString(), u"x");
}

TEST_F(KeySearch, GotoKeyWithoutKeyValuesRaises) {
  FData.SetKey();
  EXPECT_THROW(FData.GotoKey(), vcl::EDatabaseError);
  // The failed search has still left key entry, so the next call raises from browsing.
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
  EXPECT_THROW(FData.GotoNearest(), vcl::EDatabaseError);
  FData.Close();
  EXPECT_THROW(FData.SetKey(), vcl::EDatabaseError);
}

TEST(KeySearchOfADescendant, ASourceWithoutKeyValuesCanStillLeaveTheKeyEntry) {
  // The vector dataset takes no writes in dsSetKey: entering and leaving a key must not need any.
  dbtest::TVectorDataSet data(dbtest::FiveRows());
  data.Open();
  data.Next();
  data.SetKey();
  EXPECT_TRUE(data.FieldByName(u"Name").IsNull());
  EXPECT_THROW(data.FieldByName(u"Name").SetAsString(u"C"), vcl::EDatabaseError);
  data.Cancel();
  EXPECT_EQ(data.State(), vcl::dsBrowse);
  EXPECT_EQ(data.FieldByName(u"Name").AsString(), u"B");
  data.EditKey();
  // Posting a key with nothing written is allowed; the error comes only when GotoKey finds no
  // value to search by, and the position stays on record 2.
  data.Post();
  EXPECT_THROW(data.GotoKey(), vcl::EDatabaseError);
  EXPECT_EQ(data.RecNo(), 2);
}

struct TNearestCase {
  int Key;
  const char16_t* Second;  // a second key on S, or nullptr
  // Expected position, counted from 1.
  int RecNo;
};

class GotoNearest : public testing::TestWithParam<TNearestCase> {};

// Keys compare in field order: for 20 and "bb", record 2 (20, "b") is below, so record 3 (20, "c")
// is taken. A key above every record, such as 99, ends on the last one instead of failing.
TEST_P(GotoNearest, TakesTheFirstRecordNotBelowTheKey) {
  TKeyed data{{{10, u"a"}, {20, u"b"}, {20, u"c"}, {30, u"d"}}};
  data.SetKey();
  data.FieldByName(u"N").SetAsInteger(GetParam().Key);
  if (GetParam().Second) data.FieldByName(u"S").SetAsString(GetParam().Second);
  data.GotoNearest();
  EXPECT_EQ(data.RecNo(), GetParam().RecNo);
}

INSTANTIATE_TEST_SUITE_P(Keys, GotoNearest,
                         testing::Values(TNearestCase{5, nullptr, 1}, TNearestCase{10, nullptr, 1},
                                         TNearestCase{15, nullptr, 2}, TNearestCase{20, nullptr, 2},
                                         TNearestCase{20, u"bb", 3}, TNearestCase{21, nullptr, 4},
                                         TNearestCase{99, nullptr, 4}));

TEST_F(KeySearch, LinksSeeOneRecordWhileAKeyIsEntered) {
  vcl::TDataSource source;
  source.SetDataSet(&FData);
  struct TLink : vcl::TDataLink {
    std::vector<std::string>* Log;
    void DataSetChanged() override { Log->push_back("changed " + std::to_string(RecordCount())); }
  } link;
  std::vector<std::string> log;
  // Log has no initial value, so it must be set before the link joins the source and can receive
  // events.
  link.Log = &log;
  link.SetBufferCount(3);
  link.SetDataSource(&source);
  FData.SetKey();
  EXPECT_EQ(source.State(), vcl::dsSetKey);
  FData.Post();
  // During key entry the link's window shrinks to the single key record; leaving it restores the
  // three records the link asked for.
  EXPECT_EQ(log, (std::vector<std::string>{"changed 1", "changed 3"}));
}

TEST(DataSetUpdateStatus, OnlyAPendingInsertIsInserted) {
  TKeyed data{{{1, u"a"}}};
  EXPECT_EQ(data.UpdateStatus(), vcl::usUnmodified);
  data.Edit();
  // An edit in progress does not count as a change of status; only an insert does, and only until
  // it is posted.
  EXPECT_EQ(data.UpdateStatus(), vcl::usUnmodified);
  data.Cancel();
  data.Insert();
  EXPECT_EQ(data.UpdateStatus(), vcl::usInserted);
  data.Post();
  EXPECT_EQ(data.UpdateStatus(), vcl::usUnmodified);
}

TEST(DataSetValueBuffers, CarryTheNativeValueOrItsAbsence) {
  TKeyed data{{{7, u"a"}}};
  vcl::TField& n = data.FieldByName(u"N");
  vcl::TValueBuffer v;
  // The result tells whether there is a value, and the call sizes the buffer to the field's native
  // 4 bytes.
  EXPECT_TRUE(data.GetFieldData(&n, v));
  ASSERT_EQ(v.size(), 4u);
  Integer i = 0;
  std::memcpy(&i, v.data(), 4);
  EXPECT_EQ(i, 7);

  data.Edit();
  i = 9;
  std::memcpy(v.data(), &i, 4);
  data.SetFieldData(&n, v);
  EXPECT_EQ(n.AsInteger(), 9);
  EXPECT_TRUE(data.Modified());
  // An empty buffer stands for null. A buffer of another wrong length, such as 2 bytes for an
  // integer, is refused and leaves the field as it was.
  data.SetFieldData(&n, vcl::TValueBuffer{});
  EXPECT_TRUE(n.IsNull());
  EXPECT_FALSE(data.GetFieldData(&n, v));
  EXPECT_THROW(data.SetFieldData(&n, vcl::TValueBuffer{1, 2}), vcl::EDatabaseError);
  EXPECT_TRUE(n.IsNull());
}

TEST(DataSetValueBuffers, BookmarkFormsAgreeWithGetBookmark) {
  TKeyed data{{{1, u"a"}, {2, u"b"}}};
  data.Last();
  vcl::TBookmark b;
  data.GetBookmarkData(data.ActiveBuffer(), b);
  EXPECT_EQ(b, data.GetBookmark());
  EXPECT_EQ(static_cast<Integer>(b.size()), data.BookmarkSize());

  data.First();
  data.Insert();
  EXPECT_THROW(data.SetBookmarkData(data.ActiveBuffer(), vcl::TBookmark{1}), vcl::EDatabaseError);
  // Insert on the first record alone would give 3, 1, 2. With the bookmark of the second record
  // written into the new buffer, Post places it there and the order is 1, 3, 2.
  data.SetBookmarkData(data.ActiveBuffer(), b);  // the new record goes before the record of b, not the first
  data.FieldByName(u"N").SetAsInteger(3);
  data.Post();
  std::vector<int> order;
  for (data.First(); !data.Eof(); data.Next()) order.push_back(data.N());
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
}

}  // namespace
