// The exceptions of data protection: raised where data protection forbids reading or writing a value.
// The evaluators recognise them (and their descendants) by class and report them apart from other
// failures, as "*****" where a value would be shown.
//
//   throw business::EDataProtection_CannotRead(u"Položka CENA je chráněna.");
#pragma once

#include "base/Exceptions.h"

namespace business {

using vcl::Exception;

/// Data protection forbids what was asked.
VCL_DECLARE_EXCEPTION(EDataProtection, Exception);
/// Data protection forbids reading the value.
VCL_DECLARE_EXCEPTION(EDataProtection_CannotRead, EDataProtection);
/// Data protection forbids writing the value.
VCL_DECLARE_EXCEPTION(EDataProtection_CannotWrite, EDataProtection);

}  // namespace business
