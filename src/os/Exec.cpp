// Starting other programs.
#include "os/Exec.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "os/Environment.h"
#include "os/OsError.h"
#include "os/system/SysProcess.h"

namespace os {
namespace {

bool IsBlank(vcl::Char AC) { return AC == u' ' || AC == u'\t'; }

// Programs started without a waiting caller; collected on later calls.
struct Detached {
  std::mutex lock;
  std::vector<pid_t> pids;
};

Detached& DetachedPids() {
  static Detached detached;
  return detached;
}

// Programs started to end with this process: each leads a process group of its own, killed when
// this object goes at the end of the process (or when the code is unloaded). A group is taken off
// the list before its leader is collected, so a group id the system may give again is never killed.
class TiedGroups {
 public:
  ~TiedGroups() {
    std::lock_guard<std::mutex> guard(FLock);
    for (pid_t pid : FPids) ::kill(-pid, SIGKILL);
  }
  void Add(pid_t APid) {
    std::lock_guard<std::mutex> guard(FLock);
    FPids.push_back(APid);
  }
  void Remove(pid_t APid) {
    std::lock_guard<std::mutex> guard(FLock);
    FPids.erase(std::remove(FPids.begin(), FPids.end(), APid), FPids.end());
  }
  std::mutex& Lock() { return FLock; }
  void RemoveLocked(pid_t APid) { FPids.erase(std::remove(FPids.begin(), FPids.end(), APid), FPids.end()); }

 private:
  std::mutex FLock;
  std::vector<pid_t> FPids;
};

TiedGroups& Tied() {
  static TiedGroups tied;
  return tied;
}

void CollectDetached() {
  Detached& d = DetachedPids();
  std::lock_guard<std::mutex> guard(d.lock);
  TiedGroups& tied = Tied();
  d.pids.erase(std::remove_if(d.pids.begin(), d.pids.end(),
                              [&tied](pid_t APid) {
                                std::lock_guard<std::mutex> tiedGuard(tied.Lock());
                                int status = 0;
                                const pid_t r = ::waitpid(APid, &status, WNOHANG);
                                const bool gone = r == APid || (r < 0 && errno == ECHILD);
                                if (gone) tied.RemoveLocked(APid);
                                return gone;
                              }),
               d.pids.end());
}

// NUL-terminated copies of texts and the pointer array over them.
class CStrings {
 public:
  explicit CStrings(const std::vector<vcl::String>& ATexts) {
    FStore.reserve(ATexts.size());
    for (const vcl::String& t : ATexts) {
      if (t.find(u'\0') != vcl::String::npos) throw vcl::EArgumentException(u"A program argument holds a null character");
      FStore.push_back(vcl::StringToSystemName(t));
    }
    for (std::string& s : FStore) FPointers.push_back(s.data());
    FPointers.push_back(nullptr);
  }
  char* const* Get() { return FPointers.data(); }

 private:
  std::vector<std::string> FStore;
  std::vector<char*> FPointers;
};

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&Actions);
    ::posix_spawnattr_init(&Attr);
    // A clean signal state for the program: nothing blocked, every signal at its default.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&Attr, &none);
    ::posix_spawnattr_setsigdefault(&Attr, &all);
    ::posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  // Called after the caller's own file actions: the program gets no descriptor of ours beyond
  // standard input, output and error.
  posix_spawn_file_actions_t* Finish() {
    ::posix_spawn_file_actions_addclosefrom_np(&Actions, 3);
    return &Actions;
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&Actions);
    ::posix_spawnattr_destroy(&Attr);
  }
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attr;
};

// Starts the program tied to this process by the system (os::sys::SpawnTied).
pid_t SpawnTiedProgram(const std::vector<vcl::String>& AArgv) {
  if (AArgv.empty() || AArgv[0].empty()) throw vcl::EArgumentException(u"No program to start");
  CStrings args(AArgv);
  CStrings env(Environment::Block());
  int32_t pid = 0;
  const int rc = sys::SpawnTied(args.Get()[0], args.Get(), env.Get(), pid);
  if (rc != 0) RaiseOsError(rc);
  return static_cast<pid_t>(pid);
}

pid_t Spawn(const std::vector<vcl::String>& AArgv, SpawnSetup& ASetup) {
  if (AArgv.empty() || AArgv[0].empty()) throw vcl::EArgumentException(u"No program to start");
  CStrings args(AArgv);
  CStrings env(Environment::Block());
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args.Get()[0], ASetup.Finish(), &ASetup.Attr, args.Get(), env.Get());
  if (rc != 0) RaiseOsError(rc);
  return pid;
}

int32_t ExitCode(int AStatus) {
  if (WIFEXITED(AStatus)) return WEXITSTATUS(AStatus);
  if (WIFSIGNALED(AStatus)) return 128 + WTERMSIG(AStatus);
  return -1;
}

// The exit code of a program of ours that the system collected itself (a process that ignores
// SIGCHLD has its ended children reaped at once): it has ended, its code is lost.
constexpr int32_t kExitCodeLost = -1;

// Waits for the child to end and reaps it; its exit code. AGoneIsEnded: the child is known to be
// ours, so that "no such child" means the system collected it (kExitCodeLost), not a failure.
int32_t ReapExitCode(pid_t APid, bool AGoneIsEnded = false) {
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(APid, &status, 0);
    if (r == APid) break;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno == ECHILD && AGoneIsEnded) return kExitCodeLost;
    RaiseLastOsError();
  }
  return ExitCode(status);
}

}  // namespace

std::vector<vcl::String> Exec::SplitCommandLine(const vcl::String& ACommandLine) {
  std::vector<vcl::String> args;
  const size_t n = ACommandLine.size();
  size_t i = 0;
  while (i < n && IsBlank(ACommandLine[i])) ++i;
  if (i == n) return args;

  // The program: quotes group, backslashes are plain.
  {
    vcl::String program;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(ACommandLine[i]))) {
      if (ACommandLine[i] == u'"')
        quoted = !quoted;
      else
        program.push_back(ACommandLine[i]);
      ++i;
    }
    args.push_back(std::move(program));
  }

  for (;;) {
    while (i < n && IsBlank(ACommandLine[i])) ++i;
    if (i == n) break;
    vcl::String arg;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(ACommandLine[i]))) {
      const vcl::Char c = ACommandLine[i];
      if (c == u'\\') {
        size_t count = 0;
        while (i < n && ACommandLine[i] == u'\\') {
          ++count;
          ++i;
        }
        if (i < n && ACommandLine[i] == u'"') {
          arg.append(count / 2, u'\\');
          if (count % 2 == 1) {
            arg.push_back(u'"');
            ++i;
          }
          // An even count leaves the quote to group below.
        } else {
          arg.append(count, u'\\');
        }
      } else if (c == u'"') {
        if (quoted && i + 1 < n && ACommandLine[i + 1] == u'"') {
          arg.push_back(u'"');
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg.push_back(c);
        ++i;
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::vector<vcl::String> Exec::SplitShellWords(vcl::StringView ACommandLine) {
  std::vector<vcl::String> words;
  const size_t n = ACommandLine.size();
  vcl::String word;
  bool inWord = false;  // a word is begun by any character but a separator, quotes included
  for (size_t i = 0; i < n; ++i) {
    const vcl::Char c = ACommandLine[i];
    if (c == u' ' || c == u'\t' || c == u'\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    if (c == u'\\') {
      if (i + 1 == n) {
        word.push_back(c);
      } else if (ACommandLine[++i] != u'\n') {
        word.push_back(ACommandLine[i]);
      } else if (!inWord) {
        continue;  // a line joined before any character of a word begins none
      }
      inWord = true;
      continue;
    }
    inWord = true;
    if (c == u'\'') {
      const size_t close = ACommandLine.find(u'\'', i + 1);
      if (close == vcl::StringView::npos) throw vcl::EArgumentException(u"A single quote is not closed");
      word.append(ACommandLine.substr(i + 1, close - i - 1));
      i = close;
      continue;
    }
    if (c != u'"') {
      word.push_back(c);
      continue;
    }
    for (++i;; ++i) {
      if (i == n) throw vcl::EArgumentException(u"A double quote is not closed");
      const vcl::Char d = ACommandLine[i];
      if (d == u'"') break;
      if (d == u'\\' && i + 1 < n) {
        const vcl::Char next = ACommandLine[i + 1];
        if (next == u'\n') {
          ++i;
          continue;
        }
        if (next == u'$' || next == u'`' || next == u'"' || next == u'\\') {
          word.push_back(next);
          ++i;
          continue;
        }
      }
      word.push_back(d);
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

int32_t Exec::Start(const std::vector<vcl::String>& AArgv) {
  CollectDetached();
  SpawnSetup setup;
  return Spawn(AArgv, setup);
}

int32_t Exec::StartDetached(const std::vector<vcl::String>& AArgv) {
  CollectDetached();
  SpawnSetup setup;
  const pid_t pid = Spawn(AArgv, setup);
  Detached& d = DetachedPids();
  std::lock_guard<std::mutex> guard(d.lock);
  d.pids.push_back(pid);
  return pid;
}

int32_t Exec::StartWith(const std::vector<vcl::String>& AArgv, const TStartOptions& AOptions) {
  CollectDetached();
  pid_t pid;
  if (AOptions.EndWithCaller) {
    pid = SpawnTiedProgram(AArgv);
    Tied().Add(pid);
  } else {
    SpawnSetup setup;
    pid = Spawn(AArgv, setup);
  }
  if (AOptions.Detached) {
    Detached& d = DetachedPids();
    std::lock_guard<std::mutex> guard(d.lock);
    d.pids.push_back(pid);
  }
  return pid;
}

int32_t Exec::Wait(int32_t APid) {
  if (APid <= 0) RaiseOsError(ECHILD);
  // Wait for the end without collecting, so a group tied to this process leaves the list while
  // its id still belongs to the ended program.
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(APid), &info, WEXITED | WNOWAIT) == 0) break;
    if (errno == EINTR) continue;
    RaiseLastOsError();
  }
  Tied().Remove(APid);
  return ReapExitCode(APid);
}

int32_t Exec::Run(const std::vector<vcl::String>& AArgv) { return Wait(Start(AArgv)); }

bool Exec::RunWithin(const std::vector<vcl::String>& AArgv, int64_t ALimitMs, int32_t& AExitCode) {
  TStartOptions options;
  options.EndWithCaller = true;  // a group of its own, so that it can be ended with its children
  const pid_t pid = StartWith(AArgv, options);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(ALimitMs, 0));
  for (;;) {
    siginfo_t info{};
    // Looked at without collecting, so the group leaves the list while its id is the program's.
    const int rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (rc != 0 && errno == EINTR) continue;
    if (rc != 0 && errno == ECHILD) {  // ours, collected by the system: it has ended
      AExitCode = kExitCodeLost;
      return true;
    }
    if (rc != 0 || info.si_pid == pid) {
      AExitCode = Wait(pid);  // raises for a program that is not ours to wait for
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(20)));
  }
  ::kill(-pid, SIGKILL);
  ReapExitCode(pid, true);
  return false;
}

int32_t Exec::RunCaptured(const std::vector<vcl::String>& AArgv, std::string& AOutput) {
  AOutput.clear();
  CollectDetached();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) RaiseLastOsError();
  pid_t pid = 0;
  {
    vcl::TScopeExit closePipe([&] {
      ::close(fds[0]);
      ::close(fds[1]);
    });
    SpawnSetup setup;
    ::posix_spawn_file_actions_addopen(&setup.Actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&setup.Actions, fds[1], 1);
    ::posix_spawn_file_actions_adddup2(&setup.Actions, fds[1], 2);
    pid = Spawn(AArgv, setup);
    closePipe.Dismiss();
  }
  ::close(fds[1]);
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);

  char buffer[4096];
  int status = 0;
  bool ended = false;
  bool lost = false;  // ended, collected by the system
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    bool eof = false;
    if (ready > 0) {
      for (;;) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got > 0) {
          AOutput.append(buffer, static_cast<size_t>(got));
          continue;
        }
        if (got == 0) eof = true;
        if (got < 0 && errno == EINTR) continue;
        break;
      }
    }
    if (eof || ended) break;
    // The program may have ended while something it started still holds the pipe: drain what is
    // there on the next pass and stop.
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) ended = true;
    if (r < 0 && errno == ECHILD) ended = lost = true;
  }
  ::close(fds[0]);
  if (lost) return kExitCodeLost;
  return ended ? ExitCode(status) : ReapExitCode(pid, true);
}

}  // namespace os
