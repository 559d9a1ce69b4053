// A business class of the host: its objects counted, listed and named without loading them.
#pragma once

#include "base/Classes.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace business {

struct IQvBusinessClass : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{CA2D6CE3-A9E3-11D1-950D-0000E8D78F59}");
  virtual vcl::Integer ObjectCount() = 0;
  virtual vcl::String GetObjectDisplayName(const vcl::String& AOID) = 0;
  virtual vcl::TGUID GetSecurityID() = 0;
  virtual void AllOIDs(vcl::TStrings* AList) = 0;
  virtual vcl::String GetDisplayTypeName() = 0;

 protected:
  ~IQvBusinessClass() = default;
};

}  // namespace business
