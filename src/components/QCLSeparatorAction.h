// The separator action: an action that the action-list controllers show as a separator, between
// the controls and as a separator line in menus.
#pragma once

#include "components/QCLAction.h"

namespace qcl {

class TQCLCustSeparatorAction : public TQCLCustAction {
  VCL_CLASS(TQCLCustSeparatorAction, TQCLCustAction)
 public:
  explicit TQCLCustSeparatorAction(vcl::TComponent* AOwner = nullptr) : TQCLCustAction(AOwner) {}
  /// A new separator item ("-") owned by the action; not linked to it and without a click handler.
  vcl::TMenuItem* CreateMenuItem() override;
};

}  // namespace qcl
