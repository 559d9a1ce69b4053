/*
 * Supplies a separator action's menu item, which the caption "-" turns into a dividing line.
 */
#include "components/QCLSeparatorAction.h"

namespace qcl {

vcl::TMenuItem* TQCLCustSeparatorAction::CreateMenuItem() {
  auto* item = new vcl::TMenuItem(this);
  item->SetCaption(u"-");
  return item;
}

}  // namespace qcl
