// Operating-system error texts.
#include "os/OsError.h"

#include <cerrno>

#include "base/Exceptions.h"
#include "base/SysError.h"

namespace os {

vcl::String OsErrorText(int errorCode) { return vcl::SysErrorMessage(errorCode); }

void RaiseOsError(int errorCode) { throw vcl::EOSError(OsErrorText(errorCode), errorCode); }

void RaiseLastOsError() { RaiseOsError(errno); }

}  // namespace os
