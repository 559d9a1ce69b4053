// The output that pairs every exit with the latest open enter of the same thread on a per-thread
// call stack and reports each completed call with its duration and its parent.
//
// Rules for data that do not pair up:
//   - an exit on a thread with no open call gets no invented duration: its method is made known
//     (EnsureMethod) but no call is counted;
//   - an exit closes the latest open call of its thread, whatever method it names;
//   - at the end of the data every call still open is closed at the counter of the last exit (never
//     before its own enter), thread by thread in the order the threads were first seen.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "profiler/CustomProfilerOutput.h"

namespace profiler {

/// One open call: its method, the enter counter and the enter's method data.
class TQvStackRecord : public vcl::TInterfacedObject, public IQvStackRecord {
  VCL_CLASS(TQvStackRecord, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvStackRecord)
 public:
  TQvStackRecord(vcl::IPtr<IQvProfilerMathodCallData> AMathodCallData, int64_t APerfCntr, vcl::IPtr<IQvMethodData> AMD)
      : FHashedData(std::move(AMathodCallData)), FPerfCntr(APerfCntr), FMD(std::move(AMD)) {}
  vcl::IPtr<IQvProfilerMathodCallData> GetHashedData() override { return FHashedData; }
  int64_t GetPerfCntr() override { return FPerfCntr; }
  vcl::IPtr<IQvMethodData> GetMD() override { return FMD; }

 private:
  vcl::IPtr<IQvProfilerMathodCallData> FHashedData;
  int64_t FPerfCntr;
  vcl::IPtr<IQvMethodData> FMD;
};

/// The call stacks of all threads.
class TQvStack {
 public:
  void Push(uint32_t AThreadID, const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
            const vcl::IPtr<IQvMethodData>& AMD);
  /// ARecord := the top of the thread's stack, removed; AParent := the new top. Both null for a
  /// thread without open calls.
  void Pop(vcl::IPtr<IQvStackRecord>& ARecord, uint32_t AThreadID, vcl::IPtr<IQvStackRecord>& AParent);
  /// Pop of the first thread, in order of first sight, that has an open call; both null when none.
  void PopAny(vcl::IPtr<IQvStackRecord>& ARecord, vcl::IPtr<IQvStackRecord>& AParent);
  void Clear();

 private:
  using TThreadStack = std::vector<vcl::IPtr<IQvStackRecord>>;
  TThreadStack& ThreadStack(uint32_t AThreadID);
  static void PopThread(TThreadStack& AStack, vcl::IPtr<IQvStackRecord>& ARecord, vcl::IPtr<IQvStackRecord>& AParent);

  std::unordered_map<uint32_t, size_t> FHash;
  std::vector<TThreadStack> FThreads;
};

class TQvProfilerOutputStack : public TQvCustomProfilerOutput {
  VCL_CLASS(TQvProfilerOutputStack, TQvCustomProfilerOutput)
 protected:
  TQvProfilerOutputStack() = default;

  /// Raises EAssertionFailed without call data.
  void DoEnterProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                   const vcl::IPtr<IQvMethodData>& AMD) override;
  void DoExitProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                  const vcl::IPtr<IQvMethodData>& AMD) override;
  void DoEnd() override;
  void DoClear() override;

  virtual void DoMethodEnter(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) = 0;
  virtual void DoMethodExit(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData,
                            const vcl::IPtr<IQvStackRecord>& AParent, int64_t ATime,
                            const vcl::IPtr<IQvMethodData>& AEnterMD, const vcl::IPtr<IQvMethodData>& AExitMD) = 0;

  /// Null after DoClear: the output then takes no events.
  std::unique_ptr<TQvStack> FStack = std::make_unique<TQvStack>();
  int64_t FStartPerfCntr = 0;
  int64_t FStopPerfCntr = 0;
};

}  // namespace profiler
