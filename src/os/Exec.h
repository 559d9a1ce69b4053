// Starting other programs: from an argument vector, never through a shell.
//
// A configured command line is first split into arguments (SplitCommandLine, by the rules the
// platform's command lines were written for, or SplitShellWords, by the quoting of a POSIX shell);
// the program is then started directly with those
// arguments, with the caller's environment and current folder. A started program inherits the
// caller's standard input, output and error (RunCaptured gives it an empty input and takes its
// output) and no other open file, and starts with every signal at its default.
//
//   std::vector<vcl::String> args = os::Exec::SplitCommandLine(u"\"/opt/bank tools/sync\" -v");
//   int32_t code = os::Exec::Run(args);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Types.h"

namespace os {

class Exec {
 public:
  Exec() = delete;

  /// The arguments of a command line, by the Windows rules: blanks and tabs outside quotes
  /// separate arguments; in the first argument (the program) quotes only group and backslashes
  /// are plain characters; in the others, 2n backslashes before a quote give n backslashes and the
  /// quote groups, 2n+1 give n backslashes and a literal quote, backslashes before anything else
  /// stay as they are, and "" inside a quoted part gives one literal quote. "" alone is an empty
  /// argument. Leading and trailing blanks are ignored; a blank line gives no arguments.
  static std::vector<vcl::String> SplitCommandLine(const vcl::String& ACommandLine);

  /// The words of a command line as a POSIX shell splits them, with quoting only (no shell runs):
  /// blanks, tabs and line ends outside quotes separate words; outside quotes a backslash makes the
  /// next character plain (a backslash before a line end joins the lines; one at the very end
  /// stays); between single quotes every character is plain; between double quotes a backslash
  /// makes "$", "`", '"', "\" and a line end plain and stays before anything else. Quotes group and
  /// vanish, so '' and "" are empty words. Nothing is expanded: "$HOME", "~", "*", ";", "|" and
  /// ">" are plain characters. A blank line gives no words. Raises vcl::EArgumentException when a
  /// quote is not closed.
  static std::vector<vcl::String> SplitShellWords(vcl::StringView ACommandLine);

  /// Starts `argv[0]` (searched along PATH when it holds no "/") with the arguments `argv`.
  /// Returns the process id; the caller must collect the program with Wait. Raises vcl::EOSError
  /// (ENOENT, EACCES, ...) when the program cannot be started, vcl::EArgumentException for an
  /// empty `argv` or an argument holding a null character.
  static int32_t Start(const std::vector<vcl::String>& AArgv);

  /// Starts the program as Start does and lets it run on its own: nobody waits for it, and the
  /// seam collects it after it ends (on a later call of this class), so it leaves no defunct entry
  /// behind for long. Raises as Start.
  static int32_t StartDetached(const std::vector<vcl::String>& AArgv);

  /// How StartWith starts a program.
  struct TStartOptions {
    /// Nobody waits for the program: the seam collects it after it ends, as StartDetached does.
    bool Detached = false;
    /// The program, and whatever it starts in turn, is killed (SIGKILL) when this process ends
    /// or unloads this code while the program still runs: it gets a process group of its own,
    /// which the seam kills at its end. The program itself is also tied by the system (its
    /// parent-death signal, os::sys::SpawnTied), so it goes however this process ends, killed
    /// outright included; what it started in turn is then left to it, and a program that leaves
    /// its group escapes the group's end.
    bool EndWithCaller = false;
  };

  /// Starts the program as Start does, with the options. Without `Detached` the caller must
  /// collect the program with Wait. Raises as Start.
  static int32_t StartWith(const std::vector<vcl::String>& AArgv, const TStartOptions& AOptions);

  /// Waits until the process `pid` (from Start) ends and returns its exit code; a program ended by
  /// a signal gives 128 + the signal's number. Raises vcl::EOSError (ECHILD) when `pid` is not a
  /// child of this process or has already been collected.
  static int32_t Wait(int32_t APid);

  /// Start, then Wait: the exit code of the program. Raises as Start.
  static int32_t Run(const std::vector<vcl::String>& AArgv);

  /// Runs the program as Run does, but for at most `limitMs` milliseconds: True with its exit code
  /// (as Wait; -1 when the process ignores SIGCHLD and the system collected it) in `exitCode` when
  /// it ended in time. When it runs longer, it and whatever it started
  /// (its process group) are killed and collected and False is returned. The program is also
  /// killed when this process ends first (TStartOptions::EndWithCaller). Raises as Start.
  static bool RunWithin(const std::vector<vcl::String>& AArgv, int64_t ALimitMs, int32_t& AExitCode);

  /// Runs the program with an empty standard input and its standard output and standard error
  /// both going into `output` (the bytes as written, interleaved as they come) until it ends;
  /// returns its exit code (as Wait; -1 when the process ignores SIGCHLD, so that the system
  /// collected the program and its code is lost). Output still written by programs it left running
  /// is not waited for. Raises as Start; `output` is cleared first.
  static int32_t RunCaptured(const std::vector<vcl::String>& AArgv, std::string& AOutput);
};

}  // namespace os
