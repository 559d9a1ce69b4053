// The small dialog of the profiler window in which the user lists the identifiers of the threads
// to profile, one a line. Shown modally by the profiler window (ProfilingForm.h).
//
//   editor->memThreads->Lines()->SetText(u"1234\n5678");
//   if (qcl::QCLDialog::ShowModal(editor, window) == vcl::mrOk) ...
#pragma once

#include "components/QCLControls.h"
#include "components/QCLMemo.h"
#include "ui/Forms.h"

namespace profilerforms {

class TfrmThreadsEditor : public vcl::TForm {
  VCL_CLASS(TfrmThreadsEditor, vcl::TForm)
 public:
  /// A fixed dialog, client 234 x 231, the memo (no word wrap, both scroll bars) filling it above OK (modal result OK) and Storno
  /// (Cancel) at the bottom right; the memo takes the focus when the dialog shows.
  explicit TfrmThreadsEditor(vcl::TComponent* AOwner = nullptr);

  qcl::TQCLMemo* memThreads;
  qcl::TQCLPanel* pnButtons;
  qcl::TQvButton* btnOK;
  qcl::TQvButton* btnCancel;

 protected:
  void DoShow() override;
};

}  // namespace profilerforms
