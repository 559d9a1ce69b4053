// The statistics output: one method statistic per method in a method list, fed by a replay of the
// event stream; it regroups its results into another output by a coarser grouping and stores
// itself. CFxProfilerOutputStatistic writes and reads the profile file (".ap"):
//
//   header "ZEFA profiler" | output by area, class and method | by area and method | by area | "EOF"
//
// each string in the UTF-8 string form, each output in its stored form: version 2, the performance
// frequency (8 bytes; absent in version 1), the method list.
//
//   auto results = CFxProfilerOutputStatistic::LoadFromStream(stream, u"run.ap", handler);
//   results.ByAreaClassMethod->GetCount();
#pragma once

#include <array>

#include "profiler/ProfilerOutputStack.h"

namespace profiler {

class TQvProfilerOutputStatistics : public TQvProfilerOutputStack,
                                    public IQvProfilerStream,
                                    public IQvMethodsListInternals,
                                    public IQvExportStatistics,
                                    public IQvMethodsList,
                                    public IQvProfilerOutputExportStatistics {
  VCL_CLASS(TQvProfilerOutputStatistics, TQvProfilerOutputStack)
  VCL_INTERFACES(TQvProfilerOutputStack, IQvProfilerStream, IQvMethodsListInternals, IQvExportStatistics,
                 IQvMethodsList, IQvProfilerOutputExportStatistics)
 public:
  static constexpr TQvProfilerDataVersion DataVersion = 2;

  TQvProfilerOutputStatistics();
  ~TQvProfilerOutputStatistics() override;

  /// Adds a statistic for ACallData under AGroupBy unless one of its key is there. Raises
  /// EAssertionFailed "ProfilerOutput not initialized" before Init.
  void EnsureMethod(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, TQvOutputGroupBy AGroupBy) override;
  /// Raises EProfiler "Profiling data consistency error." when ACallData has no statistic.
  void AddCall(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, TQvOutputGroupBy AGroupBy,
               const vcl::IPtr<IQvStackRecord>& AParent, int64_t ATime, const vcl::IPtr<IQvMethodData>& AEnterMD,
               const vcl::IPtr<IQvMethodData>& AExitMD) override;
  /// Raises EProfiler "Profiling data consistency error." when AStatistics's key has no statistic.
  void MergeStatistics(const vcl::IPtr<IQvMethodStatistics>& AStatistics, TQvOutputGroupBy AGroupBy) override;
  vcl::IPtr<IQvMethodStatistics> NewMethodStatistics(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData,
                                                     TQvOutputGroupBy AGroupBy) override;
  /// Regroups every statistic (and its children) into ADestination, another statistics output.
  void Export(const vcl::IPtr<vcl::IInterface>& ADestination, TQvOutputGroupBy AGroupBy) override;

  void Add(const vcl::IPtr<IQvMethodStatistics>& AItem) override;
  vcl::IPtr<IQvMethodStatistics> Find(uint32_t AHash) override;
  vcl::IPtr<IQvMethodStatistics> FindKey(const vcl::String& AKey) override;
  int32_t GetCount() override;
  vcl::IPtr<IQvMethodStatistics> GetItem(int32_t AIndex) override;
  void SortBy(TQvSortField AField) override;
  void SetSort(uint16_t ASort) override;
  uint16_t GetSort() override;
  void SetSelectKeys(int32_t AIndex) override;
  int32_t GetSelectKeys() override;
  std::vector<vcl::String> GetKeys() override;

  /// Version 2, the frequency, then the method list.
  void WriteToStream(vcl::TStream& AStream) override;
  /// Accepts versions 1 and 2 (version 1 keeps the frequency given by Init).
  void ReadFromStream(vcl::TStream& AStream) override;

 protected:
  void DoClear() override;
  void DoMethodEnter(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) override;
  void DoMethodExit(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, const vcl::IPtr<IQvStackRecord>& AParent,
                    int64_t ATime, const vcl::IPtr<IQvMethodData>& AEnterMD,
                    const vcl::IPtr<IQvMethodData>& AExitMD) override;

 private:
  IQvMethodsList& Methods();
  IQvMethodsListInternals& MethodsInternals();

  vcl::IPtr<IQvMethodsList> FMethodsCalls;
};

/// The three results of one profiling run, as the profile file holds them.
struct TQvProfileResults {
  vcl::IPtr<IQvProfilerOutput> ByAreaClassMethod;
  vcl::IPtr<IQvProfilerOutput> ByAreaMethod;
  vcl::IPtr<IQvProfilerOutput> ByArea;
  TQvProfileResults() = default;
  TQvProfileResults(TQvProfileResults&&) = default;
  TQvProfileResults& operator=(TQvProfileResults&&) = default;
  /// Disposes the outputs (they hold reference cycles until then).
  ~TQvProfileResults();
};

class CFxProfilerOutputStatistic {
 public:
  static constexpr const vcl::Char* FileHeader = u"ZEFA profiler";
  static constexpr const vcl::Char* FileTrailer = u"EOF";

  /// A new statistics output prepared by AProfilerACe (frequency and application context).
  static vcl::IPtr<IQvProfilerOutput> New(const vcl::IPtr<IQvProfilingHandler>& AProfilerACe);
  /// Disposes AOutput and clears the reference; harmless for null.
  static void Dispose(vcl::IPtr<IQvProfilerOutput>& AOutput) noexcept;

  /// Writes the profile file form of the outputs: header, the three outputs, trailer.
  static void WriteResults(vcl::TStream& AStream, IQvProfilerOutput& AByAreaClassMethod, IQvProfilerOutput& AByAreaMethod,
                           IQvProfilerOutput& AByArea);
  /// Replays what AProfilerHandler (also IQvExportStatistics) recorded into a new output, regroups
  /// it twice and writes the three into the profile file AFileName. The file appears whole under
  /// its name or not at all. A target that cannot be made (no such folder, a folder of that name,
  /// a folder that refuses new files) fails before the replay, and the recorded events stay for
  /// another try; once replayed they are gone, also when the rest of the writing fails.
  static void SaveToFile(const vcl::IPtr<IQvProfilingHandler>& AProfilerHandler, const vcl::String& AFileName);
  /// Reads a profile file form from AStream. Raises EProfiler "Zdá se, že soubor %s neobsahuje
  /// profilovací údaje." (AFileName for %s) for a wrong header or trailer, EProfilerDataVersion for
  /// a version it does not accept, EReadError for data that end early; never allocates more than
  /// the data can hold. Bytes after the trailer are ignored.
  static TQvProfileResults LoadFromStream(vcl::TStream& AStream, const vcl::String& AFileName,
                                          const vcl::IPtr<IQvProfilingHandler>& AProfilerHandler);
  /// LoadFromStream of the whole file AFileName loaded into memory.
  static TQvProfileResults LoadFromFile(const vcl::String& AFileName,
                                        const vcl::IPtr<IQvProfilingHandler>& AProfilerHandler);
};

}  // namespace profiler
