// Operating-system error texts and the class library's way of raising them.
#include "base/SysError.h"

#include <cerrno>
#include <string>

#include "os/system/SysErrorText.h"

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace vcl {

namespace {

String DecimalText(Integer value) {
  const std::string digits = std::to_string(value);
  return String(digits.begin(), digits.end());
}

}  // namespace

String SysErrorMessage(Integer errorCode) {
  const std::string text = os::sys::ErrorText(errorCode);
  if (text.empty()) return u"Unknown error " + DecimalText(errorCode);
  return Utf8ToString(text);
}

Integer GetLastError() noexcept { return errno; }

void RaiseLastOSError() { RaiseLastOSError(errno); }

void RaiseLastOSError(Integer lastError) {
  if (lastError == 0) throw EOSError(u"A call to an OS function failed", 0);
  throw EOSError(u"System Error.  Code: " + DecimalText(lastError) + u".\n" + SysErrorMessage(lastError),
                 lastError);
}

bool OSCheck(bool retVal) {
  if (!retVal) RaiseLastOSError();
  return retVal;
}

}  // namespace vcl
