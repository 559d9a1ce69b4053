// The dataset: the in-memory records of a plain TDataSet (states, navigation, editing, field
// conversions), and the record-buffer protocol run by a descendant over a vector of rows against
// golden sequences of events and states.
#include "datasets/DB.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "VectorDataSet.h"
#include "base/Rtti.h"
#include "datasets/DBLinks.h"

namespace {

using vcl::Integer;
using vcl::String;
using vcl::TDataSet;

void Numbers(TDataSet& ADataSet, std::vector<int> AValues) {
  ADataSet.FieldDefs().Add(u"N", vcl::ftInteger, 0, false);
  ADataSet.FieldDefs().Add(u"S", vcl::ftString, 10, false);
  ADataSet.Open();
  for (int v : AValues) {
    ADataSet.Append();
    ADataSet.Fields(0).SetAsInteger(v);
    ADataSet.Post();
  }
}

std::vector<int> Values(TDataSet& ADataSet) {
  std::vector<int> r;
  for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next()) r.push_back(ADataSet.Fields(0).AsInteger());
  return r;
}

TEST(DataSet, NavigationVisitsRecordsInOrder) {
  TDataSet ds;
  Numbers(ds, {1, 2, 3});
  EXPECT_EQ(Values(ds), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 3);
  ds.First();
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  ds.Last();
  ds.Prior();
  EXPECT_EQ(ds.Fields(0).AsInteger(), 2);
  ds.SetRecNo(1);
  EXPECT_EQ(ds.FieldByName(u"n").AsInteger(), 1);
  EXPECT_THROW(ds.SetRecNo(4), vcl::EDatabaseError);

  TDataSet empty;
  Numbers(empty, {});
  EXPECT_TRUE(empty.Eof());
  EXPECT_TRUE(empty.Bof());
  EXPECT_EQ(empty.RecNo(), 0);
  EXPECT_TRUE(empty.Fields(0).IsNull());
}

TEST(DataSet, EditPostCancelAndDelete) {
  TDataSet ds;
  Numbers(ds, {1, 2, 3});
  ds.SetRecNo(2);
  ds.Edit();
  ds.Fields(0).SetAsInteger(20);
  EXPECT_EQ(ds.Fields(0).AsInteger(), 20);
  ds.Cancel();
  EXPECT_EQ(ds.Fields(0).AsInteger(), 2);
  ds.Edit();
  ds.Fields(1).SetAsString(u"two");
  ds.Next();  // leaving the record posts the change
  EXPECT_EQ(ds.State(), vcl::dsBrowse);
  ds.SetRecNo(2);
  EXPECT_EQ(ds.Fields(1).AsString(), u"two");

  ds.Delete();
  EXPECT_EQ(Values(ds), (std::vector<int>{1, 3}));
  ds.Last();
  ds.Delete();
  EXPECT_EQ(ds.RecNo(), 1);
  ds.Delete();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_THROW(ds.Delete(), vcl::EDatabaseError);

  // An appended record nobody wrote to is dropped when another is started.
  ds.Append();
  ds.Append();
  ds.Fields(0).SetAsInteger(5);
  ds.Post();
  EXPECT_EQ(Values(ds), (std::vector<int>{5}));
}

TEST(DataSet, MisuseRaises) {
  TDataSet ds;
  EXPECT_THROW(ds.First(), vcl::EDatabaseError);
  EXPECT_THROW(ds.Append(), vcl::EDatabaseError);
  Numbers(ds, {1});
  EXPECT_THROW(ds.Fields(0).SetAsInteger(2), vcl::EDatabaseError);  // browse state
  EXPECT_THROW(ds.FieldByName(u"missing"), vcl::EDatabaseError);
  EXPECT_THROW(ds.Fields(2), vcl::EListError);
  ds.Close();
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.FieldCount(), 0);

  TDataSet bad;
  bad.FieldDefs().Add(u"A", vcl::ftUnknown, 0, false);
  EXPECT_THROW(bad.Open(), vcl::EDatabaseError);
  TDataSet partly;  // a failure after some fields were made leaves none behind
  partly.FieldDefs().Add(u"A", vcl::ftInteger, 0, false);
  partly.FieldDefs().Add(u"B", vcl::ftCursor, 0, false);
  EXPECT_THROW(partly.Open(), vcl::EDatabaseError);
  EXPECT_EQ(partly.FieldCount(), 0);
  partly.FieldDefs().Items(1).DataType = vcl::ftString;
  partly.Open();
  EXPECT_EQ(partly.FieldCount(), 2);
  TDataSet twice;
  twice.FieldDefs().Add(u"A", vcl::ftInteger, 0, false);
  twice.FieldDefs().Add(u"a", vcl::ftString, 0, false);
  EXPECT_THROW(twice.Open(), vcl::EDatabaseError);
  EXPECT_FALSE(twice.Active());
}

TEST(DataSet, FieldsConvertBetweenKinds) {
  TDataSet ds;
  auto& d = ds.FieldDefs();
  d.Add(u"I", vcl::ftInteger, 0, false);
  d.Add(u"B", vcl::ftBoolean, 0, false);
  d.Add(u"F", vcl::ftFloat, 0, false);
  d.Add(u"S", vcl::ftString, 0, false);
  d.Add(u"L", vcl::ftLargeint, 0, false);
  ds.Open();
  ds.Append();
  ds.Fields(0).SetAsString(u"42");
  ds.Fields(1).SetAsString(u"true");
  ds.Fields(2).SetAsInteger(3);
  ds.Fields(3).SetAsInteger(-7);
  ds.Fields(4).SetAsLargeInt(int64_t(1) << 40);
  EXPECT_EQ(ds.Fields(0).AsInteger(), 42);
  EXPECT_EQ(ds.Fields(0).AsString(), u"42");
  EXPECT_TRUE(ds.Fields(1).AsBoolean());
  EXPECT_EQ(ds.Fields(2).AsFloat(), 3.0);
  EXPECT_EQ(ds.Fields(3).AsInteger(), -7);
  EXPECT_EQ(ds.Fields(4).AsLargeInt(), int64_t(1) << 40);
  EXPECT_THROW(ds.Fields(0).SetAsString(u"x"), vcl::EConvertError);
  ds.Fields(3).SetAsString(u"abc");
  EXPECT_THROW(ds.Fields(3).AsInteger(), vcl::EConvertError);
  ds.Fields(0).Clear();
  EXPECT_TRUE(ds.Fields(0).IsNull());
  EXPECT_EQ(ds.Fields(0).AsInteger(), 0);
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(DataSet, InsertRecordLocateAndLookupInTheRecordList) {
  TDataSet ds;
  Numbers(ds, {1, 2, 3});
  ds.SetRecNo(2);
  ds.InsertRecord({10, u"ten"});
  EXPECT_EQ(ds.RecNo(), 2);
  ds.AppendRecord({20});
  EXPECT_EQ(Values(ds), (std::vector<int>{1, 10, 2, 3, 20}));
  ds.SetRecNo(4);
  EXPECT_TRUE(ds.Locate(u"S", vcl::Variant(u"TE"), vcl::loCaseInsensitive | vcl::loPartialKey));
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_FALSE(ds.Locate(u"S", vcl::Variant(u"TE"), 0));
  EXPECT_EQ(ds.Lookup(u"N", vcl::Variant(10), u"S").AsString(), u"ten");
  EXPECT_TRUE(vcl::VarIsNull(ds.Lookup(u"N", vcl::Variant(3), u"S")));  // no value
  EXPECT_TRUE(vcl::VarIsNull(ds.Lookup(u"N", vcl::Variant(99), u"S")));  // no record
  EXPECT_EQ(ds.RecNo(), 2);                                              // Lookup does not move
  EXPECT_THROW(ds.Locate(u"Missing", vcl::Variant(1), 0), vcl::EDatabaseError);

  const vcl::TBookmark b = ds.GetBookmark();
  ds.Last();
  EXPECT_LT(ds.CompareBookmarks(b, ds.GetBookmark()), 0);
  EXPECT_GT(ds.CompareBookmarks(vcl::TBookmark(), b), 0);  // no bookmark sorts last
  ds.GotoBookmark(b);
  EXPECT_EQ(ds.Fields(0).AsInteger(), 10);
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(b));
  EXPECT_EQ(ds.Fields(0).AsInteger(), 2);

  // While editing, the old value is the stored one; a new record has none.
  ds.Edit();
  ds.Fields(0).SetAsInteger(7);
  EXPECT_EQ(ds.Fields(0).OldValue().AsInteger(), 2);
  EXPECT_EQ(ds.Fields(0).NewValue().AsInteger(), 7);
  EXPECT_EQ(ds.State(), vcl::dsEdit);
  ds.Cancel();
  ds.Append();
  EXPECT_TRUE(vcl::VarIsNull(ds.Fields(0).OldValue()));
  ds.Cancel();
}

// ---- the record-buffer protocol over a vector of rows -------------------------------------------

using dbtest::TEventLog;
using dbtest::TVectorDataSet;
using Events = std::vector<std::string>;

/// The names of the rows in their stored order, joined.
std::string Names(const TVectorDataSet& ADataSet) {
  std::string s;
  for (const auto& r : ADataSet.Rows) s += std::string(r.Name.begin(), r.Name.end());
  return s;
}

std::string Current(TVectorDataSet& ADataSet) {
  const String n = ADataSet.FieldByName(u"Name").AsString();
  return std::string(n.begin(), n.end());
}

struct TGoldenCase {
  const char* Name;
  void (*Prepare)(TVectorDataSet&);  // before the log starts
  void (*Run)(TVectorDataSet&);
  Events Expected;
  const char* RowsAfter;     // the stored names afterwards
  const char* CurrentAfter;  // the current record's name afterwards
  vcl::TDataSetState StateAfter;
};

void Nothing(TVectorDataSet&) {}
void SetName(TVectorDataSet& D, const char16_t* AName) { D.FieldByName(u"Name").SetAsString(AName); }

const TGoldenCase kGolden[] = {
    {"Next", Nothing, [](TVectorDataSet& D) { D.Next(); },
     {"BeforeScroll:Browse", "AfterScroll:Browse"}, "ABCDE", "B", vcl::dsBrowse},
    {"PriorAtTheStartOnlyAsksToScroll", Nothing, [](TVectorDataSet& D) { D.Prior(); },
     {"BeforeScroll:Browse"}, "ABCDE", "A", vcl::dsBrowse},
    {"LastThenNextPastTheEnd", Nothing, [](TVectorDataSet& D) { D.Last(); D.Next(); },
     {"BeforeScroll:Browse", "AfterScroll:Browse", "BeforeScroll:Browse"}, "ABCDE", "E", vcl::dsBrowse},
    {"EditPost", Nothing, [](TVectorDataSet& D) { D.Edit(); SetName(D, u"Q"); D.Post(); },
     {"BeforeEdit:Browse", "AfterEdit:Edit", "BeforePost:Edit", "AfterPost:Browse"}, "QBCDE", "Q", vcl::dsBrowse},
    {"EditCancel", Nothing, [](TVectorDataSet& D) { D.Edit(); SetName(D, u"Q"); D.Cancel(); },
     {"BeforeEdit:Browse", "AfterEdit:Edit", "BeforeCancel:Edit", "AfterCancel:Browse"}, "ABCDE", "A", vcl::dsBrowse},
    {"ScrollingPostsAModifiedRecord", Nothing, [](TVectorDataSet& D) { D.Edit(); SetName(D, u"Q"); D.Next(); },
     {"BeforeEdit:Browse", "AfterEdit:Edit", "BeforePost:Edit", "AfterPost:Browse", "BeforeScroll:Browse",
      "AfterScroll:Browse"}, "QBCDE", "B", vcl::dsBrowse},
    {"ScrollingCancelsAnUnmodifiedRecord", Nothing, [](TVectorDataSet& D) { D.Edit(); D.Next(); },
     {"BeforeEdit:Browse", "AfterEdit:Edit", "BeforeCancel:Edit", "AfterCancel:Browse", "BeforeScroll:Browse",
      "AfterScroll:Browse"}, "ABCDE", "B", vcl::dsBrowse},
    {"InsertPostBeforeTheActiveRecord", [](TVectorDataSet& D) { D.Next(); },
     [](TVectorDataSet& D) { D.Insert(); SetName(D, u"X"); D.Post(); },
     {"BeforeInsert:Browse", "BeforeScroll:Browse", "OnNewRecord:Insert", "AfterInsert:Insert", "AfterScroll:Insert",
      "BeforePost:Insert", "AfterPost:Browse"}, "AXBCDE", "X", vcl::dsBrowse},
    {"InsertCancelReturnsToTheActiveRecord", [](TVectorDataSet& D) { D.Next(); },
     [](TVectorDataSet& D) { D.Insert(); SetName(D, u"X"); D.Cancel(); },
     {"BeforeInsert:Browse", "BeforeScroll:Browse", "OnNewRecord:Insert", "AfterInsert:Insert", "AfterScroll:Insert",
      "BeforeCancel:Insert", "AfterCancel:Browse"}, "ABCDE", "B", vcl::dsBrowse},
    {"AppendPostAtTheEnd", Nothing, [](TVectorDataSet& D) { D.Append(); SetName(D, u"F"); D.Post(); },
     {"BeforeInsert:Browse", "BeforeScroll:Browse", "OnNewRecord:Insert", "AfterInsert:Insert", "AfterScroll:Insert",
      "BeforePost:Insert", "AfterPost:Browse"}, "ABCDEF", "F", vcl::dsBrowse},
    {"AppendCancelLeavesTheLastRecordActive", Nothing, [](TVectorDataSet& D) { D.Append(); D.Cancel(); },
     {"BeforeInsert:Browse", "BeforeScroll:Browse", "OnNewRecord:Insert", "AfterInsert:Insert", "AfterScroll:Insert",
      "BeforeCancel:Insert", "AfterCancel:Browse"}, "ABCDE", "E", vcl::dsBrowse},
    {"AppendWhileEditingPostsFirst", [](TVectorDataSet& D) { D.Edit(); SetName(D, u"Q"); },
     [](TVectorDataSet& D) { D.Append(); },
     {"BeforePost:Edit", "AfterPost:Browse", "BeforeInsert:Browse", "BeforeScroll:Browse", "OnNewRecord:Insert",
      "AfterInsert:Insert", "AfterScroll:Insert"}, "QBCDE", "", vcl::dsInsert},
    {"DeleteTheFirstRecord", Nothing, [](TVectorDataSet& D) { D.Delete(); },
     {"BeforeDelete:Browse", "BeforeScroll:Browse", "AfterDelete:Browse", "AfterScroll:Browse"}, "BCDE", "B",
     vcl::dsBrowse},
    {"DeleteTheLastRecord", [](TVectorDataSet& D) { D.Last(); }, [](TVectorDataSet& D) { D.Delete(); },
     {"BeforeDelete:Browse", "BeforeScroll:Browse", "AfterDelete:Browse", "AfterScroll:Browse"}, "ABCD", "D",
     vcl::dsBrowse},
    {"DeleteWhileInsertingCancels", [](TVectorDataSet& D) { D.Append(); }, [](TVectorDataSet& D) { D.Delete(); },
     {"BeforeCancel:Insert", "AfterCancel:Browse"}, "ABCDE", "E", vcl::dsBrowse},
    {"LocateFound", Nothing, [](TVectorDataSet& D) { EXPECT_TRUE(D.Locate(u"Name", vcl::Variant(u"D"), 0)); },
     {"BeforeScroll:Browse", "AfterScroll:Browse"}, "ABCDE", "D", vcl::dsBrowse},
    {"LocateMissingMovesNothing", [](TVectorDataSet& D) { D.Next(); },
     [](TVectorDataSet& D) { EXPECT_FALSE(D.Locate(u"Name", vcl::Variant(u"Z"), 0)); }, {}, "ABCDE", "B",
     vcl::dsBrowse},
    {"LocateByTwoKeysWithOptions", Nothing,
     [](TVectorDataSet& D) {
       EXPECT_TRUE(D.Locate(u"Name;Amount", vcl::VarArrayOf({u"c", 30.0}), vcl::loCaseInsensitive | vcl::loPartialKey));
     },
     {"BeforeScroll:Browse", "AfterScroll:Browse"}, "ABCDE", "C", vcl::dsBrowse},
    {"GotoBookmark",
     [](TVectorDataSet& D) {
       D.MoveBy(3);
     },
     [](TVectorDataSet& D) {
       const vcl::TBookmark b = D.GetBookmark();
       D.First();
       D.GotoBookmark(b);
     },
     {"BeforeScroll:Browse", "AfterScroll:Browse", "BeforeScroll:Browse", "AfterScroll:Browse"}, "ABCDE", "D",
     vcl::dsBrowse},
    {"SetRecNo", Nothing, [](TVectorDataSet& D) { D.SetRecNo(4); },
     {"BeforeScroll:Browse", "AfterScroll:Browse"}, "ABCDE", "D", vcl::dsBrowse},
    {"Refresh", [](TVectorDataSet& D) { D.Next(); }, [](TVectorDataSet& D) { D.Refresh(); },
     {"BeforeRefresh:Browse", "AfterRefresh:Browse"}, "ABCDE", "B", vcl::dsBrowse},
};

class DataSetGolden : public testing::TestWithParam<TGoldenCase> {};

TEST_P(DataSetGolden, EventsAndStates) {
  const TGoldenCase& c = GetParam();
  TEventLog log;  // outlives the dataset, whose destruction closes it
  TVectorDataSet ds(dbtest::FiveRows());
  log.Attach(ds);
  ds.Open();
  c.Prepare(ds);
  log.Lines.clear();
  c.Run(ds);
  EXPECT_EQ(log.Lines, c.Expected);
  EXPECT_EQ(Names(ds), c.RowsAfter);
  EXPECT_EQ(ds.State(), c.StateAfter);
  EXPECT_EQ(Current(ds), c.CurrentAfter);
}

INSTANTIATE_TEST_SUITE_P(Protocol, DataSetGolden, testing::ValuesIn(kGolden),
                         [](const testing::TestParamInfo<TGoldenCase>& AI) { return std::string(AI.param.Name); });

TEST(DataSetProtocol, OpenAndCloseSequences) {
  TEventLog log;  // outlives the dataset, whose destruction closes it
  TVectorDataSet ds(dbtest::FiveRows());
  log.Attach(ds);
  ds.Open();
  EXPECT_EQ(log.Lines, (Events{"BeforeOpen:Inactive", "AfterOpen:Browse", "AfterScroll:Browse"}));
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_EQ(ds.FieldCount(), 3);
  EXPECT_TRUE(ds.DefaultFields());

  // Closing drops a pending insert without the cancel events; the fields made on opening go.
  log.Lines.clear();
  ds.Append();
  SetName(ds, u"F");
  log.Lines.clear();
  ds.Close();
  EXPECT_EQ(log.Lines, (Events{"BeforeClose:Insert", "AfterClose:Inactive"}));
  EXPECT_EQ(Names(ds), "ABCDE");
  EXPECT_EQ(ds.FieldCount(), 0);

  // An empty source opens without AfterScroll; Edit on it appends.
  TEventLog elog;
  TVectorDataSet empty;
  elog.Attach(empty);
  empty.Open();
  EXPECT_EQ(elog.Lines, (Events{"BeforeOpen:Inactive", "AfterOpen:Browse"}));
  EXPECT_TRUE(empty.Bof() && empty.Eof() && empty.IsEmpty());
  elog.Lines.clear();
  empty.Edit();
  EXPECT_EQ(elog.Lines, (Events{"BeforeInsert:Browse", "BeforeScroll:Browse", "OnNewRecord:Insert",
                                "AfterInsert:Insert", "AfterScroll:Insert"}));
  empty.Cancel();
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.State(), vcl::dsBrowse);
}

TEST(DataSetProtocol, WalksForwardAndBackThroughASmallWindow) {
  TVectorDataSet ds(dbtest::FiveRows());
  ds.Open();
  std::string forward, back;
  for (ds.First(); !ds.Eof(); ds.Next()) forward += Current(ds);
  for (ds.Last(); !ds.Bof(); ds.Prior()) back += Current(ds);
  EXPECT_EQ(forward, "ABCDE");
  EXPECT_EQ(back, "EDCBA");
  EXPECT_EQ(ds.MoveBy(3), 3);
  EXPECT_EQ(Current(ds), "D");
  EXPECT_EQ(ds.MoveBy(10), 1);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.MoveBy(-10), -4);
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 1);
}

TEST(DataSetProtocol, ErrorsLeaveTheDataSetUsable) {
  TVectorDataSet ds(dbtest::FiveRows());
  EXPECT_THROW(ds.Next(), vcl::EDatabaseError);  // closed
  ds.Open();
  EXPECT_THROW(ds.Post(), vcl::EDatabaseError);  // not editing
  EXPECT_THROW(SetName(ds, u"Q"), vcl::EDatabaseError);
  EXPECT_THROW(ds.FieldByName(u"Nope"), vcl::EDatabaseError);

  // OnNewRecord failing: the new record stays pending, the window shows the stored records.
  struct TFail {
    void Raise(vcl::TDataSet*) { throw vcl::EDatabaseError(u"no"); }
  } fail;
  ds.OnNewRecord = {&fail, &TFail::Raise};
  EXPECT_THROW(ds.Append(), vcl::EDatabaseError);
  ds.Cancel();
  ds.OnNewRecord = nullptr;
  EXPECT_EQ(ds.State(), vcl::dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 5);

  // A required field without value stops the post; the record stays in insert state.
  ds.FieldByName(u"Name").SetRequired(true);
  ds.Append();
  EXPECT_THROW(ds.Post(), vcl::EDatabaseError);
  EXPECT_EQ(ds.State(), vcl::dsInsert);
  SetName(ds, u"F");
  ds.Post();
  EXPECT_EQ(Names(ds), "ABCDEF");

  // AppendRecord and InsertRecord whose record cannot be stored leave nothing pending: the dataset
  // browses the records it had, on the record it was on.
  for (bool append : {true, false}) {
    ds.Last();
    if (append)
      EXPECT_THROW(ds.AppendRecord({}), vcl::EDatabaseError);
    else
      EXPECT_THROW(ds.InsertRecord({}), vcl::EDatabaseError);
    EXPECT_EQ(ds.State(), vcl::dsBrowse);
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), u"F");
    EXPECT_EQ(Names(ds), "ABCDEF");
  }
}

// A BeforePost or BeforeDelete that cancels the edit or closes the dataset ends the post or the
// delete there: nothing is written into a closed dataset or a dropped record, no record goes.
TEST(DataSetProtocol, ABeforeHandlerThatCancelsOrClosesEndsThePostOrDelete) {
  enum TStep { Post, InsertRecord, Delete };
  struct TCase {
    const char* Name;
    TStep Step;
    bool Close;  // else the handler cancels
  } cases[] = {{"BeforePost cancels", Post, false},
               {"BeforePost closes", Post, true},
               {"BeforePost of InsertRecord cancels", InsertRecord, false},
               {"BeforePost of InsertRecord closes", InsertRecord, true},
               {"BeforeDelete closes", Delete, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVectorDataSet ds(dbtest::FiveRows());
    ds.Open();
    struct THandler {
      bool Close;
      void Run(vcl::TDataSet* ADataSet) {
        if (Close)
          ADataSet->Close();
        else
          ADataSet->Cancel();
      }
    } handler{c.Close};
    ds.Next();
    ds.BeforeDelete = ds.BeforePost = {&handler, &THandler::Run};
    switch (c.Step) {
      case Post:
        ds.Edit();
        SetName(ds, u"Q");
        ds.Post();
        break;
      case InsertRecord:
        ds.InsertRecord({100, u"Q"});
        break;
      case Delete:
        ds.Delete();
        break;
    }
    EXPECT_EQ(ds.State(), c.Close ? vcl::dsInactive : vcl::dsBrowse);
    ds.BeforeDelete = ds.BeforePost = nullptr;
    ds.Open();
    EXPECT_EQ(Names(ds), "ABCDE");
  }
}

// A new record whose OnNewRecord fails stays pending as the handler left it: what the handler set
// is shown, and a post stores that record where it was inserted or appended (not a copy of the
// stored record the cursor stood on), a cancel drops it.
TEST(DataSetProtocol, ANewRecordWhoseOnNewRecordFailsStaysPendingAsTheHandlerLeftIt) {
  struct TFail {
    void Raise(vcl::TDataSet* D) {
      D->FieldByName(u"Name").SetAsString(u"N");
      throw vcl::EDatabaseError(u"no");
    }
  } fail;
  struct TCase {
    const char* Name;
    void (*Start)(TVectorDataSet&);
    const char* Posted;
    const char* AfterCancel;  // the record a cancel of that new record shows
  } cases[] = {{"insert", [](TVectorDataSet& D) { D.Insert(); }, "ABNCDE", "C"},
               {"append", [](TVectorDataSet& D) { D.Append(); }, "ABCDEN", "E"}};
  for (const TCase& c : cases) {
    for (const bool post : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (post ? " posted" : " cancelled"));
      TVectorDataSet ds(dbtest::FiveRows());
      ds.Open();
      ds.MoveBy(2);
      ds.OnNewRecord = {&fail, &TFail::Raise};
      EXPECT_THROW(c.Start(ds), vcl::EDatabaseError);
      ds.OnNewRecord = nullptr;
      EXPECT_EQ(ds.State(), vcl::dsInsert);
      EXPECT_EQ(Current(ds), "N");
      if (post) {
        ds.Post();
      } else {
        ds.Cancel();
      }
      EXPECT_EQ(ds.State(), vcl::dsBrowse);
      EXPECT_EQ(Names(ds), post ? c.Posted : "ABCDE");
      EXPECT_EQ(Current(ds), post ? "N" : c.AfterCancel);
    }
  }
}

TEST(DataSetProtocol, FilterSkipsRejectedRecordsBothWays) {
  TEventLog log;
  TVectorDataSet ds(dbtest::FiveRows());
  struct TOver25 {
    void Filter(vcl::TDataSet* D, bool& Accept) {
      EXPECT_EQ(D->State(), vcl::dsFilter);
      Accept = D->FieldByName(u"Amount").AsFloat() > 25 && D->FieldByName(u"Name").AsString() != u"D";
    }
  } f;
  ds.OnFilterRecord = {&f, &TOver25::Filter};
  ds.Open();
  log.Attach(ds);
  ds.SetFiltered(true);
  EXPECT_EQ(log.Lines, (Events{"BeforeScroll:Browse", "AfterScroll:Browse"}));
  log.Lines.clear();
  std::string seen, back;
  for (ds.First(); !ds.Eof(); ds.Next()) seen += Current(ds);
  for (ds.Last(); !ds.Bof(); ds.Prior()) back += Current(ds);
  EXPECT_EQ(seen, "CE");
  EXPECT_EQ(back, "EC");
  EXPECT_FALSE(ds.Locate(u"Name", vcl::Variant(u"A"), 0));
  ds.SetFiltered(false);
  EXPECT_EQ(Current(ds), "A");
}

TEST(DataSetProtocol, BookmarksIdentifyRecordsUntilTheyGo) {
  TVectorDataSet ds(dbtest::FiveRows());
  ds.Open();
  ds.Next();
  const vcl::TBookmark b = ds.GetBookmark();
  ds.Last();
  const vcl::TBookmark e = ds.Bookmark();
  EXPECT_EQ(b.size(), sizeof(Integer));
  EXPECT_LT(ds.CompareBookmarks(b, e), 0);
  EXPECT_GT(ds.CompareBookmarks(e, b), 0);
  EXPECT_EQ(ds.CompareBookmarks(b, b), 0);
  ds.GotoBookmark(b);
  EXPECT_EQ(Current(ds), "B");
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(b));
  EXPECT_THROW(ds.GotoBookmark(b), vcl::EDatabaseError);
  EXPECT_EQ(Current(ds), "C");  // the failed move left the window as it was
  ds.Append();
  EXPECT_TRUE(ds.GetBookmark().empty());  // a new record has no bookmark yet
  ds.Cancel();
}

// ---- calculated and lookup fields

struct TCalc {
  int Calls = 0;
  void Calc(vcl::TDataSet* D) {
    ++Calls;
    EXPECT_EQ(D->State(), vcl::dsCalcFields);
    D->FieldByName(u"Double").SetAsFloat(D->FieldByName(u"Amount").AsFloat() * 2);
  }
};

/// Persistent fields: the three data fields, a calculated "Double" and a lookup "Code" into Codes.
void AddFields(vcl::TDataSet& ADataSet, vcl::TDataSet* ACodes) {
  for (auto [name, type] : {std::pair{u"Id", vcl::ftInteger}, {u"Name", vcl::ftWideString}, {u"Amount", vcl::ftFloat}}) {
    vcl::TField* f = vcl::CreateFieldOfType(type, &ADataSet);
    f->SetFieldName(name);
    if (type == vcl::ftWideString) f->SetSize(20);
    f->SetDataSet(&ADataSet);
  }
  auto* d = new vcl::TFloatField(&ADataSet);
  d->SetFieldName(u"Double");
  d->SetFieldKind(vcl::fkCalculated);
  d->SetDataSet(&ADataSet);
  if (!ACodes) return;
  auto* code = new vcl::TWideStringField(&ADataSet);
  code->SetFieldName(u"Code");
  code->SetSize(10);
  code->SetFieldKind(vcl::fkLookup);
  code->SetLookupDataSet(ACodes);
  code->SetKeyFields(u"Name");
  code->SetLookupKeyFields(u"Key");
  code->SetLookupResultField(u"Code");
  code->SetDataSet(&ADataSet);
}

TEST(DataSetFields, BindingNumbersFieldsAndLaysOutTheCalculatedArea) {
  TDataSet codes;
  TVectorDataSet ds(dbtest::FiveRows());
  AddFields(ds, &codes);
  ds.Open();
  EXPECT_FALSE(ds.DefaultFields());
  EXPECT_EQ(ds.FieldByName(u"Id").FieldNo(), 1);
  EXPECT_EQ(ds.FieldByName(u"Amount").FieldNo(), 3);
  EXPECT_EQ(ds.FieldByName(u"Double").FieldNo(), -1);
  EXPECT_EQ(ds.FieldByName(u"Double").Offset(), 0);
  EXPECT_EQ(ds.FieldByName(u"Code").Offset(), 9);         // after the 8 bytes and flag of Double
  EXPECT_EQ(ds.CalcFieldsSize(), 9 + 22 + 1);               // Code: 11 UTF-16 units and a flag
  ds.Close();
  EXPECT_EQ(ds.FieldCount(), 5);  // persistent fields stay
  EXPECT_EQ(ds.FieldByName(u"Id").FieldNo(), 0);

  // A data field without definition cannot be bound.
  TVectorDataSet bad;
  auto* f = new vcl::TIntegerField(&bad);
  f->SetFieldName(u"Missing");
  f->SetDataSet(&bad);
  EXPECT_THROW(bad.Open(), vcl::EDatabaseError);
  EXPECT_FALSE(bad.Active());

  // Child definitions are numbered after their parent and named "parent.child".
  TDataSet nested;
  nested.FieldDefs().Add(u"A", vcl::ftInteger);
  vcl::TFieldDef& adt = nested.FieldDefs().Add(u"Addr", vcl::ftADT);
  adt.ChildDefs().Add(u"Street", vcl::ftWideString, 30);
  adt.ChildDefs().Add(u"Zip", vcl::ftInteger);
  nested.FieldDefs().Add(u"B", vcl::ftInteger);
  nested.Open();
  EXPECT_EQ(nested.FieldCount(), 5) << "the structured field and its two members";
  EXPECT_EQ(nested.FieldByName(u"Addr.Zip").FieldNo(), 4);
  EXPECT_EQ(nested.FieldByName(u"B").FieldNo(), 5);
  // The structured field holds its members; they know their parent and show their own name.
  auto* addr = dynamic_cast<vcl::TADTField*>(&nested.FieldByName(u"Addr"));
  ASSERT_NE(addr, nullptr);
  EXPECT_EQ(addr->Index(), 1);
  ASSERT_EQ(addr->FieldCount(), 2);
  vcl::TField& zip = nested.FieldByName(u"Addr.Zip");
  EXPECT_EQ(addr->Fields(1), &zip);
  EXPECT_EQ(zip.ParentField(), addr);
  EXPECT_EQ(zip.FullName(), u"Addr.Zip");
  EXPECT_EQ(zip.DisplayName(), u"Addr.Zip") << "the full name while the dataset shows no objects";
  EXPECT_EQ(addr->ParentField(), nullptr);
  nested.Append();
  EXPECT_TRUE(addr->IsNull()) << "null while every member is";
  nested.FieldByName(u"Addr.Street").SetAsString(u"Main");
  EXPECT_FALSE(addr->IsNull());
  nested.Post();
  EXPECT_EQ(nested.FieldByName(u"Addr.Street").AsString(), u"Main");
  EXPECT_EQ(addr->DisplayText(), u"(ADT)");
  EXPECT_THROW(nested.SetObjectView(true), vcl::EDatabaseError) << "only while closed";
  nested.Close();
  nested.SetObjectView(true);
  EXPECT_TRUE(nested.ObjectView());
  nested.Open();
  EXPECT_EQ(nested.FieldByName(u"Addr.Zip").DisplayName(), u"Zip") << "the member's own name under its parent";
}

TEST(DataSetFields, CalculatedAndLookupValuesFollowEveryRecord) {
  TDataSet codes;
  codes.FieldDefs().Add(u"Key", vcl::ftWideString, 5);
  codes.FieldDefs().Add(u"Code", vcl::ftWideString, 10);
  codes.Open();
  codes.AppendRecord({u"B", u"bee"});
  codes.AppendRecord({u"D", u"dee"});

  TVectorDataSet ds(dbtest::FiveRows());
  AddFields(ds, &codes);
  TCalc calc;
  ds.OnCalcFields = {&calc, &TCalc::Calc};
  ds.Open();
  std::vector<std::string> seen;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    const String code = ds.FieldByName(u"Code").IsNull() ? u"-" : ds.FieldByName(u"Code").AsString();
    seen.push_back(Current(ds) + std::to_string(static_cast<int>(ds.FieldByName(u"Double").AsFloat())) +
                   std::string(code.begin(), code.end()));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A20-", "B40bee", "C60-", "D80dee", "E100-"}));
  EXPECT_GE(calc.Calls, 5);

  // Editing a data field recomputes the calculated ones at once (AutoCalcFields).
  ds.First();
  ds.Edit();
  ds.FieldByName(u"Amount").SetAsFloat(7);
  EXPECT_EQ(ds.FieldByName(u"Double").AsFloat(), 14);
  ds.FieldByName(u"Name").SetAsString(u"D");
  EXPECT_EQ(ds.FieldByName(u"Code").AsString(), u"dee");
  // A calculated field cannot be written outside the calculation by a data write.
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName(u"Double").AsFloat(), 20);
  // The codes dataset did not move while it was looked up.
  EXPECT_EQ(codes.RecNo(), 2);
}

TEST(DataSetFields, ValidateAndChangeSeeTheNewValue) {
  TVectorDataSet ds(dbtest::FiveRows());
  ds.Open();
  struct THandlers {
    std::vector<std::string> Log;
    void Validate(vcl::TField* F) {
      const String v = F->AsString();
      Log.push_back("validate " + std::string(v.begin(), v.end()));
      if (v == u"bad") throw vcl::EDatabaseError(u"refused");
    }
    void Change(vcl::TField* F) {
      const String v = F->AsString();
      Log.push_back("change " + std::string(v.begin(), v.end()));
    }
  } h;
  vcl::TField& name = ds.FieldByName(u"Name");
  name.OnValidate = {&h, &THandlers::Validate};
  name.OnChange = {&h, &THandlers::Change};
  ds.Edit();
  name.SetAsString(u"ok");
  EXPECT_THROW(name.SetAsString(u"bad"), vcl::EDatabaseError);
  EXPECT_EQ(name.AsString(), u"ok");
  EXPECT_TRUE(ds.Modified());
  EXPECT_EQ(h.Log, (std::vector<std::string>{"validate ok", "change ok", "validate bad"}));
  ds.Cancel();
}

// ---- controls and events by name

TEST(DataSetEvents, DisableControlsNestsAndReportsOnce) {
  TVectorDataSet ds(dbtest::FiveRows());
  vcl::TDataSource src;
  src.SetDataSet(&ds);
  struct TCount {
    int Changes = 0;
    void Data(vcl::TObject*, vcl::TField*) { ++Changes; }
  } count;
  src.OnDataChange = {&count, &TCount::Data};
  ds.Open();
  count.Changes = 0;
  ds.DisableControls();
  ds.DisableControls();
  EXPECT_TRUE(ds.ControlsDisabled());
  ds.Next();
  ds.Next();
  ds.EnableControls();
  EXPECT_EQ(count.Changes, 0);
  ds.EnableControls();
  EXPECT_FALSE(ds.ControlsDisabled());
  EXPECT_EQ(count.Changes, 1);  // one dataset change for everything meanwhile
}

// The one event links hear while controls are disabled: that they are, and that they are no more.
TEST(DataSetEvents, LinksHearTheDisabledStateAtTheOutermostCallsOnly) {
  struct TLoggingLink : vcl::TDataLink {
    std::vector<std::string> Log;
    void DataEvent(vcl::TDataEvent AEvent, vcl::NativeInt AInfo) override {
      if (AEvent == vcl::deDisabledStateChange) Log.push_back(AInfo ? "enabled" : "disabled");
      else if (AEvent == vcl::deDataSetChange) Log.push_back("change");
      vcl::TDataLink::DataEvent(AEvent, AInfo);
    }
  };
  TVectorDataSet ds(dbtest::FiveRows());
  vcl::TDataSource src;
  src.SetDataSet(&ds);
  TLoggingLink link;
  link.SetDataSource(&src);
  ds.Open();
  link.Log.clear();
  ds.EnableControls();  // not disabled: nothing to end
  EXPECT_TRUE(link.Log.empty());
  ds.DisableControls();
  ds.DisableControls();
  ds.Next();
  ds.EnableControls();
  EXPECT_EQ(link.Log, std::vector<std::string>{"disabled"});
  ds.EnableControls();
  EXPECT_EQ(link.Log, (std::vector<std::string>{"disabled", "enabled", "change"}))
      << "enabled before the change, so links resolve their fields before they refresh";
  ds.EnableControls();
  EXPECT_EQ(link.Log.size(), 3u) << "an unmatched call changes nothing";
}

TEST(DataSetEvents, HandlersAreCopiedByName) {
  TEventLog log;
  TVectorDataSet source(dbtest::FiveRows());
  log.Attach(source);
  TDataSet target;
  target.FieldDefs().Add(u"N", vcl::ftInteger);
  int copied = 0;
  for (const char16_t* name : {u"BeforeOpen", u"AfterOpen", u"AfterScroll", u"BeforeInsert", u"OnNewRecord"}) {
    vcl::PPropInfo p = vcl::GetPropInfo(&source, name);
    ASSERT_NE(p, nullptr);
    vcl::SetMethodProp(target, vcl::GetPropInfo(&target, name), vcl::GetMethodProp(source, p));
    ++copied;
  }
  EXPECT_EQ(copied, 5);
  target.Open();
  target.Append();
  EXPECT_EQ(log.Lines, (Events{"BeforeOpen:Inactive", "AfterOpen:Browse", "BeforeInsert:Browse",
                               "OnNewRecord:Insert", "AfterScroll:Insert"}));
  EXPECT_TRUE(vcl::GetPropInfo(&target, u"OnCalcFields") != nullptr);
  EXPECT_TRUE(vcl::GetPropInfo(&target, u"OnFilterRecord") != nullptr);
}

// The form that owns a dataset may be closed for good from one of the dataset's After handlers
// (the record deleted or added ends the dialog). The dataset goes with the form; the step that ran
// the handler touches nothing of it afterwards and tells no further event.
struct TOwnerFreer : vcl::TObject {
  vcl::TComponent* Owner = nullptr;
  int Freed = 0, Scrolled = 0;
  void Free(TDataSet*) {
    ++Freed;
    delete Owner;
    Owner = nullptr;
  }
  void Scroll(TDataSet*) { ++Scrolled; }
  /// A dataset of the numbers 1, 2, 3 owned by a new Owner.
  TDataSet* OwnedNumbers() {
    Owner = new vcl::TComponent(nullptr);
    auto* ds = new TDataSet(Owner);
    Numbers(*ds, {1, 2, 3});
    return ds;
  }
};

TEST(DataSet, AnAfterHandlerThatFreesTheDatasetsOwnerEndsTheStepThere) {
  struct TCase {
    const char* What;
    vcl::TDataSetNotifyEvent TDataSet::*Event;
    std::function<void(TDataSet&)> Act;
  };
  const TCase cases[] = {
      {"Delete, AfterDelete", &TDataSet::AfterDelete, [](TDataSet& D) { D.Delete(); }},
      {"Append, AfterInsert", &TDataSet::AfterInsert, [](TDataSet& D) { D.Append(); }},
      {"Insert, AfterInsert", &TDataSet::AfterInsert, [](TDataSet& D) { D.Insert(); }},
      {"Open, AfterOpen", &TDataSet::AfterOpen,
       [](TDataSet& D) {
         D.Close();
         D.Open();
       }},
      {"Close, AfterClose", &TDataSet::AfterClose, [](TDataSet& ADataSet) { ADataSet.Close(); }},
      // Steps that first post the record being edited.
      {"Append posting, AfterPost", &TDataSet::AfterPost,
       [](TDataSet& ADataSet) {
         ADataSet.Edit();
         ADataSet.Fields(0).SetAsInteger(9);
         ADataSet.Append();
       }},
      {"Next posting, AfterPost", &TDataSet::AfterPost,
       [](TDataSet& ADataSet) {
         ADataSet.Edit();
         ADataSet.Fields(0).SetAsInteger(9);
         ADataSet.Next();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TOwnerFreer freer;
    TDataSet* ds = freer.OwnedNumbers();
    ds->*c.Event = vcl::TDataSetNotifyEvent(&freer, &TOwnerFreer::Free);
    ds->AfterScroll = vcl::TDataSetNotifyEvent(&freer, &TOwnerFreer::Scroll);
    c.Act(*ds);
    EXPECT_EQ(freer.Freed, 1);
    EXPECT_EQ(freer.Owner, nullptr);
    EXPECT_EQ(freer.Scrolled, 0) << "no scroll is told of a freed dataset";
  }
}

// A Before handler may free the dataset (its form closed for good: the user's step is refused so).
// The step it was to precede is given up as when the handler aborts it: EAbort reaches the caller,
// nothing of the freed dataset is touched on the way and no After handler is told.
TEST(DataSet, ABeforeHandlerThatFreesTheDatasetsOwnerGivesUpTheStep) {
  using TEvent = vcl::TDataSetNotifyEvent TDataSet::*;
  struct TCase {
    const char* What;
    TEvent Event;
    std::function<void(TDataSet&)> Prepare;
    std::function<void(TDataSet&)> Act;
  };
  const auto none = [](TDataSet&) {};
  const auto edited = [](TDataSet& AData) {
    AData.SetRecNo(2);
    AData.Edit();
    AData.Fields(0).SetAsInteger(20);
  };
  const TCase cases[] = {
      {"Close, BeforeClose", &TDataSet::BeforeClose, none, [](TDataSet& AData) { AData.Close(); }},
      {"Open, BeforeOpen", &TDataSet::BeforeOpen, [](TDataSet& AData) { AData.Close(); },
       [](TDataSet& AData) { AData.Open(); }},
      {"First, BeforeScroll", &TDataSet::BeforeScroll, none, [](TDataSet& AData) { AData.First(); }},
      {"Last, BeforeScroll", &TDataSet::BeforeScroll, none, [](TDataSet& AData) { AData.Last(); }},
      {"Next, BeforeScroll", &TDataSet::BeforeScroll, [](TDataSet& AData) { AData.First(); },
       [](TDataSet& AData) { AData.Next(); }},
      {"Prior, BeforeScroll", &TDataSet::BeforeScroll, none, [](TDataSet& AData) { AData.Prior(); }},
      {"SetRecNo, BeforeScroll", &TDataSet::BeforeScroll, none, [](TDataSet& AData) { AData.SetRecNo(1); }},
      {"GotoBookmark, BeforeScroll", &TDataSet::BeforeScroll, none,
       [](TDataSet& AData) {
         const vcl::TBookmark b = AData.GetBookmark();
         AData.GotoBookmark(b);
       }},
      {"Locate, BeforeScroll", &TDataSet::BeforeScroll, none,
       [](TDataSet& AData) { AData.Locate(u"N", vcl::Variant(1), 0); }},
      {"GotoKey, BeforeScroll", &TDataSet::BeforeScroll,
       [](TDataSet& AData) {
         AData.SetKey();
         AData.Fields(0).SetAsInteger(2);
       },
       [](TDataSet& AData) { AData.GotoKey(); }},
      {"Append, BeforeInsert", &TDataSet::BeforeInsert, none, [](TDataSet& AData) { AData.Append(); }},
      {"Insert, BeforeScroll", &TDataSet::BeforeScroll, none, [](TDataSet& AData) { AData.Insert(); }},
      {"Edit, BeforeEdit", &TDataSet::BeforeEdit, none, [](TDataSet& AData) { AData.Edit(); }},
      {"Post, BeforePost", &TDataSet::BeforePost, edited, [](TDataSet& AData) { AData.Post(); }},
      {"Next past an edit, BeforePost", &TDataSet::BeforePost, edited, [](TDataSet& AData) { AData.Next(); }},
      {"AppendRecord, BeforePost", &TDataSet::BeforePost, none,
       [](TDataSet& AData) { AData.AppendRecord({vcl::Variant(9)}); }},
      // the new record's AfterInsert comes before its values and its post
      {"InsertRecord, AfterInsert", &TDataSet::AfterInsert, none,
       [](TDataSet& AData) { AData.InsertRecord({vcl::Variant(9)}); }},
      {"Cancel, BeforeCancel", &TDataSet::BeforeCancel, edited, [](TDataSet& AData) { AData.Cancel(); }},
      {"Delete, BeforeDelete", &TDataSet::BeforeDelete, none, [](TDataSet& AData) { AData.Delete(); }},
      {"Delete, BeforeScroll", &TDataSet::BeforeScroll, none, [](TDataSet& AData) { AData.Delete(); }},
      {"Refresh, BeforeRefresh", &TDataSet::BeforeRefresh, none, [](TDataSet& AData) { AData.Refresh(); }},
  };
  struct TFreer : TOwnerFreer {
    int ToldAfterwards = 0;
    void After(TDataSet*) { ToldAfterwards += Freed; }
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFreer freer;
    TDataSet* ds = freer.OwnedNumbers();
    c.Prepare(*ds);
    for (TEvent after : {&TDataSet::AfterOpen, &TDataSet::AfterClose, &TDataSet::AfterInsert,
                         &TDataSet::AfterEdit, &TDataSet::AfterPost, &TDataSet::AfterCancel,
                         &TDataSet::AfterDelete, &TDataSet::AfterScroll, &TDataSet::AfterRefresh})
      ds->*after = vcl::TDataSetNotifyEvent(&freer, &TFreer::After);
    ds->*c.Event = vcl::TDataSetNotifyEvent(&freer, &TFreer::Free);
    EXPECT_THROW(c.Act(*ds), vcl::EAbort);
    EXPECT_EQ(freer.Freed, 1);
    EXPECT_EQ(freer.Owner, nullptr);
    EXPECT_EQ(freer.ToldAfterwards, 0) << "no After handler is told of a freed dataset";
  }
}

// A post the source refuses goes to OnPostError, which may close the form that owns the dataset for
// good and still ask for another try: nothing is tried again on the freed dataset, the post is given
// up with EAbort.
TEST(DataSet, APostErrorHandlerThatFreesTheDatasetsOwnerEndsThePost) {
  struct TRefusing : TDataSet {
    using TDataSet::TDataSet;
    void InternalPost() override { throw vcl::EDatabaseError(u"refused"); }
  };
  struct TFreer : TOwnerFreer {
    void Error(TDataSet*, vcl::EDatabaseError&, vcl::TDataAction& AAction) {
      Free(nullptr);
      AAction = vcl::daRetry;
    }
  } freer;
  freer.Owner = new vcl::TComponent(nullptr);
  auto* ds = new TRefusing(freer.Owner);
  Numbers(*ds, {});
  ds->Append();
  ds->Fields(0).SetAsInteger(1);
  ds->OnPostError = {&freer, &TFreer::Error};
  EXPECT_THROW(ds->Post(), vcl::EAbort);
  EXPECT_EQ(freer.Freed, 1);
}

// Handlers that a step runs before it goes on besides the Before events: a field's OnValidate and
// OnChange as a value is written, OnNewRecord, and the controls writing their pending values (the
// source's OnUpdateData) before a post. One that frees the dataset's owner gives the step up just
// the same.
TEST(DataSet, AFieldOrControlHandlerThatFreesTheDatasetsOwnerGivesUpTheStep) {
  struct TFreer : TOwnerFreer {
    void Field(vcl::TField*) { Free(nullptr); }
    void Source(vcl::TObject*) { Free(nullptr); }
  };
  struct TCase {
    const char* What;
    std::function<void(TDataSet&, vcl::TDataSource&, TFreer&)> Arm;
    std::function<void(TDataSet&)> Act;
  };
  const auto writeField = [](TDataSet& AData) { AData.Fields(0).SetAsInteger(5); };
  const auto onUpdateData = [](TDataSet&, vcl::TDataSource& ASource, TFreer& AFreer) {
    ASource.OnUpdateData = {&AFreer, &TFreer::Source};
  };
  const TCase cases[] = {
      {"a value written, OnValidate",
       [](TDataSet& AData, vcl::TDataSource&, TFreer& AFreer) {
         AData.Fields(0).OnValidate = {&AFreer, &TFreer::Field};
       },
       writeField},
      {"a value written, OnChange",
       [](TDataSet& AData, vcl::TDataSource&, TFreer& AFreer) {
         AData.Fields(0).OnChange = {&AFreer, &TFreer::Field};
       },
       writeField},
      {"Append, OnNewRecord",
       [](TDataSet& AData, vcl::TDataSource&, TFreer& AFreer) {
         AData.Cancel();
         AData.OnNewRecord = {&AFreer, &TFreer::Free};
       },
       [](TDataSet& AData) { AData.Append(); }},
      {"Post, the controls' values written", onUpdateData, [](TDataSet& AData) { AData.Post(); }},
      {"Next past an edit, the controls' values written", onUpdateData,
       [](TDataSet& AData) { AData.Next(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFreer freer;
    TDataSet* ds = freer.OwnedNumbers();
    auto* source = new vcl::TDataSource(freer.Owner);
    source->SetDataSet(ds);
    ds->First();
    ds->Edit();
    ds->Fields(1).SetAsString(u"x");
    c.Arm(*ds, *source, freer);
    EXPECT_THROW(c.Act(*ds), vcl::EAbort);
    EXPECT_EQ(freer.Freed, 1);
    EXPECT_EQ(freer.Owner, nullptr);
  }
}

}  // namespace

namespace {

// A persistent field may be owned by the form while its dataset lives elsewhere: the field's
// OnValidate that closes the form for good frees only the field. The value is not written for the
// field that is gone (EAbort), and the dataset goes on as it was: still editing, the other fields
// written and posted.
TEST(DataSet, AnOnValidateThatFreesOnlyTheFieldGivesUpItsWrite) {
  const std::function<void(vcl::TField&)> writes[] = {
      [](vcl::TField& AField) { AField.SetAsInteger(5); },
      [](vcl::TField& AField) { AField.SetAsString(u"5"); },
      [](vcl::TField& AField) { AField.Clear(); },
  };
  for (const auto& write : writes) {
    TOwnerFreer freer;
    freer.Owner = new vcl::TComponent(nullptr);
    TDataSet ds;
    auto* n = new vcl::TIntegerField(freer.Owner);
    n->SetFieldName(u"N");
    n->SetDataSet(&ds);
    auto* s = new vcl::TStringField(&ds);
    s->SetFieldName(u"S");
    s->SetSize(10);
    s->SetDataSet(&ds);
    Numbers(ds, {1});
    struct TFieldFreer : vcl::TObject {
      TOwnerFreer* Freer;
      void Validate(vcl::TField*) { Freer->Free(nullptr); }
    } fieldFreer;
    fieldFreer.Freer = &freer;
    n->OnValidate = {&fieldFreer, &TFieldFreer::Validate};
    ds.Edit();
    EXPECT_THROW(write(*n), vcl::EAbort);
    EXPECT_EQ(freer.Owner, nullptr);
    EXPECT_EQ(ds.FindField(u"N"), nullptr);
    EXPECT_EQ(ds.State(), vcl::dsEdit);
    ds.FieldByName(u"S").SetAsString(u"kept");
    ds.Post();
    EXPECT_EQ(ds.FieldByName(u"S").AsString(), u"kept");
  }
}

// A calculation or filter handler may free the dataset (its form closed for good) while the dataset
// reads records for a step: the read is given up with EAbort, nothing of the freed dataset is touched
// on the way out and no After handler is told.
TEST(DataSet, ACalculationOrFilterHandlerThatFreesTheDatasetsOwnerGivesUpTheRead) {
  struct TFreer : TOwnerFreer {
    int Armed = 0;  // the handler's call that frees, counted from 1; 0: none
    int ToldAfterwards = 0;
    void Step() {
      if (Armed > 0 && --Armed == 0) Free(nullptr);
    }
    void Calc(TDataSet*) { Step(); }
    void Filter(TDataSet*, bool& AAccept) {
      AAccept = true;
      Step();
    }
    void After(TDataSet*) { ToldAfterwards += Freed; }
  };
  struct TCase {
    const char* What;
    std::function<void(TDataSet&)> Act;
    bool KeepsRecordsClosed = false;  // the in-memory dataset's records go with its close
  };
  const TCase cases[] = {
      {"Open",
       [](TDataSet& AData) {
         AData.Close();
         AData.Open();
       },
       true},
      {"Next", [](TDataSet& AData) { AData.Next(); }},
      {"Prior", [](TDataSet& AData) { AData.Prior(); }},
      {"First", [](TDataSet& AData) { AData.First(); }},
      {"Last", [](TDataSet& AData) { AData.Last(); }},
      {"SetRecNo", [](TDataSet& AData) { AData.SetRecNo(3); }},
      {"GotoBookmark",
       [](TDataSet& AData) {
         const vcl::TBookmark b = AData.GetBookmark();
         AData.GotoBookmark(b);
       }},
      {"Locate", [](TDataSet& AData) { AData.Locate(AData.Fields(0).FieldName(), vcl::Variant(3), 0); }},
      {"Refresh", [](TDataSet& AData) { AData.Refresh(); }},
      {"Delete", [](TDataSet& AData) { AData.Delete(); }},
      {"Append", [](TDataSet& AData) { AData.Append(); }},
      {"Post",
       [](TDataSet& AData) {
         AData.Edit();
         AData.Fields(1).SetAsString(u"x");
         AData.Post();
       }},
  };
  for (const bool vector : {false, true})
    for (const bool filter : {false, true})
      for (const TCase& c : cases) {
        if (c.KeepsRecordsClosed && !vector) continue;
        SCOPED_TRACE(std::string(vector ? "a descendant, " : "in memory, ") +
                     (filter ? "OnFilterRecord, " : "OnCalcFields, ") + c.What);
        TFreer freer;
        freer.Owner = new vcl::TComponent(nullptr);
        TDataSet* ds = nullptr;
        if (vector) {
          ds = new TVectorDataSet(dbtest::FiveRows(), freer.Owner);
          AddFields(*ds, nullptr);
          ds->Open();
        } else {
          ds = new TDataSet(freer.Owner);
          for (auto [name, type] : {std::pair{u"N", vcl::ftInteger}, {u"S", vcl::ftString}, {u"C", vcl::ftInteger}}) {
            vcl::TField* field = vcl::CreateFieldOfType(type, ds);
            field->SetFieldName(name);
            if (type == vcl::ftString) field->SetSize(10);
            if (field->FieldName() == u"C") field->SetFieldKind(vcl::fkCalculated);
            field->SetDataSet(ds);
          }
          Numbers(*ds, {1, 2, 3});
        }
        if (filter) {
          ds->OnFilterRecord = {&freer, &TFreer::Filter};
          ds->SetFiltered(true);
        } else {
          ds->OnCalcFields = {&freer, &TFreer::Calc};
        }
        ds->SetRecNo(2);
        for (auto after : {&TDataSet::AfterOpen, &TDataSet::AfterClose, &TDataSet::AfterInsert, &TDataSet::AfterPost,
                           &TDataSet::AfterDelete, &TDataSet::AfterScroll, &TDataSet::AfterRefresh})
          ds->*after = vcl::TDataSetNotifyEvent(&freer, &TFreer::After);
        freer.Armed = 1;
        EXPECT_THROW(c.Act(*ds), vcl::EAbort);
        EXPECT_EQ(freer.Freed, 1);
        EXPECT_EQ(freer.Owner, nullptr);
        EXPECT_EQ(freer.ToldAfterwards, 0) << "no After handler is told of a freed dataset";
        if (freer.Owner) delete freer.Owner;
      }
}

// A lookup field reads the lookup dataset for every record read, and that dataset's own handlers run
// there: one that frees the dataset being read (its form closed for good) gives up the read just the
// same, and the lookup field that went with it is left alone.
TEST(DataSet, ALookupDatasetsHandlerThatFreesTheDatasetGivesUpTheRead) {
  const std::function<void(TDataSet&)> acts[] = {
      [](TDataSet& AData) { AData.Next(); },
      [](TDataSet& AData) { AData.Last(); },
      [](TDataSet& AData) { AData.Refresh(); },
  };
  for (const auto& act : acts) {
    TDataSet codes;
    codes.FieldDefs().Add(u"Key", vcl::ftWideString, 5);
    codes.FieldDefs().Add(u"Code", vcl::ftWideString, 10);
    codes.Open();
    codes.AppendRecord({u"B", u"bee"});
    TOwnerFreer freer;
    freer.Owner = new vcl::TComponent(nullptr);
    auto* ds = new TVectorDataSet(dbtest::FiveRows(), freer.Owner);
    AddFields(*ds, &codes);
    ds->Open();
    struct TFilter {
      TOwnerFreer* Freer;
      bool Armed = false;
      void Filter(TDataSet*, bool& AAccept) {
        AAccept = true;
        if (std::exchange(Armed, false)) Freer->Free(nullptr);
      }
    } filter{&freer};
    codes.OnFilterRecord = {&filter, &TFilter::Filter};
    codes.SetFiltered(true);
    filter.Armed = true;
    EXPECT_THROW(act(*ds), vcl::EAbort);
    EXPECT_EQ(freer.Owner, nullptr);
    EXPECT_EQ(codes.RecordCount(), 1) << "the lookup dataset goes on";
    codes.SetFiltered(false);
  }
}

}  // namespace
