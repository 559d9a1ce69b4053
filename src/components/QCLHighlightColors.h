// The colours the component library's controls use to highlight, group, validate and signal, named
// once here: each is a named style colour (QCLNamedColors), the validation colour the style's
// highlight while the style services are on.
//
//   canvas.Brush()->SetColor(qcl::CFxHighlightColors::Highlight());
//
// Main thread only.
#pragma once

#include "base/Types.h"
#include "ui/Graphics.h"

namespace qcl {

class CFxHighlightColors {
 public:
  CFxHighlightColors() = delete;
  /// The background of the control being edited: "acl_ActiveEditedComponentBackgroundColor".
  static vcl::TColor Highlight();
  /// The flash of a failed validation: with the style services on, the style's colour for
  /// clHighlight; otherwise "acl_ActiveRecordHavingFocusBack".
  static vcl::TColor Validation();
  /// "acl_GridGroupingColor" and "acl_GridDynamicGroupingColor".
  static vcl::TColor GroupingColor();
  static vcl::TColor GridDynamicGroupingColor();
  /// The supplier signal colours: 0 green, 1 yellow, 2 red ("acl_SignalColor_..."), white for any
  /// other value.
  static vcl::TColor SCMSuppliersColors(vcl::Integer AColorType);
};

}  // namespace qcl
