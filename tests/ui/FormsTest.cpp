#include "ui/Forms.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "VisualTestSupport.h"

namespace vcltest {
namespace {

using namespace vcl;

using Forms = VisualTest;

TEST_F(Forms, ShowingAFormFocusesItsFirstTabStopWithEnterMessages) {
  auto* a = Probe(u"A", Bounds(0, 0, 50, 20));
  auto* b = Probe(u"B", Bounds(0, 30, 50, 20));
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
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"activate Form", "enter A", "exit A", "enter B"}));
}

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
  d->SetTabOrder(0);  // D A B C
  b->SetTabStop(false);
  Form->Show();
  EXPECT_EQ(Form->ActiveControl(), d);
  struct Step {
    Word key;
    TShiftState shift;
    TWinControl* expected;
  };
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
    Word eat = 0;
    void FormKeyDown(TObject*, Word& key, TShiftState) {
      log->push_back("form keydown " + std::to_string(key));
      if (key == eat) key = 0;
    }
    void FormKeyPress(TObject*, Char& key) {
      log->push_back("form keypress " + U8(String(1, key)));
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
  Pump();
  Log.Clear();
  WS.KeyDown('A');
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
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"default Ok"}));
  Log.Clear();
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
  EXPECT_THROW(Form->ShowModal(), EInvalidOperation);
}

TEST_F(Forms, WhileAFormIsModalTheOthersTakeNoInput) {
  struct Closer : TObject {
    TForm* dialog = nullptr;
    void Click(TObject*) { dialog->SetModalResult(mrOk); }
  } closer;
  auto* behind = Probe(u"Behind", Bounds(10, 10, 60, 20));
  behind->OnClick = TNotifyEvent(&Log, &TEventLog::Click);
  Form->Show();
  auto* dialog = new TForm(nullptr);
  dialog->SetName(u"Dialog");
  dialog->SetBounds(500, 100, 216, 139);
  closer.dialog = dialog;
  auto* ok = new TProbe(dialog, &Log);
  ok->SetName(u"Ok");
  ok->SetBounds(10, 10, 60, 20);
  ok->SetParent(dialog);
  ok->OnClick = TNotifyEvent(&closer, &Closer::Click);
  dialog->HandleNeeded();
  WS.Click(behind->Handle(), {5, 5});
  WS.Click(ok->Handle(), {5, 5});
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), "click Behind"), 0);
  EXPECT_TRUE(Form->Enabled());
  WS.Click(behind->Handle(), {5, 5});
  Pump();
  EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), "click Behind"), 1);
  dialog->Free();
}

// Closing a modal form gives the keyboard back to the form that had it, at the control it had:
// nothing else would (a desktop without a window manager activates no window by itself).
TEST_F(Forms, AfterAModalFormTheFormBeforeItHasTheFocusAgain) {
  struct Closer : TObject {
    TForm* dialog = nullptr;
    void Click(TObject*) { dialog->SetModalResult(mrOk); }
  } closer;
  Probe(u"A", Bounds(10, 10, 60, 20));
  auto* b = Probe(u"B", Bounds(10, 40, 60, 20));
  Form->Show();
  b->SetFocus();
  auto* dialog = new TForm(nullptr);
  dialog->SetName(u"Dialog");
  dialog->SetBounds(500, 100, 216, 139);
  closer.dialog = dialog;
  auto* ok = new TProbe(dialog, &Log);
  ok->SetName(u"Ok");
  ok->SetBounds(10, 10, 60, 20);
  ok->SetParent(dialog);
  ok->OnClick = TNotifyEvent(&closer, &Closer::Click);
  dialog->HandleNeeded();
  WS.Click(ok->Handle(), {5, 5});
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(Screen()->ActiveCustomForm(), Form);
  EXPECT_EQ(Screen()->ActiveControl(), b);
  EXPECT_EQ(WS.SystemFocus(), b->Handle());
  dialog->Free();
}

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
  WS.RequestClose(Form->Handle());
  Pump();
  EXPECT_FALSE(Form->Visible());
  // caFree releases the form after the messages being handled.
  Form->Show();
  guard.action = caFree;
  Form->Close();
  EXPECT_EQ(Screen()->CustomFormCount(), 1);
  Pump();
  EXPECT_EQ(Screen()->CustomFormCount(), 0);
  Form = nullptr;
}

TEST_F(Forms, AHintShowsAfterThePauseAndHidesAfterItsTime) {
  auto* p = Probe(u"P", Bounds(10, 10, 50, 20));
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
  outer.handle = true;
  Form->SetActiveControl(p);
  Form->Show();
  Pump();
  Log.Clear();
  WS.Wheel(Form->Handle(), {250, 150}, -1);
  Pump();
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"wheel P -120", "wheel Box -120"}));
}

}  // namespace
}  // namespace vcltest

namespace vcltest {
namespace {

using namespace vcl;

using FormsAndFrames = VisualTest;

TEST_F(FormsAndFrames, APressInAnotherFormActivatesItAndTheScreenFollows) {
  auto* first = Probe(u"First", Bounds(0, 0, 50, 20));
  auto* other = new TForm(nullptr);
  other->SetName(u"Other");
  other->SetBounds(600, 100, 216, 139);
  auto* second = new TProbe(other, &Log);
  second->SetName(u"Second");
  second->SetBounds(0, 0, 50, 20);
  second->SetParent(other);
  Form->OnActivate = TNotifyEvent(&Log, &TEventLog::Activate);
  Form->OnDeactivate = TNotifyEvent(&Log, &TEventLog::Deactivate);
  other->OnActivate = TNotifyEvent(&Log, &TEventLog::Activate);
  Form->Show();
  other->Show();
  Pump();
  EXPECT_EQ(Screen()->ActiveForm(), other);
  EXPECT_TRUE(second->Focused());
  EXPECT_EQ(Screen()->CustomForms(0), other);
  Log.Clear();
  WS.Click(Form->Handle(), {200, 150});  // on the form itself, away from its controls
  Pump();
  EXPECT_EQ(Screen()->ActiveForm(), Form);
  EXPECT_EQ(Screen()->CustomForms(0), Form);
  EXPECT_TRUE(first->Focused());
  EXPECT_TRUE(Form->Active());
  EXPECT_FALSE(other->Active());
  other->Free();
}

TEST_F(FormsAndFrames, AFramesControlsTakePartInTheFormsTabOrder) {
  auto* before = Probe(u"Before", Bounds(0, 0, 50, 20));
  auto* frame = new TFrame(Form);
  frame->SetName(u"Frame");
  frame->SetBounds(0, 30, 200, 100);
  frame->SetParent(Form);
  auto* inside = Probe(u"Inside", Bounds(5, 5, 50, 20), frame);
  auto* after = Probe(u"After", Bounds(0, 140, 50, 20));
  Form->Show();
  EXPECT_EQ(GetParentForm(inside), Form);
  std::vector<TWinControl*> order;
  Form->GetTabOrderList(order);
  EXPECT_EQ(order, (std::vector<TWinControl*>{before, frame, inside, after}));
  WS.PressKey(VK_TAB);
  Pump();
  EXPECT_TRUE(inside->Focused());
  WS.PressKey(VK_TAB);
  Pump();
  EXPECT_TRUE(after->Focused());
}

TEST_F(FormsAndFrames, DraggingTheScrollBarsThumbTracksThenSetsThePosition) {
  auto* p = Probe(u"P", Bounds(0, 0, 100, 117));  // track 117 - 2 * 17 = 83 pixels
  Form->Show();
  TScrollInfo si;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 20;
  si.nPos = 0;
  SetScrollInfo(p->Handle(), SB_VERT, si, true);
  Pump();
  Log.Clear();
  // The thumb: 83 * 20 / 100 = 16 pixels from the top of the track (y 17).
  WS.MouseDown(p->Handle(), {90, 20});
  WS.MouseMove(p->Handle(), {90, 60});
  WS.MouseUp(p->Handle(), {90, 60});
  Pump();
  ASSERT_EQ(Log.Lines.size(), 3u);
  EXPECT_EQ(Log.Lines[0], "vscroll P 5");  // SB_THUMBTRACK
  EXPECT_EQ(Log.Lines[1], "vscroll P 4");  // SB_THUMBPOSITION
  EXPECT_EQ(Log.Lines[2], "vscroll P 8");  // SB_ENDSCROLL
  TScrollInfo track;
  track.fMask = SIF_TRACKPOS;
  GetScrollInfo(p->Handle(), SB_VERT, track);
  // The thumb's middle at 60 - 17 = 43 of 83 - 16 = 67 pixels of travel over positions 0..80.
  EXPECT_EQ(track.nTrackPos, (43 - 8) * 80 / 67);
}

TEST_F(FormsAndFrames, TheMessageLoopHandlesWhatComesAndReturnsWhenNothingCanCome) {
  auto* p = Probe(u"P", Bounds(0, 0, 10, 10));
  Form->Show();
  Pump();
  Log.Clear();
  // A timer that stops itself when it fires: after it nothing can come.
  struct OneShot : TObject {
    void Seen(TMsg& msg, bool&) {
      if (msg.message == WM_TIMER) KillTimer(msg.hwnd, static_cast<Cardinal>(msg.wParam));
    }
  } oneShot;
  Application()->OnMessage = TMessageEvent(&oneShot, &OneShot::Seen);
  PostMessage(p->Handle(), WM_USER + 1, 9, 0);
  SetTimer(p->Handle(), 3, 200);
  WS.TypeText(u"a");
  const Cardinal start = WS.TickCount();
  Application()->Run();  // the message, the typed key, then the clock runs on to the timer
  Application()->OnMessage = nullptr;
  ASSERT_FALSE(Log.Lines.empty());
  EXPECT_EQ(Log.Lines.front(), "user1 P 9");
  EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), "timer P 3"), 1);
  EXPECT_EQ(WS.TickCount() - start, 200u);
  EXPECT_FALSE(Application()->Terminated());
}

TEST_F(FormsAndFrames, TheScreenAndTheMouseAnswerFromTheWindowSystem) {
  EXPECT_EQ(Screen()->Width(), 1920);
  EXPECT_EQ(Screen()->Height(), 1080);
  EXPECT_EQ(Screen()->WorkAreaRect(), Rect(0, 0, 1920, 1040));
  EXPECT_EQ(Screen()->PixelsPerInch(), 96);
  auto* p = Probe(u"P", Bounds(10, 20, 50, 20));
  Form->Show();
  WS.MouseMove(p->Handle(), {3, 4});
  WS.MouseDown(p->Handle(), {3, 4});
  Pump();
  // The form's client area starts at 100 + 8, 100 + 31.
  EXPECT_EQ(Mouse()->CursorPos(), (TPoint{108 + 10 + 3, 131 + 20 + 4}));
  EXPECT_EQ(Mouse()->CaptureControl(), p);
  WS.MouseUp(p->Handle(), {3, 4});
  Pump();
  EXPECT_EQ(Mouse()->CaptureControl(), nullptr);
  EXPECT_EQ(p->ClientToScreen({0, 0}), (TPoint{118, 151}));
}

TEST_F(FormsAndFrames, AUserResizeReachesTheFormAndItsAlignedChildren) {
  auto* client = Probe(u"Client", Bounds(0, 0, 10, 10));
  client->SetAlign(alClient);
  Form->OnResize = TNotifyEvent(&Log, &TEventLog::Resize);
  Form->Show();
  Pump();
  Log.Clear();
  WS.ResizeByUser(Form->Handle(), {500, 400});
  Pump();
  EXPECT_EQ(Form->ClientRect(), Rect(0, 0, 500, 400));
  EXPECT_EQ(Form->Width(), 516);
  EXPECT_EQ(client->BoundsRect(), Rect(0, 0, 500, 400));
  EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), "resize Form"), 1);
  ASSERT_NE(WS.Surface(Form->Handle()), nullptr);
  EXPECT_EQ(WS.Surface(Form->Handle())->Width, 500);
}

TEST_F(FormsAndFrames, AControlOrTheApplicationCanChangeOrRefuseAHint) {
  struct Hints : TObject {
    bool refuse = false;
    void OnShow(String& text, bool& canShow, THintInfo& info) {
      text += u"!";
      info.HintPos = {1, 2};
      canShow = !refuse;
    }
  } hints;
  auto* p = Probe(u"P", Bounds(10, 10, 50, 20));
  p->SetHint(u"Pozor");
  p->SetShowHint(true);
  Application()->OnShowHint = TShowHintEvent(&hints, &Hints::OnShow);
  Form->Show();
  WS.MouseMove(p->Handle(), {5, 5});
  Pump();
  WS.Advance(Application()->HintPause());
  Pump();
  EXPECT_EQ(U8(WS.HintText()), "Pozor!");
  EXPECT_EQ(WS.HintPos(), (TPoint{1, 2}));
  Application()->CancelHint();
  hints.refuse = true;
  WS.MouseMove(p->Handle(), {6, 6});
  Pump();
  WS.Advance(Application()->HintPause());
  Pump();
  EXPECT_TRUE(WS.HintText().empty());
  Application()->OnShowHint = nullptr;
}

TEST_F(FormsAndFrames, AnExceptionOfAHandlerIsReportedAndTheLoopGoesOn) {
  struct Thrower : TObject {
    void Click(TObject*) { throw EConvertError(u"'x' is not a valid integer value"); }
    void Abort(TObject*) { throw EAbort(u"Operation aborted"); }
  } thrower;
  auto* bad = Probe(u"Bad", Bounds(10, 10, 50, 20));
  auto* quiet = Probe(u"Quiet", Bounds(10, 40, 50, 20));
  auto* good = Probe(u"Good", Bounds(10, 70, 50, 20));
  bad->OnClick = TNotifyEvent(&thrower, &Thrower::Click);
  quiet->OnClick = TNotifyEvent(&thrower, &Thrower::Abort);
  good->OnClick = TNotifyEvent(&Log, &TEventLog::Click);
  Form->Show();
  WS.Click(quiet->Handle(), {5, 5});
  Pump();
  EXPECT_TRUE(Application()->LastExceptionText().empty());  // EAbort is silent
  WS.Click(bad->Handle(), {5, 5});
  WS.Click(good->Handle(), {5, 5});
  Pump();
  EXPECT_EQ(U8(Application()->LastExceptionText()), "'x' is not a valid integer value");
  EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), "click Good"), 1);
}

}  // namespace
}  // namespace vcltest
