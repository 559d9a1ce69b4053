// The profiler's areas: the display object of every area code the system records, registered with
// the profiler service in a fixed order. The module's unit sets the registration as the profiler
// project's area hook, so the project extension registers the areas when it installs the service.
#pragma once

#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerArea.h"
#include "runtime/QvApplicationContext.h"

namespace profilerw {

/// An area with its own background colour and detail form, and the recorded texts shown unchanged.
class TQvProfilerAreaPlain : public profiler::TQvProfilerAreaFrame {
  VCL_CLASS(TQvProfilerAreaPlain, profiler::TQvProfilerAreaFrame)
 public:
  /// AFormClass: the registered class name of the area's detail form.
  TQvProfilerAreaPlain(vcl::String AArea, vcl::String AFullAreaName, uint32_t ABackgroundColor,
                       vcl::String AFormClass = u"TQvProfilerAreaForm")
      : TQvProfilerAreaFrame(std::move(AArea), std::move(AFullAreaName)),
        FBackgroundColor(ABackgroundColor),
        FFormClass(std::move(AFormClass)) {}
  uint32_t GetBackgroundColor() override { return FBackgroundColor; }

 protected:
  vcl::String GetFormClass() override { return FFormClass; }

 private:
  const uint32_t FBackgroundColor;
  const vcl::String FFormClass;
};

/// Registers the 28 areas with AProfilerACe's controller, in this order: BO, PA, SCR, TCP, ROL, PCH,
/// SRV, ALA, SITE, SG, UF, E, RC, UC, FR, SH, CRP, SCM, UI, AST, SM, CPNT, DT, DP, DSQL, CH, WA, BND.
/// The areas read class descriptors through AAppContext. Raises EAssertionFailed for a null
/// AProfilerACe; the service refuses a code registered before (EAssertionFailed), and the areas
/// registered before it stay registered.
void RegisterProfilerAreas(const vcl::IPtr<profiler::IQvProfilerACe>& AProfilerACe,
                           const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext);

/// Sets RegisterProfilerAreas as the profiler project's area hook; the finalization clears it.
void InitializeProfilerAreasUnit();
void FinalizeProfilerAreasUnit();

}  // namespace profilerw
