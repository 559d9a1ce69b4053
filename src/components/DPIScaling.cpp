// Pixel sizes designed at 96 pixels per inch.
#include "components/DPIScaling.h"

#include <cmath>

#include "base/Exceptions.h"
#include "base/Math.h"
#include "runtime/QvQorvaClientACe.h"
#include "ui/Forms.h"

namespace qcl {

// Converts 96-ppi design sizes to screen pixels and back, either by the resolution or by the font
// height. The two ways differ because the font height is itself rounded: at 144 ppi, 25 becomes 38
// by resolution but 39 by font (25 x 17 / 11). A size must therefore be converted back by the same
// way it was scaled.
vcl::Integer CFxDPIScaling::Scale(vcl::Integer AValue, vcl::Integer APixelsPerInch) {
  if (APixelsPerInch == 96) return AValue;
  return static_cast<vcl::Integer>(std::lround(static_cast<double>(AValue) * APixelsPerInch / 96.0));
}

vcl::Integer CFxDPIScaling::Scale(vcl::Integer AValue) { return Scale(AValue, vcl::Screen()->PixelsPerInch()); }

vcl::Integer CFxDPIScaling::Unscale(vcl::Integer AValue) {
  const vcl::Integer ppi = vcl::Screen()->PixelsPerInch();
  if (ppi == 96) return AValue;
  return static_cast<vcl::Integer>(std::lround(AValue / (ppi / 96.0)));
}

bool CFxDPIScaling::IsDefaultPPI() { return vcl::Screen()->PixelsPerInch() == 96; }

bool CFxDPIScaling::ScaleUI(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) {
  VCL_ASSERT_MSG(AAppContext != nullptr, u"CFxDPIScaling.ScaleUI(): param AAppContext = nil");
  if (IsDefaultPPI()) return false;
  vcl::IPtr<qrl::IQvQorvaClientACe> client = AAppContext->TryGetExtension<qrl::IQvQorvaClientACe>();
  return client ? client->GetScaleUI() : true;
}

vcl::Integer CFxDPIScaling::FontHeightForPPI(vcl::Integer APPI) {
  if (APPI <= 96) return -11;
  // Floor takes a negative height away from zero, so -16.5 at 144 ppi gives the larger font, -17.
  return static_cast<vcl::Integer>(std::floor(APPI * -11.0 / 96));
}

vcl::Integer CFxDPIScaling::FontHeight() { return FontHeightForPPI(vcl::Screen()->PixelsPerInch()); }

vcl::Integer CFxDPIScaling::ScaleByFont(vcl::Integer ANumber) {
  // Below 96 ppi the font height stays -11, so sizes stay unchanged here while Scale shrinks them.
  return IsDefaultPPI() ? ANumber : vcl::MulDiv(ANumber, FontHeight(), -11);
}

vcl::Integer CFxDPIScaling::UnscaleByFont(vcl::Integer ANumber) {
  return IsDefaultPPI() ? ANumber : vcl::MulDiv(ANumber, -11, FontHeight());
}

}  // namespace qcl
