// The profiler's areas and their registration.
#include "backendprofiling/ProfilerAreas.h"

#include "backendprofiling/ProfilerClassAreas.h"
#include "backendprofiling/ProfilerPSAWrapper.h"
#include "backendprofiling/ProfilerSRVWrapper.h"
#include "backendprofiling/ProfilerTCPWrapper.h"
#include "project/ProfilerProject.h"

namespace profilerw {

namespace {

// Builds the display objects of the profiler's areas and registers them with the profiler
// service's controller. Areas with a class of their own receive the application context, while
// Plain makes the others from just a code, a full name, a colour and the class name of a detail
// form. Nothing happens on loading: the initialization only stores the registration function as
// the project's hook, the project calls it with the service and the context, and the finalization
// takes it back.
vcl::IPtr<profiler::IQvProfilerArea> Plain(const char16_t* AArea, const char16_t* AFullName, uint32_t AColor,
                                           const char16_t* AFormClass) {
  return vcl::New<TQvProfilerAreaPlain>(AArea, AFullName, AColor, AFormClass);
}

}  // namespace

void RegisterProfilerAreas(const vcl::IPtr<profiler::IQvProfilerACe>& AProfilerACe,
                           const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) {
  // Has to precede the cast below, which already goes through the pointer.
  VCL_ASSERT(AProfilerACe);
  const auto controller = AProfilerACe.As<profiler::IQvProfilerACeController>();
  // The whole array is built before the first registration, so an area that fails to construct
  // leaves the controller untouched. The order of the entries is the order of registration. A new
  // entry needs a code not yet in the list, while colours may repeat, as 0x95BAD3 does for SG,
  // CPNT and DP. Form classes are given as text, so the compiler does not notice a misspelt one.
  const vcl::IPtr<profiler::IQvProfilerArea> areas[] = {
      vcl::New<TQvProfilerAreaBO>(AAppContext),
      vcl::New<TQvProfilerAreaPSA>(AAppContext),
      vcl::New<TQvProfilerAreaSCR>(AAppContext),
      vcl::New<TQvProfilerAreaTCP>(AAppContext),
      vcl::New<TQvProfilerAreaRoll>(AAppContext),
      Plain(u"PCH", u"PersistChannel", 0xC1FFFF, u"TQvProfilerPersistChannelAreaForm"),
      vcl::New<TQvProfilerAreaAppServer>(AAppContext),
      Plain(u"ALA", u"ActionListAction", 0xF0F0F0, u"TQvProfilerActionListActionWrapperForm"),
      Plain(u"SITE", u"Site", 0xC9C994, u"TQvProfilerSiteFormAreaForm"),
      Plain(u"SG", u"ShowGrid", 0x95BAD3, u"TQvProfilerSGWrapperForm"),
      Plain(u"UF", u"UserForm", 0xE8DCE3, u"TTQvProfilerUFWrapperForm"),
      Plain(u"E", u"Exception", 0xAED5DA, u"TQvProfilerEWrapperForm"),
      Plain(u"RC", u"RestoreConnection", 0xD7FFFF, u"TQvProfilerAreaRestoreConnectionWrapperForm"),
      Plain(u"UC", u"UpdateConnection", 0xB7FFC5, u"TQvProfilerAreaUpdateConnectionWrapperForm"),
      Plain(u"FR", u"Frame", 0xF2FF79, u"TQvProfilerAreaFRWrapperForm"),
      Plain(u"SH", u"Shell", 0x9696FF, u"TQvProfilerAreaShellWrapperForm"),
      Plain(u"CRP", u"CRPlanning", 0xFFF095, u"TQvProfilerAreaCRPWrapperForm"),
      Plain(u"SCM", u"SCM", 0xFFDD7D, u"TQvProfilerAreaSCMWrapperForm"),
      Plain(u"UI", u"UserInteraction", 0xCDB0C2, u"TQvProfilerAreaUserInteractionWrapperForm"),
      Plain(u"AST", u"AutoServerTask", 0xD7D7D7, u"TQvProfilerAreaAutoServerTaskWrapperForm"),
      Plain(u"SM", u"ServiceManager", 0xABFF7E, u"TQvProfilerServiceManagerAreaForm"),
      Plain(u"CPNT", u"Component", 0x95BAD3, u"TQvProfilerCPNTWrapperForm"),
      vcl::New<TQvProfilerAreaDataSet>(AAppContext),
      Plain(u"DP", u"DataProtection", 0x95BAD3, u"TQvProfilerDataProtectionWrapperForm"),
      Plain(u"DSQL", u"Dynamic SQL", 0x88A9BF, u"TQvProfilerDynamicSQLWrapperForm"),
      Plain(u"CH", u"Cache", 0xC0A689, u"TQvProfilerCacheWrapperForm"),
      Plain(u"WA", u"WebAPI", 0xCDB0C2, u"TQvProfilerAreaWebAPIWrapperForm"),
      Plain(u"BND", u"Backend", 0xC6D6FF, u"TQvProfilerCMDAreaForm"),
  };
  // A refusal raises out of the loop and the later areas are not reached: if SG were already
  // registered, the nine areas before it would be in place and the eighteen after it missing.
  for (const auto& area : areas) controller->RegisterArea(area);
}

// Must run before the project installs the service, since the hook is what brings the areas in.
void InitializeProfilerAreasUnit() { project::TQvProfilerProject::SetAreasHook(&RegisterProfilerAreas); }

// Clears the pointer so that the project does not keep a function of this unit beyond its
// finalization.
void FinalizeProfilerAreasUnit() { project::TQvProfilerProject::SetAreasHook(nullptr); }

}  // namespace profilerw
