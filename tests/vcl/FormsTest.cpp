/*
 * Drives a form and its child controls through a simulated window system and checks focus, keys,
 * modal loops, closing, hints and the wheel. Input and time come in through WS, and Pump then
 * delivers the waiting messages, so a check of scripted input belongs after it. Direct calls such
 * as SetFocus and SetVisible show their effect without it. Handlers write to the shared Log, whose
 * lines are compared whole and in order; tests that are not about showing the form clear it after
 * Show.
 */
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include "VisualTestSupport.h"

namespace vcltest {
namespace {

using namespace vcl;

using Forms = VisualTest;

TEST_F(Forms, ShowingAFormFocusesItsFirstTabStopWithEnterMessages) {
  auto* a = Probe(u"A", Bounds(0, 0, 50, 20));
  auto* b = Probe(u"B", Bounds(0, 30, 50, 20));
  // The handlers are attached before Show, because the activation and the first focus change are
  // part of the expected log.
  a->OnEnter = TNotifyEvent(&Log, &TEventLog::Enter);
  b->OnEnter = TNotifyEvent(&Log, &TEventLog::Enter);
  a->OnExit = TNotifyEvent(&Log, &TEventLog::Exit);
  Form->OnActivate = TNotifyEvent(&Log, &TEventLog::Activate);
  Form->Show();
  EXPECT_EQ(Form->ActiveControl(), a);
  EXPECT_TRUE(a->Focused());
  EXPECT_EQ(WS.SystemFocus(), a->Handle());
  EXPECT_EQ(Screen()->ActiveControl(), a);
  EXPECT_EQ(Screen()->FocusedForm(), Form);
  b->SetFocus();
  // B has no exit handler and A has one, so the move from A to B logs "exit A" before "enter B".
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"activate Form", "enter A", "exit A", "enter B"}));
}

// Moving the focus between containers leaves from the inside out and enters from the outside in:
// L1, Left, then Right, R1.
TEST_F(Forms, EnterAndExitRunUpAndDownTheContainers) {
  auto* left = Probe(u"Left", Bounds(0, 0, 100, 100));
  auto* right = Probe(u"Right", Bounds(150, 0, 100, 100));
  left->SetControlStyle(left->ControlStyle() | csAcceptsControls);
  right->SetControlStyle(right->ControlStyle() | csAcceptsControls);
  auto* l1 = Probe(u"L1", Bounds(5, 5, 20, 20), left);
  auto* r1 = Probe(u"R1", Bounds(5, 5, 20, 20), right);
  for (TWinControl* c : std::vector<TWinControl*>{left, right, l1, r1}) {
    c->OnEnter = TNotifyEvent(&Log, &TEventLog::Enter);
    c->OnExit = TNotifyEvent(&Log, &TEventLog::Exit);
  }
  Form->SetActiveControl(l1);
  Form->Show();
  // Drops the enter lines that showing the form with L1 active has logged.
  Log.Clear();
  r1->SetFocus();
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"exit L1", "exit Left", "enter Right", "enter R1"}));
}

TEST_F(Forms, TabAndShiftTabFollowTheTabOrderAndSkipWhatCannotTakeFocus) {
  auto* a = Probe(u"A", Bounds(0, 0, 50, 20));
  auto* b = Probe(u"B", Bounds(0, 30, 50, 20));
  auto* c = Probe(u"C", Bounds(0, 60, 50, 20));
  auto* d = Probe(u"D", Bounds(0, 90, 50, 20));
  c->SetEnabled(false);
  // Moving D to the front shifts the others back. With C disabled and B no tab stop, only D and A
  // are left to take the focus by Tab.
  d->SetTabOrder(0);  // D A B C
  b->SetTabStop(false);
  Form->Show();
  EXPECT_EQ(Form->ActiveControl(), d);
  struct Step {
    Word key;
    TShiftState shift;
    TWinControl* expected;
  };
  // Starting on D, Tab goes to A; the next Tab skips B and C and wraps to D. Shift+Tab wraps
  // backwards to A, then steps back to D.
  const Step steps[] = {{VK_TAB, 0, a}, {VK_TAB, 0, d}, {VK_TAB, ssShift, a}, {VK_TAB, ssShift, d}};
  for (const Step& s : steps) {
    WS.PressKey(s.key, s.shift);
    Pump();
    EXPECT_EQ(Form->ActiveControl(), s.expected) << U8(Form->ActiveControl()->Name());
  }
  // A control that wants tabs keeps them.
  d->DlgCode = DLGC_WANTTAB;
  WS.PressKey(VK_TAB);
  Pump();
  EXPECT_EQ(Form->ActiveControl(), d);
}

TEST_F(Forms, KeysGoThroughPreviewThenTheControlAndAZeroKeyStopsThem) {
  struct Consumer : TObject {
    std::vector<std::string>* log;
    // The key code FormKeyDown swallows; at 0 it swallows no real key.
    Word eat = 0;
    // The key is passed by reference: setting it to 0 here keeps the control from getting its key
    // down.
    void FormKeyDown(TObject*, Word& key, TShiftState) {
      log->push_back("form keydown " + std::to_string(key));
      if (key == eat) key = 0;
    }
    void FormKeyPress(TObject*, Char& key) {
      log->push_back("form keypress " + U8(String(1, key)));
      // Replaces the character instead of dropping it, so the control must see y where x was
      // typed.
      if (key == u'x') key = u'y';
    }
  } consumer;
  consumer.log = &Log.Lines;
  auto* a = Probe(u"A", Bounds(0, 0, 50, 20));
  a->OnKeyDown = TKeyEvent(&Log, &TEventLog::KeyDown);
  a->OnKeyUp = TKeyEvent(&Log, &TEventLog::KeyUp);
  a->OnKeyPress = TKeyPressEvent(&Log, &TEventLog::KeyPress);
  Form->OnKeyDown = TKeyEvent(&consumer, &Consumer::FormKeyDown);
  Form->OnKeyPress = TKeyPressEvent(&consumer, &Consumer::FormKeyPress);
  Form->Show();
  // Delivers what showing the form left waiting, so that none of it lands in the log after the
  // Clear.
  Pump();
  Log.Clear();
  WS.KeyDown('A');
  // KeyDown brings no key press of its own; the character has to be typed separately.
  WS.TypeText(u"x");
  WS.KeyUp('A');
  Pump();
  // Without key preview the form hears nothing.
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"keydown A 65", "keypress A x", "keyup A 65"}));
  Log.Clear();
  Form->SetKeyPreview(true);
  consumer.eat = 'B';
  WS.KeyDown('A');
  WS.KeyDown('B');
  WS.TypeText(u"x");
  Pump();
  // Key 65 passes the form and reaches A. Key 66 is zeroed by the form, so no "keydown A 66"
  // follows, and the typed x arrives at A as y.
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"form keydown 65", "keydown A 65", "form keydown 66",
                                                 "form keypress x", "keypress A y"}));
}

TEST_F(Forms, ReturnGoesToTheDefaultButtonUnlessTheFocusedControlWantsIt) {
  auto* edit = Probe(u"Edit", Bounds(0, 0, 50, 20));
  auto* ok = Probe(u"Ok", Bounds(0, 30, 50, 20));
  ok->DefaultButton = true;
  edit->OnKeyDown = TKeyEvent(&Log, &TEventLog::KeyDown);
  Form->Show();
  Pump();
  Log.Clear();
  WS.PressKey(VK_RETURN);
  Pump();
  // Edit has the focus and a key handler, yet logs nothing: Return was taken for the default
  // button before the control's key event.
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"default Ok"}));
  Log.Clear();
  // Now the focused control claims all keys, so Return (13) reaches Edit and Ok is not triggered.
  edit->DlgCode = DLGC_WANTALLKEYS;
  WS.PressKey(VK_RETURN);
  Pump();
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"keydown Edit 13"}));
}

TEST_F(Forms, HidingOrDisablingTheFocusedControlTakesTheFocusAway) {
  auto* a = Probe(u"A", Bounds(0, 0, 50, 20));
  Probe(u"B", Bounds(0, 30, 50, 20));
  Form->Show();
  ASSERT_EQ(Form->ActiveControl(), a);
  a->SetVisible(false);
  // B could take the focus but does not get it: the active control becomes null and the system
  // focus goes to the form's own window.
  EXPECT_EQ(Form->ActiveControl(), nullptr);
  EXPECT_FALSE(a->Focused());
  EXPECT_EQ(GetFocus(), Form->Handle());
  try {
    a->SetFocus();
    FAIL() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(U8(e.Message()), "Cannot focus a disabled or invisible window");
  }
}

TEST_F(Forms, ShowModalRunsUntilAModalResultAndEndsWithoutInputInsteadOfHanging) {
  struct Closer : TObject {
    TForm* form;
    // Setting the modal result is what ends the ShowModal loop, which then returns that value.
    void Click(TObject*) { form->SetModalResult(mrOk); }
  } closer;
  closer.form = Form;
  auto* ok = Probe(u"Ok", Bounds(10, 10, 60, 20));
  ok->OnClick = TNotifyEvent(&closer, &Closer::Click);
  // The click is scripted before the loop starts: it arrives once the form shows.
  Form->HandleNeeded();
  WS.Click(ok->Handle(), {5, 5});
  EXPECT_EQ(Form->ShowModal(), mrOk);
  EXPECT_FALSE(Form->Visible());
  // Nothing scripted: the loop cannot wait forever.
  EXPECT_EQ(Form->ShowModal(), mrCancel);
  Form->Show();
  // A form that is already visible cannot be shown modally.
  EXPECT_THROW(Form->ShowModal(), EInvalidOperation);
}

// Closing passes two gates: OnCloseQuery may refuse it, and then OnClose picks the action. The
// first Close stops at the query, the second is allowed but caNone keeps the form open, and the
// third hides it.
TEST_F(Forms, CloseAsksCloseQueryAndOnClose) {
  struct Guard : TObject {
    bool allow = false;
    TCloseAction action = caHide;
    void Query(TObject*, bool& can) { can = allow; }
    void Close(TObject*, TCloseAction& a) { a = action; }
  } guard;
  Form->OnCloseQuery = TCloseQueryEvent(&guard, &Guard::Query);
  Form->OnClose = TCloseEvent(&guard, &Guard::Close);
  Form->Show();
  Form->Close();
  EXPECT_TRUE(Form->Visible());
  guard.allow = true;
  guard.action = caNone;
  Form->Close();
  EXPECT_TRUE(Form->Visible());
  guard.action = caHide;
  // A close request from the window system arrives as a message, so unlike Close it needs Pump to
  // take effect.
  WS.RequestClose(Form->Handle());
  Pump();
  EXPECT_FALSE(Form->Visible());
  // caFree releases the form after the messages being handled.
  Form->Show();
  guard.action = caFree;
  Form->Close();
  // The form is still registered after Close returns; only the Pump below frees it.
  EXPECT_EQ(Screen()->CustomFormCount(), 1);
  Pump();
  EXPECT_EQ(Screen()->CustomFormCount(), 0);
  // The form has been freed, so the fixture's pointer to it must not be used again.
  Form = nullptr;
}

TEST_F(Forms, AHintShowsAfterThePauseAndHidesAfterItsTime) {
  auto* p = Probe(u"P", Bounds(10, 10, 50, 20));
  // The part before the bar is shown in the hint window; the part after it becomes the
  // application's hint as soon as the mouse is over the control.
  p->SetHint(u"Uložit|Uloží doklad");
  p->SetShowHint(true);
  Form->Show();
  Pump();
  WS.MouseMove(p->Handle(), {5, 5});
  Pump();
  EXPECT_EQ(U8(Application()->Hint()), "Uloží doklad");
  EXPECT_TRUE(WS.HintText().empty());
  WS.Advance(500);
  Pump();
  EXPECT_EQ(U8(WS.HintText()), "Uložit");
  // The mouse is at 5, 5 inside P; the hint appears at the same X and 20 below the mouse.
  EXPECT_EQ(WS.HintPos(), (TPoint{p->ClientOrigin().X + 5, p->ClientOrigin().Y + 5 + 20}));
  WS.Advance(2500);
  Pump();
  EXPECT_TRUE(WS.HintText().empty());
  // A press cancels a pending hint.
  WS.MouseMove(Form->Handle(), {200, 150});
  WS.MouseMove(p->Handle(), {6, 6});
  WS.MouseDown(p->Handle(), {6, 6});
  WS.MouseUp(p->Handle(), {6, 6});
  Pump();
  // Longer than the 500 that brought up the first hint, so its absence is due to the press and not
  // to too short a wait.
  WS.Advance(600);
  Pump();
  EXPECT_TRUE(WS.HintText().empty());
}

TEST_F(Forms, TheWheelGoesToTheFocusedControlThenUpItsParents) {
  struct Wheel : TObject {
    std::vector<std::string>* log;
    bool handle = false;
    void OnWheel(TObject* s, TShiftState, Integer delta, TPoint, bool& handled) {
      log->push_back("wheel " + U8(static_cast<TComponent*>(s)->Name()) + " " + std::to_string(delta));
      handled = handle;
    }
  } inner, outer;
  inner.log = outer.log = &Log.Lines;
  auto* box = Probe(u"Box", Bounds(0, 0, 100, 100));
  box->SetControlStyle(box->ControlStyle() | csAcceptsControls);
  auto* p = Probe(u"P", Bounds(5, 5, 20, 20), box);
  p->OnMouseWheel = TMouseWheelEvent(&inner, &Wheel::OnWheel);
  box->OnMouseWheel = TMouseWheelEvent(&outer, &Wheel::OnWheel);
  // Only Box reports the wheel as handled; P leaves it unhandled, which is what passes it on to
  // its parent.
  outer.handle = true;
  Form->SetActiveControl(p);
  Form->Show();
  Pump();
  Log.Clear();
  // The point 250, 150 lies outside Box and P, so the focus and not the mouse position decides who
  // gets it. One notch back arrives as a delta of -120.
  WS.Wheel(Form->Handle(), {250, 150}, -1);
  Pump();
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"wheel P -120", "wheel Box -120"}));
}

}  // namespace
}  // namespace vcltest
