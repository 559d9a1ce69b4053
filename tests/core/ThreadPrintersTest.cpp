// Printers per thread over a print system double: each thread's own printer, freed with the thread;
// the print lock; the choice of a printer under it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ThreadPrintersScope.h"
#include "base/Thread.h"
#include "core/ThreadPrinters.h"
#include "ui/Graphics.h"
#include "ui/PaintDevices.h"

namespace {

using core::GetThreadPrinter;
using core::TThreadPrinter;
using vcl::Integer;
using vcl::String;

/// Two printers; every job paints into a log and records how it ended; the process-wide printer
/// seen while the printers were listed.
class TPrintSystemDouble : public vcl::IPrintSystem {
 public:
  std::mutex Lock;
  std::vector<std::string> Ends;
  std::vector<vcl::TPrinter*> ListedUnder;
  Integer Default = 0;

  class TJob : public vcl::IPrintJob {
   public:
    explicit TJob(TPrintSystemDouble& AOwner) : FOwner(AOwner), FDevice(FLog) {}
    vcl::IPaintDevice& Device() override { return FDevice; }
    vcl::TSize PageSize() override { return {800, 1100}; }
    Integer PixelsPerInch() override { return 100; }
    bool NewPage() override { return true; }
    bool End(String&) override { return Record("end"), true; }
    void Abort() override { Record("abort"); }

   private:
    void Record(const char* AHow) {
      std::lock_guard<std::mutex> guard(FOwner.Lock);
      FOwner.Ends.push_back(AHow + std::to_string(FLog.size()));
    }
    TPrintSystemDouble& FOwner;
    std::vector<String> FLog;
    vcl::TRecordingDevice FDevice;
  };

  std::vector<String> PrinterNames() override {
    std::lock_guard<std::mutex> guard(Lock);
    ListedUnder.push_back(vcl::InstalledPrinter());
    return {u"PDF", u"Sklad"};
  }
  Integer DefaultPrinter() override { return Default; }
  std::unique_ptr<vcl::IPrintJob> BeginJob(Integer, vcl::StringView, vcl::StringView, String&) override {
    return std::make_unique<TJob>(*this);
  }
};

class ThreadPrintersTest : public ::testing::Test {
 protected:
  TPrintSystemDouble FSystem;
  printertest::TThreadPrintersScope FLoaded{&FSystem};
  /// Runs AWork on a thread of its own that ends as every platform thread does.
  static void OnThread(const std::function<void()>& AWork) {
    std::thread([&] {
      AWork();
      vcl::RunThreadEndHooks();
    }).join();
  }
};

// Each thread gets a printer of its own, the same one on every call; freeing it makes the next call
// make a new one; a printer left on a thread goes when the thread ends (its document aborted).
TEST_F(ThreadPrintersTest, EachThreadHasItsOwnPrinterFreedWithTheThread) {
  TThreadPrinter* main = GetThreadPrinter();
  EXPECT_EQ(GetThreadPrinter(), main);
  EXPECT_EQ(vcl::InstalledPrinter(), main) << "the loading thread's printer is the process-wide one";
  std::latch bothHaveOne(2);
  TThreadPrinter* seen[2] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&, i] {
      TThreadPrinter* mine = GetThreadPrinter();
      seen[i] = mine;
      EXPECT_EQ(GetThreadPrinter(), mine);
      bothHaveOne.arrive_and_wait();  // both alive at once: two objects
      mine->Title = u"old";
      core::FreeThreadPrinter();
      EXPECT_EQ(GetThreadPrinter()->Title, u"") << "a new printer after the old one was freed";
      GetThreadPrinter()->BeginDoc();
      GetThreadPrinter()->Canvas()->TextOut(10, 10, u"Strana 1");
      vcl::RunThreadEndHooks();  // the thread's last action
    });
  for (std::thread& t : threads) t.join();
  EXPECT_NE(seen[0], nullptr);
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[0], main);
  EXPECT_NE(seen[1], main);
  EXPECT_EQ(FSystem.Ends, (std::vector<std::string>{"abort1", "abort1"}))
      << "each thread's unfinished document went with its printer";
  core::FreeThreadPrinter();
  EXPECT_EQ(GetThreadPrinter(), main) << "the process-wide printer is never freed by a thread";
}

// The print lock lets one thread in at a time: threads counting under it lose no step (and the
// thread sanitizer sees no race on the plain counter), and nobody is inside with another.
TEST_F(ThreadPrintersTest, TheLockLetsOneThreadInAtATime) {
  constexpr int kThreads = 4, kSteps = 500;
  long counter = 0;
  std::atomic<int> inside{0};
  std::atomic<bool> together{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      for (int s = 0; s < kSteps; ++s)
        TThreadPrinter::LockPrint([&] {
          if (inside.fetch_add(1) != 0) together = true;
          const long read = counter;
          std::this_thread::yield();
          counter = read + 1;
          TThreadPrinter::LockPrint([&] { ++counter; });  // re-entrant on its own thread
          inside.fetch_sub(1);
        });
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 2L * kThreads * kSteps);
  EXPECT_FALSE(together.load());
}

// An exception inside the lock goes on to the caller, and the lock is free again for another thread.
TEST_F(ThreadPrintersTest, AnExceptionInsideTheLockReleasesIt) {
  EXPECT_THROW(TThreadPrinter::LockPrint([] { throw std::runtime_error("tisk selhal"); }), std::runtime_error);
  auto other = std::async(std::launch::async, [] { TThreadPrinter::LockPrint([] {}); });
  EXPECT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the lock was left held";
}

// A printer is chosen under the lock with the thread's printer installed meanwhile; an index outside
// the list is refused, the choice, the process-wide printer and the lock as before.
TEST_F(ThreadPrintersTest, ChoosingAPrinterSwapsTheProcessWidePrinterOnlyMeanwhile) {
  TThreadPrinter* main = GetThreadPrinter();
  OnThread([&] {
    TThreadPrinter* mine = GetThreadPrinter();
    mine->SetPrinterIndex(1);
    EXPECT_EQ(mine->PrinterIndex(), 1);
    ASSERT_EQ(FSystem.ListedUnder.size(), 1u);
    EXPECT_EQ(FSystem.ListedUnder[0], mine) << "the printers were read with this printer installed";
    EXPECT_EQ(vcl::InstalledPrinter(), main) << "and the process-wide one is back";
    for (const Integer bad : {2, -2, 99}) {
      try {
        mine->SetPrinterIndex(bad);
        ADD_FAILURE() << "index " << bad << " was taken";
      } catch (const vcl::EPrinter& e) {
        EXPECT_EQ(e.Message(), u"Printer index out of range") << bad;
      }
      EXPECT_EQ(mine->PrinterIndex(), 1);
      EXPECT_EQ(vcl::InstalledPrinter(), main);
    }
  });
  auto other = std::async(std::launch::async, [] { TThreadPrinter::LockPrint([] {}); });
  EXPECT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the lock was left held";
}

// Without a default printer the default cannot be chosen: a clear error, the choice as it was; without
// printers nothing can be chosen or printed.
TEST_F(ThreadPrintersTest, WithoutPrintersNothingCanBeChosen) {
  OnThread([&] {
    GetThreadPrinter()->SetPrinterIndex(1);
    FSystem.Default = -1;
    EXPECT_THROW(GetThreadPrinter()->SetPrinterIndex(-1), vcl::EPrinter);
    EXPECT_EQ(GetThreadPrinter()->PrinterIndex(), 1);
  });
  vcl::SetPrintSystem(nullptr);
  OnThread([] {
    try {
      GetThreadPrinter()->SetPrinterIndex(-1);
      ADD_FAILURE() << "a default printer was chosen";
    } catch (const vcl::EPrinter& e) {
      EXPECT_EQ(e.Message(), u"There is no default printer currently selected");
    }
    EXPECT_THROW(GetThreadPrinter()->SetPrinterIndex(0), vcl::EPrinter);
    EXPECT_THROW(GetThreadPrinter()->BeginDoc(), vcl::EPrinter);
  });
}

}  // namespace
