/*
 * Asks the base security check first and looks up the name of the right only after a refusal, so a
 * permitted copy shows nothing.
 */
#include "businessui/GridCopyRights.h"

#include "base/Format.h"
#include "business/Operations.h"
#include "core/MixFunc.h"
#include "runtime/QRLGuid.h"

namespace businessui {

bool CheckGridCopyRight(const vcl::IPtr<core::IQvContext>& AContext, vcl::TCustomForm* AParentForm) {
  if (!AContext) return true;
  if (business::CanBasePerformOperation(AContext, GridCopySecurityPoint, GridCopyOperation)) return true;
  vcl::String right =
      business::SecurityPointOperationCaption(AContext, qrl::QRLGuid::Pack(GridCopySecurityPoint), GridCopyOperation);
  // Falls back to the operation's own caption, since an empty one would leave the message without
  // the right's name.
  if (right.empty()) right = business::OperationCaption(GridCopyOperation);
  core::MessageBoxEx(SGridCopyDeniedCaption, vcl::Format(SGridCopyDenied, {vcl::TVarRec(right)}), core::mdExclamation,
                     core::mdbOk, 0, 0, AParentForm, false, 0);
  return false;
}

}  // namespace businessui
