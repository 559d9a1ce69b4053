// The operating-system extension, which switches the raise hook and its error log "ExceptionHook"
// on while the project runs.
#pragma once

#include "project/ProjectExtension.h"

namespace project {

/// The operating-system extension. Its preparation switches the raise hook on and gives every
/// raise to the log "ExceptionHook"; its dispose switches the hook off again. What it does is traced
/// in the log "ExceptionHooked" (llDebug, when that log is active). The extension gives back only
/// the use of the hook it took, once, however often it is disposed.
class TQvWindowsProject : public TQvProjectExtension {
  VCL_CLASS(TQvWindowsProject, TQvProjectExtension)

 protected:
  void DoRunPreparation(const TProjectPtr& AProject) override;
  void DoDispose() override;

 private:
  bool FHoldsHook = false;  // the preparation took a use of the hook that the dispose gives back
};

}  // namespace project
