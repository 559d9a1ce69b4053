// The in-memory table: record layout, ids and bookmarks, auto-increment, editing and navigation,
// filtering, calculated fields, blob streams and the structure operations.
#include "memdata/RxMemDS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>

#include "FormCloser.h"
#include "base/Streams.h"
#include "datasets/DBLinks.h"

namespace {

using namespace vcl;
using cmpl::TRxMemoryData;

/// A persistent field of AType named AName, of AKind, in ADataSet.
TField* AddField(TDataSet& ADataSet, TFieldType AType, const String& AName, TFieldKind AKind = fkData) {
  TField* f = CreateFieldOfType(AType, &ADataSet);
  f->SetFieldName(AName);
  f->SetFieldKind(AKind);
  f->SetDataSet(&ADataSet);
  return f;
}

Integer IdOf(const TBookmark& AB) {
  Integer id;
  std::memcpy(&id, AB.data(), 4);
  return id;
}

/// A table with an integer "N" and a text "S" of 10 characters.
struct TTable : ::testing::Test {
  TRxMemoryData md;
  void SetUp() override {
    md.FieldDefs().Add(u"N", ftInteger);
    md.FieldDefs().Add(u"S", ftString, 10);
    md.Open();
  }
  void Add(Integer AN, const String& AS) { md.AppendRecord({Variant(AN), Variant(AS)}); }
  std::vector<Integer> Ns() {
    std::vector<Integer> out;
    for (md.First(); !md.Eof(); md.Next()) out.push_back(md.FieldByName(u"N").AsInteger());
    return out;
  }
};

TEST(RxMemDSLayout, RecordSizeAndOffsetsFollowTheDefinitions) {
  TRxMemoryData md;
  md.FieldDefs().Add(u"FileName", ftWideString, 100);
  md.FieldDefs().Add(u"Description", ftWideString, 100);
  md.Open();
  EXPECT_EQ(406, md.RecordSize());
  EXPECT_EQ(0, md.FieldDataOffset(1));
  EXPECT_EQ(203, md.FieldDataOffset(2));
  // data, no calculated area, id, flag, no blobs
  EXPECT_EQ(406 + 4 + 1, md.RecordBufferSize());
}

TEST(RxMemDSLayout, BlobsTakeNoRecordBytesAndAReferenceEachInTheBuffer) {
  TRxMemoryData md;
  md.FieldDefs().Add(u"A", ftSmallint);
  md.FieldDefs().Add(u"B", ftBlob);
  md.FieldDefs().Add(u"C", ftMemo);
  md.FieldDefs().Add(u"D", ftGuid);
  md.Open();
  EXPECT_EQ(3 + 40, md.RecordSize());
  EXPECT_EQ(-1, md.FieldDataOffset(2));
  EXPECT_EQ(3, md.FieldDataOffset(4));
  EXPECT_EQ(43 + 5 + 16, md.RecordBufferSize());
}

TEST(RxMemDSLayout, RecordOver65535BytesDoesNotOpen) {
  TRxMemoryData md;
  md.FieldDefs().Add(u"A", ftString, 40000);
  md.FieldDefs().Add(u"B", ftString, 30000);
  try {
    md.Open();
    FAIL() << "opened";
  } catch (const cmpl::ERxMemDSRecordSizeOverflow& e) {
    EXPECT_EQ(u"Byla překročena velikost paměti pro řádek datasetu (max. možná velikost 65535, aktuální velikost 70004).",
              e.Message());
  }
  EXPECT_FALSE(md.Active());
}

TEST(RxMemDSLayout, PersistentFieldOfUnacceptedTypeRefusesToOpen) {
  TRxMemoryData md;
  md.FieldDefs().Add(u"N", ftInteger);
  md.Open();  // default fields, freed again on close
  md.Close();
  md.FieldDefs().Clear();
  auto* f = CreateFieldOfType(ftTimeStamp, &md);
  f->SetFieldName(u"T");
  f->SetDataSet(&md);
  EXPECT_THROW(md.Open(), EDatabaseError);
  EXPECT_FALSE(md.Active());
  EXPECT_EQ(1, md.FieldCount());  // the failed open kept the persistent field
}

TEST(RxMemDSLayout, PersistentFieldsMakeTheDefinitionsAndSurviveClose) {
  TRxMemoryData md;
  auto* f = CreateFieldOfType(ftWideString, &md);
  f->SetFieldName(u"Name");
  f->SetSize(30);
  f->SetDataSet(&md);
  md.Open();
  md.AppendRecord({Variant(u"Žluťoučký")});
  EXPECT_EQ(u"Žluťoučký", md.FieldByName(u"Name").AsString());
  EXPECT_EQ(62, md.RecordSize() - 1);
  md.Close();
  EXPECT_EQ(1, md.FieldCount());
  md.Open();
  EXPECT_EQ(0, md.RecordCount());  // the records went with the close
}

TEST_F(TTable, IdsStartAtLowestPlusOneAndGrowByOne) {
  Add(1, u"a");
  EXPECT_EQ(-2147483647, IdOf(md.GetBookmark()));
  Add(2, u"b");
  EXPECT_EQ(-2147483646, IdOf(md.GetBookmark()));
}

// However the records go, the id of a removed record is never given again: its bookmark stays
// refused and never lands on a record appended later, also after the table was closed and opened.
TEST_F(TTable, ABookmarkOfARemovedRecordNeverNamesALaterRecord) {
  struct TCase {
    const char* Why;
    std::function<void(TRxMemoryData&)> Remove;
  } cases[] = {
      {"the last record deleted", [](TRxMemoryData& AMD) { AMD.Delete(); }},
      {"the table emptied", [](TRxMemoryData& AMD) { AMD.EmptyTable(); }},
      {"the table closed and opened",
       [](TRxMemoryData& AMD) {
         AMD.Close();
         AMD.Open();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    md.EmptyTable();
    Add(1, u"a");
    const TBookmark gone = md.GetBookmark();
    c.Remove(md);
    ASSERT_EQ(0, md.RecordCount());
    Add(2, u"b");
    EXPECT_GT(IdOf(md.GetBookmark()), IdOf(gone));
    EXPECT_FALSE(md.BookmarkValid(gone));
    EXPECT_THROW(md.GotoBookmark(gone), EDatabaseError);
    EXPECT_EQ(2, md.FieldByName(u"N").AsInteger());
  }
}

TEST_F(TTable, BookmarkOfADeletedRecordIsRefusedNotRead) {
  Add(1, u"a");
  const TBookmark first = md.GetBookmark();
  Add(2, u"b");
  const TBookmark second = md.GetBookmark();
  md.GotoBookmark(first);
  md.Delete();
  EXPECT_FALSE(md.BookmarkValid(first));
  EXPECT_TRUE(md.BookmarkValid(second));
  EXPECT_THROW(md.GotoBookmark(first), EDatabaseError);
  EXPECT_EQ(2, md.FieldByName(u"N").AsInteger());
  md.GotoBookmark(second);
  EXPECT_EQ(2, md.FieldByName(u"N").AsInteger());
  // A bookmark of another length (cut short, or another dataset's) is refused, not read past its end.
  md.GotoBookmark(second);
  for (const TBookmark& foreign : {TBookmark(second.begin(), second.begin() + 2), TBookmark(9, 0)}) {
    EXPECT_FALSE(md.BookmarkValid(foreign));
    EXPECT_THROW(md.GotoBookmark(foreign), EDatabaseError);
    EXPECT_EQ(2, md.FieldByName(u"N").AsInteger());
  }
}

TEST_F(TTable, BookmarksCompareByIdWithEmptyFirst) {
  Add(1, u"a");
  const TBookmark a = md.GetBookmark();
  Add(2, u"b");
  const TBookmark b = md.GetBookmark();
  EXPECT_LT(md.CompareBookmarks(a, b), 0);
  EXPECT_GT(md.CompareBookmarks(b, a), 0);
  EXPECT_EQ(0, md.CompareBookmarks(a, a));
  EXPECT_LT(md.CompareBookmarks({}, a), 0);
  EXPECT_EQ(0, md.CompareBookmarks({}, {}));
}

TEST_F(TTable, InsertGoesBeforeTheCurrentRecordAppendAtTheEnd) {
  Add(1, u"a");
  Add(3, u"c");
  md.First();
  md.Next();
  md.Insert();
  md.FieldByName(u"N").SetAsInteger(2);
  md.Post();
  EXPECT_EQ(2, md.FieldByName(u"N").AsInteger());
  EXPECT_EQ(2, md.RecNo());
  md.Append();
  md.FieldByName(u"N").SetAsInteger(4);
  md.Post();
  md.First();
  md.Insert();
  md.FieldByName(u"N").SetAsInteger(0);
  md.Post();
  EXPECT_EQ((std::vector<Integer>{0, 1, 2, 3, 4}), Ns());
  md.RecNo();
  md.SetRecNo(3);
  EXPECT_EQ(2, md.FieldByName(u"N").AsInteger());
  md.SetRecNo(99);  // ignored
  EXPECT_EQ(2, md.FieldByName(u"N").AsInteger());
}

// Moving by record number ends a pending record first, as every other move does: a modified one is
// posted into its own record, an unmodified insert is dropped; a closed table refuses the move.
TEST_F(TTable, SetRecNoPostsOrCancelsThePendingRecordFirst) {
  Add(1, u"a");
  Add(2, u"b");
  md.First();
  md.Edit();
  md.FieldByName(u"N").SetAsInteger(9);
  md.SetRecNo(2);
  EXPECT_EQ(dsBrowse, md.State());
  EXPECT_EQ((std::vector<Integer>{9, 2}), Ns());
  md.Insert();
  md.SetRecNo(99);  // out of range: no move, but the empty insert is gone
  EXPECT_EQ(dsBrowse, md.State());
  EXPECT_EQ(2, md.RecordCount());
  md.Close();
  EXPECT_THROW(md.SetRecNo(1), EDatabaseError);
}

// A control's window of records may grow or shrink while a record is pending (a grid resized), which
// reads other records: the post still stores the edit into the record being edited and a new record
// where it was inserted.
TEST_F(TTable, PostStoresThePendingRecordWhereItBelongsAfterTheWindowReadOthers) {
  struct TCase {
    const char* Why;
    std::function<void(TRxMemoryData&)> Start;
    std::vector<Integer> Expected;
  } cases[] = {
      {"an edit of the first record",
       [](TRxMemoryData& AMD) {
         AMD.First();
         AMD.Edit();
       },
       {9, 2, 3}},
      {"an insert before the second",
       [](TRxMemoryData& AMD) {
         AMD.First();
         AMD.Next();
         AMD.Insert();
       },
       {1, 9, 2, 3}},
      {"an edit of the last record",
       [](TRxMemoryData& AMD) {
         AMD.Last();
         AMD.Edit();
       },
       {1, 2, 9}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    md.EmptyTable();
    for (Integer n : {1, 2, 3}) Add(n, u"x");
    TDataSource source;
    source.SetDataSet(&md);
    TDataLink grid;
    grid.SetDataSource(&source);
    c.Start(md);
    grid.SetBufferCount(2);
    grid.SetBufferCount(5);
    md.FieldByName(u"N").SetAsInteger(9);
    md.Post();
    EXPECT_EQ(9, md.FieldByName(u"N").AsInteger());
    grid.SetDataSource(nullptr);
    EXPECT_EQ(c.Expected, Ns());
  }
}

TEST_F(TTable, EditCancelAndNullValues) {
  Add(1, u"abc");
  md.Edit();
  md.FieldByName(u"S").SetAsString(u"xyz");
  md.FieldByName(u"N").Clear();
  md.Cancel();
  EXPECT_EQ(u"abc", md.FieldByName(u"S").AsString());
  md.Edit();
  md.FieldByName(u"N").Clear();
  md.Post();
  EXPECT_TRUE(md.FieldByName(u"N").IsNull());
  EXPECT_FALSE(md.FieldByName(u"S").IsNull());
  EXPECT_THROW(md.FieldByName(u"S").SetAsString(u"q"), EDatabaseError);  // browse state
}

TEST_F(TTable, ReadOnlyFieldRefusesWrites) {
  md.FieldByName(u"S").SetReadOnly(true);
  md.Append();
  try {
    md.FieldByName(u"S").SetAsString(u"x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(String::npos, e.Message().find(u"Field 'S' cannot be modified"));
  }
  md.Cancel();
}

TEST(RxMemDSAutoInc, NumbersNewRecordsAndRestartsOnClose) {
  TRxMemoryData md;
  md.FieldDefs().Add(u"Id", ftAutoInc);
  md.FieldDefs().Add(u"S", ftString, 5);
  md.Open();
  for (int i = 0; i < 3; ++i) {
    md.Append();
    md.FieldByName(u"Id").SetAsInteger(100);  // overwritten by the numbering
    md.FieldByName(u"S").SetAsString(u"x");
    md.Post();
    EXPECT_EQ(i + 1, md.FieldByName(u"Id").AsInteger());
  }
  md.AppendRecord({Variant(77), Variant(u"y")});
  EXPECT_EQ(4, md.FieldByName(u"Id").AsInteger());
  md.Close();
  md.Open();
  md.AppendRecord({Variant(), Variant(u"z")});
  EXPECT_EQ(1, md.FieldByName(u"Id").AsInteger());
}

struct TFilterAll {
  int Calls = 0;
  void Filter(TDataSet*, bool& Accept) {
    ++Calls;
    Accept = false;
  }
};

struct TOddOnly {
  void Filter(TDataSet* D, bool& Accept) { Accept = D->FieldByName(u"N").AsInteger() % 2 == 1; }
};

TEST_F(TTable, FilterRejectingAllEndsFirstAtEofButCountsAllRecords) {
  for (int i = 1; i <= 3; ++i) Add(i, u"x");
  TFilterAll f;
  md.OnFilterRecord = {&f, &TFilterAll::Filter};
  md.SetFiltered(true);
  EXPECT_TRUE(md.Eof());
  EXPECT_TRUE(md.IsEmpty());
  EXPECT_EQ(3, md.RecordCount());
  EXPECT_GT(f.Calls, 0);
  EXPECT_FALSE(md.IsSequenced());
}

TEST_F(TTable, FilterShowsAcceptedRecordsAndDeleteStepsBackToOne) {
  for (int i = 1; i <= 5; ++i) Add(i, u"x");
  TOddOnly f;
  md.OnFilterRecord = {&f, &TOddOnly::Filter};
  md.SetFiltered(true);
  EXPECT_EQ((std::vector<Integer>{1, 3, 5}), Ns());
  md.Last();
  md.Delete();
  EXPECT_EQ(3, md.FieldByName(u"N").AsInteger());
  md.SetFiltered(false);
  EXPECT_EQ((std::vector<Integer>{1, 2, 3, 4}), Ns());
}

// Going to the bookmark of a record the filter hides leaves the current record current, also when
// a control's window has read further than the current record.
TEST_F(TTable, GotoBookmarkOfAHiddenRecordStaysOnTheCurrentRecord) {
  for (int i = 1; i <= 4; ++i) Add(i, u"x");
  md.First();
  md.Next();
  const TBookmark two = md.GetBookmark();
  TOddOnly f;
  md.OnFilterRecord = {&f, &TOddOnly::Filter};
  TDataSource source;
  source.SetDataSet(&md);
  TDataLink grid;
  grid.SetDataSource(&source);
  grid.SetBufferCount(2);
  md.SetFiltered(true);
  md.GotoBookmark(two);
  EXPECT_EQ(1, md.FieldByName(u"N").AsInteger());
  md.Next();
  EXPECT_EQ(3, md.FieldByName(u"N").AsInteger());
  grid.SetDataSource(nullptr);
}

// A filter handler that tries to move, change or close the table while a move filters its records
// is refused: the move reads no record that is gone, the records stay, and the table is usable.
TEST_F(TTable, AFilterHandlerCannotMoveChangeOrCloseTheTable) {
  struct TCase {
    const char* what;
    std::function<void(TRxMemoryData&)> change;
  };
  const TCase cases[] = {
      {"EmptyTable", [](TRxMemoryData& D) { D.EmptyTable(); }},
      {"Close", [](TRxMemoryData& D) { D.Close(); }},
      {"AppendRecord", [](TRxMemoryData& D) { D.AppendRecord({Variant(9), Variant(u"y")}); }},
      {"Delete", [](TRxMemoryData& D) { D.Delete(); }},
      {"Edit", [](TRxMemoryData& D) { D.Edit(); }},
      {"SetFiltered(false)", [](TRxMemoryData& D) { D.SetFiltered(false); }},
      {"First", [](TRxMemoryData& D) { D.First(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    md.SetFiltered(false);
    md.OnFilterRecord = nullptr;
    md.EmptyTable();
    for (int i = 1; i <= 4; ++i) Add(i, u"x");
    struct TChanging {
      const TCase* c;
      int refused = 0;
      void Filter(TDataSet* D, bool& Accept) {
        Accept = true;
        if (D->FieldByName(u"N").AsInteger() != 3) return;
        try {
          c->change(static_cast<TRxMemoryData&>(*D));
        } catch (const EDatabaseError&) {
          ++refused;
        }
      }
    } f{&c};
    md.OnFilterRecord = {&f, &TChanging::Filter};
    md.SetFiltered(true);
    EXPECT_EQ((std::vector<Integer>{1, 2, 3, 4}), Ns());
    EXPECT_GT(f.refused, 0);
    EXPECT_EQ(4, md.RecordCount());
    md.OnFilterRecord = nullptr;
    md.SetFiltered(false);
    md.Append();
    md.FieldByName(u"N").SetAsInteger(50);
    md.Post();
    EXPECT_EQ(50, md.FieldByName(u"N").AsInteger()) << "the table is usable afterwards";
  }
}

// A handler the table's move runs (its filter, a data source hearing the move) may close the form
// that owns both for good: the move is given up with EAbort, and nothing of the table is touched
// afterwards nor is the failure handed on as the table's own.
TEST(RxMemDSFreed, AHandlerThatClosesTheFormGivesUpTheMove) {
  const std::pair<const char*, void (*)(TRxMemoryData&)> moves[] = {
      {"Next", [](TRxMemoryData& AD) { AD.Next(); }},
      {"Last", [](TRxMemoryData& AD) { AD.Last(); }},
      {"SetRecNo", [](TRxMemoryData& AD) { AD.SetRecNo(3); }},
      {"Locate", [](TRxMemoryData& AD) { AD.Locate(u"N", 3, {}); }},
  };
  struct TFreeing {
    mvtest::TFormCloser* Closer;
    bool Armed = false;
    void Filter(TDataSet*, bool&) {
      if (Armed) Closer->Close();
    }
    void DataChange(TObject*, TField*) { Filter(nullptr, Armed); }
  };
  for (const bool byFilter : {true, false})
    for (const auto& [what, move] : moves) {
      SCOPED_TRACE(std::string(byFilter ? "the filter, " : "the source, ") + what);
      auto* form = new TForm(nullptr);
      mvtest::TFormCloser closer(&form);
      auto* md = new TRxMemoryData(form);
      md->FieldDefs().Add(u"N", ftInteger);
      md->Open();
      for (int i = 1; i <= 3; ++i) md->AppendRecord({Variant(i)});
      md->First();
      TFreeing f{&closer};
      if (byFilter) {
        md->OnFilterRecord = {&f, &TFreeing::Filter};
        md->SetFiltered(true);
      } else {
        auto* source = new TDataSource(form);
        source->SetDataSet(md);
        source->OnDataChange = {&f, &TFreeing::DataChange};
      }
      f.Armed = true;
      EXPECT_THROW(move(*md), EAbort);
      EXPECT_EQ(closer.Count, 1);
      EXPECT_EQ(form, nullptr);
      delete form;
    }
}

// Two open tables with an integer field N on a form that a handler of theirs may close for good.
struct TTablesOnAForm {
  TForm* Form = new TForm(nullptr);
  mvtest::TFormCloser Closer{&Form};
  TRxMemoryData* Tables[2];
  TTablesOnAForm() {
    for (TRxMemoryData*& t : Tables) {
      t = new TRxMemoryData(Form);
      t->FieldDefs().Add(u"N", ftInteger);
      t->Open();
    }
  }
  ~TTablesOnAForm() { delete Form; }
  void Close(TDataSet*) { Closer.Close(); }
};

// Copying records between two tables runs the handlers of both (the source's scroll, the target's
// post); one of them may close the form that owns both tables for good. The copy is given up with
// EAbort and neither table is touched afterwards.
TEST(RxMemDSFreed, AHandlerThatClosesTheFormGivesUpACopyBetweenTables) {
  struct TCase {
    const char* What;
    bool Load;                                  // else the first table saves into the second
    TDataSetNotifyEvent TDataSet::*Event;
    bool OnFirst;                               // the handler of the first table, else of the second
  };
  const TCase cases[] = {
      {"LoadFromDataSet, the source's AfterScroll", true, &TDataSet::AfterScroll, false},
      {"LoadFromDataSet, the target's AfterPost", true, &TDataSet::AfterPost, true},
      {"SaveToDataSet, the source's AfterScroll", false, &TDataSet::AfterScroll, true},
      {"SaveToDataSet, the target's AfterPost", false, &TDataSet::AfterPost, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTablesOnAForm f;
    TRxMemoryData** tables = f.Tables;
    TRxMemoryData& source = *tables[c.Load ? 1 : 0];
    for (int i = 1; i <= 3; ++i) source.AppendRecord({Variant(i)});
    (*tables[c.OnFirst ? 0 : 1]).*c.Event = {&f, &TTablesOnAForm::Close};
    if (c.Load)
      EXPECT_THROW(tables[0]->LoadFromDataSet(tables[1], 0, TRxMemoryData::TLoadMode::lmAppend), EAbort);
    else
      EXPECT_THROW(tables[0]->SaveToDataSet(tables[1], 0), EAbort);
    EXPECT_EQ(f.Closer.Count, 1);
    EXPECT_EQ(f.Form, nullptr);
  }
}

struct TCalc {
  void Calc(TDataSet* D) { D->FieldByName(u"Twice").SetAsInteger(D->FieldByName(u"N").AsInteger() * 2); }
  Variant Seen;
  void Filter(TDataSet* D, bool& Accept) {
    Seen = D->FieldByName(u"Twice").AsVariant();
    Accept = true;
  }
};

TEST(RxMemDSCalc, CalculatedFieldIsComputedAndReadsNullWhileFiltering) {
  TRxMemoryData md;
  AddField(md, ftInteger, u"N");
  AddField(md, ftInteger, u"Twice", fkCalculated);
  TCalc calc;
  md.OnCalcFields = {&calc, &TCalc::Calc};
  md.Open();
  md.AppendRecord({Variant(21)});
  EXPECT_EQ(42, md.FieldByName(u"Twice").AsInteger());
  md.OnFilterRecord = {&calc, &TCalc::Filter};
  md.SetFiltered(true);
  EXPECT_TRUE(VarIsNull(calc.Seen));
}

// A calculation handler that tries to move, change or close the table while a move reads its
// records is refused, as a filter handler is: the move reads no record that is gone and writes into
// no freed buffer, the records stay, and the table is usable.
TEST(RxMemDSCalc, ACalculationHandlerCannotMoveChangeOrCloseTheTable) {
  struct TCase {
    const char* what;
    std::function<void(TRxMemoryData&)> change;
  };
  const TCase cases[] = {
      {"Close", [](TRxMemoryData& D) { D.Close(); }},
      {"Refresh", [](TRxMemoryData& D) { D.Refresh(); }},
      {"EmptyTable", [](TRxMemoryData& D) { D.EmptyTable(); }},
      {"AppendRecord", [](TRxMemoryData& D) { D.AppendRecord({Variant(9)}); }},
      {"Delete", [](TRxMemoryData& D) { D.Delete(); }},
      {"Edit", [](TRxMemoryData& D) { D.Edit(); }},
      {"First", [](TRxMemoryData& D) { D.First(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TRxMemoryData md;
    AddField(md, ftInteger, u"N");
    AddField(md, ftInteger, u"Twice", fkCalculated);
    md.Open();
    for (int i = 1; i <= 4; ++i) md.AppendRecord({Variant(i)});
    struct TChanging {
      const TCase* c;
      int refused = 0;
      void Calc(TDataSet* D) {
        const Integer n = D->FieldByName(u"N").AsInteger();
        D->FieldByName(u"Twice").SetAsInteger(n * 2);
        if (n != 3) return;
        try {
          c->change(static_cast<TRxMemoryData&>(*D));
        } catch (const EDatabaseError&) {
          ++refused;
        }
      }
    } calc{&c};
    md.OnCalcFields = {&calc, &TChanging::Calc};
    std::vector<Integer> twice;
    for (md.First(); !md.Eof(); md.Next()) twice.push_back(md.FieldByName(u"Twice").AsInteger());
    EXPECT_EQ((std::vector<Integer>{2, 4, 6, 8}), twice);
    EXPECT_GT(calc.refused, 0);
    EXPECT_EQ(4, md.RecordCount());
    md.OnCalcFields = nullptr;
    md.Append();
    md.FieldByName(u"N").SetAsInteger(50);
    md.Post();
    EXPECT_EQ(50, md.FieldByName(u"N").AsInteger()) << "the table is usable afterwards";
  }
}

struct TBlobTable : ::testing::Test {
  TRxMemoryData md;
  void SetUp() override {
    md.FieldDefs().Add(u"N", ftInteger);
    md.FieldDefs().Add(u"B", ftBlob);
    md.FieldDefs().Add(u"M", ftMemo);
    md.Open();
  }
  TBytes ReadAll(TBlobStreamMode AMode = bmRead) {
    auto s = md.CreateBlobStream(&md.FieldByName(u"B"), AMode);
    TBytes b(static_cast<size_t>(s->Seek(Int64(0), soEnd)));
    s->Seek(Int64(0), soBeginning);
    if (!b.empty()) s->ReadBuffer(b.data(), static_cast<Int64>(b.size()));
    return b;
  }
};

TEST_F(TBlobTable, WriteReadAndReadWriteStreams) {
  md.Append();
  {
    auto s = md.CreateBlobStream(&md.FieldByName(u"B"), bmWrite);
    const Byte data[] = {1, 2, 3, 4};
    EXPECT_EQ(4, s->Write(data, 4));
  }
  md.FieldByName(u"M").SetAsString(u"poznámka");
  md.Post();
  EXPECT_EQ((TBytes{1, 2, 3, 4}), ReadAll());
  EXPECT_EQ(u"poznámka", md.FieldByName(u"M").AsString());
  md.Edit();
  {
    auto s = md.CreateBlobStream(&md.FieldByName(u"B"), bmReadWrite);
    s->Seek(Int64(2), soBeginning);
    const Byte data[] = {9, 9, 9};
    s->Write(data, 3);
  }
  md.Post();
  EXPECT_EQ((TBytes{1, 2, 9, 9, 9}), ReadAll());
  md.Edit();
  { auto s = md.CreateBlobStream(&md.FieldByName(u"B"), bmWrite); }  // truncates
  EXPECT_TRUE(md.FieldByName(u"B").IsNull());
  md.Cancel();
  EXPECT_EQ((TBytes{1, 2, 9, 9, 9}), ReadAll());
}

TEST_F(TBlobTable, AValueSharedWithACopiedRecordIsCopiedOnWrite) {
  md.Append();
  md.FieldByName(u"B").SetAsBytes({5, 6});
  md.Post();
  const TBookmark first = md.GetBookmark();
  md.Append();
  md.FieldByName(u"B").SetAsBytes({7});
  md.Post();
  md.GotoBookmark(first);
  md.Edit();
  {
    auto s = md.CreateBlobStream(&md.FieldByName(u"B"), bmReadWrite);
    s->Seek(Int64(0), soEnd);
    const Byte b = 8;
    s->Write(&b, 1);
    // a reader in the edit sees the buffer's value
    EXPECT_EQ(3, md.CreateBlobStream(&md.FieldByName(u"B"), bmRead)->Seek(Int64(0), soEnd));
  }
  md.Cancel();  // the stored value was never written to
  EXPECT_EQ((TBytes{5, 6}), md.FieldByName(u"B").AsBytes());
}

TEST_F(TBlobTable, WriteStreamOutsideEditAndOnReadOnlyFieldIsRefused) {
  // Also where no record is shown: an empty table writes nothing and says so.
  EXPECT_THROW(md.CreateBlobStream(&md.FieldByName(u"B"), bmWrite), EDatabaseError);
  EXPECT_THROW(md.FieldByName(u"M").SetAsString(u""), EDatabaseError);
  EXPECT_THROW(md.FieldByName(u"B").SetAsBytes({1}), EDatabaseError);
  md.Append();
  md.Post();
  EXPECT_THROW(md.CreateBlobStream(&md.FieldByName(u"B"), bmWrite), EDatabaseError);
  md.Edit();
  md.FieldByName(u"B").SetReadOnly(true);
  EXPECT_THROW(md.CreateBlobStream(&md.FieldByName(u"B"), bmWrite), EDatabaseError);
  EXPECT_THROW(md.CreateBlobStream(&md.FieldByName(u"N"), bmRead), EDatabaseError);
  md.Cancel();
}

// A seek far past the end, then a write: a value bigger than a 32-bit size can hold is refused and
// the value stays as it was.
TEST_F(TBlobTable, AWriteBeyondTheLargestValueIsRefused) {
  md.Append();
  md.FieldByName(u"B").SetAsBytes({7});
  auto s = md.CreateBlobStream(&md.FieldByName(u"B"), bmReadWrite);
  const Byte data[] = {1, 2, 3, 4};
  for (const Int64 at : {std::numeric_limits<Int64>::max() - 1, Int64(1) << 33, Int64(INT32_MAX) - 3}) {
    s->Seek(at, soBeginning);
    EXPECT_THROW(s->Write(data, 4), EWriteError) << at;
  }
  s.reset();
  EXPECT_EQ((TBytes{7}), md.FieldByName(u"B").AsBytes());
}

TEST_F(TBlobTable, ReadStreamOnAnEmptyTableReadsNothing) {
  auto s = md.CreateBlobStream(&md.FieldByName(u"B"), bmRead);
  Byte b[4];
  EXPECT_EQ(0, s->Read(b, 4));
  EXPECT_EQ(0, s->Write(b, 4));
}

TEST(RxMemDSStructure, CopyStructureKeepsAcceptedTypesOnly) {
  TDataSet src;
  src.FieldDefs().Add(u"A", ftInteger);
  src.FieldDefs().Add(u"T", ftTimeStamp);
  src.FieldDefs().Add(u"W", ftWideMemo);
  src.FieldDefs().Add(u"G", ftGuid);
  TRxMemoryData md;
  md.CopyStructure(&src);
  ASSERT_EQ(3, md.FieldCount());
  EXPECT_EQ(u"A", md.Fields(0).FieldName());
  EXPECT_EQ(u"W", md.Fields(1).FieldName());
  EXPECT_EQ(u"G", md.Fields(2).FieldName());
  md.CopyStructure(nullptr);
  EXPECT_EQ(0, md.FieldCount());
  md.CopyStructure(&src);
  md.Open();
  EXPECT_THROW(md.CopyStructure(&src), EDatabaseError);
}

// A table handed itself as the source of its structure keeps the structure it has: its definitions,
// and the fields a form made for it, which stay its own (not freed under the form).
TEST(RxMemDSStructure, CopyingTheStructureFromItselfChangesNothing) {
  TRxMemoryData md;
  auto* persistent = new TIntegerField(&md);
  persistent->SetFieldName(u"N");
  persistent->SetDataSet(&md);
  md.CopyStructure(&md);
  ASSERT_EQ(md.FieldCount(), 1);
  EXPECT_EQ(&md.Fields(0), persistent);
  md.Open();
  md.AppendRecord({Variant(7)});
  EXPECT_EQ(persistent->AsInteger(), 7);
  md.Close();
  md.CopyStructure(&md);
  ASSERT_EQ(md.FieldDefs().Count(), 1);
  EXPECT_EQ(md.FieldDefs().Items(0).Name, u"N");
  md.Open();
  EXPECT_THROW(md.CopyStructure(&md), EDatabaseError);
}

// A Variant field keeps whatever Variant it is given, of any type, through posting, scrolling,
// cancelling and sorting (where every value compares equal); Null and Empty store null. Only a table that
// keeps Variants opens with one: the class library's own record store and a calculated Variant field refuse
// to open.
TEST(RxMemDSVariants, AVariantFieldKeepsItsValue) {
  TRxMemoryData md;
  md.FieldDefs().Add(u"N", ftInteger);
  md.FieldDefs().Add(u"V", ftVariant);
  md.FieldDefs().Add(u"S", ftString, 5);
  md.Open();
  TField& v = md.FieldByName(u"V");
  const Variant values[] = {
      Variant(42),   Variant(u"Žluťoučký kůň, a text longer than any slot of the record"),
      Variant(2.5),  VarFromDateTime(45000.25),
      Variant(true), Variant(Int64(1) << 40),
      Null()};
  for (size_t i = 0; i < std::size(values); ++i) {
    md.Append();
    md.FieldByName(u"N").SetAsInteger(static_cast<Integer>(i));
    v.SetAsVariant(values[i]);
    md.FieldByName(u"S").SetAsString(u"s");
    md.Post();
  }
  auto expectKept = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    for (md.First(); !md.Eof(); md.Next()) {
      const Variant& want = values[static_cast<size_t>(md.FieldByName(u"N").AsInteger())];
      const Variant got = v.AsVariant();
      EXPECT_EQ(got.VarType(), want.VarType());
      if (!VarIsNull(want)) {
        EXPECT_EQ(VarToStr(got), VarToStr(want));
      }
      EXPECT_EQ(v.IsNull(), VarIsNull(want));
      EXPECT_EQ(u"s", md.FieldByName(u"S").AsString());  // the neighbours keep theirs
    }
  };
  expectKept("after posting");
  md.First();
  md.Edit();
  v.SetAsString(u"changed");
  md.Cancel();
  md.Edit();
  v.SetAsVariant(Variant());  // Empty stores null
  EXPECT_TRUE(v.IsNull());
  md.Cancel();
  expectKept("after cancelling");
  md.SortOnFields(u"V", false, true);
  md.SortOnFields(u"N", false, false);
  expectKept("after sorting");
  md.Close();

  TDataSet bytesOnly;
  bytesOnly.FieldDefs().Add(u"V", ftVariant);
  EXPECT_THROW(bytesOnly.Open(), EDatabaseError);
  TRxMemoryData calculated;
  AddField(calculated, ftInteger, u"N");
  AddField(calculated, ftVariant, u"C", fkCalculated);
  try {
    calculated.Open();
    FAIL() << "opened";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(String::npos, e.Message().find(u"Field 'C' is of an unknown type"));
  }
  EXPECT_FALSE(calculated.Active());
}

struct TDecimals {
  bool Places(TObject*, TField*, Byte& APlaces, Byte& AMandatory) {
    APlaces = 2;
    AMandatory = 2;
    return true;
  }
};

TEST(RxMemDSStructure, FloatDisplayFormatFromTheHandler) {
  EXPECT_EQ(u"#######0,.00#########", cmpl::BuildFloatDisplayFormat(10, 2, 2));
  EXPECT_EQ(u"0,", cmpl::BuildFloatDisplayFormat(1, 0, 0));
  EXPECT_THROW(cmpl::BuildFloatDisplayFormat(10, 1, 2), EAssertionFailed);
  TRxMemoryData md;
  md.FieldDefs().Add(u"F", ftFloat);
  TDecimals d;
  md.OnGetFieldFormatDecimalPlaces = {&d, &TDecimals::Places};
  md.Open();
  EXPECT_EQ(u"#######0,.00#########", dynamic_cast<TFloatField&>(md.FieldByName(u"F")).DisplayFormat());
}

}  // namespace

// A validation handler reads the Variant being set, of any kind (a text, a number), and the value is
// stored as it was given.
struct TVariantSeen {
  std::vector<String> Texts;
  void Validate(TField* ASender) { Texts.push_back(ASender->AsString()); }
};

TEST(RxMemDSVariants, AValidationHandlerReadsTheVariantBeingSet) {
  TRxMemoryData md;
  md.FieldDefs().Add(u"V", ftVariant);
  md.Open();
  TField& v = md.FieldByName(u"V");
  TVariantSeen seen;
  v.OnValidate = TFieldNotifyEvent(&seen, &TVariantSeen::Validate);
  const String longText = u"a text longer than any short string kept inside the string itself";
  md.Append();
  v.SetAsString(longText);
  v.SetAsInteger(7);
  v.SetAsString(u"ab");
  md.Post();
  EXPECT_EQ(seen.Texts, (std::vector<String>{longText, u"7", u"ab"}));
  EXPECT_EQ(v.AsString(), u"ab");
  md.Edit();
  v.SetAsString(longText);
  md.Post();
  EXPECT_EQ(v.AsString(), longText);
}

// A blob stream a caller keeps after its record's edit is over (posted, cancelled, or the table
// closed, also from inside the edit) writes nothing more into the record buffer, which holds
// another record by then or is freed, and marks nothing changed; a read stream kept past the close
// reads nothing.
TEST(RxMemDSBlobStreams, AStreamKeptPastItsEditWritesNothing) {
  struct TCase {
    const char* What;
    std::function<void(TRxMemoryData&)> End;
  } cases[] = {{"posted", [](TRxMemoryData& AD) { AD.Post(); }},
               {"cancelled", [](TRxMemoryData& AD) { AD.Cancel(); }},
               {"closed", [](TRxMemoryData& AD) { AD.Close(); }}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TRxMemoryData md;
    md.FieldDefs().Add(u"N", ftInteger);
    md.FieldDefs().Add(u"B", ftBlob);
    md.Open();
    for (int i = 0; i < 3; ++i) md.AppendRecord({Variant(i)});
    md.First();
    auto reader = md.CreateBlobStream(&md.FieldByName(u"B"), bmRead);
    md.Edit();
    auto writer = md.CreateBlobStream(&md.FieldByName(u"B"), bmWrite);
    EXPECT_EQ(writer->Write("abc", 3), 3);
    c.End(md);
    EXPECT_EQ(writer->Write("def", 3), 0);
    writer->SetSize(1);
    char bytes[8] = {};
    if (!md.Active()) {
      EXPECT_EQ(reader->Read(bytes, 8), 0);
      EXPECT_EQ(reader->Seek(0, soEnd), 0);
      md.Open();
    } else {
      md.Next();
    }
    writer.reset();
    reader.reset();
    EXPECT_FALSE(md.Modified());
    md.First();
    EXPECT_EQ(md.FieldByName(u"B").AsString(), md.Active() && std::string(c.What) == "posted" ? u"abc" : u"");
    md.Next();
    EXPECT_EQ(md.FieldByName(u"B").AsString(), u"");
  }
}

// A read stream a caller keeps while a control's window scrolls away from its record and then
// shrinks (the buffer the stream was opened on is freed) reads nothing more instead of reading
// freed memory; the table reads on.
TEST(RxMemDSBlobStreams, AReaderKeptWhileTheWindowShrinksReadsNothing) {
  TRxMemoryData md;
  md.FieldDefs().Add(u"N", ftInteger);
  md.FieldDefs().Add(u"B", ftBlob);
  md.Open();
  for (int i = 0; i < 10; ++i) md.AppendRecord({Variant(i), Variant(u"value " + IntToStr(i))});
  TDataSource source;
  source.SetDataSet(&md);
  TDataLink grid;
  grid.SetDataSource(&source);
  grid.SetBufferCount(8);
  md.First();
  md.MoveBy(6);
  auto reader = md.CreateBlobStream(&md.FieldByName(u"B"), bmRead);
  md.First();
  grid.SetBufferCount(1);
  char bytes[16] = {};
  EXPECT_EQ(reader->Read(bytes, 16), 0);
  EXPECT_EQ(reader->Seek(Int64(0), soEnd), 0);
  reader.reset();
  EXPECT_EQ(md.FieldByName(u"B").AsString(), u"value 0");
  grid.SetDataSource(nullptr);
}

// A step over the records first posts the record being edited; the post's AfterPost may close the
// form that owns the table for good. The step is given up with EAbort and nothing of the freed
// table is touched.
TEST(RxMemDSFreed, APostThatClosesTheFormGivesUpTheStepThatAskedForIt) {
  const std::pair<const char*, void (*)(TRxMemoryData&, TRxMemoryData&)> steps[] = {
      {"SortOnFields", [](TRxMemoryData& AD, TRxMemoryData&) { AD.SortOnFields(u"N", false, false); }},
      {"Locate", [](TRxMemoryData& AD, TRxMemoryData&) { AD.Locate(u"N", 3, {}); }},
      {"EmptyTable", [](TRxMemoryData& AD, TRxMemoryData&) { AD.EmptyTable(); }},
      {"SetFiltered", [](TRxMemoryData& AD, TRxMemoryData&) { AD.SetFiltered(true); }},
      {"SetRecNo", [](TRxMemoryData& AD, TRxMemoryData&) { AD.SetRecNo(3); }},
      {"SaveToDataSet", [](TRxMemoryData& AD, TRxMemoryData& AOther) { AD.SaveToDataSet(&AOther, 0); }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    TTablesOnAForm f;
    TRxMemoryData& md = *f.Tables[0];
    for (int i = 1; i <= 3; ++i) md.AppendRecord({Variant(i)});
    md.First();
    md.Edit();
    md.FieldByName(u"N").SetAsInteger(7);
    md.AfterPost = {&f, &TTablesOnAForm::Close};
    EXPECT_THROW(step(md, *f.Tables[1]), EAbort);
    EXPECT_EQ(f.Closer.Count, 1);
    EXPECT_EQ(f.Form, nullptr);
  }
}
