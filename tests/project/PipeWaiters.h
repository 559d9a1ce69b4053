// A pipe in place of a file that some reader should leave alone: the watcher lets any reader that
// opens the pipe go on (it opens the writing end while a reader waits) and counts such readers.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace projecttest {

class TPipeWaiters {
 public:
  /// Makes the pipe APath (the test fails when it cannot) and starts watching it.
  explicit TPipeWaiters(std::string APath) : FPath(std::move(APath)) {
    FMade = ::mkfifo(FPath.c_str(), 0600) == 0;
    FWriter = std::thread([this] {
      while (!FDone.load()) {
        const int fd = ::open(FPath.c_str(), O_WRONLY | O_NONBLOCK);  // succeeds only while a reader waits
        if (fd >= 0) {
          ++FWaited;
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~TPipeWaiters() { Stop(); }
  TPipeWaiters(const TPipeWaiters&) = delete;
  TPipeWaiters& operator=(const TPipeWaiters&) = delete;

  bool Made() const { return FMade; }
  /// Stops watching; the number of readers that waited on the pipe.
  int Waited() {
    Stop();
    return FWaited.load();
  }

 private:
  void Stop() {
    FDone = true;
    if (FWriter.joinable()) FWriter.join();
  }

  std::string FPath;
  bool FMade = false;
  std::atomic<bool> FDone{false};
  std::atomic<int> FWaited{0};
  std::thread FWriter;
};

}  // namespace projecttest
