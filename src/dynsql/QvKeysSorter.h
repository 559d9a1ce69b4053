// Sorting object datasets by the business keys of their class: a sort request names a dataset
// field, the sorter finds the key that orders by that field (its expression, its name, the dataset's
// Mappings, or the legacy name comparison, in this order), points the collection's ordering at that
// key and lets the collection sort. Subclasses say which keys may be used and may add a key the
// dataset's keys definition lacks.
//
//   vcl::IPtr<cmpl::IQRLSorter> sorter = vcl::New<dynsql::TQvObjectDataSetSorter>(&dataSet);
//   sorter->SortByField(u"NAME", cmpl::dssAscending);
//
// Not thread-safe.
#pragma once

#include <utility>
#include <vector>

#include "business/BusinessStructure.h"
#include "dynsql/QvObjectDataSet.h"
#include "memdata/DataSetSorter.h"

namespace dynsql {

class TQvCustomDatasetKeysSorter : public cmpl::TQRLCustomFieldListDataSetSorter {
  VCL_CLASS(TQvCustomDatasetKeysSorter, cmpl::TQRLCustomFieldListDataSetSorter)
 public:
  /// A sorter of ADataSet (not owned).
  explicit TQvCustomDatasetKeysSorter(TQvCustomObjectDataSet* ADataSet);

  /// The index (among the class's key descriptions) of the key that sorts by AFieldName; -1 when none.
  vcl::Integer FindKeyIndex(const vcl::String& AFieldName);
  /// The name of the usable key of that index; empty when none.
  vcl::String KeyNameOfIndex(vcl::Integer AKeyIndex);
  /// The key name the dataset's Mappings give for AFieldName; empty when none.
  vcl::String MappedKeyName(const vcl::String& AFieldName);
  bool CanSortFieldByKey(const vcl::String& AFieldName) { return FindKeyIndex(AFieldName) != -1; }
  /// How the collection is ordered now: one entry (the key's field name through Mappings, the
  /// direction), or none when it is not sorted by a key.
  vcl::IPtr<cmpl::IQRLFieldsSortCrate> GetCurrentSorting();

 protected:
  /// Sorts by the crate's single entry; more than one raises EQRLDataSetSorterException "Nelze třídit
  /// přes více položek pomocí klíče na business objektu"; a field without key answers false, and so
  /// does a key the keys definition lacks and AddKey refuses, leaving the collection's order as it was.
  bool DoSortData(const vcl::IPtr<cmpl::IQRLFieldsSortCrate>& ADataCrate) override;
  /// A key sorts by the field and the dataset's keys definition holds it.
  bool DoCanSortField(const vcl::String& AFieldName) override;
  void DoActualizeSortingInfo() override { RefreshSortingItems(GetCurrentSorting()); }
  vcl::TStrings& GetFieldList() override { return DataSet().Mappings(); }
  /// Whether a key of the class may be used for sorting.
  virtual bool AcceptKey(const business::TQvBusinessKeyDescRecord& AKeyDesc) = 0;
  /// Adds a key the keys definition lacks and answers its index there; false here.
  virtual bool AddKey(const vcl::String& AKeyName, bool ADescending, vcl::Integer& AKeyIndex) { return false; }
  /// Re-reads an open dataset sorted by its collection, then OnChangeOrder.
  void ResyncDataSet();
  /// The class's keys, as its template object gives them.
  vcl::IPtr<business::IQvKeysStructure> GetBusinessKeys();
  TQvCustomObjectDataSet& DataSet() const { return *FDataSet; }

 private:
  void BuildLists();

  TQvCustomObjectDataSet* FDataSet;
  bool FListsBuilt = false;
  vcl::TGUID FListsClass{};
  std::vector<std::pair<vcl::String, vcl::Integer>> FKeyNames;        // usable keys: name, index
  std::vector<std::pair<vcl::String, vcl::Integer>> FKeyExpressions;  // the same keys: expression, index
};

/// The sorter of TQvObjectDataSet: every key but the internal ones.
class TQvObjectDataSetSorter : public TQvCustomDatasetKeysSorter {
  VCL_CLASS(TQvObjectDataSetSorter, TQvCustomDatasetKeysSorter)
 public:
  using TQvCustomDatasetKeysSorter::TQvCustomDatasetKeysSorter;

 protected:
  bool AcceptKey(const business::TQvBusinessKeyDescRecord& AKeyDesc) override {
    return (AKeyDesc.Flags & business::KeyFlag(business::kfInternal)) == 0;
  }
};

/// The sorter of the rows dataset: as the object dataset's, and the dataset's OnAfterSort after a sort.
class TQvRowsDataSetSorter : public TQvObjectDataSetSorter {
  VCL_CLASS(TQvRowsDataSetSorter, TQvObjectDataSetSorter)
 public:
  using TQvObjectDataSetSorter::TQvObjectDataSetSorter;

 protected:
  void DoAfterSort() override;
};

class TQvPackageDataSet;

/// The sorter of the package datasets: a key the dataset's keys definition lacks is added to the
/// package (when OnCanAddIndex allows), so every usable key of the class can sort.
class TQvPackageDataSetSorter : public TQvCustomDatasetKeysSorter {
  VCL_CLASS(TQvPackageDataSetSorter, TQvCustomDatasetKeysSorter)
 public:
  explicit TQvPackageDataSetSorter(TQvPackageDataSet* ADataSet);

 protected:
  bool AcceptKey(const business::TQvBusinessKeyDescRecord& AKeyDesc) override {
    return (AKeyDesc.Flags & business::KeyFlag(business::kfInternal)) == 0;
  }
  bool DoCanSortField(const vcl::String& AFieldName) override { return CanSortFieldByKey(AFieldName); }
  void DoAfterSort() override;
  /// Adds the class's key AKeyName to the package's keys and indexes and orders the collection by
  /// it. EQRLDataSetSorterException "Definice klíče <name> nebyla nelezena, klíč nelze přidat do
  /// package datasetu." for a key the class lacks.
  bool AddKey(const vcl::String& AKeyName, bool ADescending, vcl::Integer& AKeyIndex) override;

 private:
  TQvPackageDataSet* FPackageDataSet;
};

}  // namespace dynsql
