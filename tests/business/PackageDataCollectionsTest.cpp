// Package rows and package collections: keys from the package without loading objects, one
// notification per change, saving a new object, and one backend run per page of rows (also on a
// Firebird database).
#include "business/PackageDataCollections.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "FirebirdTestEnvironment.h"
#include "backend/Data.h"
#include "backend/DbCommands.h"
#include "backend/Svc.h"
#include "business/CollectionDoubles.h"
#include "business/DataNavigators.h"
#include "core/QvError.h"
#include "firebird/FbClassT.h"
#include "firebird/FbService.h"
#include "runtime/QRLGuid.h"
#include "runtime/QvApplicationContext.h"

namespace {

using namespace business;
using business::test::TKeyedObjectDouble;
using business::test::TPackageMonikerDouble;

class TEntityValuesDouble : public vcl::TInterfacedObject, public backend::IEntityValues {
  VCL_CLASS(TEntityValuesDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::IEntityValues)
 public:
  vcl::String Id;
  vcl::IPtr<qrl::IRc<backend::TQvRowBuffer>> GetBuffer() override { return nullptr; }
  vcl::Integer GetObjIdIndex() override { return -1; }
  vcl::String GetObjId() override { return Id; }
  backend::TProcRef<vcl::IPtr<backend::IEntity>> GetAfterLoad() override { return {}; }
  backend::TVec<backend::TEntityValuesField> GetFields() override { return {}; }
};

/// The backend of the tests: answers entity values per ID and counts its runs.
class TFakeBackend : public vcl::TInterfacedObject, public IQvEntityPageLoader {
  VCL_CLASS(TFakeBackend, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvEntityPageLoader)
 public:
  int Runs = 0;
  std::vector<size_t> PageSizes;
  std::vector<vcl::IPtr<backend::IEntityValues>> LoadPage(const vcl::IPtr<IQvObjectSpace>&, const vcl::TGUID&,
                                                          const std::vector<vcl::String>&,
                                                          const std::vector<vcl::String>& AIds) override {
    ++Runs;
    PageSizes.push_back(AIds.size());
    std::vector<vcl::IPtr<backend::IEntityValues>> r;
    for (const vcl::String& id : AIds) {
      auto v = vcl::New<TEntityValuesDouble>();
      v->Id = id;
      r.emplace_back(v.get());
    }
    return r;
  }
};

/// A package collection that records the events its rows send.
class TPackageCollection : public TQvCustPackageDataCollection {
 public:
  using TQvCustPackageDataCollection::TQvCustPackageDataCollection;
  std::vector<TQvDataItemEventType> Events;
  void DataItemEvent(TQvDataItem* Item, TQvDataItemEventType Event) override {
    if (Event == deChangeKey || Event == deChangeGroupKey) Events.push_back(Event);
    TQvCustPackageDataCollection::DataItemEvent(Item, Event);
  }
  vcl::IPtr<IQvObjectSpace> GetObjectSpace() override { return nullptr; }
};

int gEndedRows = 0;

/// A package row that counts its end.
class TCountedRow : public TQvMonikerPackageData {
 public:
  ~TCountedRow() override { ++gEndedRows; }
};

/// A package collection of counted rows.
class TCountingCollection : public TPackageCollection {
 public:
  using TPackageCollection::TPackageCollection;
  TQvDataItem* CreateDataItem() override { return new TCountedRow(); }
};

class PackageCollections : public ::testing::Test {
 public:
  TQvMonikerPackage package;
  std::map<vcl::String, vcl::IPtr<TKeyedObjectDouble>> objects;
  int objectRequests = 0;
  vcl::IPtr<TPackageCollection> col = vcl::New<TPackageCollection>(nullptr);

  PackageCollections() {
    package.OnGetBusinessObject = TQvGetBusinessObjectEvent(this, &PackageCollections::GetObject);
    business::test::AddKeys(package.GetKeysDefinition(),
                            {{u"Code", u"Code", ktString, 0}, {u"Group", u"Group", ktString, 0}});
    col->SetDataPointer(&package);
  }
  void GetObject(const vcl::String& AOID, vcl::IPtr<IQvBusinessObject>& AObject) {
    ++objectRequests;
    vcl::IPtr<TKeyedObjectDouble>& o = objects[AOID];
    if (!o) {
      o = vcl::New<TKeyedObjectDouble>();
      o->OID = AOID;
    }
    AObject = vcl::IPtr<IQvBusinessObject>(o.get());
  }
  /// Rows with OIDs 1.. and Code keys from ACodes, group "G".
  void Rows(const std::vector<vcl::String>& ACodes) {
    for (size_t i = 0; i < ACodes.size(); ++i)
      package.Add({vcl::IntToStr(static_cast<int>(i + 1)), ACodes[i], u"G"}, 0);
    package.FillCollection(col.get());
  }
  /// The package emptied and filled again with ACodes (as Rows), the collection loading its pages
  /// from a new fake backend.
  vcl::IPtr<TFakeBackend> Refill(const std::vector<vcl::String>& ACodes) {
    package.Clear();
    objects.clear();
    Rows(ACodes);
    auto backend = vcl::New<TFakeBackend>();
    col->SetPageLoader(vcl::IPtr<IQvEntityPageLoader>(backend.get()));
    return backend;
  }
};

TEST_F(PackageCollections, ARowWithoutACollectionAnswersNothing) {
  package.Add({u"1", u"A", u"G"}, 0);
  TQvMonikerPackageData row(0);
  EXPECT_EQ(row.GetKey(), u"");
  EXPECT_EQ(row.GetGroupKey(), u"");
  EXPECT_EQ(row.GetMonikerOID(), u"");
  EXPECT_EQ(row.GetAdditionalKey(0), u"");
  EXPECT_FALSE(row.HasMoniker());
}

TEST_F(PackageCollections, KeysComeFromThePackageWithoutLoadingObjects) {
  Rows({u"C", u"A", u"B"});
  EXPECT_EQ(col->GetItem(0)->GetKey(), u"1");  // Order 0 or less: the OID
  col->SetOrder(1);
  col->SetSorted(true);
  EXPECT_EQ(business::test::Keys(*col), (std::vector<vcl::String>{u"A", u"B", u"C"}));
  EXPECT_EQ(business::test::IDs(*col), (std::vector<vcl::String>{u"2", u"3", u"1"}));
  col->SetGroupKeyName(u"Group");
  col->SetGrouped(true);
  EXPECT_EQ(col->GetItem(0)->GetGroupKey(), u"G");
  EXPECT_EQ(col->GetItem(0)->GetAdditionalKeyByName(u"code"), u"A");
  col->SetOrder(0);  // no ordering key: sorted by the OIDs
  EXPECT_EQ(business::test::Keys(*col), (std::vector<vcl::String>{u"1", u"2", u"3"}));
  EXPECT_EQ(objectRequests, 0);
  EXPECT_FALSE(col->GetPackageData(0)->HasMoniker());
}

TEST_F(PackageCollections, AnEditSendsAtMostOneNotification) {
  struct TRow {
    const char* Name;
    std::vector<vcl::String> NewKeys;
    std::vector<TQvDataItemEventType> Events;
  } rows[] = {{"both keys", {u"Z", u"H"}, {deChangeKey}},
              {"group only", {u"A", u"H"}, {deChangeGroupKey}},
              {"nothing", {u"A", u"G"}, {}}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    package.Clear();
    objects.clear();
    Rows({u"A"});
    col->SetOrder(1);
    col->SetGroupKeyName(u"Group");
    col->SetGrouped(true);
    col->Events.clear();
    vcl::IPtr<IQvBusinessObject> made;
    GetObject(u"1", made);
    objects[u"1"]->Keys = row.NewKeys;
    col->GetPackageData(0)->DataChanged();
    EXPECT_EQ(col->Events, row.Events);
    EXPECT_EQ(col->GetItem(0)->GetKey(), row.NewKeys[0]);
  }
}

TEST_F(PackageCollections, SavingANewObjectGivesThePackageItsOIDAndDropsTheOldMoniker) {
  Rows({u"A"});
  package.RebuildIndexes();
  TQvMonikerPackageData* row = col->GetPackageData(0);
  const vcl::IPtr<IQvBusinessMoniker> before = row->GetMoniker();
  objects[u"1"]->Keys = {u"A", u"G"};
  objects[u"1"]->OIDOnSave = u"0000000042";
  static_cast<TPackageMonikerDouble*>(before.get())->OID = u"0000000042";  // the host's moniker follows its object
  row->Save();
  EXPECT_EQ(objects[u"1"]->Saves, 1);
  EXPECT_EQ(package.GetOID(0), u"0000000042");
  EXPECT_FALSE(package.HoldsMoniker(0));
  int64_t ref;
  EXPECT_TRUE(package.GetIndex(0)->SeekKey(u"0000000042", ref));
  EXPECT_EQ(row->GetID(), u"0000000042");
}

// In a collection sorted by the OIDs (no ordering key), a saved new object's OID is the row's new
// key: the row moves to the place of that key, and a key search finds it there and not by its old OID.
TEST_F(PackageCollections, ASavedRowOfACollectionSortedByOIDTakesThePlaceOfItsNewOID) {
  Rows({u"A", u"B", u"C"});
  col->SetOrder(0);
  col->SetSorted(true);
  TQvMonikerPackageData* row = col->GetPackageData(0);
  const vcl::IPtr<IQvBusinessMoniker> moniker = row->GetMoniker();
  objects[u"1"]->Keys = {u"A", u"G"};
  objects[u"1"]->OIDOnSave = u"9";
  static_cast<TPackageMonikerDouble*>(moniker.get())->OID = u"9";
  col->Events.clear();
  row->Save();
  EXPECT_EQ(col->Events, (std::vector<TQvDataItemEventType>{deChangeKey}));
  EXPECT_EQ(business::test::Keys(*col), (std::vector<vcl::String>{u"2", u"3", u"9"}));
  EXPECT_EQ(col->IndexOfKey(u"9", false, false), 2);
  EXPECT_EQ(col->IndexOfKey(u"1", false, false), -1);
}

// A handler of the key change that saving reports (the data set's OnDataChange) may delete the saved
// row, or take it out of its collection without freeing it: the row then shows no entry of the
// package, and the save ends there, without touching the freed row or writing through no package.
TEST_F(PackageCollections, ARowDeletedOrTakenOutByAHandlerOfItsSaveEndsTheSave) {
  struct TTaker : vcl::TObject {
    TQvDataItem* Row = nullptr;
    void Changed(vcl::TObject*) {
      if (Row) std::exchange(Row, nullptr)->SetCollection(nullptr);
    }
  };
  for (const bool deletes : {true, false}) {
    SCOPED_TRACE(deletes ? "deleted" : "taken out");
    package.Clear();
    objects.clear();
    Rows({u"A", u"B"});
    col->SetOrder(1);
    col->SetSorted(true);
    TQvMonikerPackageData* row = col->GetPackageData(0);
    row->GetMoniker();
    objects[u"1"]->Keys = {u"Z", u"G"};
    business::test::TRowDeleter deleter(*col, deletes ? row : nullptr);
    TTaker taker;
    if (!deletes) {
      taker.Row = row;
      col->SetOnDataChange(vcl::TNotifyEvent(&taker, &TTaker::Changed));
    }
    row->Save();
    col->SetOnDataChange({});
    EXPECT_EQ(objects[u"1"]->Saves, 1);
    EXPECT_EQ(deleter.Row, nullptr);
    EXPECT_EQ(taker.Row, nullptr);
    EXPECT_EQ(business::test::IDs(*col), std::vector<vcl::String>{u"2"});
    EXPECT_EQ(package.GetKey(0, 0), u"Z");
    if (!deletes) {
      EXPECT_EQ(row->GetCollection(), nullptr);
      delete row;
    }
  }
}

// The object's own save (a hook the host handles) may take the row out of its collection without
// freeing it: the row then shows no entry of any package, and the save ends without reading keys
// through no package.
TEST_F(PackageCollections, ARowTakenOutByItsObjectWhileSavedEndsTheSave) {
  struct TTakingObject : TKeyedObjectDouble {
    TQvDataItem* Row = nullptr;
    void Save() override {
      TKeyedObjectDouble::Save();
      if (Row) std::exchange(Row, nullptr)->SetCollection(nullptr);
    }
  };
  Rows({u"A", u"B"});
  auto object = vcl::New<TTakingObject>();
  object->OID = u"1";
  object->Keys = {u"Z", u"G"};
  objects[u"1"] = vcl::IPtr<TKeyedObjectDouble>(object.get());
  TQvMonikerPackageData* row = col->GetPackageData(0);
  object->Row = row;
  EXPECT_NO_THROW(row->Save());
  EXPECT_EQ(object->Saves, 1);
  EXPECT_EQ(row->GetCollection(), nullptr);
  EXPECT_EQ(business::test::IDs(*col), std::vector<vcl::String>{u"2"});
  EXPECT_EQ(row->GetKey(), u"");
  delete row;
}

// The data set that shows the package may let its collection go, the last reference to it, from a
// handler of the filling: the fill ends on a collection still there, which goes after it.
TEST_F(PackageCollections, ACollectionDroppedByAHandlerWhileFilledLetsTheFillEnd) {
  struct TOwner : vcl::TObject {
    vcl::IPtr<IQvCustomDataCollection> Held;
    void Changed(vcl::TObject*) { Held = nullptr; }
  };
  Rows({u"A", u"B", u"C"});
  TOwner owner;
  TPackageCollection* shown = nullptr;
  {
    auto other = vcl::New<TPackageCollection>(nullptr);
    other->SetDataPointer(&package);
    shown = other.get();
    owner.Held = vcl::IPtr<IQvCustomDataCollection>(other.get());
  }
  shown->SetOnDataChange(vcl::TNotifyEvent(&owner, &TOwner::Changed));
  package.FillCollection(shown);
  EXPECT_EQ(owner.Held, nullptr);
  EXPECT_EQ(package.UsedItemCount(), 3);
}

// Filling a collection again from its package holds the navigators' notifications until the fill
// ends, and the rows the fill frees meanwhile may be the cursor's: a handler of the filling that asks
// the cursor for its bookmark gets none instead of the freed row's, one that asks for the current
// item gets none while the cursor's row lies beyond the rows left, and after the fill the cursor
// stands on its row number again, on the row the fill put there.
TEST_F(PackageCollections, ACursorWhoseRowARefillFreesHoldsNoBookmarkOfIt) {
  struct TWatcher : vcl::TObject {
    TQvDataCollectionNavigator* Navigator = nullptr;
    std::vector<size_t> Sizes;
    void Changed(vcl::TObject*) {
      Sizes.push_back(Navigator->GetBookmarkBytes().size());
      if (Navigator->GetBookmark()) EXPECT_GE(col->IndexOf(Navigator->GetBookmark()), 0);
      // The cursor's row may lie beyond the rows left: there is no current item there.
      if (TQvDataItem* current = Navigator->GetCurrentItem()) EXPECT_GE(col->IndexOf(current), 0);
    }
    TPackageCollection* col = nullptr;
  };
  Rows({u"A", u"B", u"C"});
  col->SetPageLoader(vcl::IPtr<IQvEntityPageLoader>(vcl::New<TFakeBackend>().get()));
  auto nav = vcl::New<TQvDataCollectionNavigator>();
  nav->SetCollection(vcl::IPtr<IQvCustomDataCollection>(col.get()));
  nav->SetCurrent(1);
  TWatcher watcher;
  watcher.Navigator = nav.get();
  watcher.col = col.get();
  col->SetOnDataChange(vcl::TNotifyEvent(&watcher, &TWatcher::Changed));
  package.FillCollection(col.get());
  col->SetOnDataChange({});
  // Row 2 goes first (still the cursor's row 1 is there), then the cursor's own row.
  ASSERT_GE(watcher.Sizes.size(), 3u);
  EXPECT_EQ(watcher.Sizes[0], DataBookmarkSize);
  EXPECT_EQ(watcher.Sizes[1], 0u);
  EXPECT_EQ(nav->GetStatus(), nsBrowse);
  EXPECT_EQ(nav->GetCurrent(), 1);
  EXPECT_EQ(nav->GetBookmark(), col->GetItem(1));
}

// Rows added to a sorted collection (filling it from the package, or one row by its cookie) take
// the places of their keys in this collection, so key searches find them.
TEST_F(PackageCollections, RowsAddedToASortedCollectionTakeThePlacesOfTheirKeys) {
  col->SetOrder(1);
  col->SetSorted(true);
  Rows({u"C", u"A", u"B", u"D"});
  EXPECT_EQ(business::test::Keys(*col), (std::vector<vcl::String>{u"A", u"B", u"C", u"D"}));
  EXPECT_EQ(col->IndexOfKey(u"B", false, false), 1);
  col->AddCookie(package.Add({u"5", u"BB", u"G"}, 0));
  EXPECT_EQ(business::test::Keys(*col), (std::vector<vcl::String>{u"A", u"B", u"BB", u"C", u"D"}));
  EXPECT_EQ(col->IndexOfKey(u"BB", false, false), 2);
  // A cookie the package does not hold has no key: no row is added, and the one made for it goes.
  auto counting = vcl::New<TCountingCollection>(nullptr);
  counting->SetDataPointer(&package);
  counting->SetOrder(1);
  counting->SetSorted(true);
  const int ended = gEndedRows;
  try {
    counting->AddCookie(77);
    ADD_FAILURE() << "a row without an entry was added";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), qeDataPackageInvalidCookie);
  }
  EXPECT_EQ(counting->GetCount(), 0);
  EXPECT_EQ(gEndedRows, ended + 1);
}

// Rows read from the database give a date column's key the date's text (as a parameter of the date
// gives it): a date key orders and finds the rows by their dates, in the package's index and in a
// collection sorted by the key, both ways, with the time of day after the date.
TEST_F(PackageCollections, ADateKeyReadFromTheDatabaseOrdersAndFindsByDate) {
  package.GetKeysDefinition()->GetKeyDescriptions()->Clear();
  business::test::AddKeys(package.GetKeysDefinition(), {{u"Due", u"A.Due", ktDateTime, 0}});
  // OIDs 1 to 4: 19.12.2025, 18.06.2020 (after the others as text), 16.12.2025 noon, 16.12.2025.
  const double dates[] = {46010.0, 44000.0, 46007.5, 46007.0};
  for (size_t i = 0; i < std::size(dates); ++i) {
    backend::TQvInputRowBuffer row;
    row.NewStrData(u"ID", vcl::IntToStr(static_cast<int>(i + 1)));
    row.NewFloatData(u"Due", dates[i], core::dtDateTime);
    package.Add(row, 0);
  }
  const vcl::String june = package.GetKey(1, 0), noon = package.GetKey(2, 0);
  package.RebuildIndexes();
  TQvPackageIndex* index = package.GetIndex(1);
  std::vector<int64_t> walked;
  vcl::String key;
  int64_t ref = -1;
  for (bool ok = index->FirstKey(key, ref); ok; ok = index->NextKey(key, ref)) walked.push_back(ref);
  EXPECT_EQ(walked, (std::vector<int64_t>{1, 3, 2, 0}));
  EXPECT_TRUE(index->SeekKey(noon, ref));
  EXPECT_EQ(ref, 2);
  EXPECT_FALSE(index->SeekKey(u"1.1.2000", ref));

  package.FillCollection(col.get());
  col->SetKeysDefinition(package.GetKeysDefinition());
  col->SetOrder(1);
  EXPECT_EQ(col->GetKeyDataType(), ktDateTime);
  col->SetSorted(true);
  EXPECT_EQ(business::test::IDs(*col), (std::vector<vcl::String>{u"2", u"4", u"3", u"1"}));
  EXPECT_EQ(col->IndexOfKey(noon, false, false), 2);
  EXPECT_EQ(col->IndexOfKey(u"1.1.2025", false, true), 1);  // between June 2020 and December 2025
  vcl::TBytes mark;
  ASSERT_TRUE(col->Seek(june, sfPartial, mark));
  EXPECT_EQ(DataBookmarkToDataItem(mark)->GetID(), u"2");
  col->SetDescendingOrder(true);
  EXPECT_EQ(business::test::IDs(*col), (std::vector<vcl::String>{u"1", u"3", u"4", u"2"}));
}

TEST_F(PackageCollections, FindDataItemAnswersTheFirstRowOfACookie) {
  Rows({u"A", u"B"});
  col->AddCookie(1);
  EXPECT_EQ(col->FindDataItem(1), col->GetItem(1));
  EXPECT_EQ(col->FindDataItem(7), nullptr);
}

TEST_F(PackageCollections, NeedPrefetchAsksOnlyForRowsWithoutValuesThatAreNotBound) {
  struct TRow {
    const char* Name;
    bool Bound;
    bool HasValues;
    bool Need;
  } rows[] = {{"bound", true, false, false}, {"values", false, true, false}, {"bare", false, false, true}};
  Rows({u"A"});
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    auto* moniker = static_cast<TPackageMonikerDouble*>(col->GetPackageData(0)->GetMoniker().get());
    moniker->Binded = row.Bound;
    moniker->EntityValues = row.HasValues ? vcl::IPtr<backend::IEntityValues>(vcl::New<TEntityValuesDouble>().get())
                                          : nullptr;
    EXPECT_EQ(col->NeedPrefetch(0, PrefetchNext), row.Need);
  }
}

// Walking all rows with a navigator loads their values a page at a time: one backend run per page
// of 60 rows, and every row's moniker holds its own values afterwards.
TEST_F(PackageCollections, WalkingTheRowsCostsOneBackendRunPerPage) {
  std::vector<vcl::String> codes;
  for (int i = 0; i < 150; ++i) codes.push_back(vcl::IntToStr(i));
  Rows(codes);
  auto backend = vcl::New<TFakeBackend>();
  col->SetPageLoader(vcl::IPtr<IQvEntityPageLoader>(backend.get()));
  auto nav = vcl::New<TQvDataCollectionNavigator>();
  nav->SetCollection(vcl::IPtr<IQvCustomDataCollection>(col.get()));
  nav->MoveFirst();  // the cursor is on row 0 already: no move, no prefetch
  EXPECT_EQ(backend->Runs, 0);
  for (int i = 1; i < 150; ++i) nav->MoveNext();
  EXPECT_EQ(backend->PageSizes, (std::vector<size_t>{60, 60, 29}));  // rows 1-60, 61-120, 121-149
  nav->MoveFirst();  // backwards onto row 0: a page of one row
  EXPECT_EQ(backend->PageSizes, (std::vector<size_t>{60, 60, 29, 1}));
  for (int i = 1; i < 150; ++i) nav->MoveNext();
  nav->MoveLast();
  for (int i = 1; i < 150; ++i) nav->MovePrev();
  EXPECT_EQ(backend->Runs, 4);  // every row has its values: no further run
  for (vcl::Integer r = 0; r < 150; ++r) {
    auto* moniker = static_cast<TPackageMonikerDouble*>(col->GetPackageData(r)->GetMoniker().get());
    ASSERT_NE(moniker->EntityValues, nullptr) << r;
    EXPECT_EQ(moniker->EntityValues->GetObjId(), col->GetItem(r)->GetID()) << r;
  }
}

// Making a row's moniker asks the package's OnGetBusinessObject, whose handler may delete rows of the
// page being prefetched (an object another user deleted meanwhile): the page loads the rows that are
// left, and the row whose moniker was being made is not touched once freed.
TEST_F(PackageCollections, ARowDeletedWhileThePageMakesItsMonikersIsPassedOver) {
  struct TDeleter : vcl::TObject {
    PackageCollections* Fixture = nullptr;
    vcl::Integer Cookie = -1;  // the row to delete when the moniker of OID "2" (cookie 1) is made
    void Get(const vcl::String& AOID, vcl::IPtr<IQvBusinessObject>& AObject) {
      if (AOID == u"2" && Cookie >= 0)
        Fixture->col->Remove(Fixture->col->FindDataItem(std::exchange(Cookie, -1)));
      Fixture->GetObject(AOID, AObject);
    }
  };
  const struct {
    const char* Name;
    vcl::Integer Cookie;
    std::vector<vcl::String> Loaded;
  } cases[] = {{"a later row", 2, {u"1", u"2", u"4"}}, {"the row itself", 1, {u"1", u"3", u"4"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const vcl::IPtr<TFakeBackend> backend = Refill({u"A", u"B", u"C", u"D"});
    TDeleter deleter;
    deleter.Fixture = this;
    deleter.Cookie = c.Cookie;
    package.OnGetBusinessObject = TQvGetBusinessObjectEvent(&deleter, &TDeleter::Get);
    col->Prefetch(0, PrefetchNext);
    package.OnGetBusinessObject = TQvGetBusinessObjectEvent(this, &PackageCollections::GetObject);
    EXPECT_EQ(col->GetCount(), 3);
    EXPECT_EQ(backend->PageSizes, std::vector<size_t>{c.Loaded.size()});
    for (vcl::Integer r = 0; r < col->GetCount(); ++r) {
      auto* moniker = static_cast<TPackageMonikerDouble*>(col->GetPackageData(r)->GetMoniker().get());
      if (moniker->EntityValues) EXPECT_EQ(moniker->EntityValues->GetObjId(), col->GetItem(r)->GetID()) << r;
    }
  }
}

// A row's moniker is made on demand, and the package's OnGetBusinessObject that it asks may delete
// the row (an object another user deleted meanwhile): reading the row's fields or saving it then
// works on the object it was given and touches the freed row no more.
TEST_F(PackageCollections, ARowDeletedWhileItsMonikerIsMadeIsNotTouchedAgain) {
  struct TDeleter : vcl::TObject {
    PackageCollections* Fixture = nullptr;
    bool Armed = true;
    void Get(const vcl::String& AOID, vcl::IPtr<IQvBusinessObject>& AObject) {
      if (std::exchange(Armed, false)) Fixture->col->Remove(Fixture->col->FindDataItem(0));
      Fixture->GetObject(AOID, AObject);
    }
  };
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "field values");
    package.Clear();
    objects.clear();
    Rows({u"A", u"B"});
    TDeleter deleter;
    deleter.Fixture = this;
    package.OnGetBusinessObject = TQvGetBusinessObjectEvent(&deleter, &TDeleter::Get);
    TQvMonikerPackageData* row = col->GetPackageData(0);
    if (save) {
      row->Save();
      EXPECT_EQ(objects[u"1"]->Saves, 1);
    } else {
      core::TQvParameters params(u"");
      // The object of the tests has no field access: the read ends in its interface error.
      EXPECT_THROW(row->GetFieldValues(&params), vcl::EIntfCastError);
    }
    package.OnGetBusinessObject = TQvGetBusinessObjectEvent(this, &PackageCollections::GetObject);
    EXPECT_EQ(business::test::IDs(*col), std::vector<vcl::String>{u"2"});
  }
}

// A cursor moved onto a row asks for the page from that row, and making the row's moniker asks the
// package's OnGetBusinessObject, whose handler may delete the very row (an object another user
// deleted meanwhile): the move ends on the rows that are left, with the page loaded from where the
// cursor now stands, and no out-of-bounds error for a row that went.
TEST_F(PackageCollections, ARowDeletedWhenTheCursorMovesOntoItLeavesTheMoveDone) {
  struct TDeleter : vcl::TObject {
    PackageCollections* Fixture = nullptr;
    vcl::String OID;  // the row to delete when its moniker is made
    void Get(const vcl::String& AOID, vcl::IPtr<IQvBusinessObject>& AObject) {
      if (AOID == OID) {
        OID.clear();
        Fixture->col->Remove(Fixture->col->FindDataItem(vcl::StrToInt(AOID) - 1));
      }
      Fixture->GetObject(AOID, AObject);
    }
  };
  const struct {
    const char* Name;
    std::function<void(TQvDataCollectionNavigator&)> Move;
    vcl::String Deleted;
    vcl::Integer Row;
    std::vector<size_t> Pages;
  } cases[] = {
      {"onto the last row", [](TQvDataCollectionNavigator& N) { N.MoveLast(); }, u"4", 2, {}},
      {"one step on", [](TQvDataCollectionNavigator& N) { N.MoveNext(); }, u"2", 1, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const vcl::IPtr<TFakeBackend> backend = Refill({u"A", u"B", u"C", u"D"});
    auto nav = vcl::New<TQvDataCollectionNavigator>();
    nav->SetCollection(vcl::IPtr<IQvCustomDataCollection>(col.get()));
    TDeleter deleter;
    deleter.Fixture = this;
    package.OnGetBusinessObject = TQvGetBusinessObjectEvent(&deleter, &TDeleter::Get);
    deleter.OID = c.Deleted;
    EXPECT_NO_THROW(c.Move(*nav));
    package.OnGetBusinessObject = TQvGetBusinessObjectEvent(this, &PackageCollections::GetObject);
    EXPECT_EQ(col->GetCount(), 3);
    EXPECT_EQ(nav->GetStatus(), nsBrowse);
    EXPECT_EQ(nav->GetCurrent(), c.Row);
    EXPECT_EQ(nav->GetCurrentItem(), col->GetItem(c.Row));
    EXPECT_EQ(backend->PageSizes, c.Pages);
  }
}

/// A package moniker that also takes an external load cache.
class TCachingMoniker : public TPackageMonikerDouble, public IQvExternalLoadCache {
  VCL_CLASS(TCachingMoniker, TPackageMonikerDouble)
  VCL_INTERFACES(TPackageMonikerDouble, IQvExternalLoadCache)
 public:
  vcl::IPtr<vcl::IInterface> Cache;
  vcl::IPtr<vcl::IInterface> GetExternalLoadCache() override { return Cache; }
  void SetExternalLoadCache(const vcl::IPtr<vcl::IInterface>& AValue) override { Cache = AValue; }
};

class TCachingObject : public TKeyedObjectDouble {
  VCL_CLASS(TCachingObject, TKeyedObjectDouble)
 public:
  vcl::IPtr<IQvBusinessMoniker> CreateMoniker() override {
    auto m = vcl::New<TCachingMoniker>();
    m->OID = OID;
    return m;
  }
};

class TCacheCollection : public TPackageCollection {
 public:
  using TPackageCollection::TPackageCollection;
  vcl::IPtr<vcl::IInterface> LoadCache = vcl::IPtr<vcl::IInterface>(vcl::New<vcl::TInterfacedObject>().get());
  vcl::IPtr<vcl::IInterface> GetExternalLoadCache() override { return LoadCache; }
};

class TCachingObjects : public vcl::TObject {
 public:
  void Get(const vcl::String& AOID, vcl::IPtr<IQvBusinessObject>& AObject) {
    auto o = vcl::New<TCachingObject>();
    o->OID = AOID;
    AObject = vcl::IPtr<IQvBusinessObject>(o.get());
  }
};

TEST(PackageRows, TheFirstMonikerOfARowGetsTheDataSetsLoadCacheOnce) {
  TQvMonikerPackage package;
  TCachingObjects objects;
  package.OnGetBusinessObject = TQvGetBusinessObjectEvent(&objects, &TCachingObjects::Get);
  package.Add(u"1");
  auto col = vcl::New<TCacheCollection>(nullptr);
  col->SetDataPointer(&package);
  package.FillCollection(col.get());
  TQvMonikerPackageData* row = col->GetPackageData(0);
  const vcl::IPtr<IQvBusinessMoniker> first = row->GetMoniker();
  EXPECT_EQ(static_cast<TCachingMoniker*>(first.get())->Cache.get(), col->LoadCache.get());
  package.SetOID(0, u"2");  // drops the moniker; the next one is made anew
  const vcl::IPtr<IQvBusinessMoniker> held = row->GetMoniker();
  auto* second = static_cast<TCachingMoniker*>(held.get());
  EXPECT_NE(held.get(), first.get());
  EXPECT_EQ(second->Cache, nullptr);  // offered once only
}

TEST(PackageRows, GetMonikerWithKeysHandsTheStoredKeysToTheMoniker) {
  TQvMonikerPackage package;
  TCachingObjects objects;
  package.OnGetBusinessObject = TQvGetBusinessObjectEvent(&objects, &TCachingObjects::Get);
  business::test::AddKeys(package.GetKeysDefinition(), {{u"Code", u"Code", ktString, 0}, {u"Name", u"Name", ktString, 0}});
  const vcl::Integer c = package.Add({u"1", u"C7", u"Seven"}, 0);
  const vcl::IPtr<IQvBusinessMoniker> moniker = package.GetMonikerWithKeys(c);
  auto* keys = static_cast<TCachingMoniker*>(moniker.get());
  EXPECT_EQ(keys->KeyValues, (std::vector<vcl::String>{u"C7", u"Seven"}));
  EXPECT_EQ(keys->KeysDefinition.get(), package.GetKeysDefinition().get());
}

// ---- the backend's page loader, over a fake backend service

/// The backend: answers each entity load with a row holding the object's ID; counts its runs.
class TBackendServiceFake : public vcl::TInterfacedObject, public backend::IService {
  VCL_CLASS(TBackendServiceFake, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::IService)
 public:
  int Runs = 0;
  std::vector<size_t> Sizes;
  vcl::IPtr<backend::IMsg> Execute(const vcl::IPtr<backend::ICmd>& ACmd,
                                   const backend::TMaybe<backend::TSessionConnectionItem>&) override {
    ++Runs;
    std::vector<vcl::IPtr<backend::ICmd>> cmds;
    vcl::IPtr<backend::IBatchCmd> batch;
    if (vcl::Supports<backend::IBatchCmd>(ACmd.get(), batch)) {
      for (const vcl::IPtr<backend::ICmd>& c : batch->Items()) cmds.push_back(c);
    } else {
      cmds.push_back(ACmd);
    }
    Sizes.push_back(cmds.size());
    std::vector<vcl::IPtr<backend::IMsg>> answers;
    for (const vcl::IPtr<backend::ICmd>& c : cmds) {
      const vcl::IPtr<backend::ILoadEntityCmd> load = c.As<backend::ILoadEntityCmd>();
      auto* row = new backend::TQvInputRowBuffer();
      row->NewStrData(u"ID", load->ObjId());
      answers.push_back(backend::TLoadEntityMsg::New(qrl::TRc<backend::TQvRowBuffer>::New(row),
                                                     qrl::QRLGuid::Pack(load->PersistClassId()) + load->ObjId()));
    }
    if (!batch) return answers.front();
    return backend::TBatchMsg::New(std::move(answers));
  }
};

class TServiceCacheFake : public vcl::TInterfacedObject,
                          public backend::IBackendServiceCache,
                          public backend::BackendServiceCache {
  VCL_CLASS(TServiceCacheFake, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::IBackendServiceCache, backend::BackendServiceCache)
 public:
  vcl::IPtr<backend::IService> Service;
  vcl::IPtr<backend::IService> Get() override { return Service; }
  void Put(const vcl::IPtr<backend::IService>&) override {}
  vcl::IPtr<backend::IBackendServiceCache> GetThreadCache() override {
    return vcl::IPtr<backend::IBackendServiceCache>(this);
  }
};

/// An object space that reaches the backend through a context of its own.
class TBackendSpace : public business::test::TObjectSpaceDouble,
                      public backend::IQvObjectSpaceBackend,
                      public backend::IConnectionItem {
  VCL_CLASS(TBackendSpace, business::test::TObjectSpaceDouble)
  VCL_INTERFACES(business::test::TObjectSpaceDouble, backend::IQvObjectSpaceBackend, backend::IConnectionItem)
 public:
  vcl::IPtr<qrl::IQvApplicationContext> Context;
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override { return Context; }
  vcl::IPtr<backend::IConnectionItem> GetConnection() override { return vcl::IPtr<backend::IConnectionItem>(this); }
  backend::TSessionConnectionItem GetSessionConnectionItem() override { return {}; }
};

/// The template object of the rows' class with its persistence class.
class TPersistentTemplate : public business::test::TBusinessObjectDouble, public backend::IQvPersistenceInfo {
  VCL_CLASS(TPersistentTemplate, business::test::TBusinessObjectDouble)
  VCL_INTERFACES(business::test::TBusinessObjectDouble, backend::IQvPersistenceInfo)
 public:
  explicit TPersistentTemplate(const vcl::TGUID& APersistClassId) : FPersistClassId(APersistClassId) {}
  vcl::TGUID GetPersistClassId() override { return FPersistClassId; }

 private:
  vcl::TGUID FPersistClassId;
};

class TBackendCollection : public TPackageCollection {
 public:
  using TPackageCollection::TPackageCollection;
  vcl::IPtr<IQvObjectSpace> Space;
  vcl::IPtr<IQvObjectSpace> GetObjectSpace() override { return Space; }
};

class BackendPrefetch : public PackageCollections {
 public:
  // The backend's entity queries ask the object layer's model, as in the module after its load.
  backend::TQvScopedBusinessModel model{EntityModel()};
  vcl::IPtr<qrl::TQvApplicationContext> context = vcl::New<qrl::TQvApplicationContext>();
  vcl::IPtr<TBackendServiceFake> service = vcl::New<TBackendServiceFake>();
  vcl::IPtr<TBackendSpace> space = vcl::New<TBackendSpace>();

  void SetUp() override {
    backend::InitializeBackendSvcUnit();
    auto cache = vcl::New<TServiceCacheFake>();
    cache->Service = Service();
    vcl::IPtr<qrl::IQvApplicationContext>(context.get())
        .As<qrl::IQvApplicationContextInternals>()
        ->RegisterExtension(backend::BackendServiceCache::IID, vcl::IPtr<vcl::IInterface>(cache.get()));
    space->Context = vcl::IPtr<qrl::IQvApplicationContext>(context.get());
    // The class of the rows' monikers.
    space->Dummies[vcl::GuidOf("{0C0C0C0C-0000-0000-0000-000000000001}")] =
        vcl::IPtr<IQvBusinessObject>(vcl::New<TPersistentTemplate>(PersistClassId()).get());
  }
  void TearDown() override {
    backend::FinalizeBackendSvcUnit();
    space->Dummies.clear();
    space->Context = nullptr;
    vcl::IPtr<qrl::IQvApplicationContext>(context.get()).As<qrl::IQvDisposable>()->Dispose();
  }

 protected:
  /// The backend service the page loads reach, and the persistence class of the rows.
  virtual vcl::IPtr<backend::IService> Service() { return vcl::IPtr<backend::IService>(service.get()); }
  virtual vcl::TGUID PersistClassId() { return vcl::GuidOf("{0D0D0D0D-0000-0000-0000-000000000001}"); }
};

TEST_F(BackendPrefetch, APageOfRowsIsOneBackendRun) {
  auto rows = vcl::New<TBackendCollection>(nullptr);
  rows->Space = vcl::IPtr<IQvObjectSpace>(space.get());
  rows->SetDataPointer(&package);
  for (int i = 0; i < 100; ++i) package.Add({vcl::IntToStr(1000 + i), u"k", u"G"}, 0);
  package.FillCollection(rows.get());
  auto nav = vcl::New<TQvDataCollectionNavigator>();
  nav->SetCollection(vcl::IPtr<IQvCustomDataCollection>(rows.get()));
  for (int i = 1; i < 100; ++i) nav->MoveNext();
  EXPECT_EQ(service->Sizes, (std::vector<size_t>{60, 39}));  // rows 1-60 and 61-99, one run each
  for (vcl::Integer r = 1; r < 100; ++r) {
    const vcl::IPtr<IQvBusinessMoniker> moniker = rows->GetPackageData(r)->GetMoniker();
    ASSERT_NE(moniker->GetEntityValues(), nullptr) << r;
    EXPECT_EQ(moniker->GetEntityValues()->GetObjId(), rows->GetItem(r)->GetID()) << r;
  }
}

// The same page, loaded from a Firebird database through the backend service on it: each row's
// moniker gets the values of its own row of the table.
class FirebirdPrefetch : public BackendPrefetch {
 public:
  static void SetUpTestSuite() {
    core::InitializeParamsUnit();
    backend::InitializeBackendTypesUnit();
    backend::InitializeBackendDbUnit();
  }
  static void TearDownTestSuite() {
    backend::FinalizeBackendDbUnit();
    backend::FinalizeBackendTypesUnit();
  }
  void SetUp() override {
    fbdb::TFbConnectParams params;
    params.Database = vcl::Utf8ToString((std::filesystem::path(folder.Path()) / "rows.fdb").string());
    connection = fbdb::TFbConnection::Create(params);
    fbdb::test::CreateTableT(*connection);
    for (int i = 1; i <= 70; ++i)
      connection->ExecuteImmediate(u"INSERT INTO T VALUES ('" + fbdb::test::Id(i) + u"', 1, 'Row " +
                                   vcl::IntToStr(i) + u"', 'x')");
    auto session = vcl::New<fbdb::TFbDbSession>(connection);
    persistClass.AddTo(*session);
    fbService = vcl::IPtr<backend::IService>(vcl::New<fbdb::TFbService>(session));
    BackendPrefetch::SetUp();
  }
  void TearDown() override {
    BackendPrefetch::TearDown();
    fbService = nullptr;
    connection = nullptr;
  }

  mirvanetest::TempFolder folder{"pkgrows."};
  vcl::IPtr<fbdb::TFbConnection> connection;
  fbdb::test::TClassT persistClass;
  vcl::IPtr<backend::IService> fbService;

 protected:
  vcl::IPtr<backend::IService> Service() override { return fbService; }
  vcl::TGUID PersistClassId() override { return fbdb::test::kClass; }
};

TEST_F(FirebirdPrefetch, APageOfRowsIsReadFromTheTable) {
  auto rows = vcl::New<TBackendCollection>(nullptr);
  rows->Space = vcl::IPtr<IQvObjectSpace>(space.get());
  rows->SetDataPointer(&package);
  for (int i = 1; i <= 70; ++i) package.Add({fbdb::test::Id(i), u"k", u"G"}, 0);
  package.FillCollection(rows.get());
  auto nav = vcl::New<TQvDataCollectionNavigator>();
  nav->SetCollection(vcl::IPtr<IQvCustomDataCollection>(rows.get()));
  for (int i = 1; i < 70; ++i) nav->MoveNext();  // rows 1-60 and 61-69 in two pages
  for (vcl::Integer r = 1; r < 70; ++r) {
    const vcl::IPtr<backend::IEntityValues> values = rows->GetPackageData(r)->GetMoniker()->GetEntityValues();
    ASSERT_NE(values, nullptr) << r;
    EXPECT_EQ(values->GetObjId(), rows->GetItem(r)->GetID()) << r;
    backend::TQvRowBuffer& row = *values->GetBuffer()->Get();
    EXPECT_EQ(row.GetDataAsString(2), u"Row " + vcl::IntToStr(r + 1)) << r;
  }
}

// A row of the page that the table does not hold (deleted by another user meanwhile, or a new object
// not saved yet) has no values; walking over its page raises nothing, and the other rows of the page
// get theirs.
TEST_F(FirebirdPrefetch, ARowTheTableNoLongerHoldsLeavesTheRestOfItsPageLoaded) {
  connection->ExecuteImmediate(u"DELETE FROM T WHERE ID = '" + fbdb::test::Id(5) + u"'");
  struct TCase {
    const char* Name;
    vcl::String Missing;  // the OID of row 4, which the table does not hold
  } cases[] = {{"deleted by another user", fbdb::test::Id(5)}, {"a new object without its OID", u""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    package.Clear();
    auto rows = vcl::New<TBackendCollection>(nullptr);
    rows->Space = vcl::IPtr<IQvObjectSpace>(space.get());
    rows->SetDataPointer(&package);
    for (int i = 1; i <= 70; ++i) package.Add({i == 5 ? c.Missing : fbdb::test::Id(i), u"k", u"G"}, 0);
    package.FillCollection(rows.get());
    auto nav = vcl::New<TQvDataCollectionNavigator>();
    nav->SetCollection(vcl::IPtr<IQvCustomDataCollection>(rows.get()));
    for (int i = 1; i < 70; ++i) EXPECT_NO_THROW(nav->MoveNext()) << i;
    for (vcl::Integer r = 1; r < 70; ++r) {
      const vcl::IPtr<backend::IEntityValues> values =
          rows->GetPackageData(r)->GetMoniker()->GetEntityValues();
      if (r == 4) {
        EXPECT_EQ(values, nullptr);
        continue;
      }
      ASSERT_NE(values, nullptr) << r;
      EXPECT_EQ(values->GetBuffer()->Get()->GetDataAsString(2), u"Row " + vcl::IntToStr(r + 1)) << r;
    }
    nav->SetCollection(nullptr);
  }
}

}  // namespace
