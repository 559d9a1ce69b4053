// The veil that the modal-dialog service lays over a dialog's parent form while the dialog is open:
// a child window named "_blurer" covering the parent's client area, topmost among its children.
// The window layer composes no translucent child windows, so the veil shows a picture of the
// parent taken when it was laid, every pixel blended towards the veil colour by the blend value
// (0 leaves the picture, 255 gives the veil colour): the parent's fields stay in sight, dimmed, as
// a translucent veil would show them. Where no picture can be taken the veil is the parent's colour
// blended the same way.
//
//   qcl::TBluringForm::Blur(parent, vcl::clWhite, 180);   // the dialog opens
//   ...
//   qcl::TBluringForm::RemoveBlur(parent);                // the dialog closed
#pragma once

#include "runtime/QvApplicationContext.h"
#include "ui/Controls.h"

namespace qcl {

class TBluringForm : public vcl::TCustomControl {
  VCL_CLASS(TBluringForm, vcl::TCustomControl)
 public:
  /// A veil not yet laid over anything; owned by nobody.
  TBluringForm();

  /// Names the veil "_blurer", gives it AControl's client area, the blended colour and the blended
  /// picture of AControl, puts it on AControl above its other children and shows it.
  void Cover(vcl::TWinControl* AControl, vcl::TColor AColor, vcl::Byte ABlendValue);
  /// The blended picture the veil shows; empty when none could be taken.
  const vcl::TPixelBuffer& Picture() const noexcept { return FPicture; }

  /// The blended colour: each of red, green and blue is AUnder + (AOver - AUnder) * ABlend / 255.
  static vcl::TColor Blend(vcl::TColor AUnder, vcl::TColor AOver, vcl::Byte ABlend) noexcept;

  /// Lays a new veil over AControl when AAppContext's client configuration asks for the modal
  /// dialog veil (white, blend 180); nothing when the context has no client configuration.
  /// Asserts ("BlurDialog") that AAppContext is given.
  static void BlurDialog(vcl::TWinControl* AControl, const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext);
  /// Lays a new veil of AColor and ABlendValue over AControl.
  static void Blur(vcl::TWinControl* AControl, vcl::TColor AColor, vcl::Byte ABlendValue);
  /// Frees the first child of AControl named "_blurer" (looking from index 0); nothing when none.
  static void RemoveBlur(vcl::TWinControl* AControl);

 protected:
  void Paint() override;

 private:
  vcl::TPixelBuffer FPicture;
};

}  // namespace qcl
