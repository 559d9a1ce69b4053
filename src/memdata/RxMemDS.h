// The in-memory table: a dataset whose records live only in memory, with typed fields, null flags,
// blob values shared between records and record buffers until written, bookmarks that are record ids,
// filtering through OnFilterRecord, sorting on field lists, locating by key values and copying
// records from and to other datasets.
//
//   cmpl::TRxMemoryData md;
//   md.FieldDefs().Add(u"FileName", vcl::ftWideString, 100);
//   md.Open();
//   md.AppendRecord({vcl::Variant(u"a.gpc")});
//   md.SortOnFields(u"FileName", true, false);
//
// Record data: per stored field definition (in the flat order of the definitions, members of a
// structured definition after it) a flag byte (0 null, 1 value) and the field's native value; a
// Variant field has the flag byte only, its value is kept beside the record. A record may not exceed
// 65535 bytes, a text field counted as a byte per character and one more (the room it keeps for
// characters of any kind is not counted). Record buffer: record data, the calculated area, the record id (4 bytes), the bookmark
// flag (1 byte), one blob reference (8 bytes) per blob field, one Variant (8 bytes, a reference to a
// Variant the buffer owns) per Variant field.
//
// Record ids start at -2147483647 and grow by one per new record; they never repeat in the table's
// life (emptying it, deleting its last record or closing it does not start them again). A bookmark
// names the record of its id; a bookmark whose record is gone is refused (BookmarkValid false,
// GotoBookmark raises "Record not found"), never taken for a newer record.
//
// Errors raise vcl::EDatabaseError, ERxMemDSRecordSizeOverflow for a too large record. Not
// thread-safe: the table belongs to the thread of its controls.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Events.h"
#include "datasets/DB.h"

namespace cmpl {

using vcl::Byte;
using vcl::Integer;
using vcl::String;

using vcl::Exception;
VCL_DECLARE_EXCEPTION(ERxMemDS, Exception);
VCL_DECLARE_EXCEPTION(ERxMemDSRecordSizeOverflow, ERxMemDS);

/// The biggest record data of one record, in bytes.
constexpr Integer MaxMemoryRecordSize = 65535;

/// True for the field types the table stores in the record data.
bool IsStoredMemoryFieldType(vcl::TFieldType AType) noexcept;
/// True for the field types the table keeps (stored in the record data, or blob values).
bool IsAcceptedMemoryFieldType(vcl::TFieldType AType) noexcept;
/// The bytes of a stored value of AType with the declared size ASize (0: the field class's default
/// size); 0 for types that are not stored in the record data.
Integer MemoryFieldDataLength(vcl::TFieldType AType, Integer ASize) noexcept;

/// One blob value shared by reference between a stored record and record buffers; a writer takes its
/// own copy when the value is shared.
class TMemoryBlob {
 public:
  TMemoryBlob() = default;
  explicit TMemoryBlob(vcl::TBytes ABytes);
  TMemoryBlob(const TMemoryBlob& AOther) noexcept;
  TMemoryBlob& operator=(const TMemoryBlob& AOther) noexcept;
  ~TMemoryBlob();
  /// The bytes (empty for no value).
  const vcl::TBytes& Bytes() const noexcept;
  /// The bytes for writing: the value is copied first when someone else shares it.
  vcl::TBytes& Mutable();
  /// The value's reference as stored in a record buffer (nullptr: empty), with one reference taken
  /// for the buffer.
  void* Retain() const noexcept;
  /// Adopts a reference taken by Retain (the buffer's reference passes to this object).
  static TMemoryBlob Adopt(void* ARef) noexcept;
  /// The value a buffer reference shows, without taking a reference.
  static TMemoryBlob Peek(void* ARef) noexcept;
  /// Drops a buffer reference taken by Retain.
  static void Release(void* ARef) noexcept;

 private:
  struct TData;
  TData* FData = nullptr;
};

/// One stored record: its id (the bookmark), its record data, its blob values and the values of its
/// Variant fields (Null where the record data's flag says null).
struct TMemoryRecord {
  Integer Id = 0;
  std::unique_ptr<Byte[]> Data;
  std::vector<TMemoryBlob> Blobs;
  std::vector<vcl::Variant> Variants;
};

class TRxMemoryData;
class TMemBlobStream;

/// Asks the decimal places of a float field's display format: returns true when it sets them.
using TRxGetFieldFormatDecimalPlacesEvent =
    vcl::TMethod<bool(vcl::TObject* Sender, vcl::TField* AActField, Byte& ADecimalPlaces, Byte& AMandatoryDecimalPlaces)>;
/// Asks a float field's precision (kept for the forms that set it; the table never fires it).
using TRxGetFieldPrecisionEvent = vcl::TMethod<bool(vcl::TObject* Sender, vcl::TField* AActField, Byte& APrecision)>;

/// The display format of a float field for ADisplayWidth characters with ADecimalPlaces decimals,
/// AMandatory of them always shown ("#######0,.00#########" for 10, 2, 2).
String BuildFloatDisplayFormat(Integer ADisplayWidth, Byte ADecimalPlaces, Byte AMandatory);

class TRxMemoryData : public vcl::TDataSet {
  VCL_CLASS(TRxMemoryData, vcl::TDataSet)
 public:
  /// How LoadFromDataSet treats this table: take the source's structure and start empty, or keep
  /// structure and records and add.
  enum class TLoadMode { lmCopy, lmAppend };

  explicit TRxMemoryData(vcl::TComponent* AOwner = nullptr);
  /// Closes the table (without its close events) and frees its records.
  ~TRxMemoryData() override;

  /// Also refuses a record over the limit; with fields of its own (which make the definitions when it
  /// opens) refuses nothing.
  void CheckFieldDefs(const vcl::TFieldDefs& ADefs) const override;
  /// Frees every record and shows the empty table (the ids of new records go on growing); nothing
  /// while closed.
  void EmptyTable();
  /// Takes ASource's field definitions (types the table does not keep are left out) and makes the
  /// fields; ASource nullptr leaves the table without fields, the table itself changes nothing. The
  /// table must be closed.
  void CopyStructure(vcl::TDataSet* ASource);
  /// Copies records of ASource by field name (Append, values, Post): ARecordCount > 0 copies at most
  /// that many from ASource's current record, otherwise all from its first. lmCopy takes ASource's
  /// structure first. The table ends on its first record; ASource is closed again when it was.
  /// Returns the number copied; ASource == this copies nothing.
  /// AShowWaitWin shows the wait window ("Nahrávám") with the count loaded every 500 records; with
  /// AShowInteruptDlg as well, a load that has run longer than 10 seconds asks once whether to go
  /// on: No shows why the table is incomplete and ends the load with the silent EAbort (the records
  /// loaded so far stay).
  Integer LoadFromDataSet(vcl::TDataSet* ASource, Integer ARecordCount, TLoadMode AMode, bool AShowWaitWin = false,
                          bool AShowInteruptDlg = false);
  /// Copies records into ADest by field name (ADest.Append, values, ADest.Post): ARecordCount > 0 at
  /// most that many from the current record, otherwise all from the first. ADest is opened when
  /// closed and ends on its first record. Returns the number copied; ADest == this copies nothing.
  Integer SaveToDataSet(vcl::TDataSet* ADest, Integer ARecordCount);
  /// Sorts the records on the ";"-separated fields (empty: by record id). Equal keys keep the order
  /// of their record ids; null sorts before every value; Descending reverses the whole order. A
  /// missing field raises "Field '<name>' not found", a field that cannot be sorted "Field '<name>'
  /// is not sortable due to its FieldKind and DataType"; after a failure no sort fields are kept.
  virtual void SortOnFields(const String& AFieldNames, bool ACaseInsensitive, bool ADescending);
  /// True for a data field whose type is stored in the record data.
  bool IsSortableField(const String& AFieldName) const;
  /// The name of the AIndex-th field of the last sort; EListError outside.
  String GetIndexField(Integer AIndex) const;
  /// The number of fields of the last sort.
  Integer IndexFieldCount() const noexcept { return static_cast<Integer>(FIndexList.size()); }
  /// True when the field is one of the last sort's fields.
  bool GetIsIndexField(const vcl::TField* AField) const;
  /// The flags of the last sort.
  bool CaseInsensitiveSort() const noexcept { return FCaseInsensitiveSort; }
  bool DescendingSort() const noexcept { return FDescendingSort; }

  /// The capacity of the record list.
  Integer Capacity() const noexcept { return static_cast<Integer>(FRecords.capacity()); }
  /// Reserves room for AValue records (smaller values do nothing).
  void SetCapacity(Integer AValue);
  /// The bytes of one record's data (flag bytes included), known while open.
  Integer RecordSize() const noexcept { return FRecordSize; }
  /// The bytes of one record buffer, known while open.
  Integer RecordBufferSize() const noexcept { return FRecBufSize; }
  /// The offset of the flag byte of the flat field definition AFieldNo (from 1), -1 when not stored.
  Integer FieldDataOffset(Integer AFieldNo) const noexcept;

  /// Compares two stored values of AFieldType (the bytes after the flag): -1, 0 or 1. Texts compare
  /// by the Czech string sort (case ignored when ACaseInsensitive; GUID texts always so), numbers,
  /// dates and exact decimals by their value; types without an order (bytes, variants) compare equal.
  static Integer CompareFieldValues(const Byte* AData1, const Byte* AData2, vcl::TFieldType AFieldType,
                                    bool ACaseInsensitive);

  /// Moves to the first record (the current one tested first) whose key fields (";"-separated)
  /// match AKeyValues (one value, or a Variant array of one per field). Texts compare by the locale;
  /// loPartialKey compares the beginning, loCaseInsensitive ignores case. BeforeScroll runs always;
  /// a found record signals deDataSetChange and runs AfterScroll. False when nothing matches (the
  /// cursor stays where it was).
  bool Locate(const String& AKeyFields, const vcl::Variant& AKeyValues, vcl::TLocateOptions AOptions) override;
  /// True when ABookmark names a record that is still in the table.
  bool BookmarkValid(const vcl::TBookmark& ABookmark) override;
  /// Orders bookmarks by record id; an empty bookmark comes before every other.
  Integer CompareBookmarks(const vcl::TBookmark& ABookmark1, const vcl::TBookmark& ABookmark2) override;
  /// True when not filtered.
  bool IsSequenced() override { return !Filtered(); }
  /// Copies the stored data of the active record into ABuffer; false when the active record is not a
  /// stored one.
  bool GetCurrentRecord(vcl::TRecordBuffer ABuffer) override;
  bool GetFieldData(const vcl::TField* AField, void* ABuffer) override;
  void SetFieldData(vcl::TField* AField, const void* ABuffer) override;
  /// A stream over a blob field's value: reading, writing (the value is first emptied) or both.
  /// Writing needs dsEdit or dsInsert and a writable field.
  std::unique_ptr<vcl::TStream> CreateBlobStream(vcl::TField* AField, vcl::TBlobStreamMode AMode) override;
  /// Puts the stored value back into the active buffer when editing, else empties it there.
  void CloseBlob(vcl::TField* AField) override;
  /// Filters again (posting or cancelling a pending edit) and goes to the first record.
  void SetFiltered(bool AValue) override;

  /// Float fields without display format may get one from this handler when the table opens.
  TRxGetFieldFormatDecimalPlacesEvent OnGetFieldFormatDecimalPlaces;
  TRxGetFieldPrecisionEvent OnGetFieldPrecision;

 protected:
  vcl::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(vcl::TRecordBuffer& ABuffer) override;
  vcl::TGetResult GetRecord(vcl::TRecordBuffer ABuffer, vcl::TGetMode AGetMode, bool ADoCheck) override;
  Integer GetRecordSize() override { return FRecordSize; }
  void GetBookmarkData(vcl::TRecordBuffer ABuffer, void* AData) override;
  void SetBookmarkData(vcl::TRecordBuffer ABuffer, const void* AData) override;
  vcl::TBookmarkFlag GetBookmarkFlag(vcl::TRecordBuffer ABuffer) override;
  void SetBookmarkFlag(vcl::TRecordBuffer ABuffer, vcl::TBookmarkFlag AValue) override;
  void InternalFirst() override { FRecordPos = -1; }
  void InternalLast() override { FRecordPos = static_cast<Integer>(FRecords.size()); }
  void InternalGotoBookmark(const void* ABookmark) override;
  void InternalSetToRecord(vcl::TRecordBuffer ABuffer) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FActive; }
  void InternalInitFieldDefs() override;
  /// Variant data fields are kept.
  bool KeepsVariantValues() const override { return true; }
  void InternalInitRecord(vcl::TRecordBuffer ABuffer) override;
  void InternalPost() override;
  /// A sort field that goes away leaves the sort-field list (a field may be freed while the table
  /// is closed, or by its owner while open).
  void Notification(vcl::TComponent* AComponent, vcl::TOperation AOperation) override;
  void InternalAddRecord(vcl::TRecordBuffer ABuffer, bool AAppend) override;
  void InternalDelete() override;
  Integer GetRecordCount() const override { return static_cast<Integer>(FRecords.size()); }
  Integer GetRecNo() const override;
  void SetRecNoValue(Integer AValue) override;
  void ClearCalcFields(vcl::TRecordBuffer ABuffer) override;
  void InitRecord(vcl::TRecordBuffer ABuffer) override;
  void OpenCursor(bool AInfoQuery) override;

  // ---- overridables of the table

  /// The buffer field access uses in the current state (nullptr: none).
  virtual vcl::TRecordBuffer GetAccessBuffer() const;
  /// Stores ABuffer's data and blob values into ARecord. Refused in dsFilter.
  virtual void StoreBuffer(vcl::TRecordBuffer ABuffer, TMemoryRecord& ARecord);
  /// Gives every auto-increment data field of ABuffer the next number (overwriting what was typed).
  virtual void AssignAutoIncValues(vcl::TRecordBuffer ABuffer);
  /// Orders two records by the sort fields, then by id (negated when descending).
  virtual Integer CompareMemoryRecords(const TMemoryRecord& AItem1, const TMemoryRecord& AItem2) const;
  /// Runs first in SortOnFields and may change its arguments; nothing here.
  virtual void DoBeforeSort(String& /*AFieldNames*/, bool& /*ACaseInsensitive*/, bool& /*ADescending*/) {}
  /// Runs in LoadFromDataSet before the first record is copied; nothing here.
  virtual void DoBeforeLoad() {}
  /// The millisecond tick a long load is timed with (the system's tick count).
  virtual vcl::Cardinal LoadTickCount();

  /// The record at list position AIndex.
  TMemoryRecord& Record(Integer AIndex) { return *FRecords[static_cast<size_t>(AIndex)]; }
  const TMemoryRecord& Record(Integer AIndex) const { return *FRecords[static_cast<size_t>(AIndex)]; }
  /// The cursor's position in the record list: -1 before the first, the count after the last.
  Integer RecordPos() const noexcept { return FRecordPos; }
  /// The list position of the record with AId, -1 when there is none.
  Integer IndexOfId(Integer AId) const noexcept;
  /// Exchanges the records at list positions AIndex1 and AIndex2 (the physical order only; the
  /// buffers are not re-read). EListError outside the list.
  void ExchangeRecords(Integer AIndex1, Integer AIndex2);
  /// The list position of the nearest record after (ADirection 1) or before (-1) the one at AIndex
  /// that the filter shows; -1 when there is none, or when the filter's handler freed the dataset.
  Integer ShownNeighbour(Integer AIndex, Integer ADirection);

 private:
  friend class TMemBlobStream;

  /// Where a new record of ABuffer goes in the record list: before the record its bookmark names,
  /// first when no record was shown, at the end when appended.
  Integer InsertPlace(vcl::TRecordBuffer ABuffer, bool AAppend);
  void PrepareFieldDefs();
  Integer ComputeRecordSize() const;
  void LayoutRecordBuffer(bool AComputeSize);
  void ClearRecords();
  TMemoryRecord& NewRecord(Integer AIndex);
  void LoadRecordIntoBuffer(const TMemoryRecord& ARecord, vcl::TRecordBuffer ABuffer);
  bool AcceptRecord(Integer AIndex, vcl::TRecordBuffer ABuffer);
  void SortRecords();
  /// Posts or drops the pending record (CheckBrowseMode) before a step that works on the records.
  /// Posting runs AfterPost and the links' handlers, which may free the table (its form closed for
  /// good): the step is then given up with EAbort.
  void LeaveEdit();
  bool RecordMatches(const std::vector<vcl::TField*>& AKeys, const vcl::Variant& AKeyValues, vcl::TLocateOptions AOptions);
  void InitFloatDisplayFormats();
  const Byte* FieldSlot(const vcl::TField* AField, vcl::TRecordBuffer ABuffer) const;
  Byte* BlobRefAt(vcl::TRecordBuffer ABuffer, Integer ABlobIndex) const { return ABuffer + FBlobOfs + ABlobIndex * 8; }
  /// The index of a Variant data field among the table's Variant fields; -1 for other fields.
  Integer VariantIndex(const vcl::TField* AField) const noexcept;
  /// The buffer's Variant of the AIndex-th Variant field (made on first use).
  vcl::Variant& BufferVariant(vcl::TRecordBuffer ABuffer, Integer AIndex) const;
  /// Frees the buffer's Variants.
  void FreeBufferVariants(vcl::TRecordBuffer ABuffer) const;

  std::vector<std::unique_ptr<TMemoryRecord>> FRecords;
  std::vector<vcl::TField*> FIndexList;
  std::vector<Integer> FOffsets;          // per flat definition: offset of its flag byte, -1 when not stored
  std::vector<Integer> FDefLengths;       // per flat definition: the bytes of its value
  std::vector<Integer> FVariantIndexes;   // per flat definition: its index among the Variant fields, or -1
  Integer FRecordPos = -1;
  Integer FRecordSize = 0;
  Integer FBookmarkOfs = 0;
  Integer FBlobOfs = 0;
  Integer FRecBufSize = 0;
  Integer FLastID = INT32_MIN;
  Integer FAutoInc = 1;
  Integer FBlobCount = 0;
  Integer FVariantOfs = 0;
  Integer FVariantCount = 0;
  vcl::TRecordBuffer FScanBuffer = nullptr;  // read by field access while Locate tests a record
  vcl::TRecordBuffer FLocateBuffer = nullptr;  // Locate's own record buffer while it searches
  bool FActive = false;
  bool FCaseInsensitiveSort = false;
  bool FDescendingSort = false;
};

}  // namespace cmpl
