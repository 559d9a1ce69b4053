// A host's handler that closes the form for good, for tests of controls whose events may free the
// form they stand on; and the edit a click elsewhere takes the focus from.
#pragma once

#include <utility>

#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace mvtest {

/// Frees the form at once and clears the test's pointer to it; Count tells how often it ran.
struct TFormCloser : vcl::TObject {
  explicit TFormCloser(vcl::TForm** AForm) : Form(AForm) {}
  void Close(vcl::TObject* = nullptr) {
    ++Count;
    if (*Form) std::exchange(*Form, nullptr)->Free();
  }
  vcl::TForm** Form;
  int Count = 0;
};

/// An edit on AForm at ABounds, given the focus: the control a click elsewhere makes leave.
inline vcl::TEdit* FocusedEdit(vcl::TForm* AForm, const vcl::TRect& ABounds) {
  auto* edit = new vcl::TEdit(AForm);
  edit->SetParent(AForm);
  edit->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
  edit->SetFocus();
  vcl::Application()->ProcessMessages();
  return edit;
}

}  // namespace mvtest
