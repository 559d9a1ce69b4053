// The base of the profiler's outputs: it holds the performance frequency and the application
// context and forwards the replayed events to virtual operations.
#pragma once

#include "profiler/Profiler.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvDisposable.h"

namespace profiler {

class TQvCustomProfilerOutput : public vcl::TInterfacedObject,
                                public qrl::IQvAppContext2,
                                public qrl::IQvAppContext,
                                public qrl::IQvDisposable,
                                public virtual IQvProfilerOutputExport {
  VCL_CLASS(TQvCustomProfilerOutput, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qrl::IQvAppContext2, qrl::IQvAppContext, qrl::IQvDisposable,
                 IQvProfilerOutputExport, IQvProfilerOutput)
 public:
  ~TQvCustomProfilerOutput() override = default;

  void ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) override;
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override { return FAppContext; }

  /// Raises EAssertionFailed for a frequency of 0 or less.
  void Init(int64_t APerformanceFrequency) override;
  int64_t GetPerformanceFrequency() override { return FPerformanceFrequency; }
  /// Sets the frequency without the check (a stored output being read).
  void SetPerformanceFrequency(int64_t AValue) { FPerformanceFrequency = AValue; }

  void EnterProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                 const vcl::IPtr<IQvMethodData>& AMD) override;
  void ExitProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                const vcl::IPtr<IQvMethodData>& AMD) override;
  void End() override;

  /// Releases what the output holds (DoClear); it takes no events afterwards.
  void Dispose() override;

 protected:
  TQvCustomProfilerOutput() = default;
  virtual void DoEnterProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                           const vcl::IPtr<IQvMethodData>& AMD) = 0;
  virtual void DoExitProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                          const vcl::IPtr<IQvMethodData>& AMD) = 0;
  virtual void DoEnd() {}
  virtual void DoClear() {}

 private:
  vcl::IPtr<qrl::IQvApplicationContext> FAppContext;
  int64_t FPerformanceFrequency = 0;
};

}  // namespace profiler
