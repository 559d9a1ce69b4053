// The statistics output and the profile file.
#include "profiler/ProfilerOutputStatistics.h"

#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "os/FileSys.h"
#include "profiler/HelperTStream.h"
#include "profiler/ProfilerMethodStatistics.h"
#include "profiler/ProfilerMethods.h"
#include "profiler/ProfilerTexts.h"

namespace profiler {

namespace {
// Raised when a statistic that an earlier EnsureMethod should have added is not found under its
// key.
const vcl::Char* const SConsistencyError = u"Profiling data consistency error.";
}

TQvProfilerOutputStatistics::TQvProfilerOutputStatistics() {
  // The list keeps a reference to this output: construction holds a count of its own until New
  // hands the object over, so the list may take one here.
  FMethodsCalls = TQvMethodsCollection::New(vcl::IPtr<IQvProfilerOutput>(static_cast<IQvProfilerOutput*>(this)), true);
}

// Inside a destructor the call resolves to this class's own DoClear. If the output was already
// disposed, FMethodsCalls is null and the list is not disposed a second time.
TQvProfilerOutputStatistics::~TQvProfilerOutputStatistics() { DoClear(); }

// Guards the forwarding methods below: DoClear moves the list out, and from then on they raise
// EProfiler here instead of following a null pointer.
IQvMethodsList& TQvProfilerOutputStatistics::Methods() {
  if (!FMethodsCalls) throw EProfiler(u"ProfilerOutput not initialized");
  return *FMethodsCalls;
}

// The returned reference outlives the temporary pointer made by As because FMethodsCalls still
// holds the list, so it must not be kept across DoClear.
IQvMethodsListInternals& TQvProfilerOutputStatistics::MethodsInternals() {
  if (!FMethodsCalls) throw EProfiler(u"ProfilerOutput not initialized");
  return *FMethodsCalls.As<IQvMethodsListInternals>();
}

void TQvProfilerOutputStatistics::DoClear() {
  TQvProfilerOutputStack::DoClear();
  // The member is emptied before Dispose runs, so code reached from Dispose meets the EProfiler of
  // Methods and not a list half taken down. Disposing the list is what breaks the reference cycle
  // between it and this output.
  if (auto methods = std::move(FMethodsCalls)) methods.As<qrl::IQvDisposable>()->Dispose();
}

// Adding the statistic at the enter, not at the exit, matters for nesting: when A calls B, B exits
// first and AddCall already looks up A as the parent.
void TQvProfilerOutputStatistics::DoMethodEnter(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) {
  EnsureMethod(ACallData, ogbAreaClassMethod);
}

// Events are counted under the finest grouping only; the coarser results are derived from it later
// through Export.
void TQvProfilerOutputStatistics::DoMethodExit(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData,
                                               const vcl::IPtr<IQvStackRecord>& AParent, int64_t ATime,
                                               const vcl::IPtr<IQvMethodData>& AEnterMD,
                                               const vcl::IPtr<IQvMethodData>& AExitMD) {
  AddCall(ACallData, ogbAreaClassMethod, AParent, ATime, AEnterMD, AExitMD);
}

void TQvProfilerOutputStatistics::EnsureMethod(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData,
                                               TQvOutputGroupBy AGroupBy) {
  VCL_ASSERT_MSG(GetPerformanceFrequency() > 0, u"ProfilerOutput not initialized");
  // Looking up first keeps one statistic per key: a method entered 1,000 times is added once. The
  // statistic must be made under the same AGroupBy as the key, or later lookups would miss it.
  if (!MethodsInternals().FindKey(ACallData->GetKey(AGroupBy))) MethodsInternals().Add(NewMethodStatistics(ACallData, AGroupBy));
}

// Books one call in two places. If A calls B and B takes 30 counter units, B's statistic gets a
// call of 30 and A's gets 30 for its child B; A's own duration comes with A's own exit.
void TQvProfilerOutputStatistics::AddCall(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData,
                                          TQvOutputGroupBy AGroupBy, const vcl::IPtr<IQvStackRecord>& AParent,
                                          int64_t ATime, const vcl::IPtr<IQvMethodData>& AEnterMD,
                                          const vcl::IPtr<IQvMethodData>& AExitMD) {
  auto stat = MethodsInternals().FindKey(ACallData->GetKey(AGroupBy));
  if (!stat) throw EProfiler(SConsistencyError);
  stat.As<IQvMethodStatisticsInternals>()->AddCall(ATime, AEnterMD, AExitMD);
  // The outermost call of a thread has no parent, so only its own statistic changes.
  if (AParent) {
    auto parent = MethodsInternals().FindKey(AParent->GetHashedData()->GetKey(AGroupBy));
    VCL_ASSERT(parent);
    // In a direct recursion parent and stat are the same object, which then receives both the call
    // and a child entry for itself.
    parent.As<IQvMethodStatisticsInternals>()->AddChildCall(stat, ATime);
  }
}

// Folds one statistic of a finer grouping into the one that shares its key under AGroupBy. The
// target must exist already, which is why Export calls EnsureMethod just before.
void TQvProfilerOutputStatistics::MergeStatistics(const vcl::IPtr<IQvMethodStatistics>& AStatistics,
                                                  TQvOutputGroupBy AGroupBy) {
  auto stat = MethodsInternals().FindKey(AStatistics->GetHashedData()->GetKey(AGroupBy));
  if (!stat) throw EProfiler(SConsistencyError);
  stat.As<IQvMethodStatisticsInternals>()->Merge(AStatistics);
}

vcl::IPtr<IQvMethodStatistics> TQvProfilerOutputStatistics::NewMethodStatistics(
    const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, TQvOutputGroupBy AGroupBy) {
  return vcl::New<TQvMethodStatistics>(vcl::IPtr<IQvProfilerOutput>(static_cast<IQvProfilerOutput*>(this)),
                                       ACallData, AGroupBy);
}

// Works in two passes. Grouped by area and method, C1.M and C2.M of one area share a key: the
// first adds the target, the second finds it, and both are merged into it.
void TQvProfilerOutputStatistics::Export(const vcl::IPtr<vcl::IInterface>& ADestination, TQvOutputGroupBy AGroupBy) {
  auto d = ADestination.As<IQvProfilerOutputExportStatistics>();
  auto dFind = ADestination.As<IQvMethodsListInternals>();
  // The count is taken once because the loops add to the destination only; the destination must
  // therefore be a different output.
  const int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i) {
    auto m = GetItem(i);
    d->EnsureMethod(m->GetHashedData(), AGroupBy);
    d->MergeStatistics(m, AGroupBy);
  }
  // Children wait for a second pass because a child can be a method of a higher index, whose
  // target is certain to exist only when the first pass is complete.
  for (int32_t i = 0; i < n; ++i) {
    auto m = GetItem(i);
    auto target = dFind->FindKey(m->GetHashedData()->GetKey(AGroupBy));
    VCL_ASSERT(target);
    target.As<IQvMethodStatisticsInternals>()->MergeChildren(m, AGroupBy);
  }
}

void TQvProfilerOutputStatistics::Add(const vcl::IPtr<IQvMethodStatistics>& AItem) { MethodsInternals().Add(AItem); }
vcl::IPtr<IQvMethodStatistics> TQvProfilerOutputStatistics::Find(uint32_t AHash) { return MethodsInternals().Find(AHash); }
vcl::IPtr<IQvMethodStatistics> TQvProfilerOutputStatistics::FindKey(const vcl::String& AKey) {
  return MethodsInternals().FindKey(AKey);
}
int32_t TQvProfilerOutputStatistics::GetCount() { return Methods().GetCount(); }
vcl::IPtr<IQvMethodStatistics> TQvProfilerOutputStatistics::GetItem(int32_t AIndex) { return Methods().GetItem(AIndex); }
void TQvProfilerOutputStatistics::SortBy(TQvSortField AField) { Methods().SortBy(AField); }
void TQvProfilerOutputStatistics::SetSort(uint16_t ASort) { Methods().SetSort(ASort); }
uint16_t TQvProfilerOutputStatistics::GetSort() { return Methods().GetSort(); }
void TQvProfilerOutputStatistics::SetSelectKeys(int32_t AIndex) { Methods().SetSelectKeys(AIndex); }
int32_t TQvProfilerOutputStatistics::GetSelectKeys() { return Methods().GetSelectKeys(); }
std::vector<vcl::String> TQvProfilerOutputStatistics::GetKeys() { return Methods().GetKeys(); }

// ReadFromStream depends on this order: one version byte and eight frequency bytes, so the list
// starts at offset 9 of the block.
void TQvProfilerOutputStatistics::WriteToStream(vcl::TStream& AStream) {
  AStream.WriteBufferData<uint8_t>(DataVersion);
  AStream.WriteBufferData<int64_t>(GetPerformanceFrequency());
  FMethodsCalls.As<IQvProfilerStream>()->WriteToStream(AStream);
}

void TQvProfilerOutputStatistics::ReadFromStream(vcl::TStream& AStream) {
  uint8_t version = 0;
  AStream.ReadBufferData(version);
  CFxProfilerFunc::CheckDataVersion(version, DataVersion);
  // In a version 1 block the bytes after the version already belong to the method list; reading a
  // frequency there would shift everything that follows.
  if (version == 2) {
    int64_t frequency = 0;
    AStream.ReadBufferData(frequency);
    SetPerformanceFrequency(frequency);
  }
  // Called only for its null check; the result is dropped.
  Methods();
  FMethodsCalls.As<IQvProfilerStream>()->ReadFromStream(AStream);
}

// ---- The profile file

TQvProfileResults::~TQvProfileResults() {
  // A slot that is still null, after a move or a load that stopped early, is passed over by
  // Dispose.
  CFxProfilerOutputStatistic::Dispose(ByAreaClassMethod);
  CFxProfilerOutputStatistic::Dispose(ByAreaMethod);
  CFxProfilerOutputStatistic::Dispose(ByArea);
}

vcl::IPtr<IQvProfilerOutput> CFxProfilerOutputStatistic::New(const vcl::IPtr<IQvProfilingHandler>& AProfilerACe) {
  vcl::IPtr<IQvProfilerOutput> output = vcl::New<TQvProfilerOutputStatistics>();
  // Releasing the pointer would not free a half-prepared output, since it and its list refer to
  // each other. The guard disposes it if PrepareOutput throws and is dismissed only on success.
  vcl::TScopeExit disposeOnFailure([&] { Dispose(output); });
  // Without a handler the output stays unprepared; its frequency must then come from elsewhere,
  // such as a version 2 stream.
  if (AProfilerACe) AProfilerACe->PrepareOutput(output);
  disposeOnFailure.Dismiss();
  return output;
}

// Being noexcept, it can be used in destructors and scope guards; an exception leaving the inner
// Dispose would end the program.
void CFxProfilerOutputStatistic::Dispose(vcl::IPtr<IQvProfilerOutput>& AOutput) noexcept {
  vcl::IPtr<IQvProfilerOutput> output = std::move(AOutput);
  if (vcl::IPtr<qrl::IQvDisposable> d; vcl::Supports(output, d)) d->Dispose();
}

namespace {

/// The profile file after its header: the three outputs and the trailer.
void WriteBlocks(vcl::TStream& AStream, IQvProfilerOutput& AByAreaClassMethod, IQvProfilerOutput& AByAreaMethod,
                 IQvProfilerOutput& AByArea) {
  // LoadFromStream assigns the blocks to its slots by position, so both loops must keep the same
  // order.
  for (IQvProfilerOutput* o : {&AByAreaClassMethod, &AByAreaMethod, &AByArea})
    vcl::IPtr<IQvProfilerOutput>(o).As<IQvProfilerStream>()->WriteToStream(AStream);
  TStreamHelper::WriteUTF8String(AStream, CFxProfilerOutputStatistic::FileTrailer);
}

// The view points into the stream's own memory and must be used up before the stream is changed or
// cleared.
std::string_view BytesOf(vcl::TMemoryStream& AStream) {
  return {static_cast<const char*>(AStream.Memory()), static_cast<size_t>(AStream.Size())};
}

}  // namespace

void CFxProfilerOutputStatistic::WriteResults(vcl::TStream& AStream, IQvProfilerOutput& AByAreaClassMethod,
                                              IQvProfilerOutput& AByAreaMethod, IQvProfilerOutput& AByArea) {
  TStreamHelper::WriteUTF8String(AStream, FileHeader);
  WriteBlocks(AStream, AByAreaClassMethod, AByAreaMethod, AByArea);
}

void CFxProfilerOutputStatistic::SaveToFile(const vcl::IPtr<IQvProfilingHandler>& AProfilerHandler,
                                            const vcl::String& AFileName) {
  // The replay empties the data store: the file is made and its header written first, so that a
  // target that cannot be written fails while the recorded events are still there.
  os::FileSys::WriteFileAtomicPieces(AFileName, [&](const std::function<void(std::string_view)>& AWrite) {
    vcl::TMemoryStream data;
    TStreamHelper::WriteUTF8String(data, FileHeader);
    AWrite(BytesOf(data));
    // Declared inside the callback so that its destructor disposes whatever outputs exist when a
    // later step throws.
    TQvProfileResults results;
    results.ByAreaClassMethod = New(AProfilerHandler);
    // Only this output is filled from the recorded events. The replay uses them up, so the other
    // two are regrouped from this one.
    AProfilerHandler.As<IQvExportStatistics>()->Export(results.ByAreaClassMethod, ogbAreaClassMethod);
    auto regroup = results.ByAreaClassMethod.As<IQvExportStatistics>();
    results.ByAreaMethod = New(AProfilerHandler);
    regroup->Export(results.ByAreaMethod, ogbAreaMethod);
    results.ByArea = New(AProfilerHandler);
    regroup->Export(results.ByArea, ogbArea);
    // The buffer still holds the header, which has been written already; without clearing it the
    // file would contain it twice.
    data.Clear();
    WriteBlocks(data, *results.ByAreaClassMethod, *results.ByAreaMethod, *results.ByArea);
    AWrite(BytesOf(data));
  });
}

TQvProfileResults CFxProfilerOutputStatistic::LoadFromStream(vcl::TStream& AStream, const vcl::String& AFileName,
                                                             const vcl::IPtr<IQvProfilingHandler>& AProfilerHandler) {
  const vcl::String notProfile = vcl::Format(SNotAProfileFile, {AFileName});
  if (TStreamHelper::ReadUTF8String(AStream) != FileHeader) throw EProfiler(notProfile);
  TQvProfileResults results;
  for (vcl::IPtr<IQvProfilerOutput>* slot : {&results.ByAreaClassMethod, &results.ByAreaMethod, &results.ByArea}) {
    *slot = New(AProfilerHandler);
    // If the second block fails, results disposes the first two outputs on the way out and the
    // third slot is still null.
    slot->As<IQvProfilerStream>()->ReadFromStream(AStream);
  }
  // Finding the trailer here also confirms that the three blocks were read to their exact ends.
  if (TStreamHelper::ReadUTF8String(AStream) != FileTrailer) throw EProfiler(notProfile);
  return results;
}

TQvProfileResults CFxProfilerOutputStatistic::LoadFromFile(const vcl::String& AFileName,
                                                           const vcl::IPtr<IQvProfilingHandler>& AProfilerHandler) {
  vcl::TMemoryStream data;
  data.LoadFromFile(AFileName);
  // The header check needs to start at byte 0, wherever loading left the position.
  data.SetPosition(0);
  return LoadFromStream(data, AFileName, AProfilerHandler);
}

}  // namespace profiler
