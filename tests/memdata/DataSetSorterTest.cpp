// The sorting vocabulary and the sorter bases: a request's checks, the sorting items as copies of
// the request, the name=value list of a list sorter, and the matching of sorting-field names with
// key and order names.
#include "memdata/DataSetSorter.h"

#include <gtest/gtest.h>

namespace {

using namespace cmpl;
using vcl::IPtr;
using vcl::String;

/// A list sorter that records what it was asked and can be told to refuse or fail.
class TProbeSorter : public TQRLCustomFieldListDataSetSorter {
  VCL_CLASS(TProbeSorter, TQRLCustomFieldListDataSetSorter)
 public:
  TProbeSorter() : TQRLCustomFieldListDataSetSorter(nullptr) { FList.Add(u"Nazev=Description"); }
  bool Answer = true;
  bool Fail = false;
  String SortedBy;
  int AfterSorts = 0;

 protected:
  bool DoSortData(const IPtr<IQRLFieldsSortCrate>& ADataCrate) override {
    if (Fail) throw vcl::EDatabaseError(u"Field 'X' is not sortable due to its FieldKind and DataType");
    SortedBy = FieldNamesFromCrate(ADataCrate);
    return Answer;
  }
  void DoActualizeSortingInfo() override {}
  void DoAfterSort() override { ++AfterSorts; }
  vcl::TStrings& GetFieldList() override { return FList; }

 private:
  vcl::TStringList FList;
};

struct TSorter : ::testing::Test {
  IPtr<TProbeSorter> sorter = vcl::New<TProbeSorter>();
  IPtr<IQRLFieldsSortCrate> Crate() {
    IPtr<IQRLFieldsSortCrate> c = NewFieldsSortCrate();
    c->Add(u"Nazev", dssDescending, u"Název");
    c->Add(u"Size", dssAscending, u"Velikost");
    return c;
  }
};

TEST_F(TSorter, SortingItemsBecomeCopiesOfTheCrateWithTheirOwnNames) {
  IPtr<IQRLFieldsSortCrate> crate = Crate();
  EXPECT_TRUE(sorter->SortData(crate));
  EXPECT_EQ(u"Description;Size;", sorter->SortedBy);  // mapped for the sort
  ASSERT_EQ(2, sorter->GetSortingItemsCount());
  IPtr<IQRLFldSortProps> first = sorter->GetSortingItems(0);
  EXPECT_EQ(u"Nazev", first->GetName());  // unmapped in the items
  EXPECT_EQ(dssDescending, first->GetSortingType());
  EXPECT_EQ(u"Název", first->GetTitle());
  EXPECT_NE(crate->GetItems(0).get(), first.get());  // copies, not shared entries
  EXPECT_EQ(1, sorter->AfterSorts);
}

TEST_F(TSorter, EmptyRefusedOrFailedSortsLeaveTheItems) {
  sorter->SortData(Crate());
  EXPECT_FALSE(sorter->SortData(NewFieldsSortCrate()));
  sorter->Answer = false;
  EXPECT_FALSE(sorter->SortByField(u"Other", dssAscending));
  sorter->Fail = true;
  EXPECT_THROW(sorter->SortByField(u"Other", dssAscending), vcl::EDatabaseError);
  EXPECT_EQ(2, sorter->GetSortingItemsCount());
  EXPECT_EQ(1, sorter->AfterSorts);
  try {
    sorter->SortData(nullptr);
    FAIL();
  } catch (const EQRLDataSetSorterException& e) {
    EXPECT_EQ(u"Nebyly předány informace potřebné k setřídění datasetu.", e.Message());
  }
  EXPECT_THROW(sorter->GetSortingItems(2), vcl::EListError);
  EXPECT_THROW(Crate()->GetItems(-1), vcl::EListError);
}

TEST_F(TSorter, SortByFieldMakesAOneEntryCrateAndCanSortFieldReadsTheList) {
  EXPECT_TRUE(sorter->SortByField(u"Size", dssAscending));
  EXPECT_EQ(u"Size;", sorter->SortedBy);
  EXPECT_EQ(u"", sorter->GetSortingItems(0)->GetTitle());
  EXPECT_TRUE(sorter->CanSortField(u"Nazev"));
  EXPECT_FALSE(sorter->CanSortField(u"Description"));
  IPtr<IQRLSort> asSort;
  EXPECT_TRUE(vcl::Supports(sorter, asSort));
}

struct TMatchRow {
  const char16_t* Sorting;
  const char16_t* Order;
  bool Expected;
};

class CompareFieldTest : public ::testing::TestWithParam<TMatchRow> {};

TEST_P(CompareFieldTest, Matches) {
  const TMatchRow& r = GetParam();
  EXPECT_EQ(r.Expected, CQRLSorterLegacy::CompareField(r.Sorting, r.Order));
}

INSTANTIATE_TEST_SUITE_P(
    Names, CompareFieldTest,
    ::testing::Values(TMatchRow{u"Name", u"NAME", true},                 // plain, ASCII case ignored
                      TMatchRow{u"Firm_ID", u"FIRM", true},              // without _ID
                      TMatchRow{u"Issued$DATE", u"issued", true},        // without $DATE
                      TMatchRow{u"$Name$x", u"NAME", true},              // between the $ signs
                      TMatchRow{u"DisplayName", u"DocNumber", true},     // a document number
                      TMatchRow{u"DisplayName", u"DocumentNumber", true},
                      TMatchRow{u"DocNumber", u"DisplayName", false},
                      TMatchRow{u"Firm_ID.Name", u"Firm_ID", true},      // _ID.Name, second form
                      TMatchRow{u"Firm_ID.Name", u"Firm", true},         // _ID.Name, first form
                      TMatchRow{u"Firm_ID.Code", u"FirmCode", true},     // _ID. cut out
                      TMatchRow{u"FirmID.Code", u"FirmCode", true},      // ID. cut out
                      TMatchRow{u"CreatedDATETIME", u"Created", true},   // without DATETIME
                      TMatchRow{u"A.B", u"A_B", true},                   // dots as underscores
                      TMatchRow{u"A.B.C", u"X_B_C", true},               // the rest ends the order name
                      TMatchRow{u"A.B.C", u"X_B_D", false},
                      TMatchRow{u"X..", u"Anything", true},              // an empty rest matches
                      TMatchRow{u"", u"Name", false},
                      TMatchRow{u"Name", u"   ", false},
                      TMatchRow{u"Name", u"Other", false}));

}  // namespace
