// The running process.
#include "os/system/SysProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

extern char** environ;

namespace os::sys {

namespace {
std::mutex& EnvironmentLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

bool EnvironmentValue(const char* AName, std::string& AValue) {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  const char* v = ::getenv(AName);
  if (v == nullptr) {
    AValue.clear();
    return false;
  }
  AValue = v;
  return true;
}

bool SetEnvironmentValue(const char* AName, const char* AValue) {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  return ::setenv(AName, AValue, 1) == 0;
}

bool UnsetEnvironmentValue(const char* AName) {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  return ::unsetenv(AName) == 0;
}

std::vector<std::string> EnvironmentBlock() {
  std::lock_guard<std::mutex> guard(EnvironmentLock());
  std::vector<std::string> block;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) block.emplace_back(*entry);
  return block;
}

uint32_t ProcessId() noexcept { return static_cast<uint32_t>(::getpid()); }

int FillRandom(void* ABuffer, size_t ACount) noexcept {
  auto* bytes = static_cast<unsigned char*>(ABuffer);
  size_t got = 0;
  while (got < ACount) {
    const ssize_t n = ::getrandom(bytes + got, ACount - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    got += static_cast<size_t>(n);
  }
  return 0;
}

void WriteStandardError(const char* AText, size_t ACount) noexcept {
  while (ACount > 0) {
    const ssize_t n = ::write(STDERR_FILENO, AText, ACount);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    AText += n;
    ACount -= static_cast<size_t>(n);
  }
}

void ExitProcessNow(int AExitCode) noexcept { ::_exit(AExitCode); }

namespace {

// One tied start: asked for by a calling thread, carried out by the tie thread.
struct TTiedStart {
  const std::vector<std::string>& Paths;  // where the program is looked for, in order
  char* const* Argv;
  char* const* Env;
  int Error = 0;
  pid_t Pid = -1;
  bool Done = false;
};

// The started child's part, between fork and exec: only calls that are safe there (no allocation,
// no lock). Its failure goes to the parent through AErrorFd, which closes by itself on exec.
[[noreturn]] void RunTiedChild(pid_t AParent, int AErrorFd, const TTiedStart& AStart) noexcept {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != AParent) ::_exit(127);  // the parent ended before the tie was made
  // Every signal arrives blocked (see Fork): each goes back to its default before any is let
  // through, so that none runs a handler of the parent's here.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_DFL) {
      struct sigaction initial {};
      initial.sa_handler = SIG_DFL;
      ::sigaction(sig, &initial, nullptr);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Standard input, output and error stay whatever AErrorFd is: a caller without standard input
  // and output gets the pipe there, and it closes by itself on exec.
  const unsigned errorFd = static_cast<unsigned>(AErrorFd);
  if (errorFd > 3) ::close_range(3, errorFd - 1, 0);
  ::close_range(errorFd < 3 ? 3 : errorFd + 1, ~0U, 0);
  // Along the paths as the C library's search goes: a path that names nothing is passed over, one
  // that may not be run is remembered, any other failure ends the search.
  int error = ENOENT;
  bool denied = false;
  for (const std::string& path : AStart.Paths) {
    ::execve(path.c_str(), AStart.Argv, AStart.Env);
    error = errno;
    if (error == EACCES) {
      denied = true;
      continue;
    }
    if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV && error != ETIMEDOUT)
      break;
  }
  if (denied &&
      (error == ENOENT || error == ENOTDIR || error == ESTALE || error == ENODEV || error == ETIMEDOUT))
    error = EACCES;
  while (::write(AErrorFd, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// The thread that starts the tied programs of the process's other threads (which may end before
// their programs should), so that the programs stay tied while it lives: from its first use to the
// end of the process (or the unloading of this code).
class TTieThread {
 public:
  TTieThread() : FOwner(::getpid()), FThread([this] { Run(); }) {}
  TTieThread(const TTieThread&) = delete;
  TTieThread& operator=(const TTieThread&) = delete;
  ~TTieThread() {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FStopping = true;
    }
    FChanged.notify_all();
    FThread.join();
  }
  pid_t Owner() const noexcept { return FOwner; }
  // Hands AStart over and waits until the program runs or has failed to start.
  void Start(TTiedStart& AStart) {
    std::unique_lock<std::mutex> lock(FLock);
    FStarts.push_back(&AStart);
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return AStart.Done; });
  }

  /// Starts the program of AStart from the calling thread, which it is tied to.
  static void Fork(TTiedStart& AStart) noexcept {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      AStart.Error = errno;
      return;
    }
    const pid_t parent = ::getpid();
    // The child starts with every signal blocked, until it has put them back to their defaults.
    sigset_t all, kept;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &kept);
    const pid_t pid = ::fork();
    if (pid == 0) RunTiedChild(parent, fds[1], AStart);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      AStart.Error = forkError;
      return;
    }
    int childError = 0;
    ssize_t got;
    do {
      got = ::read(fds[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(fds[0]);
    if (got == static_cast<ssize_t>(sizeof childError)) {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      AStart.Error = childError;
      return;
    }
    AStart.Pid = pid;  // the pipe closed on exec: the program runs
  }

 private:
  void Run() {
    // Signals go to the process's other threads.
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
      FChanged.wait(lock, [&] { return FStopping || !FStarts.empty(); });
      if (FStarts.empty()) return;
      TTiedStart* start = FStarts.front();
      FStarts.pop_front();
      lock.unlock();
      Fork(*start);
      lock.lock();
      start->Done = true;
      FChanged.notify_all();
    }
  }

  const pid_t FOwner;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TTiedStart*> FStarts;
  bool FStopping = false;
  std::thread FThread;  // last: started once the rest is ready
};

// The tie thread of this process, made on first use and ended with this code. A process made by
// fork has none of its parent's threads: it makes its own (the parent's object stays unused).
struct TTieHolder {
  std::mutex Lock;
  TTieThread* Thread = nullptr;
  ~TTieHolder() {
    if (Thread != nullptr && Thread->Owner() == ::getpid()) delete Thread;
  }
};

TTieHolder& TieHolder() {
  static TTieHolder holder;
  return holder;
}

// Where a program named AFile is looked for.
std::vector<std::string> ProgramPaths(const char* AFile) {
  if (std::strchr(AFile, '/') != nullptr) return {AFile};
  std::string path;
  if (!EnvironmentValue("PATH", path)) path = "/bin:/usr/bin";
  std::vector<std::string> paths;
  size_t from = 0;
  for (;;) {
    const size_t end = path.find(':', from);
    std::string folder = path.substr(from, end == std::string::npos ? std::string::npos : end - from);
    paths.push_back((folder.empty() ? std::string(".") : folder) + "/" + AFile);
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return paths;
}

}  // namespace

int SpawnTied(const char* AFile, char* const* AArgv, char* const* AEnv, int32_t& APid) noexcept {
  APid = -1;
  if (AFile == nullptr || *AFile == '\0') return ENOENT;
  try {
    const std::vector<std::string> paths = ProgramPaths(AFile);
    TTiedStart start{paths, AArgv, AEnv};
    if (::gettid() == ::getpid()) {
      // The process's first thread lives as long as the process: it starts the program itself.
      TTieThread::Fork(start);
    } else {
      TTieThread* tie;
      {
        TTieHolder& holder = TieHolder();
        std::lock_guard<std::mutex> guard(holder.Lock);
        if (holder.Thread == nullptr || holder.Thread->Owner() != ::getpid())
          holder.Thread = new TTieThread();
        tie = holder.Thread;
      }
      tie->Start(start);
    }
    if (start.Error != 0) return start.Error;
    APid = static_cast<int32_t>(start.Pid);
    return 0;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (...) {
    return EAGAIN;  // no thread could be made
  }
}

}  // namespace os::sys
