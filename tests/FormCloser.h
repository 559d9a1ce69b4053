// A host's handler that closes the form for good, for tests of controls whose events may free the
// form they stand on; and the edit a click elsewhere takes the focus from.
#pragma once

#include <utility>

#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace vcl {
class TDataSet;
class TField;
}  // namespace vcl

namespace mvtest {

/// Shows a small modal dialog that the user closes at once, as a handler asking something would.
inline void ShowDialogClosedAtOnce() {
  vcl::TForm dialog(nullptr);
  dialog.SetBounds(50, 50, 100, 80);
  dialog.HandleNeeded();
  vcl::PostMessage(dialog.Handle(), vcl::WM_CLOSE, 0, 0);
  dialog.ShowModal();
}

/// Frees the form at once and clears the test's pointer to it; Count tells how often it ran.
struct TFormCloser : vcl::TObject {
  explicit TFormCloser(vcl::TForm** AForm) : Form(AForm) {}
  void Close(vcl::TObject* = nullptr) {
    ++Count;
    if (*Form) std::exchange(*Form, nullptr)->Free();
  }
  /// As OnMouseDown or OnMouseUp, and as OnMouseMove.
  void Press(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, vcl::Integer, vcl::Integer) { Close(); }
  void Move(vcl::TObject*, vcl::TShiftState, vcl::Integer, vcl::Integer) { Close(); }
  vcl::TForm** Form;
  int Count = 0;
};

/// A filter handler that takes every record and, once armed, closes the form through Closer: a walk
/// over the records that meets it frees the form (with the records the form owns).
struct TFilterCloser : vcl::TObject {
  explicit TFilterCloser(TFormCloser* ACloser) : Closer(ACloser) {}
  void Run(vcl::TDataSet*, bool& AAccept) {
    AAccept = true;
    if (Armed) Closer->Close();
  }
  TFormCloser* Closer;
  bool Armed = false;
};

/// A field's text handler that closes the form through Closer the first time it is asked (set Closer
/// again to arm it again).
struct TTextCloser : vcl::TObject {
  void Get(vcl::TField*, vcl::String&, bool) {
    if (Closer) std::exchange(Closer, nullptr)->Close();
  }
  TFormCloser* Closer = nullptr;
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
