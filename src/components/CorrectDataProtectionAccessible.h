// A data-aware control whose read-only state depends on the data protection of its field: asked to
// apply its requested read-only state again, so that a change of the field's accessibility (a new
// user, a new record class) takes effect.
//
//   if (auto* c = dynamic_cast<qcl::IQvCorrectDataProtectionAccessible*>(control)) c->CorrectDataProtectionAccessible();
#pragma once

#include "base/Interface.h"

namespace qcl {

struct IQvCorrectDataProtectionAccessible : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{72D66ED3-EFF3-4E83-A8B2-2F203E70AC36}");
  /// Applies the requested read-only state again with the field's current accessibility.
  virtual void CorrectDataProtectionAccessible() = 0;

 protected:
  ~IQvCorrectDataProtectionAccessible() = default;
};

}  // namespace qcl
