// The programs a bank driver's settings name to run before a statement import
// (`RunBeforeImport`) and after a payment-file export (`RunAfterExport`).
//
// The configured command line is split into words first, as a shell quotes them (single and
// double quotes, backslash; nothing expanded), and the folder and file name are filled inside
// single arguments, so a name with blanks, quotes or shell characters stays one argument; the
// program starts directly, never through a shell.
//
//   hbd::RunProgram(u"/opt/bank/send %1 --backup %2backup/%4.old", u"/srv/exp/", u"0000030701.EIB");
//   // runs: /opt/bank/send  /srv/exp/0000030701.EIB  --backup  /srv/exp/backup/0000030701.old
#pragma once

#include <vector>

#include "base/Types.h"

namespace core {
class TQvParameters;
}

namespace hbd {

/// The program and arguments RunProgram starts for ACommand: the command line split into words as
/// a shell quotes them (os::Exec::SplitShellWords), then in each argument "%1" replaced by APath + AFileName, "%2" by APath, "%3" by
/// AFileName, "%4" by AFileName without its extension and "%5" by the extension without its dot
/// (core::FormatFileNameTemplateArgs). Empty for a blank command. Raises vcl::EArgumentException
/// when a quote of ACommand is not closed.
std::vector<vcl::String> RunProgramArgs(vcl::StringView ACommand, vcl::StringView APath,
                                        vcl::StringView AFileName);

/// Why ACommand, a command line of the settings, would start nothing at every run: the command line
/// refused, that a quote of it is left open and how quotes are written; empty when it can be split
/// into words (a blank one too). What the properties dialog tells on OK.
vcl::String CommandLineRefusal(vcl::StringView ACommand);

/// The setting (Integer, seconds) that limits the time a program run before an import or after an
/// export may take.
inline constexpr const char16_t* RunProgramTimeLimitName = u"RunProgramTimeLimit";
/// The time a program RunProgram starts may take when the settings give no limit, in seconds.
inline constexpr vcl::Integer DefaultProgramTimeLimit = 300;

/// The limit the settings AParams give (RunProgramTimeLimitName), or DefaultProgramTimeLimit when
/// they give none or none that reads as a number of seconds above 0. Never raises.
vcl::Integer ProgramTimeLimit(const core::TQvParameters& AParams);

/// How the program of a RunProgram call ended.
struct TQvProgramOutcome {
  enum TKind {
    pkNone,        ///< the command was blank: nothing was run
    pkDone,        ///< the program ended with exit code 0
    pkFailed,      ///< the program ended with another exit code (ExitCode; 128 + n for signal n)
    pkNotStarted,  ///< the program could not be started (Reason)
    pkTimedOut,    ///< the program ran past the limit and was ended, with what it started
  };
  TKind Kind = pkNone;
  vcl::String Program;  ///< the program as the command names it
  vcl::Integer ExitCode = 0;
  vcl::String Reason;
};

/// Runs ACommand with its placeholders filled (RunProgramArgs) and waits until the program ends,
/// for at most ATimeLimit seconds (DefaultProgramTimeLimit when not above 0): a program that runs
/// longer is ended, together with the programs it started. Nothing happens for a blank command.
/// Never raises for a program that cannot be started (nor for a command line whose quote is not
/// closed, which starts nothing): the outcome tells how the run went.
TQvProgramOutcome RunProgram(vcl::StringView ACommand, vcl::StringView APath, vcl::StringView AFileName,
                             vcl::Integer ATimeLimit = DefaultProgramTimeLimit);

/// What the user is told of AOutcome, the run of the program of the setting ASetting
/// ("RunAfterExport"), in Czech; empty when the program ended well or nothing was run.
vcl::String ProgramOutcomeMessage(vcl::StringView ASetting, const TQvProgramOutcome& AOutcome,
                                  vcl::Integer ATimeLimit = DefaultProgramTimeLimit);

}  // namespace hbd
