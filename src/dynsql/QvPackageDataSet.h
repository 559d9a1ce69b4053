// The package datasets: object datasets over a moniker package, which holds the monikers of one
// class under stable cookies with their key values and indexes and makes monikers on demand. The
// rows are package rows naming cookies; new records add the new object's moniker to the package,
// deleted and failed new rows take their entries out again, and object IDs are found through the
// package's OID index. TQvCompactDataSet owns its package and builds its keys from KeyNames.
//
//   dynsql::TQvCompactDataSet ds;
//   ds.SetBusinessObjectCLSID(packed);  ds.OnGetObjectSpace = ...;
//   ds.Package().Add(u"0000000001");    // entries before opening
//   ds.AutoFill = true;  ds.Open();     // one row per entry
//
// Not thread-safe.
#pragma once

#include <memory>

#include "business/MonikerPackages.h"
#include "business/PackageDataCollections.h"
#include "dynsql/QvObjectDataSet.h"
#include "dynsql/RollInterfaces.h"

namespace dynsql {

/// The rows of a package dataset; the package is the collection's data pointer.
class TQvPackageDataCollection : public business::TQvCustPackageDataCollection {
  VCL_CLASS(TQvPackageDataCollection, business::TQvCustPackageDataCollection)
 public:
  using business::TQvCustPackageDataCollection::TQvCustPackageDataCollection;
  /// The data set's load cache when the data set's LoadCache is on; none otherwise.
  vcl::IPtr<vcl::IInterface> GetExternalLoadCache() override;
  void WaitWinStart(const vcl::String& AText) override;
  void WaitWinChangeText(const vcl::String& AText) override;
  void WaitWinStop() override;
};

class TQvPackageDataSet : public TQvCustomObjectDataSet, public cmpl::IQRLDataSetSort {
  VCL_CLASS(TQvPackageDataSet, TQvCustomObjectDataSet)
 public:
  explicit TQvPackageDataSet(vcl::TComponent* AOwner = nullptr);
  ~TQvPackageDataSet() override;

  /// Fill the rows from the package when opening (false after construction).
  bool AutoFill = false;
  /// The package (not owned); "Package doesn't set." when none was given.
  business::TQvMonikerPackage& Package();
  /// Only while closed; the dataset never frees a package it was given.
  void SetPackage(business::TQvMonikerPackage* AValue);
  TQvPackageDataCollection& PackageCollection() { return *FPackageCollection; }

  vcl::TGUID GetBusinessObjectCLSID() override { return Package().GetBusinessObjectCLSID(); }
  /// Only while closed: the package's class.
  void SetBusinessObjectCLSID(const vcl::String& AValue) override;
  /// The package's keys definition.
  vcl::IPtr<business::IQvKeysDefinition> GetKeysDefinition() override { return Package().GetKeysDefinition(); }
  /// Only while closed: the package's keys take AValue's content.
  void SetKeysDefinition(const vcl::IPtr<business::IQvKeysDefinition>& AValue) override;
  /// The package's object space when it has one, else the object dataset's search.
  vcl::IPtr<business::IQvObjectSpace> DoGetObjectSpace() override;
  /// A row for the cookie, added; its index.
  vcl::Integer AddCookie(vcl::Integer ACookie) { return FPackageCollection->AddCookie(ACookie); }
  /// Removes the row of the cookie; nothing when there is none.
  void DeleteCookie(vcl::Integer ACookie);
  /// By the package's OID index when the package is indexed (the row must be in the collection).
  bool SeekID(const vcl::String& AID) override;

  /// The filters of a roll bound to this dataset; set once (EAssertionFailed the second time), told
  /// the dataset's object-space event, and disposed with the dataset.
  const vcl::IPtr<IQvRollFilters>& RollFilters() const noexcept { return FRollFilters; }
  void SetRollFilters(const vcl::IPtr<IQvRollFilters>& AValue);
  /// Stores the object-space event and gives the package the space it answers (a package is needed:
  /// "Package doesn't set." otherwise).
  void SetOnGetObjectSpace(const TQvGetObjectSpaceEvent& AValue);

  /// The dataset's one sorter, made by CreateSorter on first use (so a descendant's CreateSorter
  /// decides); the package dataset's sorts by business keys and may add keys to the package.
  cmpl::IQRLSorter& Sorter();
  // IQRLDataSetSort: through the sorter; no field can sort while the class is the null GUID.
  bool SortData(const vcl::IPtr<cmpl::IQRLFieldsSortCrate>& ADataCrate) override { return Sorter().SortData(ADataCrate); }
  bool SortByField(const vcl::String& AFieldName, cmpl::TQRLDatasetSorting ASortingType) override {
    return Sorter().SortByField(AFieldName, ASortingType);
  }
  bool CanSortField(const vcl::String& AFieldName) override;
  vcl::Integer GetSortingItemsCount() override { return Sorter().GetSortingItemsCount(); }
  vcl::IPtr<cmpl::IQRLFldSortProps> GetSortingItems(vcl::Integer AIndex) override { return Sorter().GetSortingItems(AIndex); }
  vcl::TNotifyEvent GetOnAfterSort() override { return OnAfterSort; }
  void SetOnAfterSort(const vcl::TNotifyEvent& AValue) override { OnAfterSort = AValue; }
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

  /// Asked before the sorter adds a key index; runs after it added one (Sender: the sorter).
  vcl::TMethod<bool()> OnCanAddIndex;
  vcl::TNotifyEvent OnAddIndex;
  /// After each sort.
  vcl::TNotifyEvent OnAfterSort;

 protected:
  business::TQvDataItem* CreateNewDataItem() override;
  void InsertNewItem(business::TQvDataItem* AItem, bool AAppend) override;
  void DeleteDataItem(business::TQvDataItem* AItem) override;
  void DiscardNewItem(business::TQvDataItem* AItem) override;
  void FillCollection() override;
  vcl::IPtr<business::IQvCustomDataCollection> CreateDataCollection() override;
  /// Refreshes the sorter's record of the order after opening.
  void DoAfterOpen() override;
  /// A new package sorter over this dataset; asked once, on the first use of Sorter().
  virtual vcl::IPtr<cmpl::IQRLSorter> CreateSorter();

 private:
  TQvPackageDataCollection* FPackageCollection = nullptr;  // the collection, typed
  vcl::IPtr<cmpl::IQRLSorter> FSorter;  // made on first use
  vcl::IPtr<IQvRollFilters> FRollFilters;
};

/// The package dataset that owns its package and builds its keys from KeyNames when it opens (every
/// key of the class when KeyNames is empty).
class TQvCompactDataSet : public TQvPackageDataSet {
  VCL_CLASS(TQvCompactDataSet, TQvPackageDataSet)
 public:
  explicit TQvCompactDataSet(vcl::TComponent* AOwner = nullptr);
  ~TQvCompactDataSet() override;
  vcl::TStringList& KeyNames() noexcept { return FKeyNames; }
  /// Only while closed.
  void SetKeyNames(const vcl::TStrings& AValue);
  /// The package's object space, which the package takes over when it has none yet.
  vcl::IPtr<business::IQvObjectSpace> DoGetObjectSpace() override;

 protected:
  void FillCollection() override;

 private:
  vcl::TStringList FKeyNames;
  std::unique_ptr<business::TQvMonikerPackage> FOwnPackage;
};

}  // namespace dynsql
