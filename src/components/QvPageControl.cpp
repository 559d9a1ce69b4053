#include "components/QvPageControl.h"

namespace qcl {

vcl::TRect TQvPageControl::TabRect(const qvcl::TQvclTabSheet* APage) {
  if (!APage || APage->PageControl() != this || APage->TabIndex() < 0) return {};
  return TQCLPageControl::TabRect(APage->TabIndex());
}

}  // namespace qcl
