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

#include <functional>
#include <memory>
#include <vector>

#include "base/Component.h"
#include "base/ComponentWatch.h"
#include "base/Events.h"
#include "base/Streams.h"
#include "base/Types.h"
#include "base/Variant.h"
#include "datasets/DBFields.h"

namespace vcl {

class TStream;
class TDataSource;
class TDataLink;
class TRecordStore;
class TDataSetBlobStream;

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

/// How the active record stands against what is stored (UpdateStatus).
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

/// What an error handler decides: raise the error, abort silently, or run the operation again.
enum TDataAction { daFail, daAbort, daRetry };

using TRecordBuffer = Byte*;
/// A bookmark: BookmarkSize bytes identifying a record; empty for none.
using TBookmark = TBytes;
/// A field's native value as bytes (DataSize of them); empty for no value.
using TValueBuffer = TBytes;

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
  /// Copies the definition with its child definitions.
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
  /// True when there are member definitions.
  bool HasChildDefs() const;
  /// The member definitions, or nullptr when none were made.
  const TFieldDefs* ChildDefsOrNull() const { return FChildDefs.get(); }

 private:
  std::unique_ptr<TFieldDefs> FChildDefs;
};

/// An ordered list of field definitions.
class TFieldDefs {
 public:
  TFieldDefs() = default;
  TFieldDefs(const TFieldDefs& AOther);
  /// Copies every definition (deeply).
  TFieldDefs& operator=(const TFieldDefs& AOther);

  /// Removes every definition.
  void Clear() { FItems.clear(); }
  /// Appends a definition. Names are checked when the dataset makes its fields: an empty name or
  /// one used twice (ASCII case ignored) makes the open fail.
  TFieldDef& Add(const String& AName, TFieldType ADataType, Integer ASize = 0, bool ARequired = false);
  /// The number of definitions (children not counted).
  Integer Count() const noexcept { return static_cast<Integer>(FItems.size()); }
  /// Raises EListError "List index out of bounds (<i>)" outside.
  const TFieldDef& Items(Integer AIndex) const;
  /// As the const form, for changing the definition.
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

/// The position arithmetic of a blob stream over one byte value, shared by the dataset's blob
/// streams and those of its descendants; `APos` is the stream's position, moved by each call.
/// Copies up to ACount bytes of AValue from APos into ABuffer and answers how many.
Integer BlobRead(const TBytes& AValue, Int64& APos, void* ABuffer, Integer ACount);
/// Writes ACount bytes at APos, growing AValue as needed; answers ACount (0 when ACount <= 0).
/// Raises EWriteError "Stream write error", changing nothing, when the value would grow past
/// 2 GiB - 1 bytes (the largest 32-bit size).
Integer BlobWrite(TBytes& AValue, Int64& APos, const void* ABuffer, Integer ACount);
/// Moves APos as TStream::Seek does in a value of ASize bytes, never before the start; answers it.
Int64 BlobSeek(Int64 ASize, Int64& APos, Int64 AOffset, TSeekOrigin AOrigin);

class TDataSet : public TComponent {
  VCL_CLASS(TDataSet, TComponent)
 public:
  explicit TDataSet(TComponent* AOwner = nullptr);
  /// Closes the dataset (without its close events), unlinks its data sources and frees the fields it
  /// made itself.
  ~TDataSet() override;

  // ---- structure

  /// The definitions of the source's columns (filled by the caller or by InternalInitFieldDefs).
  TFieldDefs& FieldDefs() noexcept { return FFieldDefs; }
  const TFieldDefs& FieldDefs() const noexcept { return FFieldDefs; }
  /// Raises what opening with ADefs in place of the present definitions would raise for the
  /// definitions themselves: a name used twice, a type no field is made of, a size no field or record
  /// holds, a field of its own that no definition names. Changes nothing: a caller about to replace
  /// what the dataset holds asks first, so that a refused replacement leaves the records as they were.
  virtual void CheckFieldDefs(const TFieldDefs& ADefs) const;
  /// The fields in their order.
  TFields& FieldList() noexcept { return FFields; }
  /// The number of fields.
  Integer FieldCount() const noexcept { return FFields.Count(); }
  /// Raises EListError outside.
  TField& Fields(Integer AIndex) const { return *FFields.Fields(AIndex); }
  /// EDatabaseError "Field '<name>' not found" when absent.
  TField& FieldByName(StringView AName) const { return *FFields.FieldByName(AName); }
  /// The field of that name (ASCII case ignored), or nullptr.
  TField* FindField(StringView AName) const { return FFields.FindField(AName); }
  /// True when the fields were made by the dataset from its definitions on opening (and go on close).
  bool DefaultFields() const noexcept { return FDefaultFields; }
  /// Whether controls show structured fields as objects (nested titles, expandable columns) or
  /// their members as plain fields. Fields always lists every field, members after their parent.
  bool ObjectView() const noexcept { return FObjectView; }
  /// Only while the dataset is closed (EDatabaseError otherwise).
  void SetObjectView(bool AValue);
  /// Fills FieldDefs from the source (InternalInitFieldDefs) unless they are up to date.
  void InitFieldDefs();
  /// Makes a field of each definition that has a field class and no field yet, owned by the dataset.
  /// A definition of a type without field class raises EDatabaseError.
  void CreateFields();
  /// Frees the fields the dataset owns and empties the list.
  void DestroyFields();
  /// Ties the fields to their definitions (Binding) or releases them: FieldNo, Offset, CalcFieldsSize
  /// and BlobFieldCount. A data field without definition raises EDatabaseError; so does a Variant
  /// field ("Field '<name>' is of an unknown type") that is calculated or looked up, or whose dataset
  /// does not keep Variant values.
  void BindFields(bool ABinding);
  /// The bytes of the calculated area of a record buffer (each calculated or lookup field: a flag and
  /// its DataSize), set by BindFields.
  Integer CalcFieldsSize() const noexcept { return FCalcFieldsSize; }
  /// The number of bound blob fields (their Offset numbers them), set by BindFields.
  Integer BlobFieldCount() const noexcept { return FBlobFieldCount; }
  /// The bytes of a bookmark, set by the source when it opens.
  Integer BookmarkSize() const noexcept { return FBookmarkSize; }

  // ---- state

  /// True while the dataset is open.
  bool Active() const noexcept { return FState != dsInactive && FState != dsOpening; }
  /// Opens (BeforeOpen, the cursor, AfterOpen, AfterScroll when not empty) or closes (BeforeClose,
  /// state inactive, the cursor, AfterClose) the dataset; nothing when it already is so. Closing drops
  /// a pending edit without the cancel events.
  virtual void SetActive(bool AValue);
  /// SetActive(true).
  void Open() { SetActive(true); }
  /// SetActive(false).
  void Close() { SetActive(false); }
  /// The current state.
  TDataSetState State() const noexcept { return FState; }
  /// True when a field was written since Edit, Insert or Append.
  bool Modified() const noexcept { return FModified; }
  /// True when records can be edited, inserted and deleted.
  bool CanModify() const { return GetCanModify(); }
  /// Whether writing a data field recomputes the calculated fields at once (true by default).
  bool AutoCalcFields() const noexcept { return FAutoCalcFields; }
  void SetAutoCalcFields(bool AValue) { FAutoCalcFields = AValue; }
  /// Whether OnFilterRecord decides which records the dataset shows.
  bool Filtered() const noexcept { return FFiltered; }
  /// Switches OnFilterRecord on or off; an open dataset posts or cancels a pending edit, then goes
  /// to its first accepted record.
  virtual void SetFiltered(bool AValue);

  // ---- navigation

  /// True after a move past the last record (and on an empty dataset).
  bool Eof() const noexcept { return FEOF; }
  /// True on the first record after First, after a move before it, and on an empty dataset.
  bool Bof() const noexcept { return FBOF; }
  /// True when the dataset has no record (or is closed).
  bool IsEmpty() const;
  /// Moves to the first record (BeforeScroll, AfterScroll); posts or cancels a pending edit first.
  void First();
  /// Moves to the last record (BeforeScroll, AfterScroll); posts or cancels a pending edit first.
  void Last();
  /// MoveBy(1).
  void Next() { MoveBy(1); }
  /// MoveBy(-1).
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
  /// Empties ABookmark.
  void FreeBookmark(TBookmark& ABookmark) { ABookmark.clear(); }
  /// GetBookmark.
  TBookmark Bookmark() const { return GetBookmark(); }
  /// GotoBookmark (an empty bookmark does nothing).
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
  /// Writes the named fields: one value, or an array of one per field (edit states only).
  void SetFieldValues(const String& AFieldNames, const Variant& AValue);
  /// True when the records are numbered (RecNo and SetRecNo are meaningful).
  virtual bool IsSequenced() { return true; }
  /// How the active record stands against the stored one: usInserted for a pending new record,
  /// usUnmodified otherwise (a source that caches updates says more).
  virtual TUpdateStatus UpdateStatus() const { return FState == dsInsert ? usInserted : usUnmodified; }

  // ---- searching by key

  /// Starts entering key values (state dsSetKey) with an empty key; posts or cancels a pending edit
  /// first. The fields then read and write the key buffer; Post keeps the key, Cancel drops it.
  void SetKey();
  /// As SetKey, keeping the key values entered before.
  void EditKey();
  /// Ends a key entry (Post) and moves to the first record whose fields equal every key value given
  /// (BeforeScroll, AfterScroll); false, and no move, when none does. No key value raises
  /// EDatabaseError "No key values given".
  bool GotoKey();
  /// Ends a key entry and moves to the first record whose values of the keyed fields are not
  /// smaller than the key (the records taken as sorted by those fields), or to the last when
  /// every record is smaller.
  void GotoNearest();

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
  /// Inserts (Append: at the end) and posts a record with AValues for the first fields. When the
  /// record cannot be stored, it is dropped (nothing stays pending) and the error raised.
  void InsertRecord(const std::vector<Variant>& AValues) { DoInsertAppendRecord(AValues, false); }
  /// As InsertRecord, at the end.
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

  /// Stops data events to the data sources; nests. The first one tells the sources
  /// deDisabledStateChange with Info 0 (links let go of what they resolved).
  void DisableControls();
  /// Ends one DisableControls; the last one tells the sources deDisabledStateChange with Info 1, then
  /// the links what changed meanwhile. Raises EAbort when their handlers freed the dataset.
  void EnableControls();
  /// True while DisableControls is in force.
  bool ControlsDisabled() const noexcept { return FDisableCount != 0; }
  /// True when ADataSource shows this dataset, directly or through the masters of the datasets it
  /// shows.
  bool IsLinkedTo(TDataSource* ADataSource) const;
  /// True for a dataset that reads its records forward only (controls that scroll back refuse it).
  bool IsUniDirectional() const noexcept { return FUniDirectional; }
  /// The dataset field whose value this dataset is (a nested dataset); nullptr for none.
  TDataSetField* DataSetField() const noexcept { return FDataSetField; }
  /// Ties this dataset to AField (null: unties it) as its nested dataset; only while closed. A field
  /// of this dataset itself, or one with another nested dataset, raises EDatabaseError.
  void SetDataSetField(TDataSetField* AField);
  /// The master data source this dataset follows (a detail dataset's master link); none here.
  virtual TDataSource* GetDataSource() const { return nullptr; }
  /// GetDataSource.
  TDataSource* DataSource() const { return GetDataSource(); }
  /// The datasets that follow this one as their master (through a TDetailDataLink of one of its
  /// data sources), each once, in the order of the sources and links.
  virtual void GetDetailDataSets(std::vector<TDataSet*>& AList) const;
  /// The fields named in AFieldNames (separated by ";") in AList; EDatabaseError "Field '<name>' not
  /// found" for a missing one (AList is left empty then).
  void GetFieldList(std::vector<TField*>& AList, const String& AFieldNames) const;

  // ---- the record-buffer window

  /// The buffer of the active record; nullptr when there is none.
  TRecordBuffer ActiveBuffer() const;
  /// The buffer that calculated fields are being computed into.
  TRecordBuffer CalcBuffer() const noexcept { return FCalcBuffer; }
  /// The number of record buffers of the window (the spare not counted).
  Integer BufferCount() const noexcept { return FBufferCount; }
  /// The number of records in the buffer window.
  Integer BufferedRecordCount() const noexcept { return FRecordCount; }
  /// The window index of the active record (the one the fields show).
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
  /// GetFieldData into a value buffer, sized to the field's DataSize first when smaller. (A
  /// descendant that overrides only one form of GetFieldData, SetFieldData, GetBookmarkData or
  /// SetBookmarkData names the other with a using-declaration to call it on its own type.)
  virtual bool GetFieldData(const TField* AField, TValueBuffer& ABuffer);
  /// SetFieldData from a value buffer: empty stores no value; one shorter than the field's DataSize
  /// raises EDatabaseError.
  virtual void SetFieldData(TField* AField, const TValueBuffer& ABuffer);
  /// A stream over a blob field's value in the current record. Writing needs an edit state.
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* AField, TBlobStreamMode AMode);
  /// Tells the dataset that a blob stream was closed.
  virtual void CloseBlob(TField* /*AField*/) {}

  /// Passes AEvent to the data sources (unless controls are disabled) after acting on it itself; a
  /// move to another record (deDataSetScroll, deDataSetChange) also sends deParentScroll to the open
  /// nested datasets of its dataset fields. A handler run meanwhile that frees the dataset gives up
  /// the step that told the event, with EAbort.
  virtual void DataEvent(TDataEvent AEvent, NativeInt AInfo);

  // ---- events (copied by name through the reflection registry)

  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert,
      BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete,
      BeforeScroll, AfterScroll, BeforeRefresh, AfterRefresh, OnCalcFields, OnNewRecord;
  TFilterRecordEvent OnFilterRecord;
  TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

 protected:
  // ---- overridables: where records come from (here: the in-memory record list)

  /// A new record buffer of the source's layout (stored part, calculated area, the source's own data).
  virtual TRecordBuffer AllocRecordBuffer();
  /// Frees a buffer of AllocRecordBuffer and clears the pointer.
  virtual void FreeRecordBuffer(TRecordBuffer& ABuffer);
  /// Reads the record at the cursor (gmCurrent), after it (gmNext) or before it (gmPrior) into
  /// ABuffer, moving the cursor; computes its calculated fields and applies the filter. With DoCheck
  /// an error raises instead of giving grError.
  virtual TGetResult GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck);
  /// The bytes of the stored part of a record buffer (the calculated area follows them).
  virtual Integer GetRecordSize();
  /// Copies the bookmark of ABuffer's record (BookmarkSize bytes) to AData.
  virtual void GetBookmarkData(TRecordBuffer ABuffer, void* AData);
  /// Stores a bookmark in ABuffer (a new record keeps the bookmark of the record it goes before).
  virtual void SetBookmarkData(TRecordBuffer ABuffer, const void* AData);
  /// The bookmark of ABuffer's record into AData (sized to BookmarkSize) through the pointer form.
  virtual void GetBookmarkData(TRecordBuffer ABuffer, TBookmark& AData);
  /// Stores AData through the pointer form; a bookmark of another size than BookmarkSize raises
  /// EDatabaseError.
  virtual void SetBookmarkData(TRecordBuffer ABuffer, const TBookmark& AData);
  /// Where ABuffer's record stands: a stored record, before the first, after the last, or new.
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer ABuffer);
  /// Stores the flag in ABuffer.
  virtual void SetBookmarkFlag(TRecordBuffer ABuffer, TBookmarkFlag AValue);
  /// Puts the cursor before the first record.
  virtual void InternalFirst();
  /// Puts the cursor after the last record.
  virtual void InternalLast();
  /// Puts the cursor on the record of ABookmark; raises EDatabaseError when it is gone.
  virtual void InternalGotoBookmark(const void* ABookmark);
  /// Moves the cursor to the record of ABuffer.
  virtual void InternalSetToRecord(TRecordBuffer ABuffer);
  /// Opens the source: field definitions, fields when there are none (CreateFields), BindFields,
  /// BookmarkSize, the cursor before the first record.
  virtual void InternalOpen();
  /// Closes the source; runs also after an InternalOpen that failed part-way.
  virtual void InternalClose();
  /// True between InternalOpen and InternalClose.
  virtual bool IsCursorOpen();
  /// Fills FieldDefs from the source; here the definitions are the caller's.
  virtual void InternalInitFieldDefs();
  /// True for a source that keeps the values of Variant data fields (TVariantField) as Variant
  /// objects; false here (the record store keeps bytes), so such a field refuses to open.
  virtual bool KeepsVariantValues() const { return false; }
  /// Empties the stored part of ABuffer (every field null).
  virtual void InternalInitRecord(TRecordBuffer ABuffer);
  /// Stores the active buffer: over its record in dsEdit, as a new record in dsInsert (before the
  /// record of its bookmark, or at the end for bfEOF); leaves the cursor on the stored record.
  virtual void InternalPost();
  /// Stores ABuffer as a new record (at the end when AAppend) without going through the edit states.
  virtual void InternalAddRecord(TRecordBuffer ABuffer, bool AAppend);
  /// Deletes the active record; leaves the cursor on the record that follows (or the last).
  virtual void InternalDelete();
  /// Hears that the pending record is dropped.
  virtual void InternalCancel() {}
  /// Hears that the active record is about to be edited.
  virtual void InternalEdit() {}
  /// Hears that a new record was started in the active buffer.
  virtual void InternalInsert() {}
  /// Re-reads the source; nothing for records held in memory.
  virtual void InternalRefresh();
  /// Handles an exception that must not leave the dataset (the current one); here it is dropped.
  virtual void InternalHandleException() {}
  /// True when records may be changed.
  virtual bool GetCanModify() const { return true; }
  /// The number of records of the source.
  virtual Integer GetRecordCount() const;
  /// The active record's position from 1; 0 while inserting or when empty.
  virtual Integer GetRecNo() const;
  /// Moves to the record at position AValue (BeforeScroll, a centred Resync, AfterScroll).
  virtual void SetRecNoValue(Integer AValue);
  /// Zeroes the calculated area of ABuffer.
  virtual void ClearCalcFields(TRecordBuffer ABuffer);
  /// Initialises a new record: InternalInitRecord, ClearCalcFields, bookmark flag bfInserted.
  virtual void InitRecord(TRecordBuffer ABuffer);

  // ---- protocol steps descendants call or override

  /// With AInfoQuery only the field definitions are read; else the source opens (DoInternalOpen).
  virtual void OpenCursor(bool AInfoQuery);
  /// Frees the window and calls InternalClose.
  virtual void CloseCursor();
  /// Ends an open: state dsBrowse, AfterOpen and AfterScroll, or, when the open failed, closes again.
  virtual void OpenCursorComplete();
  /// InternalOpen, then the buffer window.
  void DoInternalOpen();
  /// Computes the calculated and lookup fields of ABuffer when there are any.
  void GetCalcFields(TRecordBuffer ABuffer);
  /// Computes them unconditionally (state dsCalcFields, lookups, OnCalcFields).
  virtual void CalculateFields(TRecordBuffer ABuffer);
  /// Switches the state and tells the data sources (deUpdateState); clears Modified.
  void SetState(TDataSetState AValue);
  /// Switches the state without telling anyone, for a short internal step; returns the old state.
  TDataSetState SetTempState(TDataSetState AValue);
  /// Ends a SetTempState.
  void RestoreState(TDataSetState AValue);
  /// Sets Modified without any event.
  void SetModified(bool AValue) noexcept { FModified = AValue; }
  /// Marks the dataset as reading forward only (a source that cannot go back sets it).
  void SetUniDirectional(bool AValue) noexcept { FUniDirectional = AValue; }
  /// Sets BookmarkSize (the source does, on opening).
  void SetBookmarkSize(Integer AValue) noexcept { FBookmarkSize = AValue; }
  /// Sets whether the fields were made by the dataset.
  void SetDefaultFields(bool AValue) noexcept { FDefaultFields = AValue; }
  /// The buffer at window index AIndex (0..BufferCount; BufferCount is the spare).
  TRecordBuffer Buffers(Integer AIndex) const { return FBuffers[static_cast<size_t>(AIndex)]; }
  /// Moves the cursor to the record of window index AIndex (by its bookmark flag and bookmark).
  void SetCurrentRecord(Integer AIndex);
  /// Reads the record after the window's last into the spare and adds it (a full window drops its
  /// first); false at the end.
  bool GetNextRecord();
  /// Reads the record before the window's first into the spare and puts it first; false at the start.
  bool GetPriorRecord();
  /// GetNextRecord until the window is full; the number read.
  Integer GetNextRecords();
  /// GetPriorRecord until the window is full; the number read.
  Integer GetPriorRecords();
  /// Empties the window (Bof and Eof).
  void ClearBuffers();
  /// First (AFirst) or Last: the window read again from that end. A source that fails on the way
  /// leaves the record shown before, read again, in the window; the failure passes on.
  void MoveToEnd(bool AFirst);
  /// Makes buffer 0 the window's only and active record.
  void ActivateBuffers();
  /// Sizes the window to AValue buffers and the spare (0: frees them all), keeping the active record.
  void SetBufListSize(Integer AValue);
  /// Sizes the window for the biggest BufferCount of the data links (at least 1).
  void UpdateBufferCount();
  /// True when the active record is a stored one in browse, edit or insert state.
  bool BookmarkAvailable();
  /// Drops field buffers of a pending change; none are kept apart here.
  void FreeFieldBuffers() {}
  /// Raises EDatabaseError "Cannot perform this operation on a closed dataset" when closed.
  void CheckActive() const;
  /// Raises EDatabaseError "Cannot perform this operation on an open dataset" when open.
  void CheckInactive() const;
  /// The buffer field access uses in the current state; nullptr when there is none.
  TRecordBuffer GetActiveRecBuf() const;
  /// The buffer that OnFilterRecord reads while the state is dsFilter.
  TRecordBuffer FilterBuffer() const noexcept { return FFilterBuffer; }
  /// Runs OnFilterRecord for ABuffer in state dsFilter; true when accepted (or not filtered).
  bool RecordFilterAccepts(TRecordBuffer ABuffer);
  /// Between these two a descendant computes values of a record it reads through handlers of its
  /// own (as OnCalcFields computes calculated fields): moving, changing or closing the dataset is
  /// refused meanwhile. The calls nest.
  void BeginRecordComputation() noexcept { ++FRecordComputations; }
  void EndRecordComputation() noexcept { --FRecordComputations; }
  /// Runs AOperation; an EDatabaseError goes to AErrorEvent, which may retry or abort.
  template <class F>
  void CheckOperation(F AOperation, const TDataSetErrorEvent& AErrorEvent);
  /// Runs handlers that a step of the dataset calls before it goes on (AHandlers calls them): those
  /// of a Before event, the links' work before the step, a field's OnValidate and OnChange,
  /// OnNewRecord, the error handlers (OnPostError ...). A handler may free the dataset (the form that
  /// owns it closed for good): the step is then given up with EAbort, as when a handler aborts it, so
  /// that neither the rest of the event, nor the step, nor its callers touch the freed dataset.
  template <class F>
  void RunHandlers(F AHandlers);
  /// Runs AField's OnValidate for the value in ABuffer that is about to be written, through
  /// RunHandlers: a handler that frees the dataset gives up the write. So does one that frees only
  /// the field (a persistent field owned by the form, its dataset elsewhere): nothing is written
  /// for a field that is gone.
  void ValidateFieldValue(TField* AField, const void* ABuffer) {
    if (!AField->OnValidate) return;
    RunHandlers([AField, ABuffer] {
      if (!Survives(AField, [AField, ABuffer] { AField->Validate(ABuffer); }))
        vcl::Abort();
    });
  }

  virtual void DoBeforeOpen() { if (BeforeOpen) RunHandlers([this] { BeforeOpen(this); }); }
  virtual void DoAfterOpen() { if (AfterOpen) AfterOpen(this); }
  virtual void DoBeforeClose() { if (BeforeClose) RunHandlers([this] { BeforeClose(this); }); }
  virtual void DoAfterClose() { if (AfterClose) AfterClose(this); }
  virtual void DoBeforeInsert() { if (BeforeInsert) RunHandlers([this] { BeforeInsert(this); }); }
  virtual void DoAfterInsert() { if (AfterInsert) AfterInsert(this); }
  virtual void DoBeforeEdit() { if (BeforeEdit) RunHandlers([this] { BeforeEdit(this); }); }
  virtual void DoAfterEdit() { if (AfterEdit) AfterEdit(this); }
  virtual void DoBeforePost() { if (BeforePost) RunHandlers([this] { BeforePost(this); }); }
  virtual void DoAfterPost() { if (AfterPost) AfterPost(this); }
  virtual void DoBeforeCancel() { if (BeforeCancel) RunHandlers([this] { BeforeCancel(this); }); }
  virtual void DoAfterCancel() { if (AfterCancel) AfterCancel(this); }
  virtual void DoBeforeDelete() { if (BeforeDelete) RunHandlers([this] { BeforeDelete(this); }); }
  virtual void DoAfterDelete() { if (AfterDelete) AfterDelete(this); }
  virtual void DoBeforeScroll() { if (BeforeScroll) RunHandlers([this] { BeforeScroll(this); }); }
  virtual void DoAfterScroll() { if (AfterScroll) AfterScroll(this); }
  virtual void DoBeforeRefresh() { if (BeforeRefresh) RunHandlers([this] { BeforeRefresh(this); }); }
  virtual void DoAfterRefresh() { if (AfterRefresh) AfterRefresh(this); }
  /// OnCalcFields runs through RunHandlers: a handler that frees the dataset gives up the read of
  /// the record it calculates.
  virtual void DoOnCalcFields() { if (OnCalcFields) RunHandlers([this] { OnCalcFields(this); }); }
  virtual void DoOnNewRecord() { if (OnNewRecord) OnNewRecord(this); }
  /// Lets go of the blob streams over ABuffer, which is about to be freed (a descendant frees
  /// buffers of its own as well).
  void LetGoBlobStreamsOver(TRecordBuffer ABuffer) noexcept;

 private:
  friend class TField;
  friend class TDataSource;
  friend class TDataLink;
  friend class TDataSetField;
  friend class TDataSetBlobStream;

  void DoInsertAppend(bool AAppend);
  void DoInsertAppendRecord(const std::vector<Variant>& AValues, bool AAppend);
  void RegisterDataSource(TDataSource* ADataSource);
  // Sends deDisabledStateChange (Info 1: enabled again) to every data source.
  void NotifyDisabledState(bool AEnabled);
  /// Calls AVisit for every source the dataset had as the walk began and still has when its turn
  /// comes; false when a handler freed the dataset on the way (the walk ended there).
  template <class TVisit>
  bool WalkDataSources(TVisit&& AVisit);
  void UnRegisterDataSource(TDataSource* ADataSource);
  void CheckRequiredFields();
  /// The controls write their edits, BeforePost runs and the required fields are checked. False when
  /// BeforePost cancelled the edit or closed the dataset: nothing is left to post.
  bool ReadyToPost();
  /// Fields named in AFieldNames (";"-separated); EDatabaseError for a missing one.
  std::vector<TField*> FieldsByNames(const String& AFieldNames) const;
  /// Reads the records from the first through GetRecord into the scan buffer until one matches the
  /// keys; its index, or -1 when none does. The window is left alone; the cursor is not.
  Integer FindRecordByKeys(const std::vector<TField*>& AKeys, const Variant& AValues, TLocateOptions AOptions);
  /// As FindRecordByKeys with AMatch deciding (it reads the fields of the scan buffer).
  Integer FindRecordWhere(const std::function<bool()>& AMatch);
  /// Moves to the record in the scan buffer (BeforeScroll, a centred exact Resync, AfterScroll).
  void GotoScanRecord();
  /// Enters dsSetKey; AClear empties the key buffer first.
  void BeginKeyEntry(bool AClear);
  /// The non-blob data fields that have a value in the key buffer, and their values.
  void KeyValues(std::vector<TField*>& AFields, std::vector<Variant>& AValues);
  void FillFromStore(TRecordBuffer ABuffer, Integer AIndex);
  // In-memory record list helpers.
  Byte* StoreTail(TRecordBuffer ABuffer) const;
  void StoreFromBuffer(TRecordBuffer ABuffer, Integer AIndex);
  /// Lets go of the blob streams whose buffer is no longer theirs: those that write, or all of them
  /// when AAll (the buffers go).
  void LetGoBlobStreams(bool AAll) noexcept;
  /// Raises EDatabaseError while a handler filters or computes a record (dsFilter, dsCalcFields,
  /// BeginRecordComputation), while a field's OnValidate judges a value about to be written, or
  /// while the dataset posts or deletes one (InternalPost, InternalDelete, with the handlers they
  /// call): moving, changing or closing the dataset then would pull the records (and the field)
  /// from under the operation that asked.
  void CheckNoRecordInWork() const;
  /// Runs AOperation (InternalPost or InternalDelete) with the records held: see CheckNoRecordInWork.
  void RunRecordOperation(const std::function<void()>& AOperation);

  TFieldDefs FFieldDefs;
  TFields FFields;
  std::vector<TDataSource*> FDataSources;
  std::vector<TRecordBuffer> FBuffers;
  Integer FBufferCount = 0;
  Integer FRecordCount = 0;
  Integer FActiveRecord = 0;
  Integer FCurrentRecord = -1;
  // The record being calculated: the dataset's own calculation buffer, or a record buffer lent to
  // it while that record is calculated (CalculateFields).
  TRecordBuffer FCalcBuffer = nullptr;
  TRecordBuffer FOwnCalcBuffer = nullptr;  // made with the cursor and freed with it
  TRecordBuffer FFilterBuffer = nullptr;
  TRecordBuffer FScanBuffer = nullptr;
  TRecordBuffer FKeyBuffer = nullptr;
  TDataSetField* FDataSetField = nullptr;
  // The key values as they were when the key entry started (Cancel restores them): per field, the
  // field and its native value (empty: none).
  std::vector<std::pair<TField*, TValueBuffer>> FSavedKey;
  Integer FCalcFieldsSize = 0;
  Integer FBlobFieldCount = 0;
  Integer FBookmarkSize = 0;
  Integer FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  TDataSetState FState = dsInactive;
  Integer FRecordComputations = 0;
  Integer FRecordOperations = 0;
  Integer FFieldValidations = 0;  // OnValidate handlers running (TField::Validate)
  Integer FCursorOpenings = 0;    // the records were read afresh (an open, a refresh that reopens)
  bool FOpeningCursor = false;
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FUniDirectional = false;
  bool FDefaultFields = false;
  bool FObjectView = false;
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
  // The open blob streams over this dataset's record buffers (see TDataSetBlobStream).
  std::vector<TDataSetBlobStream*> FBlobStreams;
};

/// A stream over one blob value in a record buffer of its dataset; the base of the datasets' blob
/// streams. While open, the dataset knows the stream: once the buffer stops being the stream's (its
/// edit is over for a stream that writes, or the dataset closes or goes), the dataset lets go of it,
/// and from then on the stream reads and writes nothing and never reaches the dataset again. A
/// stream that only reads stays open until the dataset closes.
class TDataSetBlobStream : public TStream {
  VCL_CLASS(TDataSetBlobStream, TStream)

 public:
  TDataSetBlobStream(const TDataSetBlobStream&) = delete;
  TDataSetBlobStream& operator=(const TDataSetBlobStream&) = delete;
  ~TDataSetBlobStream() override;

 protected:
  TDataSetBlobStream(TDataSet& ADataSet, TBlobStreamMode AMode) noexcept : FDataSet(ADataSet), FMode(AMode) {}
  /// Opens the stream over ABuffer: the dataset knows it from now on.
  void Open(TRecordBuffer ABuffer);
  /// Whether the stream still works on its buffer (opened and not let go).
  bool Opened() const noexcept { return FBuffer != nullptr; }
  TRecordBuffer Buffer() const noexcept { return FBuffer; }
  TBlobStreamMode Mode() const noexcept { return FMode; }

 private:
  friend class TDataSet;
  TDataSet& FDataSet;
  TBlobStreamMode FMode;
  TRecordBuffer FBuffer = nullptr;
};

template <class F>
void TDataSet::CheckOperation(F AOperation, const TDataSetErrorEvent& AErrorEvent) {
  for (;;) {
    try {
      AOperation();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      // The handler may free the dataset (its form closed for good): nothing is tried again then.
      if (AErrorEvent) RunHandlers([&] { AErrorEvent(this, e, action); });
      if (action == daFail) throw;
      if (action == daAbort) vcl::Abort();
    }
  }
}

template <class F>
void TDataSet::RunHandlers(F AHandlers) {
  if (!Survives(this, AHandlers)) vcl::Abort();
}

}  // namespace vcl
