// The statistic of the calls of one method on one thread, or of a group of methods under a coarser
// grouping: number of calls, time with and without children, shortest and longest call, and the
// statistics of the methods it called. Created only by its output (NewMethodStatistics).
//
//   stat.As<IQvMethodStatisticsInternals>()->AddCall(5, nullptr, nullptr);
//   stat->GetWithChildrenText();          // seconds, "#,##0.000000" in the platform's format
#pragma once

#include "base/Fields.h"
#include "profiler/Profiler.h"
#include "runtime/QvDisposable.h"

namespace profiler {

class TQvMethodStatistics : public vcl::TInterfacedObject,
                            public qrl::IQvDisposable,
                            public IQvProfilerStream,
                            public IQvMethodStatisticsInternals,
                            public IQvMethodStatistics {
  VCL_CLASS(TQvMethodStatistics, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qrl::IQvDisposable, IQvProfilerStream, IQvMethodStatisticsInternals,
                 IQvMethodStatistics)
 public:
  static constexpr TQvProfilerDataVersion DataVersion = 1;
  /// The deepest nesting of children a stored form may have; deeper data are refused.
  static constexpr int MaxStoredDepth = 16;
  /// The fewest bytes a stored statistic takes.
  static constexpr vcl::Int64 MinStoredSize = 56;

  /// AOwner must support IQvProfilerOutputExportStatistics (EAssertionFailed otherwise).
  TQvMethodStatistics(const vcl::IPtr<IQvProfilerOutput>& AOwner, vcl::IPtr<IQvProfilerMathodCallData> AMathodCallData,
                      TQvOutputGroupBy AGroupBy);
  ~TQvMethodStatistics() override;

  /// Drops the owner and disposes the children.
  void Dispose() override;

  uint32_t GetHash() override;
  vcl::String GetDisplayMethod() override;
  int32_t GetNumberOfCalls() override { return fNumberOfCalls; }
  vcl::String GetNumberOfCallsText() override;
  int64_t GetWithChildren() override { return fSpendTime; }
  vcl::String GetWithChildrenText() override;
  int64_t GetWithoutChildren() override {
    return static_cast<int64_t>(static_cast<uint64_t>(fSpendTime) - static_cast<uint64_t>(fChildrenSpendTime));
  }
  vcl::String GetWithoutChildrenText() override;
  int64_t GetMinCall() override { return fMinCall; }
  vcl::String GetMinCallText() override;
  int64_t GetMaxCall() override { return fMaxCall; }
  vcl::String GetMaxCallText() override;
  /// The average call in seconds; "0,000000" for a statistic without calls.
  vcl::String GetAvgCallText() override;
  vcl::IPtr<IQvMethodsList> GetChildrenCalls() override { return fChildrenCalls; }
  vcl::IPtr<IQvMethodsList> GetCallers() override;
  vcl::IPtr<IQvProfilerMathodCallData> GetHashedData() override { return fHashedData; }
  /// Raises EProfiler when the owner has no application context or the context no profiler service.
  vcl::IPtr<IQvProfilerArea> GetArea() override;
  TQvOutputGroupBy GetGroupBy() override { return fGroupBy; }

  void AddChildCall(const vcl::IPtr<IQvMethodStatistics>& AChild, int64_t ATime) override;
  void MergeChild(const vcl::IPtr<IQvMethodStatistics>& AStatistics, TQvOutputGroupBy AGroupBy) override;
  void AddCall(int64_t ATime, const vcl::IPtr<IQvMethodData>& AEnterMD, const vcl::IPtr<IQvMethodData>& AExitMD) override;
  void Merge(const vcl::IPtr<IQvMethodStatistics>& AStatistics) override;
  void MergeChildren(const vcl::IPtr<IQvMethodStatistics>& AStatistics, TQvOutputGroupBy AGroupBy) override;

  void WriteToStream(vcl::TStream& AStream) override;
  /// Refuses a group-by outside 0..2 and children nested deeper than MaxStoredDepth with EProfiler
  /// "Data nejsou konzistentní.".
  void ReadFromStream(vcl::TStream& AStream) override;

  /// The method data given with the shortest and the longest call.
  vcl::IPtr<IQvMethodData> MinCallEnterMD() const { return fMinCallEnterMD; }
  vcl::IPtr<IQvMethodData> MaxCallEnterMD() const { return fMaxCallEnterMD; }

 private:
  static int64_t WrapAdd(int64_t A, int64_t B) noexcept;
  vcl::IPtr<IQvProfilerOutputExportStatistics> Owner();
  vcl::String Seconds(double ATicks);
  void TakeMin(int64_t ATime, const vcl::IPtr<IQvMethodData>& AEnterMD, const vcl::IPtr<IQvMethodData>& AExitMD);

  vcl::IPtr<IQvProfilerOutputExportStatistics> fOwner;
  vcl::IPtr<IQvProfilerMathodCallData> fHashedData;
  int32_t fNumberOfCalls = 0;
  int64_t fSpendTime = 0;
  int64_t fMinCall = -1;
  vcl::IPtr<IQvMethodData> fMinCallEnterMD, fMinCallExitMD;
  int64_t fMaxCall = 0;
  vcl::IPtr<IQvMethodData> fMaxCallEnterMD, fMaxCallExitMD;
  vcl::IPtr<IQvMethodsList> fChildrenCalls;
  int64_t fChildrenSpendTime = 0;
  TQvOutputGroupBy fGroupBy;
  vcl::String fDisplayMethod;

 public:
  /// The stored fields after the version byte (the method data of the extremes are not stored).
  static constexpr auto Fields = vcl::FieldList(
      vcl::Field(u"HashedData", &TQvMethodStatistics::fHashedData),
      vcl::Field(u"NumberOfCalls", &TQvMethodStatistics::fNumberOfCalls),
      vcl::Field(u"SpendTime", &TQvMethodStatistics::fSpendTime), vcl::Field(u"MinCall", &TQvMethodStatistics::fMinCall),
      vcl::Field(u"MaxCall", &TQvMethodStatistics::fMaxCall),
      vcl::Field(u"ChildrenCalls", &TQvMethodStatistics::fChildrenCalls),
      vcl::Field(u"ChildrenSpendTime", &TQvMethodStatistics::fChildrenSpendTime),
      vcl::Field(u"GroupBy", &TQvMethodStatistics::fGroupBy));
};

}  // namespace profiler
