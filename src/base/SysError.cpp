// Operating-system error texts and the class library's way of raising them.
#include "base/SysError.h"

#include <cerrno>
#include <string>

#include "os/system/SysErrorText.h"

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace vcl {

namespace {

// Turns errno values into EOSError exceptions: OSCheck tests a result, the raise without a
// parameter reads errno, and its overload builds the message from the decimal code and the
// system's text.
String DecimalText(Integer AValue) {
  const std::string digits = std::to_string(AValue);
  return String(digits.begin(), digits.end());
}

}  // namespace

String SysErrorMessage(Integer AErrorCode) {
  const std::string text = os::sys::ErrorText(AErrorCode);
  if (text.empty()) return u"Unknown error " + DecimalText(AErrorCode);
  return Utf8ToString(text);
}

Integer GetLastError() noexcept { return errno; }

// errno is read before any text is built, because library calls made for the message may change
// it.
void RaiseLastOSError() { RaiseLastOSError(errno); }

void RaiseLastOSError(Integer ALastError) {
  if (ALastError == 0) throw EOSError(u"A call to an OS function failed", 0);
  throw EOSError(u"System Error.  Code: " + DecimalText(ALastError) + u".\n" + SysErrorMessage(ALastError),
                 ALastError);
}

bool OSCheck(bool ARetVal) {
  if (!ARetVal) RaiseLastOSError();
  return ARetVal;
}

}  // namespace vcl
