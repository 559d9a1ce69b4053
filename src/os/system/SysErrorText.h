// The system's text for an error number, the lowest layer of every error message of the platform.
//
//   os::sys::ErrorText(ENOENT)   // "No such file or directory"
#pragma once

#include <string>

namespace os::sys {

/// The C library's text (UTF-8, the process's message locale) for the errno value `errorCode`;
/// empty when the library has no text for it. Never raises except std::bad_alloc.
std::string ErrorText(int AErrorCode);

}  // namespace os::sys
