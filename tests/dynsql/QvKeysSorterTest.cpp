// Sorting object datasets by business keys: which key a field sorts by, the request checks, and the
// collection's ordering set from the chosen key.
#include "dynsql/QvKeysSorter.h"

#include <gtest/gtest.h>

#include <utility>

#include "business/BusinessDataDoubles.h"
#include "business/KeysDefinition.h"
#include "dynsql/QvPackageDataSet.h"
#include "dynsql/RowsDataSet.h"
#include "memdata/DataSetSorter.h"
#include "runtime/QRLGuid.h"

namespace {

using namespace vcl;
using business::test::TBusinessDataDouble;
using business::test::TFieldPlan;

const TGUID kClass = GuidOf("{0E7B6C54-2D18-4A93-B5E1-7F0A3C2D9B46}");

business::TQvBusinessKeyDescRecord Key(const String& AName, const String& AExpression, bool AInternal = false) {
  business::TQvBusinessKeyDescRecord k;
  k.FName = AName;
  k.FExpression = AExpression;
  k.DataType = qrl::ktString;
  if (AInternal) k.Flags = business::KeyFlag(business::kfInternal);
  return k;
}

/// The class's template object with its keys.
class TKeyedDummy : public TBusinessDataDouble, public business::IQvKeysStructureSource {
  VCL_CLASS(TKeyedDummy, TBusinessDataDouble)
  VCL_INTERFACES(TBusinessDataDouble, business::IQvKeysStructureSource)
 public:
  TKeyedDummy() : TBusinessDataDouble({{u"NAME", core::dtString, 20, {business::fkPersistent}, u""}}) {}
  std::vector<business::TQvBusinessKeyDescRecord> Keys{
      Key(u"Code", u"NAME"), Key(u"NAME", u"X"), Key(u"Internal", u"ID", true), Key(u"ByMap", u"Q"),
      Key(u"SortTitle", u"T")};
  IPtr<business::IQvKeysStructure> GetKeysStructure(const TStrings*) override {
    auto s = vcl::New<business::TQvNewStructure>();
    for (auto& k : Keys) s->AddKeyDesc(&k);
    return s.As<business::IQvKeysStructure>();
  }
};

struct TSorting : ::testing::Test {
  IPtr<business::test::TObjectSpaceDouble> space = vcl::New<business::test::TObjectSpaceDouble>();
  dynsql::TQvObjectDataSet ds;
  dynsql_test::THandler<IPtr<business::IQvObjectSpace>(TObject*)> getSpace{
      [this](TObject*) { return IPtr<business::IQvObjectSpace>(space); }};
  dynsql::TQvObjectDataSetSorter* sorter = nullptr;

  void SetUp() override {
    space->Dummies[kClass] = vcl::New<TKeyedDummy>();
    ds.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kClass));
    ds.OnGetObjectSpace = getSpace.Method();
    ds.Mappings().Add(u"CITY=ByMap");
    ds.Mappings().Add(u"Caption=Code");
    sorter = static_cast<dynsql::TQvObjectDataSetSorter*>(&ds.Sorter());
  }
  /// Gives the dataset a keys definition holding the named keys of the class.
  void UseKeys(std::initializer_list<const char16_t*> ANames) {
    auto def = business::CfxKeysDefinitionFactory::New();
    auto* dummy = static_cast<TKeyedDummy*>(space->Dummies[kClass].get());
    for (const char16_t* n : ANames)
      for (auto& k : dummy->Keys)
        if (k.FName == n) def->GetKeyDescriptions()->Add(k);
    ds.SetKeysDefinition(def);
  }
};

TEST_F(TSorting, AFieldFindsItsKeyByExpressionThenNameThenMappingThenTheLegacyRule) {
  struct TCase {
    const char16_t* Field;
    Integer Expected;
  } cases[] = {
      {u"NAME", 0},      // the expression of "Code" wins over the key named NAME
      {u"X", 1},         // the expression of "NAME"
      {u"CITY", 3},      // through Mappings
      {u"ID", -1},       // only an internal key sorts by it
      {u"Nothing", -1},
  };
  for (const TCase& c : cases) EXPECT_EQ(sorter->FindKeyIndex(c.Field), c.Expected) << String(c.Field).size();
  EXPECT_EQ(sorter->KeyNameOfIndex(3), u"ByMap");
  EXPECT_EQ(sorter->KeyNameOfIndex(2), u"");  // internal keys are not listed
}

TEST_F(TSorting, SortingByAFieldPointsTheCollectionAtItsKey) {
  UseKeys({u"NAME", u"Code"});
  ASSERT_TRUE(sorter->CanSortField(u"NAME"));
  EXPECT_FALSE(sorter->CanSortField(u"CITY"));  // its key is not in the keys definition
  auto crate = cmpl::NewFieldsSortCrate();
  crate->Add(u"NAME", cmpl::dssDescending, u"Podle kódu");
  EXPECT_TRUE(sorter->SortData(crate));
  business::IQvCustomDataCollection* c = ds.Collection();
  EXPECT_TRUE(c->GetSorted());
  EXPECT_EQ(c->GetOrder(), 2);  // "Code" is the second key of the definition, counted from 1
  EXPECT_TRUE(c->GetDescendingOrder());
  EXPECT_EQ(c->GetKeyTitle(), u"Podle kódu");
  auto current = sorter->GetCurrentSorting();
  ASSERT_EQ(current->GetCount(), 1);
  EXPECT_EQ(current->GetItems(0)->GetName(), u"Caption");  // the key's field through Mappings
  EXPECT_EQ(current->GetItems(0)->GetSortingType(), cmpl::dssDescending);
}

// The class's keys are those of the class the dataset has now: a class changed while the dataset is
// closed sorts by its own keys, not by the positions the former class's keys had.
TEST_F(TSorting, AClassChangedWhileClosedSortsByTheNewClassKeys) {
  UseKeys({u"Code"});
  ASSERT_TRUE(ds.SortByField(u"NAME", cmpl::dssAscending));  // "Code", the first key of the class
  const TGUID other = GuidOf("{4F1C2B7A-93D6-4E08-A5B1-6C2E8D0F7A39}");
  auto dummy = vcl::New<TKeyedDummy>();
  dummy->Keys = {Key(u"Other", u"X"), Key(u"ByName", u"NAME")};
  space->Dummies[other] = dummy;
  ds.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(other));
  auto def = business::CfxKeysDefinitionFactory::New();
  def->GetKeyDescriptions()->Add(dummy->Keys[1]);
  ds.SetKeysDefinition(def);
  EXPECT_EQ(sorter->FindKeyIndex(u"NAME"), 1);
  EXPECT_TRUE(ds.CanSortField(u"NAME"));
  EXPECT_TRUE(ds.SortByField(u"NAME", cmpl::dssDescending));
  EXPECT_EQ(ds.Collection()->GetOrder(), 1);  // "ByName", the only key of the definition
}

TEST_F(TSorting, RequestsThatNoKeyServesChangeNothing) {
  UseKeys({u"NAME"});
  auto two = cmpl::NewFieldsSortCrate();
  two->Add(u"NAME", cmpl::dssAscending, u"");
  two->Add(u"X", cmpl::dssAscending, u"");
  EXPECT_THROW(sorter->SortData(two), cmpl::EQRLDataSetSorterException);
  EXPECT_FALSE(sorter->SortByField(u"ID", cmpl::dssAscending));
  EXPECT_FALSE(sorter->SortByField(u"CITY", cmpl::dssAscending));  // "ByMap" is not in the definition
  EXPECT_FALSE(ds.Collection()->GetSorted());
  EXPECT_EQ(sorter->GetCurrentSorting()->GetCount(), 0);
}

// The dataset tells of its new order while the sort runs; a handler that frees the dataset there,
// as its form closes, takes the sorter the dataset held with it, and the sort ends at once.
TEST(TSortingFreed, AnOrderHandlerThatFreesTheDatasetEndsTheSort) {
  // By one field (a grid's title), or by the sorting a grid hands over.
  for (const bool byField : {true, false}) {
    SCOPED_TRACE(byField ? "SortByField" : "SortData");
    IPtr<business::test::TObjectSpaceDouble> space = vcl::New<business::test::TObjectSpaceDouble>();
    space->Dummies[kClass] = vcl::New<TKeyedDummy>();
    dynsql_test::THandler<IPtr<business::IQvObjectSpace>(TObject*)> getSpace{
        [&](TObject*) { return IPtr<business::IQvObjectSpace>(space); }};
    auto* ds = new dynsql::TQvObjectDataSet;
    ds->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kClass));
    ds->OnGetObjectSpace = getSpace.Method();
    auto def = business::CfxKeysDefinitionFactory::New();
    def->GetKeyDescriptions()->Add(static_cast<TKeyedDummy*>(space->Dummies[kClass].get())->Keys[0]);
    ds->SetKeysDefinition(def);
    int heard = 0;
    dynsql_test::THandler<void(TObject*)> freeIt{[&](TObject*) {
      ++heard;
      ds->Free();
      ds = nullptr;
    }};
    ds->OnChangeOrder = freeIt.Method();
    cmpl::IQRLDataSetSort* sortable = ds;
    IPtr<cmpl::IQRLFieldsSortCrate> crate = cmpl::NewFieldsSortCrate();
    crate->Add(u"NAME", cmpl::dssAscending, u"");
    EXPECT_TRUE(byField ? sortable->SortByField(u"NAME", cmpl::dssAscending) : sortable->SortData(crate));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(ds, nullptr);
  }
}

// A sort by a key the package has no index for yet asks the dataset's handlers whether to add it,
// tells of the new order and of the index added. One that frees the dataset (a grid's title clicked
// as its form closes) ends the sort there: before the key is added it refuses the sort.
TEST(TSortingFreed, APackageHandlerThatFreesTheDatasetWhileItsKeyIsAddedEndsTheSort) {
  enum TBy { CanAddIndex, ChangeOrder, AddIndex };
  const struct {
    const char* What;
    TBy By;
    bool Sorted;
  } cases[] = {{"OnCanAddIndex", CanAddIndex, false},
               {"OnChangeOrder", ChangeOrder, true},
               {"OnAddIndex", AddIndex, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    IPtr<business::test::TObjectSpaceDouble> space = vcl::New<business::test::TObjectSpaceDouble>();
    space->Dummies[kClass] = vcl::New<TKeyedDummy>();
    dynsql_test::THandler<IPtr<business::IQvObjectSpace>(TObject*)> getSpace{
        [&](TObject*) { return IPtr<business::IQvObjectSpace>(space); }};
    auto* ds = new dynsql::TQvCompactDataSet(nullptr);
    ds->OnGetObjectSpace = getSpace.Method();
    ds->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kClass));
    int heard = 0;
    const auto freeIt = [&] {
      ++heard;
      std::exchange(ds, nullptr)->Free();
    };
    dynsql_test::THandler<void(TObject*)> notify{[&](TObject*) { freeIt(); }};
    dynsql_test::THandler<bool()> canAdd{[&] {
      freeIt();
      return true;
    }};
    switch (c.By) {
      case CanAddIndex: ds->OnCanAddIndex = canAdd.Method(); break;
      case ChangeOrder: ds->OnChangeOrder = notify.Method(); break;
      case AddIndex: ds->OnAddIndex = notify.Method(); break;
    }
    EXPECT_EQ(ds->SortByField(u"NAME", cmpl::dssAscending), c.Sorted);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(ds, nullptr);
    if (ds) ds->Free();
  }
}

TEST(TSortingLater, TheClassKeysAreLookedForAgainOnceTheObjectSpaceIsThere) {
  // A grid asks about its titles before the form has handed the dataset its object space.
  IPtr<business::test::TObjectSpaceDouble> space = vcl::New<business::test::TObjectSpaceDouble>();
  space->Dummies[kClass] = vcl::New<TKeyedDummy>();
  dynsql::TQvObjectDataSet ds;
  ds.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kClass));
  EXPECT_FALSE(ds.CanSortField(u"NAME"));
  dynsql_test::THandler<IPtr<business::IQvObjectSpace>(TObject*)> getSpace{
      [&](TObject*) { return IPtr<business::IQvObjectSpace>(space); }};
  ds.OnGetObjectSpace = getSpace.Method();
  auto def = business::CfxKeysDefinitionFactory::New();
  def->GetKeyDescriptions()->Add(Key(u"Code", u"NAME"));
  ds.SetKeysDefinition(def);
  EXPECT_TRUE(ds.CanSortField(u"NAME"));
  EXPECT_TRUE(ds.SortByField(u"NAME", cmpl::dssAscending));
  EXPECT_TRUE(ds.Collection()->GetSorted());
}

struct TPackageSorting : ::testing::Test {
  IPtr<business::test::TObjectSpaceDouble> space = vcl::New<business::test::TObjectSpaceDouble>();
  dynsql::TQvCompactDataSet ds;
  dynsql_test::THandler<IPtr<business::IQvObjectSpace>(TObject*)> getSpace{
      [this](TObject*) { return IPtr<business::IQvObjectSpace>(space); }};
  void SetUp() override {
    space->Dummies[kClass] = vcl::New<TKeyedDummy>();
    ds.OnGetObjectSpace = getSpace.Method();
  }
};

TEST_F(TPackageSorting, AMissingKeyIsAddedToThePackageAndOrdersTheRows) {
  ds.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kClass));
  int added = 0;
  dynsql_test::THandler<void(TObject*)> onAdd{[&](TObject*) { ++added; }};
  ds.OnAddIndex = onAdd.Method();
  ASSERT_TRUE(ds.CanSortField(u"NAME"));  // the class has a key for it, the package need not
  EXPECT_TRUE(ds.SortByField(u"NAME", cmpl::dssAscending));
  EXPECT_EQ(added, 1);
  auto* keys = ds.Package().GetKeysDefinition()->GetKeyDescriptions();
  ASSERT_EQ(keys->Count(), 1);
  EXPECT_EQ(keys->GetItem(0).FName, u"Code");
  EXPECT_TRUE(ds.Collection()->GetSorted());
  EXPECT_EQ(ds.Collection()->GetOrder(), 1);
}

TEST_F(TPackageSorting, NoKeyIsAddedWhenTheDatasetRefusesOrTheClassIsUnknown) {
  ds.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kClass));
  dynsql_test::THandler<bool()> refuse{[] { return false; }};
  ds.OnCanAddIndex = refuse.Method();
  EXPECT_FALSE(ds.SortByField(u"NAME", cmpl::dssAscending));
  EXPECT_EQ(ds.Package().GetKeysDefinition()->GetKeyDescriptions()->Count(), 0);
  EXPECT_FALSE(ds.Collection()->GetSorted());
  dynsql::TQvCompactDataSet unknown;
  EXPECT_FALSE(unknown.CanSortField(u"NAME"));
}

TEST_F(TPackageSorting, AKeyWhoseIndexesCannotBeBuiltIsNotKeptAndTheSortWorksOnceTheyCan) {
  ds.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kClass));
  // Two entries of one object: the package's object-ID index cannot be built.
  ds.Package().Add(String(u"0000000001"));
  const Integer twin = ds.Package().Add(String(u"0000000001"));
  EXPECT_ANY_THROW(ds.SortByField(u"NAME", cmpl::dssAscending));
  EXPECT_EQ(ds.Package().GetKeysDefinition()->GetKeyDescriptions()->Count(), 0);
  EXPECT_FALSE(ds.Collection()->GetSorted());
  EXPECT_EQ(ds.GetSortingItemsCount(), 0);
  ds.Package().Delete(twin);
  EXPECT_TRUE(ds.SortByField(u"NAME", cmpl::dssAscending));
  auto* keys = ds.Package().GetKeysDefinition()->GetKeyDescriptions();
  ASSERT_EQ(keys->Count(), 1);  // added once
  EXPECT_EQ(keys->GetItem(0).FName, u"Code");
  EXPECT_TRUE(ds.Package().Indexed());
  EXPECT_EQ(ds.Collection()->GetOrder(), 1);
}

}  // namespace
