// The check action: an action that the action-list controllers show as a check box (its Checked
// is the box's state) instead of a button. It behaves as TQCLAction in every other respect.
#pragma once

#include "components/QCLAction.h"

namespace qcl {

class TQCLCustCheckAction : public TQCLAction {
  VCL_CLASS(TQCLCustCheckAction, TQCLAction)
 public:
  explicit TQCLCustCheckAction(vcl::TComponent* AOwner = nullptr) : TQCLAction(AOwner) {}
};

}  // namespace qcl
