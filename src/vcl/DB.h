// The dataset of the class library: field definitions, and TDataSet with its record-buffer
// protocol. A dataset keeps a window of record buffers (BufferCount of them plus a spare at
// [RecordCount]) that the data links show; descendants say where records come from by overriding
// the protected overridables (AllocRecordBuffer, GetRecord, GetFieldData, InternalPost, ...), and the
// base runs navigation, editing, the state machine, the Before/After events, calculated and lookup
// fields and the data events around them.
//
// A TDataSet that no descendant changes keeps its records in memory: its overridables store them in
// a list of records (the marshal and the tests use it so).
//
//   vcl::TDataSet ds;
//   ds.FieldDefs().Add(u"Name", vcl::ftWideString, 20, false);
//   ds.Open();                       // fields are made from the definitions
//   ds.Append(); ds.FieldByName(u"Name").SetAsString(u"x"); ds.Post();
//   for (ds.First(); !ds.Eof(); ds.Next()) use(ds.FieldByName(u"Name").AsString());
//
// Errors raise EDatabaseError. Not thread-safe: a dataset belongs to the thread of its controls.
#pragma once

#include <memory>
#include <vector>

#include "vcl/Component.h"
#include "vcl/DBFields.h"
#include "vcl/Events.h"
#include "vcl/Types.h"
#include "vcl/Variant.h"

namespace vcl {

class TStream;
class TDataSource;
class TDataLink;
class TRecordStore;

/// The thirteen states of a dataset.
enum TDataSetState : Integer {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue,
  dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

/// What a dataset tells its data sources and links (DataEvent).
enum TDataEvent {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord,
  deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl,
  deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };

/// Resync modes: a set of these bits (0: keep the active record's place in the window).
enum TResyncModeFlag : unsigned { rmExact = 1, rmCenter = 2 };
using TResyncMode = unsigned;

/// Locate options: a set of these bits.
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

/// What an error handler decides: raise the error, abort silently, or run the operation again.
enum TDataAction { daFail, daAbort, daRetry };

using TRecordBuffer = Byte*;
/// A bookmark: BookmarkSize bytes identifying a record; empty for none.
using TBookmark = TBytes;

using TDataSetNotifyEvent = TMethod<void(TDataSet* DataSet)>;
using TFilterRecordEvent = TMethod<void(TDataSet* DataSet, bool& Accept)>;
using TDataSetErrorEvent = TMethod<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;

class TFieldDefs;

/// A field definition: what a column of the records is. ChildDefs hold the members of a structured
/// (ftADT) definition.
class TFieldDef {
 public:
  TFieldDef();
  ~TFieldDef();
  TFieldDef(const TFieldDef& AOther);
  TFieldDef& operator=(const TFieldDef& AOther);

  String Name;
  TFieldType DataType = ftUnknown;
  Integer Size = 0;
  bool Required = false;
  Integer Precision = 0;
  /// A value the dataset computes and stores itself (fkInternalCalc).
  bool InternalCalcField = false;
  /// The 1-based number in the dataset's flat list of definitions (children after their parent);
  /// given when the dataset binds its fields.
  Integer FieldNo = 0;

  /// The member definitions (created on first use).
  TFieldDefs& ChildDefs();
  bool HasChildDefs() const;
  const TFieldDefs* ChildDefsOrNull() const { return FChildDefs.get(); }

 private:
  std::unique_ptr<TFieldDefs> FChildDefs;
};

/// An ordered list of field definitions.
class TFieldDefs {
 public:
  TFieldDefs() = default;
  TFieldDefs(const TFieldDefs& AOther);
  TFieldDefs& operator=(const TFieldDefs& AOther);

  void Clear() { FItems.clear(); }
  /// Appends a definition. Names are checked when the dataset makes its fields: an empty name or
  /// one used twice (ASCII case ignored) makes the open fail.
  TFieldDef& Add(const String& AName, TFieldType ADataType, Integer ASize = 0, bool ARequired = false);
  Integer Count() const noexcept { return static_cast<Integer>(FItems.size()); }
  /// Raises EListError "List index out of bounds (<i>)" outside.
  const TFieldDef& Items(Integer AIndex) const;
  TFieldDef& Items(Integer AIndex);
  /// The position of the definition of that name (ASCII case ignored); -1 when none.
  Integer IndexOf(StringView AName) const;
  /// The definition of that name, or nullptr.
  const TFieldDef* Find(StringView AName) const;
  /// Whether the definitions describe the dataset's current source; cleared to ask for a refresh.
  bool Updated = false;

 private:
  std::vector<std::unique_ptr<TFieldDef>> FItems;
};

class TDataSet : public TComponent {
  VCL_CLASS(TDataSet, TComponent)
 public:
  explicit TDataSet(TComponent* AOwner = nullptr);
  /// Closes the dataset (without its close events), unlinks its data sources and frees the fields it
  /// made itself.
  ~TDataSet() override;

  // ---- structure

  TFieldDefs& FieldDefs() noexcept { return FFieldDefs; }
  const TFieldDefs& FieldDefs() const noexcept { return FFieldDefs; }
  /// The fields in their order.
  TFields& FieldList() noexcept { return FFields; }
  Integer FieldCount() const noexcept { return FFields.Count(); }
  /// Raises EListError outside.
  TField& Fields(Integer AIndex) const { return *FFields.Fields(AIndex); }
  /// EDatabaseError "Field '<name>' not found" when absent.
  TField& FieldByName(StringView AName) const { return *FFields.FieldByName(AName); }
  TField* FindField(StringView AName) const { return FFields.FindField(AName); }
  /// True when the fields were made by the dataset from its definitions on opening (and go on close).
  bool DefaultFields() const noexcept { return FDefaultFields; }
  /// Fills FieldDefs from the source (InternalInitFieldDefs) unless they are up to date.
  void InitFieldDefs();
  /// Makes a field of each definition that has a field class and no field yet, owned by the dataset.
  /// A definition of a type without field class raises EDatabaseError.
  void CreateFields();
  /// Frees the fields the dataset owns and empties the list.
  void DestroyFields();
  /// Ties the fields to their definitions (Binding) or releases them: FieldNo, Offset, CalcFieldsSize
  /// and BlobFieldCount. A data field without definition raises EDatabaseError.
  void BindFields(bool ABinding);
  Integer CalcFieldsSize() const noexcept { return FCalcFieldsSize; }
  Integer BlobFieldCount() const noexcept { return FBlobFieldCount; }
  Integer BookmarkSize() const noexcept { return FBookmarkSize; }

  // ---- state

  bool Active() const noexcept { return FState != dsInactive && FState != dsOpening; }
  /// Opens (BeforeOpen, the cursor, AfterOpen, AfterScroll when not empty) or closes (BeforeClose,
  /// state inactive, the cursor, AfterClose) the dataset; nothing when it already is so. Closing drops
  /// a pending edit without the cancel events.
  virtual void SetActive(bool AValue);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const noexcept { return FState; }
  /// True when a field was written since Edit, Insert or Append.
  bool Modified() const noexcept { return FModified; }
  /// True when records can be edited, inserted and deleted.
  bool CanModify() const { return GetCanModify(); }
  bool AutoCalcFields() const noexcept { return FAutoCalcFields; }
  void SetAutoCalcFields(bool AValue) { FAutoCalcFields = AValue; }
  bool Filtered() const noexcept { return FFiltered; }
  /// Switches OnFilterRecord on or off; an open dataset posts or cancels a pending edit, then goes
  /// to its first accepted record.
  virtual void SetFiltered(bool AValue);

  // ---- navigation

  bool Eof() const noexcept { return FEOF; }
  bool Bof() const noexcept { return FBOF; }
  /// True when the dataset has no record (or is closed).
  bool IsEmpty() const;
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  /// Moves ADistance records (negative: backwards) and returns how far it got. BeforeScroll runs
  /// always, AfterScroll when the dataset was not already at the end it moves towards.
  Integer MoveBy(Integer ADistance);
  /// The number of records (as the source counts them; -1 when it cannot).
  Integer RecordCount() const { return GetRecordCount(); }
  /// The current record's position from 1; 0 when unknown or while inserting.
  Integer RecNo() const { return GetRecNo(); }
  /// Moves to the record at position ARecNo from 1; other values raise EDatabaseError "Record not
  /// found".
  void SetRecNo(Integer ARecNo) { SetRecNoValue(ARecNo); }

  // ---- bookmarks and searching

  /// The bookmark of the active record; empty when there is none to give.
  TBookmark GetBookmark() const;
  /// Moves to the record of ABookmark (BeforeScroll, AfterScroll); EDatabaseError when it is gone.
  void GotoBookmark(const TBookmark& ABookmark);
  void FreeBookmark(TBookmark& ABookmark) { ABookmark.clear(); }
  TBookmark Bookmark() const { return GetBookmark(); }
  void SetBookmark(const TBookmark& ABookmark) { GotoBookmark(ABookmark); }
  /// True when a record with this bookmark exists.
  virtual bool BookmarkValid(const TBookmark& ABookmark);
  /// Orders two bookmarks: negative, 0 or positive; an empty bookmark sorts after every other.
  virtual Integer CompareBookmarks(const TBookmark& ABookmark1, const TBookmark& ABookmark2);
  /// Moves to the first record whose fields AKeyFields (names separated by ";") match AKeyValues (one
  /// value, or a Variant array of one per field); false, and no move, when none matches.
  virtual bool Locate(const String& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions);
  /// The ResultFields of the first record matching as Locate does, without moving; Null when none.
  /// Several result fields give a Variant array.
  virtual Variant Lookup(const String& AKeyFields, const Variant& AKeyValues, const String& AResultFields);
  /// The values of the named fields (";"-separated) of the current record: one value, or an array.
  Variant FieldValues(const String& AFieldNames) const;
  void SetFieldValues(const String& AFieldNames, const Variant& AValue);
  /// True when the records are numbered (RecNo and SetRecNo are meaningful).
  virtual bool IsSequenced() { return true; }

  // ---- editing

  /// Starts editing the active record (BeforeEdit, AfterEdit); an empty dataset appends instead.
  void Edit();
  /// Starts a new record before the active one (BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert,
  /// AfterScroll).
  void Insert() { DoInsertAppend(false); }
  /// Starts a new record after the last one.
  void Append() { DoInsertAppend(true); }
  /// Stores the pending record (BeforePost, AfterPost). Outside the edit states raises EDatabaseError
  /// "Dataset not in edit or insert mode". A required field without value raises "Field '<name>'
  /// must have a value".
  void Post();
  /// Drops the pending record (BeforeCancel, AfterCancel); nothing outside the edit states.
  void Cancel();
  /// Deletes the active record (BeforeDelete, BeforeScroll, AfterDelete, AfterScroll); a pending
  /// insert is cancelled instead. An empty dataset raises EDatabaseError.
  void Delete();
  /// Inserts (Append: at the end) and posts a record with AValues for the first fields.
  void InsertRecord(const std::vector<Variant>& AValues) { DoInsertAppendRecord(AValues, false); }
  void AppendRecord(const std::vector<Variant>& AValues) { DoInsertAppendRecord(AValues, true); }
  /// Sets the first fields to AValues (edit states); an Empty Variant leaves a field as it is.
  void SetFields(const std::vector<Variant>& AValues);
  /// Makes every field of the pending record null.
  void ClearFields();
  /// Posts a modified pending record, cancels an unmodified one; checks the dataset is open.
  void CheckBrowseMode();
  /// Asks the data links to write their pending control values (deUpdateRecord).
  void UpdateRecord();
  /// Re-reads the records (BeforeRefresh, AfterRefresh) keeping the current one where possible.
  void Refresh();

  // ---- controls

  /// Stops data events to the data sources; nests.
  void DisableControls();
  /// Ends one DisableControls; the last one tells the links what changed meanwhile.
  void EnableControls();
  bool ControlsDisabled() const noexcept { return FDisableCount != 0; }
  /// True when ADataSource shows this dataset, directly or through the masters of the datasets it
  /// shows.
  bool IsLinkedTo(TDataSource* ADataSource) const;
  /// The master data source this dataset follows; none here.
  virtual TDataSource* GetDataSource() const { return nullptr; }

  // ---- the record-buffer window

  /// The buffer of the active record; nullptr when there is none.
  TRecordBuffer ActiveBuffer() const;
  /// The buffer that calculated fields are being computed into.
  TRecordBuffer CalcBuffer() const noexcept { return FCalcBuffer; }
  Integer BufferCount() const noexcept { return FBufferCount; }
  /// The number of records in the buffer window.
  Integer BufferedRecordCount() const noexcept { return FRecordCount; }
  Integer ActiveRecord() const noexcept { return FActiveRecord; }
  /// The buffer index the source's cursor stands on; -1 when unknown.
  Integer CurrentRecord() const noexcept { return FCurrentRecord; }
  /// Re-reads the window around the cursor's record: rmExact raises "Record not found" when that
  /// record is gone (else the nearest is taken), rmCenter puts it in the middle of the window (else
  /// it keeps its place).
  virtual void Resync(TResyncMode AMode);
  /// Moves the source's cursor to the active record.
  void UpdateCursorPos();
  /// Forgets where the source's cursor stands.
  void CursorPosChanged() noexcept { FCurrentRecord = -1; }
  /// Copies the active record into ABuffer (as GetRecord with gmCurrent does); false when there is none.
  virtual bool GetCurrentRecord(TRecordBuffer ABuffer);

  // ---- field data (called by the fields)

  /// Copies the native value of AField from the record that field access uses in the current state
  /// into ABuffer; false for a null value. A null ABuffer only asks whether there is a value.
  virtual bool GetFieldData(const TField* AField, void* ABuffer);
  /// Stores the native value of AField (null: no value) into the record being edited and fires
  /// deFieldChange.
  virtual void SetFieldData(TField* AField, const void* ABuffer);
  /// A stream over a blob field's value in the current record. Writing needs an edit state.
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* AField, TBlobStreamMode AMode);
  /// Tells the dataset that a blob stream was closed.
  virtual void CloseBlob(TField* /*AField*/) {}

  /// Passes AEvent to the data sources (unless controls are disabled) after acting on it itself.
  virtual void DataEvent(TDataEvent AEvent, NativeInt AInfo);

  // ---- events (copied by name through the reflection registry)

  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert,
      BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete,
      BeforeScroll, AfterScroll, BeforeRefresh, AfterRefresh, OnCalcFields, OnNewRecord;
  TFilterRecordEvent OnFilterRecord;
  TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

 protected:
  // ---- overridables: where records come from (here: the in-memory record list)

  virtual TRecordBuffer AllocRecordBuffer();
  virtual void FreeRecordBuffer(TRecordBuffer& ABuffer);
  /// Reads the record at the cursor (gmCurrent), after it (gmNext) or before it (gmPrior) into
  /// ABuffer, moving the cursor; computes its calculated fields and applies the filter. With DoCheck
  /// an error raises instead of giving grError.
  virtual TGetResult GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck);
  /// The bytes of the stored part of a record buffer (the calculated area follows them).
  virtual Integer GetRecordSize();
  virtual void GetBookmarkData(TRecordBuffer ABuffer, void* AData);
  virtual void SetBookmarkData(TRecordBuffer ABuffer, const void* AData);
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer ABuffer);
  virtual void SetBookmarkFlag(TRecordBuffer ABuffer, TBookmarkFlag AValue);
  virtual void InternalFirst();
  virtual void InternalLast();
  virtual void InternalGotoBookmark(const void* ABookmark);
  /// Moves the cursor to the record of ABuffer.
  virtual void InternalSetToRecord(TRecordBuffer ABuffer);
  virtual void InternalOpen();
  /// Closes the source; runs also after an InternalOpen that failed part-way.
  virtual void InternalClose();
  virtual bool IsCursorOpen();
  virtual void InternalInitFieldDefs();
  virtual void InternalInitRecord(TRecordBuffer ABuffer);
  virtual void InternalPost();
  /// Stores ABuffer as a new record (at the end when AAppend) without going through the edit states.
  virtual void InternalAddRecord(TRecordBuffer ABuffer, bool AAppend);
  virtual void InternalDelete();
  virtual void InternalCancel() {}
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalRefresh();
  /// Handles an exception that must not leave the dataset (the current one); here it is dropped.
  virtual void InternalHandleException() {}
  virtual bool GetCanModify() const { return true; }
  virtual Integer GetRecordCount() const;
  virtual Integer GetRecNo() const;
  virtual void SetRecNoValue(Integer AValue);
  /// Zeroes the calculated area of ABuffer.
  virtual void ClearCalcFields(TRecordBuffer ABuffer);
  /// Initialises a new record: InternalInitRecord, ClearCalcFields, bookmark flag bfInserted.
  virtual void InitRecord(TRecordBuffer ABuffer);

  // ---- protocol steps descendants call or override

  virtual void OpenCursor(bool AInfoQuery);
  virtual void CloseCursor();
  virtual void OpenCursorComplete();
  /// InternalOpen, then the buffer window.
  void DoInternalOpen();
  /// Computes the calculated and lookup fields of ABuffer when there are any.
  void GetCalcFields(TRecordBuffer ABuffer);
  /// Computes them unconditionally (state dsCalcFields, lookups, OnCalcFields).
  virtual void CalculateFields(TRecordBuffer ABuffer);
  void SetState(TDataSetState AValue);
  /// Switches the state without telling anyone, for a short internal step; returns the old state.
  TDataSetState SetTempState(TDataSetState AValue);
  void RestoreState(TDataSetState AValue);
  void SetModified(bool AValue) noexcept { FModified = AValue; }
  void SetBookmarkSize(Integer AValue) noexcept { FBookmarkSize = AValue; }
  void SetDefaultFields(bool AValue) noexcept { FDefaultFields = AValue; }
  /// The buffer at window index AIndex (0..BufferCount; BufferCount is the spare).
  TRecordBuffer Buffers(Integer AIndex) const { return FBuffers[static_cast<size_t>(AIndex)]; }
  void SetCurrentRecord(Integer AIndex);
  bool GetNextRecord();
  bool GetPriorRecord();
  Integer GetNextRecords();
  Integer GetPriorRecords();
  void ClearBuffers();
  void ActivateBuffers();
  void SetBufListSize(Integer AValue);
  /// Sizes the window for the biggest BufferCount of the data links (at least 1).
  void UpdateBufferCount();
  bool BookmarkAvailable();
  void FreeFieldBuffers() {}
  void CheckActive() const;
  void CheckInactive() const;
  /// The buffer field access uses in the current state; nullptr when there is none.
  TRecordBuffer GetActiveRecBuf() const;
  /// The buffer that OnFilterRecord reads while the state is dsFilter.
  TRecordBuffer FilterBuffer() const noexcept { return FFilterBuffer; }
  /// Runs OnFilterRecord for ABuffer in state dsFilter; true when accepted (or not filtered).
  bool RecordFilterAccepts(TRecordBuffer ABuffer);
  /// Runs AOperation; an EDatabaseError goes to AErrorEvent, which may retry or abort.
  template <class F>
  void CheckOperation(F AOperation, const TDataSetErrorEvent& AErrorEvent);

  virtual void DoBeforeOpen() { if (BeforeOpen) BeforeOpen(this); }
  virtual void DoAfterOpen() { if (AfterOpen) AfterOpen(this); }
  virtual void DoBeforeClose() { if (BeforeClose) BeforeClose(this); }
  virtual void DoAfterClose() { if (AfterClose) AfterClose(this); }
  virtual void DoBeforeInsert() { if (BeforeInsert) BeforeInsert(this); }
  virtual void DoAfterInsert() { if (AfterInsert) AfterInsert(this); }
  virtual void DoBeforeEdit() { if (BeforeEdit) BeforeEdit(this); }
  virtual void DoAfterEdit() { if (AfterEdit) AfterEdit(this); }
  virtual void DoBeforePost() { if (BeforePost) BeforePost(this); }
  virtual void DoAfterPost() { if (AfterPost) AfterPost(this); }
  virtual void DoBeforeCancel() { if (BeforeCancel) BeforeCancel(this); }
  virtual void DoAfterCancel() { if (AfterCancel) AfterCancel(this); }
  virtual void DoBeforeDelete() { if (BeforeDelete) BeforeDelete(this); }
  virtual void DoAfterDelete() { if (AfterDelete) AfterDelete(this); }
  virtual void DoBeforeScroll() { if (BeforeScroll) BeforeScroll(this); }
  virtual void DoAfterScroll() { if (AfterScroll) AfterScroll(this); }
  virtual void DoBeforeRefresh() { if (BeforeRefresh) BeforeRefresh(this); }
  virtual void DoAfterRefresh() { if (AfterRefresh) AfterRefresh(this); }
  virtual void DoOnCalcFields() { if (OnCalcFields) OnCalcFields(this); }
  virtual void DoOnNewRecord() { if (OnNewRecord) OnNewRecord(this); }

 private:
  friend class TField;
  friend class TDataSource;
  friend class TDataLink;

  void DoInsertAppend(bool AAppend);
  void DoInsertAppendRecord(const std::vector<Variant>& AValues, bool AAppend);
  void RegisterDataSource(TDataSource* ADataSource);
  void UnRegisterDataSource(TDataSource* ADataSource);
  void CheckRequiredFields();
  /// Fields named in AFieldNames (";"-separated); EDatabaseError for a missing one.
  std::vector<TField*> FieldsByNames(const String& AFieldNames) const;
  /// Reads the records from the first through GetRecord into the scan buffer until one matches the
  /// keys; its index, or -1 when none does. The window is left alone; the cursor is not.
  Integer FindRecordByKeys(const std::vector<TField*>& AKeys, const Variant& AValues, TLocateOptions AOptions);
  void FillFromStore(TRecordBuffer ABuffer, Integer AIndex);
  // In-memory record list helpers.
  Byte* StoreTail(TRecordBuffer ABuffer) const;
  void StoreFromBuffer(TRecordBuffer ABuffer, Integer AIndex);

  TFieldDefs FFieldDefs;
  TFields FFields;
  std::vector<TDataSource*> FDataSources;
  std::vector<TRecordBuffer> FBuffers;
  Integer FBufferCount = 0;
  Integer FRecordCount = 0;
  Integer FActiveRecord = 0;
  Integer FCurrentRecord = -1;
  TRecordBuffer FCalcBuffer = nullptr;
  TRecordBuffer FFilterBuffer = nullptr;
  TRecordBuffer FScanBuffer = nullptr;
  Integer FCalcFieldsSize = 0;
  Integer FBlobFieldCount = 0;
  Integer FBookmarkSize = 0;
  Integer FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  TDataSetState FState = dsInactive;
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FDefaultFields = false;
  bool FInternalOpenComplete = false;
  bool FAutoCalcFields = true;
  bool FFiltered = false;
  bool FInternalCalcFields = false;
  // The in-memory record list of the default overridables.
  std::unique_ptr<TRecordStore> FStore;
  std::vector<Integer> FStoreOffsets;  // per FieldNo - 1: offset of the null flag, -1 when not stored
  Integer FStoreRecordSize = 0;
  Integer FStoreBufSize = 0;
  bool FStoreOpen = false;
};

template <class F>
void TDataSet::CheckOperation(F AOperation, const TDataSetErrorEvent& AErrorEvent) {
  for (;;) {
    try {
      AOperation();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (AErrorEvent) AErrorEvent(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort(u"Operation aborted");
    }
  }
}

}  // namespace vcl
