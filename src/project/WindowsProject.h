// The project extensions that take part in every start-up of the module without services of their
// own yet: the operating-system extension (in a full client it hooks the process's exceptions into
// an error log) and the profiler's extension.
#pragma once

#include "project/ProjectExtension.h"

namespace project {

/// The operating-system extension.
class TQvWindowsProject : public TQvProjectExtension {
  VCL_CLASS(TQvWindowsProject, TQvProjectExtension)
};

/// The profiler's extension; the module registers it last.
class TQvProfilerProject : public TQvProjectExtension {
  VCL_CLASS(TQvProfilerProject, TQvProjectExtension)
};

}  // namespace project
