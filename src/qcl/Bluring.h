// The veil that the modal-dialog service lays over a dialog's parent form while the dialog is open:
// a child window named "_blurer" covering the parent's client area, topmost among its children,
// painted in the veil colour blended into the parent's colour by the blend value (0 leaves the
// parent's colour, 255 gives the veil colour). The window layer composes no translucent child
// windows, so the veil hides the parent's controls behind a washed-out face instead of letting
// them show through.
//
//   qcl::TBluringForm::Blur(parent, vcl::clWhite, 180);   // the dialog opens
//   ...
//   qcl::TBluringForm::RemoveBlur(parent);                // the dialog closed
#pragma once

#include "qrl/QvApplicationContext.h"
#include "vcl/Controls.h"

namespace qcl {

class TBluringForm : public vcl::TCustomControl {
  VCL_CLASS(TBluringForm, vcl::TCustomControl)
 public:
  /// A veil not yet laid over anything; owned by nobody.
  TBluringForm();

  /// Names the veil "_blurer", gives it AControl's client area, the blended colour, puts it on
  /// AControl above its other children and shows it.
  void Cover(vcl::TWinControl* AControl, vcl::TColor AColor, vcl::Byte ABlendValue);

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
};

}  // namespace qcl
