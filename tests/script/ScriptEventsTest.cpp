// Script procedures attached to events of native objects by name: the native handler kept and put
// back, chaining of several programs, replacing and detaching, and objects that go away.
#include <gtest/gtest.h>

#include <string>

#include "ScriptFixture.h"
#include "base/Rtti.h"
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
    Host.SetParent(&Root);
    vcl::TPublished<TClicker>().Field(u"OnClick", &TClicker::OnClick).Register();
    TfsClassVariable* cls = Host.AddClass(TClicker::StaticClass(), u"TObject");
    event = cls->AddEvent(u"OnClick", TfsNotifyEvent::Class());
    Host.AddObject(u"Button", button);
    native.Log = &Out;
    button->OnClick = vcl::TNotifyEvent(&native, &TNative::Clicked);
    second.SetParent(&Host);
    second.SetScriptID(u"Second");
  }
  void TearDown() override {
    event->ClearAllCustomEvents();
    vcl::TComponent::Free(button);
    vcl::UnregisterPublished(TClicker::StaticClass());
  }
  void Load(TfsScript& AScript, const std::string& ASource) {
    AScript.Lines()->SetText(vcl::Utf8ToString(ASource));
    ASSERT_TRUE(AScript.Compile()) << vcl::StringToUtf8(AScript.ErrorMsg());
    AScript.Execute();
  }

  TfsScript Root;
  TClicker* button = new TClicker(nullptr);
  TNative native;
  TfsEventHelper* event = nullptr;
  TfsScript second;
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
  Load(Prog, kFirst);
  Prog.CallFunction(u"Attach", vcl::VarArrayOf({}));
  button->Click();
  EXPECT_EQ(Out, "first;native;");
  Out.clear();
  Prog.CallFunction(u"Replace", vcl::VarArrayOf({}));
  button->Click();
  EXPECT_EQ(Out, "other;native;") << "the same program replaces its handler";
  Out.clear();
  Prog.CallFunction(u"Detach", vcl::VarArrayOf({}));
  button->Click();
  EXPECT_EQ(Out, "native;");
  EXPECT_TRUE(button->OnClick == vcl::TNotifyEvent(&native, &TNative::Clicked));
  Prog.CallFunction(u"Detach", vcl::VarArrayOf({}));  // nothing attached: nothing happens
  EXPECT_TRUE(button->OnClick == vcl::TNotifyEvent(&native, &TNative::Clicked));
}

TEST_F(ScriptEvents, ProgramsChainAndDetachingTheFirstHandsOverTheNativeHandler) {
  Load(Prog, kFirst);
  Load(second, kSecond);
  Prog.CallFunction(u"Attach", vcl::VarArrayOf({}));
  second.CallFunction(u"Attach", vcl::VarArrayOf({}));
  button->Click();
  EXPECT_EQ(Out, "first;second;native;");
  Out.clear();
  Prog.CallFunction(u"Detach", vcl::VarArrayOf({}));
  button->Click();
  EXPECT_EQ(Out, "second;native;");
  Out.clear();
  second.CallFunction(u"Detach", vcl::VarArrayOf({}));
  button->Click();
  EXPECT_EQ(Out, "native;");
}

TEST_F(ScriptEvents, OnlyProceduresCanBeAttached) {
  EXPECT_EQ(RunText("var x: Integer;\nbegin Button.OnClick := 'x' end."),
            "RAISED: Event handler must be a procedure");
}

TEST_F(ScriptEvents, ADestroyedComponentsObserverIsFreedAtTheNextAttachment) {
  Load(Prog, kFirst);
  Prog.CallFunction(u"Attach", vcl::VarArrayOf({}));
  EXPECT_TRUE(event->ExistObserverForInstance(button));
  vcl::TComponent::Free(button);
  EXPECT_TRUE(event->ExistObserverForInstance(button)) << "queued, not yet freed";
  button = new TClicker(nullptr);
  Host.SetVariables(u"Button", ObjectRef(button));
  Prog.CallFunction(u"Attach", vcl::VarArrayOf({}));
  EXPECT_EQ(event->ExistObserver(), true);
  button->Click();
  EXPECT_EQ(Out, "first;");
}

}  // namespace
