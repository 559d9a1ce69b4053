// Operating-system error texts and the error the seam raises.
//
// Every failing call of the operating-system seam that reports by exception raises vcl::EOSError
// whose ErrorCode is the errno value and whose message is the system's text for it. These helpers
// are the seam's own; code above the seam keeps to the class library's error routines.
#pragma once

#include "base/Types.h"

namespace os {

/// The system's text for an errno value ("No such file or directory"), never empty: an unknown
/// code reads "Unknown error <code>".
vcl::String OsErrorText(int AErrorCode);

/// Raises vcl::EOSError with the text of `errorCode` and that code.
[[noreturn]] void RaiseOsError(int AErrorCode);

/// Raises vcl::EOSError for the calling thread's current errno.
[[noreturn]] void RaiseLastOsError();

}  // namespace os
