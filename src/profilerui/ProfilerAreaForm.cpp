// The base detail form of the profiler's areas.
#include "profilerui/ProfilerAreaForm.h"

#include <vector>

#include "profilerui/ProfilerDetailForms.h"
#include "profilerui/ProfilerPlainForms.h"

namespace profilerforms {

TQvProfilerAreaForm::TQvProfilerAreaForm(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetBounds(0, 0, 480, 240);
  pnFrame = new qcl::TQCLPanel(this);
  pnFrame->SetName(u"pnFrame");
  pnFrame->SetParent(this);
  pnFrame->SetAlign(vcl::alClient);
  pnFrame->SetBevelOuter(vcl::bvNone);
  pnFrame->SetCaption(u"");
  // The label's parent is the panel, not the form, so it moves along when the panel is docked
  // elsewhere.
  lblDescription = new qcl::TQCLLabel(this);
  lblDescription->SetName(u"lblDescription");
  lblDescription->SetParent(pnFrame);
  lblDescription->SetLeft(12);
  lblDescription->SetTop(9);
  lblDescription->SetCaption(u"No detail avaliable.");
}

vcl::TWinControl* TQvProfilerAreaForm::DockTo() const { return pnFrame->Parent(); }

void TQvProfilerAreaForm::SetDockTo(vcl::TWinControl* AValue) {
  // The panel moves out before the form's window is destroyed, so it is no longer a child of that
  // window. Docking back to the form, by null or by the form itself, keeps the window because the
  // panel needs it again.
  pnFrame->SetParent(AValue ? AValue : this);
  if (AValue && AValue != this && HandleAllocated()) DestroyHandle();
}

void TQvProfilerAreaForm::ActivateFrameForm() { pnFrame->SetVisible(true); }

void TQvProfilerAreaForm::DeactivateFrameForm() { pnFrame->SetVisible(false); }

// Checking here means that every DoUpdateData override called through this method receives a
// statistic that is not null.
void TQvProfilerAreaForm::UpdateData(const vcl::IPtr<profiler::IQvMethodStatistics>& AMS) {
  VCL_ASSERT_MSG(AMS, u"profilerui/ProfilerAreaForm: no statistics");
  DoUpdateData(AMS);
}

namespace {

// Registration and removal both walk this one list, so a class added here is covered by both. A
// form class missing from it cannot be found by name through this unit's registration.
std::vector<vcl::TClass> FormClasses() {
  std::vector<vcl::TClass> classes = PlainProfilerFormClasses();
  classes.push_back(TQvProfilerAreaForm::StaticClass());
  classes.push_back(TQvProfilerPSAAreaForm::StaticClass());
  classes.push_back(TQvProfilerAppServerAreaForm::StaticClass());
  classes.push_back(TQvProfilerTCPAreaForm::StaticClass());
  return classes;
}

}  // namespace

void InitializeProfilerFormsUnit() {
  for (vcl::TClass cls : FormClasses()) vcl::RegisterClass(cls);
}

void FinalizeProfilerFormsUnit() {
  for (vcl::TClass cls : FormClasses()) vcl::UnRegisterClass(cls);
}

}  // namespace profilerforms
