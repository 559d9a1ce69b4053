/*
 * Exercises the scripting call stack that a thread keeps: a stack of frames with their texts and a
 * stack of functions that describe entries. An entry is tied to the frame level on top when it is
 * pushed, and its text is built when Callstack() is asked for, newest first, so its function must
 * still be callable then. A frame push past the limit raises but still lifts the top, so a failed
 * push needs its own pop. The last tests take the context from CurrentScriptingContext(), which
 * makes one per thread from the client settings registered on the process-wide context.
 */
#include "runtime/QvScriptingContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "base/Utf.h"
#include "runtime/QRLThreadCleanup.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvQorvaClientACe.h"

namespace {

using qrl::EScriptingStackOverflow;
using qrl::TScriptingContext;
using vcl::String;

std::string Utf8Of(const String& AS) { return vcl::StringToUtf8(AS); }

std::string OverflowMessage(TScriptingContext& ASc) {
  try {
    ASc.PushFrame(u"S", u"1", u"F");
  } catch (const EScriptingStackOverflow& e) {
    return Utf8Of(e.Message());
  }
  return "<nothing raised>";
}

// With limit 2, three pushes succeed and leave the top at 2. The fourth and fifth raise but move
// it to 3 and 4. Two pops bring it back to 2, where a push still raises and leaves 3; two more
// pops reach 1, and only then does a push fit.
TEST(ScriptingContext, DepthLimitLetsOneFrameMoreThanTheLimitIn) {
  static const int limits[] = {0, 2, 100};
  for (int limit : limits) {
    TScriptingContext sc(limit);
    for (int i = 0; i <= limit; ++i) ASSERT_NO_THROW(sc.PushFrame(u"S", u"1", u"F")) << limit << " " << i;
    EXPECT_EQ(sc.FrameStackTop(), limit);
    EXPECT_EQ(OverflowMessage(sc), "Scripting callstack overflow(max " + std::to_string(limit) + ")");
    EXPECT_EQ(sc.FrameStackTop(), limit + 1) << "the failed push keeps its level";
    EXPECT_THROW(sc.PushFrame(u"S", u"1", u"F"), EScriptingStackOverflow);
    EXPECT_EQ(sc.FrameStackTop(), limit + 2);
    sc.PopFrame();
    sc.PopFrame();
    EXPECT_THROW(sc.PushFrame(u"S", u"1", u"F"), EScriptingStackOverflow) << "still full: " << limit;
    sc.PopFrame();
    sc.PopFrame();
    EXPECT_NO_THROW(sc.PushFrame(u"S", u"1", u"F")) << "room again: " << limit;
    EXPECT_EQ(sc.FrameStackTop(), limit);
  }
}

// Both stacks start with 100 slots and gain nine when a push finds none free: 101 frames need 109
// slots, 110 need 118, and 150 need six steps, 100 + 6 * 9 = 154. Popping everything moves the
// tops to -1 but leaves the lengths, so a later deep call needs no new slots.
TEST(ScriptingContext, SlotsGrowByNineAndNeverShrink) {
  struct Row {
    int frames;
    int length;
  };
  static const Row rows[] = {{0, 100}, {100, 100}, {101, 109}, {109, 109}, {110, 118}, {150, 154}};
  for (const Row& row : rows) {
    TScriptingContext sc(1000);
    for (int i = 0; i < row.frames; ++i) {
      sc.PushFrame(u"S", u"1", u"F");
      sc.PushCallstack([] { return String(u"x"); });
    }
    EXPECT_EQ(sc.FrameStackLength(), row.length) << row.frames;
    EXPECT_EQ(sc.CallstackLength(), row.length) << row.frames;
    for (int i = 0; i < row.frames; ++i) {
      sc.PopCallstack();
      sc.PopFrame();
    }
    EXPECT_EQ(sc.FrameStackTop(), -1);
    EXPECT_EQ(sc.CallstackTop(), -1);
    EXPECT_EQ(sc.FrameStackLength(), row.length);
  }
}

TEST(ScriptingContext, PopsOnEmptyStacksDoNothingAndPopReleasesTheFunction) {
  TScriptingContext sc(10);
  sc.PopFrame();
  sc.PopCallstack();
  EXPECT_EQ(sc.FrameStackTop(), -1);
  EXPECT_EQ(sc.CallstackTop(), -1);
  // The shared pointer's count shows who still holds the function: the local and the slot's copy
  // make 2, and the pop must empty the slot to bring it back to 1.
  auto captured = std::make_shared<int>(1);
  sc.PushCallstack([captured] { return String(u"x"); });
  EXPECT_EQ(captured.use_count(), 2);
  sc.PopCallstack();
  EXPECT_EQ(captured.use_count(), 1);
}

TEST(ScriptingContext, AnEntryPushedByReferenceReadsThePushersFunctionUntilItIsPopped) {
  TScriptingContext sc(10);
  String text = u"kept";
  // The stack refers to info instead of copying it, so info has to stay alive until its entry is
  // popped. Since info itself reads text by reference, a call to Callstack() gives the value of
  // that moment.
  const TScriptingContext::TCallstackInfo info = [&text] { return text; };
  sc.PushCallstackRef(info);
  sc.PushCallstack([] { return String(u"copied"); });
  text = u"changed";
  EXPECT_EQ(sc.Callstack(), u"\r\n copied\r\n changed");
  sc.PopCallstack();
  sc.PopCallstack();
  sc.PushCallstack([] { return String(u"again"); });  // into the slot the reference had
  EXPECT_EQ(sc.Callstack(), u"\r\n again");
  sc.PopCallstack();
  sc.PushCallstackRef(info);  // and a reference into the slot a copy had
  EXPECT_EQ(sc.Callstack(), u"\r\n changed");
}

TEST(ScriptingContext, FrameText) {
  TScriptingContext sc(10);
  EXPECT_EQ(sc.FrameText(-1), u"");
  sc.PushFrame(u"Unit1", u"12:5", u"Compute");
  EXPECT_EQ(sc.FrameText(0), u"Compute (Unit1): ");
  sc.PopFrame();
  EXPECT_EQ(sc.FrameText(0), u"Compute (Unit1): ") << "a popped frame keeps its texts";
  EXPECT_EQ(sc.FrameText(100), u"") << "a slot never made";
}

TEST(ScriptingContext, AKeyedFrameIsWrittenAgainAfterTheSlotHeldOtherTexts) {
  TScriptingContext sc(10);
  // A key marks one fixed set of texts. Slot 0 is refilled here by an unkeyed frame and by another
  // key, so pushing gcd again has to write its texts even though the slot held them before.
  const vcl::UInt64 gcd = TScriptingContext::NewFrameKey(), fib = TScriptingContext::NewFrameKey();
  ASSERT_NE(gcd, fib);
  sc.PushFrameKeyed(gcd, u"Main", u"6:1", u"Gcd");
  sc.PopFrame();
  sc.PushFrame(u"Lib", u"1:1", u"Plain");  // the same slot, unkeyed
  EXPECT_EQ(sc.FrameText(0), u"Plain (Lib): ");
  sc.PopFrame();
  sc.PushFrameKeyed(gcd, u"Main", u"6:1", u"Gcd");
  EXPECT_EQ(sc.FrameText(0), u"Gcd (Main): ");
  sc.PopFrame();
  sc.PushFrameKeyed(fib, u"Unit2", u"2:1", u"Fib");
  EXPECT_EQ(sc.FrameText(0), u"Fib (Unit2): ");
  sc.PopFrame();
  sc.PushFrameKeyed(gcd, u"Main", u"6:1", u"Gcd");
  EXPECT_EQ(sc.FrameText(0), u"Gcd (Main): ");
}

TEST(ScriptingContext, CallstackListsNewestFirstWithItsFrames) {
  TScriptingContext sc(10);
  EXPECT_EQ(sc.Callstack(), u"");
  // No frame exists yet, so this entry's frame text is empty and its line holds just the
  // separating space before the text. The others get a frame text ending in a space plus that
  // separator, hence two spaces.
  sc.PushCallstack([] { return String(u"outside"); });  // before any frame
  sc.PushFrame(u"Main", u"1:1", u"Run");
  sc.PushCallstack([] { return String(u"first"); });
  sc.PushFrame(u"Lib", u"7:3", u"Helper");
  sc.PushCallstack([] { return String(u"second"); });
  EXPECT_EQ(sc.Callstack(), u"\r\nHelper (Lib):  second\r\nRun (Main):  first\r\n outside");
  sc.PopCallstack();
  EXPECT_EQ(sc.Callstack(), u"\r\nRun (Main):  first\r\n outside");
}

TEST(ScriptingContext, FailingEntryTextGivesAnExceptionLine) {
  TScriptingContext sc(10);
  sc.PushFrame(u"Main", u"1:1", u"Run");
  sc.PushCallstack([] { return String(u"ok"); });
  sc.PushCallstack([]() -> String { throw vcl::EConvertError(u"bad value"); });
  sc.PushCallstack(nullptr);
  EXPECT_EQ(sc.Callstack(), u"\r\nRun (Main):  \r\nException: bad value\r\nRun (Main):  ok");
  sc.PushCallstack([]() -> String { throw std::runtime_error("foreign"); });
  EXPECT_THROW(sc.Callstack(), std::runtime_error) << "only the class library's exceptions are caught";
}

// An entry's text may run script that itself pushes and pops entries (a description that reads a
// script object's property). Pushed when the slots are full, they move the slots and the small
// function kept in them; popped past the entry, they let its function go. Either way the text under
// way must be built whole.
TEST(ScriptingContext, EntryTextThatPushesOrPopsEntriesIsBuiltWhole) {
  const String tail(200, u'a');
  struct Row {
    const char* name;
    std::function<TScriptingContext::TCallstackInfo(TScriptingContext&)> make;
    String text;
  };
  const Row rows[] = {
      {"push into full slots",
       [](TScriptingContext& ASc) -> TScriptingContext::TCallstackInfo {
         return [&ASc, count = 7] {
           ASc.PushCallstack([] { return String(u"inner"); });
           ASc.PopCallstack();
           return u"top " + String(static_cast<size_t>(count), u'a');
         };
       },
       u"top aaaaaaa"},
      {"pop its own entry",
       [tail](TScriptingContext& ASc) -> TScriptingContext::TCallstackInfo {
         return [&ASc, tail] {
           ASc.PopCallstack();
           return u"top " + tail;
         };
       },
       u"top " + tail},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TScriptingContext sc(10);
    // 99 entries plus the one under test fill the 100 slots, so the inner push of the first row
    // has to grow the stack while that row's function is running.
    for (int i = 0; i < 99; ++i) sc.PushCallstack([] { return String(u"x"); });
    sc.PushCallstack(row.make(sc));
    ASSERT_EQ(sc.CallstackLength(), 100);
    const String text = sc.Callstack();
    // Only the newest line is compared: three characters of line break and space, then the text,
    // so 3 + 11 for the first row.
    EXPECT_EQ(text.substr(0, 3 + row.text.size()), u"\r\n " + row.text);
  }
}

TEST(ScriptingContext, EntryOfAFailedPushNamesNoFrame) {
  // Limit 99: the failed push leaves the top at 100, a slot the stack never grew to.
  TScriptingContext sc(99);
  for (int i = 0; i < 100; ++i) sc.PushFrame(u"S", u"1", u"F");
  EXPECT_THROW(sc.PushFrame(u"S", u"1", u"F"), EScriptingStackOverflow);
  EXPECT_EQ(sc.FrameStackLength(), 100);
  sc.PushCallstack([] { return String(u"late"); });
  EXPECT_EQ(sc.Callstack(), u"\r\n late");
}

// ---- the thread's context ----

class TClientACe : public qrl::TQvQorvaClientDefaultsACe {
  VCL_CLASS(TClientACe, qrl::TQvQorvaClientDefaultsACe)
 public:
  explicit TClientACe(int ADepth) : FDepth(ADepth) {}
  vcl::Integer ScriptingStackCount() override { return FDepth; }

 private:
  int FDepth;
};

class CurrentScriptingContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qrl::FinalizeAppContextUnit();
    qrl::FreeThreadScriptingContext();
  }
  void TearDown() override {
    qrl::FinalizeScriptingContextUnit();
    qrl::FinalizeAppContextUnit();
  }
  // Unregisters before registering, since the context may hold an earlier depth. The first call in
  // a test finds nothing to unregister and must pass all the same.
  static void UseDepth(int ADepth) {
    auto internals = qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>();
    internals->UnregisterExtension(qrl::IQvQorvaClientACe::IID, true);
    internals->RegisterExtension(qrl::IQvQorvaClientACe::IID,
                                 vcl::New<TClientACe>(ADepth).As<vcl::IInterface>());
  }
};

TEST_F(CurrentScriptingContextTest, NeedsTheClientConfigurationAddIn) {
  EXPECT_THROW(qrl::CurrentScriptingContext(), vcl::EIntfCastError) << "no process-wide context";
  qrl::InitializeAppContextUnit();
  EXPECT_THROW(qrl::CurrentScriptingContext(), vcl::EIntfCastError) << "no client add-in";
  qrl::RegisterQorvaClientDefaults(qrl::GetGlobalAppContext());
  TScriptingContext* sc = qrl::CurrentScriptingContext();
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->ScriptingStackCount(), 1000);
  EXPECT_EQ(qrl::CurrentScriptingContext(), sc);
}

// The limit is copied into a context when it is made: this thread keeps 5 after the setting
// changes, a new thread starts with 7, and this thread gets 7 only after its own context is freed.
TEST_F(CurrentScriptingContextTest, OnePerThreadWithTheLimitReadAtCreation) {
  qrl::InitializeAppContextUnit();
  UseDepth(5);
  TScriptingContext* mine = qrl::CurrentScriptingContext();
  UseDepth(7);
  EXPECT_EQ(qrl::CurrentScriptingContext()->ScriptingStackCount(), 5) << "read once";
  std::thread([&] {
    TScriptingContext* theirs = qrl::CurrentScriptingContext();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirs->ScriptingStackCount(), 7);
  }).join();
  qrl::FreeThreadScriptingContext();
  EXPECT_EQ(qrl::CurrentScriptingContext()->ScriptingStackCount(), 7);
}

TEST_F(CurrentScriptingContextTest, ThreadEndFreesTheThreadsContext) {
  qrl::InitializeAppContextUnit();
  UseDepth(5);
  qrl::InitializeScriptingContextUnit();
  std::thread([] {
    qrl::CurrentScriptingContext()->PushFrame(u"S", u"1", u"F");
    UseDepth(9);
    // With the unit initialized, this frees the thread's context, so the next request makes one
    // with depth 9 and no frames instead of giving the old one with a frame at 0.
    qrl::RunFinalizeProcs();  // what every platform thread does last
    TScriptingContext* fresh = qrl::CurrentScriptingContext();
    EXPECT_EQ(fresh->ScriptingStackCount(), 9);
    EXPECT_EQ(fresh->FrameStackTop(), -1);
  }).join();
  qrl::FinalizeScriptingContextUnit();  // no longer hooked: a thread's end keeps its context
  std::thread([] {
    TScriptingContext* before = qrl::CurrentScriptingContext();
    before->PushFrame(u"S", u"1", u"F");
    qrl::RunFinalizeProcs();
    EXPECT_EQ(qrl::CurrentScriptingContext()->FrameStackTop(), 0);
  }).join();
}

}  // namespace
