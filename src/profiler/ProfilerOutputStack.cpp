// The output that pairs exits with enters on per-thread call stacks.
#include "profiler/ProfilerOutputStack.h"

#include <algorithm>

namespace profiler {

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
  DoMethodExit(record->GetHashedData(), parent, APerfCntr - record->GetPerfCntr(), record->GetMD(), AMD);
}

void TQvProfilerOutputStack::DoEnd() {
  TQvCustomProfilerOutput::DoEnd();
  if (!FStack) return;
  vcl::IPtr<IQvStackRecord> record, parent;
  for (FStack->PopAny(record, parent); record; FStack->PopAny(record, parent)) {
    const int64_t stop = std::max(FStopPerfCntr, record->GetPerfCntr());
    DoMethodExit(record->GetHashedData(), parent, stop - record->GetPerfCntr(), record->GetMD(), nullptr);
  }
}

void TQvProfilerOutputStack::DoClear() {
  TQvCustomProfilerOutput::DoClear();
  FStack.reset();
}

}  // namespace profiler
