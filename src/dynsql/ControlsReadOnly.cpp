#include "dynsql/ControlsReadOnly.h"

#include "core/QRLProperty.h"

namespace dynsql {

void SetControlsReadOnly(std::span<vcl::TControl* const> AControls, bool AReadOnly) {
  for (vcl::TControl* control : AControls)
    if (control && core::QRLProperty::HasProperty(control, u"ReadOnly"))
      core::QRLProperty::SetBooleanProp(control, u"ReadOnly", AReadOnly);
}

}  // namespace dynsql
