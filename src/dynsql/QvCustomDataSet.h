// The storage layer of every business dataset: how a record buffer is laid out, how field access
// reads and writes values in it (dates clamped to day 1, data fields never null), where a buffer keeps
// its bookmark and bookmark flag, how calculated fields are stored and compared, how blob values are
// cached per buffer and streamed, how a detail follows a master (TQvMasterDataLink), how parameter
// lists and record buffers convert into each other, and the error class of the business datasets.
//
// Record buffer (offsets from its start):
//   [0, RecordSize)                    data fields in field order, each DataSize native bytes, no flags
//   [RecordSize, +CalcFieldsSize)      calculated and lookup fields: a value-present byte and the value
//   [BlobCacheOfs, +8 x BlobFieldCount) one cached stream per blob field (nullptr until first used)
//   [RecInfoOfs, +16)                  record information; byte 8 is the bookmark flag
//   [BookmarkOfs, +BookmarkSize)       the record's bookmark
//
//   class TMyRows : public dynsql::TQvCustomDataSet { ... GetRow, InternalOpen, GetRecord ... };
//
// The class holds no rows: descendants say where rows come from. Not thread-safe.
#pragma once

#include <memory>
#include <vector>

#include "base/Streams.h"
#include "core/Params.h"
#include "datasets/DBLinks.h"
#include "memdata/CommonDataSet.h"
#include "profiler/Profiler.h"
#include "runtime/QvLogs.h"
#include "ui/Forms.h"

namespace dynsql {

/// An error of a business dataset with the code of the failure behind it (0 when none).
class EQvDatabaseError : public vcl::EDatabaseError {
 public:
  EQvDatabaseError(const vcl::String& AMessage, vcl::Integer AErrorCode)
      : vcl::EDatabaseError(AMessage), FErrorCode(AErrorCode) {}
  vcl::String ClassName() const override { return u"EQvDatabaseError"; }
  /// The code of the failure (a QvError's code), 0 for none.
  vcl::Integer ErrorCode() const noexcept { return FErrorCode; }

 private:
  vcl::Integer FErrorCode;
};

/// An object that holds the profiler of its methods.
struct IQvProfilerProperty : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B38A2E26-B861-4644-9043-7E4620D6FEA6}");
  /// The profiler in use; nullptr when none.
  virtual vcl::IPtr<profiler::IQvProfiler> GetProfiler() = 0;
  /// Replaces the profiler (nullptr: none, asked again on the next GetProfiler).
  virtual void SetProfiler(const vcl::IPtr<profiler::IQvProfiler>& AValue) = 0;

 protected:
  ~IQvProfilerProperty() = default;
};

/// A form that hands out another form as the parent of the messages of its datasets.
struct IQvParentFormProvider {
  /// The form to use; ARecursive asks the provider to follow its own parents.
  virtual vcl::TCustomForm* ProvideParentForm(bool ARecursive) = 0;

 protected:
  ~IQvParentFormProvider() = default;
};

class TQvCustomDataSet;

/// The link of a detail business dataset to its master's data source: it remembers the master's
/// values of MasterFields and refreshes the detail when they change.
class TQvMasterDataLink : public vcl::TDetailDataLink {
  VCL_CLASS(TQvMasterDataLink, vcl::TDetailDataLink)
 public:
  /// A link for the detail ADataSet (not owned; the detail owns the link).
  explicit TQvMasterDataLink(TQvCustomDataSet* ADataSet);
  ~TQvMasterDataLink() override;

  /// Clears AParams and, when the master dataset is open, adds one parameter per name of the
  /// detail's MasterFields with the master field's current value; a name of no master field raises
  /// the dataset layer's field-not-found error.
  void ReadMasterValues(core::TQvParameters& AParams) const;
  /// The master values last seen.
  const core::TQvParameters& MasterValues() const noexcept { return *FMasterFields; }

 protected:
  /// Remembers the master values (detail with MasterFields, open), then refreshes an open detail.
  void ActiveChanged() override;
  /// The detail's CheckBrowseMode while it is open.
  void CheckBrowseMode() override;
  /// Refreshes the detail when the master values changed (or the master is an object dataset
  /// re-reading its current item) and the master has records.
  void RecordChanged(vcl::TField* AField) override;
  vcl::TDataSet* GetDetailDataSet() const override;

 private:
  /// Refreshes the detail; a refresh that fails gives the master values back to ABefore (those of
  /// the rows the detail still shows).
  void FollowMaster(const core::TQvParameters& ABefore);

  TQvCustomDataSet* FDataSet;
  std::unique_ptr<core::TQvParameters> FMasterFields;
};

/// A stream over a blob field's value in the record buffer that field access uses; the value lives
/// in the buffer's cached stream of that field.
class TQvBlobStream : public vcl::TDataSetBlobStream {
  VCL_CLASS(TQvBlobStream, vcl::TDataSetBlobStream)
 public:
  /// A stream over AField (a blob field of a TQvCustomDataSet) in AMode. A mode that writes needs the
  /// dataset in dsEdit or dsInsert ("Dataset not in edit or insert mode") and a field that is not
  /// read-only ("Field '<name>' cannot be modified"). In dsFilter raises "Cannot access field
  /// '<name>' in a filter"; bmWrite starts with the value emptied. Without a record buffer the
  /// stream is closed: it reads nothing and writes nothing.
  TQvBlobStream(vcl::TField* AField, vcl::TBlobStreamMode AMode);
  /// A modified value is handed back: the dataset's BlobModified, then deFieldChange; an error there
  /// goes to the application's exception handler.
  ~TQvBlobStream() override;

  /// Reads from the position; bmWrite raises "Field '<name>' cannot be read".
  vcl::Integer Read(void* ABuffer, vcl::Integer ACount) override;
  /// Writes at the position; bmRead raises "Field '<name>' cannot be modified".
  vcl::Integer Write(const void* ABuffer, vcl::Integer ACount) override;
  /// Moves the position (from the start, the position or the end); answers it.
  vcl::Int64 Seek(vcl::Int64 AOffset, vcl::TSeekOrigin AOrigin) override;
  vcl::Int64 Size() override;
  /// Cuts the value at the position; bmRead raises "Field '<name>' cannot be modified".
  void Truncate();

 private:
  friend class TQvCustomDataSet;
  vcl::TStream* Cache() const;

  vcl::TField* FField;
  TQvCustomDataSet* FDataSet;
  vcl::Integer FFieldNo;
  bool FModified = false;
  vcl::Int64 FPosition = 0;
};

class TQvCustomDataSet : public cmpl::TQvCommonDataSet, public IQvProfilerProperty {
  VCL_CLASS(TQvCustomDataSet, cmpl::TQvCommonDataSet)
 public:
  explicit TQvCustomDataSet(vcl::TComponent* AOwner = nullptr);
  ~TQvCustomDataSet() override;

  using cmpl::TQvCommonDataSet::GetFieldData;
  using cmpl::TQvCommonDataSet::SetFieldData;

  /// The parameter row that carries the current record's values.
  virtual core::TQvParameters& GetRow() = 0;
  core::TQvParameters& Row() { return GetRow(); }

  /// The master's fields the detail follows, separated by ";", ",", blanks or line ends.
  const vcl::String& MasterFields() const noexcept { return FMasterFields; }
  /// Only while closed (the dataset layer's error otherwise).
  void WriteMasterFields(const vcl::String& AValue);
  /// The master's data source (nullptr for none).
  vcl::TDataSource* MasterSource() const { return FMasterLink->DataSource(); }
  void SetMasterSource(vcl::TDataSource* AValue) { WriteMasterSource(AValue); }
  /// The master link's data source.
  vcl::TDataSource* GetDataSource() const override { return FMasterLink->DataSource(); }
  TQvMasterDataLink& MasterLink() noexcept { return *FMasterLink; }

  /// An object the owner attaches; neither owned nor used here.
  vcl::TObject* DataPointer() const noexcept { return FDataPointer; }
  void SetDataPointer(vcl::TObject* AValue) noexcept { FDataPointer = AValue; }
  /// Parameters for a descendant's row source; assigning copies.
  core::TQvParameters& DataParams() noexcept { return *FDataParams; }
  void SetDataParams(const core::TQvParameters& AValue) { WriteDataParams(AValue); }
  /// Whether a descendant reads each field from its row on demand (false by default).
  bool DirectFieldReading() const noexcept { return FDirectFieldReading; }
  void SetDirectFieldReading(bool AValue) noexcept { FDirectFieldReading = AValue; }

  /// Builds (true) or frees (false) the record layout. BookmarkSize must be set before building.
  /// A data area above 65535 bytes raises EQvDataSetException "Byla překročena max. velikost
  /// alokované paměti pro řádek dat"; so does a whole buffer whose offsets pass 16 bits.
  void InitRecordLayout(bool ABuild);
  /// The buffer's fields into the same-named parameters of AParams (blobs only with AWithBlobs, into
  /// raw or memo parameters).
  void BufferToParameters(core::TQvParameters& AParams, vcl::TRecordBuffer ABuffer, bool AWithBlobs);
  /// The same-named parameters of AParams into the buffer's fields. With ADetectChanges (taken from
  /// the outermost of nested calls) a field whose value differs fires its OnChange after the write.
  void ParametersToBuffer(const core::TQvParameters& AParams, vcl::TRecordBuffer ABuffer, bool AWithBlobs,
                          bool ADetectChanges);
  /// The cached stream of a blob field in ABuffer, made empty on first use; owned by the buffer.
  vcl::TStream& GetBlobCacheStream(const vcl::TField* AField, vcl::TRecordBuffer ABuffer);
  /// Frees the cached blob streams of ABuffer.
  void ClearBlobCache(vcl::TRecordBuffer ABuffer);
  /// False when Filtered is on and OnFilterRecord rejects the active record.
  bool IsRecordAccepted();
  /// The active record's buffer (nullptr when none) and the buffer being calculated.
  vcl::TRecordBuffer ActiveRecordBuffer() const { return ActiveBuffer(); }
  vcl::TRecordBuffer CalcRecordBuffer() const { return CalcBuffer(); }

  /// Offsets of the layout (valid while it is built).
  vcl::Integer RecordDataSize() const noexcept { return FRecordSize; }
  vcl::Integer BlobCacheOfs() const noexcept { return FBlobCacheOfs; }
  vcl::Integer RecInfoOfs() const noexcept { return FRecInfoOfs; }
  vcl::Integer BookmarkOfs() const noexcept { return FBookmarkOfs; }
  vcl::Integer RecBufSize() const noexcept { return FRecBufSize; }

  /// The profiler's EnterProc/ExitProc with the class name and AMethod, when there is a profiler.
  void ProfilerEnter(const vcl::String& AMethod);
  void ProfilerExit(const vcl::String& AMethod);
  /// ProfilerEnter(AMethod) when made and the matching exit when it ends. The exit does not touch
  /// the dataset, which a handler run inside may have freed (its form closed for good).
  class TProfiledSection {
   public:
    TProfiledSection(TQvCustomDataSet& ADataSet, vcl::String AMethod);
    ~TProfiledSection();
    TProfiledSection(const TProfiledSection&) = delete;
    TProfiledSection& operator=(const TProfiledSection&) = delete;

   private:
    vcl::IPtr<profiler::IQvProfiler> FProfiler;
    vcl::String FClassName, FMethod;
  };
  /// Writes "<class>(<name>).<method>" (llLeave) or "<class>(<name>).<method> <text> " (other
  /// levels) to the dataset log when it is active.
  void LogMethod(qrl::TQvFineLogLevel ALevel, const vcl::String& AMethod, const vcl::String& AText);
  /// Raises EQvDatabaseError: "<name>: <message>" when AComponent has a name, else AMessage.
  [[noreturn]] static void RaiseDatabaseError(const vcl::String& AMessage, const vcl::TComponent* AComponent,
                                              vcl::Integer AErrorCode);

  /// The dataset area's profiler of the process context, taken once; nullptr when there is none.
  vcl::IPtr<profiler::IQvProfiler> GetProfiler() override;
  void SetProfiler(const vcl::IPtr<profiler::IQvProfiler>& AValue) override { FProfiler = AValue; }

  /// True while an object dataset re-reads its current item: its details follow even when the
  /// master values stayed. False here.
  virtual bool RefreshCurrentItemModeActive() const { return false; }

  /// The form that owns the dataset's messages: from the owner, else from the master source's owner.
  virtual vcl::TCustomForm* GetParentForm();

  bool GetFieldData(const vcl::TField* AField, void* ABuffer) override;
  void SetFieldData(vcl::TField* AField, const void* ABuffer) override;
  std::unique_ptr<vcl::TStream> CreateBlobStream(vcl::TField* AField, vcl::TBlobStreamMode AMode) override;
  void CloseBlob(vcl::TField*) override {}

  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

  /// The unit's dataset log (the "DataSet" log); nullptr before the unit is initialised.
  static qrl::TQvCustomLog* DataSetLog();
  /// Makes the dataset log; the module's unit list runs it at load.
  static void InitializeUnit();
  /// Frees it; run at unload.
  static void FinalizeUnit();

 protected:
  /// The buffer field access uses in the current state; false when there is none.
  virtual bool GetAccessBuffer(vcl::TRecordBuffer& ABuffer);
  /// Hears that a data field or a blob was written in dsEdit, dsInsert or dsSetKey; nothing here.
  virtual void FieldDataChanged(vcl::TField* AField, vcl::TRecordBuffer ABuffer) {}
  /// Hears that a blob stream modified AField's value; nothing here (the object datasets write it
  /// back to the row's object).
  virtual void BlobModified(vcl::TField* AField) {}
  /// Sets the master source; a source already linked to this dataset raises "Circular datalinks are
  /// not allowed".
  virtual void WriteMasterSource(vcl::TDataSource* AValue);
  virtual void WriteDataParams(const core::TQvParameters& AValue);
  /// OnFilterRecord for ABuffer in dsFilter; true when not filtered or no handler. A raising handler
  /// goes to the application's exception handler.
  virtual bool FilterRecord(vcl::TRecordBuffer ABuffer);
  /// Runs before a data field's bytes are copied out of the buffer at AData.
  virtual void PrepareFieldData(const vcl::TField* AField, vcl::Byte* AData);
  /// Places the bookmark after the record information and sets the buffer size.
  virtual void CalcRecBufSize();

  vcl::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(vcl::TRecordBuffer& ABuffer) override;
  void InitRecord(vcl::TRecordBuffer ABuffer) override;
  void InternalInitRecord(vcl::TRecordBuffer ABuffer) override;
  void ClearCalcFields(vcl::TRecordBuffer ABuffer) override;
  vcl::Integer GetRecordSize() override { return FRecordSize; }
  void GetBookmarkData(vcl::TRecordBuffer ABuffer, void* AData) override;
  void SetBookmarkData(vcl::TRecordBuffer ABuffer, const void* AData) override;
  using cmpl::TQvCommonDataSet::GetBookmarkData;
  using cmpl::TQvCommonDataSet::SetBookmarkData;
  vcl::TBookmarkFlag GetBookmarkFlag(vcl::TRecordBuffer ABuffer) override;
  void SetBookmarkFlag(vcl::TRecordBuffer ABuffer, vcl::TBookmarkFlag AValue) override;
  void InternalSetToRecord(vcl::TRecordBuffer ABuffer) override;
  /// Close, then Open: a refresh rebuilds every row.
  void InternalRefresh() override;
  /// Stores ABuffer as a new record: InternalAddRecordItem; nothing here.
  void InternalAddRecord(vcl::TRecordBuffer ABuffer, bool AAppend) override { InternalAddRecordItem(ABuffer, AAppend); }
  virtual void InternalAddRecordItem(vcl::TRecordBuffer ABuffer, bool AAppend) {}
  /// The current exception goes to the application's exception handler.
  void InternalHandleException() override;

  /// The buffer in state dsFilter.
  vcl::TRecordBuffer FFilterBuffer = nullptr;
  /// Raises the layout's size error.
  [[noreturn]] static void RaiseRecordTooBig();

 private:
  friend class TQvBlobStream;
  friend class TQvMasterDataLink;

  vcl::Byte* BlobSlot(const vcl::TField* AField, vcl::TRecordBuffer ABuffer);
  vcl::Integer FieldOffset(const vcl::TField* AField) const;

  std::unique_ptr<TQvMasterDataLink> FMasterLink;
  vcl::String FMasterFields;
  vcl::TObject* FDataPointer = nullptr;
  vcl::Integer FRecordSize = 0;
  vcl::Integer FBookmarkOfs = 0;
  vcl::Integer FRecInfoOfs = 0;
  vcl::Integer FBlobCacheOfs = 0;
  vcl::Integer FRecBufSize = 0;
  std::vector<int32_t> FOffsets;
  // The Row's parameter of each field (nullptr: none), and the Row's members they were taken from.
  std::vector<core::TQvParameter*> FRowParams;
  core::TQvMembersStamp FRowParamsStamp;
  bool FLayoutBuilt = false;
  std::unique_ptr<core::TQvParameters> FDataParams;
  bool FDirectFieldReading = false;
  std::vector<vcl::Byte> FOldCalcFieldsBuffer;
  vcl::Integer FRecursionCnt = 0;
  bool FWithChangeFields = false;
  vcl::IPtr<profiler::IQvProfiler> FProfiler;
};

/// A new parameter of the data type that serves AFieldType, named AName; nullptr for a field type
/// without one (ftWideString gives dtString, ftWideMemo dtMemo, ftLargeint dtInt64).
std::unique_ptr<core::TQvParameter> NewParameterForFieldType(vcl::TFieldType AFieldType, vcl::StringView AName);
/// A new parameter named after AField holding its current value; nullptr for a type without one.
std::unique_ptr<core::TQvParameter> FieldToParameter(vcl::TField& AField);
/// AField's native bytes at AData into AParam (a blob field: its value through a stream into a raw or
/// memo parameter). Nothing for a nil parameter or nil data. ftString is not supported
/// (EAssertionFailed).
void FieldDataToParameter(core::TQvParameter* AParam, vcl::TField& AField, const vcl::Byte* AData);
/// AParam's value into AField's native bytes at AData. Nothing for a nil parameter or nil data. A
/// number beyond a small integer or word field raises the field's range error (EDatabaseError).
void ParameterToFieldData(const core::TQvParameter* AParam, const vcl::TField& AField, vcl::Byte* AData);

}  // namespace dynsql
