/*
 * Turns the roles a control can paint in, such as being edited, failing validation, grouping or
 * signalling, into colours. Nothing is kept here: each call asks the named colours or the style
 * services again, so callers that store a result keep the old colour after a style change.
 */
#include "components/QCLHighlightColors.h"

#include "components/QCLNamedColors.h"
#include "ui/Themes.h"

namespace qcl {

vcl::TColor CFxHighlightColors::Highlight() { return QCLNamedColors::Get(u"acl_ActiveEditedComponentBackgroundColor"); }

vcl::TColor CFxHighlightColors::Validation() {
  if (vcl::StyleServices()->Enabled()) return vcl::StyleServices()->GetSystemColor(vcl::clHighlight);
  return QCLNamedColors::Get(u"acl_ActiveRecordHavingFocusBack");
}

vcl::TColor CFxHighlightColors::GroupingColor() { return QCLNamedColors::Get(u"acl_GridGroupingColor"); }

vcl::TColor CFxHighlightColors::GridDynamicGroupingColor() { return QCLNamedColors::Get(u"acl_GridDynamicGroupingColor"); }

vcl::TColor CFxHighlightColors::SCMSuppliersColors(vcl::Integer AColorType) {
  switch (AColorType) {
    case 0: return QCLNamedColors::Get(u"acl_SignalColor_Green");
    case 1: return QCLNamedColors::Get(u"acl_SignalColor_Yellow");
    case 2: return QCLNamedColors::Get(u"acl_SignalColor_Red");
    // Negative values end here too.
    default: return static_cast<vcl::TColor>(0xFFFFFF);
  }
}

}  // namespace qcl
