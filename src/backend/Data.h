// Row buffers: database rows as flat byte records laid out by a structure, and their wire format.
//
// A structure is an ordered list of named, typed fields; each field owns a fixed byte slot in the
// record: its value area followed by one null-flag byte ("A" = null, "N" or anything else = present).
// Slots follow each other without padding; numbers are little-endian at whatever offset they land.
// Blob values (and, in the batch buffer, strings) live outside the record: their slot holds the byte
// count and an 8-byte reference, here a handle into the buffer's own blob store, so that a reference
// that came over the wire can never point anywhere.
//
//   backend::TQvRowBuffer row;
//   row.Structure().BeginUpdate();
//   row.Structure().AddNewField()->Init(u"ID", core::dtInteger, 0);
//   row.Structure().EndUpdate();
//   row.Structure().CalculateRecordSize();
//   row.SetIntData(0, 42);
//   row.NetSaveS(writer);                  // version, true, structure, identifier, the row
//
// A buffer and its structure are used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "backend/TCPComm.h"
#include "base/Exceptions.h"
#include "base/Guid.h"
#include "base/Types.h"
#include "core/Params.h"
#include "runtime/QRLFunctional.h"

namespace vcl {
class TStream;
}

namespace backend {

using qrl::CoreTypes::TMaybe;

class TQvCustomRowBuffer;

/// Error codes of the row buffers.
enum : vcl::Integer {
  qeRowDataVersion = 12200,     ///< wire data of another version; also a value that cannot be read as asked
  qeRowStructure = 12201,       ///< wire data of another structure
  qeRowBlobAsText = 12202,      ///< a binary blob asked for as text
  qeRowNotString = 12203,       ///< character length of a field that is no string
  qeRowMinusLength = 12204,     ///< a string field whose slot is too small
};

/// One field of a structure.
struct TQvRowBufferField {
  vcl::String FFieldName;
  vcl::Integer FBufferSize = 0;         ///< slot size in bytes, the null flag included
  core::TQvDataType FDataType = core::dtUnknown;
  vcl::Integer FFieldOffset = 0;
  vcl::Integer MaxStrSize = 0;          ///< largest string byte count seen (batch buffer only)

  /// Names (cut to 30 characters), types and sizes the field; ACapacity counts characters and is used
  /// for dtString only. An unsupported type is an assertion.
  void Init(vcl::StringView AName, core::TQvDataType ADataType, vcl::Integer ACapacity);
  vcl::Integer GetSlotSize() const { return FBufferSize - 1; }
  vcl::Integer GetNullFlagOffset() const { return FFieldOffset + FBufferSize - 1; }
  vcl::Integer GetValueSize() const;
  /// Characters a dtString field holds; QvError 12204 / 12203 otherwise.
  vcl::Integer GetCharLength() const;
};
using PQvRowBufferField = TQvRowBufferField*;
using TQvRowBufferFields = std::vector<TQvRowBufferField>;

/// Longest field name kept.
inline constexpr int QvMaxFieldNameLength = 30;
/// Largest record accepted from the wire; bigger announcements are malformed.
inline constexpr vcl::Integer QvMaxWireRecordSize = 16 * 1024 * 1024;

/// The layout of a row.
class TQvRowBufferStructure {
 public:
  explicit TQvRowBufferStructure(TQvCustomRowBuffer* AOwner = nullptr) : FRowBufferOwner(AOwner) {}
  TQvRowBufferStructure(const TQvRowBufferStructure&) = delete;
  TQvRowBufferStructure& operator=(const TQvRowBufferStructure&) = delete;

  void BeginUpdate();
  void EndUpdate();
  /// Inside an update: no fields, record size 0, empty identifier.
  void Clear();
  /// Inside an update: appends an empty field whose offset follows the last field.
  PQvRowBufferField AddNewField();
  /// Record size := sum of the slot sizes; recomputes the blob flag.
  void CalculateRecordSize();
  /// Index of the first field named AFieldName (case ignored), -1 when none.
  vcl::Integer FindField(vcl::StringView AFieldName) const;
  PQvRowBufferField GetField(vcl::Integer AIndex);
  const TQvRowBufferField& GetField(vcl::Integer AIndex) const;
  vcl::Integer GetFieldCount() const { return static_cast<vcl::Integer>(FFields.size()); }
  vcl::Integer FieldCount() const { return GetFieldCount(); }
  vcl::Integer RecordSize() const { return FRecordSize; }
  bool HasBlobs() const { return FHasBlobs; }
  /// Copies the fields and takes over the source's identifier (nothing when the identifiers match).
  void AssignFrom(const TQvRowBufferStructure* AStructure);
  void SaveStructure(IQvTCPWriter& AWriter) const;
  /// Replaces fields and record size from the wire; a malformed block raises ETCPError.
  void LoadStructure(IQvTCPReader& AReader);
  /// Packed GUID identifying the structure on the wire; renewed after every update.
  const vcl::String& GetStructureCheckSum();
  void SetStructureCheckSum(const vcl::String& AValue);
  /// CRC-32 of names and type ordinals, as eight hexadecimal digits (bytes least significant first).
  vcl::String Hash() const;
  /// True when a field name, blanks removed, begins with "@{".
  bool HasReplacements() const;
  /// The field names joined by ";".
  vcl::String Text() const;
  bool UpdateHack() const { return FUpdateHack; }
  void SetUpdateHack(bool AValue) { FUpdateHack = AValue; }
  TQvCustomRowBuffer* Owner() const { return FRowBufferOwner; }

  // For the input buffer, which grows the structure one field at a time.
  void GrowRecordSize(vcl::Integer ABy);
  void SetHasBlobs(bool AValue) { FHasBlobs = AValue; }
  void RecomputeHasBlobs();

  /// The fields, record size and identifier, kept while a load may still be refused.
  struct TSaved {
    TQvRowBufferFields Fields;
    vcl::Integer RecordSize = 0;
    bool Changed = false;
    vcl::String CheckSum;
    bool HasBlobs = false;
  };
  TSaved Save() const { return {FFields, FRecordSize, FStructureChanged, FStructureCheckSum, FHasBlobs}; }
  void Restore(TSaved&& ASaved);

 private:
  void CheckCanModify() const;

  TQvRowBufferFields FFields;
  TQvCustomRowBuffer* FRowBufferOwner = nullptr;
  vcl::Integer FRecordSize = 0;
  bool FStructureChanged = false;
  vcl::String FStructureCheckSum;
  bool FHasBlobs = false;
  vcl::Integer FUpdateCounter = 0;
  bool FUpdateHack = false;
};

/// Common part of all row buffers: the structure, the row memory, typed access and the wire format.
class TQvCustomRowBuffer {
 public:
  TQvCustomRowBuffer();
  virtual ~TQvCustomRowBuffer();
  TQvCustomRowBuffer(const TQvCustomRowBuffer&) = delete;
  TQvCustomRowBuffer& operator=(const TQvCustomRowBuffer&) = delete;

  TQvRowBufferStructure& Structure() { return FStructure; }
  const TQvRowBufferStructure& Structure() const { return FStructure; }

  virtual void InitBuffer() {}
  virtual void Reset() { Clear(); }
  virtual void FreeRowBuffer();
  virtual void SetBufferSize(vcl::Integer ANewSize, bool AClear);
  virtual vcl::Integer GetRecordSize() const { return FStructure.RecordSize(); }
  /// Bit t set: values of type t live outside the record.
  virtual uint32_t GetBlobTypesMask() const { return 0x12000; }
  virtual bool GetCanModifyStructure() const { return true; }
  virtual void Clear() { FreeRowBuffer(); }
  virtual void AssignFrom(TQvCustomRowBuffer* ARowBuffer);
  virtual void NetSave(IQvTCPWriter& AWriter);
  virtual void NetSaveS(IQvTCPWriter& AWriter);
  virtual void NetLoad(IQvTCPReader& AReader);

  bool IsBlobType(core::TQvDataType AType) const { return (GetBlobTypesMask() >> AType) & 1u; }
  bool IsRowBufferNil() const { return !FAllocated; }

  // Typed access by field index.
  vcl::Integer GetIntData(vcl::Integer AIndex) { return GetIntDataN(AIndex).FValue; }
  TMaybe<vcl::Integer> GetIntDataN(vcl::Integer AIndex);
  vcl::Int64 GetInt64Data(vcl::Integer AIndex) { return GetInt64DataN(AIndex).FValue; }
  TMaybe<vcl::Int64> GetInt64DataN(vcl::Integer AIndex);
  void SetIntData(vcl::Integer AIndex, vcl::Integer AValue);
  void SetIntData(vcl::Integer AIndex, vcl::Int64 AValue);
  void SetIntDataN(vcl::Integer AIndex, const TMaybe<vcl::Integer>& AValue);
  void SetIntDataN(vcl::Integer AIndex, const TMaybe<vcl::Int64>& AValue);
  double GetFloatData(vcl::Integer AIndex) { return GetFloatDataN(AIndex).FValue; }
  TMaybe<double> GetFloatDataN(vcl::Integer AIndex);
  void SetFloatData(vcl::Integer AIndex, double AValue);
  void SetFloatDataN(vcl::Integer AIndex, const TMaybe<double>& AValue);
  vcl::String GetStrData(vcl::Integer AIndex) { return GetStrDataN(AIndex).FValue; }
  virtual TMaybe<vcl::String> GetStrDataN(vcl::Integer AIndex);
  virtual void SetStrData(vcl::Integer AIndex, const vcl::String& AValue);
  virtual void SetStrDataN(vcl::Integer AIndex, const TMaybe<vcl::String>& AValue);
  bool GetBoolData(vcl::Integer AIndex) { return GetBoolDataN(AIndex).FValue; }
  TMaybe<bool> GetBoolDataN(vcl::Integer AIndex);
  void SetBoolData(vcl::Integer AIndex, bool AValue);
  void SetBoolDataN(vcl::Integer AIndex, const TMaybe<bool>& AValue);

  // Binary blobs (dtVarBytes).
  void GetBlobData(vcl::Integer AIndex, vcl::TStream& AStream) { GetBlobDataN(AIndex, AStream); }
  bool GetBlobDataN(vcl::Integer AIndex, vcl::TStream& AStream);  // false when null
  vcl::TBytes GetBlobData(vcl::Integer AIndex) { return GetBlobDataN(AIndex).FValue; }
  TMaybe<vcl::TBytes> GetBlobDataN(vcl::Integer AIndex);
  /// The buffer's own bytes (null for a count <= 0), valid until the field is set again or the row freed.
  const uint8_t* GetBlobDataPtr(vcl::Integer AIndex, vcl::Integer& ACount);
  void SetBlobData(vcl::Integer AIndex, vcl::TStream& AStream);
  void SetBlobData(vcl::Integer AIndex, const void* AData, vcl::Integer ACount);
  void SetBlobDataN(vcl::Integer AIndex, const TMaybe<vcl::TBytes>& AValue);
  // Text blobs (dtMemo): UTF-16LE bytes.
  void GetMemoData(vcl::Integer AIndex, vcl::TStream& AStream) { GetBlobDataN(AIndex, AStream); }
  vcl::String GetMemoData(vcl::Integer AIndex) { return GetMemoDataN(AIndex).FValue; }
  TMaybe<vcl::String> GetMemoDataN(vcl::Integer AIndex);
  void SetMemoData(vcl::Integer AIndex, vcl::TStream& AStream) { SetBlobData(AIndex, AStream); }
  void SetMemoData(vcl::Integer AIndex, const vcl::String& AValue);
  void SetMemoDataN(vcl::Integer AIndex, const TMaybe<vcl::String>& AValue);

  vcl::String GetDataAsString(vcl::Integer AIndex) { return GetDataAsStringN(AIndex).FValue; }
  TMaybe<vcl::String> GetDataAsStringN(vcl::Integer AIndex);
  vcl::String Text(bool AWithCRLF);
  vcl::Integer GetDataSize();
  vcl::Integer GetAllocatedSize(vcl::Integer AIndex);

  /// The wire data version of the class.
  vcl::Integer LoadSaveVersion() const { return FLoadSaveVersion; }

 protected:
  const TQvRowBufferField& Fld(vcl::Integer AIndex) const { return FStructure.GetField(AIndex); }
  void EnsureRow();
  /// The current row's slot of field AIndex (asserted to lie inside the memory).
  uint8_t* Slot(vcl::Integer AIndex);
  bool IsNull(vcl::Integer AIndex);
  void SetNull(vcl::Integer AIndex, bool ANull);
  /// Blob slot access: byte count and the held bytes (empty when none).
  vcl::Integer BlobCount(const uint8_t* ASlot) const;
  const vcl::TBytes* BlobBytes(const uint8_t* ASlot) const;
  void StoreBlob(uint8_t* ASlot, const void* AData, vcl::Integer ACount);
  void ReleaseBlob(uint8_t* ASlot);
  /// Releases the blobs of the record at byte offset ARowStart of the row memory.
  void ReleaseRowBlobs(size_t ARowStart);
  /// Empties the blob references of the record at ARowStart without touching the store.
  void ForgetRowBlobs(size_t ARowStart);
  /// Copies the blobs of a source record into the record at ARowStart.
  void CopyRowBlobs(TQvCustomRowBuffer& ASource, size_t ASourceStart, size_t ARowStart);
  /// Copies the source's current record and its blobs into the current row (same structure).
  void CopyRecordFrom(TQvCustomRowBuffer& ASource);
  /// Asserts that every field of ASource keeps its values where this buffer keeps them (in the record
  /// or outside it): a record copied from a buffer that holds some inside and this one outside (or the
  /// reverse) would read another value's bytes.
  void CheckCopyableFrom(const TQvCustomRowBuffer& ASource) const;
  void WriteRowBlobs(IQvTCPWriter& AWriter, size_t ARowStart);
  void ReadRowBlobs(IQvTCPReader& AReader, size_t ARowStart);
  void WriteHeader(IQvTCPWriter& AWriter, bool AWithStructure);
  /// The current row on the wire: the header (with the structure when asked), then the record.
  void NetSaveRow(IQvTCPWriter& AWriter, bool AWithStructure);
  void ReadHeader(IQvTCPReader& AReader);
  /// ReadHeader and then ASize (which sizes the row memory for the structure read); when either
  /// fails, the structure is the one the buffer had before.
  void LoadHeaderAndSize(IQvTCPReader& AReader, const std::function<void()>& ASize);
  void SetStringSlot(vcl::Integer AIndex, const TMaybe<vcl::String>& AValue);
  TMaybe<vcl::String> GetStringSlot(vcl::Integer AIndex);
  void SetBlobBytes(vcl::Integer AIndex, bool ANull, const void* AData, vcl::Integer ACount);
  TMaybe<vcl::String> BlobAsText(vcl::Integer AIndex);
  [[noreturn]] void ConvertError(vcl::Integer AIndex, const char16_t* AMethod, const char16_t* AWanted,
                                 bool AOverflow);

  TQvRowBufferStructure FStructure;
  std::vector<uint8_t> FData;        ///< the row (single-row) or the block of rows
  size_t FRowBuffer = 0;             ///< offset of the current row in fData
  bool FAllocated = false;
  vcl::Integer FLoadSaveVersion = 0;
  bool FIsAllocated = false;
  vcl::Integer FOldDataSize = 0;
  std::unordered_map<uint64_t, vcl::TBytes> FBlobs;
  uint64_t FNextBlob = 1;
};

/// The single-row buffer.
class TQvRowBuffer : public TQvCustomRowBuffer {};

/// Many rows of one structure back to back in one block.
class TQvMultiRowsBuffer : public TQvCustomRowBuffer {
 public:
  TQvMultiRowsBuffer() { FLoadSaveVersion = 1; }

  vcl::Integer RowCount() const { return FRowCount; }
  vcl::Integer AvailableRows() const { return FAvailableRows; }
  void NewRow();
  void FirstRow();
  void NextRow();
  void Each(const std::function<void(TQvMultiRowsBuffer&)>& AProc);
  void Each(const std::function<void(TQvMultiRowsBuffer&, vcl::Integer)>& AProc);
  void GuessRowsCount(vcl::Integer ACount);
  void ClearRowsData();

  void FreeRowBuffer() override;
  void SetBufferSize(vcl::Integer ANewSize, bool AClear) override;
  vcl::Integer GetRecordSize() const override;
  void Clear() override;
  void AssignFrom(TQvCustomRowBuffer* ARowBuffer) override;
  void NetSave(IQvTCPWriter& AWriter) override;
  void NetSaveS(IQvTCPWriter& AWriter) override;
  /// Reads the rows of the wire form (replacing those held); the cursor stands on the first row.
  void NetLoad(IQvTCPReader& AReader) override;

 protected:
  void SaveRows(IQvTCPWriter& AWriter);
  /// The bytes of a block of ARows records (asserted to fit an Integer).
  vcl::Integer BlockSize(vcl::Integer ARows) const;
  vcl::Integer FRowCount = 0;
  vcl::Integer FAvailableRows = 100;
};

/// Access by field name (compared ignoring case) on top of the index forms; an unknown name is an
/// assertion.
template <class TBase>
class TQvByNameAccess : public TBase {
 public:
  using TBase::GetDataAsString;
  using TBase::GetDataAsStringN;
  using TBase::GetBoolData;
  using TBase::GetBoolDataN;
  using TBase::GetFloatData;
  using TBase::GetFloatDataN;
  using TBase::GetInt64Data;
  using TBase::GetInt64DataN;
  using TBase::GetIntData;
  using TBase::GetIntDataN;
  using TBase::GetStrData;
  using TBase::GetStrDataN;

  vcl::Integer FieldIndex(vcl::StringView AName) const {
    vcl::Integer i = this->Structure().FindField(AName);
    VCL_ASSERT_MSG(i >= 0, u"Field not found: " + vcl::String(AName));
    return i;
  }
  vcl::Integer GetIntData(vcl::StringView AName) { return GetIntData(FieldIndex(AName)); }
  TMaybe<vcl::Integer> GetIntDataN(vcl::StringView AName) { return GetIntDataN(FieldIndex(AName)); }
  vcl::Int64 GetInt64Data(vcl::StringView AName) { return GetInt64Data(FieldIndex(AName)); }
  TMaybe<vcl::Int64> GetInt64DataN(vcl::StringView AName) { return GetInt64DataN(FieldIndex(AName)); }
  double GetFloatData(vcl::StringView AName) { return GetFloatData(FieldIndex(AName)); }
  TMaybe<double> GetFloatDataN(vcl::StringView AName) { return GetFloatDataN(FieldIndex(AName)); }
  vcl::String GetStrData(vcl::StringView AName) { return GetStrData(FieldIndex(AName)); }
  TMaybe<vcl::String> GetStrDataN(vcl::StringView AName) { return GetStrDataN(FieldIndex(AName)); }
  bool GetBoolData(vcl::StringView AName) { return GetBoolData(FieldIndex(AName)); }
  TMaybe<bool> GetBoolDataN(vcl::StringView AName) { return GetBoolDataN(FieldIndex(AName)); }
  vcl::String GetDataAsString(vcl::StringView AName) { return GetDataAsString(FieldIndex(AName)); }
  TMaybe<vcl::String> GetDataAsStringN(vcl::StringView AName) { return GetDataAsStringN(FieldIndex(AName)); }
  /// Fills AParams with one child parameter per field of the current row.
  void CreateParameters(core::TQvParameters* AParams);
};

/// A single row read by field name.
class TQvParamRowBuffer : public TQvByNameAccess<TQvRowBuffer> {
 public:
  /// Sets AParam from field AIndex by the parameter's type.
  void GetParamData(vcl::Integer AIndex, core::TQvParameter* AParam);
};

/// The current row of a multi-row buffer read by field name.
class TQvParamMultiRowsBuffer : public TQvByNameAccess<TQvMultiRowsBuffer> {};

/// A row built field by field from named values (the arguments of a statement). Its structure
/// changes only through its own appends; each append returns the new field's index.
class TQvInputRowBuffer : public TQvParamRowBuffer {
 public:
  void Reset() override {}
  bool GetCanModifyStructure() const override { return FCanModifyStructure; }
  /// Grows the row to at least ANewSize bytes (1024 at first, then twice what is needed), keeping
  /// what it holds; AClear is ignored.
  void SetBufferSize(vcl::Integer ANewSize, bool AClear) override;
  void Clear() override;
  void AssignFrom(TQvCustomRowBuffer* ARowBuffer) override;
  /// Not supported: an input buffer travels with its structure (NetSaveS).
  void NetSave(IQvTCPWriter& AWriter) override;

  virtual vcl::Integer NewIntData(vcl::StringView AName, vcl::Integer AValue);
  virtual vcl::Integer NewInt64Data(vcl::StringView AName, vcl::Int64 AValue);
  virtual vcl::Integer NewIntDataN(vcl::StringView AName, const TMaybe<vcl::Integer>& AValue);
  virtual vcl::Integer NewInt64DataN(vcl::StringView AName, const TMaybe<vcl::Int64>& AValue);
  /// ADataType: dtFloat, dtDate, dtTime or dtDateTime.
  vcl::Integer NewFloatData(vcl::StringView AName, double AValue, core::TQvDataType ADataType = core::dtFloat);
  vcl::Integer NewFloatDataN(vcl::StringView AName, const TMaybe<double>& AValue,
                             core::TQvDataType ADataType = core::dtFloat);
  vcl::Integer NewStrData(vcl::StringView AName, const vcl::String& AValue);
  vcl::Integer NewStrDataN(vcl::StringView AName, const TMaybe<vcl::String>& AValue);
  vcl::Integer NewGuidData(vcl::StringView AName, const vcl::TGUID& AValue);
  vcl::Integer NewGuidDataN(vcl::StringView AName, const TMaybe<vcl::TGUID>& AValue);
  vcl::Integer NewBoolData(vcl::StringView AName, bool AValue);
  vcl::Integer NewBoolDataN(vcl::StringView AName, const TMaybe<bool>& AValue);
  vcl::Integer NewBlobData(vcl::StringView AName, vcl::TStream& AStream);
  vcl::Integer NewBlobData(vcl::StringView AName, const vcl::TBytes& AValue);
  vcl::Integer NewBlobDataN(vcl::StringView AName, const TMaybe<vcl::TBytes>& AValue);
  vcl::Integer NewMemoData(vcl::StringView AName, vcl::TStream& AStream);
  vcl::Integer NewMemoData(vcl::StringView AName, const vcl::String& AValue);
  vcl::Integer NewMemoDataN(vcl::StringView AName, const TMaybe<vcl::String>& AValue);
  /// Appends a field for AParam by its type (dates become dtFloat, Booleans dtString).
  vcl::Integer NewFromParam(const core::TQvParameter* AParam);
  /// Appends every child of AParams in order; nothing for nullptr.
  void NewFromParams(const core::TQvParameters* AParams);
  /// Clear, then every field of ASource appended again with its value.
  void Assign(TQvInputRowBuffer& ASource);

 private:
  /// Appends a field and sizes the row for it; the caller then sets the value.
  vcl::Integer AppendField(vcl::StringView AName, core::TQvDataType AType, vcl::Integer ACapacity);

  vcl::Integer FDataSize = 0;
  bool FCanModifyStructure = false;
};

/// Many rows filled from parameter lists of one shape (the rows of a batch statement). Strings are
/// held outside the record like blobs.
class TQvBatchRowsBuffer : public TQvMultiRowsBuffer {
 public:
  TQvBatchRowsBuffer() { FLoadSaveVersion = 2; }
  uint32_t GetBlobTypesMask() const override { return 0x12002; }
  void CreateStructure(const core::TQvParameters* AParams);
  void NewRowFromParameters(const core::TQvParameters* AParams);
  /// Checks names and types of every parameter against the structure first, then stores the values.
  void FillFromParameters(const core::TQvParameters* AParams);
  /// A new row filled from AParams; a list that FillFromParameters would refuse is refused before the
  /// row is added, so the buffer stays as it was.
  void AppendRowFromParameters(const core::TQvParameters* AParams);
  TMaybe<vcl::String> GetStrDataN(vcl::Integer AIndex) override;
  void SetStrDataN(vcl::Integer AIndex, const TMaybe<vcl::String>& AValue) override;
  /// Each string field's MaxStrSize := the largest byte count in its rows.
  void UpdateMaxStrSize();
  /// Not supported: a batch buffer travels with its structure (NetSaveS).
  void NetSave(IQvTCPWriter& AWriter) override;
  /// Not supported.
  void AssignFrom(TQvCustomRowBuffer* ARowBuffer) override;

 private:
  /// Asserts that AParams has the structure's names (ignoring case) and types, in order.
  void CheckParameters(const core::TQvParameters* AParams);
  /// Writes AParams' values into the current row; the list has been checked.
  void StoreParameters(const core::TQvParameters* AParams);
};

/// Row buffers and parameters.
class CFxBufferFunc {
 public:
  CFxBufferFunc() = delete;
  /// Sets AParam from field AIndex of the current row by the parameter's type; only the value part
  /// travels (a null field gives its stored value).
  static void GetParam(TQvCustomRowBuffer* ARowBuffer, vcl::Integer AIndex, core::TQvParameter* AParam);
  /// Clears AParams and adds one child per field, typed and named as the field.
  static void CreateParametersFromRowBuffer(TQvCustomRowBuffer* ARowBuffer, core::TQvParameters* AParams);
};

template <class TBase>
void TQvByNameAccess<TBase>::CreateParameters(core::TQvParameters* AParams) {
  VCL_ASSERT(AParams);
  CFxBufferFunc::CreateParametersFromRowBuffer(this, AParams);
}

}  // namespace backend
