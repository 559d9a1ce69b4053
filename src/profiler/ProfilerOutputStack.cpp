// The output that pairs exits with enters on per-thread call stacks.
#include "profiler/ProfilerOutputStack.h"

#include <algorithm>

namespace profiler {

// ---- TQvStack

TQvStack::TThreadStack& TQvStack::ThreadStack(uint32_t AThreadID) {
  auto [it, added] = fHash.try_emplace(AThreadID, fThreads.size());
  if (added) fThreads.emplace_back();
  return fThreads[it->second];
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
  for (auto& stack : fThreads) {
    if (stack.empty()) continue;
    PopThread(stack, ARecord, AParent);
    return;
  }
}

void TQvStack::Clear() {
  fHash.clear();
  fThreads.clear();
}

// ---- TQvProfilerOutputStack

void TQvProfilerOutputStack::DoEnterProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                                         const vcl::IPtr<IQvMethodData>& AMD) {
  VCL_ASSERT(ACallData);
  VCL_ASSERT(fStack);
  DoMethodEnter(ACallData);
  fStack->Push(ACallData->GetThreadID(), ACallData, APerfCntr, AMD);
  if (fStartPerfCntr == 0) fStartPerfCntr = APerfCntr;
}

void TQvProfilerOutputStack::DoExitProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                                        const vcl::IPtr<IQvMethodData>& AMD) {
  VCL_ASSERT(ACallData);
  VCL_ASSERT(fStack);
  vcl::IPtr<IQvStackRecord> record, parent;
  fStack->Pop(record, ACallData->GetThreadID(), parent);
  fStopPerfCntr = APerfCntr;
  if (!record) {
    // No open call on this thread: the method is known, but its duration is not.
    DoMethodEnter(ACallData);
    return;
  }
  DoMethodExit(record->GetHashedData(), parent, APerfCntr - record->GetPerfCntr(), record->GetMD(), AMD);
}

void TQvProfilerOutputStack::DoEnd() {
  TQvCustomProfilerOutput::DoEnd();
  if (!fStack) return;
  vcl::IPtr<IQvStackRecord> record, parent;
  for (fStack->PopAny(record, parent); record; fStack->PopAny(record, parent)) {
    const int64_t stop = std::max(fStopPerfCntr, record->GetPerfCntr());
    DoMethodExit(record->GetHashedData(), parent, stop - record->GetPerfCntr(), record->GetMD(), nullptr);
  }
}

void TQvProfilerOutputStack::DoClear() {
  TQvCustomProfilerOutput::DoClear();
  fStack.reset();
}

}  // namespace profiler
