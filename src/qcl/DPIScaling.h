// Pixel sizes of the component library are designed at 96 pixels per inch; CFxDPIScaling converts
// them for the screen's pixels per inch.
//
//   button->SetHeight(qcl::CFxDPIScaling::Scale(25));   // 25 at 96 ppi, 38 at 144 ppi
#pragma once

#include "vcl/Types.h"

namespace qcl {

class CFxDPIScaling {
 public:
  CFxDPIScaling() = delete;
  /// AValue x APixelsPerInch / 96, rounded to the nearest integer (AValue itself at 96).
  static vcl::Integer Scale(vcl::Integer AValue, vcl::Integer APixelsPerInch);
  /// Scale for the screen's pixels per inch.
  static vcl::Integer Scale(vcl::Integer AValue);
};

}  // namespace qcl
