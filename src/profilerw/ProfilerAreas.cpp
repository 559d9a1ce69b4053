// The profiler's areas and their registration.
#include "profilerw/ProfilerAreas.h"

#include "profilerw/ProfilerClassAreas.h"
#include "profilerw/ProfilerPSAWrapper.h"
#include "profilerw/ProfilerSRVWrapper.h"
#include "profilerw/ProfilerTCPWrapper.h"
#include "project/ProfilerProject.h"

namespace profilerw {

namespace {

// For areas that need nothing beyond a code, a full name and a colour; unlike the areas with a
// class of their own, they get no application context.
vcl::IPtr<profiler::IQvProfilerArea> Plain(const char16_t* AArea, const char16_t* AFullName, uint32_t AColor) {
  return vcl::New<TQvProfilerAreaPlain>(AArea, AFullName, AColor);
}

}  // namespace

// Runs as the project's areas hook, not at load time, because the areas with their own classes
// need an application context to be constructed.
void RegisterProfilerAreas(const vcl::IPtr<profiler::IQvProfilerACe>& AProfilerACe,
                           const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) {
  VCL_ASSERT(AProfilerACe);
  const auto controller = AProfilerACe.As<profiler::IQvProfilerACeController>();
  // The array holds a reference to every area until the loop below has handed it over. Codes are
  // distinct and must stay so, as the results view caches its detail forms by area code. Colours
  // may repeat: SG, CPNT and DP share 0x95BAD3.
  const vcl::IPtr<profiler::IQvProfilerArea> areas[] = {
      vcl::New<TQvProfilerAreaBO>(AAppContext),
      vcl::New<TQvProfilerAreaPSA>(AAppContext),
      vcl::New<TQvProfilerAreaSCR>(AAppContext),
      vcl::New<TQvProfilerAreaTCP>(AAppContext),
      vcl::New<TQvProfilerAreaRoll>(AAppContext),
      Plain(u"PCH", u"PersistChannel", 0xC1FFFF),
      vcl::New<TQvProfilerAreaAppServer>(AAppContext),
      Plain(u"ALA", u"ActionListAction", 0xF0F0F0),
      Plain(u"SITE", u"Site", 0xC9C994),
      Plain(u"SG", u"ShowGrid", 0x95BAD3),
      Plain(u"UF", u"UserForm", 0xE8DCE3),
      Plain(u"E", u"Exception", 0xAED5DA),
      Plain(u"RC", u"RestoreConnection", 0xD7FFFF),
      Plain(u"UC", u"UpdateConnection", 0xB7FFC5),
      Plain(u"FR", u"Frame", 0xF2FF79),
      Plain(u"SH", u"Shell", 0x9696FF),
      Plain(u"CRP", u"CRPlanning", 0xFFF095),
      Plain(u"SCM", u"SCM", 0xFFDD7D),
      Plain(u"UI", u"UserInteraction", 0xCDB0C2),
      Plain(u"AST", u"AutoServerTask", 0xD7D7D7),
      Plain(u"SM", u"ServiceManager", 0xABFF7E),
      Plain(u"CPNT", u"Component", 0x95BAD3),
      vcl::New<TQvProfilerAreaDataSet>(AAppContext),
      Plain(u"DP", u"DataProtection", 0x95BAD3),
      Plain(u"DSQL", u"Dynamic SQL", 0x88A9BF),
      Plain(u"CH", u"Cache", 0xC0A689),
      Plain(u"WA", u"WebAPI", 0xCDB0C2),
      Plain(u"BND", u"Backend", 0xC6D6FF),
  };
  // Areas are registered in array order, so a new entry's place in the array is also its place in
  // the registration.
  for (const auto& area : areas) controller->RegisterArea(area);
}

// Only stores the function's address; no area is created until the project calls the hook.
void InitializeProfilerAreasUnit() { project::TQvProfilerProject::SetAreasHook(&RegisterProfilerAreas); }

// Clears the hook so that the project keeps no pointer into this unit after its end.
void FinalizeProfilerAreasUnit() { project::TQvProfilerProject::SetAreasHook(nullptr); }

}  // namespace profilerw
