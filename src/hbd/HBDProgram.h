// The programs a bank driver's settings name to run before a statement import
// (`RunBeforeImport`) and after a payment-file export (`RunAfterExport`).
//
// The configured command line is split into arguments first and the folder and file name are
// filled inside single arguments, so a name with blanks, quotes or shell characters stays one
// argument; the program starts directly, never through a shell.
//
//   hbd::RunProgram(u"/opt/bank/send %1 --backup %2backup/%4.old", u"/srv/exp/", u"0000030701.EIB");
//   // runs: /opt/bank/send  /srv/exp/0000030701.EIB  --backup  /srv/exp/backup/0000030701.old
#pragma once

#include <vector>

#include "vcl/Types.h"

namespace hbd {

/// The program and arguments RunProgram starts for ACommand: the command line split by the Windows
/// rules, then in each argument "%1" replaced by APath + AFileName, "%2" by APath, "%3" by
/// AFileName, "%4" by AFileName without its extension and "%5" by the extension without its dot
/// (core::FormatFileNameTemplateArgs). Empty for a blank command.
std::vector<vcl::String> RunProgramArgs(vcl::StringView ACommand, vcl::StringView APath,
                                        vcl::StringView AFileName);

/// Runs ACommand with its placeholders filled (RunProgramArgs) and waits until the program ends.
/// Nothing happens for a blank command. Whether the program could be started and how it ended is
/// not looked at and nothing is reported; never raises for a program that cannot be started.
void RunProgram(vcl::StringView ACommand, vcl::StringView APath, vcl::StringView AFileName);

}  // namespace hbd
