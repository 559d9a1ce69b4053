// The sorting vocabulary that grids, sort dialogs and sortable datasets speak: a sort request (the
// sort crate: field names with a direction and a title each), the sorting interfaces of a dataset
// and of its sorter object, the sorters' exception, and the matcher that decides whether a field
// name used for sorting denotes the same field as a key or order name.
//
//   vcl::IPtr<IQRLFieldsSortCrate> crate = cmpl::NewFieldsSortCrate();
//   crate->Add(u"FileName", dssAscending, u"Název souboru");
//   dataSetSort->SortData(crate);       // the dataset's IQRLDataSetSort
//
// A sortable dataset implements IQRLDataSetSort and passes the IQRLSort calls to its sorter, which
// implements IQRLSorter. Everything runs on the thread that owns the dataset.
#pragma once

#include "base/Events.h"
#include "base/Exceptions.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace cmpl {

/// The direction of one sort entry.
enum TQRLDatasetSorting { dssAscending, dssDescending };

/// One entry of a sort request: a field name, its direction and the title shown for it.
struct IQRLFldSortProps : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{2465A714-E4DB-43E3-BBEA-000CE213D839}");
  virtual vcl::String GetName() = 0;
  virtual TQRLDatasetSorting GetSortingType() = 0;
  virtual vcl::String GetTitle() = 0;

 protected:
  ~IQRLFldSortProps() = default;
};

/// A sort request: entries in the order of their importance.
struct IQRLFieldsSortCrate : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{82F40685-E9C8-4905-9AC8-3397CD6FBAEA}");
  /// The number of entries.
  virtual vcl::Integer GetCount() = 0;
  /// The entry at AIndex; EListError "List index out of bounds (<i>)" outside.
  virtual vcl::IPtr<IQRLFldSortProps> GetItems(vcl::Integer AIndex) = 0;
  /// Appends an entry.
  virtual void Add(const vcl::String& AName, TQRLDatasetSorting ASortingType, const vcl::String& ATitle) = 0;

 protected:
  ~IQRLFieldsSortCrate() = default;
};

/// Sorting a dataset on request.
struct IQRLSort : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D4327D2D-A6E8-4A41-A6F1-2C93F2221031}");
  /// Sorts by the crate's entries: EQRLDataSetSorterException for a nil crate; False for an empty
  /// one (nothing changes); else whether the sort ran. After a sort the sorting items are copies of
  /// the crate's entries.
  virtual bool SortData(const vcl::IPtr<IQRLFieldsSortCrate>& ADataCrate) = 0;
  /// SortData with one entry (AFieldName, ASortingType, no title).
  virtual bool SortByField(const vcl::String& AFieldName, TQRLDatasetSorting ASortingType) = 0;
  /// True when the dataset can be sorted by that name.
  virtual bool CanSortField(const vcl::String& AFieldName) = 0;
  /// The entries of the current order.
  virtual vcl::Integer GetSortingItemsCount() = 0;
  /// EListError "List index out of bounds (<i>)" outside.
  virtual vcl::IPtr<IQRLFldSortProps> GetSortingItems(vcl::Integer AIndex) = 0;

 protected:
  ~IQRLSort() = default;
};

/// The sorter object of one dataset.
struct IQRLSorter : IQRLSort {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0D4E5B72-121A-430C-9FD6-09CCB096BDD1}");
  /// Rebuilds the sorting items from the dataset's current order.
  virtual void ActualizeSortingInfo() = 0;

 protected:
  ~IQRLSorter() = default;
};

/// A dataset that can be sorted on request; OnAfterSort runs after every sort through it.
struct IQRLDataSetSort : IQRLSort {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{15039598-4A86-4E59-AA91-4A4A5565E771}");
  virtual vcl::TNotifyEvent GetOnAfterSort() = 0;
  virtual void SetOnAfterSort(const vcl::TNotifyEvent& AValue) = 0;

 protected:
  ~IQRLDataSetSort() = default;
};

using vcl::Exception;
VCL_DECLARE_EXCEPTION(EQRLDataSetSorterException, Exception);

/// The matcher of sorting-field names with key and order names.
class CQRLSorterLegacy {
 public:
  CQRLSorterLegacy() = delete;
  /// True when the sorting field ASortingField and the order or key name AOrderID denote one field:
  /// equal ignoring ASCII case, also without the suffixes "_ID", "$DATE" and "DATETIME"; the text
  /// between the "$" signs of a "$name$..." field; "DisplayName" for a document number; a path's
  /// "_ID.Name" and "_ID." / "ID." joints left out; dots read as underscores; and a path of three or
  /// more parts whose parts after the first end the order name. Blank names match nothing.
  static bool CompareField(const vcl::String& ASortingField, const vcl::String& AOrderID);
};

}  // namespace cmpl
