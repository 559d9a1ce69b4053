// The object datasets: data datasets whose rows are business objects reached through monikers.
// TQvCustomObjectDataSet decides which object a record shows (the current, the active, the one being
// inserted), creates, news and prefills the object of a new record, writes changed fields into the
// object and reads it back, saves and deletes through the object with the platform's messages,
// refreshes stale records and guards protected fields. TQvObjectDataSet holds its monikers one by
// one, added by the application (AddMoniker) or taken from a moniker collection, usually in OnOpen.
//
//   dynsql::TQvObjectDataSet ds;
//   ds.SetBusinessObjectCLSID(u"...packed class...");
//   ds.OnGetObjectSpace = ...;                    // the object space of the rows' class
//   ds.OnOpen = ...;                               // ds.AddMoniker(...) for each row
//   ds.Open();
//
// Not thread-safe.
#pragma once

#include <span>

#include "business/BusinessData.h"
#include "business/BusinessMonikerCollections.h"
#include "business/FieldAccess.h"
#include "business/MonikerStandaloneData.h"
#include "business/ObjectSpaces.h"
#include "core/Qorva.h"
#include "dynsql/QvDataDataSet.h"
#include "memdata/DataSetSorterIntf.h"
#include "ui/Controls.h"

namespace dynsql {

class TQvCustomObjectDataSet;

/// Data protection of an object's fields.
struct IQvBusinessObjectDataProtection : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BA56D23B-141D-4B2E-AFDF-E62AD086AD5F}");
  /// True when the user may see the field (a path through linked objects allowed).
  virtual bool IsFieldAccessible(const vcl::String& AFieldPath) = 0;
  /// Hears that an ID field that links an object was written.
  virtual void LinkFieldChanged() = 0;

 protected:
  ~IQvBusinessObjectDataProtection() = default;
};

/// A protected value was read or written.
class EDataProtection_CannotRead : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EDataProtection_CannotRead"; }
};

using TQvCustomDataSetEvent = vcl::TMethod<void(vcl::TDataSet* DataSet)>;
using TQvObjectDataSetInsertEvent = vcl::TMethod<vcl::IPtr<business::IQvBusinessObject>(vcl::TDataSet* DataSet)>;
using TQvObjectDataSetObjectEvent =
    vcl::TMethod<void(TQvCustomObjectDataSet* DataSet, const vcl::IPtr<business::IQvBusinessObject>& BusinessObject)>;
using TQvGetObjectSpaceEvent = vcl::TMethod<vcl::IPtr<business::IQvObjectSpace>(vcl::TObject* Sender)>;

class TQvCustomObjectDataSet : public TQvDataDataSet,
                               public business::IQvObjectSpaceKeeper,
                               public core::IQvContextualObject,
                               public cmpl::IQvDatasetDataProtection {
  VCL_CLASS(TQvCustomObjectDataSet, TQvDataDataSet)
 public:
  explicit TQvCustomObjectDataSet(vcl::TComponent* AOwner = nullptr);
  ~TQvCustomObjectDataSet() override;

  /// The object of the record under the cursor: the new object while inserting; nullptr without a
  /// row or when its object cannot be bound (QvError 3301).
  vcl::IPtr<business::IQvBusinessObject> CurrentObject();
  /// The object of the active record buffer (the new object for the inserted buffer).
  vcl::IPtr<business::IQvBusinessObject> ActiveObject();
  /// The current object's OID; empty when closed or without one.
  vcl::String CurrentObjectOID();
  const vcl::IPtr<business::IQvBusinessObject>& NewObject() const noexcept { return FNewObject; }
  /// The class of the rows.
  virtual vcl::TGUID GetBusinessObjectCLSID() = 0;
  /// The class as packed GUID text (computed on the first read that gives a class, then kept).
  vcl::String BusinessObjectCLSID();
  /// Only the subclasses that store a class accept it (EAssertionFailed here).
  virtual void SetBusinessObjectCLSID(const vcl::String& AValue);
  /// OnGetObjectSpace, else the first owner that keeps an object space; nullptr when none.
  virtual vcl::IPtr<business::IQvObjectSpace> DoGetObjectSpace();
  vcl::IPtr<business::IQvObjectSpace> ObjectSpace() { return DoGetObjectSpace(); }
  /// IQvObjectSpaceKeeper: DoGetObjectSpace.
  vcl::IPtr<business::IQvObjectSpace> GetObjectSpace() override { return DoGetObjectSpace(); }
  /// IQvContextualObject: a new context made from the object space (as a company or central
  /// cache); nullptr without an object space or when the space is no cache.
  vcl::IPtr<core::IQvContext> GetContext() override;
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

  bool ForcedFieldUpdates = false;
  bool ForcedRefresh = false;
  bool RefreshBeforeEdit = false;
  bool RefreshBeforeDelete = true;
  bool AutomaticRecover = true;
  bool InteractiveMode = true;
  business::TQvFieldsSource FieldsSource = business::fsFixed;
  /// Lines field name "=" key name (for sorting by keys).
  vcl::TStringList& Mappings() noexcept { return FMappings; }

  bool RefreshCurrentItemModeActive() const override { return FRefreshCurrentItemMode; }

  /// Re-reads the current item and the record, and tells the linked datasets.
  virtual void RefreshCurrentItem();
  /// Tells the linked datasets that the current object was re-read (they read their rows again).
  void RefreshLinkedDataSets() { NotifyLinkedDataSets(1); }
  /// Re-reads every row and goes back to the row that was active (by its ID); false, and AfterScroll
  /// once, when there was none or it is gone (LastSelectedItemLost first).
  bool RefreshAndRestoreLastSelectedItem();
  /// Reads the current object into the row and the active buffer (AWithChangeFields: changed fields
  /// fire OnChange), recomputes the calculated fields, then OnAfterUpdateFields.
  void UpdateFields(bool AWithoutChilds, bool AWithChangeFields);
  /// Deletes the record as a hide: OnValidateHide instead of the deletion check.
  void Hide();
  /// Appends a record whose new object takes the current object's data.
  void AppendWithCarry() override;
  /// The new object of an inserted record: OnInsertObject's, else a new, newed and prefilled one of
  /// the object space. Raises "DataSet doesn't support inserting data." when there is none. Its
  /// handlers (OnInsertObject, OnBeforePrefillObject, OnFinalPrefillObject) cannot move, change or
  /// close the dataset: the record they make has no object yet (EDatabaseError).
  vcl::IPtr<business::IQvBusinessObject> CreateBusinessObject();
  /// Marks AItem selected (and refreshes it with ARefresh).
  void SetSelected(business::TQvDataItem* AItem, bool ARefresh);
  /// The same for the row of the ID; nothing when there is none.
  void SetSelected(const vcl::String& AID, bool ARefresh);
  /// The same for every row, in collection order, whose ID is in AIDs.
  void SetSelected(const std::vector<vcl::String>& AIDs, bool ARefresh);
  /// The DataChanged, respectively the Refresh, of the row of the ID; nothing when there is none.
  void DataChanged(const vcl::String& AID);
  void RefreshDataItem(const vcl::String& AID);
  /// The CRC-32 of the active record's data area.
  vcl::Cardinal GetHashOfActiveBuffer();
  /// The CRC-32 of the text of all field values of the current object.
  vcl::Cardinal GetHashOfCurrentObject();
  /// The item's object as the dataset reads it by the row's data bookmark.
  vcl::IPtr<business::IQvBusinessMoniker> GetMonikerById(const vcl::String& AID);
  /// True when there is no active object or data protection lets the user see AField.
  bool AccessibleByField(vcl::TField* AField) override;
  bool Accessible(const vcl::String& AFieldName, const vcl::String& AObjectLinkField) override;
  /// Takes over ASource: its fields, settings and the 44 event handlers copied by name. While
  /// scripts may run (core::CFxScripting), the scripting engine of the central cache of the context
  /// made from ASource's object space is told first, when it implements IQvScriptDataSetAssign.
  void QvAssignDataset(TQvCustomObjectDataSet& ASource);
  /// Makes a control bound to a field of the dataset (a published "DataField") read-only exactly
  /// when the current object may not update that field; without a current object the control is
  /// read-only. A control without "DataField", or with a blank one, is left alone. AControl must be
  /// assigned (EAssertionFailed).
  void UpdateReadOnlyControlsState(vcl::TControl* AControl);
  /// The same for each control in turn.
  void UpdateReadOnlyControlsState(std::span<vcl::TControl* const> AControls);
  /// The same for AControl's child controls (depth first, in child order) and then AControl itself.
  void UpdateReadOnlyControlsStateRecursive(vcl::TControl* AControl);

  bool GetFieldData(const vcl::TField* AField, void* ABuffer) override;
  void SetFieldData(vcl::TField* AField, const void* ABuffer) override;
  /// A blob stream guarded as the field's other reads and writes: a field the active object does
  /// not let the user see raises EDataProtection_CannotRead in every mode.
  std::unique_ptr<vcl::TStream> CreateBlobStream(vcl::TField* AField, vcl::TBlobStreamMode AMode) override;
  using TQvDataDataSet::GetFieldData;
  using TQvDataDataSet::SetFieldData;

  TQvCustomDataSetEvent OnOpen, OnClose;
  TQvObjectDataSetInsertEvent OnInsertObject;
  TQvObjectDataSetObjectEvent OnBeforePrefillObject, OnFinalPrefillObject, OnDeleteObject, OnValidateHide;
  TQvGetObjectSpaceEvent OnGetObjectSpace;
  vcl::TNotifyEvent OnAfterUpdateFields;

 protected:
  vcl::IPtr<business::IQvFieldsStructure> GetFieldDescriptions(const vcl::TStrings* AFieldNames) override;
  void GetFields(const vcl::TStrings* AFieldNames, core::TQvParameters& ARow) override;
  void SaveDataItem(business::TQvDataItem* AItem) override;
  void DeleteDataItem(business::TQvDataItem* AItem) override;
  void FillCollection() override;
  void ClearCollection() override;
  [[noreturn]] void SoftValidateAbort() override;
  void FieldDataChanged(vcl::TField* AField, vcl::TRecordBuffer ABuffer) override;
  void BlobModified(vcl::TField* AField) override;
  void InitExternalLoadCache() override;

  void DoOnNewRecord() override;
  /// Fields named "link.path" show the text of the linked object's field; errors leave the field.
  void DoOnCalcFields() override;
  void DoAfterPost() override;
  void DoAfterCancel() override;
  void DoBeforeEdit() override;
  void DoBeforeDelete() override;
  /// An edit the close drops is undone in its object as a cancel undoes it.
  void DoBeforeClose() override;
  void InternalCancel() override;
  void InternalDelete() override;

  /// Hears that the row active before a refresh is gone; nothing here.
  virtual void LastSelectedItemLost() {}
  /// The object OnInsertObject supplies for a new record; nullptr without handler.
  virtual vcl::IPtr<business::IQvBusinessObject> DoInsertObject() { return OnInsertObject ? OnInsertObject(this) : nullptr; }
  /// The object of a moniker data item (nullptr for another item).
  static vcl::IPtr<business::IQvBusinessObject> ObjectOfItem(business::TQvDataItem* AItem);
  /// Raises the plain "ObjectSpace is not Assigned." without an object space.
  vcl::IPtr<business::IQvObjectSpace> CheckObjectSpace();

 private:
  void ReadObjectIntoRow(const vcl::IPtr<business::IQvBusinessObject>& AObject);
  void InternalUpdateFields(bool AWithoutChilds, bool AWithChangeFields);
  void CheckAccess(vcl::TField* AField);
  [[noreturn]] void RaiseSaveError(const std::exception_ptr& AError, const vcl::String& AMsg);

  vcl::IPtr<business::IQvBusinessObject> FNewObject;
  vcl::IPtr<business::IQvBusinessObject> FCarriedObject;
  bool FRefreshCurrentItemMode = false;
  bool FDoNotNotifyChilds = false;
  bool FTemporaryDelete = false;
  vcl::TStringList FMappings;
  vcl::TRecordBuffer FActiveBufferFromInsert = nullptr;
  vcl::String FPackedBusinessObjectCLSID;
  // Under cached updates with forced field updates, the values the item of the record being edited
  // held when the edit began (its accepted change, not stored yet), and that item's bookmark; empty
  // otherwise. A dropped edit puts them back: the store has only older ones.
  core::TQvParameters FEditKept;
  vcl::TBytes FEditKeptFor;
  /// Reads AItem again from its store, unless it holds a change posted under cached updates (which
  /// that would lose): the record then shows the change as it was accepted.
  void ReloadUnlessCachedChange(business::TQvDataItem* AItem);
};

/// The rows of an object dataset: standalone moniker items.
class TQvMonikerDataCollection : public business::TQvDataCollection {
  VCL_CLASS(TQvMonikerDataCollection, business::TQvDataCollection)
 public:
  using business::TQvDataCollection::TQvDataCollection;
  business::TQvDataItem* CreateDataItem() override { return new business::TQvMonikerStandaloneData(nullptr); }
  /// A new item of AMoniker added (at its key position when sorted); its index.
  vcl::Integer AddMoniker(const vcl::IPtr<business::IQvBusinessMoniker>& AMoniker);
};

/// The general object dataset over monikers held one by one; sortable by the keys of its class.
class TQvObjectDataSet : public TQvCustomObjectDataSet, public cmpl::IQRLDataSetSort {
  VCL_CLASS(TQvObjectDataSet, TQvCustomObjectDataSet)
 public:
  explicit TQvObjectDataSet(vcl::TComponent* AOwner = nullptr);
  ~TQvObjectDataSet() override;

  TQvMonikerDataCollection& MonikerCollection() { return static_cast<TQvMonikerDataCollection&>(*FMonikers); }
  /// Adds a row of AMoniker (given: EAssertionFailed for nullptr); its index.
  vcl::Integer AddMoniker(const vcl::IPtr<business::IQvBusinessMoniker>& AMoniker);
  /// Refills the rows from ACollMoniker's monikers, leaving out those deleted or marked for delete
  /// and those OnFilterRowEvent rejects; a sorted collection sorts once at the end. Each row gets a
  /// moniker of its own from the moniker factory (see CreateNewDataItem) bound to the row's object
  /// and computing the class's keys; the collection's monikers are left as they are. Without an
  /// object space or a factory it raises, and the rows read so far stay.
  void FillFromCollectionMoniker(const vcl::IPtr<business::IQvBusinessMonikerCollection>& ACollMoniker);

  vcl::TGUID GetBusinessObjectCLSID() override { return FBusinessObjectCLSID; }
  /// Only while closed; the keys definition is made again for the new class.
  void SetBusinessObjectCLSID(const vcl::String& AValue) override;
  /// The collection's keys definition, made for the class (no keys named) on first need.
  vcl::IPtr<business::IQvKeysDefinition> GetKeysDefinition() override;
  /// The sorter by business keys, made on first use by CreateSorter.
  cmpl::IQRLSorter& Sorter();

  // IQRLDataSetSort: through the sorter.
  bool SortData(const vcl::IPtr<cmpl::IQRLFieldsSortCrate>& ADataCrate) override;
  bool SortByField(const vcl::String& AFieldName, cmpl::TQRLDatasetSorting ASortingType) override {
    return Sorter().SortByField(AFieldName, ASortingType);
  }
  bool CanSortField(const vcl::String& AFieldName) override { return Sorter().CanSortField(AFieldName); }
  vcl::Integer GetSortingItemsCount() override { return Sorter().GetSortingItemsCount(); }
  vcl::IPtr<cmpl::IQRLFldSortProps> GetSortingItems(vcl::Integer AIndex) override { return Sorter().GetSortingItems(AIndex); }
  vcl::TNotifyEvent GetOnAfterSort() override { return OnAfterSort; }
  void SetOnAfterSort(const vcl::TNotifyEvent& AValue) override { OnAfterSort = AValue; }
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  /// Runs after each sort when the sorter calls it (the rows dataset's sorter does).
  vcl::TNotifyEvent OnAfterSort;

  vcl::TMethod<void(const vcl::IPtr<business::IQvBusinessMoniker>& ARow, bool& AAccept)> OnFilterRowEvent;

 protected:
  /// The item of the inserted record: a new moniker of the dataset's class from the moniker factory
  /// of the object space's application context (NewMoniker with 0, 1, the class, no identifier and
  /// 0: a moniker bound to no object), given the dataset's keys definition when there is one and
  /// then bound to the new object (IQvMonikerAssignment::Bind, not owned). No factory in the
  /// context, a null moniker or one without the keyed or the bind interface raise; a failure at any
  /// step leaves nothing behind.
  business::TQvDataItem* CreateNewDataItem() override;
  void InsertNewItem(business::TQvDataItem* AItem, bool AAppend) override;
  vcl::IPtr<business::IQvCustomDataCollection> CreateDataCollection() override;
  /// A new sorter by the class's keys (not internal ones).
  virtual vcl::IPtr<cmpl::IQRLSorter> CreateSorter();

 private:
  vcl::IPtr<cmpl::IQRLSorter> FSorter;
  vcl::TGUID FBusinessObjectCLSID{};
  TQvMonikerDataCollection* FMonikers = nullptr;  // the collection, typed
};

}  // namespace dynsql
