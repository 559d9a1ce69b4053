// The platform's one-line edits as the dialogs use them. TQvEdit is the class library's masked edit
// (caret, selection, clipboard, MaxLength, PasswordChar; entering it selects its whole text). Enter
// and Escape are left to the form (its default and cancel buttons). TQvDirectoryEdit is an edit of a
// folder with a small button at its right edge that runs the folder selection (OnButtonClick; a
// read-only or disabled edit does not run it).
//
//   auto* edit = new qcl::TQvEdit(form);
//   edit->SetParent(form);
//   edit->SetText(u"0000");
#pragma once

#include "vcl/Events.h"
#include "vcl/Mask.h"
#include "vcl/StdButtons.h"

namespace qcl {

class TQvEdit : public vcl::TCustomMaskEdit {
  VCL_CLASS(TQvEdit, vcl::TCustomMaskEdit)
 public:
  explicit TQvEdit(vcl::TComponent* AOwner = nullptr) : vcl::TCustomMaskEdit(AOwner) {}
};

class TQvDirectoryEdit : public TQvEdit {
  VCL_CLASS(TQvDirectoryEdit, TQvEdit)
 public:
  /// An edit with its folder button (not a tab stop; a click on it leaves the focus in the edit).
  explicit TQvDirectoryEdit(vcl::TComponent* AOwner = nullptr);

  /// The folder button.
  vcl::TButton* Button() const noexcept { return FButton; }
  /// Joins the button to the edit once the edit has a parent.
  void SetParent(vcl::TWinControl* AParent) override;
  /// Runs the folder selection as a click on the button does: OnButtonClick unless the edit is
  /// read-only or disabled.
  void ButtonClick();

  /// The folder selection; the handler sets the edit's text to the chosen folder.
  vcl::TNotifyEvent OnButtonClick;

 protected:
  /// Keeps the button at the right edge.
  void Resize() override;
  /// Alt+Down runs the folder selection.
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;

 private:
  void ButtonClicked(vcl::TObject* Sender);
  void PlaceButton();
  vcl::TButton* FButton = nullptr;
};

}  // namespace qcl
