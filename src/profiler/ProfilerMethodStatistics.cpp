// The statistic of the calls of one method.
#include "profiler/ProfilerMethodStatistics.h"

#include "base/NestingLevel.h"
#include "base/Streams.h"
#include "profiler/ProfilerForms.h"
#include "profiler/ProfilerMethods.h"
#include "runtime/QRLFloat.h"
#include "runtime/QvApplicationContext.h"

namespace profiler {

namespace {

// How deep the stored forms being read on this thread are nested.
struct TReadDepthGuard : vcl::TNestingLevel<TReadDepthGuard> {
  // Each nested stored form makes TQvMethodStatistics::ReadFromStream run again inside itself,
  // through the children list, and each run holds one guard. Data nested too deeply therefore end
  // in an EProfiler instead of using up the thread's stack.
  TReadDepthGuard() : TNestingLevel(TQvMethodStatistics::MaxStoredDepth, [] { throw EProfiler(SDataNotConsistent); }) {}
};

}  // namespace

// Sums of stored values wrap instead of overflowing: stored files are outside input.
int64_t TQvMethodStatistics::WrapAdd(int64_t A, int64_t B) noexcept {
  // The sum is formed in unsigned arithmetic because signed overflow is undefined in C++. The
  // largest int64_t plus 1 gives the smallest one.
  return static_cast<int64_t>(static_cast<uint64_t>(A) + static_cast<uint64_t>(B));
}

// The children list is created with true, so disposing it also disposes its statistics. That is
// right because AddChildCall and MergeChild fill it with entries requested for this parent alone,
// not with the statistics passed to them.
TQvMethodStatistics::TQvMethodStatistics(const vcl::IPtr<IQvProfilerOutput>& AOwner,
                                         vcl::IPtr<IQvProfilerMathodCallData> AMathodCallData,
                                         TQvOutputGroupBy AGroupBy)
    : FHashedData(std::move(AMathodCallData)), FGroupBy(AGroupBy) {
  VCL_ASSERT(AOwner);
  VCL_ASSERT(FHashedData);
  FOwner = AOwner.As<IQvProfilerOutputExportStatistics>();
  FChildrenCalls = TQvMethodsCollection::New(AOwner, true);
}

TQvMethodStatistics::~TQvMethodStatistics() { Dispose(); }

// Both members are nulled, so the destructor's call after an explicit Dispose finds nothing left
// to do. From then on whatever needs Owner(), such as the time texts, raises EProfiler.
void TQvMethodStatistics::Dispose() {
  FOwner = nullptr;
  if (FChildrenCalls) {
    FChildrenCalls.As<qrl::IQvDisposable>()->Dispose();
    FChildrenCalls = nullptr;
  }
}

vcl::IPtr<IQvProfilerOutputExportStatistics> TQvMethodStatistics::Owner() {
  if (!FOwner) throw EProfiler(u"ProfilerOutput not initialized");
  return FOwner;
}

// The hash depends on the grouping as well as on the call data. TQvMethodsCollection::Add reads it
// once, so neither may change while the statistic is in a list.
uint32_t TQvMethodStatistics::GetHash() { return FHashedData->GetHash(FGroupBy); }

vcl::String TQvMethodStatistics::Seconds(double ATicks) {
  const int64_t frequency = Owner()->GetPerformanceFrequency();
  // The frequency is in ticks per second: 5000 ticks at 1000 give 5 seconds. A frequency of zero
  // or less gives 0 instead of a division by zero.
  const double seconds = frequency > 0 ? ATicks / static_cast<double>(frequency) : 0.0;
  return qrl::QRLFloat::FormatFloat(u"#,##0.000000", seconds, {});
}

vcl::String TQvMethodStatistics::GetNumberOfCallsText() {
  return qrl::QRLFloat::FormatFloat(u"#,##0", FNumberOfCalls, {});
}
vcl::String TQvMethodStatistics::GetWithChildrenText() { return Seconds(static_cast<double>(FSpendTime)); }
vcl::String TQvMethodStatistics::GetWithoutChildrenText() { return Seconds(static_cast<double>(GetWithoutChildren())); }
vcl::String TQvMethodStatistics::GetMinCallText() { return Seconds(static_cast<double>(FMinCall)); }
vcl::String TQvMethodStatistics::GetMaxCallText() { return Seconds(static_cast<double>(FMaxCall)); }
vcl::String TQvMethodStatistics::GetAvgCallText() {
  // The count can also be negative, after wrapping or from a stored form, hence the test for <= 0.
  // The division below is made in double, so 10 ticks in 4 calls average 2.5.
  if (FNumberOfCalls <= 0) return Seconds(0);
  return Seconds(static_cast<double>(FSpendTime) / FNumberOfCalls);
}

vcl::IPtr<IQvProfilerArea> TQvMethodStatistics::GetArea() {
  vcl::IPtr<qrl::IQvAppContext> holder;
  vcl::IPtr<qrl::IQvApplicationContext> context;
  if (vcl::Supports(Owner(), holder)) context = holder->GetAppContext();
  // This one check covers both an owner that does not support IQvAppContext and one whose context
  // is null.
  if (!context) throw EProfiler(u"The profiler output has no application context.");
  vcl::IPtr<vcl::IInterface> service;
  context->GetExtension(IID_IQvProfilerACe, service);
  return service.As<IQvProfilerACeController>()->FindArea(FHashedData->GetArea());
}

// The text is built on first use and kept, as sorting by method asks for it in each comparison. A
// vcl::Exception becomes the text itself, so a failed area lookup does not break off a sort or a
// display.
vcl::String TQvMethodStatistics::GetDisplayMethod() {
  if (!FDisplayMethod.empty()) return FDisplayMethod;
  try {
    auto area = GetArea();
    switch (FGroupBy) {
      case ogbAreaClassMethod:
        FDisplayMethod = area->GetArea() + u"." + area->GetClassName(FHashedData) + u"." +
                         area->GetMethodName(FHashedData);
        break;
      case ogbAreaMethod:
        FDisplayMethod = area->GetArea() + u"." + area->GetFullAreaName() + u"." + area->GetMethodName(FHashedData);
        break;
      case ogbArea:
        FDisplayMethod = area->GetArea() + u"." + area->GetFullAreaName();
        break;
      default:
        VCL_ASSERT(false);
    }
  } catch (const vcl::Exception& e) {
    FDisplayMethod = e.Message();
  }
  return FDisplayMethod;
}

// Finds the direct callers by looking up this statistic's key among the children of each statistic
// the owner lists; a method that calls itself is found too. The key uses this grouping, so only
// children grouped the same way match. The result is created with false because its statistics
// belong to the owner's list and must outlive it.
vcl::IPtr<IQvMethodsList> TQvMethodStatistics::GetCallers() {
  auto owner = Owner();
  auto result = TQvMethodsCollection::New(owner, false);
  auto add = result.As<IQvMethodsListInternals>();
  auto all = owner.As<IQvMethodsList>();
  const vcl::String key = FHashedData->GetKey(FGroupBy);
  for (int32_t i = 0, n = all->GetCount(); i < n; ++i) {
    auto m = all->GetItem(i);
    if (m->GetChildrenCalls().As<IQvMethodsListInternals>()->FindKey(key)) add->Add(m);
  }
  return result;
}

// The time goes to a separate child entry that counts only the calls made from this method. If B
// is called three times from A and twice from C, A's entry for B shows 3 calls and C's shows 2.
void TQvMethodStatistics::AddChildCall(const vcl::IPtr<IQvMethodStatistics>& AChild, int64_t ATime) {
  VCL_ASSERT(AChild);
  auto children = FChildrenCalls.As<IQvMethodsListInternals>();
  auto data = AChild->GetHashedData();
  auto c = children->FindKey(data->GetKey(AChild->GetGroupBy()));
  if (!c) {
    // The new entry takes the grouping used for the lookup, so Add derives the same key. With
    // another grouping the next lookup could miss it and a duplicate be added.
    c = Owner()->NewMethodStatistics(data, AChild->GetGroupBy());
    children->Add(c);
  }
  // GetWithoutChildren subtracts this sum: a call of 100 ticks with a child call of 30 leaves 70.
  FChildrenSpendTime = WrapAdd(FChildrenSpendTime, ATime);
  c.As<IQvMethodStatisticsInternals>()->AddCall(ATime, nullptr, nullptr);
}

// The key is taken under AGroupBy, not under the statistic's own grouping, so several children can
// fold into one: two with 3 and 4 calls and the same key become one with 7. Merge carries over
// totals only, so the children of AStatistics are not followed.
void TQvMethodStatistics::MergeChild(const vcl::IPtr<IQvMethodStatistics>& AStatistics, TQvOutputGroupBy AGroupBy) {
  VCL_ASSERT(AStatistics);
  auto children = FChildrenCalls.As<IQvMethodsListInternals>();
  auto data = AStatistics->GetHashedData();
  auto c = children->FindKey(data->GetKey(AGroupBy));
  if (!c) {
    c = Owner()->NewMethodStatistics(data, AGroupBy);
    children->Add(c);
  }
  FChildrenSpendTime = WrapAdd(FChildrenSpendTime, AStatistics->GetWithChildren());
  c.As<IQvMethodStatisticsInternals>()->Merge(AStatistics);
}

void TQvMethodStatistics::TakeMin(int64_t ATime, const vcl::IPtr<IQvMethodData>& AEnterMD,
                                  const vcl::IPtr<IQvMethodData>& AExitMD) {
  // The value -1 means no call yet, so the first time is taken as it is. Times of 5, 7 and 3 leave
  // minima of 5, 5 and 3. The method data change together with the minimum, so they do not
  // describe a call that has been replaced.
  if (FMinCall == -1 || (ATime < FMinCall && FMinCall >= 0)) {
    FMinCall = ATime;
    FMinCallEnterMD = AEnterMD;
    FMinCallExitMD = AExitMD;
  }
}

void TQvMethodStatistics::AddCall(int64_t ATime, const vcl::IPtr<IQvMethodData>& AEnterMD,
                                  const vcl::IPtr<IQvMethodData>& AExitMD) {
  // The sum is made in 64 bits and wraps when narrowed: 2147483647 calls plus one become
  // -2147483648.
  FNumberOfCalls = static_cast<int32_t>(WrapAdd(FNumberOfCalls, 1));
  FSpendTime = WrapAdd(FSpendTime, ATime);
  TakeMin(ATime, AEnterMD, AExitMD);
  // The strict comparison keeps the first of several equally long calls.
  if (ATime > FMaxCall) {
    FMaxCall = ATime;
    FMaxCallEnterMD = AEnterMD;
    FMaxCallExitMD = AExitMD;
  }
}

// Adds the totals of another statistic but leaves both children lists alone; MergeChildren is the
// separate step for those. Merging 2 calls of 40 ticks into 3 calls of 30 gives 5 calls of 70.
void TQvMethodStatistics::Merge(const vcl::IPtr<IQvMethodStatistics>& AStatistics) {
  VCL_ASSERT(AStatistics);
  FNumberOfCalls = static_cast<int32_t>(static_cast<uint32_t>(FNumberOfCalls) +
                                        static_cast<uint32_t>(AStatistics->GetNumberOfCalls()));
  FSpendTime = WrapAdd(FSpendTime, AStatistics->GetWithChildren());
  // A statistic without calls has no shortest call to give.
  if (AStatistics->GetMinCall() >= 0) TakeMin(AStatistics->GetMinCall(), nullptr, nullptr);
  if (AStatistics->GetMaxCall() > FMaxCall) FMaxCall = AStatistics->GetMaxCall();
}

void TQvMethodStatistics::MergeChildren(const vcl::IPtr<IQvMethodStatistics>& AStatistics,
                                        TQvOutputGroupBy AGroupBy) {
  VCL_ASSERT(AStatistics);
  auto children = AStatistics->GetChildrenCalls();
  for (int32_t i = 0, n = children->GetCount(); i < n; ++i) MergeChild(children->GetItem(i), AGroupBy);
}

// The version byte comes first, then the members in the order of Fields, which ReadFromStream
// relies on. When the stored fields change, MinStoredSize must remain a lower bound, because the
// list's reader checks its count against it.
void TQvMethodStatistics::WriteToStream(vcl::TStream& AStream) {
  AStream.WriteBufferData<uint8_t>(DataVersion);
  WriteProfilerFields(AStream, *this, DataVersion);
}

void TQvMethodStatistics::ReadFromStream(vcl::TStream& AStream) {
  // Must stand before the first read, so that it is held while the children are read.
  TReadDepthGuard depth;
  uint8_t version = 0;
  AStream.ReadBufferData(version);
  CFxProfilerFunc::CheckDataVersion(version, DataVersion);
  ReadProfilerFields(AStream, *this, version);
  // The kept text was built from the call data and grouping that have just been replaced.
  FDisplayMethod.clear();
}

}  // namespace profiler

