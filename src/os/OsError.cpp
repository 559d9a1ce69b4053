// Operating-system error texts.
#include "os/OsError.h"

#include <cerrno>

#include "base/Exceptions.h"
#include "base/SysError.h"

namespace os {

// Raises errno codes as vcl::EOSError with their text; errno is read before the text look-up can
// overwrite it.
vcl::String OsErrorText(int AErrorCode) { return vcl::SysErrorMessage(AErrorCode); }

void RaiseOsError(int AErrorCode) { throw vcl::EOSError(OsErrorText(AErrorCode), AErrorCode); }

void RaiseLastOsError() { RaiseOsError(errno); }

}  // namespace os
