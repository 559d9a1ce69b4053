// Operating-system error texts and the class library's way of raising them.
//
// The last OS error of the calling thread is errno. Its text comes from the C library in the
// process's message locale (English unless the program changes it), so messages read the same in
// every test run.
//
//   if (int err = os::sys::RenameFile(a, b)) vcl::RaiseLastOSError(err);
//   // EOSError "System Error.  Code: 2.\n..."
#pragma once

#include "base/Types.h"

namespace vcl {

/// The system's text for an error number, "No such file or directory" for ENOENT. Never raises;
/// an unknown number gives the C library's "Unknown error <n>".
String SysErrorMessage(Integer AErrorCode);

/// The calling thread's last OS error (errno).
Integer GetLastError() noexcept;

/// Raises EOSError for the calling thread's last OS error: message "System Error.  Code: <n>.\n<text>"
/// and ErrorCode <n>. With no error recorded (0) the message is "A call to an OS function failed"
/// and ErrorCode 0.
[[noreturn]] void RaiseLastOSError();

/// As RaiseLastOSError() for the given error number.
[[noreturn]] void RaiseLastOSError(Integer ALastError);

/// Returns `retVal`; when it is false raises the last OS error first (RaiseLastOSError()).
/// Used as `OSCheck(SomeCall() == 0)` after a call that leaves its error in errno.
bool OSCheck(bool ARetVal);

}  // namespace vcl
