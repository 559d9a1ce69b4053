// The programs run before an import and after an export.
#include "driver/HBDProgram.h"

#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "core/Params.h"
#include "core/Placeholders.h"
#include "driver/DriverTexts.h"
#include "driver/HBDMessages.h"
#include "os/Exec.h"
#include "runtime/QRLString.h"

namespace hbd {

// Turns a configured command line into an argument list, runs it under a time limit and words the
// result for the user. RunProgram and CommandLineRefusal both split through RunProgramArgs, so a
// command refused in the settings is one that would not start. Failures travel as a
// TQvProgramOutcome, which ProgramOutcomeMessage then turns into text; its caller passes the time
// limit again, because the outcome does not hold it.
std::vector<vcl::String> RunProgramArgs(vcl::StringView ACommand, vcl::StringView APath,
                                        vcl::StringView AFileName) {
  if (qrl::QRLString::IsBlank(ACommand)) return {};
  return core::FormatFileNameTemplateArgs(ACommand, APath, AFileName);
}

vcl::String CommandLineRefusal(vcl::StringView ACommand) {
  try {
    // Empty names are enough here: only the quoting of the command decides, and the arguments are
    // dropped.
    RunProgramArgs(ACommand, u"", u"");
  } catch (const vcl::EArgumentException&) {
    return vcl::Format(SCommandLineRefused, {vcl::Trim(ACommand)}) + u"\r\n" + SCommandLineQuoteNotClosed +
           u"\r\n" + SCommandLineQuoteRule;
  }
  return {};
}

namespace {

// For example, 0 and -5 both give 300, while 1 stays 1.
vcl::Integer EffectiveLimit(vcl::Integer ATimeLimit) { return ATimeLimit > 0 ? ATimeLimit : DefaultProgramTimeLimit; }

}  // namespace

vcl::Integer ProgramTimeLimit(const core::TQvParameters& AParams) {
  try {
    return EffectiveLimit(AParams.ParamAsInteger(RunProgramTimeLimitName, DefaultProgramTimeLimit));
  } catch (const std::exception&) {
    return DefaultProgramTimeLimit;
  }
}

TQvProgramOutcome RunProgram(vcl::StringView ACommand, vcl::StringView APath, vcl::StringView AFileName,
                             vcl::Integer ATimeLimit) {
  TQvProgramOutcome outcome;
  std::vector<vcl::String> args;
  try {
    args = RunProgramArgs(ACommand, APath, AFileName);
  } catch (const vcl::EArgumentException&) {
    outcome.Kind = TQvProgramOutcome::pkNotStarted;
    // No argument list exists yet, so the whole command line stands for the program.
    outcome.Program = vcl::Trim(ACommand);
    outcome.Reason = SCommandLineQuoteNotClosed;
    return outcome;
  }
  // The outcome keeps its initial pkNone, which yields no message.
  if (args.empty()) return outcome;
  outcome.Program = args[0];
  try {
    int32_t code = 0;
    // Widened before multiplying: 3000000 seconds make 3000000000 milliseconds, more than 32
    // signed bits hold.
    if (!os::Exec::RunWithin(args, static_cast<int64_t>(EffectiveLimit(ATimeLimit)) * 1000, code)) {
      outcome.Kind = TQvProgramOutcome::pkTimedOut;
    } else {
      outcome.ExitCode = code;
      outcome.Kind = code == 0 ? TQvProgramOutcome::pkDone : TQvProgramOutcome::pkFailed;
    }
  } catch (const std::exception& e) {
    outcome.Kind = TQvProgramOutcome::pkNotStarted;
    outcome.Reason = FailureReason(e);
  }
  return outcome;
}

vcl::String ProgramOutcomeMessage(vcl::StringView ASetting, const TQvProgramOutcome& AOutcome, vcl::Integer ATimeLimit) {
  const vcl::String setting(ASetting);
  switch (AOutcome.Kind) {
    case TQvProgramOutcome::pkNotStarted:
      return vcl::Format(SProgramNotStarted, {AOutcome.Program, setting, AOutcome.Reason});
    case TQvProgramOutcome::pkFailed:
      return vcl::Format(SProgramFailed, {AOutcome.Program, setting, AOutcome.ExitCode});
    case TQvProgramOutcome::pkTimedOut:
      return vcl::Format(SProgramTimedOut, {AOutcome.Program, setting, EffectiveLimit(ATimeLimit)});
    // Covers pkNone and pkDone.
    default:
      return vcl::String();
  }
}

}  // namespace hbd
