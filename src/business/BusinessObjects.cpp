// The module's list of monikers.
#include "business/BusinessObjects.h"

namespace business {

vcl::IPtr<IQvListOfMonikers> TQvListOfMonikers::New() { return vcl::IPtr<IQvListOfMonikers>(vcl::New<TQvListOfMonikers>()); }

}  // namespace business
