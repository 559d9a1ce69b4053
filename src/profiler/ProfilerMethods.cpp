// The list of method statistics with its per-thread views.
#include "profiler/ProfilerMethods.h"

#include <algorithm>

#include "base/Format.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "profiler/HelperTStream.h"
#include "profiler/ProfilerMethodCallData.h"
#include "profiler/ProfilerMethodStatistics.h"

namespace profiler {

namespace {

// Compares instead of subtracting, since a difference of two large values could overflow. The
// result is limited to -1, 0 and 1, so Compare can negate it without risk.
template <class T>
int32_t CompareNumbers(T ALeft, T ARight) {
  return ALeft < ARight ? -1 : (ALeft > ARight ? 1 : 0);
}

/// The average time of one call in ticks, 0 without calls (as the average's text shows it).
double AverageCall(IQvMethodStatistics& AStatistics) {
  const int32_t calls = AStatistics.GetNumberOfCalls();
  // Ticks are enough for ordering. Without the test, 0 calls with 0 ticks would give NaN, which
  // compares as equal to every value and would leave the sort without a consistent order.
  return calls > 0 ? static_cast<double>(AStatistics.GetWithChildren()) / calls : 0.0;
}

}  // namespace

TQvMethodsCollection::TQvMethodsCollection(const vcl::IPtr<IQvProfilerOutput>& AOwner, bool ACanDisposeMethods)
    : FCanDisposeMethods(ACanDisposeMethods) {
  // The map orders its keys, and "All thread" comes before the "Thread_" keys. It is therefore
  // position 0, the one FSelectKeys starts with.
  FKeys.emplace(AllThreadKey, std::vector<int32_t>());
  if (AOwner) FOwner = AOwner.As<IQvProfilerOutputExport>();
}

vcl::IPtr<IQvMethodsList> TQvMethodsCollection::New(const vcl::IPtr<IQvProfilerOutput>& AOwner,
                                                    bool ACanDisposeMethods) {
  return vcl::New<TQvMethodsCollection>(AOwner, ACanDisposeMethods);
}

TQvMethodsCollection::~TQvMethodsCollection() { Dispose(); }

void TQvMethodsCollection::AddToView(const vcl::String& AKey, int32_t AIndex) { FKeys[AKey].push_back(AIndex); }

// The maps and views hold positions in FMethods, which therefore only grows until Dispose. The new
// position goes to the end of its views, and a sorted view is not sorted again until the next
// Sort.
void TQvMethodsCollection::Add(const vcl::IPtr<IQvMethodStatistics>& AItem) {
  VCL_ASSERT(AItem);
  vcl::IPtr<IQvProfilerMathodCallData> data = AItem->GetHashedData();
  vcl::String key = data->GetKey(AItem->GetGroupBy());
  // Checked before anything is changed, so a refused duplicate leaves the list as it was.
  if (FKeyList.count(key)) throw EProfiler(u"Profiling data consistency error.");
  const auto index = static_cast<int32_t>(FMethods.size());
  FMethods.push_back(AItem);
  FKeyList.emplace(std::move(key), index);
  // Two keys may share a hash; try_emplace then keeps the earlier statistic.
  FHashList.try_emplace(AItem->GetHash(), index);
  AddToView(AllThreadKey, index);
  AddToView(vcl::Format(u"Thread_%d", {static_cast<int32_t>(data->GetThreadID())}), index);
}

// A match of the hash does not prove a match of the method. Use FindKey where the exact statistic
// matters.
vcl::IPtr<IQvMethodStatistics> TQvMethodsCollection::Find(uint32_t AHash) {
  auto it = FHashList.find(AHash);
  return it == FHashList.end() ? nullptr : FMethods[static_cast<size_t>(it->second)];
}

vcl::IPtr<IQvMethodStatistics> TQvMethodsCollection::FindKey(const vcl::String& AKey) {
  auto it = FKeyList.find(AKey);
  return it == FKeyList.end() ? nullptr : FMethods[static_cast<size_t>(it->second)];
}

std::vector<int32_t>* TQvMethodsCollection::SelectedView() {
  // After Dispose the selection is -1, so there is no view: GetCount answers 0 and GetItem raises.
  if (FSelectKeys < 0 || FSelectKeys >= static_cast<int32_t>(FKeys.size())) return nullptr;
  return &std::next(FKeys.begin(), FSelectKeys)->second;
}

int32_t TQvMethodsCollection::GetCount() {
  auto* view = SelectedView();
  return view ? static_cast<int32_t>(view->size()) : 0;
}

vcl::IPtr<IQvMethodStatistics> TQvMethodsCollection::GetItem(int32_t AIndex) {
  auto* view = SelectedView();
  if (!view || AIndex < 0 || AIndex >= static_cast<int32_t>(view->size()))
    throw vcl::EListError(vcl::Format(u"List index out of bounds (%d)", {AIndex}));
  // The index passes through the view: with a view of 4, 0, 2, item 1 is FMethods[0].
  return FMethods[static_cast<size_t>((*view)[static_cast<size_t>(AIndex)])];
}

void TQvMethodsCollection::SortBy(TQvSortField AField) {
  // Choosing the current field again flips the order, also when SetSort chose it; another field
  // starts ascending.
  if (AField == FSortField) {
    FSortOrder = FSortOrder == soAscending ? soDescending : soAscending;
  } else {
    FSortOrder = soAscending;
    FSortField = AField;
  }
  Sort();
}

// Reverses the packing of GetSort, with the field in the low byte and the order in the high byte:
// 0x0103 is field 3 with order 1. A field unknown to Compare makes all items equal, so the stable
// sort moves nothing.
void TQvMethodsCollection::SetSort(uint16_t ASort) {
  FSortField = static_cast<TQvSortField>(ASort & 0xFF);
  FSortOrder = static_cast<TQvSortOrder>((ASort >> 8) & 0xFF);
  Sort();
}

void TQvMethodsCollection::SetSelectKeys(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<int32_t>(FKeys.size()))
    throw vcl::EListError(vcl::Format(u"List index out of bounds (%d)", {AIndex}));
  FSelectKeys = AIndex;
  // Sort arranges only the selected view, so a newly selected one may still have an older order.
  Sort();
}

// Keys come in map order, the order SetSelectKeys counts in, with Thread_10 before Thread_9. A
// position holds only until Add brings in a new thread.
std::vector<vcl::String> TQvMethodsCollection::GetKeys() {
  std::vector<vcl::String> keys;
  keys.reserve(FKeys.size());
  for (const auto& entry : FKeys) keys.push_back(entry.first);
  return keys;
}

// Numeric fields are negated, so ascending puts the largest first: 9 calls against 4 compare as 1,
// become -1, and the 9 leads. Descending turns the sign once more.
int32_t TQvMethodsCollection::Compare(int32_t ALeft, int32_t ARight) {
  IQvMethodStatistics& a = *FMethods[static_cast<size_t>(ALeft)];
  IQvMethodStatistics& b = *FMethods[static_cast<size_t>(ARight)];
  int32_t r = 0;
  switch (FSortField) {
    case sfMethod:
      r = vcl::AnsiCompareText(a.GetDisplayMethod(), b.GetDisplayMethod());
      r = CompareNumbers(r, 0);
      break;
    case sfWithChildren:
      r = -CompareNumbers(a.GetWithChildren(), b.GetWithChildren());
      break;
    case sfWithoutChildren:
      r = -CompareNumbers(a.GetWithoutChildren(), b.GetWithoutChildren());
      break;
    case sfNumberOfCalls:
      r = -CompareNumbers(a.GetNumberOfCalls(), b.GetNumberOfCalls());
      break;
    case sfMinCall:
      // A statistic without calls has -1 here and so comes last in ascending order.
      r = -CompareNumbers(a.GetMinCall(), b.GetMinCall());
      break;
    case sfMaxCall:
      r = -CompareNumbers(a.GetMaxCall(), b.GetMaxCall());
      break;
    case sfAvgCall:
      // By the value: the texts of 9 and 10 seconds would sort 10 below 9.
      r = -CompareNumbers(AverageCall(a), AverageCall(b));
      break;
    case sfThread:
      r = -CompareNumbers(a.GetHashedData()->GetThreadID(), b.GetHashedData()->GetThreadID());
      break;
    default:
      r = 0;
  }
  return FSortOrder == soDescending ? -r : r;
}

void TQvMethodsCollection::Sort() {
  if (FSortField == sfUnknown) return;
  auto* view = SelectedView();
  if (!view) return;
  // Only the positions in the view move, so those in the hash and key maps stay valid. The sort is
  // stable: items equal in this field keep the order of the previous sort.
  std::stable_sort(view->begin(), view->end(), [this](int32_t AL, int32_t AR) { return Compare(AL, AR) < 0; });
}

void TQvMethodsCollection::Dispose() {
  // A list that does not own its statistics, such as the one from GetCallers, only lets go of its
  // references.
  if (FCanDisposeMethods) {
    for (auto& m : FMethods)
      if (vcl::IPtr<qrl::IQvDisposable> d; vcl::Supports(m, d)) d->Dispose();
  }
  FSelectKeys = -1;
  FMethods.clear();
  FKeys.clear();
  FHashList.clear();
  FKeyList.clear();
  FOwner = nullptr;
}

void TQvMethodsCollection::WriteToStream(vcl::TStream& AStream) {
  AStream.WriteBufferData<uint8_t>(DataVersion);
  AStream.WriteBufferData(static_cast<int32_t>(FMethods.size()));
  // Statistics are written in the order they were added, whatever view is selected; sort and
  // selection are not stored.
  for (auto& m : FMethods) m.As<IQvProfilerStream>()->WriteToStream(AStream);
}

void TQvMethodsCollection::ReadFromStream(vcl::TStream& AStream) {
  uint8_t version = 0;
  AStream.ReadBufferData(version);
  CFxProfilerFunc::CheckDataVersion(version, DataVersion);
  int32_t count = 0;
  AStream.ReadBufferData(count);
  if (count < 0) throw EProfiler(SDataNotConsistent);
  // Stops a false count before the loop starts creating objects: 560 remaining bytes allow at most
  // 10 statistics.
  TStreamHelper::CheckRemaining(AStream, count, TQvMethodStatistics::MinStoredSize);
  if (count > 0 && !FOwner) throw EProfiler(u"ProfilerOutput not initialized");
  auto owner = FOwner.As<IQvProfilerOutputExportStatistics>();
  for (int32_t i = 0; i < count; ++i) {
    // The blank call data and the grouping only satisfy the constructor, which asserts that call
    // data are given; the read below replaces both.
    auto stat = owner->NewMethodStatistics(vcl::New<TQvProfilerMathodCallData>(), ogbAreaClassMethod);
    stat.As<IQvProfilerStream>()->ReadFromStream(AStream);
    // Must follow the read, because key, hash and thread come from the data read. If a later
    // statistic fails, those already added stay in the list.
    Add(stat);
  }
}

}  // namespace profiler
