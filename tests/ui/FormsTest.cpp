/*
 * Exercises forms and the controls on them: focus, keys, modal loops, closing, layout, painting,
 * hints and the message loop. A typical test puts probes on FOrm, hooks their events to a log or
 * to a small local handler object, scripts input through FWs and calls Pump to have it handled,
 * then compares the log and the state of the form, the screen and the window system. FOrm is
 * shared by the fixture and the handlers: one that frees the form also sets the pointer to null,
 * which is both the result checked and the sign that the next case needs MakeForm. Input for a
 * modal loop has to be scripted before ShowModal, which returns after the loop has ended. Handlers
 * hooked to the Application are unhooked before the local object behind them goes.
 */
#include "ui/Forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "FormCloser.h"
#include "VisualTestSupport.h"
#include "base/SysUtils.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/ListView.h"
#include "ui/Memo.h"
#include "ui/StdButtons.h"
#include "ui/StdCtrls.h"
#include "ui/TreeView.h"

namespace vcltest {
namespace {

using namespace vcl;

using Forms = VisualTest;

TEST_F(Forms, ShowingAFormFocusesItsFirstTabStopWithEnterMessages) {
  auto* a = Probe(u"A", Bounds(0, 0, 50, 20));
  auto* b = Probe(u"B", Bounds(0, 30, 50, 20));
  a->OnEnter = TNotifyEvent(&FLog, &TEventLog::Enter);
  b->OnEnter = TNotifyEvent(&FLog, &TEventLog::Enter);
  a->OnExit = TNotifyEvent(&FLog, &TEventLog::Exit);
  FOrm->OnActivate = TNotifyEvent(&FLog, &TEventLog::Activate);
  // The handlers are in place before the form shows, so the log also holds the first activation,
  // which comes before the first enter.
  FOrm->Show();
  EXPECT_EQ(FOrm->ActiveControl(), a);
  EXPECT_TRUE(a->Focused());
  // The form, the control, the window system and the screen are asked separately, since one of
  // them could lag behind the others.
  EXPECT_EQ(FWs.SystemFocus(), a->Handle());
  EXPECT_EQ(Screen()->ActiveControl(), a);
  EXPECT_EQ(Screen()->FocusedForm(), FOrm);
  // There is no Pump after this: the exit and the enter must be in the log as soon as SetFocus
  // returns.
  b->SetFocus();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"activate Form", "enter A", "exit A", "enter B"}));
}

TEST_F(Forms, EnterAndExitRunUpAndDownTheContainers) {
  auto* left = Probe(u"Left", Bounds(0, 0, 100, 100));
  auto* right = Probe(u"Right", Bounds(150, 0, 100, 100));
  // The probes are to hold other controls, so the flag is added to the style they already have.
  left->SetControlStyle(left->ControlStyle() | csAcceptsControls);
  right->SetControlStyle(right->ControlStyle() | csAcceptsControls);
  auto* l1 = Probe(u"L1", Bounds(5, 5, 20, 20), left);
  auto* r1 = Probe(u"R1", Bounds(5, 5, 20, 20), right);
  for (TWinControl* c : std::vector<TWinControl*>{left, right, l1, r1}) {
    c->OnEnter = TNotifyEvent(&FLog, &TEventLog::Enter);
    c->OnExit = TNotifyEvent(&FLog, &TEventLog::Exit);
  }
  // The focus starts in L1, and the log is cleared after Show, so that only the move to R1 is
  // compared.
  FOrm->SetActiveControl(l1);
  FOrm->Show();
  FLog.Clear();
  r1->SetFocus();
  // Leaving goes from the inside out and entering from the outside in: the control before its
  // container, then the new container before its control.
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"exit L1", "exit Left", "enter Right", "enter R1"}));
}

TEST_F(Forms, TabAndShiftTabFollowTheTabOrderAndSkipWhatCannotTakeFocus) {
  auto* a = Probe(u"A", Bounds(0, 0, 50, 20));
  auto* b = Probe(u"B", Bounds(0, 30, 50, 20));
  auto* c = Probe(u"C", Bounds(0, 60, 50, 20));
  auto* d = Probe(u"D", Bounds(0, 90, 50, 20));
  c->SetEnabled(false);
  d->SetTabOrder(0);  // D A B C
  b->SetTabStop(false);
  FOrm->Show();
  // D was made last, but tab order 0 puts it first, so it gets the focus on showing.
  EXPECT_EQ(FOrm->ActiveControl(), d);
  struct Step {
    Word key;
    TShiftState shift;
    TWinControl* expected;
  };
  // With B no tab stop and C disabled, only D and A are left to visit. Tab goes D to A, then wraps
  // past B and C to D; Shift+Tab wraps from D back to A, then steps to D.
  const Step steps[] = {{VK_TAB, 0, a}, {VK_TAB, 0, d}, {VK_TAB, ssShift, a}, {VK_TAB, ssShift, d}};
  for (const Step& s : steps) {
    FWs.PressKey(s.key, s.shift);
    Pump();
    EXPECT_EQ(FOrm->ActiveControl(), s.expected) << U8(FOrm->ActiveControl()->Name());
  }
  // A control that wants tabs keeps them.
  d->DlgCode = DLGC_WANTTAB;
  FWs.PressKey(VK_TAB);
  Pump();
  EXPECT_EQ(FOrm->ActiveControl(), d);
}

// A host's "leaving this field closes the dialog": an OnExit or OnEnter that frees the form, run
// by Tab or by a click on another control, even one inside a container or one that takes the focus
// itself as it is pressed, leaves the freed form and its controls untouched.
TEST_F(Forms, AnEnterOrExitHandlerThatFreesTheFormLeavesNothingFreedTouched) {
  // Holds the address of the fixture's pointer, not the form, so one object serves the new form of
  // each case.
  struct Handlers : TObject {
    TForm** form;
    void FreeForm(TObject*) {
      // The pointer is cleared before the form is freed, so FOrm is already null while the
      // destruction runs.
      TForm* f = *form;
      *form = nullptr;
      f->Free();
    }
  } handlers;
  handlers.form = &FOrm;
  enum TWho { wExitA, wExitPanel, wEnterB, wEnterPanel };
  struct TCase {
    const char* what;
    TWho who;
    bool click;
  };
  const TCase cases[] = {
      {"Tab, the left control's OnExit", wExitA, false},
      {"a click, the left control's OnExit", wExitA, true},
      {"Tab, the left control's container's OnExit", wExitPanel, false},
      {"Tab, the next control's OnEnter", wEnterB, false},
      {"a click, the next control's OnEnter", wEnterB, true},
      {"a click, the next control's container's OnEnter", wEnterPanel, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The handler of the case before has freed the form; the first case uses the one the fixture
    // made.
    if (!FOrm) MakeForm();
    auto* left = Probe(u"Left", Bounds(0, 0, 100, 100));
    auto* right = Probe(u"Right", Bounds(150, 0, 100, 100));
    left->SetControlStyle(left->ControlStyle() | csAcceptsControls);
    right->SetControlStyle(right->ControlStyle() | csAcceptsControls);
    // The containers are no tab stops, so showing the form focuses A and one Tab leads to B. That
    // step leaves both A and Left and enters both Right and B.
    left->SetTabStop(false);
    right->SetTabStop(false);
    auto* a = Probe(u"A", Bounds(5, 5, 50, 20), left);
    auto* b = Probe(u"B", Bounds(5, 5, 50, 20), right);
    const TNotifyEvent free(&handlers, &Handlers::FreeForm);
    // One handler is hooked per case, which sets how far the change of focus has come when the
    // form goes. With Right's OnEnter, for example, A and Left have been left but B has not yet
    // been entered.
    switch (c.who) {
      case wExitA: a->OnExit = free; break;
      case wExitPanel: left->OnExit = free; break;
      case wEnterB: b->OnEnter = free; break;
      case wEnterPanel: right->OnEnter = free; break;
    }
    FOrm->Show();
    Pump();
    ASSERT_TRUE(a->Focused());
    // The handle of B is read before the click is handled. After the Pump below, the probes of
    // this pass are gone with the form and must not be used.
    if (c.click) FWs.Click(b->Handle(), {5, 5});
    else FWs.PressKey(VK_TAB);
    Pump();
    EXPECT_EQ(FOrm, nullptr);
    // The screen must drop its active control too, or it would point into the freed form.
    EXPECT_EQ(Screen()->ActiveControl(), nullptr);
  }
  // The control clicked into is an edit, a memo, a list box, a button, a check box or a radio
  // button, each taking the focus itself.
  const char* const kinds[] = {"an edit", "a memo", "a list box", "a button", "a check box", "a radio button"};
  // The count has to match both the names above and the switch below, whose default is the radio
  // button.
  for (int kind = 0; kind < 6; ++kind) {
    SCOPED_TRACE(kinds[kind]);
    // No check for null is needed here: the cases above and each earlier pass end with the form
    // freed.
    MakeForm();
    auto* a = Probe(u"A", Bounds(0, 0, 50, 20));
    a->OnExit = TNotifyEvent(&handlers, &Handlers::FreeForm);
    TWinControl* target = nullptr;
    switch (kind) {
      case 0: target = new TEdit(FOrm); break;
      case 1: target = new TMemo(FOrm); break;
      case 2: {
        auto* list = new TListBox(FOrm);
        // A row gives the click at 5, 5 an item to land on.
        list->Items()->Add(u"první");
        target = list;
        break;
      }
      case 3: target = new TButton(FOrm); break;
      case 4: target = new TCheckBox(FOrm); break;
      default: target = new TRadioButton(FOrm); break;
    }
    target->SetBounds(0, 40, 120, 60);
    target->SetParent(FOrm);
    FOrm->Show();
    Pump();
    ASSERT_TRUE(a->Focused());
    FWs.Click(target->Handle(), {5, 5});
    Pump();
    EXPECT_EQ(FOrm, nullptr);
  }
}

// A handler that closes the form for good while the form is being resized (by the user, or by
// SetBounds), while its controls are aligned, while it is first shown (Show, ShowModal) or while it
// is hidden: the resizing, the alignment, the showing and the hiding stop there, and nothing of the
// freed form is touched.
TEST_F(Forms, AResizeShowActivateOrHideHandlerThatFreesTheFormLeavesNothingFreedTouched) {
  // The first four values are indexes into owners below, so their order must stay form, panel,
  // swatch, rest. The other three name events of the form and are hooked separately.
  enum TWho { wForm, wPanel, wSwatch, wRest, wShow, wActivate, wHide };
  enum THow { hUserResize, hSetBounds, hSwatchHeight, hShow, hShowModal, hHide, hClose, hUserClose };
  struct TCase {
    const char* what;
    TWho who;
    THow how;
  };
  const TCase cases[] = {
      {"the user resizes the form, its OnResize", wForm, hUserResize},
      {"SetBounds, the form's OnResize", wForm, hSetBounds},
      {"the user resizes the form, a top-aligned panel's OnResize", wPanel, hUserResize},
      {"SetBounds, a top-aligned panel's OnResize", wPanel, hSetBounds},
      {"the user resizes the form, a top-aligned graphic control's OnResize", wSwatch, hUserResize},
      {"a graphic control's new height, the client-aligned panel's OnResize", wRest, hSwatchHeight},
      {"Show, OnShow", wShow, hShow},
      {"ShowModal, OnShow", wShow, hShowModal},
      {"Show, OnActivate", wActivate, hShow},
      {"ShowModal, OnActivate", wActivate, hShowModal},
      {"Hide, OnHide", wHide, hHide},
      {"Close, OnHide", wHide, hClose},
      {"the user closes the form, OnHide", wHide, hUserClose},
  };
  // One closer serves all the cases and follows FOrm by its address. Its Count adds up over them,
  // so each case compares with the value it started from.
  mvtest::TFormCloser closer(&FOrm);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FOrm) MakeForm();
    auto* swatch = new TSwatch(FOrm);
    swatch->SetBounds(0, 0, 50, 20);
    swatch->SetAlign(alTop);
    swatch->SetParent(FOrm);
    auto* panel = Probe(u"Panel", Bounds(0, 20, 50, 40));
    panel->SetAlign(alTop);
    auto* rest = Probe(u"Rest", Bounds(0, 60, 50, 40));
    rest->SetAlign(alClient);
    const TNotifyEvent close(&closer, &mvtest::TFormCloser::Close);
    const int before = closer.Count;
    // OnShow and OnActivate belong to the showing itself, so they are hooked before the form is
    // shown for the first time.
    if (c.who == wShow) FOrm->OnShow = close;
    if (c.who == wActivate) FOrm->OnActivate = close;
    if (c.how == hShow) {
      FOrm->Show();
    } else if (c.how == hShowModal) {
      // The form closed from inside its own ShowModal still has to give back a result, and it
      // counts as cancelled. With no form, mrNone makes the check fail instead of calling through
      // null.
      EXPECT_EQ(FOrm ? FOrm->ShowModal() : mrNone, mrCancel);
    } else {
      // The other cases act on a form already on the screen. Its first showing also lays out the
      // controls, so the handlers are hooked after it, or they would run too early.
      FOrm->Show();
      Pump();
      ASSERT_NE(FOrm, nullptr);
      // Indexed by the first four values of TWho.
      TControl* const owners[] = {FOrm, panel, swatch, rest};
      if (c.who == wHide) FOrm->OnHide = close;
      else owners[c.who]->OnResize = close;
      switch (c.how) {
        case hUserResize: FWs.ResizeByUser(FOrm->Handle(), {400, 300}); break;
        // An outer width of 416 stands for 400 inside, so this changes the client width to the
        // same value as the resize by the user above.
        case hSetBounds: FOrm->SetBounds(100, 100, 416, 339); break;
        // The swatch grows from 20 to 30, which pushes the panel down and takes 10 pixels from the
        // client-aligned rest. It is the rest's OnResize that runs the closer here.
        case hSwatchHeight: swatch->SetHeight(30); break;
        case hHide: FOrm->Hide(); break;
        case hClose: FOrm->Close(); break;
        default: FWs.RequestClose(FOrm->Handle()); break;
      }
    }
    Pump();
    EXPECT_EQ(FOrm, nullptr);
    // The closer must have run exactly once: an unchanged count means the event did not come, and
    // a higher one means it came again for a form already closed.
    EXPECT_EQ(closer.Count, before + 1);
    EXPECT_EQ(Screen()->ActiveCustomForm(), nullptr);
  }
}

// A control's OnResize that closes the form for good while a layout walks the controls: the form
// hands them a new font (auto-sized labels take it and size themselves) or scales them, a tool bar
// lays its buttons out again, a radio group its buttons. The walk ends there, with nothing of the
// freed form touched.
TEST_F(Forms, AnOnResizeThatFreesTheFormWhileALayoutWalksTheControlsEndsTheWalk) {
  enum THow { hFontSize, hFontBold, hScaleBy, hButtonHeight, hGroupWidth };
  struct TCase {
    const char* what;
    THow how;
    bool nested;  // the labels stand on a panel of the form
  };
  const TCase cases[] = {
      {"the form's font grows, a label's OnResize", hFontSize, false},
      {"the form's font turns bold, a label's OnResize", hFontBold, false},
      {"the form's font grows, a label's OnResize on a panel", hFontSize, true},
      {"the form is scaled, a label's OnResize", hScaleBy, false},
      {"the form is scaled, a label's OnResize on a panel", hScaleBy, true},
      {"a tool bar's buttons grow taller, a button's OnResize", hButtonHeight, false},
      {"the user widens the form, a top-aligned radio group's button's OnResize", hGroupWidth, false},
  };
  mvtest::TFormCloser closer(&FOrm);
  const TNotifyEvent close(&closer, &mvtest::TFormCloser::Close);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FOrm) MakeForm();
    // The nested cases put the labels one level down, so the handler runs inside the panel's walk,
    // itself inside the form's, and both have to end.
    TWinControl* parent = FOrm;
    if (c.nested) {
      auto* panel = new TPanel(FOrm);
      panel->SetBounds(0, 0, 200, 100);
      panel->SetParent(FOrm);
      parent = panel;
    }
    // The handler goes on the first of three controls, so the walk still has two ahead of it when
    // the form disappears.
    TControl* first = nullptr;
    TToolBar* bar = nullptr;
    if (c.how == hButtonHeight) {
      bar = new TToolBar(FOrm);
      bar->SetParent(FOrm);
      for (int i = 0; i < 3; ++i) (new TToolButton(FOrm))->SetParent(bar);
      first = bar->Buttons(0);
    } else if (c.how == hGroupWidth) {
      auto* group = new TRadioGroup(FOrm);
      // Aligned to the top, the group follows the form's width, so widening the form makes it lay
      // out its buttons again.
      group->SetAlign(alTop);
      group->SetHeight(90);
      group->SetParent(FOrm);
      for (const char16_t* item : {u"Debit", u"Credit", u"Both"}) group->Items()->Add(item);
      first = group->Buttons(0);
    } else {
      for (int i = 0; i < 3; ++i) {
        auto* label = new TLabel(FOrm);
        // The label sizes itself to its text, so it needs a caption for a larger or bolder font to
        // change its size.
        label->SetCaption(u"Balance");
        label->SetLeft(5);
        label->SetTop(5 + 25 * i);
        label->SetParent(parent);
        if (!first) first = label;
      }
    }
    FOrm->Show();
    Pump();
    ASSERT_NE(FOrm, nullptr);
    const int before = closer.Count;
    // Hooked after the first showing, so that the layout done there cannot close the form before
    // the step under test.
    first->OnResize = close;
    switch (c.how) {
      case hFontSize: FOrm->Font()->SetSize(FOrm->Font()->Size() * 2); break;
      case hFontBold: FOrm->Font()->SetStyle(fsBold); break;
      case hScaleBy: FOrm->ScaleBy(3, 2); break;
      // The new height is worked out from the present one, so it differs whatever the bar's
      // default is.
      case hButtonHeight: bar->SetButtonHeight(bar->ButtonHeight() + 10); break;
      default: FWs.ResizeByUser(FOrm->Handle(), {FOrm->ClientWidth() + 60, FOrm->ClientHeight()}); break;
    }
    Pump();
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(closer.Count, before + 1);
  }
}

// A control's OnResize that frees one of its neighbours (not the form) while the form lays its
// controls out: the layout goes on with the controls that are left, the freed one untouched, and
// they close up over its place.
TEST_F(Forms, AnOnResizeThatFreesANeighbourWhileTheFormLaysItsControlsOutGoesOnWithTheOthers) {
  enum THow { hAlignedTop, hAlignedLeft, hAnchored, hAnchoredEarlier, hScaled, hScaledEarlier };
  struct TCase {
    const char* what;
    THow how;
  };
  const TCase cases[] = {
      {"the user widens the form, a top-aligned control frees the next", hAlignedTop},
      {"the user heightens the form, a left-aligned control frees the next", hAlignedLeft},
      {"the user widens the form, a control anchored right frees the next", hAnchored},
      {"the user widens the form, a control anchored right frees the one before", hAnchoredEarlier},
      {"the form is scaled, a control frees the next", hScaled},
      {"the form is scaled, a control frees the one before", hScaledEarlier},
  };
  // Frees its victim on the first call and only counts on later ones.
  struct TFreer : TObject {
    TControl* Victim = nullptr;
    int Count = 0;
    void Free(TObject*) {
      ++Count;
      // Victim is emptied before Free runs, so a further OnResize, even one caused by this very
      // removal, finds nothing to free twice.
      if (Victim) std::exchange(Victim, nullptr)->Free();
    }
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FOrm) MakeForm();
    TProbe* probes[3];
    for (int i = 0; i < 3; ++i) {
      // The probes step down and to the right without overlapping: P0 at 10, 10, P1 at 70, 50 and
      // P2 at 130, 90, each 50 by 30. Alignment overrides these places in the first two cases.
      probes[i] = Probe((std::u16string(u"P") + char16_t(u'0' + i)).c_str(), Bounds(10 + 60 * i, 10 + 40 * i, 50, 30));
      if (c.how == hAlignedTop) probes[i]->SetAlign(alTop);
      if (c.how == hAlignedLeft) probes[i]->SetAlign(alLeft);
      // Held at both the left and the right side, a control grows by as much as the form is
      // widened.
      if (c.how == hAnchored || c.how == hAnchoredEarlier) probes[i]->SetAnchors(akLeft | akTop | akRight);
    }
    FOrm->Show();
    Pump();
    TFreer freer;
    const bool earlier = c.how == hAnchoredEarlier || c.how == hScaledEarlier;
    // The middle probe runs the handler when the victim is the one before it, and the first one
    // when the victim is the next. P2 survives either way, and it shows whether the layout went
    // on.
    TProbe* runner = earlier ? probes[1] : probes[0];
    freer.Victim = earlier ? probes[0] : probes[1];
    TProbe* last = probes[2];
    runner->OnResize = TNotifyEvent(&freer, &TFreer::Free);
    // Read after the form is shown, because the alignment has by then given the probe another
    // width than the 50 it was made with.
    const Integer lastWidth = last->Width();
    switch (c.how) {
      // Left-aligned controls take their height from the form, so it is the height that must
      // change to make their OnResize run.
      case hAlignedLeft: FWs.ResizeByUser(FOrm->Handle(), {FOrm->ClientWidth(), FOrm->ClientHeight() + 40}); break;
      case hScaled:
      case hScaledEarlier: FOrm->ScaleBy(3, 2); break;
      default: FWs.ResizeByUser(FOrm->Handle(), {FOrm->ClientWidth() + 60, FOrm->ClientHeight()}); break;
    }
    Pump();
    ASSERT_NE(FOrm, nullptr);
    // The runner must be resized once. A second call would mean the layout started over after the
    // removal.
    EXPECT_EQ(freer.Count, 1);
    EXPECT_EQ(FOrm->ControlCount(), 2);
    switch (c.how) {
      // The last probe has to touch the runner's lower edge, with no gap where the freed one
      // stood.
      case hAlignedTop: EXPECT_EQ(last->Top(), runner->Top() + runner->Height()); break;
      case hAlignedLeft: EXPECT_EQ(last->Left(), runner->Left() + runner->Width()); break;
      case hScaled:
      // Scaled by 3 to 2, a width of 50 becomes 75. A probe skipped by the walk would still have
      // 50.
      case hScaledEarlier: EXPECT_EQ(last->Width(), lastWidth * 3 / 2); break;
      // The form grew by 60, so an anchored probe goes from 50 to 110.
      default: EXPECT_EQ(last->Width(), lastWidth + 60); break;
    }
    // Here the form outlives the step, so it is freed by hand, before freer, which its probe's
    // handler points to, goes out of scope. The null makes the next pass build a new form.
    FOrm->Free();
    FOrm = nullptr;
  }
}

// A control's scroll bar comes as it is given more than it shows (rows, nodes, items, a wider
// column dragged by the user): its client area shrinks and its OnResize runs. One that closes the
// form for good ends the step there, with nothing of the freed control touched.
TEST_F(Forms, AnOnResizeRunAsAScrollBarComesThatClosesTheFormEndsTheStep) {
  // The four list view values must stay first: the choice of control below tests for hViewRows or
  // lower.
  enum THow { hViewDrag, hViewWidth, hViewColumn, hViewRows, hTreeNodes, hListItems };
  struct TCase {
    const char* what;
    THow how;
  };
  const TCase cases[] = {
      {"list view: the user drags a column's border past the right edge", hViewDrag},
      {"list view: a column is given a width past the right edge", hViewWidth},
      {"list view: a column is added past the right edge", hViewColumn},
      {"list view: more rows than it shows", hViewRows},
      {"tree view: more nodes than it shows", hTreeNodes},
      {"list box: more items than it shows", hListItems},
  };
  mvtest::TFormCloser closer(&FOrm);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FOrm) MakeForm();
    TWinControl* control = nullptr;
    TListView* view = nullptr;
    TTreeView* tree = nullptr;
    TListBox* list = nullptr;
    if (c.how <= hViewRows) {
      control = view = new TListView(FOrm);
      view->AddColumn(u"name", 100);
      // The columns take 100 + 80 = 180 of the 250 pixels, so no horizontal scroll bar is needed
      // until the step under test.
      view->AddColumn(u"value", 80, taRightJustify);
    } else if (c.how == hTreeNodes) {
      control = tree = new TTreeView(FOrm);
    } else {
      control = list = new TListBox(FOrm);
    }
    control->SetParent(FOrm);
    control->SetBounds(0, 0, 250, 150);
    FOrm->Show();
    Pump();
    ASSERT_NE(FOrm, nullptr);
    const int before = closer.Count;
    // Hooked after the control has its bounds and has been shown, so the resize caught is the one
    // the scroll bar causes.
    control->OnResize = TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
    switch (c.how) {
      case hViewDrag:
        // The first column ends at 100, so the press at 99 takes hold of its border. Dragging by
        // 200 makes it 300 wide, and 300 + 80 = 380 no longer fits in 250.
        FWs.MouseDown(control->Handle(), {99, 8});
        FWs.MouseMove(control->Handle(), {299, 8}, ssLeft);
        FWs.MouseUp(control->Handle(), {299, 8});
        break;
      // The same total of 380 as the drag gives, but set by the program.
      case hViewWidth: view->SetColumnWidth(0, 300); break;
      // A third column of 200 brings 180 up to 380.
      case hViewColumn: view->AddColumn(u"note", 200); break;
      case hViewRows: view->SetItemCount(100); break;
      case hTreeNodes:
        // The tree goes with the form as soon as its scroll bar comes, in the middle of the
        // adding. FOrm is therefore checked before each further node.
        for (int i = 0; i < 30 && FOrm; ++i) tree->Items()->Add(nullptr, u"Firma " + IntToStr(i));
        break;
      default:
        // As with the nodes: once the form is closed the list is gone and must not be asked for
        // its items.
        for (int i = 0; i < 30 && FOrm; ++i) list->Items()->Add(u"Účet " + IntToStr(i));
        break;
    }
    Pump();
    EXPECT_EQ(FOrm, nullptr);
    EXPECT_EQ(closer.Count, before + 1);
  }
}

// A tool button's OnResize that frees another button of its bar as the bar lays its buttons out
// again (they grow taller): the others are laid out, each taking the new height, closing up over the
// place of one not yet laid out.
TEST_F(Forms, AToolButtonsOnResizeThatFreesAnotherButtonLeavesTheOthersLaidOut) {
  // Needs no counter: Victim turning null shows that the handler ran.
  struct TFreer : TObject {
    TControl* Victim = nullptr;
    void Free(TObject*) {
      if (Victim) std::exchange(Victim, nullptr)->Free();
    }
  };
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "the one before" : "the next");
    auto* bar = new TToolBar(FOrm);
    bar->SetParent(FOrm);
    // Button 1 runs the handler. Button 0 before it has already been laid out by then, and button
    // 2 after it has not, so freeing either shifts the bar's list at a different place. Button 3
    // is left to be reached in both cases.
    TToolButton* buttons[4];
    for (TToolButton*& b : buttons) {
      b = new TToolButton(FOrm);
      b->SetParent(bar);
    }
    FOrm->Show();
    Pump();
    TFreer freer;
    freer.Victim = earlier ? buttons[0] : buttons[2];
    buttons[1]->OnResize = {&freer, &TFreer::Free};
    bar->SetButtonHeight(bar->ButtonHeight() + 10);
    Pump();
    EXPECT_EQ(freer.Victim, nullptr);
    // This has to hold before the loop below asks the bar for buttons 0 to 2.
    ASSERT_EQ(bar->ButtonCount(), 3);
    for (Integer i = 0; i < 3; ++i) EXPECT_EQ(bar->Buttons(i)->Height(), bar->ButtonHeight()) << i;
    // With button 2 gone, button 3 must start where button 1 ends.
    if (!earlier) EXPECT_EQ(buttons[3]->Left(), buttons[1]->Left() + buttons[1]->Width());
    // The form is used for both passes, and button 1 is bound to the freer of this one, so the bar
    // goes before the pass ends.
    bar->Free();
  }
}

// An OnExit that raises refuses the step: by Tab or by a click, the control keeps the focus (the
// form's, the screen's and the window system's), the next control hears no OnEnter, and the
// exception is reported. Once the handler lets it go, the focus moves as usual.
// A handler that runs while a control paints may close the form for good: the paint ends there,
// with nothing of the freed form and its controls touched, whether the control repaints or the
// form shows.
TEST_F(Forms, APaintTimeHandlerThatFreesTheFormEndsThePaint) {
  // Fits the one Close of the base class to the different signatures of the painting events.
  struct TCloser : mvtest::TFormCloser {
    using mvtest::TFormCloser::TFormCloser;
    void Paint(TObject*) { Close(); }
    void TreeItem(TCustomTreeView*, TTreeNode*, TCustomDrawState, bool&) { Close(); }
    void ListItem(TObject*, TListItem*, TCustomDrawState, bool&) { Close(); }
    void ListSubItem(TObject*, TListItem*, Integer, TCustomDrawState, bool&) { Close(); }
    // Fills the caption and two further texts, one for each of the list's three columns.
    void Data(TObject*, TListItem* AItem) {
      AItem->SetCaption(u"x");
      AItem->SubItems()->Add(u"y");
      AItem->SubItems()->Add(u"z");
    }
  };
  enum THandler { hFormPaint, hSplitterPaint, hTreeItem, hListItem, hListSubItem };
  const char* const names[] = {"the form's OnPaint", "a splitter's OnPaint", "a tree's OnCustomDrawItem",
                               "a list's OnCustomDrawItem", "a list's OnCustomDrawSubItem"};
  for (const THandler h : {hFormPaint, hSplitterPaint, hTreeItem, hListItem, hListSubItem})
    for (const bool showing : {false, true}) {
      SCOPED_TRACE(std::string(names[h]) + (showing ? ", the form shows" : ", the control repaints"));
      if (!FOrm) MakeForm();
      // Made anew in each pass, so its Count can be compared with 1 directly.
      TCloser closer(&FOrm);
      // Stays the form when it is the form's own OnPaint that closes.
      TControl* painted = FOrm;
      TSplitter* splitter = nullptr;
      TTreeView* tree = nullptr;
      TListView* list = nullptr;
      switch (h) {
        case hFormPaint: break;
        case hSplitterPaint:
          painted = splitter = new TSplitter(FOrm);
          splitter->SetParent(FOrm);
          splitter->SetBounds(0, 0, 300, 5);
          break;
        case hTreeItem:
          painted = tree = new TTreeView(FOrm);
          tree->SetParent(FOrm);
          tree->SetBounds(0, 0, 200, 150);
          for (const char16_t* text : {u"a", u"b", u"c"}) tree->Items()->Add(nullptr, text);
          break;
        case hListItem:
        case hListSubItem:
          painted = list = new TListView(FOrm);
          list->SetParent(FOrm);
          list->SetBounds(0, 0, 200, 150);
          // Three columns of 60 make 180 and fit in the list's 200 pixels. The second and third
          // give OnCustomDrawSubItem something to run for.
          for (const char16_t* title : {u"A", u"B", u"C"}) list->AddColumn(title, 60);
          // Set before the item count, so there is a source for the texts once the list has rows.
          list->OnData = {&closer, &TCloser::Data};
          list->SetItemCount(3);
          break;
      }
      // A graphic control after the one that paints: the form would go on to paint it.
      auto* swatch = new TSwatch(FOrm);
      swatch->SetBounds(250, 150, 40, 20);
      swatch->SetParent(FOrm);
      // For a repaint, the form is first shown and painted with no handler hooked. Otherwise its
      // first paint comes with the Show further down.
      if (!showing) {
        FOrm->Show();
        Pump();
      }
      // Hooking waits until here, or the preparatory showing above would already close the form.
      switch (h) {
        case hFormPaint: FOrm->OnPaint = {&closer, &TCloser::Paint}; break;
        case hSplitterPaint: splitter->OnPaint = {&closer, &TCloser::Paint}; break;
        case hTreeItem: tree->OnCustomDrawItem = {&closer, &TCloser::TreeItem}; break;
        case hListItem: list->OnCustomDrawItem = {&closer, &TCloser::ListItem}; break;
        case hListSubItem: list->OnCustomDrawSubItem = {&closer, &TCloser::ListSubItem}; break;
      }
      if (showing)
        FOrm->Show();
      else
        painted->Repaint();
      Pump();
      // The closer runs for the first thing painted. A tree or list that went on to its second row
      // would call it again.
      EXPECT_EQ(closer.Count, 1);
      EXPECT_EQ(FOrm, nullptr);
      // Reached with a form only when a check above has failed. It then has to go before closer
      // does, since its controls are still bound to it.
      if (FOrm) std::exchange(FOrm, nullptr)->Free();
    }
}

TEST_F(Forms, AnExitHandlerThatRaisesKeepsTheFocusWhereItWas) {
  struct Handlers : TObject {
    bool refuse = true;
    int reported = 0;
    TEventLog* log = nullptr;
    void Exit(TObject* AS) {
      // The exit is logged before the exception, so a refused attempt shows in the log as well.
      log->Exit(AS);
      if (refuse) throw Exception(u"Hodnota chybí");
    }
    void Report(TObject*, const Exception&) { ++reported; }
  } handlers;
  TEventLog events;  // the probes' own log notes their paints too
  handlers.log = &events;
  Application()->OnException = TExceptionEvent(&handlers, &Handlers::Report);
  // The Application outlives this test. Declared after handlers, the guard runs before that object
  // is destroyed, also when an assertion leaves the test early.
  const TScopeExit quiet([] { Application()->OnException = nullptr; });
  enum TWho { wControl, wContainer };
  const struct {
    const char* what;
    TWho who;
    bool click;
  } cases[] = {
      {"Tab, the control's OnExit", wControl, false},
      {"a click, the control's OnExit", wControl, true},
      {"Tab, the container's OnExit", wContainer, false},
      {"a click, the container's OnExit", wContainer, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts with a new form, so a handler hooked for the control in one case is not
    // there in the next.
    FOrm->Free();
    MakeForm();
    auto* left = Probe(u"Left", Bounds(0, 0, 100, 100));
    left->SetControlStyle(left->ControlStyle() | csAcceptsControls);
    // Left itself takes no tab stop, so A has the focus when the form shows.
    left->SetTabStop(false);
    auto* a = Probe(u"A", Bounds(5, 5, 50, 20), left);
    // B stands outside Left, so going to it from A leaves the container too, which the container
    // cases rely on.
    auto* b = Probe(u"B", Bounds(150, 5, 50, 20));
    (c.who == wControl ? static_cast<TWinControl*>(a) : left)->OnExit = TNotifyEvent(&handlers, &Handlers::Exit);
    b->OnEnter = TNotifyEvent(&events, &TEventLog::Enter);
    a->OnKeyPress = TKeyPressEvent(&events, &TEventLog::KeyPress);
    FOrm->Show();
    Pump();
    ASSERT_TRUE(a->Focused());
    handlers.refuse = true;
    handlers.reported = 0;
    events.Clear();
    // The same step is taken twice: first while the handler refuses, then once it lets go.
    const auto step = [&] {
      if (c.click) FWs.Click(b->Handle(), {5, 5});
      else FWs.PressKey(VK_TAB);
      Pump();
    };
    step();
    EXPECT_EQ(handlers.reported, 1);
    // One line and no more: the exit was tried once and B heard no enter. In the container cases
    // A's own OnExit is not hooked, so only Left appears.
    EXPECT_EQ(events.Lines, (std::vector<std::string>{c.who == wControl ? "exit A" : "exit Left"}));
    EXPECT_TRUE(a->Focused());
    EXPECT_FALSE(b->Focused());
    // Besides the control, the form, the screen and the window system are asked, because a refused
    // change must be undone in all of them.
    EXPECT_EQ(FOrm->ActiveControl(), a);
    EXPECT_EQ(Screen()->ActiveControl(), a);
    EXPECT_EQ(FWs.SystemFocus(), a->Handle());
    // Typing goes to the control that kept the focus.
    events.Clear();
    FWs.TypeText(u"x");
    Pump();
    EXPECT_EQ(events.Lines, (std::vector<std::string>{"keypress A x"}));
    handlers.refuse = false;
    events.Clear();
    step();
    // Still 1 from the refused step: the second one raises nothing.
    EXPECT_EQ(handlers.reported, 1);
    EXPECT_TRUE(b->Focused());
    EXPECT_EQ(FOrm->ActiveControl(), b);
    EXPECT_EQ(FWs.SystemFocus(), b->Handle());
    // Only the last line is compared here; the exit that comes before it differs from case to
    // case.
    EXPECT_EQ(events.Lines.back(), "enter B");
  }
}

// A click into another form while the form left raises in its OnDeactivate: the other form still
// becomes the focused one (its OnActivate runs, the screen names it, the keys go to it) and the
// exception is reported.
TEST_F(Forms, AnOnDeactivateThatRaisesDoesNotKeepTheNextFormFromActivating) {
  struct Handlers : TObject {
    int reported = 0;
    void Raise(TObject*) { throw Exception(u"Nelze odejít"); }
    void Report(TObject*, const Exception&) { ++reported; }
  } handlers;
  Application()->OnException = TExceptionEvent(&handlers, &Handlers::Report);
  const TScopeExit quiet([] { Application()->OnException = nullptr; });
  TEventLog events;  // the probes' own log notes their paints too
  auto* a = Probe(u"A", Bounds(5, 5, 50, 20));
  // The form has no owner, so the pointer frees it at the end of the test, also when an assertion
  // ends it early.
  std::unique_ptr<TForm> other(new TForm(nullptr));
  other->SetName(u"Other");
  other->SetBounds(500, 100, 316, 239);
  // Owned by Other as well as placed on it, so it is freed along with that form.
  auto* b = new TProbe(other.get(), &FLog);
  b->SetName(u"B");
  b->SetBounds(5, 5, 50, 20);
  b->SetParent(other.get());
  b->OnKeyPress = TKeyPressEvent(&events, &TEventLog::KeyPress);
  FOrm->Show();
  other->Show();
  Pump();
  // Showing Other last gave it the focus, so it is brought back to A first. The click then really
  // leaves one form for another.
  a->SetFocus();
  Pump();
  ASSERT_EQ(Screen()->FocusedForm(), FOrm);
  // Hooked only now, because showing Other earlier already took the focus from this form and would
  // have raised there.
  FOrm->OnDeactivate = TNotifyEvent(&handlers, &Handlers::Raise);
  other->OnActivate = TNotifyEvent(&events, &TEventLog::Activate);
  FWs.Click(b->Handle(), {5, 5});
  Pump();
  EXPECT_EQ(handlers.reported, 1);
  EXPECT_EQ(Screen()->FocusedForm(), other.get());
  EXPECT_EQ(Screen()->ActiveControl(), b);
  EXPECT_EQ(FWs.SystemFocus(), b->Handle());
  FWs.TypeText(u"x");
  Pump();
  // The activation comes first and the typed key reaches B, so the exception cut off neither of
  // them.
  EXPECT_EQ(events.Lines, (std::vector<std::string>{"activate Other", "keypress B x"}));
  // The fixture's form outlives the local handlers, so the event must not go on pointing to them.
  FOrm->OnDeactivate = nullptr;
}

TEST_F(Forms, KeysGoThroughPreviewThenTheControlAndAZeroKeyStopsThem) {
  struct Consumer : TObject {
    std::vector<std::string>* log;
    Word eat = 0;
    void FormKeyDown(TObject*, Word& AKey, TShiftState) {
      log->push_back("form keydown " + std::to_string(AKey));
      // The key is passed by reference: setting it to 0 uses it up, and the control behind gets no
      // OnKeyDown.
      if (AKey == eat) AKey = 0;
    }
    void FormKeyPress(TObject*, Char& AKey) {
      log->push_back("form keypress " + U8(String(1, AKey)));
      // Writing another character into the reference changes what the control receives, here y for
      // x.
      if (AKey == u'x') AKey = u'y';
    }
  } consumer;
  consumer.log = &FLog.Lines;
  auto* a = Probe(u"A", Bounds(0, 0, 50, 20));
  a->OnKeyDown = TKeyEvent(&FLog, &TEventLog::KeyDown);
  a->OnKeyUp = TKeyEvent(&FLog, &TEventLog::KeyUp);
  a->OnKeyPress = TKeyPressEvent(&FLog, &TEventLog::KeyPress);
  FOrm->OnKeyDown = TKeyEvent(&consumer, &Consumer::FormKeyDown);
  FOrm->OnKeyPress = TKeyPressEvent(&consumer, &Consumer::FormKeyPress);
  FOrm->Show();
  Pump();
  FLog.Clear();
  // Both form handlers are hooked already, yet they must stay out of the log as long as key
  // preview is off.
  FWs.KeyDown('A');
  FWs.TypeText(u"x");
  FWs.KeyUp('A');
  Pump();
  // Without key preview the form hears nothing.
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"keydown A 65", "keypress A x", "keyup A 65"}));
  FLog.Clear();
  FOrm->SetKeyPreview(true);
  // A (65) goes through the form to the control. B (66) is logged by the form and set to 0, so no
  // second "keydown A" follows. The x then reaches the control as y.
  consumer.eat = 'B';
  FWs.KeyDown('A');
  FWs.KeyDown('B');
  FWs.TypeText(u"x");
  Pump();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"form keydown 65", "keydown A 65", "form keydown 66",
                                                 "form keypress x", "keypress A y"}));
}

TEST_F(Forms, ReturnGoesToTheDefaultButtonUnlessTheFocusedControlWantsIt) {
  auto* edit = Probe(u"Edit", Bounds(0, 0, 50, 20));
  auto* ok = Probe(u"Ok", Bounds(0, 30, 50, 20));
  ok->DefaultButton = true;
  edit->OnKeyDown = TKeyEvent(&FLog, &TEventLog::KeyDown);
  FOrm->Show();
  Pump();
  FLog.Clear();
  // The focus is on Edit, but the log must show Ok's default action and no keydown of Edit.
  FWs.PressKey(VK_RETURN);
  Pump();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"default Ok"}));
  FLog.Clear();
  // Edit now asks for all keys, so the same Return arrives there as an ordinary key, 13, and Ok is
  // not run.
  edit->DlgCode = DLGC_WANTALLKEYS;
  FWs.PressKey(VK_RETURN);
  Pump();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"keydown Edit 13"}));
}

TEST_F(Forms, HidingOrDisablingTheFocusedControlTakesTheFocusAway) {
  auto* a = Probe(u"A", Bounds(0, 0, 50, 20));
  // B could take the focus, which makes the next checks meaningful: hiding A leaves the form with
  // no active control instead of moving on to B.
  Probe(u"B", Bounds(0, 30, 50, 20));
  FOrm->Show();
  ASSERT_EQ(FOrm->ActiveControl(), a);
  a->SetVisible(false);
  EXPECT_EQ(FOrm->ActiveControl(), nullptr);
  EXPECT_FALSE(a->Focused());
  // The keyboard falls back to the form's own window, so keys still have somewhere to go.
  EXPECT_EQ(GetFocus(), FOrm->Handle());
  try {
    a->SetFocus();
    // Reached only if SetFocus on the hidden control raised nothing.
    FAIL() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(U8(e.Message()), "Cannot focus a disabled or invisible window");
  }
}

TEST_F(Forms, ShowModalRunsUntilAModalResultAndEndsWithoutInputInsteadOfHanging) {
  struct Closer : TObject {
    TForm* form;
    // Setting a modal result is what ends the loop, and ShowModal gives back that value.
    void Click(TObject*) { form->SetModalResult(mrOk); }
  } closer;
  closer.form = FOrm;
  auto* ok = Probe(u"Ok", Bounds(10, 10, 60, 20));
  ok->OnClick = TNotifyEvent(&closer, &Closer::Click);
  // The click is scripted before the loop starts: it arrives once the form shows.
  FOrm->HandleNeeded();
  // The control's handle is needed to address the click, which is why the form's windows are
  // created before it is shown.
  FWs.Click(ok->Handle(), {5, 5});
  EXPECT_EQ(FOrm->ShowModal(), mrOk);
  EXPECT_FALSE(FOrm->Visible());
  // Nothing scripted: the loop cannot wait forever.
  EXPECT_EQ(FOrm->ShowModal(), mrCancel);
  // A form that is already visible cannot be shown as modal: the call raises instead of starting a
  // loop.
  FOrm->Show();
  EXPECT_THROW(FOrm->ShowModal(), EInvalidOperation);
}

TEST_F(Forms, WhileAFormIsModalTheOthersTakeNoInput) {
  struct Closer : TObject {
    TForm* dialog = nullptr;
    void Click(TObject*) { dialog->SetModalResult(mrOk); }
  } closer;
  auto* behind = Probe(u"Behind", Bounds(10, 10, 60, 20));
  behind->OnClick = TNotifyEvent(&FLog, &TEventLog::Click);
  FOrm->Show();
  auto* dialog = new TForm(nullptr);
  dialog->SetName(u"Dialog");
  dialog->SetBounds(500, 100, 216, 139);
  closer.dialog = dialog;
  auto* ok = new TProbe(dialog, &FLog);
  ok->SetName(u"Ok");
  ok->SetBounds(10, 10, 60, 20);
  ok->SetParent(dialog);
  ok->OnClick = TNotifyEvent(&closer, &Closer::Click);
  // The dialog is not shown yet, but its windows must exist for the click on Ok to be scripted.
  dialog->HandleNeeded();
  // Both clicks wait for the modal loop. The first belongs to the form behind and has to be
  // dropped there, and the second ends the dialog.
  FWs.Click(behind->Handle(), {5, 5});
  FWs.Click(ok->Handle(), {5, 5});
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  // Looks for this one line because the probes write other things, such as their paints, to the
  // same log.
  EXPECT_EQ(std::count(FLog.Lines.begin(), FLog.Lines.end(), "click Behind"), 0);
  EXPECT_TRUE(FOrm->Enabled());
  // The same click as before now counts, so the form behind was given back its input and the
  // dropped click was not kept for later.
  FWs.Click(behind->Handle(), {5, 5});
  Pump();
  EXPECT_EQ(std::count(FLog.Lines.begin(), FLog.Lines.end(), "click Behind"), 1);
  // The dialog has no owner to free it.
  dialog->Free();
}

// A modal form under a modal one of its own takes no close from the window manager: kept, the
// request would end it as cancelled once the other is done (an OK there too), its edits lost.
TEST_F(Forms, AModalFormUnderAnotherModalOneTakesNoCloseRequest) {
  struct Steps : TObject {
    TForm* outer = nullptr;
    TForm* inner = nullptr;
    TButton* ok = nullptr;
    Integer innerResult = 0;
    // Run by Open between creating the inner form's windows and starting its loop, so what it
    // scripts is handled by that inner loop.
    std::function<void()> whileInnerIsOpen;
    void Open(TObject*) {
      inner = new TForm(nullptr);
      inner->SetBounds(500, 100, 216, 139);
      ok = new TButton(inner);
      ok->SetBounds(10, 10, 60, 20);
      ok->SetParent(inner);
      ok->OnClick = TNotifyEvent(this, &Steps::InnerOk);
      inner->HandleNeeded();
      whileInnerIsOpen();
      // A second modal loop, started from a click handled by the first. Open returns to the outer
      // loop when this one ends.
      innerResult = inner->ShowModal();
    }
    void InnerOk(TObject*) { inner->SetModalResult(mrOk); }
    void OuterOk(TObject*) { outer->SetModalResult(mrOk); }
  } steps;
  auto* open = Probe(u"Open", Bounds(10, 10, 60, 20));
  auto* done = Probe(u"Done", Bounds(10, 40, 60, 20));
  open->OnClick = TNotifyEvent(&steps, &Steps::Open);
  done->OnClick = TNotifyEvent(&steps, &Steps::OuterOk);
  steps.outer = FOrm;
  // The window manager's close button of the form under the dialog, then OK in the dialog.
  steps.whileInnerIsOpen = [&] {
    // The order counts. The close request comes while the inner form is modal and must be dropped,
    // then OK ends the inner form, and only after that can Done be clicked on the outer one. A
    // request kept back would make the outer result mrCancel.
    FWs.RequestClose(FOrm->Handle());
    FWs.Click(steps.ok->Handle(), {5, 5});
    FWs.Click(done->Handle(), {5, 5});
  };
  FOrm->HandleNeeded();
  // This click starts the chain: the outer loop handles it and calls Open.
  FWs.Click(open->Handle(), {5, 5});
  EXPECT_EQ(FOrm->ShowModal(), mrOk);
  EXPECT_EQ(steps.innerResult, mrOk);
  // Null only if Open never ran. The inner form has no owner, so it is freed here.
  if (steps.inner) steps.inner->Free();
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
  FOrm->Show();
  // B is not the first tab stop. Had the form merely focused its first control on coming back, A
  // would have the focus and the checks below would fail.
  b->SetFocus();
  auto* dialog = new TForm(nullptr);
  dialog->SetName(u"Dialog");
  dialog->SetBounds(500, 100, 216, 139);
  closer.dialog = dialog;
  auto* ok = new TProbe(dialog, &FLog);
  ok->SetName(u"Ok");
  ok->SetBounds(10, 10, 60, 20);
  ok->SetParent(dialog);
  ok->OnClick = TNotifyEvent(&closer, &Closer::Click);
  dialog->HandleNeeded();
  FWs.Click(ok->Handle(), {5, 5});
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  // The form, the control on it and the window system's focus must all be back where they were,
  // with no Pump after ShowModal.
  EXPECT_EQ(Screen()->ActiveCustomForm(), FOrm);
  EXPECT_EQ(Screen()->ActiveControl(), b);
  EXPECT_EQ(FWs.SystemFocus(), b->Handle());
  dialog->Free();
}

TEST_F(Forms, CloseAsksCloseQueryAndOnClose) {
  struct Guard : TObject {
    bool allow = false;
    TCloseAction action = caHide;
    // The answer goes out through the reference: false stops the closing before OnClose is asked
    // for an action.
    void Query(TObject*, bool& ACan) { ACan = allow; }
    void Close(TObject*, TCloseAction& AA) { AA = action; }
  } guard;
  FOrm->OnCloseQuery = TCloseQueryEvent(&guard, &Guard::Query);
  FOrm->OnClose = TCloseEvent(&guard, &Guard::Close);
  FOrm->Show();
  // allow is still false, so the query refuses and the form stays, though the action is already
  // caHide.
  FOrm->Close();
  EXPECT_TRUE(FOrm->Visible());
  guard.allow = true;
  // Now the query agrees, but OnClose chooses caNone, which keeps the form as well.
  guard.action = caNone;
  FOrm->Close();
  EXPECT_TRUE(FOrm->Visible());
  guard.action = caHide;
  // A request from the window manager passes through the same two events as Close, but it is
  // queued, so it takes a Pump to act.
  FWs.RequestClose(FOrm->Handle());
  Pump();
  EXPECT_FALSE(FOrm->Visible());
  // caFree releases the form after the messages being handled.
  FOrm->Show();
  guard.action = caFree;
  FOrm->Close();
  // Right after Close the form still exists, so code further up the call chain can finish with it.
  // The Pump then frees it, and the count falls to 0.
  EXPECT_EQ(Screen()->CustomFormCount(), 1);
  Pump();
  EXPECT_EQ(Screen()->CustomFormCount(), 0);
  // The form was freed by the library, not through this pointer, which would otherwise dangle.
  FOrm = nullptr;
}

TEST_F(Forms, AHintShowsAfterThePauseAndHidesAfterItsTime) {
  auto* p = Probe(u"P", Bounds(10, 10, 50, 20));
  // The part before the bar is the text shown beside the pointer, and the part after it goes to
  // the Application's Hint.
  p->SetHint(u"Uložit|Uloží doklad");
  p->SetShowHint(true);
  FOrm->Show();
  Pump();
  FWs.MouseMove(p->Handle(), {5, 5});
  Pump();
  // The long text is there as soon as the pointer enters, while the short one has to wait for the
  // pause.
  EXPECT_EQ(U8(Application()->Hint()), "Uloží doklad");
  EXPECT_TRUE(FWs.HintText().empty());
  FWs.Advance(500);
  Pump();
  EXPECT_EQ(U8(FWs.HintText()), "Uložit");
  // The hint stands 20 pixels below the pointer, which is at 5, 5 in the control, so both are
  // added to the control's origin on the screen.
  EXPECT_EQ(FWs.HintPos(), (TPoint{p->ClientOrigin().X + 5, p->ClientOrigin().Y + 5 + 20}));
  FWs.Advance(2500);
  Pump();
  EXPECT_TRUE(FWs.HintText().empty());
  // A press cancels a pending hint.
  FWs.MouseMove(FOrm->Handle(), {200, 150});
  // The pointer was just moved off the control, so coming back starts a new wait, which the press
  // then cancels.
  FWs.MouseMove(p->Handle(), {6, 6});
  FWs.MouseDown(p->Handle(), {6, 6});
  FWs.MouseUp(p->Handle(), {6, 6});
  Pump();
  // Longer than the 500 that sufficed above, so a hint still pending would have shown by now.
  FWs.Advance(600);
  Pump();
  EXPECT_TRUE(FWs.HintText().empty());
}

TEST_F(Forms, TheWheelGoesToTheFocusedControlThenUpItsParents) {
  struct Wheel : TObject {
    std::vector<std::string>* log;
    bool handle = false;
    void OnWheel(TObject* AS, TShiftState, Integer ADelta, TPoint, bool& AHandled) {
      log->push_back("wheel " + U8(static_cast<TComponent*>(AS)->Name()) + " " + std::to_string(ADelta));
      // A false here sends the wheel on to the parent, and a true ends its way.
      AHandled = handle;
    }
  } inner, outer;
  inner.log = outer.log = &FLog.Lines;
  auto* box = Probe(u"Box", Bounds(0, 0, 100, 100));
  box->SetControlStyle(box->ControlStyle() | csAcceptsControls);
  auto* p = Probe(u"P", Bounds(5, 5, 20, 20), box);
  p->OnMouseWheel = TMouseWheelEvent(&inner, &Wheel::OnWheel);
  box->OnMouseWheel = TMouseWheelEvent(&outer, &Wheel::OnWheel);
  // P leaves the wheel unhandled and Box handles it, so the log must end with Box.
  outer.handle = true;
  FOrm->SetActiveControl(p);
  FOrm->Show();
  Pump();
  FLog.Clear();
  // The pointer is at 250, 150, outside both probes, so it is the focus on P that decides. One
  // notch towards the user arrives as -120.
  FWs.Wheel(FOrm->Handle(), {250, 150}, -1);
  Pump();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"wheel P -120", "wheel Box -120"}));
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
  auto* second = new TProbe(other, &FLog);
  second->SetName(u"Second");
  second->SetBounds(0, 0, 50, 20);
  second->SetParent(other);
  FOrm->OnActivate = TNotifyEvent(&FLog, &TEventLog::Activate);
  FOrm->OnDeactivate = TNotifyEvent(&FLog, &TEventLog::Deactivate);
  other->OnActivate = TNotifyEvent(&FLog, &TEventLog::Activate);
  FOrm->Show();
  other->Show();
  Pump();
  // The form shown last is the active one and stands first in the screen's list.
  EXPECT_EQ(Screen()->ActiveForm(), other);
  EXPECT_TRUE(second->Focused());
  EXPECT_EQ(Screen()->CustomForms(0), other);
  FLog.Clear();
  FWs.Click(FOrm->Handle(), {200, 150});  // on the form itself, away from its controls
  Pump();
  EXPECT_EQ(Screen()->ActiveForm(), FOrm);
  EXPECT_EQ(Screen()->CustomForms(0), FOrm);
  // The press hit no control, so the form gives the focus back to the probe that had it.
  EXPECT_TRUE(first->Focused());
  EXPECT_TRUE(FOrm->Active());
  EXPECT_FALSE(other->Active());
  other->Free();
}

// The focused form hidden (by the program or by the user) gives the keyboard to another shown
// form, also when its OnHide frees it: that form becomes the active one and takes the keys.
TEST_F(FormsAndFrames, AHiddenFocusedFormGivesTheKeyboardToAnotherFormAlsoWhenItsOnHideFreesIt) {
  // freed tells whether OnHide is hooked to the closer, and so whether other is expected to be
  // null afterwards.
  struct TCase {
    const char* what;
    bool userCloses;
    bool freed;
  };
  const TCase cases[] = {
      {"Hide", false, false},
      {"Hide, OnHide frees the form", false, true},
      {"the user closes the form, OnHide frees it", true, true},
  };
  auto* first = Probe(u"First", Bounds(0, 0, 50, 20));
  first->OnKeyDown = TKeyEvent(&FLog, &TEventLog::KeyDown);
  // This form is shown once and stays visible through the cases, so there is one to take over the
  // keyboard.
  FOrm->Show();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TForm* other = new TForm(nullptr);
    other->SetBounds(600, 100, 216, 139);
    auto* second = new TProbe(other, &FLog);
    second->SetName(u"Second");
    second->SetBounds(0, 0, 50, 20);
    second->SetParent(other);
    // Works on the local pointer, not on FOrm, and leaves it null when it has closed the form.
    mvtest::TFormCloser closer(&other);
    if (c.freed) other->OnHide = TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
    other->Show();
    Pump();
    ASSERT_EQ(Screen()->FocusedForm(), other);
    ASSERT_TRUE(second->Focused());
    if (c.userCloses) FWs.RequestClose(other->Handle());
    else other->Hide();
    Pump();
    // Compares two truth values: other must be null exactly in the cases where OnHide frees it.
    EXPECT_EQ(other == nullptr, c.freed);
    EXPECT_EQ(Screen()->ActiveCustomForm(), FOrm);
    EXPECT_EQ(Screen()->FocusedForm(), FOrm);
    EXPECT_TRUE(FOrm->Active());
    EXPECT_TRUE(first->Focused());
    FLog.Clear();
    // The code of K is 75, as the log line shows. Seeing it at First proves that real keys arrive
    // there, not just that the states agree.
    FWs.PressKey('K');
    Pump();
    EXPECT_EQ(FLog.Lines, std::vector<std::string>{"keydown First 75"});
    // After a plain Hide the form still exists and has no owner.
    if (other) other->Free();
  }
}

TEST_F(FormsAndFrames, AFramesControlsTakePartInTheFormsTabOrder) {
  auto* before = Probe(u"Before", Bounds(0, 0, 50, 20));
  auto* frame = new TFrame(FOrm);
  frame->SetName(u"Frame");
  frame->SetBounds(0, 30, 200, 100);
  frame->SetParent(FOrm);
  auto* inside = Probe(u"Inside", Bounds(5, 5, 50, 20), frame);
  auto* after = Probe(u"After", Bounds(0, 140, 50, 20));
  FOrm->Show();
  // The search for the form goes up past the frame.
  EXPECT_EQ(GetParentForm(inside), FOrm);
  std::vector<TWinControl*> order;
  FOrm->GetTabOrderList(order);
  // The list names the frame ahead of its own control, but the frame is not a stop: the Tab from
  // Before goes straight to Inside.
  EXPECT_EQ(order, (std::vector<TWinControl*>{before, frame, inside, after}));
  FWs.PressKey(VK_TAB);
  Pump();
  EXPECT_TRUE(inside->Focused());
  FWs.PressKey(VK_TAB);
  Pump();
  EXPECT_TRUE(after->Focused());
}

TEST_F(FormsAndFrames, DraggingTheScrollBarsThumbTracksThenSetsThePosition) {
  auto* p = Probe(u"P", Bounds(0, 0, 100, 117));  // track 117 - 2 * 17 = 83 pixels
  FOrm->Show();
  TScrollInfo si;
  // Positions 0 to 99 with a page of 20 leave 99 - 20 + 1 = 80 as the last one that can be
  // scrolled to.
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 20;
  si.nPos = 0;
  SetScrollInfo(p->Handle(), SB_VERT, si, true);
  Pump();
  FLog.Clear();
  // The thumb: 83 * 20 / 100 = 16 pixels from the top of the track (y 17).
  FWs.MouseDown(p->Handle(), {90, 20});
  // The press at y 20 hit the thumb, which starts at 17 and is 16 pixels high, so this move drags
  // it instead of paging.
  FWs.MouseMove(p->Handle(), {90, 60});
  FWs.MouseUp(p->Handle(), {90, 60});
  Pump();
  ASSERT_EQ(FLog.Lines.size(), 3u);
  EXPECT_EQ(FLog.Lines[0], "vscroll P 5");  // SB_THUMBTRACK
  EXPECT_EQ(FLog.Lines[1], "vscroll P 4");  // SB_THUMBPOSITION
  EXPECT_EQ(FLog.Lines[2], "vscroll P 8");  // SB_ENDSCROLL
  TScrollInfo track;
  // Asks for the tracking position alone, which is what the drag has changed.
  track.FMask = SIF_TRACKPOS;
  GetScrollInfo(p->Handle(), SB_VERT, track);
  // The thumb's middle at 60 - 17 = 43 of 83 - 16 = 67 pixels of travel over positions 0..80.
  EXPECT_EQ(track.nTrackPos, (43 - 8) * 80 / 67);
}

TEST_F(FormsAndFrames, TheMessageLoopHandlesWhatComesAndReturnsWhenNothingCanCome) {
  auto* p = Probe(u"P", Bounds(0, 0, 10, 10));
  FOrm->Show();
  Pump();
  FLog.Clear();
  // A timer that stops itself when it fires: after it nothing can come.
  struct OneShot : TObject {
    // Sees the messages ahead of their handling. The flag is left as it is, so the probe still
    // gets the timer message and logs it.
    void Seen(TMsg& AMsg, bool&) {
      // The window and the timer's number are taken from the message itself. A timer left running
      // would keep sending messages, and Run would have no reason to return.
      if (AMsg.message == WM_TIMER) KillTimer(AMsg.hwnd, static_cast<Cardinal>(AMsg.wParam));
    }
  } oneShot;
  Application()->OnMessage = TMessageEvent(&oneShot, &OneShot::Seen);
  PostMessage(p->Handle(), WM_USER + 1, 9, 0);
  // Due 200 after start, which is exactly how far the clock is found to have moved.
  SetTimer(p->Handle(), 3, 200);
  FWs.TypeText(u"a");
  const Cardinal start = FWs.TickCount();
  Application()->Run();  // the message, the typed key, then the clock runs on to the timer
  // The hook points to a local object, so it is taken out before the assertions below can leave
  // the test.
  Application()->OnMessage = nullptr;
  ASSERT_FALSE(FLog.Lines.empty());
  EXPECT_EQ(FLog.Lines.front(), "user1 P 9");
  EXPECT_EQ(std::count(FLog.Lines.begin(), FLog.Lines.end(), "timer P 3"), 1);
  EXPECT_EQ(FWs.TickCount() - start, 200u);
  // Run came back because nothing more could arrive, not because the application was told to end.
  EXPECT_FALSE(Application()->Terminated());
}

TEST_F(FormsAndFrames, TheScreenAndTheMouseAnswerFromTheWindowSystem) {
  EXPECT_EQ(Screen()->Width(), 1920);
  EXPECT_EQ(Screen()->Height(), 1080);
  // The work area is 40 pixels lower than the screen.
  EXPECT_EQ(Screen()->WorkAreaRect(), Rect(0, 0, 1920, 1040));
  EXPECT_EQ(Screen()->PixelsPerInch(), 96);
  auto* p = Probe(u"P", Bounds(10, 20, 50, 20));
  FOrm->Show();
  FWs.MouseMove(p->Handle(), {3, 4});
  // The button is left down, because the press gives the control the capture that is checked
  // below. The release ends it.
  FWs.MouseDown(p->Handle(), {3, 4});
  Pump();
  // The form's client area starts at 100 + 8, 100 + 31.
  EXPECT_EQ(Mouse()->CursorPos(), (TPoint{108 + 10 + 3, 131 + 20 + 4}));
  EXPECT_EQ(Mouse()->CaptureControl(), p);
  FWs.MouseUp(p->Handle(), {3, 4});
  Pump();
  EXPECT_EQ(Mouse()->CaptureControl(), nullptr);
  // The client area's start plus the control's place: 108 + 10 = 118 and 131 + 20 = 151.
  EXPECT_EQ(p->ClientToScreen({0, 0}), (TPoint{118, 151}));
}

TEST_F(FormsAndFrames, AUserResizeReachesTheFormAndItsAlignedChildren) {
  auto* client = Probe(u"Client", Bounds(0, 0, 10, 10));
  client->SetAlign(alClient);
  FOrm->OnResize = TNotifyEvent(&FLog, &TEventLog::Resize);
  FOrm->Show();
  Pump();
  FLog.Clear();
  // The size given is that of the client area. The form's outer width then comes to 500 + 16 =
  // 516.
  FWs.ResizeByUser(FOrm->Handle(), {500, 400});
  Pump();
  EXPECT_EQ(FOrm->ClientRect(), Rect(0, 0, 500, 400));
  EXPECT_EQ(FOrm->Width(), 516);
  EXPECT_EQ(client->BoundsRect(), Rect(0, 0, 500, 400));
  // One resize by the user must give one OnResize, not a further one as the aligned child is
  // fitted.
  EXPECT_EQ(std::count(FLog.Lines.begin(), FLog.Lines.end(), "resize Form"), 1);
  ASSERT_NE(FWs.Surface(FOrm->Handle()), nullptr);
  // The surface the form paints on has to grow with it, or the new part could not be drawn.
  EXPECT_EQ(FWs.Surface(FOrm->Handle())->Width, 500);
}

// A new form given its client size before it has any size of its own shows that client area whole,
// inside its frame, with any border: a control along its bottom edge is painted on the screen.
TEST_F(FormsAndFrames, ANewFormsClientSizeIsItsClientAreaInsideTheFrame) {
  for (const TFormBorderStyle style : {bsSizeable, bsDialog, bsToolWindow, bsNone}) {
    SCOPED_TRACE(style);
    // Replaces the form with one that has had no bounds set, the state this test is about. In
    // later passes it frees the form of the pass before.
    FOrm->Free();
    FOrm = new TForm(nullptr);
    FOrm->SetBorderStyle(style);
    FOrm->SetClientSize(300, 150);
    auto* bottom = Probe(u"Bottom", Bounds(0, 0, 10, 20));
    bottom->SetAlign(alBottom);
    // Red serves as a mark: the pixel checked below can have this colour only if the control was
    // painted there.
    bottom->SetColor(clRed);
    FOrm->Show();
    Pump();
    EXPECT_EQ(FOrm->ClientRect(), Rect(0, 0, 300, 150));
    ASSERT_NE(FWs.Surface(FOrm->Handle()), nullptr);
    EXPECT_EQ(FWs.Surface(FOrm->Handle())->Height, 150);
    // The control fills the lowest 20 of the 150 rows, so its row 18 is row 148 of the form. A
    // client area cut short by the frame would lose it.
    EXPECT_EQ(FWs.PixelAt(bottom->Handle(), {150, 18}), ColorToRGB(clRed));
  }
}

TEST_F(FormsAndFrames, AControlOrTheApplicationCanChangeOrRefuseAHint) {
  struct Hints : TObject {
    bool refuse = false;
    // Text, permission and place are all references, so the handler can change the hint or refuse
    // it altogether.
    void OnShow(String& AText, bool& ACanShow, THintInfo& AInfo) {
      AText += u"!";
      AInfo.HintPos = {1, 2};
      ACanShow = !refuse;
    }
  } hints;
  auto* p = Probe(u"P", Bounds(10, 10, 50, 20));
  p->SetHint(u"Pozor");
  p->SetShowHint(true);
  Application()->OnShowHint = TShowHintEvent(&hints, &Hints::OnShow);
  FOrm->Show();
  FWs.MouseMove(p->Handle(), {5, 5});
  Pump();
  // The pause is read from the Application, so the clock moves exactly as far as the hint needs.
  FWs.Advance(Application()->HintPause());
  Pump();
  EXPECT_EQ(U8(FWs.HintText()), "Pozor!");
  EXPECT_EQ(FWs.HintPos(), (TPoint{1, 2}));
  // Takes away the hint being shown, so that the empty text checked below comes from the refusal.
  Application()->CancelHint();
  hints.refuse = true;
  // Another position, so that the pointer really moves and a new wait begins.
  FWs.MouseMove(p->Handle(), {6, 6});
  Pump();
  FWs.Advance(Application()->HintPause());
  Pump();
  EXPECT_TRUE(FWs.HintText().empty());
  // The Application outlives hints, so the event is cleared before the object goes.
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
  good->OnClick = TNotifyEvent(&FLog, &TEventLog::Click);
  FOrm->Show();
  // The quiet case goes first: once Bad has raised, its text would stay in LastExceptionText and
  // the check for empty could not hold.
  FWs.Click(quiet->Handle(), {5, 5});
  Pump();
  EXPECT_TRUE(Application()->LastExceptionText().empty());  // EAbort is silent
  // Both clicks are scripted before the one Pump, so Good's can be handled only if the loop goes
  // on after the exception from Bad.
  FWs.Click(bad->Handle(), {5, 5});
  FWs.Click(good->Handle(), {5, 5});
  Pump();
  EXPECT_EQ(U8(Application()->LastExceptionText()), "'x' is not a valid integer value");
  EXPECT_EQ(std::count(FLog.Lines.begin(), FLog.Lines.end(), "click Good"), 1);
}

}  // namespace
}  // namespace vcltest
