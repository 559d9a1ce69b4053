// The profiler's shared vocabulary and the area profiler.
//
// Profiled code takes the profiler of its area and brackets a measured call:
//
//   profiler->EnterProc(u"TQvThing", u"Save", nullptr);
//   ...
//   profiler->ExitProc(u"TQvThing", u"Save", nullptr);
//
// The area profiler (TQvProfiler) adds its area name and hands the event to its controller, which
// stamps it with the thread and the performance counter and writes it into the data store's event
// stream (ProfilerDataStore.h). The stream is later replayed into outputs (CustomProfilerOutput.h
// and its descendants) that build per-method statistics (ProfilerMethodStatistics.h), which the
// profile file stores (ProfilerOutputStatistics.h).
//
// This unit holds the exceptions, the enumerations, the data-version check, the method identifier
// and every interface the profiler's units share.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "profiler/ProfilerTexts.h"

namespace vcl {
class TStream;
}

namespace profiler {

/// Every failure the profiler reports itself.
class EProfiler : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EProfiler"; }
};
/// Stored profiler data carry a version the reader does not accept.
VCL_DECLARE_EXCEPTION(EProfilerDataVersion, EProfiler);

/// The version number every stored profiler object writes first.
using TQvProfilerDataVersion = uint8_t;

/// The key by which calls are gathered into one statistic; the thread always belongs to the key.
enum TQvOutputGroupBy : uint8_t { ogbAreaClassMethod = 0, ogbAreaMethod = 1, ogbArea = 2 };

/// The column a method list is sorted by.
enum TQvSortField : uint8_t {
  sfUnknown = 0,
  sfMethod,
  sfWithChildren,
  sfWithoutChildren,
  sfNumberOfCalls,
  sfMinCall,
  sfMaxCall,
  sfAvgCall,
  sfThread
};

enum TQvSortOrder : uint8_t { soAscending = 0, soDescending = 1 };

/// The text of stored data that no reader accepts.

/// Class operations shared by the profiler's units.
class CFxProfilerFunc {
 public:
  /// Returns when AReadDataVersion is neither 0 nor greater than ACurrentDataVersion; otherwise
  /// raises EProfilerDataVersion "Data nejsou konzistentní.". Every reader of stored profiler data
  /// calls it right after reading the version byte.
  static void CheckDataVersion(TQvProfilerDataVersion AReadDataVersion, TQvProfilerDataVersion ACurrentDataVersion);

  /// The 32-bit identifier of a method key: a CRC (polynomial 04C11DB7, not reflected, no final XOR,
  /// initial register C704DD7B) over the key's UTF-16LE bytes. "abc" gives A6E8C2EF. Different keys
  /// may give the same identifier; callers that must keep them apart compare the keys.
  static uint32_t MethodHash(vcl::StringView AKey) noexcept;

  /// The method key: the unsigned decimal thread identifier followed directly by the parts
  /// (1234, "BO", "TX", "Save" give "1234BOTXSave").
  static vcl::String MethodKey(uint32_t AThreadID, vcl::StringView AArea, vcl::StringView AClass,
                               vcl::StringView AMethod);
};

// ---- Method data and stored objects

/// Name/value pairs describing one call (for example the parameters of a command); immutable.
struct IQvMethodData : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{DC88263E-C21D-4A81-A95E-A994BDC3FF73}");
  /// Every pair as "name=value", each followed by CR LF.
  virtual vcl::String GetText() = 0;
  /// The number of pairs.
  virtual int32_t GetCount() = 0;
  /// The name of pair AIndex (0-based): the part of its line before the first "=".
  virtual vcl::String GetName(int32_t AIndex) = 0;
  /// The value of pair AIndex: the part of its line after the first "=".
  virtual vcl::String GetValue(int32_t AIndex) = 0;

 protected:
  ~IQvMethodData() = default;
};

/// An object with a stored form that begins with its one-byte data version.
struct IQvProfilerStream : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8AC5D86A-6C1D-4F02-B609-2BC4D12C96F8}");
  /// Writes the stored form; raises the stream's write error when a write falls short.
  virtual void WriteToStream(vcl::TStream& AStream) = 0;
  /// Reads a stored form; raises EProfilerDataVersion for a version it does not accept, EProfiler
  /// for inconsistent data and EReadError when the data end early. Lengths and counts are checked
  /// against the bytes left before anything is allocated.
  virtual void ReadFromStream(vcl::TStream& AStream) = 0;

 protected:
  ~IQvProfilerStream() = default;
};

/// One profiled method on one thread: area, class, method and thread.
struct IQvProfilerMathodCallData : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{372BAB03-B18A-426F-9CFF-37B2F4E5A337}");
  virtual vcl::String GetArea() = 0;
  virtual vcl::String GetClass() = 0;
  virtual vcl::String GetMethod() = 0;
  virtual uint32_t GetThreadID() = 0;
  /// The identifier CRC of the key of AGroupBy (GetKey). Raises EAssertionFailed for another value.
  virtual uint32_t GetHash(TQvOutputGroupBy AGroupBy) = 0;
  /// The identity of the call data under AGroupBy: the thread, then area, class and method
  /// (ogbAreaClassMethod), area and method (ogbAreaMethod) or the area alone (ogbArea), each part
  /// with its length. Two call data fall into one statistic exactly when their keys are equal,
  /// whatever their hashes (which may collide).
  virtual vcl::String GetKey(TQvOutputGroupBy AGroupBy) = 0;

 protected:
  ~IQvProfilerMathodCallData() = default;
};

struct IQvMethodsList;
struct IQvProfilerArea;

/// The statistic of the calls of one method (or of one group of methods under a coarser key).
struct IQvMethodStatistics : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{74C46D71-5F98-4A8A-9D6B-2507B8A321C3}");
  virtual uint32_t GetHash() = 0;
  /// The text the viewer shows for the method; a failure while building it becomes the text.
  virtual vcl::String GetDisplayMethod() = 0;
  virtual int32_t GetNumberOfCalls() = 0;
  virtual vcl::String GetNumberOfCallsText() = 0;
  /// The time of all calls, children included, in counter ticks.
  virtual int64_t GetWithChildren() = 0;
  virtual vcl::String GetWithChildrenText() = 0;
  virtual int64_t GetWithoutChildren() = 0;
  virtual vcl::String GetWithoutChildrenText() = 0;
  /// The shortest call in ticks; -1 while there is none.
  virtual int64_t GetMinCall() = 0;
  virtual vcl::String GetMinCallText() = 0;
  virtual int64_t GetMaxCall() = 0;
  virtual vcl::String GetMaxCallText() = 0;
  virtual vcl::String GetAvgCallText() = 0;
  virtual vcl::IPtr<IQvMethodsList> GetChildrenCalls() = 0;
  /// A new list of the statistics of the owner that call this one.
  virtual vcl::IPtr<IQvMethodsList> GetCallers() = 0;
  virtual vcl::IPtr<IQvProfilerMathodCallData> GetHashedData() = 0;
  /// The area object of the method's area, from the profiler service of the owner's context.
  virtual vcl::IPtr<IQvProfilerArea> GetArea() = 0;
  virtual TQvOutputGroupBy GetGroupBy() = 0;

 protected:
  ~IQvMethodStatistics() = default;
};

/// Operations by which outputs accumulate statistics.
struct IQvMethodStatisticsInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D645649D-C568-4F18-AD40-5207461AF997}");
  /// Counts one call of AChild made from this method.
  virtual void AddChildCall(const vcl::IPtr<IQvMethodStatistics>& AChild, int64_t ATime) = 0;
  /// Merges AStatistics into the child of its key under AGroupBy, counting its time as children time.
  virtual void MergeChild(const vcl::IPtr<IQvMethodStatistics>& AStatistics, TQvOutputGroupBy AGroupBy) = 0;
  /// Counts one call of ATime ticks.
  virtual void AddCall(int64_t ATime, const vcl::IPtr<IQvMethodData>& AEnterMD,
                       const vcl::IPtr<IQvMethodData>& AExitMD) = 0;
  /// Adds the calls, the time and the extremes of AStatistics (not its children).
  virtual void Merge(const vcl::IPtr<IQvMethodStatistics>& AStatistics) = 0;
  /// MergeChild of every child of AStatistics.
  virtual void MergeChildren(const vcl::IPtr<IQvMethodStatistics>& AStatistics, TQvOutputGroupBy AGroupBy) = 0;

 protected:
  ~IQvMethodStatisticsInternals() = default;
};

/// A list of method statistics with one view per thread, sorted by any column.
struct IQvMethodsList : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{93BFE767-8466-4EA2-9000-E90F5966F707}");
  /// The number of statistics in the selected view.
  virtual int32_t GetCount() = 0;
  /// The statistic at position AIndex of the selected view.
  virtual vcl::IPtr<IQvMethodStatistics> GetItem(int32_t AIndex) = 0;
  /// Sorts by AField; the same field again flips the order.
  virtual void SortBy(TQvSortField AField) = 0;
  /// Sets field (low byte) and order (high byte), then sorts.
  virtual void SetSort(uint16_t ASort) = 0;
  virtual uint16_t GetSort() = 0;
  /// Selects view AIndex of GetKeys, then sorts it.
  virtual void SetSelectKeys(int32_t AIndex) = 0;
  virtual int32_t GetSelectKeys() = 0;
  /// The names of the views ("All thread", then "Thread_<id>" in text order); a view's position
  /// is its index for SetSelectKeys.
  virtual std::vector<vcl::String> GetKeys() = 0;

 protected:
  ~IQvMethodsList() = default;
};

struct IQvMethodsListInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{ED582A1D-7C18-4F57-B1B3-9ED57A8AB5C3}");
  /// Appends AItem. Raises EProfiler "Profiling data consistency error." when a statistic of the
  /// same key is there already.
  virtual void Add(const vcl::IPtr<IQvMethodStatistics>& AItem) = 0;
  /// The first statistic added with the hash AHash, or null.
  virtual vcl::IPtr<IQvMethodStatistics> Find(uint32_t AHash) = 0;
  /// The statistic whose key (its call data's GetKey under its grouping) is AKey, or null.
  virtual vcl::IPtr<IQvMethodStatistics> FindKey(const vcl::String& AKey) = 0;

 protected:
  ~IQvMethodsListInternals() = default;
};

// ---- Outputs

struct IQvProfilerOutput : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{77F3C1FD-7E08-432A-A7FC-8514B214A991}");
  /// Sets the counter ticks per second; raises EAssertionFailed for 0 or less.
  virtual void Init(int64_t APerformanceFrequency) = 0;
  virtual int64_t GetPerformanceFrequency() = 0;

 protected:
  ~IQvProfilerOutput() = default;
};

/// The destination of a replayed event stream.
struct IQvProfilerOutputExport : virtual IQvProfilerOutput {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{59730025-8DB9-4840-8928-8E1CCAD7CFFE}");
  virtual void EnterProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                         const vcl::IPtr<IQvMethodData>& AMD) = 0;
  virtual void ExitProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                        const vcl::IPtr<IQvMethodData>& AMD) = 0;
  /// The end of the replayed data.
  virtual void End() = 0;

 protected:
  ~IQvProfilerOutputExport() = default;
};

/// One open call on a thread's call stack.
struct IQvStackRecord : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{1A3CBED5-871E-46DF-B851-9124516C2955}");
  virtual vcl::IPtr<IQvProfilerMathodCallData> GetHashedData() = 0;
  /// The counter of the enter event.
  virtual int64_t GetPerfCntr() = 0;
  /// The enter event's method data.
  virtual vcl::IPtr<IQvMethodData> GetMD() = 0;

 protected:
  ~IQvStackRecord() = default;
};

struct IQvProfilerOutputExportStatistics : virtual IQvProfilerOutputExport {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{55524A40-75B8-4F8F-9507-8535E1CB0A8F}");
  /// Adds a statistic for ACallData's key under AGroupBy unless there is one.
  virtual void EnsureMethod(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, TQvOutputGroupBy AGroupBy) = 0;
  /// Counts one completed call and, with a parent, the parent's child call.
  virtual void AddCall(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, TQvOutputGroupBy AGroupBy,
                       const vcl::IPtr<IQvStackRecord>& AParent, int64_t ATime,
                       const vcl::IPtr<IQvMethodData>& AEnterMD, const vcl::IPtr<IQvMethodData>& AExitMD) = 0;
  virtual void MergeStatistics(const vcl::IPtr<IQvMethodStatistics>& AStatistics, TQvOutputGroupBy AGroupBy) = 0;
  virtual vcl::IPtr<IQvMethodStatistics> NewMethodStatistics(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData,
                                                             TQvOutputGroupBy AGroupBy) = 0;

 protected:
  ~IQvProfilerOutputExportStatistics() = default;
};

/// Replays or regroups recorded results into another output.
struct IQvExportStatistics : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C80E01A0-E4EE-4A2D-AE90-59FCDE4ECFA4}");
  virtual void Export(const vcl::IPtr<vcl::IInterface>& ADestination, TQvOutputGroupBy AGroupBy) = 0;

 protected:
  ~IQvExportStatistics() = default;
};

// ---- The data store

/// The recorder of enter and exit events.
struct IQvProfilerDataStore : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{151BD8DB-9B1B-4E15-A597-41F5465CAB45}");
  virtual void EnterProc(uint32_t AMethodID, uint32_t AThreadID, int64_t APerfCntr,
                         const vcl::IPtr<IQvMethodData>& AMD) = 0;
  virtual void ExitProc(uint32_t AMethodID, uint32_t AThreadID, int64_t APerfCntr,
                        const vcl::IPtr<IQvMethodData>& AMD) = 0;
  /// The identifier of the method; the same arguments give the same identifier until Clear, and
  /// different methods always get different identifiers.
  virtual uint32_t GetMethodID(const vcl::String& AArea, const vcl::String& AClass, const vcl::String& AMethod,
                               uint32_t AThreadID) = 0;

 protected:
  ~IQvProfilerDataStore() = default;
};

struct IQvProfilerDataStoreInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{34F0B7BE-33B7-4E14-BB29-8F1E3FFB8C56}");
  virtual void Init() = 0;
  virtual void Open() = 0;
  virtual void Clear() = 0;

 protected:
  ~IQvProfilerDataStoreInternals() = default;
};

// ---- Areas and the service

/// How one area's calls are named and shown.
struct IQvProfilerArea : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6C3B555E-82C0-4DF4-82FE-E37F8048C8B2}");
  virtual vcl::String GetArea() = 0;
  virtual vcl::String GetClassName(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) = 0;
  virtual vcl::String GetMethodName(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) = 0;
  virtual vcl::String GetFullAreaName() = 0;
  virtual void Initialize() = 0;
  virtual uint32_t GetFontColor() = 0;
  virtual uint32_t GetBackgroundColor() = 0;

 protected:
  ~IQvProfilerArea() = default;
};

/// The profiler service as its area profilers and outputs see it.
struct IQvProfilerACeController : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B29219B0-09C8-402B-85D2-80FC6904690C}");
  virtual vcl::IPtr<IQvProfilerDataStore> GetDataStore() = 0;
  /// Sets the data store (null allowed); raises EAssertionFailed while profiling is on.
  virtual void SetDataStore(const vcl::IPtr<IQvProfilerDataStore>& ADataStore) = 0;
  virtual bool GetEnabled() = 0;
  /// Registers an area helper; raises EAssertionFailed for null or for a code already registered.
  virtual void RegisterArea(const vcl::IPtr<IQvProfilerArea>& AInstance) = 0;
  /// The initialised area helper of AArea (letter case counts); a plain one is registered for a
  /// code nobody registered, so the result is never null.
  virtual vcl::IPtr<IQvProfilerArea> FindArea(const vcl::String& AArea) = 0;
  virtual int64_t GetFrequency() = 0;
  virtual void SetFrequency(int64_t AValue) = 0;
  virtual int64_t GetPerformanceCounter() = 0;
  /// The counter whose value above 0 means profiling is on, living as long as the controller, so
  /// that an area profiler can skip a disabled event with one load; null when the controller has none.
  virtual const std::atomic<int32_t>* GetEnabledCounter() { return nullptr; }
  /// Records an event; APerfCntr -1 asks the controller to read the counter itself. Dropped while
  /// profiling is off or the calling thread is not profiled.
  virtual void EnterProc(const vcl::String& AArea, const vcl::String& AClass, const vcl::String& AMethod,
                         const vcl::IPtr<IQvMethodData>& AMD, int64_t APerfCntr) = 0;
  virtual void ExitProc(const vcl::String& AArea, const vcl::String& AClass, const vcl::String& AMethod,
                        const vcl::IPtr<IQvMethodData>& AMD, int64_t APerfCntr) = 0;

 protected:
  ~IQvProfilerACeController() = default;
};

/// The identifier under which the profiler service is registered in the application context; the
/// service answers IQvProfilerACeController as well.
inline constexpr vcl::TGUID IID_IQvProfilerACe = vcl::GuidOf("{E242E6ED-A734-40A8-865A-AFD2DEFF55AF}");

/// Marker of the object that owns the area profilers.
struct IQvProfilerOwner : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{2025BC01-3782-4372-A911-32CD4D71D4D1}");

 protected:
  ~IQvProfilerOwner() = default;
};

/// Starts and stops profiling and prepares new outputs.
struct IQvProfilingHandler : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{65FEFD73-1671-41C8-A1AC-23ABE078AE0B}");
  /// Opens the data store and raises the nesting count; raises EAssertionFailed without a store.
  virtual void Start() = 0;
  /// Lowers the nesting count; at 0 profiling is off and the allowed threads are forgotten.
  /// Raises EAssertionFailed "Profiler: chyba v zanoření Start() a Stop()" while profiling is off.
  virtual void Stop() = 0;
  /// Profiles only the listed threads (none listed: all). Raises EAssertionFailed while profiling is on.
  virtual void AddEnabledThread(uint32_t AThreadId) = 0;
  /// Initialises AOutput with the service's frequency and connects it to the service's context.
  virtual void PrepareOutput(const vcl::IPtr<IQvProfilerOutput>& AOutput) = 0;
  virtual bool GetEnabled() = 0;
  /// Shows the profiler window (non-modal), made on the first call; nothing when no window is
  /// available (SetProfilerControlFormHooks).
  virtual void ShowControlForm() = 0;

 protected:
  ~IQvProfilingHandler() = default;
};

// ---- The area profiler

/// One profiled area.
struct IQvProfiler : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C489E5B9-EAE5-40B1-BF6B-9AF76CFF779B}");
  /// Reports the start of a call. Raises EProfiler "Owner není přiřazen." without a controller.
  virtual void EnterProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<IQvMethodData>& AMD) = 0;
  /// As above with the method number, recorded as its decimal text.
  virtual void EnterProc(const vcl::String& AClass, int32_t AMethod, const vcl::IPtr<IQvMethodData>& AMD) = 0;
  /// Reports the end of a call.
  virtual void ExitProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<IQvMethodData>& AMD) = 0;
  virtual void ExitProc(const vcl::String& AClass, int32_t AMethod, const vcl::IPtr<IQvMethodData>& AMD) = 0;
  /// Whether the controller records events now.
  virtual bool GetEnabled() = 0;
  virtual vcl::String GetArea() = 0;
  /// Method data made of the pairs; null when ANames is empty. Raises EAssertionFailed for a value
  /// of a kind that has no text and EArgumentException when fewer values than names are given.
  virtual vcl::IPtr<IQvMethodData> NewMethodData(std::span<const vcl::String> ANames,
                                                 std::span<const vcl::TVarRec> AParams) = 0;
  /// The controller as IQvProfilerOwner; raises EIntfCastError when it is none.
  virtual vcl::IPtr<IQvProfilerOwner> GetOwner() = 0;

 protected:
  ~IQvProfiler() = default;
};

/// Implemented by profiled objects of other layers: they are given the profiler of their area.
struct IQvProfilerInjection2 : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{AD1D6279-EBD6-4E1D-8043-9C69422C68E0}");
  /// Keeps AValue (none: no profiling); APackedClsid names the object's business class.
  virtual void SetProfiler2(const vcl::IPtr<IQvProfiler>& AValue, const vcl::String& APackedClsid) = 0;

 protected:
  ~IQvProfilerInjection2() = default;
};

struct IQvProfilerInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{DF66BA30-B98F-47BF-B457-27F8D050B781}");
  /// The controller; raises EProfiler "Owner není přiřazen." when there is none.
  virtual vcl::IPtr<IQvProfilerACeController> GetController() = 0;

 protected:
  ~IQvProfilerInternals() = default;
};

/// The profiler of one area: forwards every event, with its area name, to the controller.
/// Immutable after creation, so any thread may call it. While the controller's enabled counter
/// says profiling is off, an event costs one load and is not forwarded.
class TQvProfiler : public vcl::TInterfacedObject, public IQvProfilerInternals, public IQvProfiler {
  VCL_CLASS(TQvProfiler, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvProfilerInternals, IQvProfiler)
 public:
  /// Keeps the area name and the controller (which may be null).
  TQvProfiler(vcl::String AArea, vcl::IPtr<IQvProfilerACeController> AOwner);

  vcl::IPtr<IQvProfilerACeController> GetController() override;
  void EnterProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<IQvMethodData>& AMD) override;
  void EnterProc(const vcl::String& AClass, int32_t AMethod, const vcl::IPtr<IQvMethodData>& AMD) override;
  void ExitProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<IQvMethodData>& AMD) override;
  void ExitProc(const vcl::String& AClass, int32_t AMethod, const vcl::IPtr<IQvMethodData>& AMD) override;
  bool GetEnabled() override;
  vcl::String GetArea() override;
  vcl::IPtr<IQvMethodData> NewMethodData(std::span<const vcl::String> ANames,
                                         std::span<const vcl::TVarRec> AParams) override;
  vcl::IPtr<IQvProfilerOwner> GetOwner() override;

 private:
  // The controller without a counted copy: the events' path stays free of atomic operations.
  IQvProfilerACeController& Controller();

  const vcl::String FArea;
  const vcl::IPtr<IQvProfilerACeController> FOwner;
  const std::atomic<int32_t>* const FEnabledCounter;  // the controller's, or null
};

}  // namespace profiler
