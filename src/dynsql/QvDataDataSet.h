// The data dataset: a data collection shown as a dataset. Every row is one data item, the cursor is
// a collection navigator, a record buffer is filled from the item's field values through the
// parameter row Row, and a bookmark is the item's 8-byte data bookmark. Posting, inserting and
// deleting reach the item (validated, with hard refusals and warnings the user may overrule),
// or are held as cached updates until ApplyUpdates or CancelUpdates. Rows are found by key, by
// object ID and by field values; registered handlers hear every Before/After event.
//
//   class TMyRows : public dynsql::TQvDataDataSet { ... CreateDataCollection, GetFieldDescriptions,
//                                                   GetFields, CreateNewDataItem, InsertNewItem ... };
//
// The class is abstract: descendants give the collection, the new items and the field descriptions.
// Fields whose name starts with "FAKE_" are not read from the rows: OnGetFakeFields fills them and
// OnSetFakeFields takes them. A refused operation is shown to the user and ends with a silent
// EAbort. Not thread-safe.
#pragma once

#include <memory>
#include <vector>

#include "base/Classes.h"
#include "business/BusinessObjects.h"
#include "business/BusinessStructure.h"
#include "business/DataCollections.h"
#include "business/DataItems.h"
#include "business/DataNavigators.h"
#include "dynsql/DynSqlTexts.h"
#include "dynsql/QvCustomDataSet.h"

namespace dynsql {

class TQvDataDataSet;

enum TQvDataDataSetOption : uint8_t {
  doNoDelete, doNoSave, doNoRefresh, doNoUpdate, doAutoSelectOnPost, doNoValidate, doNoValidateDelete,
  doNoSoftValidate, doNoSoftDelete
};
/// A set of TQvDataDataSetOption (bit i is option i).
using TQvDataDataSetOptions = uint16_t;
constexpr TQvDataDataSetOptions DataSetOption(TQvDataDataSetOption AOption) { return uint16_t(1u << AOption); }

enum TQvDataUpdateOperation : uint8_t { uoNew, uoUpdate, uoDelete };
/// A set of TQvDataUpdateOperation (bit i is operation i).
using TQvDataUpdateOperations = uint8_t;

using TQvDataDataSetValidateEvent = vcl::TMethod<void(TQvDataDataSet* ADataSet, const vcl::String& AMsg, bool& APerform)>;
using TQvDataDataSetFakeFieldsEvent = vcl::TMethod<void(TQvDataDataSet* ADataSet, core::TQvParameters* AFakeFields)>;
using TQvDataDataParentFormEvent = vcl::TMethod<vcl::TCustomForm*()>;
using TQvDataDatasetFocusControlEvent =
    vcl::TMethod<void(vcl::TObject* ASender, const vcl::String& AFieldName, bool& AFocused)>;
using TQvDataDataSetCorrectFieldEvent = vcl::TMethod<void(vcl::TObject* ASender, vcl::TField* AField)>;

/// A pending cached update of one item.
class TQvDataUpdateBucket {
 public:
  TQvDataUpdateBucket(TQvDataDataSet* ADataSet, business::TQvDataItem* AItem)
      : FDataSet(ADataSet), FItem(AItem), FSerial(AItem->GetSerial()) {}
  business::TQvDataItem* DataItem() const noexcept { return FItem; }
  /// Whether the bucket is AItem's: that very item, not one made since where a freed one was.
  bool IsOf(const business::TQvDataItem* AItem) const noexcept { return FItem == AItem && FSerial == AItem->GetSerial(); }
  /// Whether the item still exists: the rows may have been filled again, freeing it.
  bool ItemAlive() const noexcept { return business::TQvDataItem::IsAlive(FSerial); }
  TQvDataDataSet* DataSet() const noexcept { return FDataSet; }
  TQvDataUpdateOperations State() const noexcept { return FState; }
  void SetState(TQvDataUpdateOperations AValue) noexcept { FState = AValue; }
  bool Has(TQvDataUpdateOperation AOperation) const noexcept { return (FState >> AOperation) & 1; }
  /// Stores the update (a delete only when the object is not new, then the item leaves the deleted
  /// items), then the bucket removes itself (and is freed). An update whose item is gone is dropped
  /// with an EDatabaseError.
  void Apply();
  /// Drops the update (a new item leaves the collection, a deleted one returns, an updated one is
  /// refreshed), then the bucket removes itself (and is freed).
  void Cancel();

 private:
  TQvDataDataSet* FDataSet;
  business::TQvDataItem* FItem;
  uint64_t FSerial;
  TQvDataUpdateOperations FState = 0;
};

/// The cached updates of a data dataset, in the order they were first made; owns its buckets.
class TQvDataUpdateCollection {
 public:
  explicit TQvDataUpdateCollection(TQvDataDataSet* ADataSet) : FDataSet(ADataSet) {}
  TQvDataDataSet* DataSet() const noexcept { return FDataSet; }
  vcl::Integer Count() const noexcept { return static_cast<vcl::Integer>(FItems.size()); }
  TQvDataUpdateBucket& Items(vcl::Integer AIndex) const { return *FItems.at(static_cast<size_t>(AIndex)); }
  /// The bucket of AItem; nullptr when none.
  TQvDataUpdateBucket* Find(const business::TQvDataItem* AItem) const;
  /// Appends a new bucket for AItem.
  TQvDataUpdateBucket& Add(business::TQvDataItem* AItem);
  /// Frees ABucket.
  void Remove(TQvDataUpdateBucket* ABucket);
  void Clear() { FItems.clear(); }

 private:
  TQvDataDataSet* FDataSet;
  std::vector<std::unique_ptr<TQvDataUpdateBucket>> FItems;
};

class TQvDataDataSet : public TQvCustomDataSet, public cmpl::IQvValidationCharObject {
  VCL_CLASS(TQvDataDataSet, TQvCustomDataSet)
 public:
  /// Makes the collection (CreateDataCollection), its navigator, the deleted-items collection and
  /// the cached-update list. A descendant's CreateDataCollection runs only after its own
  /// construction: descendants call Initialize() at the end of their constructor.
  explicit TQvDataDataSet(vcl::TComponent* AOwner = nullptr);
  ~TQvDataDataSet() override;
  /// Creates the collection and the navigator; called once by the most derived constructor.
  void Initialize();

  core::TQvParameters& GetRow() override { return FRow; }
  /// The collection of rows and the cursor over it.
  business::IQvCustomDataCollection* Collection() const noexcept { return FCollection.get(); }
  business::IQvDataCollectionNavigator* Navigator() const noexcept { return FNavigator.get(); }
  /// The pending cached updates.
  TQvDataUpdateCollection& Updates() noexcept { return FUpdates; }
  /// The items deleted under cached updates.
  business::IQvCustomDataCollection* Deleted() const noexcept { return FDeleted.get(); }
  core::TQvParameters& FakeFields() noexcept { return FFakeFields; }

  bool CachedUpdates() const noexcept { return FCachedUpdates; }
  /// Only while closed.
  void SetCachedUpdates(bool AValue);
  bool ReadOnly() const noexcept { return FReadOnly; }
  /// Only while closed.
  void SetReadOnly(bool AValue);
  TQvDataDataSetOptions Options() const noexcept { return FOptions; }
  void SetOptions(TQvDataDataSetOptions AValue) noexcept { FOptions = AValue; }
  bool HasOption(TQvDataDataSetOption AOption) const noexcept { return (FOptions >> AOption) & 1; }
  bool InteractiveErrorMessages() const noexcept { return FInteractiveErrorMessages; }
  void SetInteractiveErrorMessages(bool AValue) noexcept { FInteractiveErrorMessages = AValue; }
  const vcl::String& GroupFieldName() const noexcept { return FGroupFieldName; }
  /// Stores; resyncs an open, grouped dataset.
  void SetGroupFieldName(const vcl::String& AValue);
  const vcl::String& SelectFieldName() const noexcept { return FSelectFieldName; }
  /// Stores; resyncs an open dataset.
  void SetSelectFieldName(const vcl::String& AValue);
  bool Grouped() { return FCollection->GetGrouped(); }
  void SetGrouped(bool AValue);
  vcl::String GroupKeyName() { return FCollection->GetGroupKeyName(); }
  void SetGroupKeyName(const vcl::String& AValue);

  /// The item under the cursor: nullptr while closed or inserting, on an empty collection and while
  /// the calculated fields of a new record are computed.
  business::TQvDataItem* CurrentItem();
  /// The item of the active record buffer; nullptr without one.
  business::TQvDataItem* ActiveItem();
  /// The item whose bookmark the active record holds; nullptr without one.
  business::TQvDataItem* DataBookmark();
  /// Goes to AItem's record.
  void SetDataBookmark(business::TQvDataItem* AItem);

  /// The collection's keys definition.
  virtual vcl::IPtr<business::IQvKeysDefinition> GetKeysDefinition();
  /// Sets the collection's; an open, sorted dataset re-reads its window.
  virtual void SetKeysDefinition(const vcl::IPtr<business::IQvKeysDefinition>& AValue);

  /// The collection's title of its sort key (the wait text of sorting names it).
  vcl::String KeyTitle() { return FCollection->GetKeyTitle(); }
  void SetKeyTitle(const vcl::String& AValue) { FCollection->SetKeyTitle(AValue); }
  /// Whether the collection refuses to change the order of its items while it is sorted.
  bool CheckBeforeSort() { return FCollection->GetCheckBeforeSort(); }
  void SetCheckBeforeSort(bool AValue) { FCollection->SetCheckBeforeSort(AValue); }
  /// Declares the rows to be in key order without sorting them (the collection's SortedSoftly).
  void SortedSoftly() { FCollection->SortedSoftly(); }
  /// Adds every row's object ID, in row order, as an unnamed text child of AParam's list.
  void FillAllIDToParam(core::TQvParameter* AParam) { FCollection->FillAllIDToParam(AParam); }
  /// Marks selected the row that a key search for AId finds; nothing when none does.
  void SetChanged(const vcl::String& AId) { FNavigator->SetChanged(AId); }
  /// The navigator's search of a sort value, then the window re-read around the found row and the
  /// after-scroll events. The stock navigator does not offer it (the not-implemented error).
  void FindInSort(const vcl::String& ASortValue);
  /// The monikers of every row's object, in row order (GetMonikerList). A row that is not a
  /// moniker item raises EInvalidCast.
  vcl::IPtr<business::IQvListOfMonikers> GetAllMonikers() { return GetMonikerList(); }

  /// Opens positioned on the row of AID (at the first row when it is not there).
  void OpenWithSeek(const vcl::String& AID, bool ADoResync);
  /// Makes the default fields (definitions, fields, labels and widths) when there are none.
  void CreateDefaultFields();

  /// Goes to the first row whose key matches (sfPartial, sfApprox); false, and no move, when none.
  virtual bool Seek(const vcl::String& AKey, business::TQvSeekFlags AFlags);
  /// Goes to the row of the object ID; false, and no move, when none (an empty ID is never found).
  virtual bool SeekID(const vcl::String& AID);
  /// The first record whose fields match; a single key field named exactly "ID" is tried by ID first.
  bool Locate(const vcl::String& AKeyFields, const vcl::Variant& AKeyValues, vcl::TLocateOptions AOptions) override;
  /// Of ABookmarks, those whose items are no longer in the collection.
  std::vector<vcl::TBookmark> GetInvalidBookmarks(const std::vector<vcl::TBookmark>& ABookmarks);
  /// ABookmarks that still name rows, in dataset order.
  std::vector<vcl::TBookmark> SortBookmarkList(const std::vector<vcl::TBookmark>& ABookmarks);

  /// Registers or removes a notify handler (IQvDatasetEvents).
  void AddEvent(const business::IQvDataSetNotifyEventHandlers::THandler& AEvent) { FEventHandlers->Add(AEvent); }
  void RemoveEvent(const business::IQvDataSetNotifyEventHandlers::THandler& AEvent) { FEventHandlers->Remove(AEvent); }

  /// Applies every pending cached update in order, then re-reads an open dataset. Refused (an
  /// EDatabaseError) while the updates are applied or dropped already, by a handler those steps run.
  void ApplyUpdates();
  /// Drops every pending cached update in order, then re-reads an open dataset. Refused as
  /// ApplyUpdates is.
  void CancelUpdates();
  /// AppendRecord without values: the new item is stored as created.
  void AppendRecordWithoutData();
  /// InsertRecord without values (AppendRecord on an empty dataset).
  void InsertRecordWithoutData();
  /// Validates the record being edited or inserted without posting it; false when it is refused.
  /// An inserted record's temporary item never stays in the collection. A key being entered is
  /// no record: true.
  bool ValidateNow();
  /// Gives the field of that name the focus (or asks OnBeforeFocusControl/OnFocusControl); errors
  /// are swallowed; answers whether a control took it.
  bool FocusControl(const vcl::String& AFieldName);
  /// Whether AKey may be typed into the field AFieldName: true for a blank name, a fake field and a
  /// calculated field; else whether the one-character text matches the field's ValidChars (a regular
  /// expression), true when it has none. An unknown field raises the field-not-found error.
  bool IsValidChar(const vcl::String& AFieldName, vcl::Char AKey) override;
  /// Also answers IQvValidationCharObject: the bound edits ask it for the characters typed.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  /// The display text of a duration in seconds: a float field as hours:minutes:seconds with its
  /// precision, another numeric field's whole seconds; the edit text stays empty.
  void DurationFieldGetText(vcl::TField* Sender, vcl::String& Text, bool DisplayText);
  /// Appends; the object datasets carry the current object's values into the new row.
  virtual void AppendWithCarry() { Append(); }
  void BeginGroupUpdate() { FCollection->BeginGroupUpdate(); }
  /// Ends a group update; an open, grouped dataset re-reads its window.
  void EndGroupUpdate();
  /// The caption of messages about AItem: its display name, else the application's title.
  virtual vcl::String GetItemCaption(business::TQvDataItem* AItem);
  vcl::TCustomForm* GetParentForm() override;

  /// Links ADataSet to this one (it hears LinkedDataSetChanged); nothing for nullptr. A linked
  /// dataset that is freed leaves the links by itself.
  void AddLinkedDataSet(TQvDataDataSet* ADataSet);
  void RemoveLinkedDataSet(TQvDataDataSet* ADataSet);
  void NotifyLinkedDataSets(vcl::Byte AValue);
  /// Moves ASource's linked datasets to this one.
  void AssignLinks(TQvDataDataSet& ASource);
  /// A linked dataset being freed leaves the links.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation AOperation) override;

  bool BookmarkValid(const vcl::TBookmark& ABookmark) override;
  /// Empty bookmarks last; else the two items in the order of their bookmarks' numbers.
  vcl::Integer CompareBookmarks(const vcl::TBookmark& ABookmark1, const vcl::TBookmark& ABookmark2) override;
  /// False only when Filtered is on and the master's dataset filters its records.
  bool IsSequenced() override;
  bool GetFieldData(const vcl::TField* AField, void* ABuffer) override;
  using TQvCustomDataSet::GetFieldData;

  // ---- events
  TQvDataDataSetValidateEvent OnValidate, OnValidateDelete, OnItemValidateCannotDeleteMessage;
  TQvDataDataSetFakeFieldsEvent OnGetFakeFields, OnSetFakeFields;
  TQvDataDataParentFormEvent OnParentForm;
  TQvDataDatasetFocusControlEvent OnFocusControl, OnBeforeFocusControl;
  TQvDataDataSetCorrectFieldEvent OnCorrectField;
  vcl::TDataSetNotifyEvent OnSoftValidateAbort;
  vcl::TNotifyEvent OnChangeOrder;

  /// True for a field name that starts with "FAKE_" (any letter case).
  static bool IsFakeFieldName(vcl::StringView AName);

 protected:
  // ---- the descendant's part
  /// The descriptions of the named fields.
  virtual vcl::IPtr<business::IQvFieldsStructure> GetFieldDescriptions(const vcl::TStrings* AFieldNames) = 0;
  /// One typed parameter per named field into ARow.
  virtual void GetFields(const vcl::TStrings* AFieldNames, core::TQvParameters& ARow) = 0;
  /// A new, not yet stored item for an inserted record.
  virtual business::TQvDataItem* CreateNewDataItem() = 0;
  /// Puts the new item into the collection (at the end when AAppend).
  virtual void InsertNewItem(business::TQvDataItem* AItem, bool AAppend) = 0;
  virtual vcl::IPtr<business::IQvCustomDataCollection> CreateDataCollection() = 0;
  virtual vcl::IPtr<business::IQvDataCollectionNavigator> CreateNavigator();
  /// A new list of the monikers of all items (see GetAllMonikers).
  virtual vcl::IPtr<business::IQvListOfMonikers> GetMonikerList();

  // ---- reading and writing items
  virtual vcl::String GetSoftValidateQuestion() { return SSaveAnyway; }
  virtual void ReloadDataItem(business::TQvDataItem* AItem);
  virtual void ItemToRecordBuffer(business::TQvDataItem* AItem, vcl::TRecordBuffer ABuffer);
  virtual void UpdateItemFromBuffer(business::TQvDataItem* AItem, vcl::TRecordBuffer ABuffer);
  virtual void ValidateItem(business::TQvDataItem* AItem);
  virtual void ValidateItemDelete(business::TQvDataItem* AItem);
  virtual void SaveDataItem(business::TQvDataItem* AItem);
  virtual void DeleteItemData(business::TQvDataItem* AItem);
  virtual void DeleteDataItem(business::TQvDataItem* AItem) { DeleteItemData(AItem); }
  /// Hears that a new item that was never stored leaves the collection; nothing here.
  virtual void DiscardNewItem(business::TQvDataItem* AItem) {}
  virtual void ApplyItemOperation(business::TQvDataItem* AItem, TQvDataUpdateOperation AOperation);
  /// Fills the collection while it is in a group update; nothing here.
  virtual void FillCollection() {}
  /// Early in closing; nothing here.
  virtual void ClearCollection() {}
  virtual void ReadFakeFields(vcl::TRecordBuffer ABuffer);
  virtual void WriteFakeFields(vcl::TRecordBuffer ABuffer, vcl::TField* AField);
  /// OnSoftValidateAbort, then EAbort.
  [[noreturn]] virtual void SoftValidateAbort();
  /// Hears a notification of a dataset this one is linked to; nothing here.
  virtual void LinkedDataSetChanged(TQvDataDataSet* ADataSet, vcl::Byte AValue) {}
  virtual void UpdateRecNo(vcl::TGetResult AGetResult, bool ADoCheck, vcl::Integer& ARecNo);
  virtual void FillRecordBookmark(vcl::TRecordBuffer ABuffer);
  virtual void InitBookmarkSize() { SetBookmarkSize(8); }
  virtual vcl::TBytes DataItemToBookmark(business::TQvDataItem* AItem) { return AItem->AsDataBookmark(); }
  void SetNavigatorBookmark(const vcl::TBytes& ABookmark) { FNavigator->SetBookmarkBytes(ABookmark); }
  /// Goes to a row a search found; false, staying on the record shown, when the filter hides it.
  bool GotoFoundRow(const vcl::TBytes& ABookmark);
  /// The row of the active record, sought by the record's bookmark: the navigator's place may hold
  /// another row since the collection changed under the record. A row that is gone fails with
  /// "Bookmark not found", so that a post or delete never reaches the row that took its place.
  business::TQvDataItem* RecordItem();
  /// Under cached updates, the editable values AItem holds before a post or validation writes the
  /// record into it (its accepted change, not stored yet); nothing otherwise, where a cancel reads
  /// the item again from its store.
  void KeepAcceptedValues(business::TQvDataItem* AItem, core::TQvParameters& AValues);
  /// Puts back what KeepAcceptedValues kept; without it (or when the item refuses them) the item is
  /// read again by the next cancel.
  void PutBackAcceptedValues(business::TQvDataItem* AItem, core::TQvParameters& AValues);
  /// Whether AItem holds a change posted under cached updates and not applied yet: its store has
  /// older values, and reading it from there would lose the change (CancelUpdates alone drops it).
  bool HoldsCachedChange(business::TQvDataItem* AItem) const;
  /// Clears AParams and clones into it the Row (or fake-field) parameters of the editable data
  /// fields (AField alone when given).
  void CollectEditableParameters(core::TQvParameters& AParams, vcl::TField* AField, bool AFromFakeFields);
  /// The descriptions' display labels and widths for default fields; read-only flags.
  void PerfectFields();

  // ---- the dataset protocol
  vcl::TGetResult GetRecord(vcl::TRecordBuffer ABuffer, vcl::TGetMode AGetMode, bool ADoCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FIsOpen; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(const void* ABookmark) override;
  void InternalPost() override;
  void InternalAddRecordItem(vcl::TRecordBuffer ABuffer, bool AAppend) override;
  void InternalDelete() override;
  /// Cancelling an edit whose post was refused: the item reads its stored values again.
  void InternalCancel() override;
  bool GetCanModify() const override;
  vcl::Integer GetRecordCount() const override;
  vcl::Integer GetRecNo() const override;
  void SetRecNoValue(vcl::Integer AValue) override;
  bool GetAccessBuffer(vcl::TRecordBuffer& ABuffer) override;
  void PrepareFieldData(const vcl::TField* AField, vcl::Byte* AData) override;
  void DoOnCalcFields() override;

  void DoBeforeOpen() override;
  void DoAfterOpen() override;
  void DoBeforeClose() override;
  void DoAfterClose() override;
  void DoBeforeInsert() override;
  void DoAfterInsert() override;
  void DoBeforeEdit() override;
  void DoAfterEdit() override;
  void DoBeforePost() override;
  void DoAfterPost() override;
  void DoBeforeCancel() override;
  void DoAfterCancel() override;
  void DoBeforeDelete() override;
  void DoAfterDelete() override;
  void DoBeforeScroll() override;
  void DoAfterScroll() override;

  vcl::Integer FRecNo = -1;
  bool FAfterInsertCalcFields = false;
  bool FAppendRecordWithoutData = false;
  vcl::TRecordBuffer FFakeFieldsBuffer = nullptr;

 private:
  friend class TQvDataUpdateBucket;
  void RecordUpdate(business::TQvDataItem* AItem, TQvDataUpdateOperation AOperation);
  /// AppendRecord (AAppend) or InsertRecord without values.
  void AddRecordWithoutData(bool AAppend);
  /// Takes a new item that was never stored out of the collection (DiscardNewItem first) and frees
  /// it; the navigator goes past the end again when it was there.
  void DropNewItem(business::TQvDataItem* AItem, bool AWasEOF);
  /// InsertNewItem; when it raises, ForgetNewItem first.
  void InsertNewItemOrForget(business::TQvDataItem* AItem, bool AAppend);
  /// A new item whose insertion failed, wherever it got to: DiscardNewItem (a package drops its
  /// entry), then the item leaves the collection when it got there and is freed.
  void ForgetNewItem(business::TQvDataItem* AItem);
  bool LocateFieldMatches(vcl::TField* AField, const vcl::Variant& AValue, vcl::TLocateOptions AOptions);
  bool LocateRecordMatches(const std::vector<vcl::TField*>& AFields, const vcl::Variant& AValues,
                           vcl::TLocateOptions AOptions);
  void InvokeHandlers(business::TQvDataSetNotifyEventType AType);
  [[noreturn]] void RaisePostError(const std::exception_ptr& AError);

  bool FIsOpen = false;
  core::TQvParameters FRow;
  vcl::IPtr<business::IQvCustomDataCollection> FCollection;
  vcl::IPtr<business::IQvDataCollectionNavigator> FNavigator;
  bool FCachedUpdates = false;
  TQvDataUpdateCollection FUpdates{this};
  vcl::IPtr<business::IQvCustomDataCollection> FDeleted;
  bool FReadOnly = false;
  vcl::String FGroupFieldName;
  vcl::String FSelectFieldName;
  TQvDataDataSetOptions FOptions = 0;
  core::TQvParameters FFakeFields;
  std::vector<TQvDataDataSet*> FLinkedDatasetList;
  bool FInteractiveErrorMessages = true;
  // Depth of the walks over the pending cached updates (applying, dropping, storing on close).
  vcl::Integer FUpdatesInWork = 0;
  // True while the cursor closes: an open asked by a handler of the close is refused (the close
  // would drop the rows and the record layout that open made, leaving the dataset open on nothing).
  bool FClosing = false;
  /// Runs AWalk over the pending cached updates; a handler it runs may free the dataset.
  template <class F>
  void WalkUpdates(F AWalk);
  /// Raises EDatabaseError while the pending cached updates are walked: applied, dropped or closed
  /// again from a handler of that walk, each bucket would be applied (an object deleted) once more,
  /// or the walk would go on with buckets and items freed under it.
  void CheckUpdatesNotInWork() const;
  vcl::String FIDForOpen;
  vcl::IPtr<business::IQvDataSetNotifyEventHandlers> FEventHandlers;
  // The bookmark of the item a refused post of an edit wrote into; empty when none.
  vcl::TBytes FRefusedEdit;
  /// The edit is dropped (cancelled, or its record deleted): an item a refused post wrote into reads
  /// its stored values again.
  void ReadRefusedEditAgain();
};

/// Posts ADataSet when it is in dsEdit, dsInsert or dsSetKey; with ANoSoftValidate a data dataset
/// posts without asking about warnings. AParentForm is not used.
void PostDataSetIfInEditModes(vcl::TDataSet* ADataSet, vcl::TCustomForm* AParentForm, bool ANoSoftValidate);

}  // namespace dynsql
