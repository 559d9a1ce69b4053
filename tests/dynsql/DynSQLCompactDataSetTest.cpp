// The compact dataset over a dynamic SQL: sorts become the order links of an engine of the test's
// own, matched through the dataset's mappings or by field name; a sort that cannot find a link is
// refused whole, without the after-sort handler; the current sorting is read back from the links.
#include "dynsql/DynSQLCompactDataSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Format.h"
#include "base/Utf.h"
#include "business/BusinessDataDoubles.h"
#include "dynsql/DynSQLEngineDouble.h"
#include "dynsql/RowsDataSet.h"
#include "runtime/QRLGuid.h"

namespace dynsql {
namespace {

using vcl::String;

using dynsql_test::TEngine;
using dynsql_test::TOrder;

class TFactory : public TQvDynamicSQLDataSetFactory {
 public:
  using TQvDynamicSQLDataSetFactory::TQvDynamicSQLDataSetFactory;
  vcl::TDataSet* CreateDataset() override { return nullptr; }
};

class DynSQLCompactDataSet : public ::testing::Test {
 protected:
  DynSQLCompactDataSet() {
    for (const char16_t* id : {u"Code", u"FirmName", u"Amount"}) FEngine->Orders.push_back(vcl::New<TOrder>(id));
    FMainDesc.Name = u"MAIN";
    FMainDesc.NewField()->FieldName = u"Code";
    FMain.SetDataPointer(&FMainDesc);
    FEngine->Main = &FMain;
    FDs.OnAfterSort = vcl::TNotifyEvent(this, &DynSQLCompactDataSet::AfterSort);
  }
  void AfterSort(vcl::TObject* ASender) {
    EXPECT_EQ(ASender, &FDs);
    ++FAfterSorts;
  }
  std::vector<std::pair<String, cmpl::TQRLDatasetSorting>> Current() {
    std::vector<std::pair<String, cmpl::TQRLDatasetSorting>> r;
    auto crate = FDs.DynSQLSorter().GetCurrentSorting();
    for (vcl::Integer i = 0; i < crate->GetCount(); ++i)
      r.emplace_back(crate->GetItems(i)->GetName(), crate->GetItems(i)->GetSortingType());
    return r;
  }

  vcl::IPtr<TEngine> FEngine = vcl::New<TEngine>();
  TFactory FFactory{[this](vcl::TObject*) -> vcl::IPtr<IQvDynamicSQL> { return FEngine; }};
  TQvDynamicSQLDatasetDesc FMainDesc;
  TQvCompactDataSet FMain;
  TQvDynSQLCompactDataSet FDs{nullptr, &FFactory};
  int FAfterSorts = 0;
};

TEST_F(DynSQLCompactDataSet, SortSetsTheOrderLinksInTheEntriesOrder) {
  auto crate = cmpl::NewFieldsSortCrate();
  crate->Add(u"Amount", cmpl::dssDescending, u"");
  crate->Add(u"Code", cmpl::dssAscending, u"");
  EXPECT_TRUE(FDs.SortData(crate));
  EXPECT_FALSE(FEngine->SortedByKey);  // two entries never sort by a class key
  EXPECT_EQ(FAfterSorts, 1);
  const auto& o = FEngine->Orders;
  EXPECT_EQ(o[0]->Kind, okAscending);
  EXPECT_EQ(o[0]->Order, 1);
  EXPECT_EQ(o[1]->Kind, okNone);  // reset
  EXPECT_EQ(o[1]->Order, -1);
  EXPECT_EQ(o[2]->Kind, okDescending);
  EXPECT_EQ(o[2]->Order, 0);
  EXPECT_EQ(o[2]->Temporary, u"Amount");
  // Listed in the links' order, not by their numbers.
  EXPECT_EQ(Current(), (std::vector<std::pair<String, cmpl::TQRLDatasetSorting>>{
                           {u"Code", cmpl::dssAscending}, {u"Amount", cmpl::dssDescending}}));
  EXPECT_EQ(FDs.DynSQLSorter().GetSortingItemsCount(), 2);
}

// A sort with an entry that has no link is refused as a whole: the order the rows are read in next
// stays the one the grid shows.
TEST_F(DynSQLCompactDataSet, AnEntryWithoutALinkRefusesTheSortAndLeavesTheLinks) {
  EXPECT_TRUE(FDs.SortByField(u"Amount", cmpl::dssDescending));
  auto crate = cmpl::NewFieldsSortCrate();
  crate->Add(u"Code", cmpl::dssDescending, u"");
  crate->Add(u"Nothing", cmpl::dssAscending, u"");
  EXPECT_FALSE(FDs.SortData(crate));
  EXPECT_EQ(FAfterSorts, 1);  // of the first sort only
  EXPECT_EQ(FEngine->Orders[0]->Kind, okNone);
  EXPECT_EQ(FEngine->Orders[0]->Order, -1);
  EXPECT_EQ(FEngine->Orders[2]->Kind, okDescending);
  EXPECT_EQ(FEngine->Orders[2]->Order, 0);
  EXPECT_EQ(Current(), (std::vector<std::pair<String, cmpl::TQRLDatasetSorting>>{{u"Amount", cmpl::dssDescending}}));
  ASSERT_EQ(FDs.DynSQLSorter().GetSortingItemsCount(), 1);
  EXPECT_EQ(FDs.DynSQLSorter().GetSortingItems(0)->GetName(), u"Amount");
}

TEST_F(DynSQLCompactDataSet, MappingsDecideForListedFieldsAndNamesForOthers) {
  FDs.Mappings().Add(u"Firm=firmname");
  FDs.Mappings().Add(u"Total=Nothing");
  EXPECT_FALSE(FDs.CanSortField(u"Firm"));  // no business class yet
  FDs.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(vcl::GuidOf("{11111111-2222-3333-4444-555555555555}")));
  const std::pair<String, bool> rows[] = {
      {u"Firm", true}, {u"Total", false}, {u"FirmName", true}, {u"Code_ID", true}, {u"Codes", false}};
  for (const auto& [field, expected] : rows) EXPECT_EQ(FDs.CanSortField(field), expected) << vcl::StringToUtf8(field);
  EXPECT_TRUE(FDs.SortByField(u"Firm", cmpl::dssDescending));
  EXPECT_EQ(FEngine->Orders[1]->Kind, okDescending);
  EXPECT_EQ(Current(), (std::vector<std::pair<String, cmpl::TQRLDatasetSorting>>{{u"Firm", cmpl::dssDescending}}));
  FEngine->Orders[1]->Temporary.clear();
  EXPECT_EQ(Current(), (std::vector<std::pair<String, cmpl::TQRLDatasetSorting>>{
                           {u"FirmName", cmpl::dssDescending}}));
}

TEST_F(DynSQLCompactDataSet, SearchKeysOfTheMainDescriptionAreAccepted) {
  business::TQvBusinessKeyDescRecord key;
  key.SetName(u"CODE");
  EXPECT_FALSE(FDs.DynSQLSorter().AcceptKey(key));
  key.Flags = business::KeyFlag(business::kfForSearch);
  EXPECT_TRUE(FDs.DynSQLSorter().AcceptKey(key));
  key.SetName(u"Other");
  EXPECT_FALSE(FDs.DynSQLSorter().AcceptKey(key));
  FEngine->Main = nullptr;
  EXPECT_THROW(FDs.DynSQLSorter().AcceptKey(key), vcl::EInvalidOperation);
}

TEST(DynSQLCompactDataSetWithoutEngine, SortingFailsWithAClearError) {
  TFactory none;
  TQvDynSQLCompactDataSet ds(nullptr, &none);
  EXPECT_EQ(ds.DynSQL(), nullptr);
  EXPECT_THROW(ds.SortByField(u"Code", cmpl::dssAscending), vcl::EInvalidOperation);
}

const vcl::TGUID kFirm = vcl::GuidOf("{3C5E7A90-1B2D-4F6E-8A0C-9D1E2F3A4B5C}");

business::TQvBusinessKeyDescRecord Key(const String& AName, const String& AExpression, bool AForSearch) {
  business::TQvBusinessKeyDescRecord k;
  k.FName = AName;
  k.FExpression = AExpression;
  k.DataType = qrl::ktString;
  if (AForSearch) k.Flags = business::KeyFlag(business::kfForSearch);
  return k;
}

std::vector<business::test::TFieldPlan> FirmFields() {
  return {{u"CODE", core::dtString, 10, {business::fkPersistent}, u""},
          {u"CITY", core::dtString, 10, {business::fkPersistent}, u""}};
}

/// A firm whose class keys are "Code" (for searching, by CODE) and "City" (not for searching, by
/// CITY); its key values are the fields the keys' expressions name. Asked for keys by name, it gives
/// those of the names only.
class TFirm : public business::test::TBusinessDataDouble, public business::IQvKeysStructureSource {
  VCL_CLASS(TFirm, business::test::TBusinessDataDouble)
  VCL_INTERFACES(business::test::TBusinessDataDouble, business::IQvKeysStructureSource)
 public:
  TFirm() : TBusinessDataDouble(FirmFields()) {}
  std::vector<business::TQvBusinessKeyDescRecord> Keys{Key(u"Code", u"CODE", true), Key(u"City", u"CITY", false)};
  vcl::IPtr<business::IQvKeysStructure> GetKeysStructure(const vcl::TStrings* ANames) override {
    auto s = vcl::New<business::TQvNewStructure>();
    for (auto& k : Keys)
      if (!ANames || ANames->Count() == 0 || ANames->IndexOf(k.FName) >= 0) s->AddKeyDesc(&k);
    return s.As<business::IQvKeysStructure>();
  }
  void PopulateKeys(vcl::TStrings* AKeys, const vcl::IPtr<business::IQvKeysDefinition>& ADefinition) override {
    AKeys->Clear();
    business::TQvKeyDescriptions* d = ADefinition->GetKeyDescriptions();
    for (vcl::Integer i = 0; i < d->Count(); ++i) AKeys->Add(Values.ParamByName(d->GetItem(i).FExpression)->AsString());
  }
};

/// A dynamic-SQL compact dataset of firms, opened over three package entries; the MAIN description
/// has the fields Code and City, the engine has order links for both.
class DynSQLCompactDataSetOfFirms : public DynSQLCompactDataSet {
 protected:
  DynSQLCompactDataSetOfFirms() {
    FEngine->Orders.push_back(vcl::New<TOrder>(u"City"));
    FMainDesc.NewField()->FieldName = u"City";
    FSpace->Dummies[kFirm] = vcl::New<TFirm>();
    FDs.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kFirm));
    FDs.OnGetObjectSpace = FGetSpace.Method();
    FDs.AutoFill = true;
    FDs.Open();  // no key names: the package takes every key of the class
    FDs.Close();
    const std::pair<const char16_t*, const char16_t*> firms[] = {{u"B", u"Praha"}, {u"C", u"Brno"}, {u"A", u"Cheb"}};
    int n = 0;
    for (const auto& [code, city] : firms) {
      auto o = vcl::New<TFirm>();
      o->OID = vcl::Format(u"%.10d", {++n});
      o->Values.ParamByName(u"CODE")->SetAsString(code);
      o->Values.ParamByName(u"CITY")->SetAsString(city);
      FDs.Package().Add(vcl::IPtr<business::IQvBusinessMoniker>(business::test::TBusinessMonikerDouble::Of(o)));
    }
    FDs.Open();
  }
  ~DynSQLCompactDataSetOfFirms() override { FDs.Close(); }
  std::vector<String> Column(const char16_t* AField) {
    std::vector<String> r;
    for (FDs.First(); !FDs.Eof(); FDs.Next()) r.push_back(FDs.FieldByName(AField).AsString());
    return r;
  }

  vcl::IPtr<business::test::TObjectSpaceDouble> FSpace = vcl::New<business::test::TObjectSpaceDouble>();
  dynsql_test::THandler<vcl::IPtr<business::IQvObjectSpace>(vcl::TObject*)> FGetSpace{
      [this](vcl::TObject*) { return vcl::IPtr<business::IQvObjectSpace>(FSpace); }};
};

TEST_F(DynSQLCompactDataSetOfFirms, ASearchKeyFieldSortsTheRowsThroughTheKeysSorter) {
  EXPECT_EQ(FDs.Package().GetKeysDefinition()->GetKeyDescriptions()->Count(), 2);
  EXPECT_EQ(&FDs.Sorter(), static_cast<cmpl::IQRLSorter*>(&FDs.DynSQLSorter()));  // one sorter
  ASSERT_TRUE(FDs.CanSortField(u"Code"));
  EXPECT_TRUE(FDs.SortByField(u"Code", cmpl::dssDescending));
  EXPECT_TRUE(FEngine->SortedByKey);
  EXPECT_EQ(FEngine->SortKeyName, u"Code");
  EXPECT_EQ(FAfterSorts, 1);
  for (const auto& link : FEngine->Orders) {
    EXPECT_EQ(link->Kind, okNone);
    EXPECT_EQ(link->Order, -1);
  }
  EXPECT_TRUE(FDs.Collection()->GetSorted());
  EXPECT_EQ(Column(u"CODE"), (std::vector<String>{u"C", u"B", u"A"}));
  EXPECT_EQ(Current(), (std::vector<std::pair<String, cmpl::TQRLDatasetSorting>>{{u"Code", cmpl::dssDescending}}));
}

TEST_F(DynSQLCompactDataSetOfFirms, OtherSortsGoThroughTheOrderLinksAndLeaveTheRows) {
  struct TCase {
    const char* Why;
    const char16_t* Field;
    bool Prefer, Supports;
  } cases[] = {
      {"a key that is not for searching", u"City", true, true},
      {"object-key sorting neither used nor preferred", u"Code", false, true},
      {"the engine cannot sort by object key", u"Code", true, false},
  };
  for (const TCase& c : cases) {
    FEngine->SortedByKey = false;
    FEngine->PreferByKey = c.Prefer;
    FEngine->SupportsByKey = c.Supports;
    FEngine->SortKeyName = u"(none)";
    EXPECT_TRUE(FDs.SortByField(c.Field, cmpl::dssAscending)) << c.Why;
    EXPECT_FALSE(FEngine->SortedByKey) << c.Why;
    EXPECT_EQ(FEngine->SortKeyName, u"(none)") << c.Why;
    EXPECT_FALSE(FDs.Collection()->GetSorted()) << c.Why;
    EXPECT_EQ(Column(u"CODE"), (std::vector<String>{u"B", u"C", u"A"})) << c.Why;
    EXPECT_EQ(Current(), (std::vector<std::pair<String, cmpl::TQRLDatasetSorting>>{{c.Field, cmpl::dssAscending}}))
        << c.Why;
  }
}

// A sort by object key that the keys sorter refuses (the package's keys lack the key, so it cannot
// order by it) is refused as a whole: the dynamic SQL keeps its object-key switch and its order
// links, the collection its order, and the handler is not called.
TEST_F(DynSQLCompactDataSetOfFirms, AKeyThePackageLacksRefusesTheSortAndLeavesEverything) {
  dynamic_cast<TFirm&>(*FSpace->Dummies[kFirm]).Keys[1] = Key(u"City", u"CITY", true);
  FDs.Close();
  FDs.KeyNames().SetText(u"Code");
  FDs.Open();
  ASSERT_EQ(FDs.Package().GetKeysDefinition()->GetKeyDescriptions()->Count(), 1);
  struct TCase {
    const char* Why;
    bool ByKeyBefore;
    std::vector<std::pair<String, cmpl::TQRLDatasetSorting>> Sorting;
    std::vector<String> Rows;
  } cases[] = {
      {"sorted by its order links before", false, {{u"Code", cmpl::dssDescending}}, {u"B", u"C", u"A"}},
      {"sorted by object key before", true, {{u"Code", cmpl::dssDescending}}, {u"C", u"B", u"A"}},
  };
  for (const TCase& c : cases) {
    FEngine->SortedByKey = c.ByKeyBefore;
    FEngine->PreferByKey = c.ByKeyBefore;
    FEngine->SortKeyName = u"(none)";
    ASSERT_TRUE(FDs.SortByField(u"Code", cmpl::dssDescending)) << c.Why;
    ASSERT_EQ(FEngine->SortedByKey, c.ByKeyBefore) << c.Why;
    FEngine->PreferByKey = true;
    std::vector<std::pair<TQvOrderKind, vcl::Integer>> links;
    for (const auto& link : FEngine->Orders) links.emplace_back(link->Kind, link->Order);
    const int afterSorts = FAfterSorts;

    EXPECT_FALSE(FDs.SortByField(u"City", cmpl::dssAscending)) << c.Why;
    EXPECT_EQ(FEngine->SortedByKey, c.ByKeyBefore) << c.Why;
    EXPECT_EQ(FEngine->SortKeyName, c.ByKeyBefore ? u"Code" : u"(none)") << c.Why;
    for (size_t i = 0; i < links.size(); ++i) {
      EXPECT_EQ(FEngine->Orders[i]->Kind, links[i].first) << c.Why << " link " << i;
      EXPECT_EQ(FEngine->Orders[i]->Order, links[i].second) << c.Why << " link " << i;
    }
    EXPECT_EQ(FAfterSorts, afterSorts) << c.Why;
    EXPECT_EQ(FDs.Collection()->GetSorted(), c.ByKeyBefore) << c.Why;
    EXPECT_EQ(Column(u"CODE"), c.Rows) << c.Why;
    EXPECT_EQ(Current(), c.Sorting) << c.Why;
  }
}

}  // namespace
}  // namespace dynsql
