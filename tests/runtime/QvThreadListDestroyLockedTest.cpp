// A thread-safe collection destroyed while another thread holds its lock: the destructor cannot
// raise, so it reports the "free a locked list" error through the assertion reporter and waits for
// the holder before the collection goes. Add, Clear, Remove and LockList hold a reference of their
// own, so a caller of theirs never meets that.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Utf.h"
#include "runtime/GenericsCollectionsFactory.h"
#include "runtime/QRLAssertReport.h"
#include "runtime/QvStrings.h"
#include "runtime/QvThreadList.h"

namespace {

struct Latch {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void Open() {
    std::lock_guard<std::mutex> g(m);
    open = true;
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return open; });
  }
};

// An item whose destruction (under the list's lock, inside Clear) tells that it started and then
// waits to be let go.
class TSlowItem {
 public:
  TSlowItem(Latch& AInside, Latch& ARelease, std::vector<std::string>& AJournal)
      : FInside(AInside), FRelease(ARelease), FJournal(AJournal) {}
  ~TSlowItem() {
    FInside.Open();
    FRelease.Wait();
    FJournal.push_back("item freed");
  }

 private:
  Latch& FInside;
  Latch& FRelease;
  std::vector<std::string>& FJournal;
};

class ReporterScope {
 public:
  explicit ReporterScope(qrl::TQvAssertionReporter AR) : FOld(qrl::SetAssertionReporter(std::move(AR))) {}
  ~ReporterScope() { qrl::SetAssertionReporter(std::move(FOld)); }

 private:
  qrl::TQvAssertionReporter FOld;
};

// The lock of a collection going while another thread holds it: reported, then waited for.
TEST(ThreadCollectionsDestroyedLocked, ReportThroughTheAssertionPathAndWaitForTheHolder) {
  Latch inside, release;
  std::vector<std::string> journal;
  std::mutex journalLock;
  ReporterScope scope([&](const vcl::String& AText) {
    {
      std::lock_guard<std::mutex> g(journalLock);
      journal.push_back(vcl::StringToUtf8(AText));
    }
    release.Open();  // the holder may finish now
  });

  qrl::detail::TQvOwnedLock lock;
  std::thread holder([&] {
    lock.Enter();
    inside.Open();
    release.Wait();
    {
      std::lock_guard<std::mutex> g(journalLock);
      journal.push_back("holder done");
    }
    lock.Leave();
  });
  inside.Wait();
  lock.CheckFreeUnlocked(u"TQvThreadObjectList", &qrl::TypeInfoName<TSlowItem>);
  holder.join();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].rfind("Pokus o uvolnění zamknutého TQvThreadObjectList<", 0), 0u) << journal[0];
  EXPECT_NE(journal[0].find("TSlowItem> seznamu. (QvThreadList.h, line "), std::string::npos) << journal[0];
  EXPECT_EQ(journal[1], "holder done") << "the holder finished before the lock was let go";
}

// A thread inside Clear, through a pointer it holds no reference for, while the last reference goes
// elsewhere: Clear holds one of its own, so the collection goes when Clear is done, on that thread,
// and nothing is reported.
TEST(ThreadCollectionsDestroyedLocked, ACollectionLetGoOfDuringClearGoesWhenClearIsDone) {
  Latch inside, release;
  std::vector<std::string> journal;
  int reports = 0;
  ReporterScope scope([&](const vcl::String&) { ++reports; });

  auto list = qrl::CFxObjectCollectionsFactory<TSlowItem>::NewThreadObjectList(true);
  list->Add(new TSlowItem(inside, release, journal));
  qrl::IQvThreadObjectList<TSlowItem>* raw = list.get();
  std::thread holder([&] { raw->Clear(); });
  inside.Wait();
  list = nullptr;  // the last caller reference goes while the holder is inside Clear
  release.Open();
  holder.join();
  EXPECT_EQ(journal, std::vector<std::string>{"item freed"});
  EXPECT_EQ(reports, 0);
}

TEST(ThreadCollectionsDestroyedLocked, AFreeLockIsNotReported) {
  int reports = 0;
  ReporterScope scope([&](const vcl::String&) { ++reports; });
  {
    auto list = qrl::CFxCollectionsFactory<int>::NewThreadList(vcl::dupAccept);
    list->Add(1);
    auto strings = qrl::CFxCollectionsFactory<int>::NewThreadStrings(vcl::dupAccept);
    strings->LockList();
    strings->UnlockList();
  }
  EXPECT_EQ(reports, 0);
}

TEST(AssertionReporter, WordsTheTextAsAnAssertionAndNeverRaises) {
  std::vector<std::string> texts;
  {
    ReporterScope scope([&](const vcl::String& AT) { texts.push_back(vcl::StringToUtf8(AT)); });
    qrl::ReportAssertion(u"Něco selhalo", "/src/runtime/Unit.cpp", 12);
    qrl::ReportAssertion(u"", "Other.h", 3);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Něco selhalo (Unit.cpp, line 12)", "Assertion failed (Other.h, line 3)"}));
  ReporterScope failing([](const vcl::String&) { throw std::runtime_error("reporter failed"); });
  EXPECT_NO_THROW(qrl::ReportAssertion(u"x", "a.cpp", 1));
}

}  // namespace
