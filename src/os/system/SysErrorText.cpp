// The system's text for an error number.
#include "os/system/SysErrorText.h"

#include <string.h>

namespace os::sys {

namespace {

// strerror_r comes in two flavours; each overload takes the result of one of them.
[[maybe_unused]] const char* PickText(int AResult, const char* ABuffer) { return AResult == 0 ? ABuffer : nullptr; }
[[maybe_unused]] const char* PickText(const char* AResult, const char*) { return AResult; }

}  // namespace

std::string ErrorText(int AErrorCode) {
  char buffer[256] = {};
  const char* text = PickText(::strerror_r(AErrorCode, buffer, sizeof buffer), buffer);
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace os::sys
