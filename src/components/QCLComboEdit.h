// The base of the platform's combo edits: a buttoned edit whose button, visible from the start,
// drops down a popup that a descendant supplies (the code-list combo edits). Entered by the
// keyboard with AutoSelect it selects all of its text; entered by a mouse click it does not.
//
//   class TMyComboEdit : public qcl::TQCLCustComboEdit {
//     qcl::TQCLPopupWindow* CreatePopup() override { return new TMyList(this); }
//   };
//
// Main thread only.
#pragma once

#include "components/QCLEdit.h"

namespace qcl {

class TQCLCustComboEdit : public TQCLCustButtonedEdit {
  VCL_CLASS(TQCLCustComboEdit, TQCLCustButtonedEdit)
  VCL_MESSAGE_HANDLERS(TQCLCustComboEdit, TQCLCustButtonedEdit, {vcl::CM_ENTER, &TQCLCustComboEdit::CMEnter})
 public:
  /// The buttoned edit with its button visible and enabled.
  explicit TQCLCustComboEdit(vcl::TComponent* AOwner = nullptr);
  /// The button's click (ButtonClick).
  void DoButtonClick() { ButtonClick(); }
  /// A drop-down arrow stands for the button when there is no image to show.
  void PaintGlyphWithoutImage(vcl::TCanvas& ACanvas, const vcl::TRect& ARect, bool AEnabled) override;

 protected:
  /// The inherited indexes, then the same again: normal 2, disabled 0, hot and pressed 4.
  void SetButtonImages(vcl::TCustomImageList* AImages) override;
  void CMEnter(vcl::TMessage& M);
};

}  // namespace qcl
