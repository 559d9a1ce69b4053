// The sorter objects behind sortable datasets: the sort entry and the sort crate, the abstract
// sorter of one dataset that checks a request, runs the sort through its overridables and remembers
// the current order as its sorting items, and the sorter whose sortable names and their target
// fields come from a name=value list.
//
//   class TMySorter : public cmpl::TQRLCustomFieldListDataSetSorter { ... DoSortData ... };
//   vcl::IPtr<cmpl::IQRLSorter> sorter = vcl::New<TMySorter>(&dataSet);
//   sorter->SortByField(u"Name", cmpl::dssDescending);
//
// Entries are values: a crate and the sorting items never share entry objects. Not thread-safe.
#pragma once

#include <vector>

#include "base/Classes.h"
#include "datasets/DB.h"
#include "memdata/DataSetSorterIntf.h"
#include "runtime/QRLObjects.h"

namespace cmpl {

/// One sort entry.
class TQRLFldSortProps : public qrl::TQRLInterfacedObject, public IQRLFldSortProps {
  VCL_CLASS(TQRLFldSortProps, qrl::TQRLInterfacedObject)
  VCL_INTERFACES(qrl::TQRLInterfacedObject, IQRLFldSortProps)
 public:
  TQRLFldSortProps(const vcl::String& AName, TQRLDatasetSorting ASortingType, const vcl::String& ATitle)
      : FName(AName), FSortingType(ASortingType), FTitle(ATitle) {}
  vcl::String GetName() override { return FName; }
  TQRLDatasetSorting GetSortingType() override { return FSortingType; }
  vcl::String GetTitle() override { return FTitle; }

 private:
  vcl::String FName;
  TQRLDatasetSorting FSortingType;
  vcl::String FTitle;
};

/// A sort request.
class TQRLFieldsSortCrate : public qrl::TQRLInterfacedObject, public IQRLFieldsSortCrate {
  VCL_CLASS(TQRLFieldsSortCrate, qrl::TQRLInterfacedObject)
  VCL_INTERFACES(qrl::TQRLInterfacedObject, IQRLFieldsSortCrate)
 public:
  vcl::Integer GetCount() override { return static_cast<vcl::Integer>(FList.size()); }
  vcl::IPtr<IQRLFldSortProps> GetItems(vcl::Integer AIndex) override;
  void Add(const vcl::String& AName, TQRLDatasetSorting ASortingType, const vcl::String& ATitle) override;
  /// GetCount.
  vcl::Integer Count() { return GetCount(); }

 private:
  std::vector<vcl::IPtr<IQRLFldSortProps>> FList;
};

/// A new empty sort crate.
vcl::IPtr<IQRLFieldsSortCrate> NewFieldsSortCrate();

/// The abstract sorter of one dataset (not owned).
class TQRLCustomDataSetSorter : public qrl::TQRLInterfacedObject, public IQRLSorter {
  VCL_CLASS(TQRLCustomDataSetSorter, qrl::TQRLInterfacedObject)
  VCL_INTERFACES(qrl::TQRLInterfacedObject, IQRLSort, IQRLSorter)
 public:
  /// The sorter's record of the current order: copies of a crate's entries.
  class TQvSortingItems {
   public:
    vcl::Integer GetCount() const { return static_cast<vcl::Integer>(FItems.size()); }
    /// EListError "List index out of bounds (<i>)" outside.
    vcl::IPtr<IQRLFldSortProps> GetItems(vcl::Integer AIndex) const;
    /// The items become copies of ADataCrate's entries (name, direction, title), in order.
    void Refresh(const vcl::IPtr<IQRLFieldsSortCrate>& ADataCrate);

   private:
    std::vector<vcl::IPtr<IQRLFldSortProps>> FItems;
  };

  explicit TQRLCustomDataSetSorter(vcl::TDataSet* ADataSet) : FServicedDataSet(ADataSet) {}

  bool SortData(const vcl::IPtr<IQRLFieldsSortCrate>& ADataCrate) override;
  bool SortByField(const vcl::String& AFieldName, TQRLDatasetSorting ASortingType) override;
  bool CanSortField(const vcl::String& AFieldName) override { return DoCanSortField(AFieldName); }
  vcl::Integer GetSortingItemsCount() override { return FSortingItems.GetCount(); }
  vcl::IPtr<IQRLFldSortProps> GetSortingItems(vcl::Integer AIndex) override { return FSortingItems.GetItems(AIndex); }
  void ActualizeSortingInfo() override { DoActualizeSortingInfo(); }

  /// The dataset this sorter sorts.
  vcl::TDataSet* ServicedDataSet() const noexcept { return FServicedDataSet; }

 protected:
  /// Performs the sort; true when it ran. An exception leaves the sorting items as they were.
  virtual bool DoSortData(const vcl::IPtr<IQRLFieldsSortCrate>& ADataCrate) = 0;
  /// True when the dataset can be sorted by AFieldName.
  virtual bool DoCanSortField(const vcl::String& AFieldName) = 0;
  /// Rebuilds the sorting items from the dataset's current order.
  virtual void DoActualizeSortingInfo() = 0;
  /// Runs after a successful sort.
  virtual void DoAfterSort() = 0;
  /// The sorting items become copies of ADataCrate's entries.
  void RefreshSortingItems(const vcl::IPtr<IQRLFieldsSortCrate>& ADataCrate) { FSortingItems.Refresh(ADataCrate); }

 private:
  TQvSortingItems FSortingItems;
  vcl::TDataSet* FServicedDataSet;  // not owned
};

/// A sorter whose sortable names, and the fields they sort by, are the lines name=value of a list.
class TQRLCustomFieldListDataSetSorter : public TQRLCustomDataSetSorter {
  VCL_CLASS(TQRLCustomFieldListDataSetSorter, TQRLCustomDataSetSorter)
 public:
  using TQRLCustomDataSetSorter::TQRLCustomDataSetSorter;

 protected:
  /// True when AFieldName is the name part of a line of GetFieldList.
  bool DoCanSortField(const vcl::String& AFieldName) override;
  void DoAfterSort() override {}
  /// The name=value list (not owned).
  virtual vcl::TStrings& GetFieldList() = 0;
  /// The value of the line named AFieldName; AFieldName itself when there is none.
  vcl::String MapFieldName(const vcl::String& AFieldName);
  /// The mapped name of every crate entry, each followed by ";" ("A;B;").
  vcl::String FieldNamesFromCrate(const vcl::IPtr<IQRLFieldsSortCrate>& ADataCrate);
};

}  // namespace cmpl
