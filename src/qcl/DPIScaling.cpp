// Pixel sizes designed at 96 pixels per inch.
#include "qcl/DPIScaling.h"

#include <cmath>

#include "vcl/Forms.h"

namespace qcl {

vcl::Integer CFxDPIScaling::Scale(vcl::Integer AValue, vcl::Integer APixelsPerInch) {
  if (APixelsPerInch == 96) return AValue;
  return static_cast<vcl::Integer>(std::lround(static_cast<double>(AValue) * APixelsPerInch / 96.0));
}

vcl::Integer CFxDPIScaling::Scale(vcl::Integer AValue) { return Scale(AValue, vcl::Screen()->PixelsPerInch()); }

}  // namespace qcl
