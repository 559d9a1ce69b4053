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
  int32_t GetNumberOfCalls() override { return FNumberOfCalls; }
  vcl::String GetNumberOfCallsText() override;
  int64_t GetWithChildren() override { return FSpendTime; }
  vcl::String GetWithChildrenText() override;
  int64_t GetWithoutChildren() override {
    return static_cast<int64_t>(static_cast<uint64_t>(FSpendTime) - static_cast<uint64_t>(FChildrenSpendTime));
  }
  vcl::String GetWithoutChildrenText() override;
  int64_t GetMinCall() override { return FMinCall; }
  vcl::String GetMinCallText() override;
  int64_t GetMaxCall() override { return FMaxCall; }
  vcl::String GetMaxCallText() override;
  /// The average call in seconds; "0,000000" for a statistic without calls.
  vcl::String GetAvgCallText() override;
  vcl::IPtr<IQvMethodsList> GetChildrenCalls() override { return FChildrenCalls; }
  vcl::IPtr<IQvMethodsList> GetCallers() override;
  vcl::IPtr<IQvProfilerMathodCallData> GetHashedData() override { return FHashedData; }
  /// Raises EProfiler when the owner has no application context or the context no profiler service.
  vcl::IPtr<IQvProfilerArea> GetArea() override;
  TQvOutputGroupBy GetGroupBy() override { return FGroupBy; }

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
  vcl::IPtr<IQvMethodData> MinCallEnterMD() const { return FMinCallEnterMD; }
  vcl::IPtr<IQvMethodData> MaxCallEnterMD() const { return FMaxCallEnterMD; }

 private:
  static int64_t WrapAdd(int64_t A, int64_t B) noexcept;
  vcl::IPtr<IQvProfilerOutputExportStatistics> Owner();
  vcl::String Seconds(double ATicks);
  void TakeMin(int64_t ATime, const vcl::IPtr<IQvMethodData>& AEnterMD, const vcl::IPtr<IQvMethodData>& AExitMD);

  vcl::IPtr<IQvProfilerOutputExportStatistics> FOwner;
  vcl::IPtr<IQvProfilerMathodCallData> FHashedData;
  int32_t FNumberOfCalls = 0;
  int64_t FSpendTime = 0;
  int64_t FMinCall = -1;
  vcl::IPtr<IQvMethodData> FMinCallEnterMD, FMinCallExitMD;
  int64_t FMaxCall = 0;
  vcl::IPtr<IQvMethodData> FMaxCallEnterMD, FMaxCallExitMD;
  vcl::IPtr<IQvMethodsList> FChildrenCalls;
  int64_t FChildrenSpendTime = 0;
  TQvOutputGroupBy FGroupBy;
  vcl::String FDisplayMethod;

 public:
  /// The stored fields after the version byte (the method data of the extremes are not stored).
  static constexpr auto Fields = vcl::FieldList(
      vcl::Field(u"HashedData", &TQvMethodStatistics::FHashedData),
      vcl::Field(u"NumberOfCalls", &TQvMethodStatistics::FNumberOfCalls),
      vcl::Field(u"SpendTime", &TQvMethodStatistics::FSpendTime), vcl::Field(u"MinCall", &TQvMethodStatistics::FMinCall),
      vcl::Field(u"MaxCall", &TQvMethodStatistics::FMaxCall),
      vcl::Field(u"ChildrenCalls", &TQvMethodStatistics::FChildrenCalls),
      vcl::Field(u"ChildrenSpendTime", &TQvMethodStatistics::FChildrenSpendTime),
      vcl::Field(u"GroupBy", &TQvMethodStatistics::FGroupBy));
};

}  // namespace profiler
