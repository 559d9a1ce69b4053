// The base of the profiler's outputs.
#include "profiler/CustomProfilerOutput.h"

namespace profiler {

// Keeps an output's context and counter frequency and passes each replayed event unchanged to the
// Do operations that descendants supply.
void TQvCustomProfilerOutput::ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) {
  FAppContext = AAppContext;
}

void TQvCustomProfilerOutput::Init(int64_t APerformanceFrequency) {
  // The check comes before the assignment, so a rejected frequency leaves the earlier one in
  // place.
  VCL_ASSERT(APerformanceFrequency > 0);
  FPerformanceFrequency = APerformanceFrequency;
}

void TQvCustomProfilerOutput::EnterProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                                        const vcl::IPtr<IQvMethodData>& AMD) {
  DoEnterProc(ACallData, APerfCntr, AMD);
}

void TQvCustomProfilerOutput::ExitProc(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData, int64_t APerfCntr,
                                       const vcl::IPtr<IQvMethodData>& AMD) {
  DoExitProc(ACallData, APerfCntr, AMD);
}

void TQvCustomProfilerOutput::End() { DoEnd(); }

void TQvCustomProfilerOutput::Dispose() {
  // DoClear runs while the context is still held, so a descendant can use it during its clean-up.
  DoClear();
  FAppContext = nullptr;
}

}  // namespace profiler
