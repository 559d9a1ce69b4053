// The rows of a header record: loaded from the header object's row collection, new rows added to
// it, deleted and cancelled rows only marked for delete, the header kept in edit and its pending
// row posted or cancelled before the header's own post or cancel.
#include "dynsql/QvRowsDataSet.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <functional>

#include "business/BusinessDataDoubles.h"
#include "business/MonikerCollectionDoubles.h"
#include "business/MonikerFactoryDoubles.h"
#include "core/HeadlessUI.h"
#include "core/QvError.h"
#include "dynsql/RowsDataSet.h"
#include "runtime/QRLGuid.h"

namespace {

using namespace vcl;
using business::test::TBusinessDataDouble;
using business::test::TBusinessMonikerDouble;
using business::test::TFieldPlan;
using business::test::TMonikerCollectionDouble;
using dynsql::TQvNotPositionedRowsObjectDataSet;
using dynsql::TQvObjectDataSet;
using dynsql_test::THandler;

const TGUID kDocument = GuidOf("{5D3E1A20-7B44-4C0F-A8E6-0B9C2F71D385}");
const TGUID kLine = GuidOf("{9A8B7C6D-1E2F-4A3B-8C4D-5E6F7A8B9C0D}");

std::vector<TFieldPlan> TextField(const char16_t* AName) {
  return {{AName, core::dtString, 20, {business::fkPersistent}, u""}};
}

/// A document whose lines are its default rows.
class TDocument : public TBusinessDataDouble, public dynsql::IQvHeaderRows {
  VCL_CLASS(TDocument, TBusinessDataDouble)
  VCL_INTERFACES(TBusinessDataDouble, dynsql::IQvHeaderRows)
 public:
  TDocument() : TBusinessDataDouble(TextField(u"TITLE")) {}
  IPtr<TMonikerCollectionDouble> Lines = vcl::New<TMonikerCollectionDouble>();
  IPtr<business::IQvBusinessMonikerCollection> GetDefaultRows() override { return Lines; }
};

IPtr<TBusinessDataDouble> Line(const String& AText) {
  auto l = vcl::New<TBusinessDataDouble>(TextField(u"TEXT"));
  l->OID = u"00000001" + AText.substr(0, 2);
  l->Values.ParamByName(u"TEXT")->SetAsString(AText);
  return l;
}

class TSpace : public business::test::TObjectSpaceDouble {
 public:
  IPtr<business::IQvBusinessObject> CreateObject(const TGUID&) override { return Line(u"new"); }
};

struct TRows : ::testing::Test {
  IPtr<TSpace> space = vcl::New<TSpace>();
  IPtr<business::test::TMonikerFactoryDouble> factory = vcl::New<business::test::TMonikerFactoryDouble>();
  std::vector<IPtr<TDocument>> documents;
  TQvObjectDataSet header;
  TDataSource headerSource;
  TQvNotPositionedRowsObjectDataSet rows;
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed{&ui};
  THandler<IPtr<business::IQvObjectSpace>(TObject*)> getSpace{
      [this](TObject*) { return IPtr<business::IQvObjectSpace>(space); }};
  THandler<void(TDataSet*)> openHeader{[this](TDataSet*) {
    for (auto& d : documents) header.AddMoniker(TBusinessMonikerDouble::Of(d));
  }};

  void SetUp() override {
    space->AppContext = business::test::ContextWithFactory(factory);
    space->Dummies[kDocument] = vcl::New<TBusinessDataDouble>(TextField(u"TITLE"));
    space->Dummies[kLine] = vcl::New<TBusinessDataDouble>(TextField(u"TEXT"));
    for (const char16_t* title : {u"first", u"second"}) {
      auto d = vcl::New<TDocument>();
      d->OID = title == String(u"first") ? u"0000000001" : u"0000000002";
      d->Values.ParamByName(u"TITLE")->SetAsString(title);
      d->Lines->NewObject = [] { return IPtr<business::IQvBusinessObject>(Line(u"added")); };
      documents.push_back(d);
    }
    documents[0]->Lines->Monikers = {TBusinessMonikerDouble::Of(Line(u"a1")), TBusinessMonikerDouble::Of(Line(u"a2"))};
    auto gone = Line(u"a3");
    gone->State = business::ObjectState(business::osMarkForDelete);
    documents[0]->Lines->Monikers.push_back(TBusinessMonikerDouble::Of(gone));
    documents[1]->Lines->Monikers = {TBusinessMonikerDouble::Of(Line(u"b1"))};
    for (dynsql::TQvObjectDataSet* ds : {&header, static_cast<TQvObjectDataSet*>(&rows)}) {
      ds->OnGetObjectSpace = getSpace.Method();
      ds->SetOptions(dynsql::DataSetOption(dynsql::doNoValidate) | dynsql::DataSetOption(dynsql::doNoValidateDelete));
      ds->RefreshBeforeDelete = false;
    }
    header.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kDocument));
    rows.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kLine));
    header.OnOpen = openHeader.Method();
    headerSource.SetDataSet(&header);
    header.Open();
    rows.SetHeaderSource(&headerSource);
  }
  void TearDown() override {
    rows.Close();
    rows.SetHeaderSource(nullptr);
  }
  /// A header of the documents owned by AOwner, open; AFill (the caller's, living as long as the
  /// header) fills it as it opens.
  TQvObjectDataSet* OpenHeaderOwnedBy(TComponent* AOwner, THandler<void(TDataSet*)>& AFill) {
    auto* head = new TQvObjectDataSet(AOwner);
    AFill.F = [this, head](TDataSet*) {
      for (auto& d : documents) head->AddMoniker(TBusinessMonikerDouble::Of(d));
    };
    head->OnGetObjectSpace = getSpace.Method();
    head->SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
    head->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kDocument));
    head->OnOpen = AFill.Method();
    head->Open();
    return head;
  }
  /// A rows dataset of lines owned by AOwner, without header yet.
  TQvNotPositionedRowsObjectDataSet* LinesOwnedBy(TComponent* AOwner) {
    auto* lines = new TQvNotPositionedRowsObjectDataSet(AOwner);
    lines->OnGetObjectSpace = getSpace.Method();
    lines->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kLine));
    return lines;
  }
  std::vector<String> Texts() {
    std::vector<String> texts;
    for (rows.First(); !rows.Eof(); rows.Next()) texts.push_back(rows.FieldByName(u"TEXT").AsString());
    return texts;
  }
};

// The rows' handlers asked while the rows are read (the header's row collection, the filter of each
// row) may close the form holding the rows for good: the open is given up with EAbort and nothing of
// the freed rows dataset is touched afterwards.
TEST_F(TRows, AHandlerThatFreesTheRowsWhileTheyAreReadGivesUpTheOpen) {
  for (const bool byFilter : {false, true}) {
    SCOPED_TRACE(byFilter ? "OnFilterRowEvent" : "OnGetRowsCollection");
    TComponent* owner = new TComponent(nullptr);
    auto* lines = new TQvNotPositionedRowsObjectDataSet(owner);
    lines->OnGetObjectSpace = getSpace.Method();
    lines->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kLine));
    lines->SetHeaderSource(&headerSource);
    int freed = 0;
    THandler<IPtr<business::IQvBusinessMonikerCollection>(const IPtr<business::IQvBusinessObject>&)>
        collection{[&](const IPtr<business::IQvBusinessObject>&) {
          ++freed;
          delete std::exchange(owner, nullptr);
          return IPtr<business::IQvBusinessMonikerCollection>(documents[0]->Lines);
        }};
    THandler<void(const IPtr<business::IQvBusinessMoniker>&, bool&)> filter{
        [&](const IPtr<business::IQvBusinessMoniker>&, bool&) {
          ++freed;
          delete std::exchange(owner, nullptr);
        }};
    if (byFilter)
      lines->OnFilterRowEvent = filter.Method();
    else
      lines->OnGetRowsCollection = collection.Method();
    EXPECT_THROW(lines->Open(), EAbort);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(owner, nullptr);
    delete owner;
  }
}

TEST_F(TRows, OpensWithTheLinesOfTheHeadersCurrentObjectLeavingOutDeletedOnes) {
  EXPECT_EQ(rows.HeaderDataSet(), &header);
  rows.Open();
  EXPECT_EQ(Texts(), (std::vector<String>{u"a1", u"a2"}));
  header.Next();
  rows.Close();
  rows.Open();
  EXPECT_EQ(Texts(), (std::vector<String>{u"b1"}));
}

TEST_F(TRows, AHeaderReReadingItsObjectReloadsTheRows) {
  const struct {
    const char* How;
    void (TQvObjectDataSet::*Tell)();
  } cases[] = {{"the current item re-read", &TQvObjectDataSet::RefreshCurrentItem},
               {"the linked datasets told", &TQvObjectDataSet::RefreshLinkedDataSets}};
  rows.Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.How);
    documents[0]->Lines->Monikers.push_back(TBusinessMonikerDouble::Of(Line(u"a4")));
    (header.*c.Tell)();
    EXPECT_EQ(Texts(), (std::vector<String>{u"a1", u"a2", u"a4"}));
    documents[0]->Lines->Monikers.pop_back();
    header.RefreshCurrentItem();
    EXPECT_EQ(Texts(), (std::vector<String>{u"a1", u"a2"}));
  }
}

// A header handed its own linked datasets keeps them: its rows still follow it.
TEST_F(TRows, AHeaderHandedItsOwnLinksKeepsThem) {
  rows.Open();
  header.AssignLinks(header);
  documents[0]->Lines->Monikers.push_back(TBusinessMonikerDouble::Of(Line(u"a4")));
  header.RefreshCurrentItem();
  EXPECT_EQ(Texts(), (std::vector<String>{u"a1", u"a2", u"a4"}));
}

// Links handed over to another dataset go on being linked there: a rows dataset freed afterwards
// (its form closed) leaves that dataset's links, which then tells only the rows still there.
TEST_F(TRows, RowsFreedAfterTheirLinksWereHandedOverAreNotToldAnyMore) {
  TQvObjectDataSet other;
  TQvNotPositionedRowsObjectDataSet* lines = LinesOwnedBy(nullptr);
  lines->SetHeaderSource(&headerSource);
  rows.Open();
  other.AssignLinks(header);
  delete lines;
  int told = 0;
  THandler<void(dynsql::TQvDataDataSet*, Integer)> heard{[&](dynsql::TQvDataDataSet* ASender, Integer) {
    EXPECT_EQ(ASender, &other);
    ++told;
  }};
  rows.OnLinkedDatasetNotificationEvent = heard.Method();
  other.NotifyLinkedDataSets(1);
  EXPECT_EQ(told, 1);
  rows.OnLinkedDatasetNotificationEvent = {};
}

TEST_F(TRows, ANewRowJoinsTheHeadersLinesAndPutsTheHeaderIntoEdit) {
  rows.Open();
  rows.Append();
  EXPECT_EQ(header.State(), dsEdit);
  EXPECT_TRUE(header.Modified());
  ASSERT_EQ(documents[0]->Lines->GetCount(), 4);
  auto added = static_cast<TBusinessDataDouble*>(documents[0]->Lines->GetBusinessObject(3).get());
  EXPECT_EQ(added->Prefills, 1);
  rows.FieldByName(u"TEXT").SetAsString(u"a5");
  header.Post();  // posts the pending row first
  EXPECT_EQ(rows.State(), dsBrowse);
  EXPECT_EQ(added->Values.ParamByName(u"TEXT")->AsString(), u"a5");
  EXPECT_EQ(rows.RecordCount(), 3);
  // The row's moniker is a new one of the line class from the factory, bound to the added line.
  ASSERT_EQ(factory->Made.size(), 1u);
  EXPECT_EQ(std::get<2>(factory->Asked[0]), kLine);
  EXPECT_EQ(factory->Made[0]->Object.get(), static_cast<business::IQvBusinessObject*>(added));
}

TEST_F(TRows, CancellingANewRowTakesItsObjectOutAndMarksItForDelete) {
  rows.Open();
  rows.Append();
  auto added = documents[0]->Lines->GetBusinessObject(3);
  header.Cancel();  // cancels the pending row first
  EXPECT_EQ(rows.State(), dsBrowse);
  EXPECT_EQ(documents[0]->Lines->GetCount(), 3);
  EXPECT_TRUE(added->GetState() & business::ObjectState(business::osMarkForDelete));
}

// A new row dropped without a cancel (its dataset closed, or freed with its form) takes its object out
// of the header's lines as a cancel does: the header's save would otherwise store an empty line.
TEST_F(TRows, ANewRowDroppedWithItsDatasetTakesItsObjectOut) {
  struct TCase {
    const char* Why;
    std::function<void(TQvNotPositionedRowsObjectDataSet&)> Drop;
  } cases[] = {{"closed", [](TQvNotPositionedRowsObjectDataSet& AR) { AR.Close(); }},
               {"freed", [](TQvNotPositionedRowsObjectDataSet& AR) { delete &AR; }}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    auto* added = new TQvNotPositionedRowsObjectDataSet;
    added->OnGetObjectSpace = getSpace.Method();
    added->SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
    added->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kLine));
    added->SetHeaderSource(&headerSource);
    added->Open();
    added->Append();
    ASSERT_EQ(documents[0]->Lines->GetCount(), 4);
    auto line = documents[0]->Lines->GetBusinessObject(3);
    c.Drop(*added);
    EXPECT_EQ(documents[0]->Lines->GetCount(), 3);
    EXPECT_TRUE(line->GetState() & business::ObjectState(business::osMarkForDelete));
    if (c.Why == std::string("closed")) delete added;
    header.Cancel();
  }
}

// A header that closes while one of its rows is added or changed ends that row's edit first, while
// the header's lines are still there: a new row's object leaves them as at a cancel.
TEST_F(TRows, AHeaderThatClosesEndsThePendingRowFirst) {
  struct TCase {
    const char* Why;
    std::function<void()> Start;
    bool Added;
  } cases[] = {{"a new row", [this] { rows.Append(); }, true},
               {"a changed row", [this] { rows.Edit(); }, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    if (!header.Active()) header.Open();
    rows.Open();
    c.Start();
    rows.FieldByName(u"TEXT").SetAsString(u"typed");
    ASSERT_EQ(documents[0]->Lines->GetCount(), c.Added ? 4 : 3);
    auto line = documents[0]->Lines->GetBusinessObject(c.Added ? 3 : 0);
    header.Close();
    EXPECT_EQ(rows.State(), dsBrowse);
    if (rows.State() != dsBrowse) rows.Cancel();
    EXPECT_EQ(documents[0]->Lines->GetCount(), 3);
    EXPECT_EQ(bool(line->GetState() & business::ObjectState(business::osMarkForDelete)), c.Added);
    rows.Close();
  }
}

// A new row whose object is refused once it joined the header's lines (a prefill handler refuses the
// line) is dropped as a cancelled one: its object leaves the lines again, so that the header's save
// stores no empty line.
TEST_F(TRows, ANewRowWhoseObjectIsRefusedLeavesNoLineBehind) {
  struct TCase {
    const char* Why;
    std::function<void()> Refuse;
  } cases[] = {{"an error", [] { throw Exception(u"Doklad je uzavřen"); }}, {"an abort", [] { vcl::Abort(); }}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    rows.Open();
    THandler<void(dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&)> refuse{
        [&c](dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&) { c.Refuse(); }};
    rows.OnFinalPrefillObject = refuse.Method();
    EXPECT_ANY_THROW(rows.Append());
    rows.OnFinalPrefillObject = {};
    EXPECT_EQ(rows.State(), dsBrowse);
    EXPECT_EQ(Texts(), (std::vector<String>{u"a1", u"a2"}));
    EXPECT_EQ(documents[0]->Lines->GetCount(), 3);
    // The next new row is the only one added.
    rows.Append();
    rows.FieldByName(u"TEXT").SetAsString(u"a5");
    header.Post();
    EXPECT_EQ(documents[0]->Lines->GetCount(), 4);
    EXPECT_EQ(Texts(), (std::vector<String>{u"a1", u"a2", u"a5"}));
    rows.Close();
    documents[0]->Lines->Monikers.resize(3);
  }
}

TEST_F(TRows, DeletingARowOnlyMarksItsObject) {
  rows.Open();
  auto first = static_cast<TBusinessDataDouble*>(documents[0]->Lines->GetBusinessObject(0).get());
  rows.Delete();
  EXPECT_EQ(first->Deletes, 0);
  EXPECT_TRUE(first->GetState() & business::ObjectState(business::osMarkForDelete));
  EXPECT_EQ(Texts(), (std::vector<String>{u"a2"}));
  EXPECT_EQ(header.State(), dsBrowse);
}

TEST_F(TRows, DeletingARowCanHideTheRowsItsDeletionMarked) {
  rows.HideDeletedDependentRows = true;
  auto second = documents[0]->Lines->GetBusinessObject(1);
  // Deleting the first line marks the second with it.
  THandler<void(dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&)> cascade{
      [&](dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>& AO) {
        AO->MarkForDelete();
        second->MarkForDelete();
      }};
  rows.OnDeleteObject = cascade.Method();
  rows.Open();
  rows.Delete();
  EXPECT_TRUE(rows.IsEmpty());
}

TEST_F(TRows, WithoutUpdatingTheHeaderRowChangesLeaveItsRecordAlone) {
  int reads = 0;
  THandler<void(TObject*)> counter{[&](TObject*) { ++reads; }};
  header.OnAfterUpdateFields = counter.Method();
  rows.Open();
  rows.SetUpdateHeaderDatasetFields(false);
  rows.Edit();
  rows.FieldByName(u"TEXT").SetAsString(u"changed");
  rows.Post();
  EXPECT_EQ(reads, 0);
  rows.SetUpdateHeaderDatasetFields(true);  // switching on re-reads the header at once
  EXPECT_EQ(reads, 1);
  rows.Edit();
  rows.Post();
  EXPECT_EQ(reads, 2);
  header.Cancel();
}

TEST_F(TRows, AHeaderThatIsNoObjectDatasetIsLetGo) {
  std::vector<String> calls;
  THandler<void(TDataSet*)> before{[&](TDataSet* AD) { calls.push_back(u"before " + AD->ClassName()); }};
  rows.HeaderDatasetBeforeSet = before.Method();
  TDataSet plain;
  plain.FieldDefs().Add(u"N", ftInteger);
  plain.Open();
  TDataSource plainSource;
  plainSource.SetDataSet(&plain);
  rows.SetHeaderSource(&plainSource);
  EXPECT_EQ(rows.HeaderDataSet(), nullptr);
  EXPECT_EQ(calls, (std::vector<String>{u"before " + header.ClassName()}));
  header.Edit();
  header.Post();  // the rows dataset no longer hears the header
  rows.SetHeaderSource(nullptr);
}

// The row of a collection index is found by its object, and the cursor goes to that very row, also
// when the filter hides rows before it; a row that is not shown (marked for delete, or hidden by the
// filter) is not focused, and the cursor stays.
TEST_F(TRows, FocusingARowOfTheCollectionGoesToItsRowFirst) {
  documents[0]->Lines->Monikers.push_back(TBusinessMonikerDouble::Of(Line(u"a4")));
  THandler<void(TDataSet*, bool&)> hideA1{
      [](TDataSet* ADataSet, bool& AAccept) { AAccept = ADataSet->FieldByName(u"TEXT").AsString() != u"a1"; }};
  rows.OnFilterRecord = hideA1.Method();
  struct TCase {
    const char* Why;
    bool Filtered;
    Integer CollectionIndex;
    const char16_t* Row;  // the row the field is focused on; null: no focus, the cursor stays
  } cases[] = {
      {"a shown row", false, 1, u"a2"},
      {"the first row", false, 0, u"a1"},
      {"a row marked for delete is not shown", false, 2, nullptr},
      {"a row after one the filter hides", true, 1, u"a2"},
      {"the last row, the filter hiding one", true, 3, u"a4"},
      {"a row the filter hides is not shown", true, 0, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    rows.SetFiltered(c.Filtered);
    rows.Open();
    std::vector<String> focused;
    THandler<void(TObject*, const String&, bool&)> focus{[&](TObject*, const String& AField, bool& AFocused) {
      focused.push_back(AField + u"@" + rows.FieldByName(u"TEXT").AsString());
      AFocused = true;
    }};
    rows.OnBeforeFocusControl = focus.Method();
    rows.Last();
    rows.RowsFocusControl(c.CollectionIndex, u"TEXT");
    if (c.Row) {
      EXPECT_EQ(focused, (std::vector<String>{String(u"TEXT@") + c.Row}));
    } else {
      EXPECT_TRUE(focused.empty());
      EXPECT_EQ(rows.FieldByName(u"TEXT").AsString(), u"a4");
    }
    rows.OnBeforeFocusControl = {};
    rows.Close();
  }
}

TEST_F(TRows, AHeaderDatasetThatIsFreedIsForgotten) {
  auto* other = new TQvObjectDataSet;
  other->OnGetObjectSpace = getSpace.Method();
  other->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kDocument));
  other->Open();
  TDataSource otherSource;
  otherSource.SetDataSet(other);
  rows.SetHeaderSource(&otherSource);
  ASSERT_EQ(rows.HeaderDataSet(), other);
  int letGo = 0;
  THandler<void(TDataSet*)> before{[&](TDataSet*) { ++letGo; }};
  rows.HeaderDatasetBeforeSet = before.Method();
  other->Free();
  EXPECT_EQ(rows.HeaderDataSet(), nullptr);
  EXPECT_EQ(letGo, 0);  // nothing is asked of a header that is going away
  rows.SetHeaderSource(&headerSource);  // a new header is taken as usual
  EXPECT_EQ(rows.HeaderDataSet(), &header);
  EXPECT_EQ(letGo, 0);
  rows.HeaderDatasetBeforeSet = {};
}

TEST_F(TRows, ARowsDatasetFreedWhileItsCloseFailsLeavesTheHeaderUntouched) {
  auto* lines = new TQvNotPositionedRowsObjectDataSet;
  lines->OnGetObjectSpace = getSpace.Method();
  lines->SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
  lines->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kLine));
  lines->SetHeaderSource(&headerSource);
  lines->SetCachedUpdates(true);
  lines->Open();
  lines->Edit();
  lines->FieldByName(u"TEXT").SetAsString(u"changed");
  lines->Post();  // held until the close, whose save then fails
  auto first = documents[0]->Lines->Monikers[0]->GetBusinessObject();
  static_cast<TBusinessDataDouble*>(first.get())->SaveError = [] { throw Exception(u"disk full"); };
  lines->Free();
  static_cast<TBusinessDataDouble*>(first.get())->SaveError = nullptr;
  header.RefreshCurrentItem();  // tells the linked datasets
  header.Edit();
  header.Post();  // runs the registered handlers
  EXPECT_EQ(header.State(), dsBrowse);
}

// The form that owns the rows dataset may be closed for good from its AfterPost, AfterDelete or
// AfterOpen: the dataset goes with the form and updates neither header fields nor its sorting
// afterwards.
TEST_F(TRows, ARowsDatasetFreedByItsAfterHandlerUpdatesNothingAfterwards) {
  struct TCase {
    const char* What;
    TDataSetNotifyEvent TDataSet::*Event;
    std::function<void(TDataSet&)> Act;
  };
  const TCase cases[] = {
      {"Post, AfterPost", &TDataSet::AfterPost,
       [](TDataSet& D) {
         D.Edit();
         D.FieldByName(u"TEXT").SetAsString(u"changed");
         D.Post();
       }},
      {"Delete, AfterDelete", &TDataSet::AfterDelete, [](TDataSet& D) { D.Delete(); }},
      {"Open, AfterOpen", &TDataSet::AfterOpen,
       [](TDataSet& D) {
         D.Close();
         D.Open();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TComponent* owner = new TComponent(nullptr);
    auto* lines = new TQvNotPositionedRowsObjectDataSet(owner);
    lines->OnGetObjectSpace = getSpace.Method();
    lines->SetOptions(dynsql::DataSetOption(dynsql::doNoValidate) | dynsql::DataSetOption(dynsql::doNoValidateDelete));
    lines->RefreshBeforeDelete = false;
    lines->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kLine));
    lines->SetHeaderSource(&headerSource);
    lines->Open();
    int freed = 0;
    THandler<void(TDataSet*)> freeOwner{[&](TDataSet*) {
      ++freed;
      delete owner;
      owner = nullptr;
    }};
    lines->*c.Event = freeOwner.Method();
    c.Act(*lines);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(owner, nullptr);
  }
}

// A handler told that the old header is let go may take another header itself (that header stands,
// and the header the caller asked for holds nothing of the rows dataset) or free the rows dataset
// (as its form closes); either way, once the rows are gone no header calls them.
TEST_F(TRows, AHandlerOfTheOldHeaderMayTakeAnotherOrFreeTheRowsAndNoHeaderHoldsThem) {
  for (bool freeRows : {false, true}) {
    SCOPED_TRACE(freeRows ? "the handler frees the rows" : "the handler takes another header");
    TQvObjectDataSet taken, asked;
    for (TQvObjectDataSet* h : {&taken, &asked}) {
      h->OnGetObjectSpace = getSpace.Method();
      h->SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
      h->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kDocument));
      h->OnOpen = openHeader.Method();
      h->Open();
    }
    TDataSource takenSource, askedSource;
    takenSource.SetDataSet(&taken);
    askedSource.SetDataSet(&asked);
    auto* lines = new TQvNotPositionedRowsObjectDataSet;
    lines->OnGetObjectSpace = getSpace.Method();
    lines->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kLine));
    lines->SetHeaderSource(&headerSource);
    std::vector<TDataSet*> letGo;
    THandler<void(TDataSet*)> before{[&](TDataSet* AOld) {
      letGo.push_back(AOld);
      if (letGo.size() > 1) return;
      if (freeRows) {
        lines->Free();
        lines = nullptr;
      } else {
        lines->SetHeaderSource(&takenSource);
      }
    }};
    lines->HeaderDatasetBeforeSet = before.Method();
    lines->SetHeaderSource(&askedSource);
    EXPECT_EQ(letGo, std::vector<TDataSet*>{&header});
    if (lines) {
      EXPECT_EQ(lines->HeaderDataSet(), &taken);
      EXPECT_EQ(lines->HeaderSource(), &takenSource);
      lines->HeaderDatasetBeforeSet = {};
      lines->Free();
    }
    // Every header tells its linked datasets and runs its handlers: none may reach the freed rows.
    for (TQvObjectDataSet* h : {&header, &taken, &asked}) {
      h->RefreshCurrentItem();
      h->Edit();
      h->Post();
      EXPECT_EQ(h->State(), dsBrowse);
    }
  }
}

// The header tells its rows datasets, one after another, that it moved; a handler of the first
// that frees the second (its form closes) or the first itself ends nothing but what went: no freed
// dataset is told or read afterwards.
TEST_F(TRows, ARowsHandlerThatFreesADatasetWhileTheHeaderTellsItsRowsLeavesTheFreedOneAlone) {
  enum class TFrees { OtherRows, OwnRows };
  for (TFrees frees : {TFrees::OtherRows, TFrees::OwnRows}) {
    SCOPED_TRACE(frees == TFrees::OtherRows ? "the other rows freed" : "its own rows freed");
    TQvObjectDataSet head;
    head.OnGetObjectSpace = getSpace.Method();
    head.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kDocument));
    head.OnOpen = openHeader.Method();
    head.Open();
    TDataSource headSource;
    headSource.SetDataSet(&head);
    TQvNotPositionedRowsObjectDataSet* rows[2];
    for (auto*& r : rows) {
      r = new TQvNotPositionedRowsObjectDataSet;
      r->OnGetObjectSpace = getSpace.Method();
      r->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kLine));
      r->SetHeaderSource(&headSource);
      r->Open();
    }
    int told = 0;
    THandler<void(dynsql::TQvDataDataSet*, Integer)> heard{[&](dynsql::TQvDataDataSet*, Integer) {
      if (++told > 1) return;
      switch (frees) {
        case TFrees::OtherRows: rows[1]->Free(); rows[1] = nullptr; break;
        case TFrees::OwnRows: rows[0]->Free(); rows[0] = nullptr; break;
      }
    }};
    rows[0]->OnLinkedDatasetNotificationEvent = heard.Method();
    THandler<void(dynsql::TQvDataDataSet*, Integer)> second{[&](dynsql::TQvDataDataSet*, Integer) { ++told; }};
    rows[1]->OnLinkedDatasetNotificationEvent = second.Method();
    head.RefreshCurrentItem();
    EXPECT_EQ(told, frees == TFrees::OtherRows ? 1 : 2) << "the rows still there are told";
    for (auto* r : rows)
      if (r) {
        r->OnLinkedDatasetNotificationEvent = {};
        r->Free();
      }
  }
}

// The header posts or cancels its pending row before itself, and a row's edit or new row puts the
// header into edit: the handlers of the one run inside a step of the other. A handler that frees the
// header, the rows or the form holding both gives up the step of each dataset that went, and
// nothing of them is touched afterwards.
TEST_F(TRows, AHandlerThatFreesTheHeaderOrItsRowsInsideTheOthersStepGivesUpTheFreedOnesStep) {
  enum class TFrees { Both, Header, Rows };
  struct TCase {
    const char* What;
    TFrees Frees;
    bool OnHeader;                         // the freeing handler is the header's (else the rows')
    TDataSetNotifyEvent TDataSet::*Event;  // none: the rows' OnDeleteObject, told of a new row dropped
    bool RowEdited;
    std::function<void(TDataSet& AHeader, TDataSet& ARows)> Act;
  };
  const auto headerPost = [](TDataSet& AHeader, TDataSet&) { AHeader.Post(); };
  const auto headerCancel = [](TDataSet& AHeader, TDataSet&) { AHeader.Cancel(); };
  const auto headerClose = [](TDataSet& AHeader, TDataSet&) { AHeader.Close(); };
  const auto rowEdit = [](TDataSet&, TDataSet& ARows) { ARows.Edit(); };
  const auto rowAppend = [](TDataSet&, TDataSet& ARows) { ARows.Append(); };
  const TCase cases[] = {
      {"the header's post, the row's BeforePost frees the form", TFrees::Both, false, &TDataSet::BeforePost,
       true, headerPost},
      {"the header's post, the row's BeforePost frees the header", TFrees::Header, false,
       &TDataSet::BeforePost, true, headerPost},
      {"the header's cancel, the row's BeforeCancel frees the form", TFrees::Both, false,
       &TDataSet::BeforeCancel, true, headerCancel},
      {"the header's cancel, the row's BeforeCancel frees the header", TFrees::Header, false,
       &TDataSet::BeforeCancel, true, headerCancel},
      {"the header's close, the row's BeforeCancel frees the form", TFrees::Both, false, &TDataSet::BeforeCancel,
       true, headerClose},
      {"the header's close, the row's BeforeCancel frees the header", TFrees::Header, false,
       &TDataSet::BeforeCancel, true, headerClose},
      {"a row's edit, the header's BeforeEdit frees the form", TFrees::Both, true, &TDataSet::BeforeEdit,
       false, rowEdit},
      {"a row's edit, the header's BeforeEdit frees the rows", TFrees::Rows, true, &TDataSet::BeforeEdit,
       false, rowEdit},
      {"a new row, the header's BeforeEdit frees the rows", TFrees::Rows, true, &TDataSet::BeforeEdit, false,
       rowAppend},
      {"a new row's cancel, OnDeleteObject frees the form", TFrees::Both, false, nullptr, false,
       [](TDataSet&, TDataSet& ARows) {
         ARows.Append();
         ARows.Cancel();
       }},
      {"a new row's close, OnDeleteObject frees the form", TFrees::Both, false, nullptr, false,
       [](TDataSet&, TDataSet& ARows) {
         ARows.Append();
         ARows.Close();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TComponent* form = new TComponent(nullptr);
    TComponent* headerOwner = c.Frees == TFrees::Rows ? nullptr : form;
    TComponent* rowsOwner = c.Frees == TFrees::Header ? nullptr : form;
    THandler<void(TDataSet*)> fill;
    TQvObjectDataSet* head = OpenHeaderOwnedBy(headerOwner, fill);
    auto* source = new TDataSource(headerOwner);
    source->SetDataSet(head);
    TQvNotPositionedRowsObjectDataSet* lines = LinesOwnedBy(rowsOwner);
    // The lines of the doubles cannot be validated: a row whose post goes through skips it. The
    // others post with validation, as rows of a header do by default.
    if (c.Frees == TFrees::Header) lines->SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
    lines->SetHeaderSource(source);
    lines->Open();
    if (c.RowEdited) {
      lines->Edit();
      lines->FieldByName(u"TEXT").SetAsString(u"changed");
      ASSERT_EQ(head->State(), dsEdit);
    }
    int freed = 0;
    THandler<void(TDataSet*)> freeForm{[&](TDataSet*) {
      ++freed;
      delete form;
      form = nullptr;
    }};
    THandler<void(dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&)> dropped{
        [&](dynsql::TQvCustomObjectDataSet* ADataSet, const IPtr<business::IQvBusinessObject>&) {
          freeForm.F(ADataSet);
        }};
    if (c.Event)
      (c.OnHeader ? static_cast<TDataSet*>(head) : lines)->*c.Event = freeForm.Method();
    else
      lines->OnDeleteObject = dropped.Method();
    EXPECT_THROW(c.Act(*head, *lines), EAbort);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(form, nullptr);
    if (!rowsOwner) delete lines;
    if (!headerOwner) {
      delete source;
      delete head;
    }
  }
}

// The header tells its rows of a new record, of a field written into its object at once and of a
// re-read object, and goes on with its own step afterwards. A rows handler that frees the form
// holding both, or the header alone, gives up the header's step: nothing of the freed header is
// touched after it told its rows.
TEST_F(TRows, ARowsHandlerThatFreesTheHeaderWhileItIsToldGivesUpTheHeadersStep) {
  struct TCase {
    const char* What;
    bool RowsFreedToo;
    std::function<void(TQvObjectDataSet& AHeader)> Act;
  };
  const auto insert = [](TQvObjectDataSet& AHeader) { AHeader.Insert(); };
  const auto forcedWrite = [](TQvObjectDataSet& AHeader) {
    AHeader.ForcedFieldUpdates = true;
    AHeader.Edit();
    AHeader.FieldByName(u"TITLE").SetAsString(u"changed");
  };
  const TCase cases[] = {
      {"a new header record, the form freed", true, insert},
      {"a new header record, the header freed", false, insert},
      {"a header field written at once, the form freed", true, forcedWrite},
      {"a header field written at once, the header freed", false, forcedWrite},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TComponent* form = new TComponent(nullptr);
    THandler<void(TDataSet*)> fill;
    TQvObjectDataSet* head = OpenHeaderOwnedBy(form, fill);
    auto* source = new TDataSource(form);
    source->SetDataSet(head);
    TQvNotPositionedRowsObjectDataSet* lines = LinesOwnedBy(c.RowsFreedToo ? form : nullptr);
    lines->SetHeaderSource(source);
    lines->Open();
    int told = 0;
    THandler<void(dynsql::TQvDataDataSet*, Integer)> freeForm{[&](dynsql::TQvDataDataSet*, Integer) {
      ++told;
      delete std::exchange(form, nullptr);
    }};
    lines->OnLinkedDatasetNotificationEvent = freeForm.Method();
    EXPECT_THROW(c.Act(*head), EAbort);
    EXPECT_EQ(told, 1);
    if (!c.RowsFreedToo) {
      EXPECT_EQ(lines->State(), dsBrowse) << "the rows stay, their header gone";
      lines->OnLinkedDatasetNotificationEvent = {};
      delete lines;
    }
  }
}

TEST(TQvNotPositionedRows, WithoutHeaderOpeningFails) {
  TQvNotPositionedRowsObjectDataSet rows;
  auto space = vcl::New<TSpace>();
  space->Dummies[kLine] = vcl::New<TBusinessDataDouble>(TextField(u"TEXT"));
  THandler<IPtr<business::IQvObjectSpace>(TObject*)> getSpace{
      [&](TObject*) { return IPtr<business::IQvObjectSpace>(space); }};
  rows.OnGetObjectSpace = getSpace.Method();
  rows.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kLine));
  try {
    rows.Open();
    FAIL() << "no error";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 7400);
  }
  EXPECT_FALSE(rows.Active());
}

}  // namespace
