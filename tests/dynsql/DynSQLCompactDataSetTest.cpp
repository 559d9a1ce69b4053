// The compact dataset over a dynamic SQL: sorts become the order links of an engine of the test's
// own, matched through the dataset's mappings or by field name; a sort that cannot find a link stops
// without the after-sort handler; the current sorting is read back from the links.
#include "dynsql/DynSQLCompactDataSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qrl/QRLGuid.h"
#include "vcl/Utf.h"

namespace dynsql {
namespace {

using vcl::String;

class TOrder : public vcl::TInterfacedObject, public IQvOrderLink {
  VCL_CLASS(TOrder, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvOrderLink)
 public:
  explicit TOrder(String AID) : ID(std::move(AID)) {}
  TQvOrderKind GetUsedKind() override { return Kind; }
  void SetUsedKind(TQvOrderKind Value) override { Kind = Value; }
  String GetID() override { return ID; }
  void SetOrder(vcl::Integer Value) override { Order = Value; }
  String GetTemporarySortFieldName() override { return Temporary; }
  void SetTemporarySortFieldName(const String& Value) override { Temporary = Value; }
  String ID;
  TQvOrderKind Kind = okAscending;
  vcl::Integer Order = 5;
  String Temporary;
};

class TEngine : public vcl::TInterfacedObject, public IQvDynamicSQL {
  VCL_CLASS(TEngine, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvDynamicSQL)
 public:
  vcl::IPtr<business::IQvPersistAction> GetSQLAction(vcl::Integer) override { return nullptr; }
  vcl::Integer IndexOfDataSet(const vcl::TDataSet*) override { return 0; }
  bool GetSortedByObjectKey() override { return SortedByKey; }
  void SetSortedbyObjectKey(bool Value) override { SortedByKey = Value; }
  void SetSortObjectKeyName(const String&) override {}
  vcl::TDataSet* DataSetByName(const String& AName) override { return AName == u"MAIN" ? Main : nullptr; }
  bool SupportsObjectKeySorting() override { return true; }
  bool GetPreferSortedByObjectKey() override { return true; }
  vcl::Integer GetOrderCount() override { return static_cast<vcl::Integer>(Orders.size()); }
  vcl::IPtr<IQvOrderLink> GetOrders(vcl::Integer i) override { return Orders[static_cast<size_t>(i)]; }

  std::vector<vcl::IPtr<TOrder>> Orders;
  vcl::TDataSet* Main = nullptr;
  bool SortedByKey = true;
};

class TFactory : public TQvDynamicSQLDataSetFactory {
 public:
  using TQvDynamicSQLDataSetFactory::TQvDynamicSQLDataSetFactory;
  vcl::TDataSet* CreateDataset() override { return nullptr; }
};

class DynSQLCompactDataSet : public ::testing::Test {
 protected:
  DynSQLCompactDataSet() {
    for (const char16_t* id : {u"Code", u"FirmName", u"Amount"}) engine->Orders.push_back(vcl::New<TOrder>(id));
    mainDesc.Name = u"MAIN";
    mainDesc.NewField()->FieldName = u"Code";
    main.SetDataPointer(&mainDesc);
    engine->Main = &main;
    ds.OnAfterSort = vcl::TNotifyEvent(this, &DynSQLCompactDataSet::AfterSort);
  }
  void AfterSort(vcl::TObject* ASender) {
    EXPECT_EQ(ASender, &ds);
    ++afterSorts;
  }
  std::vector<std::pair<String, cmpl::TQRLDatasetSorting>> Current() {
    std::vector<std::pair<String, cmpl::TQRLDatasetSorting>> r;
    auto crate = ds.Sorter()->GetCurrentSorting();
    for (vcl::Integer i = 0; i < crate->GetCount(); ++i)
      r.emplace_back(crate->GetItems(i)->GetName(), crate->GetItems(i)->GetSortingType());
    return r;
  }

  vcl::IPtr<TEngine> engine = vcl::New<TEngine>();
  TFactory factory{[this](vcl::TObject*) -> vcl::IPtr<IQvDynamicSQL> { return engine; }};
  TQvDynamicSQLDatasetDesc mainDesc;
  TQvCompactDataSet main;
  TQvDynSQLCompactDataSet ds{nullptr, &factory};
  int afterSorts = 0;
};

TEST_F(DynSQLCompactDataSet, SortSetsTheOrderLinksInTheEntriesOrder) {
  auto crate = cmpl::NewFieldsSortCrate();
  crate->Add(u"Amount", cmpl::dssDescending, u"");
  crate->Add(u"Code", cmpl::dssAscending, u"");
  EXPECT_TRUE(ds.SortData(crate));
  EXPECT_FALSE(engine->SortedByKey);  // without a keys sorter no class key sorts
  EXPECT_EQ(afterSorts, 1);
  const auto& o = engine->Orders;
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
  EXPECT_EQ(ds.Sorter()->GetSortingItemsCount(), 2);
}

TEST_F(DynSQLCompactDataSet, AnEntryWithoutALinkStopsTheSortAndKeepsTheEarlierLinks) {
  auto crate = cmpl::NewFieldsSortCrate();
  crate->Add(u"Code", cmpl::dssDescending, u"");
  crate->Add(u"Nothing", cmpl::dssAscending, u"");
  EXPECT_FALSE(ds.SortData(crate));
  EXPECT_EQ(afterSorts, 0);
  EXPECT_EQ(engine->Orders[0]->Kind, okDescending);
  EXPECT_EQ(engine->Orders[0]->Order, 0);
  EXPECT_EQ(engine->Orders[2]->Kind, okNone);
  EXPECT_EQ(ds.Sorter()->GetSortingItemsCount(), 0);
}

TEST_F(DynSQLCompactDataSet, MappingsDecideForListedFieldsAndNamesForOthers) {
  ds.Mappings().Add(u"Firm=firmname");
  ds.Mappings().Add(u"Total=Nothing");
  EXPECT_FALSE(ds.CanSortField(u"Firm"));  // no business class yet
  ds.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(vcl::GuidOf("{11111111-2222-3333-4444-555555555555}")));
  const std::pair<String, bool> rows[] = {
      {u"Firm", true}, {u"Total", false}, {u"FirmName", true}, {u"Code_ID", true}, {u"Codes", false}};
  for (const auto& [field, expected] : rows) EXPECT_EQ(ds.CanSortField(field), expected) << vcl::StringToUtf8(field);
  EXPECT_TRUE(ds.SortByField(u"Firm", cmpl::dssDescending));
  EXPECT_EQ(engine->Orders[1]->Kind, okDescending);
  EXPECT_EQ(Current(), (std::vector<std::pair<String, cmpl::TQRLDatasetSorting>>{{u"Firm", cmpl::dssDescending}}));
  engine->Orders[1]->Temporary.clear();
  EXPECT_EQ(Current(), (std::vector<std::pair<String, cmpl::TQRLDatasetSorting>>{
                           {u"FirmName", cmpl::dssDescending}}));
}

TEST_F(DynSQLCompactDataSet, SearchKeysOfTheMainDescriptionAreAccepted) {
  business::TQvBusinessKeyDescRecord key;
  key.SetName(u"CODE");
  EXPECT_FALSE(ds.Sorter()->AcceptKey(key));
  key.Flags = business::KeyFlag(business::kfForSearch);
  EXPECT_TRUE(ds.Sorter()->AcceptKey(key));
  key.SetName(u"Other");
  EXPECT_FALSE(ds.Sorter()->AcceptKey(key));
  engine->Main = nullptr;
  EXPECT_THROW(ds.Sorter()->AcceptKey(key), vcl::EInvalidOperation);
}

TEST(DynSQLCompactDataSetWithoutEngine, SortingFailsWithAClearError) {
  TFactory none;
  TQvDynSQLCompactDataSet ds(nullptr, &none);
  EXPECT_EQ(ds.DynSQL(), nullptr);
  EXPECT_THROW(ds.SortByField(u"Code", cmpl::dssAscending), vcl::EInvalidOperation);
}

}  // namespace
}  // namespace dynsql
