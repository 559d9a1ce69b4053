#include "os/Exec.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "TempFolder.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Utf.h"

namespace {

using Args = std::vector<vcl::String>;

TEST(Exec, SplitCommandLineByTheWindowsRules) {
  static const struct {
    const char16_t* line;
    Args expected;
  } rows[] = {
      {u"", {}},
      {u"   \t ", {}},
      {u"prog", {u"prog"}},
      {u"  prog   a\tb  ", {u"prog", u"a", u"b"}},
      // The program: quotes group, backslashes are plain, even before a quote.
      {u"\"C:\\Program Files\\Bank\\sync.exe\" -v", {u"C:\\Program Files\\Bank\\sync.exe", u"-v"}},
      {u"\"C:\\dir\\\" next", {u"C:\\dir\\", u"next"}},
      {u"/opt/\"bank tools\"/sync x", {u"/opt/bank tools/sync", u"x"}},
      // Arguments: quotes group and vanish.
      {u"p \"a b\" c", {u"p", u"a b", u"c"}},
      {u"p a\"b c\"d", {u"p", u"ab cd"}},
      {u"p \"\"", {u"p", u""}},
      {u"p \"\" \"\"", {u"p", u"", u""}},
      // Backslashes: literal unless they come before a quote.
      {u"p C:\\data\\in", {u"p", u"C:\\data\\in"}},
      {u"p a\\\\b", {u"p", u"a\\\\b"}},
      {u"p a\\\"b", {u"p", u"a\"b"}},               // 1 backslash + quote: a literal quote
      {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},        // 2 backslashes + quote: one backslash, the quote groups
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},          // 3 + quote: one backslash and a literal quote
      {u"p \"C:\\dir\\\\\" x", {u"p", u"C:\\dir\\", u"x"}},
      // "" inside quotes is a literal quote.
      {u"p \"say \"\"hi\"\"\"", {u"p", u"say \"hi\""}},
      // An unclosed quote runs to the end.
      {u"p \"open ended", {u"p", u"open ended"}},
      {u"p %1 \"%FILE%\"", {u"p", u"%1", u"%FILE%"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.line));
    EXPECT_EQ(os::Exec::SplitCommandLine(row.line), row.expected);
  }
}

TEST(Exec, SplitShellWordsAsAShellQuotesThem) {
  static const struct {
    const char16_t* line;
    Args expected;
  } rows[] = {
      {u"", {}},
      {u" \t\n ", {}},
      {u"  prog   a\tb\nc  ", {u"prog", u"a", u"b", u"c"}},
      // Single quotes: every character plain, backslashes and double quotes too.
      {u"p 'a b' 'it''s'", {u"p", u"a b", u"its"}},
      {u"p 'C:\\dir\\' \"x\"", {u"p", u"C:\\dir\\", u"x"}},
      {u"p 'say \"hi\"' '$HOME'", {u"p", u"say \"hi\"", u"$HOME"}},
      // Double quotes: a backslash escapes $ ` \" \\ and a line end only.
      {u"p \"a b\" \"it's\"", {u"p", u"a b", u"it's"}},
      {u"p \"\\$x \\` \\\" \\\\ \\n\"", {u"p", u"$x ` \" \\ \\n"}},
      {u"p \"one\\\ntwo\"", {u"p", u"onetwo"}},
      // Outside quotes: a backslash makes the next character plain; before a line end it joins.
      {u"p a\\ b c\\'d \\\"e\\\\", {u"p", u"a b", u"c'd", u"\"e\\"}},
      {u"p one\\\ntwo \\\n three", {u"p", u"onetwo", u"three"}},
      {u"p end\\", {u"p", u"end\\"}},
      // Quotes group and vanish inside a word; empty quotes are an empty word.
      {u"/opt/\"bank tools\"/sync x'y z'", {u"/opt/bank tools/sync", u"xy z"}},
      {u"p '' \"\" a''", {u"p", u"", u"", u"a"}},
      // Nothing is expanded: no variables, globs, operators or comments.
      {u"p $HOME ~ *.EIB a;b x|y >out #c %1", {u"p", u"$HOME", u"~", u"*.EIB", u"a;b", u"x|y", u">out", u"#c", u"%1"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.line));
    EXPECT_EQ(os::Exec::SplitShellWords(row.line), row.expected);
  }
  for (const char16_t* unclosed : {u"p 'open", u"p \"open", u"p \"a\\\"", u"p 'a' \"b"}) {
    SCOPED_TRACE(vcl::StringToUtf8(unclosed));
    EXPECT_THROW(os::Exec::SplitShellWords(unclosed), vcl::EArgumentException);
  }
}

TEST(Exec, RunGivesTheExitCode) {
  static const struct {
    Args argv;
    int32_t code;
  } rows[] = {
      {{u"true"}, 0},
      {{u"false"}, 1},
      {{u"sh", u"-c", u"exit 42"}, 42},
      {{u"sh", u"-c", u"kill -9 $$"}, 128 + SIGKILL},
      {{u"/bin/sh", u"-c", u"exit 3"}, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.argv.back()));
    EXPECT_EQ(os::Exec::Run(row.argv), row.code);
  }
}

TEST(Exec, RunWithinEndsAProgramPastItsLimitWithWhatItStarted) {
  ostest::TempFolder dir;
  const std::string late = dir.Path() + "/late";
  int32_t code = -1;
  EXPECT_TRUE(os::Exec::RunWithin({u"sh", u"-c", u"exit 5"}, 5000, code));
  EXPECT_EQ(code, 5);
  // The program leaves a child that would write a file long after the limit: both are ended. Both
  // hold a pipe of the test as their output, so the pipe's end tells that both are gone.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string out = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fds[1]);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(os::Exec::RunWithin(
      {u"sh", u"-c", vcl::Utf8ToString("exec > '" + out + "'; (sleep 30; touch '" + late + "') & sleep 600")},
      300, code));
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(fds[1]);
  EXPECT_GE(took, std::chrono::milliseconds(250)) << "ended before its limit";
  EXPECT_LT(took, std::chrono::seconds(60)) << "not ended at its limit";
  char buffer[16];
  pollfd watch{fds[0], POLLIN, 0};
  bool ended = false;  // the limit only keeps a survivor from holding the test for its 30 seconds
  while (!ended && ::poll(&watch, 1, 60000) > 0) ended = ::read(fds[0], buffer, sizeof buffer) == 0;
  ::close(fds[0]);
  EXPECT_TRUE(ended) << "the program's child was not ended";
  EXPECT_FALSE(std::filesystem::exists(late));
  EXPECT_THROW(os::Exec::RunWithin({u"/nonexistent/prog"}, 1000, code), vcl::EOSError);
}

// A host may ignore SIGCHLD, so that the system collects ended children itself: a program that
// ran still counts as ended (its exit code lost), and one past its limit as ended by the limit.
TEST(Exec, RunWithinInAProcessThatIgnoresEndedChildren) {
  struct sigaction ignore{}, before{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &before), 0);
  vcl::TScopeExit restore([&before] { ::sigaction(SIGCHLD, &before, nullptr); });
  int32_t code = 0;
  EXPECT_TRUE(os::Exec::RunWithin({u"sh", u"-c", u"exit 5"}, 5000, code));
  EXPECT_EQ(code, -1) << "ended; the code the system collected is lost";
  EXPECT_FALSE(os::Exec::RunWithin({u"sh", u"-c", u"sleep 600"}, 200, code));
}

TEST(Exec, ProgramsThatCannotStartRaise) {
  try {
    os::Exec::Run({u"mirvane-no-such-program"});
    FAIL() << "no exception";
  } catch (const vcl::EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ENOENT);
    EXPECT_FALSE(e.Message().empty());
  }
  EXPECT_THROW(os::Exec::Start({u"/nonexistent/folder/prog"}), vcl::EOSError);
  EXPECT_THROW(os::Exec::Start({}), vcl::EArgumentException);
  EXPECT_THROW(os::Exec::Start({u""}), vcl::EArgumentException);
  EXPECT_THROW(os::Exec::Start({u"true", vcl::String(u"a\0b", 3)}), vcl::EArgumentException);
  EXPECT_THROW(os::Exec::Wait(0), vcl::EOSError);
  EXPECT_THROW(os::Exec::Wait(-1), vcl::EOSError);
}

// A program started to end with its caller (started by the system's tie, not the plain start)
// starts as any other: found along PATH, with its arguments, the environment, no descriptor of the
// caller beyond the standard three, every signal at its default and none blocked, the caller's own
// signal mask as it was; and it fails to start as any other, a file that is no program included
// (never handed to a shell).
TEST(Exec, ProgramsTiedToTheCallerStartAndFailAsOthers) {
  ostest::TempFolder folder;
  const std::string text = folder.Native("text");
  {
    std::ofstream out(text);
    out << "touch '" << folder.Native("ran") << "'\n";
  }
  ASSERT_EQ(::chmod(text.c_str(), 0755), 0);
  ostest::ScopedEnv env(u"MV_EXEC_TEST", u"from parent");
  const int fd = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(fd, 3);
  ::signal(SIGUSR1, SIG_IGN);
  sigset_t blocked, kept;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &kept), 0);
  static const std::string check =
      "{ printf '%s|%s|' \"$1\" \"$MV_EXEC_TEST\"; test -e /proc/self/fd/$2 && echo open || "
      "echo closed; sed -n 's/^SigIgn:\\t//p;s/^SigBlk:\\t//p' /proc/self/status; } > \"$3\"";
  const vcl::String args[] = {u"sh", u"-c", vcl::Utf8ToString(check), u"sh", u"a b", vcl::IntToStr(fd)};
  for (const bool tied : {false, true}) {
    SCOPED_TRACE(tied ? "tied" : "plain");
    os::Exec::TStartOptions options;
    options.EndWithCaller = tied;
    EXPECT_EQ(os::Exec::Wait(os::Exec::StartWith({u"sh", u"-c", u"exit 7"}, options)), 7);
    // What the program sees, written to a file (the start itself takes no output).
    const vcl::String outFile = folder / (tied ? "tied.out" : "plain.out");
    Args argv(std::begin(args), std::end(args));
    argv.push_back(outFile);
    EXPECT_EQ(os::Exec::Wait(os::Exec::StartWith(argv, options)), 0);
    std::ifstream in(vcl::StringToUtf8(outFile));
    std::string line, first, second;
    std::getline(in, line);
    std::getline(in, first);   // blocked signals (the status tells them before the ignored ones)
    std::getline(in, second);  // ignored signals
    EXPECT_EQ(line, "a b|from parent|closed");
    EXPECT_EQ(std::stoull(first, nullptr, 16), 0u) << "blocked: " << first;
    EXPECT_EQ(std::stoull(second, nullptr, 16) >> (SIGUSR1 - 1) & 1, 0u) << "SIGUSR1 ignored: " << second;
    sigset_t now;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &now), 0);
    for (const int sig : {SIGUSR1, SIGUSR2, SIGTERM, SIGCHLD, SIGINT})
      EXPECT_EQ(sigismember(&now, sig), sig == SIGUSR2 || sigismember(&kept, sig))
          << "the caller's mask, " << sig;
    static const struct {
      const char* name;
      int error;
    } failures[] = {{"/nonexistent/folder/prog", ENOENT}, {"mirvane-no-such-program", ENOENT}, {"/", EACCES}};
    for (const auto& failure : failures) {
      SCOPED_TRACE(failure.name);
      try {
        os::Exec::StartWith({vcl::Utf8ToString(failure.name)}, options);
        ADD_FAILURE() << "started";
      } catch (const vcl::EOSError& e) {
        EXPECT_EQ(e.ErrorCode, failure.error);
      }
    }
    try {
      os::Exec::StartWith({vcl::Utf8ToString(text)}, options);
      ADD_FAILURE() << "started";
    } catch (const vcl::EOSError& e) {
      EXPECT_EQ(e.ErrorCode, ENOEXEC);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Native("ran"))) << "no shell ran the file";
  }
  ::signal(SIGUSR1, SIG_DFL);
  ::pthread_sigmask(SIG_SETMASK, &kept, nullptr);
  ::close(fd);
}

TEST(Exec, ArgumentsArriveUntouchedWithoutAShell) {
  std::string out;
  // Blanks, quotes, a semicolon and a dollar stay inside their argument: no shell reads them.
  EXPECT_EQ(os::Exec::RunCaptured({u"printf", u"[%s]", u"a b", u"\"q\"", u"x; rm -rf y", u"$HOME", u"žluť"}, out), 0);
  EXPECT_EQ(out, "[a b][\"q\"][x; rm -rf y][$HOME][žluť]");
}

TEST(Exec, RunCapturedTakesOutputAndErrorsWithAnEmptyInput) {
  static const struct {
    Args argv;
    const char* output;
    int32_t code;
  } rows[] = {
      {{u"sh", u"-c", u"echo one; echo two >&2; exit 5"}, "one\ntwo\n", 5},
      {{u"true"}, "", 0},
      {{u"cat"}, "", 0},  // the input is empty, so cat ends at once
      {{u"head", u"-c", u"300000", u"/dev/zero"}, nullptr, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.argv[0]));
    std::string out = "stale";
    EXPECT_EQ(os::Exec::RunCaptured(row.argv, out), row.code);
    if (row.output != nullptr) {
      EXPECT_EQ(out, row.output);
    } else {
      EXPECT_EQ(out, std::string(300000, '\0'));  // more than a pipe holds
    }
  }
}

TEST(Exec, StartedProgramsSeeTheEnvironment) {
  ostest::ScopedEnv env(u"MV_EXEC_TEST", u"from parent");
  std::string out;
  EXPECT_EQ(os::Exec::RunCaptured({u"printenv", u"MV_EXEC_TEST"}, out), 0);
  EXPECT_EQ(out, "from parent\n");
}

// A caller whose standard input and output are closed still hands its standard error on, tied or
// not: the descriptor that tells a failed start does not take its place.
TEST(Exec, ACallerWithoutStandardInputAndOutputKeepsItsStandardErrorForThePrograms) {
  for (const bool tied : {false, true}) {
    SCOPED_TRACE(tied ? "tied" : "plain");
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const pid_t caller = ::fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
      ::dup2(errors[1], STDERR_FILENO);
      ::close(errors[0]);
      ::close(errors[1]);
      ::close(STDIN_FILENO);
      ::close(STDOUT_FILENO);
      os::Exec::TStartOptions options;
      options.EndWithCaller = tied;
      int code = 99;
      try {
        code = os::Exec::Wait(os::Exec::StartWith({u"sh", u"-c", u"echo seen >&2"}, options));
      } catch (const vcl::Exception&) {
      }
      ::_exit(code);
    }
    ::close(errors[1]);
    std::string heard;
    char buffer[64];
    for (ssize_t got; (got = ::read(errors[0], buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      heard.append(buffer, static_cast<size_t>(got));
    }
    ::close(errors[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(caller, &status, 0), caller);
    EXPECT_EQ(heard, "seen\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

TEST(Exec, StartedProgramsInheritNoOpenFiles) {
  const int fd = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(fd, 3);
  const vcl::String check = vcl::Utf8ToString("test -e /proc/self/fd/" + std::to_string(fd) + " && echo open || echo closed");
  std::string out;
  EXPECT_EQ(os::Exec::RunCaptured({u"sh", u"-c", check}, out), 0);
  EXPECT_EQ(out, "closed\n");
  ::close(fd);
}

TEST(Exec, RunCapturedDoesNotWaitForWhatTheProgramLeftRunning) {
  // What the program leaves running keeps the output open for five minutes: waiting for it would
  // take them all.
  const auto start = std::chrono::steady_clock::now();
  std::string out;
  EXPECT_EQ(os::Exec::RunCaptured({u"sh", u"-c", u"sleep 300 & echo $!"}, out), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  ASSERT_FALSE(out.empty());
  ::kill(static_cast<pid_t>(std::stol(out)), SIGKILL);
}

TEST(Exec, StartAndWaitAndDetachedPrograms) {
  ostest::TempFolder folder;
  const int32_t pid = os::Exec::Start({u"sh", u"-c", u"sleep 0.1; echo done > \"$0\"", folder / "mark"});
  EXPECT_GT(pid, 0);
  EXPECT_EQ(os::Exec::Wait(pid), 0);
  EXPECT_TRUE(std::filesystem::exists(folder.Native("mark")));
  EXPECT_THROW(os::Exec::Wait(pid), vcl::EOSError);  // already collected

  const int32_t detached = os::Exec::StartDetached({u"true"});
  EXPECT_GT(detached, 0);
  siginfo_t info{};  // waits until it has ended, leaving it to the seam to collect
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(detached), &info, WEXITED | WNOWAIT), 0);
  os::Exec::Run({u"true"});  // collects the detached program on the way
  EXPECT_NE(::kill(detached, 0), 0);  // no defunct entry left
}

}  // namespace
