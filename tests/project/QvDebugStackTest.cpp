// The debug library: frame texts, the call stack of the calling thread and of another one, the
// stack top, and the raise hook with its nesting count, its notifiers and the stack recorded per
// raise.
#include "project/QvDebugStack.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "StdRegex.h"
#include "base/Exceptions.h"
#include "base/Object.h"
#include "base/Utf.h"
#include "runtime/QRLSystem.h"

namespace {

using project::TQvExceptNotifyMethod;

// Other threads' native_handle() values are cast to the same integer type, so handles of the
// calling thread and of another one are passed in the same form.
vcl::NativeUInt Self() { return static_cast<vcl::NativeUInt>(::pthread_self()); }
std::string U8(const vcl::String& AS) { return vcl::StringToUtf8(AS); }

// The lines of a text whose every line ends with CR LF; an empty list when one does not.
std::vector<std::string> Lines(const vcl::String& AText) {
  std::vector<std::string> lines;
  const std::string text = U8(AText);
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // Text after the last CR LF gives an empty list: "a\r\nb" leaves start at 3 with a size of 4. An
  // empty text gives an empty list too, so callers check the number of lines before they look at
  // each one.
  if (start != text.size()) return {};
  return lines;
}

// The module may hold no space, but the name may, as a C++ signature often does. Sixteen
// upper-case digits are required, so addresses must be padded with zeros.
const std::regex kFrameWithModule(R"(\[[0-9A-F]{16}\] \S+ .+ \+ \$[0-9A-F]+)");

// ---- frame texts ---------------------------------------------------------------------------------

TEST(StackFrameText, OptionalPartsFollowTheOptions) {
  // A return address just past the start of an exported function of the C library.
  const void* address = reinterpret_cast<const char*>(&::pthread_self) + 1;
  struct Case {
    project::TQvStackTextOptions options;
    std::string pattern;
  };
  // The first flag adds the module and the second the offset. The address is one byte past the
  // start of the function, hence $1. Each pattern must match the whole line, so a part that is
  // switched off may leave nothing behind.
  const Case cases[] = {
      {{false, false}, R"(\[[0-9A-F]{16}\] pthread_self)"},
      {{true, false}, R"(\[[0-9A-F]{16}\] libc\.so\.6 pthread_self)"},
      {{false, true}, R"(\[[0-9A-F]{16}\] pthread_self \+ \$1)"},
      {{true, true}, R"(\[[0-9A-F]{16}\] libc\.so\.6 pthread_self \+ \$1)"},
  };
  for (const Case& c : cases) {
    const std::string line = U8(project::FormatStackFrame(address, c.options));
    EXPECT_TRUE(std::regex_match(line, std::regex(c.pattern))) << line;
  }
}

// Where no symbol is found, both flags lose their effect: all four combinations give the same
// padded address and a question mark. An empty list of frames gives an empty text, without even a
// line end.
TEST(StackFrameText, AnUnknownAddressShowsOnlyItself) {
  for (bool module : {false, true})
    for (bool offset : {false, true})
      EXPECT_EQ(project::FormatStackFrame(reinterpret_cast<const void*>(0x10), {module, offset}),
                u"[0000000000000010] ?");
  EXPECT_EQ(project::FormatStackFrames({}, {}), u"");
}

// ---- call stacks of threads ----------------------------------------------------------------------

TEST(ThreadCallStack, TheCallingThreadGivesItsFramesWithModulesAndOffsets) {
  const std::vector<std::string> lines = Lines(project::GetThreadCallStackText(Self()));
  // This checks the line ends too, because Lines returns an empty list when the text does not
  // finish with CR LF.
  ASSERT_GE(lines.size(), 3u);
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, kFrameWithModule)) << line;
}

TEST(ThreadCallStack, AnotherThreadGivesNoCallstack) {
  std::thread other([] {});
  const vcl::NativeUInt otherHandle = static_cast<vcl::NativeUInt>(other.native_handle());
  // Asked before the join, while the handle still names a thread: even if its empty body has
  // already finished, an unjoined thread keeps its handle.
  const vcl::String text = project::GetThreadCallStackText(otherHandle);
  other.join();
  EXPECT_EQ(text, u"no callstack returned\r\n");
  EXPECT_EQ(project::GetThreadCallStackText(0), u"no callstack returned\r\n");
  EXPECT_EQ(project::TQvJclStackInfoList::NewStack(otherHandle), nullptr);
}

TEST(ThreadCallStack, ThePlatformAsksTheProviderWhileTheUnitLives) {
  project::InitializeDebugStackUnit();
  const std::vector<std::string> lines = Lines(qrl::QRLSystem::GetCallstack(Self()));
  // The unit is finalized before the first ASSERT, because a failing ASSERT leaves the test at
  // once and the provider would then stay in place for later tests.
  project::FinalizeDebugStackUnit();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, kFrameWithModule)) << line;
  EXPECT_EQ(qrl::QRLSystem::GetCallstack(Self()), u"");
}

TEST(ThreadCallStack, StackTopLiesAboveTheCallersLocals) {
  const auto top = reinterpret_cast<uintptr_t>(project::GetThreadStackTop(Self()));
  // The frame address, not a local's: the address checker may keep locals on a stack of its own.
  const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  // The stack grows downwards here, so its top has the higher address. The distance is limited to
  // 64 << 20 bytes, 64 MiB, which catches a top taken from some unrelated region.
  EXPECT_GT(top, frame);
  EXPECT_LT(top - frame, 64u << 20);
  std::thread other([] {});
  const vcl::NativeUInt otherHandle = static_cast<vcl::NativeUInt>(other.native_handle());
  // EXPECT_THROW lets the test go on to the join after a failure; destroying a thread that is
  // still joinable would end the whole program.
  EXPECT_THROW(project::GetThreadStackTop(otherHandle), vcl::EOSError);
  other.join();
}

// ---- the raise hook ------------------------------------------------------------------------------

// Records what the hook notifies.
class TRecorder : public vcl::TObject {
  VCL_CLASS(TRecorder, vcl::TObject)
 public:
  // The results are atomic because several raising threads may be inside Notify at the same
  // moment.
  std::atomic<int> Calls{0};
  std::atomic<const std::exception*> LastObj{nullptr};
  std::atomic<void*> LastAddr{nullptr};
  // Starts as true, so that a false read after a raise proves that Notify has written it.
  std::atomic<bool> LastOS{true};
  bool ThrowInside = false;
  bool RaiseOut = false;

  void Notify(const std::exception* AObj, void* AAddr, bool AOS) {
    ++Calls;
    LastObj = AObj;
    LastAddr = AAddr;
    LastOS = AOS;
    // This raise happens while the hook is already notifying. If the hook passed it on, Notify
    // would be entered again, raise again and never come to an end.
    if (ThrowInside) {
      try {
        throw vcl::EConvertError(u"inside the notifier");
      } catch (const vcl::EConvertError&) {
      }
    }
    // Leaves Notify while the first exception is still being raised, so the hook has to absorb it
    // for the first one to reach its handler.
    if (RaiseOut) throw vcl::EListError(u"out of the notifier");
  }
  // Each call builds a new value from the object and the function. Removal works with such a fresh
  // value, so notifiers are matched by content and nobody has to keep the one that was added.
  TQvExceptNotifyMethod Method() { return TQvExceptNotifyMethod(this, &TRecorder::Notify); }
};

// Must not be inlined: the tests compare the address of the raise with the start of this function,
// which needs code and a frame of its own.
__attribute__((noinline)) void QvDebugStackRaiseConvertError() { throw vcl::EConvertError(u"bad number"); }
__attribute__((noinline)) void RaiseInteger() { throw 42; }

class RaiseHook : public ::testing::Test {
 protected:
  TRecorder FRecorder;
  // FRecorder is a member of the fixture, so its notifier has to go before the fixture does. A
  // test may leave any number of hooks, or none, so they are taken off until the call returns
  // false. Removing a notifier that was not added merely returns false.
  void TearDown() override {
    project::DebugRemoveNotifier(FRecorder.Method());
    while (project::DebugUnhookExceptions()) {
    }
    project::DebugClearThreadStacks();
  }
  // Raises and catches through `raise`; returns the caught std::exception's address (or null).
  template <class F>
  const void* RaiseAndCatch(F ARaise) {
    try {
      ARaise();
    } catch (const std::exception& e) {
      // The frames are looked up inside the handler, while the exception object still exists. The
      // returned address serves for comparison only and must not be dereferenced by the caller.
      FFrames = project::DebugLastRaiseFrames(&e);
      return &e;
    } catch (...) {
    }
    return nullptr;
  }
  // Filled by a caught std::exception. A raise of another type goes through the second handler and
  // leaves the previous frames in place.
  std::vector<void*> FFrames;
};

TEST_F(RaiseHook, NestingCountsHooksAndUnhooks) {
  // Unhooking at zero returns false and does not push the count below zero. Hooking returns true
  // just for the step from 0 to 1, whereas unhooking returns true for 2 to 1 as well as for 1 to
  // 0, which is what the loop in TearDown relies on.
  EXPECT_FALSE(project::DebugUnhookExceptions());
  EXPECT_TRUE(project::DebugHookExceptions());
  EXPECT_FALSE(project::DebugHookExceptions());
  EXPECT_EQ(project::DebugHookCount(), 2);
  EXPECT_TRUE(project::DebugUnhookExceptions());
  EXPECT_EQ(project::DebugHookCount(), 1);
  EXPECT_TRUE(project::DebugUnhookExceptions());
  EXPECT_FALSE(project::DebugUnhookExceptions());
  EXPECT_EQ(project::DebugHookCount(), 0);
}

TEST_F(RaiseHook, ANotifierStandsOnce) {
  // An empty method is refused, and so is one that is already present; a single removal is then
  // enough to take it out.
  EXPECT_FALSE(project::DebugAddNotifier(TQvExceptNotifyMethod()));
  EXPECT_TRUE(project::DebugAddNotifier(FRecorder.Method()));
  EXPECT_FALSE(project::DebugAddNotifier(FRecorder.Method()));
  EXPECT_TRUE(project::DebugRemoveNotifier(FRecorder.Method()));
  EXPECT_FALSE(project::DebugRemoveNotifier(FRecorder.Method()));
}

TEST_F(RaiseHook, ARaiseIsNotifiedWithItsObjectAddressAndStack) {
  project::DebugAddNotifier(FRecorder.Method());
  RaiseAndCatch(QvDebugStackRaiseConvertError);
  // Adding a notifier does not switch the hook on. Without the hook there is neither a call nor a
  // recorded stack.
  EXPECT_EQ(FRecorder.Calls, 0) << "the hook is off";
  EXPECT_TRUE(FFrames.empty());

  project::DebugHookExceptions();
  const void* caught = RaiseAndCatch(QvDebugStackRaiseConvertError);
  EXPECT_EQ(FRecorder.Calls, 1);
  EXPECT_EQ(static_cast<const void*>(FRecorder.LastObj.load()), caught);
  EXPECT_FALSE(FRecorder.LastOS);
  // The address of the raise and the first recorded frame lie in the raising function.
  const auto start = reinterpret_cast<uintptr_t>(&QvDebugStackRaiseConvertError);
  const auto addr = reinterpret_cast<uintptr_t>(FRecorder.LastAddr.load());
  // The address is a place within the function, not its entry, so it is strictly greater than the
  // start. The 1024 bytes are a generous limit for such a small body.
  EXPECT_GT(addr, start);
  EXPECT_LT(addr - start, 1024u);
  ASSERT_FALSE(FFrames.empty());
  EXPECT_EQ(FFrames.front(), FRecorder.LastAddr.load());

  // Another exception object has no recorded stack.
  vcl::EConvertError other(u"never raised");
  EXPECT_TRUE(project::DebugLastRaiseFrames(&other).empty());
  // Without an argument the last record of the calling thread is returned, whichever object it
  // belongs to. With an argument the object must be the one that was raised.
  EXPECT_FALSE(project::DebugLastRaiseFrames().empty());
  project::DebugClearThreadStacks();
  EXPECT_TRUE(project::DebugLastRaiseFrames().empty());
}

TEST_F(RaiseHook, ARaiseOfAnythingElseIsNotifiedWithoutObject) {
  project::DebugAddNotifier(FRecorder.Method());
  project::DebugHookExceptions();
  EXPECT_EQ(RaiseAndCatch(RaiseInteger), nullptr);
  // LastObj is null from the beginning, so it is this count that shows the notifier was called at
  // all.
  EXPECT_EQ(FRecorder.Calls, 1);
  EXPECT_EQ(FRecorder.LastObj, nullptr);
}

TEST_F(RaiseHook, NotifiersNeitherRecurseNorReplaceTheRaise) {
  project::DebugAddNotifier(FRecorder.Method());
  project::DebugHookExceptions();
  // One raise covers both cases. The inner EConvertError must not lead to a second call, so Calls
  // ends at 1, and the EListError that leaves Notify must not replace the exception with the text
  // "bad number".
  FRecorder.ThrowInside = true;
  FRecorder.RaiseOut = true;
  const void* caught = nullptr;
  try {
    QvDebugStackRaiseConvertError();
  } catch (const vcl::EConvertError& e) {
    caught = &e;
    EXPECT_EQ(e.Message(), u"bad number");
    // The raise inside the notifier did not take the record either.
    EXPECT_FALSE(project::DebugLastRaiseFrames(&e).empty());
  }
  EXPECT_NE(caught, nullptr);
  EXPECT_EQ(FRecorder.Calls, 1);
}

TEST_F(RaiseHook, EachThreadKeepsItsOwnRecordAndEveryRaiseIsCounted) {
  project::DebugAddNotifier(FRecorder.Method());
  project::DebugHookExceptions();
  RaiseAndCatch(QvDebugStackRaiseConvertError);
  // Kept for the comparison at the end: 800 raises on other threads, and their clearing of
  // records, must leave the record of this thread as it was.
  const std::vector<void*> mine = FFrames;
  constexpr int kThreads = 4, kRaises = 200;
  std::vector<std::thread> threads;
  std::atomic<int> withStack{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kRaises; ++i) {
        try {
          QvDebugStackRaiseConvertError();
        } catch (const vcl::EConvertError& e) {
          if (!project::DebugLastRaiseFrames(&e).empty()) ++withStack;
        }
      }
      // Clears the records of the calling worker thread. The main thread's record is expected to
      // survive this.
      project::DebugClearThreadStacks();
    });
  for (std::thread& t : threads) t.join();
  // One raise on the main thread and 4 x 200 on the others make 801 calls. The stacks are counted
  // on the worker threads alone, hence 800.
  EXPECT_EQ(FRecorder.Calls, 1 + kThreads * kRaises);
  EXPECT_EQ(withStack, kThreads * kRaises);
  EXPECT_EQ(project::DebugLastRaiseFrames(), mine);
}

// A notifier that takes a while on the raising thread, or removes itself from inside its call.
struct TSlowNotifier {
  // Inside is true just while Notify runs, whereas Entered stays true afterwards. Inside is set
  // first, so whoever sees Entered knows that the notification has begun.
  std::atomic<bool> Inside{false};
  std::atomic<bool> Entered{false};
  bool RemoveItself = false;
  void Notify(const std::exception*, void*, bool) {
    Inside.store(true);
    Entered.store(true);
    if (RemoveItself) {
      project::DebugRemoveNotifier(Method());
    } else {
      // Keeps the notification open long enough for the main thread to see Entered and to begin
      // its removal meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    Inside.store(false);
  }
  TQvExceptNotifyMethod Method() { return TQvExceptNotifyMethod(this, &TSlowNotifier::Notify); }
};

TEST_F(RaiseHook, ARemovalWaitsForANotificationUnderWayElsewhereButNotForItsOwn) {
  project::DebugHookExceptions();
  TSlowNotifier slow;
  ASSERT_TRUE(project::DebugAddNotifier(slow.Method()));
  // RaiseAndCatch writes FFrames on this thread, so the main thread leaves that field alone until
  // after the join.
  std::thread raiser([this] { RaiseAndCatch(QvDebugStackRaiseConvertError); });
  while (!slow.Entered.load()) std::this_thread::yield();
  EXPECT_TRUE(project::DebugRemoveNotifier(slow.Method()));
  // After the removal has returned, Notify must no longer be running on the object; an owner may
  // destroy it from then on.
  EXPECT_FALSE(slow.Inside.load()) << "the removal returned while the other thread was still notifying";
  raiser.join();

  TSlowNotifier self;
  self.RemoveItself = true;
  ASSERT_TRUE(project::DebugAddNotifier(self.Method()));
  RaiseAndCatch(QvDebugStackRaiseConvertError);  // returns: the pass does not wait for itself
  EXPECT_TRUE(self.Entered.load());
  // False, because the notifier has already taken itself out during its own call.
  EXPECT_FALSE(project::DebugRemoveNotifier(self.Method()));
}

// Two threads, each inside a notification, remove each other's notifier: neither removal waits for
// the other's notification, or both would wait for ever.
struct TCrossRemover {
  std::atomic<int>* Arrived = nullptr;
  TCrossRemover* Other = nullptr;
  // Both notifiers see the raises of both threads. This names the one thread on which the object
  // acts; on the other one Notify returns at once.
  std::atomic<std::thread::id> Remover{};
  void Notify(const std::exception*, void*, bool) {
    if (std::this_thread::get_id() != Remover.load()) return;
    Arrived->fetch_add(1);
    // Holds each thread until both are inside a notification, so that the two removals overlap.
    // The limit of two seconds keeps a thread from spinning for ever when the other one does not
    // arrive.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (Arrived->load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    project::DebugRemoveNotifier(Other->Method());
  }
  TQvExceptNotifyMethod Method() { return TQvExceptNotifyMethod(this, &TCrossRemover::Notify); }
};

TEST_F(RaiseHook, TwoThreadsRemovingEachOthersNotifierFromInsideANotificationBothGoOn) {
  project::DebugHookExceptions();
  std::atomic<int> arrived{0};
  TCrossRemover p, q;
  p.Arrived = q.Arrived = &arrived;
  p.Other = &q;
  q.Other = &p;
  std::atomic<int> done{0};
  const auto raise = [&done] {
    try {
      QvDebugStackRaiseConvertError();
    } catch (...) {
    }
    done.fetch_add(1);
  };
  ASSERT_TRUE(project::DebugAddNotifier(p.Method()));
  ASSERT_TRUE(project::DebugAddNotifier(q.Method()));
  std::thread first([&] {
    // Stored before the raise, since Notify compares it with the current thread. Waiting for the
    // other thread's value as well ensures that neither raises before both are ready.
    p.Remover = std::this_thread::get_id();
    while (q.Remover.load() == std::thread::id()) std::this_thread::yield();
    raise();
  });
  std::thread second([&] {
    q.Remover = std::this_thread::get_id();
    while (p.Remover.load() == std::thread::id()) std::this_thread::yield();
    raise();
  });
  // Well within the bound a removal waits at most.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Polls a counter instead of joining, because a join would hang along with the two threads if
  // their removals blocked each other.
  while (done.load() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done.load() < 2) {
    ADD_FAILURE() << "the two removals wait for each other";
    first.detach();
    second.detach();
    return;
  }
  first.join();
  second.join();
  // Each notifier was removed by the other thread, so there is nothing left to take out.
  EXPECT_FALSE(project::DebugRemoveNotifier(p.Method()));
  EXPECT_FALSE(project::DebugRemoveNotifier(q.Method()));
}

}  // namespace
