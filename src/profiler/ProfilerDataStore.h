// The profiler's data store: every enter and exit event of every profiled method as a compact
// record in one event stream (a temporary file, or memory when none can be made), and the method
// table that turns the records' 32-bit identifiers back into area, class, method and thread.
//
//   auto store = vcl::New<TQvProfilerDataStore>();
//   store->Init();
//   store->Open();
//   uint32_t id = store->GetMethodID(u"BO", u"TX", u"Save", thread);
//   store->EnterProc(id, thread, counter, nullptr);      // 14 bytes: tag, id, counter, no data
//   store->Export(output, ogbAreaClassMethod);            // replays into output, then empties
//
// Event stream (little-endian, no header): tag 1 end of data (written by Export); tag 2 enter and
// 3 exit, each followed by the identifier (4 bytes), the counter (8 bytes, signed) and a method-data
// tag: 4 no method data, 5 the stored form of the method data follows.
//
// Threads: any thread may record. GetMethodID is serialised by the method table's lock, the writing
// of one record by the store's lock; the two are never held together. Export must run while no
// events are recorded. After Dispose every event is dropped and nothing touches the stream.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/Streams.h"
#include "profiler/Profiler.h"
#include "runtime/QvDisposable.h"

namespace profiler {

class TQRLWriteBufferedStream;

/// Method data: name/value pairs describing one call, immutable once built.
class TQvMethodData : public vcl::TInterfacedObject, public IQvProfilerStream, public IQvMethodData {
  VCL_CLASS(TQvMethodData, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvProfilerStream, IQvMethodData)
 public:
  static constexpr TQvProfilerDataVersion DataVersion = 1;

  TQvMethodData() = default;
  /// The line name + "=" + text of value i for each name i. Values: 32- and 64-bit integers as
  /// signed decimal, Boolean as "0"/"1", strings as their text; any other kind raises
  /// EAssertionFailed whose message is the kind's number. Raises EArgumentException when fewer
  /// values than names are given; values beyond the names are ignored.
  static vcl::IPtr<IQvMethodData> New(std::span<const vcl::String> ANames, std::span<const vcl::TVarRec> AValues);

  vcl::String GetText() override;
  int32_t GetCount() override { return static_cast<int32_t>(FValues.size()); }
  /// Raises EStringListError for an index outside the pairs.
  vcl::String GetName(int32_t AIndex) override;
  vcl::String GetValue(int32_t AIndex) override;

  /// Version 1, the count, then name and value of each pair in the UTF-16 string form.
  void WriteToStream(vcl::TStream& AStream) override;
  /// Adds the stored pairs to those present. Raises EReadError when the count exceeds what the
  /// remaining bytes can hold.
  void ReadFromStream(vcl::TStream& AStream) override;

 private:
  const vcl::String& Line(int32_t AIndex);
  std::vector<vcl::String> FValues;
};

/// The method table: method key to identifier, identifier to call data.
class TQvMethodHashList {
 public:
  /// The identifier of the method: the CRC of its key, or, when that identifier already belongs to
  /// another method, the next free one, so that no two methods share an identifier.
  uint32_t GetMethodID(const vcl::String& AArea, const vcl::String& AClass, const vcl::String& AMethod,
                       uint32_t AThreadID);
  /// The call data of AMethodID; raises EProfiler "Cannot find method!" for an unknown identifier.
  vcl::IPtr<IQvProfilerMathodCallData> GetCallData(uint32_t AMethodID);
  void Clear();
  int32_t GetCount();
  vcl::IPtr<IQvProfilerMathodCallData> GetItem(int32_t AIndex);

 private:
  std::mutex FCriticalSection;
  std::unordered_map<vcl::String, uint32_t> FHashList;                                 // key -> identifier
  std::unordered_map<uint32_t, vcl::IPtr<IQvProfilerMathodCallData>> FReverseHashList;  // identifier -> data
  std::vector<vcl::IPtr<IQvProfilerMathodCallData>> FData;                              // in order of first use
};

class TQvProfilerDataStore : public vcl::TInterfacedObject,
                             public qrl::IQvDisposable,
                             public IQvExportStatistics,
                             public IQvProfilerDataStoreInternals,
                             public IQvProfilerDataStore {
  VCL_CLASS(TQvProfilerDataStore, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qrl::IQvDisposable, IQvExportStatistics, IQvProfilerDataStoreInternals,
                 IQvProfilerDataStore)
 public:
  TQvProfilerDataStore() = default;
  ~TQvProfilerDataStore() override;

  /// Creates a new, empty method table.
  void Init() override;
  /// Creates the event stream unless there is one. Does nothing after Dispose.
  void Open() override;
  /// Empties the event stream and the method table.
  void Clear() override;
  /// Frees the event stream and deletes its temporary file (errors of the deletion are ignored).
  /// Events arriving afterwards are dropped. Calling it again is harmless.
  void Dispose() override;

  uint32_t GetMethodID(const vcl::String& AArea, const vcl::String& AClass, const vcl::String& AMethod,
                       uint32_t AThreadID) override;
  /// Writes one record (tag 2) under the store's lock. An event before Open or after Dispose is
  /// dropped. A failing write (a full disk) passes on; the lock is released, and the event stream is
  /// cut back to its last whole record, so that what follows is read back in step: the records the
  /// write buffer held when the write failed are lost with it.
  void EnterProc(uint32_t AMethodID, uint32_t AThreadID, int64_t APerfCntr, const vcl::IPtr<IQvMethodData>& AMD) override;
  /// As EnterProc with the tag 3.
  void ExitProc(uint32_t AMethodID, uint32_t AThreadID, int64_t APerfCntr, const vcl::IPtr<IQvMethodData>& AMD) override;
  /// Replays the whole stream into ADestination (an IQvProfilerOutputExport), then ends it with
  /// End. Raises EProfiler "Cannot find method!", "Data nejsou konzistentní." or "Profiler stream:
  /// Unexpected TransmitTag ..." for records it cannot read, EReadError for a stream that ends
  /// early. Successful or not, the store is empty afterwards. Without a stream only End is given.
  void Export(const vcl::IPtr<vcl::IInterface>& ADestination, TQvOutputGroupBy AGroupBy) override;

  /// The temporary file's name; empty while the events go to memory.
  vcl::String TempFileName() const { return FTempFileName; }
  /// The method table.
  TQvMethodHashList& MethodsList() { return *FMethodsList; }

 protected:
  /// The new event stream: a write-buffered stream over a new temporary file, or a memory stream
  /// when no temporary file can be made.
  virtual std::unique_ptr<vcl::TStream> CreateStream();

 private:
  void WriteRecord(uint8_t ATag, uint32_t AMethodID, int64_t APerfCntr, const vcl::IPtr<IQvMethodData>& AMD);
  void Replay(vcl::TStream& AStream, IQvProfilerOutputExport& AOutput);

  std::unique_ptr<TQvMethodHashList> FMethodsList = std::make_unique<TQvMethodHashList>();
  std::unique_ptr<vcl::TStream> FStream;
  // FStream when it is the write-buffered stream over the temporary file, else null.
  TQRLWriteBufferedStream* FBuffered = nullptr;
  // The bytes of the records written since the stream was last emptied.
  vcl::Int64 FWritten = 0;
  std::mutex FCriticalSection;
  vcl::IPtr<IQvProfilerOutputExport> FProfilerOutput;
  vcl::String FTempFileName;
  bool FDisposed = false;
};

}  // namespace profiler
