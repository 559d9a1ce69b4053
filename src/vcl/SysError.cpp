// Operating-system error texts and the class library's way of raising them.
#include "vcl/SysError.h"

#include <cerrno>
#include <string>
#include <string.h>

#include "vcl/Exceptions.h"
#include "vcl/Utf.h"

namespace vcl {

namespace {

// strerror_r comes in two flavours; each overload takes the result of one of them.
[[maybe_unused]] const char* PickText(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* PickText(const char* result, const char*) { return result; }

String DecimalText(Integer value) {
  const std::string digits = std::to_string(value);
  return String(digits.begin(), digits.end());
}

}  // namespace

String SysErrorMessage(Integer errorCode) {
  char buffer[256] = {};
  const char* text = PickText(::strerror_r(errorCode, buffer, sizeof buffer), buffer);
  if (text == nullptr || *text == '\0') return u"Unknown error " + DecimalText(errorCode);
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
