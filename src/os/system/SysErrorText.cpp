// The system's text for an error number.
#include "os/system/SysErrorText.h"

#include <string.h>

namespace os::sys {

namespace {

// strerror_r comes in two flavours; each overload takes the result of one of them.
[[maybe_unused]] const char* PickText(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* PickText(const char* result, const char*) { return result; }

}  // namespace

std::string ErrorText(int errorCode) {
  char buffer[256] = {};
  const char* text = PickText(::strerror_r(errorCode, buffer, sizeof buffer), buffer);
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace os::sys
