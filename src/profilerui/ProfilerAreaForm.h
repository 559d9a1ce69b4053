// The detail forms of the profiler's areas: the form that the results view shows under a selected
// method of an area. A detail form is never shown as a window of its own: its panel pnFrame, which
// holds everything the form shows, is docked into the view's window (DockTo). The base form shows
// only the text "No detail avaliable."; the forms of the areas "PA", "SRV" and "TCP" show the call's
// SQL or data (ProfilerDetailForms.h). Every area's form class is registered under its name by
// InitializeProfilerFormsUnit, so the area objects of the engine (profiler::TQvProfilerAreaFrame)
// make them by name.
//
//   profilerforms::InitializeProfilerFormsUnit();
//   vcl::IPtr<profiler::IQvProfilerAreaFrame> area = service->FindArea(u"TCP").As<...>();
//   auto* form = static_cast<TQvProfilerAreaForm*>(area->CreateForm(view));
//   form->SetDockTo(detailPanel);
//   form->UpdateData(statistics);
//
// User-interface thread only.
#pragma once

#include "components/QCLControls.h"
#include "profiler/ProfilerArea.h"
#include "ui/Forms.h"

namespace profilerforms {

class TQvProfilerAreaForm : public vcl::TForm, public profiler::IQvProfilerAreaDetailForm {
  VCL_CLASS(TQvProfilerAreaForm, vcl::TForm)
 public:
  /// The form with pnFrame (client-aligned, no bevel) and on it lblDescription at 12, 9 with the
  /// caption "No detail avaliable.".
  explicit TQvProfilerAreaForm(vcl::TComponent* AOwner = nullptr);

  /// Keeps the area object that made the form.
  void SetProfilerArea(const vcl::IPtr<profiler::IQvProfilerAreaFrame>& AValue) override { FProfilerArea = AValue; }
  const vcl::IPtr<profiler::IQvProfilerAreaFrame>& ProfilerArea() const noexcept { return FProfilerArea; }
  /// Called once right after creation; a form prepares its controls here. Nothing in the base.
  void InitializeForm() override {}
  /// The control pnFrame is docked into; the form itself before any docking.
  vcl::TWinControl* DockTo() const;
  /// Makes AValue (the form itself for null) the parent of pnFrame and destroys the form's own window.
  void SetDockTo(vcl::TWinControl* AValue);
  /// Shows pnFrame.
  void ActivateFrameForm();
  /// Hides pnFrame.
  void DeactivateFrameForm();
  /// Shows the detail of AMS (the statistic the user selected). Raises EAssertionFailed for a null
  /// AMS; an error of the form's DoUpdateData passes on and leaves the form showing what it showed.
  void UpdateData(const vcl::IPtr<profiler::IQvMethodStatistics>& AMS);
  /// The control that should get the focus when the detail is shown; none in the base.
  virtual vcl::TWinControl* GetFocusControl() { return nullptr; }

  qcl::TQCLPanel* pnFrame;
  qcl::TQCLLabel* lblDescription;

 protected:
  /// Fills the form's controls from AMS; nothing in the base.
  virtual void DoUpdateData(const vcl::IPtr<profiler::IQvMethodStatistics>& AMS) {}

 private:
  vcl::IPtr<profiler::IQvProfilerAreaFrame> FProfilerArea;
};

/// Registers the base form and the detail form class of every area under its class name; the
/// finalization takes them out again.
void InitializeProfilerFormsUnit();
void FinalizeProfilerFormsUnit();

}  // namespace profilerforms
