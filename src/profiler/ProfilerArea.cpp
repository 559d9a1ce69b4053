// The area object with the default display rules.
#include "profiler/ProfilerArea.h"

#include <memory>

namespace profiler {

TQvProfilerArea::TQvProfilerArea(vcl::String AArea, vcl::String AFullAreaName)
    : FArea(std::move(AArea)), FFullAreaName(std::move(AFullAreaName)) {
  // Tests the member, because AArea has already been moved from when the body runs.
  VCL_ASSERT_MSG(!FArea.empty(), u"Area is not defined.");
}

vcl::String TQvProfilerArea::GetClassName(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) {
  return ACallData->GetClass();
}

vcl::String TQvProfilerArea::GetMethodName(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) {
  return ACallData->GetMethod();
}

void TQvProfilerArea::Initialize() {
  if (FInitialized) return;
  DoInitialize();
  // Set last, so an exception from DoInitialize leaves the flag false.
  FInitialized = true;
}

vcl::String TQvProfilerAreaFrame::GetFormClass() { return u"TQvProfilerAreaForm"; }

vcl::TComponent* TQvProfilerAreaFrame::CreateForm(vcl::TComponent* AOwner) {
  const vcl::String name = GetFormClass();
  const vcl::TClass cls = vcl::FindClass(name);
  // The static_cast below is unchecked, so a class without a factory or outside TComponent must be
  // turned away first.
  if (cls->Factory == nullptr || !cls->InheritsFrom(vcl::TComponent::StaticClass()))
    throw EProfiler(vcl::Format(u"Class %s is no detail form.", {name}));
  std::unique_ptr<vcl::TComponent> form(static_cast<vcl::TComponent*>(cls->Factory()));
  // The detail interface is no base of TComponent, so only a runtime cast can find it on the made
  // form.
  auto* detail = dynamic_cast<IQvProfilerAreaDetailForm*>(form.get());
  if (detail == nullptr) throw EProfiler(vcl::Format(u"Class %s is no detail form.", {name}));
  detail->SetProfilerArea(vcl::IPtr<IQvProfilerAreaFrame>(this));
  detail->InitializeForm();
  // The owner gets the form only once it is initialised, and the unique_ptr lets go only after the
  // insertion.
  if (AOwner) AOwner->InsertComponent(form.get());
  return form.release();
}

}  // namespace profiler
