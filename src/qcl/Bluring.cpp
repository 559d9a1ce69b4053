// The veil over a dialog's parent form.
#include "qcl/Bluring.h"

#include "qrl/QvQorvaClientACe.h"
#include "vcl/Exceptions.h"
#include "vcl/Graphics.h"

namespace qcl {

// Lays an opaque child window over a control and takes it off again. BlurDialog asks the client
// configuration whether a veil is wanted and hands over to Blur, which makes the veil and has
// Cover place it; Paint then fills it with the colour that Cover mixed. No pointer to the veil is
// kept: RemoveBlur finds it by the name set in Cover, so the two names must stay the same.
TBluringForm::TBluringForm() : vcl::TCustomControl(nullptr) {}

vcl::TColor TBluringForm::Blend(vcl::TColor AUnder, vcl::TColor AOver, vcl::Byte ABlend) noexcept {
  const vcl::TColorRef under = vcl::ColorToRGB(AUnder), over = vcl::ColorToRGB(AOver);
  vcl::TColorRef result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int u = static_cast<int>((under >> shift) & 0xFF), o = static_cast<int>((over >> shift) & 0xFF);
    // Works in int because o - u may be negative; the division cuts towards zero. With u 100, o
    // 200 and blend 180 it gives 100 + 18000 / 255 = 170.
    result |= static_cast<vcl::TColorRef>(u + (o - u) * ABlend / 255) << shift;
  }
  return static_cast<vcl::TColor>(result);
}

void TBluringForm::Cover(vcl::TWinControl* AControl, vcl::TColor AColor, vcl::Byte ABlendValue) {
  SetName(u"_blurer");
  SetBoundsRect(AControl->ClientRect());
  SetColor(Blend(AControl->Color(), AColor, ABlendValue));
  SetParent(AControl);
  BringToFront();
  Show();
}

void TBluringForm::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

void TBluringForm::BlurDialog(vcl::TWinControl* AControl, const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) {
  VCL_ASSERT_MSG(AAppContext != nullptr, u"BlurDialog");
  vcl::IPtr<qrl::IQvQorvaClientACe> client = AAppContext->TryGetExtension<qrl::IQvQorvaClientACe>();
  if (client && client->GetModalDialogVeil()) Blur(AControl, vcl::clWhite, 180);
}

void TBluringForm::Blur(vcl::TWinControl* AControl, vcl::TColor AColor, vcl::Byte ABlendValue) {
  auto* veil = new TBluringForm();
  // Frees the veil when Cover throws; after Dismiss it lives until RemoveBlur.
  vcl::TScopeExit freeOnFailure([&] { veil->Free(); });
  veil->Cover(AControl, AColor, ABlendValue);
  freeOnFailure.Dismiss();
}

void TBluringForm::RemoveBlur(vcl::TWinControl* AControl) {
  for (vcl::Integer i = 0; i < AControl->ControlCount(); ++i) {
    vcl::TControl* child = AControl->Controls(i);
    if (child->Name() == u"_blurer") {
      child->SetParent(nullptr);
      child->Free();
      return;
    }
  }
}

}  // namespace qcl
