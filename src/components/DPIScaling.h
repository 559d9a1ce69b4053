// Pixel sizes of the component library are designed at 96 pixels per inch, where the design font
// is -11 pixels high; CFxDPIScaling converts them for the screen's pixels per inch, by the ratio of
// the resolutions (Scale) or of the font heights (ScaleByFont), and tells whether the user
// interface is to be scaled at all.
//
//   button->SetHeight(qcl::CFxDPIScaling::Scale(25));   // 25 at 96 ppi, 38 at 144 ppi
#pragma once

#include "base/Types.h"
#include "runtime/QvApplicationContext.h"

namespace qcl {

class CFxDPIScaling {
 public:
  CFxDPIScaling() = delete;
  /// AValue x APixelsPerInch / 96, rounded to the nearest integer (AValue itself at 96).
  static vcl::Integer Scale(vcl::Integer AValue, vcl::Integer APixelsPerInch);
  /// Scale for the screen's pixels per inch.
  static vcl::Integer Scale(vcl::Integer AValue);
  /// AValue / (pixels per inch / 96), rounded half away from zero (AValue itself at 96).
  static vcl::Integer Unscale(vcl::Integer AValue);
  /// Whether the screen has 96 pixels per inch.
  static bool IsDefaultPPI();
  /// False at 96 pixels per inch; otherwise the client configuration's ScaleUI, True without one.
  /// Raises EAssertionFailed for a null context.
  static bool ScaleUI(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext);
  /// -11 up to 96 pixels per inch; otherwise APPI x -11 / 96 rounded toward minus infinity
  /// (-14 at 120, -17 at 144, -22 at 192).
  static vcl::Integer FontHeightForPPI(vcl::Integer APPI);
  /// FontHeightForPPI of the screen.
  static vcl::Integer FontHeight();
  /// ANumber x FontHeight / -11, rounded half away from zero (ANumber itself at 96).
  static vcl::Integer ScaleByFont(vcl::Integer ANumber);
  /// ANumber x -11 / FontHeight, rounded half away from zero (ANumber itself at 96).
  static vcl::Integer UnscaleByFont(vcl::Integer ANumber);
};

}  // namespace qcl
