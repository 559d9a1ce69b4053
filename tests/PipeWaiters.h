// A named pipe in place of a file, for tests of readers that must not wait for a writer: while it
// stands, a thread lets any opener that waits for the other end go on, and counts the readers.
// It starts only after a grace time, so that a look at the pipe that does not wait (an open without
// waiting, closed again at once) is not taken for a reader that waits.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace mvtest {

class TPipeWaiters {
 public:
  /// Makes the pipe at APath (Made() tells whether it could) and starts letting waiters go.
  explicit TPipeWaiters(std::string APath) : FPath(std::move(APath)), FMade(::mkfifo(FPath.c_str(), 0600) == 0) {
    if (FMade) FThread = std::thread([this] { Release(); });
  }
  ~TPipeWaiters() { Stop(); }
  TPipeWaiters(const TPipeWaiters&) = delete;
  TPipeWaiters& operator=(const TPipeWaiters&) = delete;

  bool Made() const { return FMade; }
  /// How many readers waited for a writer so far.
  int ReadersWaited() const { return FReaders.load(); }
  /// Stops letting waiters go; the count stays.
  void Stop() {
    FDone = true;
    if (FThread.joinable()) FThread.join();
  }

 private:
  void Release() {
    const auto start = std::chrono::steady_clock::now();
    while (!FDone.load()) {
      if (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      // A writer's open without waiting succeeds only while a reader has the pipe open: by now,
      // one that waits.
      if (const int fd = ::open(FPath.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
        ++FReaders;
        ::close(fd);
      }
      // A reader's open without waiting always succeeds; it lets a waiting writer go.
      if (const int fd = ::open(FPath.c_str(), O_RDONLY | O_NONBLOCK); fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::string FPath;
  bool FMade;
  std::atomic<bool> FDone{false};
  std::atomic<int> FReaders{0};
  std::thread FThread;
};

}  // namespace mvtest
