// The memory datasets: sorting through the sorting interfaces with mappings and events, the sort
// fields as text, moving records, optional fields while loading, the Unicode, class-id and
// evaluator questions, protected field texts, and the failure of a too large record.
#include <gtest/gtest.h>

#include "data/DataTree.h"
#include "data/Marshal.h"
#include "datasets/DBLinks.h"
#include "memdata/ProtectedField.h"
#include "memdata/ProtectedMemoryData.h"
#include "memdata/QvMemoryData.h"

namespace {

using namespace cmpl;
using namespace vcl;

/// The file list of the statement import's file dialog.
struct TFileList : ::testing::Test {
  TQvMemoryDataset md;
  void SetUp() override {
    md.FieldDefs().Add(u"FileName", ftWideString, 100);
    md.FieldDefs().Add(u"Description", ftWideString, 100);
    md.Mappings().Add(u"Nazev=Description");
    Reopen();
  }
  /// Opens the list with its records in the order "druhý, první, třetí, čtvrtý".
  void Reopen() {
    md.Close();
    md.Open();
    for (auto [f, d] : {std::pair{u"b.gpc", u"druhý"}, std::pair{u"a.gpc", u"první"}, std::pair{u"c.gpc", u"třetí"},
                        std::pair{u"a.gpc", u"čtvrtý"}})
      md.AppendRecord({Variant(String(f)), Variant(String(d))});
  }
  std::vector<String> Column(const char16_t* AName) {
    std::vector<String> out;
    for (md.First(); !md.Eof(); md.Next()) out.push_back(md.FieldByName(AName).AsString());
    return out;
  }
  IQRLDataSetSort& Sort() { return md; }
};

struct TSortEvents {
  std::vector<String> Log;
  TObject* AfterSortSender = nullptr;
  void Before(TObject*, String& AFieldNames, bool& ACaseSensitive, bool& ADescending) {
    Log.push_back(u"before " + AFieldNames + (ACaseSensitive ? u" ci" : u" cs") + (ADescending ? u" desc" : u" asc"));
  }
  void Sorted(TObject*) { Log.push_back(u"sorted"); }
  void After(TObject* ASender) {
    Log.push_back(u"after");
    AfterSortSender = ASender;
  }
};

TEST_F(TFileList, SortDataSortsAllFieldsInTheFirstEntrysDirection) {
  TSortEvents e;
  md.OnBeforeSort = {&e, &TSortEvents::Before};
  md.OnDatasetSorted = {&e, &TSortEvents::Sorted};
  Sort().SetOnAfterSort({&e, &TSortEvents::After});
  IPtr<IQRLFieldsSortCrate> crate = NewFieldsSortCrate();
  crate->Add(u"FileName", dssDescending, u"Soubor");
  crate->Add(u"Nazev", dssAscending, u"Popis");
  EXPECT_TRUE(Sort().SortData(crate));
  EXPECT_EQ((std::vector<String>{u"c.gpc", u"b.gpc", u"a.gpc", u"a.gpc"}), Column(u"FileName"));
  EXPECT_EQ(u"první", Column(u"Description")[2]);  // both fields descending: "první" before "čtvrtý"
  EXPECT_EQ((std::vector<String>{u"before FileName;Description; ci desc", u"sorted", u"after"}), e.Log);
  EXPECT_EQ(&md, e.AfterSortSender);
  EXPECT_EQ(u"FileName;Description;", md.IndexFields());
  ASSERT_EQ(2, Sort().GetSortingItemsCount());
  EXPECT_EQ(u"Nazev", Sort().GetSortingItems(1)->GetName());  // the crate's own names and titles
  EXPECT_EQ(u"Popis", Sort().GetSortingItems(1)->GetTitle());
}

// The dialog closes from a handler of its list's sort (a title button clicked): the dataset goes,
// with the sorter it holds, and the sort ends there.
/// A file list with AFiles whose handlers free it, as the dialog that closes for good does.
struct TCloser {
  explicit TCloser(std::initializer_list<const char16_t*> AFiles) : DataSet(new TQvMemoryDataset) {
    DataSet->FieldDefs().Add(u"FileName", ftWideString, 100);
    DataSet->Open();
    for (const char16_t* f : AFiles) DataSet->AppendRecord({Variant(String(f))});
  }
  TQvMemoryDataset* DataSet;
  int Heard = 0;
  void Close() {
    ++Heard;
    DataSet->Free();
    DataSet = nullptr;
  }
  void Before(TObject*, String&, bool&, bool&) { Close(); }
  void Sorted(TObject*) { Close(); }
  void Scrolled(TDataSet*) { Close(); }
};

TEST(QvMemoryDataset, ASortHandlerThatFreesTheDatasetEndsTheSort) {
  for (bool before : {false, true}) {
    SCOPED_TRACE(before ? "OnBeforeSort frees it" : "OnDatasetSorted frees it");
    TCloser closer({u"b.gpc", u"a.gpc"});
    if (before)
      closer.DataSet->OnBeforeSort = {&closer, &TCloser::Before};
    else
      closer.DataSet->OnDatasetSorted = {&closer, &TCloser::Sorted};
    IQRLDataSetSort* sortable = closer.DataSet;
    sortable->SortByField(u"FileName", dssAscending);
    EXPECT_EQ(closer.Heard, 1);
    EXPECT_EQ(closer.DataSet, nullptr);
  }
}

TEST_F(TFileList, DirectSortsAndOpeningReportTheSortFieldsWithoutTitles) {
  Sort().SortByField(u"Nazev", dssAscending);
  md.SortOnFields(u"FileName", true, true);
  ASSERT_EQ(1, Sort().GetSortingItemsCount());
  EXPECT_EQ(u"FileName", Sort().GetSortingItems(0)->GetName());
  EXPECT_EQ(dssDescending, Sort().GetSortingItems(0)->GetSortingType());
  EXPECT_EQ(u"", Sort().GetSortingItems(0)->GetTitle());
  md.Close();
  EXPECT_EQ(1, Sort().GetSortingItemsCount());  // closing leaves the items
  EXPECT_EQ(u"", md.IndexFields());
  md.Open();
  EXPECT_EQ(0, Sort().GetSortingItemsCount());
}

TEST_F(TFileList, CanSortFieldTakesMappedNamesAndSortableFields) {
  EXPECT_TRUE(Sort().CanSortField(u"Nazev"));
  EXPECT_TRUE(Sort().CanSortField(u"FileName"));
  EXPECT_FALSE(Sort().CanSortField(u"Missing"));
  Sort().SortByField(u"FileName", dssAscending);
  EXPECT_THROW(Sort().SortByField(u"Missing", dssAscending), EDatabaseError);
  EXPECT_EQ(u"FileName", Sort().GetSortingItems(0)->GetName());
  EXPECT_FALSE(Sort().SortData(NewFieldsSortCrate()));
  EXPECT_THROW(Sort().SortData(nullptr), EQRLDataSetSorterException);
}

TEST_F(TFileList, MoveRecordSwapsWithTheNeighbourAndKeepsItCurrent) {
  IQvMoveRecord& move = md;
  md.First();
  move.MoveRecordUp();  // the first: nothing
  EXPECT_EQ((std::vector<String>{u"b.gpc", u"a.gpc", u"c.gpc", u"a.gpc"}), Column(u"FileName"));
  md.First();
  md.Next();  // "a.gpc" (první)
  move.MoveRecordDown();
  EXPECT_EQ(u"první", md.FieldByName(u"Description").AsString());
  EXPECT_EQ(3, md.RecNo());
  move.MoveRecordUp();
  move.MoveRecordUp();
  EXPECT_EQ(1, md.RecNo());
  EXPECT_EQ(u"první", md.FieldByName(u"Description").AsString());
  md.Last();
  move.MoveRecordDown();  // the last: nothing
  EXPECT_EQ(4, md.RecNo());
  md.Edit();
  move.MoveRecordUp();  // while editing: nothing
  EXPECT_EQ(dsEdit, md.State());
  md.Cancel();
  EXPECT_EQ((std::vector<String>{u"první", u"druhý", u"třetí", u"čtvrtý"}), Column(u"Description"));
}

// A filter hides records: the record moves past the neighbour the user sees, and at the first or
// last record shown nothing moves (not even behind a hidden one).
TEST_F(TFileList, MoveRecordUnderAFilterSwapsWithTheShownNeighbour) {
  struct TCase {
    const char16_t* Hidden;
    const char16_t* Current;
    bool Down;
    std::vector<String> Shown;  // the order seen, the moved record current
    std::vector<String> All;    // the order with the filter off
  };
  const TCase cases[] = {
      {u"první", u"třetí", false, {u"třetí", u"druhý", u"čtvrtý"}, {u"třetí", u"první", u"druhý", u"čtvrtý"}},
      {u"první", u"druhý", true, {u"třetí", u"druhý", u"čtvrtý"}, {u"třetí", u"první", u"druhý", u"čtvrtý"}},
      {u"třetí", u"čtvrtý", false, {u"druhý", u"čtvrtý", u"první"}, {u"druhý", u"čtvrtý", u"třetí", u"první"}},
      {u"druhý", u"první", false, {u"první", u"třetí", u"čtvrtý"}, {u"druhý", u"první", u"třetí", u"čtvrtý"}},
      {u"čtvrtý", u"třetí", true, {u"druhý", u"první", u"třetí"}, {u"druhý", u"první", u"třetí", u"čtvrtý"}},
  };
  struct THide {
    String Description;
    void Filter(TDataSet* ADataSet, bool& AAccept) {
      AAccept = ADataSet->FieldByName(u"Description").AsString() != Description;
    }
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(&c - cases);
    Reopen();
    THide hide{c.Hidden};
    md.OnFilterRecord = {&hide, &THide::Filter};
    md.SetFiltered(true);
    ASSERT_TRUE(md.Locate(u"Description", Variant(String(c.Current)), {}));
    IQvMoveRecord& move = md;
    if (c.Down)
      move.MoveRecordDown();
    else
      move.MoveRecordUp();
    EXPECT_EQ(c.Current, md.FieldByName(u"Description").AsString());
    EXPECT_EQ(c.Shown, Column(u"Description"));
    md.SetFiltered(false);
    EXPECT_EQ(c.All, Column(u"Description"));
    md.OnFilterRecord = {};
  }
}

TEST_F(TFileList, MoveRecordUnderAGridWindowShowsTheNewOrder) {
  TDataSource source;
  source.SetDataSet(&md);
  TDataLink grid;
  grid.SetBufferCount(3);
  grid.SetDataSource(&source);
  md.First();
  md.Next();
  md.Next();  // "c.gpc", all four records fit the window but one
  static_cast<IQvMoveRecord&>(md).MoveRecordUp();
  EXPECT_EQ(u"c.gpc", md.FieldByName(u"FileName").AsString());
  EXPECT_EQ(2, md.RecNo());
  md.Prior();
  EXPECT_EQ(u"b.gpc", md.FieldByName(u"FileName").AsString());
  md.Next();
  md.Next();
  EXPECT_EQ(u"a.gpc", md.FieldByName(u"FileName").AsString());
  EXPECT_EQ(u"první", md.FieldByName(u"Description").AsString());
  grid.SetDataSource(nullptr);
}

// A scroll handler refuses the step of a move (the form will not leave the record) or fails after it:
// a refused move leaves the record where it was, and after a step that took place the list shows
// the order the records now have.
TEST_F(TFileList, AMoveWhoseScrollIsRefusedOrFailsShowsTheOrderTheRecordsHave) {
  struct TScrollFailure {
    bool Before = false;
    bool Armed = false;
    void BeforeScroll(TDataSet*) {
      if (Armed && Before) vcl::Abort();
    }
    void AfterScroll(TDataSet*) {
      if (Armed && !Before) throw Exception(u"after scroll");
    }
  };
  struct TCase {
    bool Before;
    bool Up;
    const char16_t* Current;             // the record shown after the move
    std::vector<String> Order;           // of the records
  };
  const TCase cases[] = {
      {true, true, u"první", {u"druhý", u"první", u"třetí", u"čtvrtý"}},
      {true, false, u"první", {u"druhý", u"první", u"třetí", u"čtvrtý"}},
      {false, true, u"první", {u"první", u"druhý", u"třetí", u"čtvrtý"}},
      {false, false, u"první", {u"druhý", u"třetí", u"první", u"čtvrtý"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.Before ? "refused " : "failed after ") << (c.Up ? "up" : "down"));
    Reopen();
    TDataSource source;
    source.SetDataSet(&md);
    TDataLink grid;
    grid.SetBufferCount(4);
    grid.SetDataSource(&source);
    md.SetRecNo(2);  // "první"
    TScrollFailure failure{c.Before};
    md.BeforeScroll = {&failure, &TScrollFailure::BeforeScroll};
    md.AfterScroll = {&failure, &TScrollFailure::AfterScroll};
    failure.Armed = true;
    IQvMoveRecord& move = md;
    EXPECT_ANY_THROW(c.Up ? move.MoveRecordUp() : move.MoveRecordDown());
    failure.Armed = false;
    EXPECT_EQ(c.Current, md.FieldByName(u"Description").AsString());
    // The rows the grid shows, as it paints them.
    std::vector<String> shown;
    const Integer active = grid.ActiveRecord();
    for (Integer i = 0; i < grid.RecordCount(); ++i) {
      grid.SetActiveRecord(i);
      shown.push_back(md.FieldByName(u"Description").AsString());
    }
    grid.SetActiveRecord(active);
    EXPECT_EQ(c.Order, shown);
    grid.SetDataSource(nullptr);
    md.BeforeScroll = {};
    md.AfterScroll = {};
    EXPECT_EQ(c.Order, Column(u"Description"));
  }
}

struct TAnswers {
  void Unicode(TObject*, const String& AFieldName, bool& AIsUnicode) { AIsUnicode = AFieldName != u"FileName"; }
  void Clsid(TObject*, const String& AFieldName, String& ACLSID) { ACLSID = u"{" + AFieldName + u"}"; }
};

TEST_F(TFileList, UnicodeAndClassIdQuestions) {
  IQvDatasetFields& fields = md;
  EXPECT_TRUE(fields.HasUnicodeData(u"NoSuchField"));
  EXPECT_EQ(u"", md.GetCLSIDForField(u"FileName"));
  TAnswers a;
  md.OnGetHasUnicodeData = {&a, &TAnswers::Unicode};
  md.OnGetCLSIDForField = {&a, &TAnswers::Clsid};
  EXPECT_FALSE(fields.HasUnicodeData(u"FileName"));
  EXPECT_TRUE(fields.HasUnicodeData(u"Description"));
  EXPECT_EQ(u"{Firm}", md.GetCLSIDForField(u"Firm"));
}

TEST_F(TFileList, InterfacesAreFoundWithoutCounting) {
  IInterface& self = static_cast<IQRLDataSetSort&>(md);
  IPtr<IQvDataSetToEvaluator> eval;
  IPtr<IQvMoveRecord> move;
  EXPECT_TRUE(Supports(&self, eval));
  EXPECT_TRUE(Supports(&self, move));
  IPtr<IQvDatasetDataProtection> protection;
  EXPECT_FALSE(Supports(&self, protection));
  EXPECT_EQ(-1, self.AddRef());
}

TEST_F(TFileList, EvaluatorSnapshotsAndDisplayTexts) {
  md.First();
  const TFieldToEvaluatorData d = static_cast<IQvDataSetToEvaluator&>(md).GetFieldToEvaluatorData(u"FileName");
  EXPECT_EQ(ftWideString, d.DataType);
  EXPECT_EQ(u"b.gpc", d.DataString);
  EXPECT_EQ(ftUnknown, md.GetFieldToEvaluatorData(u"Nope").DataType);
  EXPECT_EQ(u"druhý", md.GetFieldDisplayText(u"Description"));
  EXPECT_EQ(u"", md.GetFieldDisplayText(u"Nope"));
}

TEST(FieldToEvaluatorData, TypesFillTheirPart) {
  TRxMemoryData md;
  md.FieldDefs().Add(u"I", ftInteger);
  md.FieldDefs().Add(u"F", ftFloat);
  md.FieldDefs().Add(u"B", ftBoolean);
  md.FieldDefs().Add(u"D", ftDate);
  md.FieldDefs().Add(u"L", ftLargeint);
  md.Open();
  md.AppendRecord({Variant(7), Variant(2.5), Variant(true), Variant(), Variant(Int64(9))});
  EXPECT_EQ(7, TFieldToEvaluatorData::Create(&md.FieldByName(u"I")).DataInt);
  EXPECT_EQ(2.5, TFieldToEvaluatorData::Create(&md.FieldByName(u"F")).DataDouble);
  EXPECT_TRUE(TFieldToEvaluatorData::Create(&md.FieldByName(u"B")).DataBoolean);
  EXPECT_EQ(ftDate, TFieldToEvaluatorData::Create(&md.FieldByName(u"D")).DataType);
  EXPECT_EQ(ftLargeint, TFieldToEvaluatorData::Create(&md.FieldByName(u"L")).DataType);
  EXPECT_EQ(9, TFieldToEvaluatorData::Create(&md.FieldByName(u"L")).DataInt);
  EXPECT_EQ(ftUnknown, TFieldToEvaluatorData::Create(nullptr).DataType);
}

TEST(ProtectedField, HiddenFieldsShowStarsAndIgnoreWrites) {
  memdatatest::TProtectedMemoryData md(u"Secret");
  md.FieldDefs().Add(u"Secret", ftInteger);
  md.FieldDefs().Add(u"Open", ftInteger);
  md.Open();
  md.AppendRecord({Variant(42), Variant(7)});
  TField& secret = md.FieldByName(u"Secret");
  TField& open = md.FieldByName(u"Open");
  EXPECT_EQ(u"*****", GetProtectedAsString(secret));
  EXPECT_EQ(u"*****", GetProtectedDisplayText(secret));
  EXPECT_EQ(u"*****", GetProtectedText(secret));
  EXPECT_EQ(u"7", GetProtectedDisplayText(open));
  md.Edit();
  SetProtectedText(secret, u"1");
  SetProtectedText(open, u"8");
  md.Post();
  EXPECT_EQ(42, secret.AsInteger());
  EXPECT_EQ(8, open.AsInteger());
  EXPECT_TRUE(Accessible(nullptr, u"Secret", u""));
  EXPECT_TRUE(HasDefaultFields(md));
}

TEST(QvMemoryDataset, TooLargeRecordExplainsItself) {
  TQvMemoryDataset md;
  md.FieldDefs().Add(u"A", ftWideString, 20000);
  md.FieldDefs().Add(u"B", ftWideString, 20000);
  try {
    md.Open();
    FAIL();
  } catch (const EQvDataSetException& e) {
    EXPECT_EQ(String(SMemoryRecordTooLarge), e.Message());
    EXPECT_NE(String::npos, e.Message().find(u"CAST funkce"));
  }
  EXPECT_FALSE(md.Active());
  md.FieldDefs().Clear();
  md.FieldDefs().Add(u"A", ftWideString, 20);
  md.Open();
  EXPECT_TRUE(md.Active());
}

// A size no field can take (from a stored form) is refused as such, before any record size is
// worked out from it.
TEST(QvMemoryDataset, FieldSizeNoFieldCanTakeIsRefused) {
  TQvMemoryDataset md;
  md.FieldDefs().Add(u"A", ftString, INT32_MAX);
  EXPECT_THROW(md.Open(), EDatabaseError);
  EXPECT_FALSE(md.Active());
  md.FieldDefs().Items(0).Size = 20;
  md.Open();
  EXPECT_TRUE(md.Active());
}

/// A display-format handler that fails a given number of times.
struct TFlakyFormats {
  int Failures = 0;
  int Calls = 0;
  bool Places(TObject*, TField*, Byte&, Byte&) {
    ++Calls;
    if (Failures-- > 0) throw EConvertError(u"not yet");
    return false;
  }
};

TEST(QvMemoryDataset, AnyOtherOpenFailureIsTriedOnceMore) {
  struct TRow {
    int Failures;
    bool Opens;
  };
  for (const TRow& r : {TRow{1, true}, TRow{2, false}}) {
    TQvMemoryDataset md;
    md.FieldDefs().Add(u"F", ftFloat);
    TFlakyFormats flaky{r.Failures};
    md.OnGetFieldFormatDecimalPlaces = {&flaky, &TFlakyFormats::Places};
    if (r.Opens) {
      md.Open();
      EXPECT_TRUE(md.Active());
      md.AppendRecord({Variant(1.5)});
      EXPECT_EQ(1, md.RecordCount());
    } else {
      EXPECT_THROW(md.Open(), EConvertError);
      EXPECT_FALSE(md.Active());
    }
    EXPECT_EQ(2, flaky.Calls);
  }
}

// The form that owns a memory dataset may be closed for good from its AfterOpen: the dataset goes
// with the form and shows no sorting afterwards.
struct TOwnerFreer : TObject {
  TComponent* Owner = nullptr;
  int Freed = 0;
  void Free(TDataSet*) {
    ++Freed;
    delete Owner;
    Owner = nullptr;
  }
};

TEST(QvMemoryDataset, ADatasetFreedByItsAfterOpenShowsNoSortingAfterwards) {
  TOwnerFreer freer;
  freer.Owner = new TComponent(nullptr);
  auto* md = new TQvMemoryDataset(freer.Owner);
  md->FieldDefs().Add(u"FileName", ftWideString, 100);
  md->AfterOpen = TDataSetNotifyEvent(&freer, &TOwnerFreer::Free);
  md->Open();
  EXPECT_EQ(freer.Freed, 1);
  EXPECT_EQ(freer.Owner, nullptr);
}

struct TRequiredLoad : ::testing::Test {
  TRxMemoryData src;
  TQALMemoryDataset md;
  void SetUp() override {
    src.FieldDefs().Add(u"N", ftInteger);
    src.Open();
    src.AppendRecord({Variant()});
    md.FieldDefs().Add(u"N", ftInteger, 0, true);
    md.Open();
  }
};

// A persistent sort field freed by its owner leaves the sort fields, whether the table was closed
// (the sort is kept for the next open) or open.
TEST(QvMemoryDataset, FreedSortFieldLeavesTheSortFields) {
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "open" : "closed");
    TQvMemoryDataset md;
    TField* fields[2];
    for (Integer i = 0; i < 2; ++i) {
      fields[i] = CreateFieldOfType(ftWideString, &md);
      fields[i]->SetFieldName(i == 0 ? u"FileName" : u"Description");
      fields[i]->SetDataSet(&md);
    }
    if (open) md.Open();
    md.SortOnFields(u"Description;FileName", true, false);
    TComponent::Free(fields[0]);
    EXPECT_EQ(u"Description;", md.IndexFields());
    if (!open) md.Open();
    md.AppendRecord({Variant(u"b")});
    md.AppendRecord({Variant(u"a")});
    md.SortOnFields(u"Description", true, false);
    IQRLDataSetSort& sort = md;
    ASSERT_EQ(1, sort.GetSortingItemsCount());
    EXPECT_EQ(u"Description", sort.GetSortingItems(0)->GetName());
    md.First();
    EXPECT_EQ(u"a", md.FieldByName(u"Description").AsString());
  }
}

TEST_F(TRequiredLoad, DisableRequiredFieldsLetsEmptyValuesLoad) {
  EXPECT_THROW(md.LoadFromDataSet(&src, 0, TRxMemoryData::TLoadMode::lmAppend), EDatabaseError);
  EXPECT_EQ(dsBrowse, md.State());  // the refused record is dropped, not left pending
  EXPECT_EQ(0, md.RecordCount());
  md.SetDisableRequiredFields(true);
  EXPECT_EQ(1, md.LoadFromDataSet(&src, 0, TRxMemoryData::TLoadMode::lmAppend));
  EXPECT_FALSE(md.FieldByName(u"N").Required());
}

// The dialog closes from the list's AfterScroll while a record is moved up or down (the move steps
// over its neighbour): the dataset goes, and the move ends there.
TEST(QvMemoryDataset, AScrollHandlerThatFreesTheDatasetEndsTheMove) {
  for (bool up : {false, true}) {
    SCOPED_TRACE(up ? "up" : "down");
    TCloser closer({u"b.gpc", u"a.gpc", u"c.gpc"});
    closer.DataSet->SetRecNo(2);
    closer.DataSet->AfterScroll = {&closer, &TCloser::Scrolled};
    IQvMoveRecord* move = closer.DataSet;
    if (up)
      move->MoveRecordUp();
    else
      move->MoveRecordDown();
    EXPECT_EQ(closer.Heard, 1);
    EXPECT_EQ(closer.DataSet, nullptr);
  }
}

// A text field holds characters of any kind, yet its size counts against the record limit as a byte a
// character: a table with a text column of 30 000 characters opens, its stored form loads back whole,
// and a stored form no record holds is refused with the records of the table kept.
TEST(QvMemoryDatasetStoredForm, WideTextLoadsBackAndAnOversizedFormKeepsTheRecords) {
  const String wide = String(29999, u'ž') + u"!";
  auto tree = data::NewDataTree();
  {
    TQvMemoryDataset source;
    source.FieldDefs().Add(u"Id", ftInteger);
    source.FieldDefs().Add(u"Text", ftString, 30000);
    source.Open();
    source.AppendRecord({Variant(1), Variant(wide)});
    data::TQvMarshal().SaveDataSet(tree, u"T", &source);
  }
  TQvMemoryDataset target;
  data::TQvMarshal().LoadDataSet(tree, u"T", &target);
  ASSERT_TRUE(target.Active());
  ASSERT_EQ(target.RecordCount(), 1);
  EXPECT_EQ(target.FieldByName(u"Text").AsString(), wide);

  auto tooWide = data::NewDataTree();
  auto def = tooWide->AddChild(u"T")->AddChild(u"FieldDefs")->AddChild(u"FieldDef");
  def->WriteString(u"Name", u"Text", u"");
  def->WriteInteger(u"DataType", ftString, 0);
  def->WriteInteger(u"Size", 70000, 0);
  EXPECT_THROW(data::TQvMarshal().LoadDataSet(tooWide, u"T", &target), EQvDataSetException);
  ASSERT_TRUE(target.Active());
  ASSERT_EQ(target.RecordCount(), 1);
  EXPECT_EQ(target.FieldByName(u"Text").AsString(), wide);
  target.Edit();
  target.FieldByName(u"Id").SetAsInteger(2);
  target.Post();
  EXPECT_EQ(target.FieldByName(u"Id").AsInteger(), 2);
}

// A column of a type the table keeps no value of (a time stamp, fixed wide text) would take what is typed
// and read back null: the table refuses to open with it, and a stored form holding one is refused with the
// records of the table kept.
TEST(QvMemoryDatasetStoredForm, AColumnWhoseValuesWouldBeLostIsRefused) {
  for (TFieldType type : {ftTimeStamp, ftFixedWideChar, ftFMTBcd, ftArray}) {
    SCOPED_TRACE(static_cast<int>(type));
    TQvMemoryDataset table;
    table.FieldDefs().Add(u"Id", ftInteger);
    table.FieldDefs().Add(u"Lost", type, type == ftFixedWideChar ? 10 : 0);
    try {
      table.Open();
      FAIL() << "opened";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(String::npos, e.Message().find(u"Field 'Lost' is of an unknown type"));
    }
    EXPECT_FALSE(table.Active());
    table.FieldDefs().Items(1).DataType = ftDateTime;
    table.Open();
    table.AppendRecord({Variant(1), Variant(46000.5)});
    EXPECT_DOUBLE_EQ(table.FieldByName(u"Lost").AsFloat(), 46000.5);
  }

  auto tree = data::NewDataTree();
  {
    TDataSet source;
    source.FieldDefs().Add(u"Id", ftInteger);
    source.FieldDefs().Add(u"Stamp", ftTimeStamp);
    source.Open();
    source.AppendRecord({Variant(7), Variant(46000.25)});
    data::TQvMarshal().SaveDataSet(tree, u"T", &source);
  }
  TQvMemoryDataset target;
  target.FieldDefs().Add(u"Id", ftInteger);
  target.Open();
  target.AppendRecord({Variant(1)});
  EXPECT_ANY_THROW(data::TQvMarshal().LoadDataSet(tree, u"T", &target));
  ASSERT_TRUE(target.Active());
  ASSERT_EQ(target.RecordCount(), 1);
  EXPECT_EQ(target.FieldByName(u"Id").AsInteger(), 1);
}

}  // namespace
