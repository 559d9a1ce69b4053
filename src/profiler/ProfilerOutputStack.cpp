// The output that pairs exits with enters on per-thread call stacks.
#include "profiler/ProfilerOutputStack.h"

#include <algorithm>

namespace profiler {

namespace {

/// The ticks from AFrom to ATo. The counter may pass the end of its range during a run, so the
/// difference wraps as the counter does, like the sums of the statistics.
int64_t TicksBetween(int64_t AFrom, int64_t ATo) noexcept {
  return static_cast<int64_t>(static_cast<uint64_t>(ATo) - static_cast<uint64_t>(AFrom));
}

}  // namespace

// ---- TQvStack

TQvStack::TThreadStack& TQvStack::ThreadStack(uint32_t AThreadID) {
  auto [it, added] = FHash.try_emplace(AThreadID, FThreads.size());
  if (added) FThreads.emplace_back();
  return FThreads[it->second];
}

void TQvStack::Push(uint32_t AThreadID, const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                    const vcl::IPtr<IQvMethodData>& AMD) {
  ThreadStack(AThreadID).push_back(vcl::New<TQvStackRecord>(ACallData, APerfCntr, AMD));
}

void TQvStack::PopThread(TThreadStack& AStack, vcl::IPtr<IQvStackRecord>& ARecord,
                         vcl::IPtr<IQvStackRecord>& AParent) {
  ARecord = nullptr;
  AParent = nullptr;
  if (AStack.empty()) return;
  ARecord = std::move(AStack.back());
  AStack.pop_back();
  if (!AStack.empty()) AParent = AStack.back();
}

void TQvStack::Pop(vcl::IPtr<IQvStackRecord>& ARecord, uint32_t AThreadID, vcl::IPtr<IQvStackRecord>& AParent) {
  PopThread(ThreadStack(AThreadID), ARecord, AParent);
}

void TQvStack::PopAny(vcl::IPtr<IQvStackRecord>& ARecord, vcl::IPtr<IQvStackRecord>& AParent) {
  ARecord = nullptr;
  AParent = nullptr;
  for (auto& stack : FThreads) {
    if (stack.empty()) continue;
    PopThread(stack, ARecord, AParent);
    return;
  }
}

void TQvStack::Clear() {
  FHash.clear();
  FThreads.clear();
}

// ---- TQvProfilerOutputStack

void TQvProfilerOutputStack::DoEnterProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                                         const vcl::IPtr<IQvMethodData>& AMD) {
  VCL_ASSERT(ACallData);
  VCL_ASSERT(FStack);
  DoMethodEnter(ACallData);
  FStack->Push(ACallData->GetThreadID(), ACallData, APerfCntr, AMD);
  if (FStartPerfCntr == 0) FStartPerfCntr = APerfCntr;
}

void TQvProfilerOutputStack::DoExitProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                                        const vcl::IPtr<IQvMethodData>& AMD) {
  VCL_ASSERT(ACallData);
  VCL_ASSERT(FStack);
  vcl::IPtr<IQvStackRecord> record, parent;
  FStack->Pop(record, ACallData->GetThreadID(), parent);
  FStopPerfCntr = APerfCntr;
  if (!record) {
    // No open call on this thread: the method is known, but its duration is not.
    DoMethodEnter(ACallData);
    return;
  }
  DoMethodExit(record->GetHashedData(), parent, TicksBetween(record->GetPerfCntr(), APerfCntr), record->GetMD(), AMD);
}

void TQvProfilerOutputStack::DoEnd() {
  TQvCustomProfilerOutput::DoEnd();
  if (!FStack) return;
  vcl::IPtr<IQvStackRecord> record, parent;
  for (FStack->PopAny(record, parent); record; FStack->PopAny(record, parent)) {
    // A call entered after the last exit is closed with no time, never a negative one.
    const int64_t ticks = std::max<int64_t>(TicksBetween(record->GetPerfCntr(), FStopPerfCntr), 0);
    DoMethodExit(record->GetHashedData(), parent, ticks, record->GetMD(), nullptr);
  }
}

void TQvProfilerOutputStack::DoClear() {
  TQvCustomProfilerOutput::DoClear();
  FStack.reset();
}

}  // namespace profiler
