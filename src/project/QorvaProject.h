// The platform's project extension: registers the fourteen add-ins of the platform, ten in the
// process-wide context and four (unused numbers, project shut-down, data protection, tasks) in the
// project's own context, in a fixed order.
#pragma once

#include "project/ProjectExtension.h"

namespace project {

class TQvQorvaProject : public TQvProjectExtension {
  VCL_CLASS(TQvQorvaProject, TQvProjectExtension)
 protected:
  /// Inherited, then each add-in in its order, created and registered under its interface GUID.
  void DoRegisterAplicationContextExtensions(const TProjectPtr& AProject, const TContextPtr& ATopAppContext) override;
};

}  // namespace project
