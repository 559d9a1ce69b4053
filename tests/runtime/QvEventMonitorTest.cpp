#include "runtime/QvEventMonitor.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/SysUtils.h"
#include "base/Thread.h"
#include "runtime/QRLSystem.h"
#include "runtime/QRLThreadCleanup.h"

namespace {

using qrl::MonitorSeparator;
using qrl::TQvMonitor;
using qrl::TQvMonitorList;
using vcl::String;

String Sep(int AN) { return String(static_cast<size_t>(AN), u'\u0007'); }

TEST(EventMonitor, KeepsTheNewestEntriesUpToTheMaximum) {
  struct Row {
    int max;
    int logged;
    String summary;
  };
  const Row rows[] = {
      {3, 2, u"01" + Sep(1)},
      {3, 4, u"123" + Sep(1)},
      {0, 2, Sep(1)},
      {-5, 2, Sep(1)},  // a negative maximum keeps nothing
  };
  for (const Row& row : rows) {
    TQvMonitor monitor(row.max);
    for (int i = 0; i < row.logged; ++i) monitor.LogIt(String(1, static_cast<char16_t>(u'0' + i)));
    EXPECT_EQ(monitor.Summary(), row.summary) << row.max << " " << row.logged;
  }
}

TEST(EventMonitor, FiftyFirstEntryDropsTheFirst) {
  TQvMonitor monitor(50);
  for (int i = 1; i <= 51; ++i) monitor.LogIt(String(u"<").append(vcl::IntToStr(i)).append(u">"));
  EXPECT_EQ(monitor.Count(), 50);
  EXPECT_EQ(monitor.Summary().substr(0, 3), u"<2>");
}

TEST(EventMonitor, LoweredMaximumTrimsAtTheNextEntry) {
  TQvMonitor monitor(5);
  for (int i = 0; i < 5; ++i) monitor.LogIt(u"x");
  monitor.SetMaxLogCount(-1);  // ignored
  EXPECT_EQ(monitor.MaxLogCount(), 5);
  monitor.SetMaxLogCount(2);
  EXPECT_EQ(monitor.Count(), 5);
  monitor.LogIt(u"y");
  EXPECT_EQ(monitor.Summary(), u"xy" + Sep(1));
}

TEST(EventMonitor, ListKeepsOneMonitorPerThread) {
  TQvMonitorList list(10);
  list.Get()->LogIt(u"main");
  const vcl::Cardinal mainId = qrl::QRLSystem::GetCurrentThreadId();
  vcl::Cardinal otherId = 0;
  std::thread([&] {
    otherId = qrl::QRLSystem::GetCurrentThreadId();
    list.Get()->LogIt(u"other");
    EXPECT_EQ(list.Get(), list.Get());
  }).join();
  EXPECT_EQ(list.Summary(mainId), u"main" + Sep(1));
  EXPECT_EQ(list.Summary(otherId), u"other" + Sep(1));
  EXPECT_EQ(list.Summary(0xFFFFFFF0u), Sep(3));  // a thread that never logged

  list.Remove();
  EXPECT_EQ(list.Summary(mainId), Sep(3));
  list.Remove();  // nothing left: no effect
}

TEST(EventMonitor, ListMaximumReachesExistingAndNewMonitors) {
  TQvMonitorList list(10);
  TQvMonitor* mine = list.Get();
  list.SetMaxLogCount(1);
  EXPECT_EQ(list.GetMaxLogCount(), 1);
  mine->LogIt(u"a");
  mine->LogIt(u"b");
  EXPECT_EQ(mine->Summary(), String(u"b").append(Sep(1)));

  list.SetMaxLogCount(-1);  // kept by the list, ignored by existing monitors
  EXPECT_EQ(list.GetMaxLogCount(), -1);
  EXPECT_EQ(mine->MaxLogCount(), 1);
  String otherSummary;
  std::thread([&] {
    list.Get()->LogIt(u"dropped");
    otherSummary = list.Summary(qrl::QRLSystem::GetCurrentThreadId());
  }).join();
  EXPECT_EQ(otherSummary, Sep(1));
}

// Another thread's monitor is read while its owner writes: the read takes the monitor's lock.
TEST(EventMonitor, SummaryOfAWritingThreadIsWhole) {
  TQvMonitorList list(20);
  std::atomic<vcl::Cardinal> writerId{0};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    TQvMonitor* monitor = list.Get();
    writerId = qrl::QRLSystem::GetCurrentThreadId();
    while (!stop) monitor->LogIt(u"0123456789");
  });
  while (writerId == 0) std::this_thread::yield();
  for (int i = 0; i < 2000; ++i) {
    const String s = list.Summary(writerId);
    ASSERT_EQ((s.size() - 1) % 10, 0u);
    ASSERT_EQ(s.back(), u'\u0007');
  }
  stop = true;
  writer.join();
}

TEST(EventMonitor, PlatformThreadsFreeTheirMonitorAsTheyEnd) {
  qrl::InitializeThreadCleanupUnit();
  qrl::InitializeEventMonitorUnit();
  struct TWorker : vcl::TThread {
    vcl::Cardinal id = 0;
    void Execute() override {
      id = qrl::QRLSystem::GetCurrentThreadId();
      qrl::GetMonitorList()->Get()->LogIt(u"work");
    }
  } worker;
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(qrl::GetMonitorList()->Summary(worker.id), Sep(3));
  qrl::FinalizeEventMonitorUnit();
  EXPECT_EQ(qrl::GetMonitorList(), nullptr);
}

// A thread the host started (it calls into the module and ends without the platform's thread-end
// work) leaves no monitor behind either: its entries are not kept for ever, one monitor more for
// every such thread, nor shown as those of a later thread that gets the same ID.
TEST(EventMonitor, ThreadsOfTheHostFreeTheirMonitorAsTheyEnd) {
  qrl::InitializeThreadCleanupUnit();
  qrl::InitializeEventMonitorUnit();
  std::vector<vcl::Cardinal> ids(3);
  for (vcl::Cardinal& id : ids)
    std::thread([&id] {
      id = qrl::QRLSystem::GetCurrentThreadId();
      qrl::GetMonitorList()->Get()->LogIt(u"host call");
    }).join();
  for (vcl::Cardinal id : ids) EXPECT_EQ(qrl::GetMonitorList()->Summary(id), Sep(3)) << id;
  qrl::GetMonitorList()->Get()->LogIt(u"mine");  // the calling thread keeps its own
  EXPECT_EQ(qrl::GetMonitorList()->Summary(qrl::QRLSystem::GetCurrentThreadId()), u"mine" + Sep(1));
  qrl::FinalizeEventMonitorUnit();
}

}  // namespace
