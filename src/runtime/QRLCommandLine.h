// Command-line switches of the host process, and the start-up entries that record the command line.
//
// A switch is a parameter (after the program itself) written with "--", "-" or "/" in front:
//
//   // started as: host /Debug -conn:Demo
//   qrl::HasCmdLineSwitch(u"debug");        // true (case of ASCII letters ignored)
//   qrl::CmdLineSwitchValue(u"conn");       // "Demo" (one ":" or "=" after the name is dropped)
//
// The parameters are read from the system's record of the process's command line
// (/proc/self/cmdline), so a library sees the command line of the program that loaded it.
#pragma once

#include <vector>

#include "base/Types.h"

namespace qrl {

/// The parameters of the process after the program itself (parameter 0 is never examined).
std::vector<vcl::String> CmdLineParams();
/// Makes CmdLineParams answer `AParams` instead of the process's own parameters; null restores
/// them. For tests; the caller keeps the vector alive while it is set.
void SetCmdLineParams(const std::vector<vcl::String>* AParams);

/// True when some parameter, after its prefix ("--", "-" or "/"), equals ASwitch, ignoring the
/// case of ASCII letters. Parameters without a prefix, or shorter than two characters, are not
/// switches.
bool HasCmdLineSwitch(vcl::StringView ASwitch);
/// The value of the first parameter whose text after the prefix begins with ASwitch (ASCII case
/// ignored): the rest of it with one leading ":" or "=" removed. Empty when none matches. Only the
/// length of ASwitch is compared, so -LogFile=x matches the switch "Log" (value "File=x").
vcl::String CmdLineSwitchValue(vcl::StringView ASwitch);

/// The folder of the platform's runtime library, with a trailing "/": the folder of the module
/// that holds this code.
vcl::String QRLPackagePath();

/// Load-time work: writes into the system log (when it exists) the parameters, when there are any,
/// and the runtime package folder and the current folder.
void InitializeCommandLineUnit();

}  // namespace qrl
