// Script procedures attached to events of native objects by name: the native handler kept and put
// back, chaining of several programs, replacing and detaching, and objects that go away.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "ScriptFixture.h"
#include "base/Rtti.h"
#include "runtime/VariantARC.h"
#include "script/ScriptEvents.h"

namespace {

using namespace script;
using scripttest::ScriptFixture;

class TClicker : public vcl::TComponent {
  VCL_CLASS(TClicker, vcl::TComponent)
 public:
  using vcl::TComponent::TComponent;
  vcl::TNotifyEvent OnClick;
  void Click() {
    if (OnClick) OnClick(this);
  }
};

struct TNative : vcl::TObject {
  std::string* Log;
  void Clicked(vcl::TObject*) { *Log += "native;"; }
};

class ScriptEvents : public ScriptFixture {
 protected:
  void SetUp() override {
    // The programs hang under the host, the host under the platform's root script: a program is
    // where its routines' events are filed.
    FHost.SetParent(&FRoot);
    vcl::TPublished<TClicker>().Field(u"OnClick", &TClicker::OnClick).Register();
    TfsClassVariable* cls = FHost.AddClass(TClicker::StaticClass(), u"TObject");
    FEvent = cls->AddEvent(u"OnClick", TfsNotifyEvent::Class());
    FHost.AddObject(u"Button", FButton);
    FNative.Log = &FOut;
    FButton->OnClick = vcl::TNotifyEvent(&FNative, &TNative::Clicked);
    FSecond.SetParent(&FHost);
    FSecond.SetScriptID(u"Second");
  }
  void TearDown() override {
    if (FEvent) FEvent->ClearAllCustomEvents();
    vcl::TComponent::Free(FButton);
    vcl::UnregisterPublished(TClicker::StaticClass());
  }
  void Load(TfsScript& AScript, const std::string& ASource) {
    AScript.Lines()->SetText(vcl::Utf8ToString(ASource));
    ASSERT_TRUE(AScript.Compile()) << vcl::StringToUtf8(AScript.ErrorMsg());
    AScript.Execute();
  }

  TfsScript FRoot;
  TClicker* FButton = new TClicker(nullptr);
  TNative FNative;
  TfsEventHelper* FEvent = nullptr;
  TfsScript FSecond;
};

const char kFirst[] =
    "procedure Clicked(Sender: TObject); begin Write('first;') end;\n"
    "procedure Other(Sender: TObject); begin Write('other;') end;\n"
    "procedure Attach; begin Button.OnClick := 'Clicked' end;\n"
    "procedure Replace; begin Button.OnClick := 'Other' end;\n"
    "procedure Detach; begin Button.OnClick := 0 end;\n"
    "begin end.";
const char kSecond[] =
    "procedure Clicked(Sender: TObject); begin Write('second;') end;\n"
    "procedure Attach; begin Button.OnClick := 'Clicked' end;\n"
    "procedure Detach; begin Button.OnClick := 0 end;\n"
    "begin end.";

TEST_F(ScriptEvents, FirstAttachmentKeepsTheNativeHandlerAndDetachingPutsItBack) {
  Load(FProg, kFirst);
  FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
  FButton->Click();
  EXPECT_EQ(FOut, "first;native;");
  FOut.clear();
  FProg.CallFunction(u"Replace", vcl::VarArrayOf({}));
  FButton->Click();
  EXPECT_EQ(FOut, "other;native;") << "the same program replaces its handler";
  FOut.clear();
  FProg.CallFunction(u"Detach", vcl::VarArrayOf({}));
  FButton->Click();
  EXPECT_EQ(FOut, "native;");
  EXPECT_TRUE(FButton->OnClick == vcl::TNotifyEvent(&FNative, &TNative::Clicked));
  FProg.CallFunction(u"Detach", vcl::VarArrayOf({}));  // nothing attached: nothing happens
  EXPECT_TRUE(FButton->OnClick == vcl::TNotifyEvent(&FNative, &TNative::Clicked));
}

TEST_F(ScriptEvents, ProgramsChainAndDetachingTheFirstHandsOverTheNativeHandler) {
  Load(FProg, kFirst);
  Load(FSecond, kSecond);
  FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
  FSecond.CallFunction(u"Attach", vcl::VarArrayOf({}));
  FButton->Click();
  EXPECT_EQ(FOut, "first;second;native;");
  FOut.clear();
  FProg.CallFunction(u"Detach", vcl::VarArrayOf({}));
  FButton->Click();
  EXPECT_EQ(FOut, "second;native;");
  FOut.clear();
  FSecond.CallFunction(u"Detach", vcl::VarArrayOf({}));
  FButton->Click();
  EXPECT_EQ(FOut, "native;");
}

// A program that is cleared (to be compiled again) or destroyed frees its procedures: the events
// calling them are detached, so the object calls the remaining chain and its native handler.
TEST_F(ScriptEvents, AProgramClearedOrDestroyedTakesItsHandlersAlong) {
  Load(FProg, kFirst);
  Load(FSecond, kSecond);
  FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
  FSecond.CallFunction(u"Attach", vcl::VarArrayOf({}));
  FProg.Clear();
  FButton->Click();
  EXPECT_EQ(FOut, "second;native;");
  FOut.clear();
  {
    TfsScript third;
    third.SetParent(&FHost);
    Load(third, kFirst);
    third.CallFunction(u"Attach", vcl::VarArrayOf({}));
    FButton->Click();
    EXPECT_EQ(FOut, "second;first;native;");
    FOut.clear();
  }
  FButton->Click();
  EXPECT_EQ(FOut, "second;native;");
  FOut.clear();
  FSecond.Clear();
  FButton->Click();
  EXPECT_EQ(FOut, "native;");
  EXPECT_TRUE(FButton->OnClick == vcl::TNotifyEvent(&FNative, &TNative::Clicked));
}

// The host may clear the event property itself, or set another handler of its own, while script
// handlers are attached: a program attaching afterwards starts a new chain that keeps the host's
// handler, and detaching it (or the programs cleared) leaves the property as the host left it, the
// handlers of the old chain and the native handler the host took away gone for good.
struct TOtherNative : vcl::TObject {
  std::string* Log;
  void Clicked(vcl::TObject*) { *Log += "other native;"; }
};

TEST_F(ScriptEvents, AfterTheHostClearsOrReplacesTheEventTheOldChainIsGone) {
  TOtherNative other;
  other.Log = &FOut;
  const vcl::TNotifyEvent replaced(&other, &TOtherNative::Clicked);
  struct Row {
    const char* Name;
    bool Replace;       // the host sets its own handler, else clears the property
    bool AttachAgain;   // the first program attaches again after the host's change
    const char* Fired;  // after attaching again
  };
  const Row rows[] = {
      {"ClearedThenAttachedAgain", false, true, "first;"},
      {"ReplacedThenAttachedAgain", true, true, "first;other native;"},
      {"ReplacedThenDetached", true, false, "other native;"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    FButton->OnClick = vcl::TNotifyEvent(&FNative, &TNative::Clicked);
    Load(FProg, kFirst);
    Load(FSecond, kSecond);
    FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
    FSecond.CallFunction(u"Attach", vcl::VarArrayOf({}));
    const vcl::TNotifyEvent host = r.Replace ? replaced : vcl::TNotifyEvent();
    FButton->OnClick = host;
    if (r.AttachAgain) FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
    FOut.clear();
    FButton->Click();
    EXPECT_EQ(FOut, r.Fired);
    FProg.CallFunction(u"Detach", vcl::VarArrayOf({}));
    FSecond.CallFunction(u"Detach", vcl::VarArrayOf({}));
    FOut.clear();
    FButton->Click();
    EXPECT_EQ(FOut, r.Replace ? "other native;" : "");
    EXPECT_TRUE(FButton->OnClick == host);
    FProg.Clear();
    FSecond.Clear();
  }
  // Programs cleared (not detached) after the host set its own handler leave it in place too.
  FButton->OnClick = vcl::TNotifyEvent(&FNative, &TNative::Clicked);
  Load(FProg, kFirst);
  FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
  FButton->OnClick = replaced;
  FProg.Clear();
  EXPECT_TRUE(FButton->OnClick == replaced);
}

// The host that registered the event member may drop it while handlers are attached (its
// registrations cleared or removed): the object keeps no method of a custom
// event freed with the member, its native handler is back in place.
TEST_F(ScriptEvents, AnEventMemberDroppedByTheHostPutsTheNativeHandlerBack) {
  struct Row {
    const char* Name;
    void (*Drop)(TfsScript& AHost);
  };
  const Row rows[] = {
      {"Clear", [](TfsScript& AHost) { AHost.Clear(); }},
      {"RemoveItems", [](TfsScript& AHost) { AHost.RemoveItems(AHost.AddedBy()); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    if (!FEvent) {
      FEvent =
          FHost.AddClass(TClicker::StaticClass(), u"TObject")->AddEvent(u"OnClick", TfsNotifyEvent::Class());
      FHost.AddObject(u"Button", FButton);
    }
    Load(FProg, kFirst);
    Load(FSecond, kSecond);
    FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
    FSecond.CallFunction(u"Attach", vcl::VarArrayOf({}));
    FOut.clear();
    r.Drop(FHost);
    FEvent = nullptr;
    FButton->Click();
    EXPECT_EQ(FOut, "native;");
    EXPECT_TRUE(FButton->OnClick == vcl::TNotifyEvent(&FNative, &TNative::Clicked));
    FProg.Clear();
    FSecond.Clear();
  }
}

// A handler may detach custom events while the event fires: its own (assigning 0), another
// program's, or all of a program by clearing it. The firing goes on over the chain as it stands
// (a detached handler is not called any more), the native handler is called once at the end, and
// the next firing sees the new chain.
TEST_F(ScriptEvents, HandlersThatDetachWhileTheEventFiresLeaveTheFiringWhole) {
  FHost.AddMethod(u"procedure DetachSecond", [&](auto, auto, auto&, auto*) -> vcl::Variant {
    FSecond.CallFunction(u"Detach", vcl::VarArrayOf({}));
    return vcl::Null();
  });
  FHost.AddMethod(u"procedure ClearFirst", [&](auto, auto, auto&, auto*) -> vcl::Variant {
    FProg.Clear();
    return vcl::Null();
  });
  FHost.AddMethod(u"procedure ClearSecond", [&](auto, auto, auto&, auto*) -> vcl::Variant {
    try {
      FSecond.Clear();
    } catch (const vcl::EInvalidOperation&) {
      FOut += "refused;";
    }
    return vcl::Null();
  });
  struct Row {
    const char* Name;
    const char* First;   // the handler of the first program
    const char* Second;  // the handler of the second program; none when empty
    const char* Fired;
    const char* FiredAgain;
  };
  const Row rows[] = {
      {"DetachesItself", "Button.OnClick := 0; Write('first;')", "", "first;native;", "native;"},
      {"DetachesItselfBeforeAnotherProgram", "Button.OnClick := 0; Write('first;')", "Write('second;')",
       "first;second;native;", "second;native;"},
      {"DetachesItselfAndAttachesAnother", "Button.OnClick := 0; Button.OnClick := 'Other'; Write('first;')",
       "", "first;native;", "other;native;"},
      {"DetachesTheProgramAfterIt", "DetachSecond; Write('first;')", "Write('second;')", "first;native;",
       "first;native;"},
      {"TheSecondClearsTheFirstProgram", "Write('first;')", "ClearFirst; Write('second;')",
       "first;second;native;", "second;native;"},
      {"ClearsItsOwnProgramWhichIsRefused", "Write('first;')", "ClearSecond; Write('second;')",
       "first;refused;second;native;", "first;refused;second;native;"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    Load(FProg, std::string("procedure Clicked(Sender: TObject); begin ") + r.First +
                    " end;\nprocedure Other(Sender: TObject); begin Write('other;') end;\n"
                    "procedure Attach; begin Button.OnClick := 'Clicked' end;\nbegin end.");
    FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
    if (*r.Second) {
      Load(FSecond, std::string("procedure Clicked(Sender: TObject); begin ") + r.Second +
                        " end;\nprocedure Attach; begin Button.OnClick := 'Clicked' end;\n"
                        "procedure Detach; begin Button.OnClick := 0 end;\nbegin end.");
      FSecond.CallFunction(u"Attach", vcl::VarArrayOf({}));
    }
    FOut.clear();
    FButton->Click();
    EXPECT_EQ(FOut, r.Fired);
    FOut.clear();
    FButton->Click();
    EXPECT_EQ(FOut, r.FiredAgain);
    FProg.Clear();
    FSecond.Clear();
    EXPECT_TRUE(FButton->OnClick == vcl::TNotifyEvent(&FNative, &TNative::Clicked));
  }
}

// Scripts of another thread clear their procedures while a handler here runs, after it freed the
// component it handles: only the custom events of their own procedures are detached, so the
// firing here goes on over its own chain, which the next attachment here frees.
TEST_F(ScriptEvents, ProceduresFreedByAnotherThreadLeaveTheEventsOfThisThreadAlone) {
  std::mutex lock;
  std::condition_variable changed;
  bool freed = false, cleared = false;
  auto open = [&](bool& AGate) {
    std::lock_guard guard(lock);
    AGate = true;
    changed.notify_all();
  };
  auto pass = [&](bool& AGate) {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return AGate; });
  };
  FHost.AddMethod(u"procedure FreeButton", [&](auto, auto, auto&, auto*) -> vcl::Variant {
    vcl::TComponent::Free(FButton);
    FButton = nullptr;
    open(freed);
    pass(cleared);
    return vcl::Null();
  });
  Load(FProg,
       "procedure Clicked(Sender: TObject); begin Write('first;'); FreeButton; Write('freed;') end;\n"
       "begin Button.OnClick := 'Clicked' end.");
  std::thread other([&] {
    qrl::TScriptingContext context(200);
    TfsScript host, prog;
    host.SetScriptingContext(&context);
    prog.SetParent(&host);
    prog.Lines()->SetText(u"procedure Idle; begin end;\nbegin end.");
    EXPECT_TRUE(prog.Compile());
    pass(freed);
    prog.Clear();
    open(cleared);
  });
  FOut.clear();
  const vcl::TNotifyEvent click = FButton->OnClick;
  click(FButton);
  other.join();
  EXPECT_EQ(FOut, "first;freed;") << "the native handler hears nothing of the freed button";
}

// A handler whose work fires its own event again (the native object calls back while the handler
// runs) is called again as a recursive call is: the outer call's parameters and locals are its own
// again when the inner call ends.
TEST_F(ScriptEvents, AHandlerFiredAgainWhileItRunsKeepsItsOwnLocals) {
  FHost.AddMethod(u"procedure ClickAgain", [&](auto, auto, auto&, auto*) -> vcl::Variant {
    FButton->Click();
    return vcl::Null();
  });
  Load(FProg,
       "var Depth: Integer;\n"
       "procedure Clicked(Sender: TObject);\n"
       "var Mine: Integer;\n"
       "begin\n"
       "  Mine := Depth; Depth := Depth + 1;\n"
       "  if Depth < 3 then ClickAgain;\n"
       "  if Sender = Button then Write(Mine, ';') else Write('sender lost;')\n"
       "end;\n"
       "procedure Attach; begin Button.OnClick := 'Clicked' end;\n"
       "begin end.");
  FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
  FOut.clear();
  FButton->Click();
  EXPECT_EQ(FOut, "2;native;1;native;0;native;");
}

// A handler may free the object whose event fires (as closing its form does): the event ends there.
// Neither a later program's handler nor the native handler is handed the freed sender.
TEST_F(ScriptEvents, AHandlerThatFreesTheObjectEndsTheEvent) {
  FHost.AddMethod(u"procedure FreeButton", [&](auto, auto, auto&, auto*) -> vcl::Variant {
    vcl::TComponent::Free(FButton);
    FButton = nullptr;
    return vcl::Null();
  });
  struct Row {
    const char* Name;
    const char* First;
    const char* Second;
    const char* Heard;
  };
  const Row rows[] = {
      {"the first program's", "FreeButton; Write('first;')", "Write('second;'); TClicker(Sender).OnClick := 0", "first;"},
      {"the last program's", "Write('first;')", "FreeButton; Write('second;')", "first;second;"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    if (!FButton) {
      FButton = new TClicker(nullptr);
      FButton->OnClick = vcl::TNotifyEvent(&FNative, &TNative::Clicked);
      FHost.SetVariables(u"Button", ObjectRef(FButton));
    }
    const std::string attach = " end;\nprocedure Attach; begin Button.OnClick := 'Clicked' end;\nbegin end.";
    Load(FProg, std::string("procedure Clicked(Sender: TObject); begin ") + r.First + attach);
    FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
    Load(FSecond, std::string("procedure Clicked(Sender: TObject); begin ") + r.Second + attach);
    FSecond.CallFunction(u"Attach", vcl::VarArrayOf({}));
    FOut.clear();
    FButton->Click();
    EXPECT_EQ(FButton, nullptr);
    EXPECT_EQ(FOut, r.Heard);
    FProg.Clear();
    FSecond.Clear();
  }
}

// An object that is no component, made by the script and held in ARC values: when the last value
// lets it go, its events are dropped, so nothing later (a cleared program) touches the freed object.
class TPlainClicker : public vcl::TObject {
  VCL_CLASS(TPlainClicker, vcl::TObject)
 public:
  vcl::TNotifyEvent OnClick;
  static inline std::vector<TPlainClicker*> Alive;
  TPlainClicker() { Alive.push_back(this); }
  ~TPlainClicker() override { std::erase(Alive, this); }
};

TEST_F(ScriptEvents, AnObjectHeldInARCValuesDropsItsEventsWhenItIsFreed) {
  qrl::InitializeVariantARCUnit();
  vcl::TScopeExit finalize([] { qrl::FinalizeVariantARCUnit(); });
  vcl::TPublished<TPlainClicker>().Field(u"OnClick", &TPlainClicker::OnClick).Register();
  vcl::TScopeExit unregister([] { vcl::UnregisterPublished(TPlainClicker::StaticClass()); });
  TfsEventHelper* event = FHost.AddClass(TPlainClicker::StaticClass(), u"TObject")->AddEvent(u"OnClick", TfsNotifyEvent::Class());
  FHost.AddMethod(u"function NewPlain: Variant", [](auto, auto, auto&, auto*) -> vcl::Variant {
    return qrl::TARCData::New(new TPlainClicker);
  });
  FHost.AddMethod(u"procedure ClickIt", [](auto, auto, auto&, auto*) -> vcl::Variant {
    for (TPlainClicker* c : TPlainClicker::Alive)
      if (c->OnClick) c->OnClick(c);
    return vcl::Null();
  });
  // The event member holds the object it served last; the second object takes its place there.
  EXPECT_EQ(RunText("procedure Clicked(Sender: TObject); begin Write('plain;') end;\n"
                    "procedure Use; var p: TPlainClicker; begin p := NewPlain; p.OnClick := 'Clicked'; ClickIt end;\n"
                    "begin Use; Use; WriteLn(' done') end."),
            "plain;plain; done\n");
  ASSERT_EQ(TPlainClicker::Alive.size(), 1u) << "the first object is freed";
  TPlainClicker* second = TPlainClicker::Alive[0];
  EXPECT_TRUE(event->ExistObserverForInstance(second));
  FProg.Clear();  // detaches what the program attached; the first object is not touched
  EXPECT_FALSE(second->OnClick);
  event->SetParentValue(vcl::Variant());  // the last value lets the second object go
  EXPECT_TRUE(TPlainClicker::Alive.empty());
  EXPECT_FALSE(event->ExistObserver());
}

// A program's routines attach and detach as the one program, however many scripts stand above it:
// the routine that detaches finds what another routine attached, and two programs chain.
TEST_F(ScriptEvents, AProgramsRoutinesAttachAndDetachAsOneProgramAtAnyDepth) {
  TfsScript top;
  for (int above : {1, 3}) {  // the host alone; the host, the root and one more script
    SCOPED_TRACE(above);
    FHost.SetParent(above == 1 ? nullptr : &FRoot);
    FRoot.SetParent(above == 3 ? &top : nullptr);
    TfsScript first, second;
    first.SetParent(&FHost);
    second.SetParent(&FHost);
    Load(first, kFirst);
    Load(second, kSecond);
    first.CallFunction(u"Attach", vcl::VarArrayOf({}));
    second.CallFunction(u"Attach", vcl::VarArrayOf({}));
    FButton->Click();
    EXPECT_EQ(FOut, "first;second;native;");
    FOut.clear();
    first.CallFunction(u"Detach", vcl::VarArrayOf({}));
    FButton->Click();
    EXPECT_EQ(FOut, "second;native;");
    FOut.clear();
    second.CallFunction(u"Detach", vcl::VarArrayOf({}));
    FButton->Click();
    EXPECT_EQ(FOut, "native;");
    FOut.clear();
  }
  FRoot.SetParent(nullptr);
  FHost.SetParent(&FRoot);
}

TEST_F(ScriptEvents, OnlyProceduresCanBeAttached) {
  EXPECT_EQ(RunText("var x: Integer;\nbegin Button.OnClick := 'x' end."),
            "RAISED: Event handler must be a procedure");
}

// An observer filed anew under another object: found under that object, no longer under the old
// one, and still serving the event of the object it was made for.
TEST_F(ScriptEvents, AnObserverFiledUnderAnotherObjectKeepsServingItsOwn) {
  Load(FProg, kFirst);
  FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
  TClicker other(nullptr);
  FEvent->ChangeObServerInstance(&other, FButton);  // no observer is filed under it: nothing changes
  EXPECT_FALSE(FEvent->ExistObserverForInstance(&other));
  FEvent->ChangeObServerInstance(FButton, &other);
  EXPECT_TRUE(FEvent->ExistObserverForInstance(&other));
  EXPECT_FALSE(FEvent->ExistObserverForInstance(FButton));
  FButton->Click();
  EXPECT_EQ(FOut, "first;native;");
  FEvent->ChangeObServerInstance(&other, FButton);  // back, so that the program detaches it
}

TEST_F(ScriptEvents, ADestroyedComponentsObserverIsFreedAtTheNextAttachment) {
  Load(FProg, kFirst);
  FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
  EXPECT_TRUE(FEvent->ExistObserverForInstance(FButton));
  vcl::TComponent::Free(FButton);
  EXPECT_TRUE(FEvent->ExistObserverForInstance(FButton)) << "queued, not yet freed";
  FButton = new TClicker(nullptr);
  FHost.SetVariables(u"Button", ObjectRef(FButton));
  FProg.CallFunction(u"Attach", vcl::VarArrayOf({}));
  EXPECT_EQ(FEvent->ExistObserver(), true);
  FButton->Click();
  EXPECT_EQ(FOut, "first;");
}

}  // namespace


namespace {

// A handler procedure frees its own program (through a routine of the host) while the event fires:
// the procedure's run ends safely, its custom event is gone, and the native handler still hears the
// event, then and later.
TEST_F(ScriptEvents, AHandlerThatFreesItsOwnProgramEndsItsRunAndLeavesTheNativeHandler) {
  auto* prog = new TfsScript(nullptr);
  prog->SetParent(&FHost);
  prog->SetScriptID(u"P");
  FHost.AddMethod(u"procedure FreeMe", [&](auto, auto, auto&, auto*) -> vcl::Variant {
    delete prog;
    prog = nullptr;
    return vcl::Null();
  });
  Load(*prog,
       "var n: Integer;\n"
       "procedure Clicked(Sender: TObject); begin Write('script;'); n := 1; FreeMe; n := n + 1 end;\n"
       "begin Button.OnClick := 'Clicked' end.");
  FButton->Click();
  EXPECT_EQ(prog, nullptr);
  EXPECT_EQ(FOut, "script;native;");
  FButton->Click();
  EXPECT_EQ(FOut, "script;native;native;");
}

}  // namespace
