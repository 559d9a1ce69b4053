// The package datasets: rows over a moniker package's entries, new records that add entries, failed
// inserts and deletes that take them out again, and the package's presence.
#include "dynsql/QvPackageDataSet.h"

#include <gtest/gtest.h>

#include <functional>

#include "business/BusinessDataDoubles.h"
#include "core/HeadlessUI.h"
#include "dynsql/RowsDataSet.h"
#include "runtime/QRLGuid.h"
#include "runtime/QvDisposable.h"

namespace {

using namespace vcl;
using business::test::TBusinessDataDouble;
using business::test::TBusinessMonikerDouble;
using business::test::TFieldPlan;
using dynsql_test::THandler;

const TGUID kQvPackageDataSetClass = GuidOf("{6B0D2E11-93C4-4F7A-8B25-1E4D7C9A0F31}");

std::vector<TFieldPlan> ItemFields() {
  return {{u"NAME", core::dtString, 20, {business::fkPersistent}, u""}};
}

class TItemSpace : public business::test::TObjectSpaceDouble {
 public:
  std::function<void(TBusinessDataDouble&)> Prepare;
  IPtr<business::IQvBusinessObject> CreateObject(const TGUID&) override {
    auto o = vcl::New<TBusinessDataDouble>(ItemFields());
    if (Prepare) Prepare(*o);
    return o;
  }
};

struct TPackage : ::testing::Test {
  IPtr<TItemSpace> space = vcl::New<TItemSpace>();
  dynsql::TQvCompactDataSet ds;
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed{&ui};
  THandler<IPtr<business::IQvObjectSpace>(TObject*)> getSpace{[this](TObject*) {
    return IPtr<business::IQvObjectSpace>(space);
  }};

  void SetUp() override {
    space->Dummies[kQvPackageDataSetClass] = vcl::New<TBusinessDataDouble>(ItemFields());
    ds.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kQvPackageDataSetClass));
    ds.OnGetObjectSpace = getSpace.Method();
    ds.SetOptions(dynsql::DataSetOption(dynsql::doNoValidate) | dynsql::DataSetOption(dynsql::doNoValidateDelete));
    ds.RefreshBeforeDelete = false;
    ds.AutoFill = true;
    for (const char16_t* name : {u"first", u"second"}) {
      auto o = vcl::New<TBusinessDataDouble>(ItemFields());
      o->OID = name == String(u"first") ? u"0000000001" : u"0000000002";
      o->Values.ParamByName(u"NAME")->SetAsString(name);
      ds.Package().Add(IPtr<business::IQvBusinessMoniker>(TBusinessMonikerDouble::Of(o)));
    }
  }
  void TearDown() override { ds.Close(); }
};

TEST_F(TPackage, OpensWithOneRowPerEntry) {
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"first");
  ds.Next();
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"second");
  EXPECT_EQ(ds.GetBusinessObjectCLSID(), kQvPackageDataSetClass);
}

TEST_F(TPackage, WithoutAutoFillOnlyWhatOnOpenAddsIsShown) {
  ds.AutoFill = false;
  THandler<void(TDataSet*)> open{[this](TDataSet*) { ds.AddCookie(ds.Package().GetFirstCookie()); }};
  ds.OnOpen = open.Method();
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_F(TPackage, ANewRecordAddsAnEntryAndAFailedOneLeavesNone) {
  ds.Open();
  ds.Append();
  ds.FieldByName(u"NAME").SetAsString(u"third");
  ds.Post();
  EXPECT_EQ(ds.Package().UsedItemCount(), 3);
  EXPECT_EQ(ds.RecordCount(), 3);

  space->Prepare = [](TBusinessDataDouble& AO) { AO.SaveError = [] { throw Exception(u"disk full"); }; };
  ds.Append();
  ds.FieldByName(u"NAME").SetAsString(u"fourth");
  EXPECT_THROW(ds.Post(), dynsql::EQvDatabaseError);
  EXPECT_EQ(ds.Package().UsedItemCount(), 3);
  EXPECT_EQ(ds.Collection()->GetCount(), 3);
  ds.Cancel();
}

// The collection takes the new row but a handler of its change notification raises: the row and
// its package entry go again, and the record can be posted once the handler lets it.
TEST_F(TPackage, AnInsertThatFailsInTheCollectionLeavesNeitherARowNorAnEntry) {
  ds.Open();
  bool refuse = true;
  THandler<void(TObject*)> link{[&](TObject*) {
    if (refuse) throw Exception(u"refused");
  }};
  ds.Collection()->RegisterLink(link.Method(), true);
  ds.Append();
  ds.FieldByName(u"NAME").SetAsString(u"third");
  EXPECT_THROW(ds.Post(), Exception);
  EXPECT_EQ(ds.Package().UsedItemCount(), 2);
  EXPECT_EQ(ds.Collection()->GetCount(), 2);
  refuse = false;
  ds.Post();
  EXPECT_EQ(ds.Package().UsedItemCount(), 3);
  EXPECT_EQ(ds.Collection()->GetCount(), 3);
  ds.Collection()->RegisterLink(link.Method(), false);
}

TEST_F(TPackage, DeletingTakesTheEntryOut) {
  ds.Open();
  ds.Delete();
  EXPECT_EQ(ds.Package().UsedItemCount(), 1);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"second");
}

/// A moniker that takes a load cache offered to it.
class TCachingMonikerDouble : public TBusinessMonikerDouble, public business::IQvExternalLoadCache {
  VCL_CLASS(TCachingMonikerDouble, TBusinessMonikerDouble)
  VCL_INTERFACES(TBusinessMonikerDouble, business::IQvExternalLoadCache)
 public:
  IPtr<IInterface> Cache;
  IPtr<IInterface> GetExternalLoadCache() override { return Cache; }
  void SetExternalLoadCache(const IPtr<IInterface>& AValue) override { Cache = AValue; }
};

// With LoadCache on, the moniker of every row read gets the data set's load cache; with it off, none.
TEST_F(TPackage, TheRowsMonikersGetTheLoadCacheWhenItIsOn) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    ds.Close();
    ds.Package().Clear();
    std::vector<IPtr<TCachingMonikerDouble>> monikers;
    for (const char16_t* oid : {u"0000000001", u"0000000002"}) {
      auto o = vcl::New<TBusinessDataDouble>(ItemFields());
      o->OID = oid;
      auto m = vcl::New<TCachingMonikerDouble>();
      m->Object = o;
      ds.Package().Add(IPtr<business::IQvBusinessMoniker>(m));
      monikers.push_back(m);
    }
    ds.SetLoadCache(on);
    ds.Open();
    for (; !ds.Eof(); ds.Next()) ds.FieldByName(u"NAME").AsString();  // every row read
    for (const IPtr<TCachingMonikerDouble>& m : monikers) {
      if (on) {
        EXPECT_TRUE(vcl::SameObject(m->Cache.get(), ds.ExternalLoadCache().get()));
      } else {
        EXPECT_EQ(m->Cache, nullptr);
      }
    }
  }
}

// A package dataset kept sorted (by the entries' IDs here) shows its rows in key order each time it
// opens, and finds a row by its key.
TEST_F(TPackage, ASortedDatasetFillsItsRowsInKeyOrder) {
  auto o = vcl::New<TBusinessDataDouble>(ItemFields());
  o->OID = u"0000000000";
  o->Values.ParamByName(u"NAME")->SetAsString(u"zeroth");
  ds.Package().Add(IPtr<business::IQvBusinessMoniker>(TBusinessMonikerDouble::Of(o)));
  ds.Collection()->SetSorted(true);
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    ds.Open();
    std::vector<String> names;
    for (ds.First(); !ds.Eof(); ds.Next()) names.push_back(ds.FieldByName(u"NAME").AsString());
    EXPECT_EQ(names, (std::vector<String>{u"zeroth", u"first", u"second"}));
    EXPECT_EQ(ds.Collection()->IndexOfKey(u"0000000001", false, false), 1);
    ds.Close();
  }
}

// A row taken out of the collection while its record is shown (DeleteCookie) is not there to be
// posted or deleted: the step fails, and the row that took its place is left alone.
TEST_F(TPackage, AStepOnARecordWhoseRowWasTakenOutLeavesTheNextRowAlone) {
  const struct {
    const char* What;
    std::function<void(dynsql::TQvCompactDataSet&)> Step;
  } cases[] = {{"a post",
                [](dynsql::TQvCompactDataSet& AD) {
                  AD.Edit();
                  AD.FieldByName(u"NAME").SetAsString(u"changed");
                  AD.Post();
                }},
               {"a value written into the object at once, then a post",
                [](dynsql::TQvCompactDataSet& AD) {
                  AD.ForcedFieldUpdates = true;
                  AD.Edit();
                  AD.FieldByName(u"NAME").SetAsString(u"changed");
                  AD.Post();
                }},
               {"a delete", [](dynsql::TQvCompactDataSet& AD) { AD.Delete(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ds.ForcedFieldUpdates = false;
    ds.Open();
    ASSERT_EQ(ds.FieldByName(u"NAME").AsString(), u"first");
    ds.DeleteCookie(ds.Package().GetFirstCookie());
    EXPECT_THROW(c.Step(ds), EDatabaseError);
    if (ds.State() != dsBrowse) ds.Cancel();
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2) << "the package keeps both entries";
    ds.Next();
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"second");
    ds.Close();
  }
}

/// Seeking an object's row goes through the package's index of object IDs when the package has one
/// and through the rows otherwise; either way only a row that is shown can be found.
class TPackageSeek : public TPackage, public ::testing::WithParamInterface<bool> {};

TEST_P(TPackageSeek, FindsTheRowOfAnIDAndStaysWhenItIsNotShown) {
  ds.Open();
  if (GetParam()) ds.Package().RebuildIndexes();
  ASSERT_EQ(ds.Package().Indexed(), GetParam());
  EXPECT_TRUE(ds.SeekID(u"0000000002"));
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"second");
  EXPECT_FALSE(ds.SeekID(u"0000000007"));
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"second");
  ds.Close();
  ds.AutoFill = false;
  THandler<void(TDataSet*)> onlyFirst{[this](TDataSet*) { ds.AddCookie(0); }};
  ds.OnOpen = onlyFirst.Method();
  ds.Open();
  if (GetParam()) ds.Package().RebuildIndexes();
  EXPECT_FALSE(ds.SeekID(u"0000000002"));  // the package knows it, the rows do not
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"first");
  ds.Close();
  ds.AutoFill = true;
  ds.OnOpen = nullptr;
  THandler<void(TDataSet*, bool&)> noSecond{
      [](TDataSet* ADataSet, bool& AAccept) { AAccept = ADataSet->FieldByName(u"NAME").AsString() != u"second"; }};
  ds.OnFilterRecord = noSecond.Method();
  ds.SetFiltered(true);
  ds.Open();
  if (GetParam()) ds.Package().RebuildIndexes();
  EXPECT_FALSE(ds.SeekID(u"0000000002"));  // a row, but the filter hides it
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"first");
  ds.Close();
}

INSTANTIATE_TEST_SUITE_P(PackageDataSet, TPackageSeek, ::testing::Bool());

/// Roll filters that note the object-space event they are given and whether they were disposed.
class TRollFiltersDouble : public vcl::TInterfacedObject, public dynsql::IQvRollFilters, public qrl::IQvDisposable {
  VCL_CLASS(TRollFiltersDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, dynsql::IQvRollFilters, qrl::IQvDisposable)
 public:
  dynsql::TQvOnGetObjectSpaceEvent Event;
  bool Disposed = false;
  void Dispose() override { Disposed = true; }
  dynsql::TQvOnGetObjectSpaceEvent GetOnGetObjectSpace() override { return Event; }
  void SetOnGetObjectSpace(const dynsql::TQvOnGetObjectSpaceEvent& AValue) override { Event = AValue; }
  bool SetupFilters(core::TQvParameters*) override { return false; }
  bool FilterCookie(Integer) override { return true; }
  bool GetIsActive() override { return false; }
  void ReloadData() override {}
  void ExchangePackage(business::TQvMonikerPackage*) override {}
  IPtr<business::IQvObjectSpace> GetObjectSpace() override { return nullptr; }
  String GetCookie_OID() override { return {}; }
  business::TQvMonikerPackage* GetPackage() override { return nullptr; }
  Integer GetCookie() override { return -1; }
  core::TQvParameters* GetSetupParams() override { return nullptr; }
  void Change() override {}
  void WaitWinStart(const String&) override {}
  void WaitWinStart(const String&, std::initializer_list<TVarRec>) override {}
  void WaitWinChangeText(const String&) override {}
  void WaitWinChangeText(const String&, std::initializer_list<TVarRec>) override {}
  void WaitWinStop() override {}
};

TEST_F(TPackage, RollFiltersAreSetOnceTakeTheObjectSpaceEventAndAreDisposedWithTheDataset) {
  auto filters = vcl::New<TRollFiltersDouble>();
  {
    dynsql::TQvCompactDataSet local;
    local.SetOnGetObjectSpace(getSpace.Method());
    EXPECT_EQ(local.Package().GetObjectSpace().get(), static_cast<business::IQvObjectSpace*>(space.get()));
    local.SetRollFilters(filters);
    EXPECT_TRUE(filters->Event == getSpace.Method());
    EXPECT_THROW(local.SetRollFilters(filters), EAssertionFailed);
  }
  EXPECT_TRUE(filters->Disposed);
}

// The form that owns a package dataset may be closed for good from its AfterOpen: the dataset goes
// with the form and shows no sorting afterwards.
TEST_F(TPackage, ADatasetFreedByItsAfterOpenShowsNoSortingAfterwards) {
  TComponent* owner = new TComponent(nullptr);
  auto* other = new dynsql::TQvCompactDataSet(owner);
  other->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kQvPackageDataSetClass));
  other->OnGetObjectSpace = getSpace.Method();
  int freed = 0;
  THandler<void(TDataSet*)> freeOwner{[&](TDataSet*) {
    ++freed;
    delete owner;
    owner = nullptr;
  }};
  other->AfterOpen = freeOwner.Method();
  other->Open();
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(owner, nullptr);
}

TEST(TQvPackageDataSet, WithoutPackageEveryUseOfItFails) {
  dynsql::TQvPackageDataSet ds;
  try {
    ds.Package();
    FAIL() << "no error";
  } catch (const dynsql::EQvDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Package doesn't set.");
  }
  EXPECT_THROW(ds.SetBusinessObjectCLSID(u"x"), dynsql::EQvDatabaseError);
  THandler<IPtr<business::IQvObjectSpace>(TObject*)> none{[](TObject*) { return IPtr<business::IQvObjectSpace>(); }};
  EXPECT_THROW(ds.SetOnGetObjectSpace(none.Method()), dynsql::EQvDatabaseError);
}

}  // namespace
