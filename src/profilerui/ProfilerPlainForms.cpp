// The detail forms of the areas that show no more than the base form.
#include "profilerui/ProfilerPlainForms.h"

namespace profilerforms {

// Nothing registers a form by itself: a class added to the header is known to callers of this list
// only after it is entered here too, at the place that matches the order its area is registered
// in.
const std::vector<vcl::TClass>& PlainProfilerFormClasses() {
  // Built on the first call and once only, even with several threads, so it does not depend on the
  // order in which static objects of other units are initialised.
  static const std::vector<vcl::TClass> classes = {
      TQvProfilerBOAreaForm::StaticClass(),
      TQvProfilerSCRAreaForm::StaticClass(),
      TQvProfilerRollAreaForm::StaticClass(),
      TQvProfilerPersistChannelAreaForm::StaticClass(),
      TQvProfilerActionListActionWrapperForm::StaticClass(),
      TQvProfilerSiteFormAreaForm::StaticClass(),
      TQvProfilerSGWrapperForm::StaticClass(),
      TTQvProfilerUFWrapperForm::StaticClass(),
      TQvProfilerEWrapperForm::StaticClass(),
      TQvProfilerAreaRestoreConnectionWrapperForm::StaticClass(),
      TQvProfilerAreaUpdateConnectionWrapperForm::StaticClass(),
      TQvProfilerAreaFRWrapperForm::StaticClass(),
      TQvProfilerAreaShellWrapperForm::StaticClass(),
      TQvProfilerAreaCRPWrapperForm::StaticClass(),
      TQvProfilerAreaSCMWrapperForm::StaticClass(),
      TQvProfilerAreaUserInteractionWrapperForm::StaticClass(),
      TQvProfilerAreaAutoServerTaskWrapperForm::StaticClass(),
      TQvProfilerServiceManagerAreaForm::StaticClass(),
      TQvProfilerCPNTWrapperForm::StaticClass(),
      TQvProfilerDataSetWrapperForm::StaticClass(),
      TQvProfilerDataProtectionWrapperForm::StaticClass(),
      TQvProfilerDynamicSQLWrapperForm::StaticClass(),
      TQvProfilerCacheWrapperForm::StaticClass(),
      TQvProfilerAreaWebAPIWrapperForm::StaticClass(),
      TQvProfilerCMDAreaForm::StaticClass(),
  };
  // Callers share this one vector, and the reference stays valid until static objects are
  // destroyed at program end.
  return classes;
}

}  // namespace profilerforms
