// The structure toolkit.
#include "business/BusinessStructure.h"

#include "qrl/QRLRegEx.h"

namespace business {

bool CFxStructure::ValidateNameForSQL(const vcl::String& AName) {
  return qrl::QRLRegEx::Match(AName, u"(?m)^[a-zA-Z_][0-9a-zA-Z_$]*$");
}

}  // namespace business
