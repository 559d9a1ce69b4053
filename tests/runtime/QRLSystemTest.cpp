#include "runtime/QRLSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "TestTempFolder.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/Thread.h"
#include "base/Utf.h"
#include "os/Environment.h"
#include "os/Process.h"
#include "runtime/QRLFile.h"
#include "runtime/QRLThreadCleanup.h"

namespace {

using qrl::QRLSystem;
using qrl::PROCESS_INFORMATION;
using vcl::String;

// Sets (or, with nullopt, removes) a variable for the life of the object.
class ScopedVar {
 public:
  ScopedVar(const String& AName, std::optional<String> AValue) : FName(AName) {
    String old;
    if (os::Environment::Get(AName, old)) FOld = old;
    if (AValue)
      os::Environment::Set(AName, *AValue);
    else
      os::Environment::Unset(AName);
  }
  ~ScopedVar() {
    if (FOld)
      os::Environment::Set(FName, *FOld);
    else
      os::Environment::Unset(FName);
  }

 private:
  String FName;
  std::optional<String> FOld;
};

TEST(QRLSystem, AppIdleTimeIsZeroUntilReset) {
  // The start of the idle period lives as long as the process, so "never reset" is asked of a
  // freshly started copy of this program (an earlier test or round here may have reset it).
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(QRLSystem::GetAppIdleTime() == 0 ? 0 : 1), testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
  QRLSystem::ResetAppIdleTime();
  EXPECT_EQ(QRLSystem::GetAppIdleTime(), 0u);
}

TEST(QRLSystem, ThreadIDToHex) {
  EXPECT_EQ(QRLSystem::ThreadIDToHex(255, 4), u"000000FF");
  EXPECT_EQ(QRLSystem::ThreadIDToHex(255, 8), u"00000000000000FF");
  EXPECT_EQ(QRLSystem::ThreadIDToHex(0xDEADBEEF12345678ull, 8), u"DEADBEEF12345678");
  for (int size : {2, 0, 16}) {
    try {
      QRLSystem::ThreadIDToHex(255, size);
      FAIL() << size;
    } catch (const vcl::EArgumentOutOfRangeException& e) {
      EXPECT_EQ(e.Message(), u"ASize must be 4 or 8");
    }
  }
}

TEST(QRLSystem, WorkingSetSizeHuman) {
  const std::pair<vcl::Cardinal, String> rows[] = {
      {0, u"0 bytes"},          {1023, u"1023 bytes"},   {1024, u"1,00 KB"},
      {1536, u"1,50 KB"},       {1048576, u"1,00 MB"},   {1073741823, u"1024,00 MB"},
      {1073741824, u"1,00 GB"}, {4294967295u, u"4,00 GB"},
  };
  for (const auto& [n, text] : rows) EXPECT_EQ(QRLSystem::WorkingSetSizeHuman(n), text) << n;
  EXPECT_GT(QRLSystem::WorkingSetSize(), 0u);
}

struct SessionRow {
  std::optional<String> net, session, client;
  bool remoteName;      // machine name is host + "." + client
  String machineOverride;
  String clientName;
};

// Each row runs on a new thread, because the machine name is kept per thread.
TEST(QRLSystem, MachineAndClientNames) {
  const String host = os::Process::GetHostName();
  const SessionRow rows[] = {
      {u"PC7", u"RDP-Tcp#3", u"HOME", false, u"PC7", u"PC7"},
      {std::nullopt, u"RDP-Tcp#3", u"HOME", true, u"", u"HOME"},
      {u"", u"RDP-Tcp#3", u"HOME", true, u"", u"HOME"},
      {std::nullopt, u"console", u"HOME", false, u"", u""},
      {std::nullopt, std::nullopt, u"HOME", false, u"", u""},
      {std::nullopt, u"RDP-Tcp#3", std::nullopt, false, u"", u""},
      {std::nullopt, u"", u"HOME", false, u"", u"HOME"},  // empty session: no remote name, yet a client
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    const SessionRow& row = rows[i];
    ScopedVar a(u"ZEFA_NET", row.net), b(u"SESSIONNAME", row.session), c(u"CLIENTNAME", row.client);
    String machine, client;
    std::thread([&] {
      machine = QRLSystem::GetMachineName();
      client = QRLSystem::GetSessionClientName();
    }).join();
    const String expected = !row.machineOverride.empty() ? row.machineOverride
                            : row.remoteName              ? host + u"." + *row.client
                                                          : host;
    EXPECT_EQ(machine, expected);
    EXPECT_EQ(client, row.clientName);
  }
}

TEST(QRLSystem, NamesAreKeptPerThreadUntilItsCleanUp) {
  qrl::InitializeSystemUnit();
  std::thread([] {
    {
      ScopedVar net(u"ZEFA_NET", String(u"FIRST"));
      EXPECT_EQ(QRLSystem::GetMachineName(), u"FIRST");
    }
    ScopedVar net(u"ZEFA_NET", String(u"SECOND"));
    EXPECT_EQ(QRLSystem::GetMachineName(), u"FIRST");
    EXPECT_EQ(QRLSystem::GetSessionClientName(), u"SECOND");  // not cached
    qrl::RunFinalizeProcs();
    EXPECT_EQ(QRLSystem::GetMachineName(), u"SECOND");
  }).join();
  qrl::FinalizeSystemUnit();
}

TEST(QRLSystem, WindowsFactsHaveFixedAnswers) {
  EXPECT_EQ(QRLSystem::GetWindowsVersion(), qrl::wvUnknown);
  EXPECT_EQ(QRLSystem::GetWindowsVersionStr(), u"");
  EXPECT_FALSE(QRLSystem::WindowsVersionHigherThanVista());
  EXPECT_FALSE(QRLSystem::RunningOnNT());
  EXPECT_TRUE(QRLSystem::IsWindows64bit());
  EXPECT_EQ(QRLSystem::PlatformName(), u"Linux");
  String user = u"x", domain = u"x", id = u"x";
  EXPECT_FALSE(QRLSystem::GetDomainAndUser(user, domain, id));
  EXPECT_TRUE(user.empty() && domain.empty() && id.empty());
  EXPECT_FALSE(QRLSystem::IsLoggedInDomain());
  EXPECT_EQ(QRLSystem::GetAccessToken(), 0u);
  EXPECT_EQ(QRLSystem::GetIdleTime(), 0u);
  EXPECT_FALSE(QRLSystem::ForceForegroundWindow(1));
  EXPECT_EQ(QRLSystem::OperationSystemVersionName().rfind(u"Linux ", 0), 0u);
  EXPECT_NE(QRLSystem::OperationSystemVersion().find(u" Build: "), String::npos);
  EXPECT_TRUE(QRLSystem::ODS(u"ignored"));
  EXPECT_TRUE(QRLSystem::ODSD(1));
  EXPECT_TRUE(QRLSystem::ODS(u"%d files", {3}));
  EXPECT_TRUE(QRLSystem::ODSD(u"%s", {u"x"}));
  EXPECT_THROW(QRLSystem::ODSD(u"%d", {u"not a number"}), vcl::EConvertError);
}

TEST(QRLSystem, CallstackOnlyOfTheCallingThread) {
  const auto self = static_cast<vcl::NativeUInt>(pthread_self());
  EXPECT_EQ(QRLSystem::GetCallstack(self), u"");  // no provider
  QRLSystem::SetRetrieveCallstack([](vcl::NativeUInt) { return String(u"frames"); });
  EXPECT_EQ(QRLSystem::GetCallstack(self), u"frames");
  vcl::NativeUInt other = 0;
  std::thread t([&] { other = static_cast<vcl::NativeUInt>(pthread_self()); });
  t.join();
  EXPECT_EQ(QRLSystem::GetCallstack(other), u"");
  QRLSystem::SetRetrieveCallstack(nullptr);
  EXPECT_EQ(QRLSystem::GetCallstack(self), u"");
}

TEST(QRLSystem, EnvironmentAndFolders) {
  ScopedVar a(u"QRL_TEST_A", String(u"x")), b(u"QRL_TEST_B", String(u"%QRL_TEST_A%y%QRL_NONE%"));
  EXPECT_EQ(QRLSystem::GetEnvironmentVariable(u"QRL_TEST_B"), u"xy%QRL_NONE%");
  EXPECT_EQ(QRLSystem::GetEnvironmentVariable(u"QRL_TEST_MISSING"), u"");
  EXPECT_TRUE(QRLSystem::SetEnvironmentVar(u"QRL_TEST_A", u"z"));
  EXPECT_EQ(QRLSystem::GetEnvironmentVariable(u"QRL_TEST_B"), u"zy%QRL_NONE%");
  EXPECT_FALSE(QRLSystem::SetEnvironmentVar(u"BAD=NAME", u"z"));

  EXPECT_EQ(QRLSystem::GetTempDir().back(), u'/');

  EXPECT_EQ(QRLSystem::GetDefaultBrowser(), u"");
}

// The roaming application-data folder is one folder under both its names: the shell's folder 26.
TEST(QRLSystem, TheApplicationDataFolderIsTheShellsRoamingFolder) {
  ScopedVar config(u"XDG_CONFIG_HOME", String(u"/config/home"));
  ScopedVar data(u"XDG_DATA_HOME", String(u"/data/home"));
  EXPECT_EQ(QRLSystem::GetUserAppDataPath(), u"/config/home");
  EXPECT_EQ(QRLSystem::GetUserAppDataPath(), qrl::QRLFile::GetSpecialFolderLocation(qrl::QRLFile::CSIDL_APPDATA));
  EXPECT_EQ(QRLSystem::GetUserZefaAppDataPath(), u"/config/home/Zefa Software");
}

TEST(QRLSystem, TextToFloatReadsABareSeparatorAsZero) {
  const vcl::TFormatSettings fs = vcl::TFormatSettings::Czech();
  struct Row {
    const char16_t* text;
    bool ok;
    double value;
  };
  const Row rows[] = {
      {u",", true, 0}, {u"-,", true, 0}, {u"1,5", true, 1.5}, {u"-2,25", true, -2.25},
      {u"x", false, 7}, {u".", false, 7}, {u"--,", false, 7}, {u", ", false, 7}, {u"", false, 7},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
    double v = 7;
    EXPECT_EQ(QRLSystem::TextToFloat(row.text, v, fs), row.ok);
    EXPECT_EQ(v, row.value);
    vcl::Currency c = vcl::Currency::FromScaled(70000);
    EXPECT_EQ(QRLSystem::TextToFloat(row.text, c, fs), row.ok);
    if (row.ok) {
      EXPECT_EQ(c.ToDouble(), row.value);
    }
  }
  double v = 7;
  EXPECT_FALSE(QRLSystem::TextToFloat(nullptr, v, fs));
}

TEST(QRLSystem, IdentityAndNotImplemented) {
  EXPECT_EQ(QRLSystem::GetCurrentProcessId(), static_cast<vcl::NativeUInt>(getpid()));
  EXPECT_TRUE(QRLSystem::IsMainThread());
  bool inOther = true;
  std::thread([&] { inOther = QRLSystem::IsMainThread(); }).join();
  EXPECT_FALSE(inOther);
  EXPECT_NE(QRLSystem::GetDLLName(reinterpret_cast<const void*>(&QRLSystem::NotImplemented)), u"");
  try {
    QRLSystem::NotImplemented();
  } catch (const vcl::ENotImplemented& e) {
    EXPECT_EQ(e.Message(), u"not implemented");
  }
}

// A thread of the class library that ends itself at once: it ends as after its Execute (the
// thread-end hooks, which run the per-thread clean-up, run on it and a waiter is told), and the
// process goes on.
TEST(QRLSystem, ExitThreadEndsAClassLibraryThreadAsItsExecuteWouldEnd) {
  struct TEnding : vcl::TThread {
    std::atomic<bool> after{false};
    void Execute() override {
      QRLSystem::ExitThread(3);
      after = true;  // never reached
    }
  } thread;
  std::atomic<int> endHooks{0};
  const vcl::Integer hook = vcl::AddThreadEndHook([&thread, &endHooks] {
    if (vcl::CurrentThreadId() == thread.ThreadID()) ++endHooks;
  });
  vcl::TScopeExit removeHook([hook] { vcl::RemoveThreadEndHook(hook); });
  thread.Start();
  EXPECT_EQ(thread.WaitFor(10000), vcl::wrSignaled);
  EXPECT_FALSE(thread.after);
  EXPECT_EQ(endHooks, 1);
}

// ---- running programs ----

// A private folder of the test, removed with its contents at the end.
class ScratchFolder : public mirvanetest::TempFolder {
 public:
  ScratchFolder() : mirvanetest::TempFolder("mv-qrl-exec-") {}
  std::string File(const char* AName) const { return Native(AName); }
  String FileW(const char* AName) const { return vcl::Utf8ToString(File(AName)); }
};

std::string ReadAll(const std::string& AFile) {
  std::ifstream in(AFile);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// True once the process is gone or has ended (a zombie nobody collected yet).
bool ProcessEnded(pid_t APid) {
  std::ifstream stat("/proc/" + std::to_string(APid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X';
}

// A caller of the programs a test starts: a child process of the test whose standard input and
// output are pipes of the test, so that the programs it starts, which inherit them, can be told to go
// on (a line written to In) and are heard from (Out): a program that keeps Out open until it ends
// lets the test learn of its end when Out reports its end. The caller runs ABody, lets go of its own
// ends of the pipes and waits: to be killed (Kill), or to be told to end normally (End).
class TCaller {
 public:
  explicit TCaller(const std::function<void()>& ABody) {
    int in[2], out[2], release[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(release) != 0) return;
    std::cout.flush();
    std::fflush(nullptr);  // what the test has buffered is not the caller's to write
    FPid = ::fork();
    if (FPid == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1], release[1]}) ::close(fd);
      ABody();
      ::close(STDIN_FILENO);
      ::close(STDOUT_FILENO);
      char c;
      while (::read(release[0], &c, 1) > 0) {
      }
      ::exit(0);  // told to end: a normal end, the process's clean-up runs
    }
    for (int fd : {in[0], out[1], release[0]}) ::close(fd);
    FIn = in[1];
    FOut = out[0];
    FRelease = release[1];
  }
  TCaller(const TCaller&) = delete;
  TCaller& operator=(const TCaller&) = delete;
  ~TCaller() {
    Kill();  // before the release closes, which would let it end normally
    for (int fd : {FIn, FOut, FRelease})
      if (fd >= 0) ::close(fd);
  }
  /// Kills the caller outright (SIGKILL) and waits for its end.
  void Kill() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    FPid = -1;
  }
  /// Tells the caller to end normally and waits for its end.
  void End() {
    if (FPid <= 0) return;
    ::close(std::exchange(FRelease, -1));
    ::waitpid(FPid, nullptr, 0);
    FPid = -1;
  }
  /// The next line of Out, without its line end; empty when Out ends first.
  std::string ReadLine() {
    std::string line;
    char c;
    while (::read(FOut, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  /// Writes a line to In, which the programs read.
  void WriteLine(const std::string& ALine) {
    const std::string text = ALine + "\n";
    EXPECT_EQ(::write(FIn, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  /// Reads Out until it ends, that is until every program holding it is gone; the lines read on the
  /// way go to ALines. False when it does not end: the limit only keeps a survivor from holding the
  /// test for long.
  bool OutEnds(std::vector<std::string>* ALines = nullptr) {
    pollfd watch{FOut, POLLIN, 0};
    std::string rest;
    char buffer[256];
    while (::poll(&watch, 1, 60000) > 0) {
      const ssize_t got = ::read(FOut, buffer, sizeof buffer);
      if (got <= 0) return true;
      rest.append(buffer, static_cast<size_t>(got));
      for (size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1))
        if (ALines) ALines->push_back(rest.substr(0, end));
    }
    return false;
  }

 private:
  pid_t FPid = -1;
  int FIn = -1;
  int FOut = -1;
  int FRelease = -1;
};

TEST(QRLSystemExec, ExecFileTellsWhetherTheProgramStarted) {
  static const struct {
    const char16_t* cmdLine;
    bool started;
  } rows[] = {
      {u"true", true},
      {u"sh -c \"exit 3\"", true},  // the exit code is not looked at
      {u"mirvane-no-such-program --help", false},
      {u"/nonexistent/folder/prog", false},
      {u"", false},
      {u"   ", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.cmdLine));
    EXPECT_EQ(QRLSystem::ExecFile(row.cmdLine, false, true), row.started);
    EXPECT_EQ(QRLSystem::ExecFile(row.cmdLine, true, false), row.started);
  }
  EXPECT_FALSE(QRLSystem::ExecFile(std::vector<String>{}, false, true));
  EXPECT_FALSE(QRLSystem::ExecFile(std::vector<String>{u"true", String(u"a\0b", 3)}, false, true));
}

TEST(QRLSystemExec, WaitingReturnsAfterTheEndAndArgumentsStayWhole) {
  ScratchFolder dir;
  // The quoted argument holds blanks and shell characters; no shell reads the command line, so it
  // reaches the program as one argument.
  const String cmd = u"sh -c \"sleep 0.2; printf '[%s]' \\\"$1\\\" > \\\"$2\\\"\" sh \"a b; echo x|y $HOME\" \"" +
                     dir.FileW("out") + u"\"";
  PROCESS_INFORMATION info;
  info.dwProcessId = 99;
  ASSERT_TRUE(QRLSystem::ExecFile(cmd, false, true, info, false));
  EXPECT_GT(info.dwProcessId, 0u);
  EXPECT_EQ(ReadAll(dir.File("out")), "[a b; echo x|y $HOME]");

  // The argument-vector form passes the arguments as they are.
  ASSERT_TRUE(QRLSystem::ExecFile(std::vector<String>{u"sh", u"-c", u"printf '%s' \"$1\" > \"$2\"", u"sh",
                                                      u"\"quoted\" and `ticked`", dir.FileW("out2")},
                                  false, true));
  EXPECT_EQ(ReadAll(dir.File("out2")), "\"quoted\" and `ticked`");
}

TEST(QRLSystemExec, NotWaitingReturnsWhileTheProgramRuns) {
  PROCESS_INFORMATION info;
  ASSERT_TRUE(QRLSystem::ExecFile(u"sleep 300", true, false, info, false));
  ASSERT_GT(info.dwProcessId, 0u);
  EXPECT_FALSE(ProcessEnded(static_cast<pid_t>(info.dwProcessId)));
  ::kill(static_cast<pid_t>(info.dwProcessId), SIGKILL);
}

// A program started tied to its caller ends with the caller's normal end, and so does what it
// started in turn; one started untied lives on. The program (a shell) and what it starts (a sleep)
// keep the caller's output open; the shell tells the sleep's id, then waits for a line on its input
// and answers it, which only a living shell can do.
TEST(QRLSystemExec, ProgramsTiedToTheCallerEndWithIt) {
  for (bool tied : {true, false}) {
    SCOPED_TRACE(tied ? "tied" : "not tied");
    TCaller caller(
        [tied] {
          PROCESS_INFORMATION info;
          QRLSystem::ExecFile(std::vector<String>{u"sh", u"-c", u"sleep 300 & echo $!; read x; echo alive"},
                              true, false, info, tied);
        });
    const std::string started = caller.ReadLine();
    ASSERT_FALSE(started.empty()) << "the program did not start";
    const pid_t grandchild = static_cast<pid_t>(std::stol(started));
    caller.End();
    if (tied) {
      EXPECT_TRUE(caller.OutEnds()) << "the program or what it started outlived the caller";
    } else {
      caller.WriteLine("go");
      EXPECT_EQ(caller.ReadLine(), "alive");
      EXPECT_FALSE(ProcessEnded(grandchild));
    }
    ::kill(grandchild, SIGKILL);
  }
}

// A program started tied to the process by a thread that ends before it keeps running: it is tied
// to the process, not to the thread. The program talks with the test through two named pipes, each
// open of which waits for the other side: it tells its id, waits for a line and then answers it,
// which only a living program does.
TEST(QRLSystemExec, AProgramTiedByAThreadOutlivesTheThread) {
  ScratchFolder dir;
  const std::string out = dir.File("out"), in = dir.File("in");
  ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(in.c_str(), 0600), 0);
  // Held open for reading and writing, the pipes never make the program's opens wait.
  const int heard = ::open(out.c_str(), O_RDWR | O_NONBLOCK), told = ::open(in.c_str(), O_RDWR);
  ASSERT_GE(heard, 0);
  ASSERT_GE(told, 0);
  std::thread([&] {
    PROCESS_INFORMATION info;
    EXPECT_TRUE(QRLSystem::ExecFile(
        std::vector<String>{u"sh", u"-c", u"echo $$ > \"$1\"; read x < \"$2\"; echo alive > \"$1\"", u"sh",
                            vcl::Utf8ToString(out), vcl::Utf8ToString(in)},
        true, false, info, true));
  }).join();
  // A line the program writes; empty when none comes (the limit only keeps a program that is gone
  // from holding the test).
  const auto readLine = [&] {
    std::string line;
    pollfd watch{heard, POLLIN, 0};
    char c;
    while (::poll(&watch, 1, 60000) > 0 && ::read(heard, &c, 1) == 1 && c != '\n') line += c;
    return line;
  };
  EXPECT_FALSE(readLine().empty()) << "the program did not start";
  ASSERT_EQ(::write(told, "go\n", 3), 3);
  EXPECT_EQ(readLine(), "alive") << "the program ended with the thread that started it";
  ::close(heard);
  ::close(told);
}

// A program started tied to its caller (ExecFile with ACloseOnTerminate, and the guard, which is
// started that way) ends when the caller is killed outright (SIGKILL), which leaves the caller no
// chance to end it. The program tells its id on the caller's output and keeps it open until it ends.
TEST(QRLSystemExec, AProgramTiedToItsCallerEndsWithACallerKilledOutright) {
  const std::string guard = vcl::StringToUtf8(QRLSystem::ZefaGuardFileName());
  {
    std::ofstream out(guard);
    out << "#!/bin/sh\necho $$\nexec sleep 300\n";
  }
  ASSERT_EQ(::chmod(guard.c_str(), 0755), 0);
  struct TRemoveGuard {
    const std::string& Path;
    ~TRemoveGuard() { ::unlink(Path.c_str()); }
  } removeGuard{guard};

  static const struct {
    const char* name;
    void (*start)();
    bool thread;  // the caller starts a thread of its own
  } rows[] = {
      {"ExecFile",
       [] {
         PROCESS_INFORMATION info;
         QRLSystem::ExecFile(std::vector<String>{u"sh", u"-c", u"echo $$; exec sleep 300"}, true, false, info,
                             true);
       },
       false},
      {"TerminateAppByZefaGuard", [] { QRLSystem::TerminateAppByZefaGuard(300000, 1); }, false},
      {"ExecFile on a thread that has ended since",
       [] {
         std::thread([] {
           PROCESS_INFORMATION info;
           QRLSystem::ExecFile(std::vector<String>{u"sh", u"-c", u"echo $$; exec sleep 300"}, true, false,
                               info, true);
         }).join();
       },
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
#if defined(__SANITIZE_THREAD__)
    if (row.thread) continue;  // the thread sanitizer does not let a forked process start threads
#endif
    TCaller caller(row.start);
    const std::string started = caller.ReadLine();
    ASSERT_FALSE(started.empty()) << "the program did not start";
    const pid_t program = static_cast<pid_t>(std::stol(started));
    caller.Kill();
    const bool ended = caller.OutEnds();
    EXPECT_TRUE(ended) << "the program outlived its caller";
    if (!ended) ::kill(program, SIGKILL);
  }
}

TEST(QRLSystemExec, RunConsoleAppTakesOutputAndErrors) {
  static const struct {
    const char16_t* cmdLine;
    const char16_t* output;
  } rows[] = {
      {u"sh -c \"echo one; echo two >&2; exit 5\"", u"one\ntwo\n"},
      {u"true", u""},
      {u"cat", u""},  // an empty input: cat ends at once
      {u"printf \"%s|\" \"žluťoučký kůň\" \"a b\"", u"žluťoučký kůň|a b|"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.cmdLine));
    String out = u"stale";
    QRLSystem::RunConsoleApp(row.cmdLine, out, false);
    EXPECT_EQ(out, row.output);
  }
  // More than a pipe holds, into a stream and into no stream at all.
  vcl::TMemoryStream stream;
  QRLSystem::RunConsoleApp(u"head -c 300000 /dev/zero", &stream, true);
  EXPECT_EQ(stream.Size(), 300000);
  QRLSystem::RunConsoleApp(u"head -c 300000 /dev/zero", nullptr, true);
}

// A host process may ignore SIGCHLD, so that the system collects its ended children itself: the
// output is taken all the same, and the capture still stops when the program ends.
TEST(QRLSystemExec, RunConsoleAppTakesTheOutputInAProcessThatIgnoresEndedChildren) {
  struct sigaction ignore{}, before{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &before), 0);
  vcl::TScopeExit restore([&before] { ::sigaction(SIGCHLD, &before, nullptr); });
  static const struct {
    const char16_t* cmdLine;
    const char16_t* output;
  } rows[] = {
      {u"sh -c \"echo one; echo two >&2; exit 5\"", u"one\ntwo\n"},
      {u"sh -c \"echo left; sleep 30 &\"", u"left\n"},  // a child it leaves holds the output
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.cmdLine));
    String out;
    const auto start = std::chrono::steady_clock::now();
    QRLSystem::RunConsoleApp(row.cmdLine, out, false);
    EXPECT_EQ(out, row.output);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
}

TEST(QRLSystemExec, RunConsoleAppOfAProgramThatCannotStartNamesTheCommandLine) {
  for (const char16_t* cmd : {u"mirvane-no-such-program -x \"a b\"", u""}) {
    String out;
    try {
      QRLSystem::RunConsoleApp(cmd, out, false);
      FAIL() << "no exception";
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(e.Message(), u"Create process \"" + String(cmd) + u"\" failed.");
    }
  }
}

// The number of running processes whose parent is this process.
int ChildCount() {
  int count = 0;
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    std::string state, parent;
    fields >> state >> parent;
    if (parent == self && state != "Z") ++count;
  }
  return count;
}

TEST(QRLSystemExec, TheGuardStartsOnceFromTheModuleFolder) {
  const String guard = QRLSystem::ZefaGuardFileName();
  const std::string exe = vcl::StringToUtf8(os::Process::GetExeName());
  ASSERT_EQ(vcl::StringToUtf8(guard), exe.substr(0, exe.rfind('/') + 1) + "ZefaGuard.exe");

  const std::string script = vcl::StringToUtf8(guard);
  {
    std::ofstream out(script);
    out << "#!/bin/sh\necho \"$@\"\nexec sleep 300\n";
  }
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  // The caller asks twice and tells how many programs it started: a guard started runs by the time
  // the call returns, and stays until the caller goes.
  TCaller caller([] {
    QRLSystem::TerminateAppByZefaGuard(4242, 1500, 7);
    QRLSystem::TerminateAppByZefaGuard(30, 1);
    const std::string line = "started " + std::to_string(ChildCount()) + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) std::abort();
  });
  const std::string first = caller.ReadLine(), second = caller.ReadLine();
  caller.Kill();  // the guard goes with it
  std::vector<std::string> rest;
  EXPECT_TRUE(caller.OutEnds(&rest));
  ::unlink(script.c_str());
  std::vector<std::string> lines{first, second};
  lines.insert(lines.end(), rest.begin(), rest.end());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"-KillProcess 4242 -ExitCode 7 -Timeout 1500", "started 1"}));
}

TEST(QRLSystemExec, RegisterAxLib) {
  static const struct {
    const char16_t* path;
    bool silent;
    const char16_t* result;  // null: raises
    const char16_t* message;
  } rows[] = {
      {u"/nonexistent/lib.so", true, u"", nullptr},
      {u"/nonexistent/lib.so", false, nullptr, u"Nelze načíst \"/nonexistent/lib.so\" - "},
      {u"libc.so.6", false, nullptr, u"DllRegisterServer procedura nenalezena v \"libc.so.6\""},
      {u"libc.so.6", true, u"Vyvolání DllRegisterServer bylo úspěšné!", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.path));
    if (row.result != nullptr) {
      EXPECT_EQ(QRLSystem::RegisterAxLib(row.path, qrl::raReg, row.silent), row.result);
      continue;
    }
    try {
      QRLSystem::RegisterAxLib(row.path, qrl::raReg, row.silent);
      FAIL() << "no exception";
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(e.Message().substr(0, std::char_traits<char16_t>::length(row.message)), row.message);
    }
  }
  EXPECT_EQ(QRLSystem::RegisterAxLib(u"libc.so.6", qrl::raUnreg, true), u"Vyvolání DllUnregisterServer bylo úspěšné!");
  EXPECT_FALSE(QRLSystem::IsNTServiceRunning(u"sshd"));
  EXPECT_FALSE(QRLSystem::StartNTService(u"sshd"));
}

TEST(QRLSystemExec, ProcInfoOfABusyProcessAndOfNone) {
  std::atomic<bool> stop{false};
  std::thread spinner([&] {
    while (!stop.load(std::memory_order_relaxed)) {
    }
  });
  // The processor time of this process by its own clock, in milliseconds.
  const auto processMs = [] {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
  };
  const double before = processMs();
  const auto start = std::chrono::steady_clock::now();
  const qrl::TProcInfo own = QRLSystem::GetProcInfo(getpid());
  const double callMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double usedMs = processMs() - before;
  const qrl::TProcInfo none = QRLSystem::GetProcInfo(0x7FFFFFF0);
  stop = true;
  spinner.join();
  EXPECT_GE(own.ThreadCount, 2);
  EXPECT_GT(own.WorkingSet, 0);
  EXPECT_GE(own.WorkingSetPeak, own.WorkingSet);
  // CPU is the processor time used between two samples 750 ms apart inside the call: at most what
  // the process used during the whole call, and at least that less what its threads can have used
  // outside the window. How much of it the spinner gets is the scheduler's affair (a busy machine
  // starves it), so no share is expected of it. The system counts in ticks of 10 ms, and CPU is
  // rounded.
  const double windowMs = static_cast<double>(own.CPU) * 7.5, slackMs = 30;
  EXPECT_LE(windowMs, usedMs + slackMs) << "used in the call: " << usedMs << " ms";
  EXPECT_GE(windowMs, usedMs - static_cast<double>(own.ThreadCount) * (callMs - 750) - slackMs)
      << "used in the call: " << usedMs << " ms, which took " << callMs << " ms";
  EXPECT_GE(own.ProcessorTime, 7 * own.CPU);
  EXPECT_GT(own.CPUTotal, 0);
  EXPECT_EQ(none.CPU, 0);
  EXPECT_EQ(none.WorkingSet, 0);
  EXPECT_EQ(none.WorkingSetPeak, 0);
  EXPECT_EQ(none.ThreadCount, 0);
  EXPECT_EQ(none.ProcessorTime, 0);
  EXPECT_GT(none.CPUTotal, 0);  // still filled: the spinner kept the machine busy
  EXPECT_THROW(qrl::TQvWMIHelper().WMISelectProperties(u"SELECT x FROM y", {u"x"}), vcl::ENotSupportedException);
}

}  // namespace
