// Operating-system error texts.
#include "os/OsError.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "vcl/Exceptions.h"
#include "vcl/Utf.h"

namespace os {

vcl::String OsErrorText(int errorCode) {
  char buffer[256];
  buffer[0] = '\0';
  // The GNU form returns the text, either in the buffer or a static string.
  const char* text = strerror_r(errorCode, buffer, sizeof buffer);
  if (text == nullptr || *text == '\0') return vcl::Utf8ToString("Unknown error " + std::to_string(errorCode));
  return vcl::Utf8ToString(text);
}

void RaiseOsError(int errorCode) { throw vcl::EOSError(OsErrorText(errorCode), errorCode); }

void RaiseLastOsError() { RaiseOsError(errno); }

}  // namespace os
