// The wait window of the grids' long operations on many rows (marking, copying, exporting,
// deleting): shown at once with its caption, text and progress maximum, closed 100 ms after the
// scope that holds it ends, also when the operation raises.
//
//   TGridWaitWindow wait(u"Mazání", u"Okamžik, prosím", rows.size());
//   for (...) { ...; wait.Step(); }
#pragma once

#include "base/Format.h"
#include "base/SysUtils.h"
#include "core/WaitWinObject.h"

namespace businessui {

class TGridWaitWindow {
 public:
  TGridWaitWindow(const vcl::String& ACaption, const vcl::String& AText, vcl::Integer AMax = 0)
      : FWait(vcl::New<core::TQvWaitWinObject>(&core::WaitWinManager())) {
    FWait->Start(ACaption, AText, AMax, 0);
  }
  ~TGridWaitWindow() {
    try {
      FWait->Stop(100);
    } catch (...) {
    }
  }
  TGridWaitWindow(const TGridWaitWindow&) = delete;
  TGridWaitWindow& operator=(const TGridWaitWindow&) = delete;

  /// One progress step.
  void Step() { FWait->StepIt(); }
  void SetText(const vcl::String& AText) { FWait->SetText(AText); }
  /// AProgress formatted with ACount as its text, every 100th call (AIndex 0, 100, 200, ...).
  void Progress(vcl::Integer AIndex, const char16_t* AProgress, vcl::Integer ACount) {
    if (AIndex % 100 == 0) FWait->SetText(vcl::Format(AProgress, {vcl::IntToStr(ACount)}));
  }

 private:
  vcl::IPtr<core::TQvWaitWinObject> FWait;
};

}  // namespace businessui
