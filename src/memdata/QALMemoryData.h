// The memory dataset that the platform's grids and dialogs use: the in-memory table with a sorter
// that speaks the sorting interfaces (a grid's title click sorts it), a name=value list mapping
// sortable column names to fields, events around sorting, a switch that makes every field optional
// while records are loaded, a per-field Unicode question and moving the current record one place.
//
//   cmpl::TQALMemoryDataset md;
//   md.Mappings().Add(u"Nazev=Description");
//   dynamic_cast<cmpl::IQRLDataSetSort&>(md).SortByField(u"Nazev", cmpl::dssDescending);
//
// The interfaces do not count references: the dataset lives as long as its owner keeps it. Not
// thread-safe.
#pragma once

#include "base/Classes.h"
#include "memdata/DataSetIntf.h"
#include "memdata/DataSetSorter.h"
#include "memdata/RxMemDS.h"

namespace cmpl {

/// Fired before a sort; may change the field list and both flags. ACaseSensitive receives the
/// sort's case-insensitive flag as it is.
using TQALOnBeforeSortEvent =
    vcl::TMethod<void(vcl::TObject* ASender, vcl::String& AFieldNames, bool& ACaseSensitive, bool& ADescending)>;
/// Asks whether a field holds Unicode text (AIsUnicode preset to true).
using TQALOnGetHasUnicodeDataEvent =
    vcl::TMethod<void(vcl::TObject* ASender, const vcl::String& AFieldName, bool& AIsUnicode)>;

class TQALMemoryDataset : public TRxMemoryData,
                          public IQRLDataSetSort,
                          public IQvDatasetFields,
                          public IQvMoveRecord {
  VCL_CLASS(TQALMemoryDataset, TRxMemoryData)
 public:
  /// The sorter of one memory dataset: sorts through SortOnFields with the mapped names, all fields
  /// in the direction of the crate's first entry, case ignored.
  class TQALSorter : public TQRLCustomFieldListDataSetSorter {
    VCL_CLASS(TQALSorter, TQRLCustomFieldListDataSetSorter)
   public:
    explicit TQALSorter(TQALMemoryDataset* ADataSet) : TQRLCustomFieldListDataSetSorter(ADataSet), FDataSet(ADataSet) {}

   protected:
    bool DoSortData(const vcl::IPtr<IQRLFieldsSortCrate>& ADataCrate) override;
    bool DoCanSortField(const vcl::String& AFieldName) override;
    void DoActualizeSortingInfo() override;
    void DoAfterSort() override;
    vcl::TStrings& GetFieldList() override { return FDataSet->Mappings(); }

   private:
    TQALMemoryDataset* FDataSet;  // the owner
  };

  explicit TQALMemoryDataset(vcl::TComponent* AOwner = nullptr);
  ~TQALMemoryDataset() override;

  /// Whether a load makes every field optional before its first record.
  bool DisableRequiredFields() const noexcept { return FDisableRequiredFields; }
  void SetDisableRequiredFields(bool AValue) noexcept { FDisableRequiredFields = AValue; }
  /// Lines name=value: a sort request for name sorts by the field value.
  vcl::TStrings& Mappings() noexcept { return FMappings; }
  /// Copies the lines of AValue.
  void SetMappings(const vcl::TStrings& AValue) { FMappings.Assign(AValue); }
  /// The dataset's sorter (made by CreateSorter on first use).
  vcl::IPtr<IQRLSorter> Sorter();

  /// The table's sort, then the sorter's record of the order follows it.
  void SortOnFields(const vcl::String& AFieldNames, bool ACaseInsensitive, bool ADescending) override;

  // IQRLDataSetSort: passed to the sorter.
  bool SortData(const vcl::IPtr<IQRLFieldsSortCrate>& ADataCrate) override { return Sorter()->SortData(ADataCrate); }
  bool SortByField(const vcl::String& AFieldName, TQRLDatasetSorting ASortingType) override {
    return Sorter()->SortByField(AFieldName, ASortingType);
  }
  bool CanSortField(const vcl::String& AFieldName) override { return Sorter()->CanSortField(AFieldName); }
  vcl::Integer GetSortingItemsCount() override { return Sorter()->GetSortingItemsCount(); }
  vcl::IPtr<IQRLFldSortProps> GetSortingItems(vcl::Integer AIndex) override { return Sorter()->GetSortingItems(AIndex); }
  vcl::TNotifyEvent GetOnAfterSort() override { return OnAfterSort; }
  void SetOnAfterSort(const vcl::TNotifyEvent& AValue) override { OnAfterSort = AValue; }

  /// True unless OnGetHasUnicodeData says otherwise (also for names of no field).
  bool HasUnicodeData(const vcl::String& AFieldName) override;
  void MoveRecordUp() override { MoveRecord(-1); }
  void MoveRecordDown() override { MoveRecord(1); }

  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

  /// After every sort through the interfaces, with the dataset as sender.
  vcl::TNotifyEvent OnAfterSort;
  /// After the sorter sorted the records, with the sorter as sender.
  vcl::TNotifyEvent OnDatasetSorted;
  TQALOnBeforeSortEvent OnBeforeSort;
  TQALOnGetHasUnicodeDataEvent OnGetHasUnicodeData;

 protected:
  /// A new sorter of this dataset.
  virtual vcl::IPtr<IQRLSorter> CreateSorter();
  void DoAfterOpen() override;
  void DoBeforeSort(vcl::String& AFieldNames, bool& ACaseInsensitive, bool& ADescending) override;
  void DoBeforeLoad() override;

 private:
  void MoveRecord(vcl::Integer ADirection);

  bool FDisableRequiredFields = false;
  vcl::TStringList FMappings;
  vcl::IPtr<IQRLSorter> FSorter;
};

}  // namespace cmpl
