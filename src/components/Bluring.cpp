// The veil over a dialog's parent form.
#include "components/Bluring.h"

#include "base/Exceptions.h"
#include "runtime/QvQorvaClientACe.h"
#include "ui/Graphics.h"
#include "ui/WindowHandles.h"

namespace qcl {

TBluringForm::TBluringForm() : vcl::TCustomControl(nullptr) {}

// Each channel is worked out in int because o - u goes negative when the veil is darker; the
// division drops the fraction towards zero. With ABlend 180, a channel of 100 under 255 gives 100
// + 155 * 180 / 255 = 209, and one of 255 under 0 gives 75.
vcl::TColor TBluringForm::Blend(vcl::TColor AUnder, vcl::TColor AOver, vcl::Byte ABlend) noexcept {
  const vcl::TColorRef under = vcl::ColorToRGB(AUnder), over = vcl::ColorToRGB(AOver);
  vcl::TColorRef result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int u = static_cast<int>((under >> shift) & 0xFF), o = static_cast<int>((over >> shift) & 0xFF);
    result |= static_cast<vcl::TColorRef>(u + (o - u) * ABlend / 255) << shift;
  }
  return static_cast<vcl::TColor>(result);
}

void TBluringForm::Cover(vcl::TWinControl* AControl, vcl::TColor AColor, vcl::Byte ABlendValue) {
  SetName(u"_blurer");
  const vcl::TRect area = AControl->ClientRect();
  SetBoundsRect(area);
  SetColor(Blend(AControl->Color(), AColor, ABlendValue));
  // An earlier picture is dropped first, so that Paint falls back to the blended colour when none
  // can be taken below.
  FPicture = {};
  if (vcl::IWindowSystem* system = vcl::WindowSystem(); system && AControl->HandleAllocated() && !area.IsEmpty()) {
    FPicture.Resize(area.Width(), area.Height(), 0xFF000000u | vcl::ColorToRGB(AControl->Color()));
    // Taken before SetParent further down, while the veil is not yet among the parent's children,
    // so it cannot appear in its own picture.
    vcl::PaintClientTo(AControl->Handle(), *system->NewImageDevice(FPicture));
    for (size_t i = 0; i < FPicture.Pixels.size(); i += 4) {
      uint8_t* pixel = &FPicture.Pixels[i];
      // Byte 0 goes to the low bits, where a TColorRef keeps red; the loop below writes the
      // channels back in the same order.
      const auto under = static_cast<vcl::TColor>(pixel[0] | (pixel[1] << 8) | (pixel[2] << 16));
      const vcl::TColorRef blended = vcl::ColorToRGB(Blend(under, AColor, ABlendValue));
      for (int channel = 0; channel < 3; ++channel) pixel[channel] = static_cast<uint8_t>(blended >> (8 * channel));
      pixel[3] = 0xFF;
    }
  }
  SetParent(AControl);
  BringToFront();
  Show();
}

void TBluringForm::Paint() {
  vcl::IPaintDevice* device = Canvas()->Device();
  if (device && FPicture.Width > 0 && FPicture.Height > 0) {
    device->DrawImage({0, 0, FPicture.Width, FPicture.Height}, FPicture, {0, 0, FPicture.Width, FPicture.Height});
    return;
  }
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
  // The veil has no owner, so an exception in Cover would leak it. After Dismiss it is reachable
  // only through AControl's children, where RemoveBlur looks for its name.
  vcl::TScopeExit freeOnFailure([&] { veil->Free(); });
  veil->Cover(AControl, AColor, ABlendValue);
  freeOnFailure.Dismiss();
}

void TBluringForm::RemoveBlur(vcl::TWinControl* AControl) {
  for (vcl::Integer i = 0; i < AControl->ControlCount(); ++i) {
    vcl::TControl* child = AControl->Controls(i);
    if (child->Name() == u"_blurer") {
      // Detaching changes the list being walked, so the loop ends here; a second veil needs
      // another call.
      child->SetParent(nullptr);
      child->Free();
      return;
    }
  }
}

}  // namespace qcl
