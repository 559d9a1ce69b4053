// The statistic of the calls of one method.
#include "profiler/ProfilerMethodStatistics.h"

#include "base/Streams.h"
#include "profiler/ProfilerForms.h"
#include "profiler/ProfilerMethods.h"
#include "runtime/QRLFloat.h"
#include "runtime/QvApplicationContext.h"

namespace profiler {

namespace {

// How deep the stored forms being read on this thread are nested.
thread_local int tReadDepth = 0;

struct TReadDepthGuard {
  TReadDepthGuard() {
    if (tReadDepth >= TQvMethodStatistics::MaxStoredDepth) throw EProfiler(SDataNotConsistent);
    ++tReadDepth;
  }
  ~TReadDepthGuard() { --tReadDepth; }
  TReadDepthGuard(const TReadDepthGuard&) = delete;
  TReadDepthGuard& operator=(const TReadDepthGuard&) = delete;
};

}  // namespace

// Sums of stored values wrap instead of overflowing: stored files are outside input.
int64_t TQvMethodStatistics::WrapAdd(int64_t A, int64_t B) noexcept {
  return static_cast<int64_t>(static_cast<uint64_t>(A) + static_cast<uint64_t>(B));
}

TQvMethodStatistics::TQvMethodStatistics(const vcl::IPtr<IQvProfilerOutput>& AOwner,
                                         vcl::IPtr<IQvProfilerMathodCallData> AMathodCallData,
                                         TQvOutputGroupBy AGroupBy)
    : fHashedData(std::move(AMathodCallData)), fGroupBy(AGroupBy) {
  VCL_ASSERT(AOwner);
  VCL_ASSERT(fHashedData);
  fOwner = AOwner.As<IQvProfilerOutputExportStatistics>();
  fChildrenCalls = TQvMethodsCollection::New(AOwner, true);
}

TQvMethodStatistics::~TQvMethodStatistics() { Dispose(); }

void TQvMethodStatistics::Dispose() {
  fOwner = nullptr;
  if (fChildrenCalls) {
    fChildrenCalls.As<qrl::IQvDisposable>()->Dispose();
    fChildrenCalls = nullptr;
  }
}

vcl::IPtr<IQvProfilerOutputExportStatistics> TQvMethodStatistics::Owner() {
  if (!fOwner) throw EProfiler(u"ProfilerOutput not initialized");
  return fOwner;
}

uint32_t TQvMethodStatistics::GetHash() { return fHashedData->GetHash(fGroupBy); }

vcl::String TQvMethodStatistics::Seconds(double ATicks) {
  const int64_t frequency = Owner()->GetPerformanceFrequency();
  const double seconds = frequency > 0 ? ATicks / static_cast<double>(frequency) : 0.0;
  return qrl::QRLFloat::FormatFloat(u"#,##0.000000", seconds, {});
}

vcl::String TQvMethodStatistics::GetNumberOfCallsText() {
  return qrl::QRLFloat::FormatFloat(u"#,##0", fNumberOfCalls, {});
}
vcl::String TQvMethodStatistics::GetWithChildrenText() { return Seconds(static_cast<double>(fSpendTime)); }
vcl::String TQvMethodStatistics::GetWithoutChildrenText() { return Seconds(static_cast<double>(GetWithoutChildren())); }
vcl::String TQvMethodStatistics::GetMinCallText() { return Seconds(static_cast<double>(fMinCall)); }
vcl::String TQvMethodStatistics::GetMaxCallText() { return Seconds(static_cast<double>(fMaxCall)); }
vcl::String TQvMethodStatistics::GetAvgCallText() {
  if (fNumberOfCalls <= 0) return Seconds(0);
  return Seconds(static_cast<double>(fSpendTime) / fNumberOfCalls);
}

vcl::IPtr<IQvProfilerArea> TQvMethodStatistics::GetArea() {
  vcl::IPtr<qrl::IQvAppContext> holder;
  vcl::IPtr<qrl::IQvApplicationContext> context;
  if (vcl::Supports(Owner(), holder)) context = holder->GetAppContext();
  if (!context) throw EProfiler(u"The profiler output has no application context.");
  vcl::IPtr<vcl::IInterface> service;
  context->GetExtension(IID_IQvProfilerACe, service);
  return service.As<IQvProfilerACeController>()->FindArea(fHashedData->GetArea());
}

vcl::String TQvMethodStatistics::GetDisplayMethod() {
  if (!fDisplayMethod.empty()) return fDisplayMethod;
  try {
    auto area = GetArea();
    switch (fGroupBy) {
      case ogbAreaClassMethod:
        fDisplayMethod = area->GetArea() + u"." + area->GetClassName(fHashedData) + u"." +
                         area->GetMethodName(fHashedData);
        break;
      case ogbAreaMethod:
        fDisplayMethod = area->GetArea() + u"." + area->GetFullAreaName() + u"." + area->GetMethodName(fHashedData);
        break;
      case ogbArea:
        fDisplayMethod = area->GetArea() + u"." + area->GetFullAreaName();
        break;
      default:
        VCL_ASSERT(false);
    }
  } catch (const vcl::Exception& e) {
    fDisplayMethod = e.Message();
  }
  return fDisplayMethod;
}

vcl::IPtr<IQvMethodsList> TQvMethodStatistics::GetCallers() {
  auto owner = Owner();
  auto result = TQvMethodsCollection::New(owner, false);
  auto add = result.As<IQvMethodsListInternals>();
  auto all = owner.As<IQvMethodsList>();
  const vcl::String key = fHashedData->GetKey(fGroupBy);
  for (int32_t i = 0, n = all->GetCount(); i < n; ++i) {
    auto m = all->GetItem(i);
    if (m->GetChildrenCalls().As<IQvMethodsListInternals>()->FindKey(key)) add->Add(m);
  }
  return result;
}

void TQvMethodStatistics::AddChildCall(const vcl::IPtr<IQvMethodStatistics>& AChild, int64_t ATime) {
  VCL_ASSERT(AChild);
  auto children = fChildrenCalls.As<IQvMethodsListInternals>();
  auto data = AChild->GetHashedData();
  auto c = children->FindKey(data->GetKey(AChild->GetGroupBy()));
  if (!c) {
    c = Owner()->NewMethodStatistics(data, AChild->GetGroupBy());
    children->Add(c);
  }
  fChildrenSpendTime = WrapAdd(fChildrenSpendTime, ATime);
  c.As<IQvMethodStatisticsInternals>()->AddCall(ATime, nullptr, nullptr);
}

void TQvMethodStatistics::MergeChild(const vcl::IPtr<IQvMethodStatistics>& AStatistics, TQvOutputGroupBy AGroupBy) {
  VCL_ASSERT(AStatistics);
  auto children = fChildrenCalls.As<IQvMethodsListInternals>();
  auto data = AStatistics->GetHashedData();
  auto c = children->FindKey(data->GetKey(AGroupBy));
  if (!c) {
    c = Owner()->NewMethodStatistics(data, AGroupBy);
    children->Add(c);
  }
  fChildrenSpendTime = WrapAdd(fChildrenSpendTime, AStatistics->GetWithChildren());
  c.As<IQvMethodStatisticsInternals>()->Merge(AStatistics);
}

void TQvMethodStatistics::TakeMin(int64_t ATime, const vcl::IPtr<IQvMethodData>& AEnterMD,
                                  const vcl::IPtr<IQvMethodData>& AExitMD) {
  if (fMinCall == -1 || (ATime < fMinCall && fMinCall >= 0)) {
    fMinCall = ATime;
    fMinCallEnterMD = AEnterMD;
    fMinCallExitMD = AExitMD;
  }
}

void TQvMethodStatistics::AddCall(int64_t ATime, const vcl::IPtr<IQvMethodData>& AEnterMD,
                                  const vcl::IPtr<IQvMethodData>& AExitMD) {
  fNumberOfCalls = static_cast<int32_t>(WrapAdd(fNumberOfCalls, 1));
  fSpendTime = WrapAdd(fSpendTime, ATime);
  TakeMin(ATime, AEnterMD, AExitMD);
  if (ATime > fMaxCall) {
    fMaxCall = ATime;
    fMaxCallEnterMD = AEnterMD;
    fMaxCallExitMD = AExitMD;
  }
}

void TQvMethodStatistics::Merge(const vcl::IPtr<IQvMethodStatistics>& AStatistics) {
  VCL_ASSERT(AStatistics);
  fNumberOfCalls = static_cast<int32_t>(static_cast<uint32_t>(fNumberOfCalls) +
                                        static_cast<uint32_t>(AStatistics->GetNumberOfCalls()));
  fSpendTime = WrapAdd(fSpendTime, AStatistics->GetWithChildren());
  // A statistic without calls has no shortest call to give.
  if (AStatistics->GetMinCall() >= 0) TakeMin(AStatistics->GetMinCall(), nullptr, nullptr);
  if (AStatistics->GetMaxCall() > fMaxCall) fMaxCall = AStatistics->GetMaxCall();
}

void TQvMethodStatistics::MergeChildren(const vcl::IPtr<IQvMethodStatistics>& AStatistics,
                                        TQvOutputGroupBy AGroupBy) {
  VCL_ASSERT(AStatistics);
  auto children = AStatistics->GetChildrenCalls();
  for (int32_t i = 0, n = children->GetCount(); i < n; ++i) MergeChild(children->GetItem(i), AGroupBy);
}

void TQvMethodStatistics::WriteToStream(vcl::TStream& AStream) {
  AStream.WriteBufferData<uint8_t>(DataVersion);
  WriteProfilerFields(AStream, *this, DataVersion);
}

void TQvMethodStatistics::ReadFromStream(vcl::TStream& AStream) {
  TReadDepthGuard depth;
  uint8_t version = 0;
  AStream.ReadBufferData(version);
  CFxProfilerFunc::CheckDataVersion(version, DataVersion);
  ReadProfilerFields(AStream, *this, version);
  fDisplayMethod.clear();
}

}  // namespace profiler

