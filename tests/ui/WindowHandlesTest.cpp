/*
 * Drives windows, messages, timers, scroll bars, painting, the caret, keys and the pointer on a
 * headless window system, without a real screen. The tests put controls on the fixture's form, act
 * on them through the window functions or through FWs, and read the result from FLog, from FWs or
 * from the window itself. Posted messages wait until Pump runs the queue, while SendMessage
 * reaches the handler at once. Tests that compare the whole log pump and clear it first, because
 * showing the form makes the probes write paint entries.
 */
#include "ui/WindowHandles.h"

#include <gtest/gtest.h>

#include "VisualTestSupport.h"
#include "ui/StdCtrls.h"

namespace vcltest {
namespace {

using namespace vcl;

using WindowHandles = VisualTest;

TEST_F(WindowHandles, WithoutAWindowSystemAWindowCannotBeMade) {
  // A null system replaces the fixture's headless one for this scope. Making and naming the form
  // still works; the call to Handle() is what throws.
  TScopedWindowSystem none(nullptr);
  auto* form = new TForm(nullptr);
  form->SetName(u"Lonely");
  EXPECT_THROW(form->Handle(), EInvalidOperation);
  form->Free();
}

TEST_F(WindowHandles, AChildWithoutParentWindowIsRefusedByName) {
  // Built by hand because Probe() would set a parent. The form is only the owner here, which gives
  // no parent window but does free the control.
  auto* p = new TProbe(FOrm, &FLog);
  p->SetName(u"Orphan");
  try {
    p->Handle();
    FAIL() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(U8(e.Message()), "Control 'Orphan' has no parent window");
  }
}

TEST_F(WindowHandles, CreateParamsStyleBitsReachTheWindow) {
  auto* p = Probe(u"P", Bounds(10, 10, 50, 20));
  // Disabled before the form is shown, so the state has to arrive in the window's style.
  // WS_TABSTOP comes from SetTabStop(true) in the probe's constructor.
  p->SetEnabled(false);
  FOrm->Show();
  const Cardinal style = GetStyle(p->Handle());
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_TRUE(style & WS_TABSTOP);
  EXPECT_TRUE(style & WS_DISABLED);
  EXPECT_TRUE(style & WS_VISIBLE);
  EXPECT_FALSE(GetStyle(FOrm->Handle()) & WS_CHILD);
  EXPECT_EQ(GetParent(p->Handle()), FOrm->Handle());
  // The form's frame: client 300 x 200 inside 316 x 239.
  EXPECT_EQ(FOrm->ClientRect(), Rect(0, 0, 300, 200));
}

TEST_F(WindowHandles, RecreateGivesANewWindowAndKeepsTheFocus) {
  auto* p = Probe(u"P", Bounds(10, 10, 50, 20));
  FOrm->Show();
  p->SetFocus();
  const HWND before = p->Handle();
  // Set on the old window, so the caption read after RecreateWnd shows that the text was carried
  // over.
  p->SetText(u"kept");
  p->RecreateWnd();
  EXPECT_NE(p->Handle(), before);
  EXPECT_FALSE(IsWindow(before));
  EXPECT_TRUE(p->Focused());
  EXPECT_EQ(U8(FWs.WindowCaption(p->Handle())), "kept");
  // Destroying the parent's window takes the children's windows with it; they come back when needed.
  FOrm->DestroyHandle();
  // HandleAllocated only looks; asking for Handle() would make the window again and defeat the
  // check.
  EXPECT_FALSE(p->HandleAllocated());
}

TEST_F(WindowHandles, PostedMessagesArriveInOrderThroughTheQueue) {
  auto* p = Probe(u"P", Bounds(0, 0, 10, 10));
  FOrm->Show();
  Pump();
  FLog.Clear();
  PostMessage(p->Handle(), WM_USER + 1, 1, 0);
  PostMessage(p->Handle(), WM_USER + 1, 2, 0);
  EXPECT_TRUE(FLog.Lines.empty());
  // SendMessage bypasses the queue, so 3 is logged ahead of the waiting 1 and 2. 42 is the result
  // set by WMUser1.
  EXPECT_EQ(SendMessage(p->Handle(), WM_USER + 1, 3, 0), 42);
  Pump();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"user1 P 3", "user1 P 1", "user1 P 2"}));
  // Messages for a window that goes away are dropped with it.
  PostMessage(p->Handle(), WM_USER + 1, 4, 0);
  p->Free();
  FLog.Clear();
  Pump();
  EXPECT_TRUE(FLog.Lines.empty());
  // No window has this handle, so the post is refused instead of queued.
  EXPECT_FALSE(PostMessage(0x7FFFFFFF, WM_USER, 0, 0));
}

TEST_F(WindowHandles, TimersFireOnTheVirtualClockWhenNothingElseWaits) {
  auto* p = Probe(u"P", Bounds(0, 0, 10, 10));
  FOrm->Show();
  Pump();
  FLog.Clear();
  // Timer 7 has a period of 100: nothing may fire at 99, and the one further step makes it due.
  SetTimer(p->Handle(), 7, 100);
  FWs.Advance(99);
  Pump();
  EXPECT_TRUE(FLog.Lines.empty());
  FWs.Advance(1);
  Pump();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"timer P 7"}));
  // Late by several periods: one WM_TIMER, like a system timer.
  FWs.Advance(350);
  Pump();
  EXPECT_EQ(FLog.Lines.size(), 2u);
  // The clock stands at 450 after the start, and the next firing is a full 100 away. The period is
  // counted from the late firing; the old rhythm would give 500, only 50 away.
  EXPECT_EQ(NextTimerDue(), 100);
  EXPECT_TRUE(KillTimer(p->Handle(), 7));
  FWs.Advance(1000);
  Pump();
  EXPECT_EQ(FLog.Lines.size(), 2u);
  EXPECT_EQ(NextTimerDue(), -1);
}

TEST_F(WindowHandles, ScrollInfoKeepsThePositionInRangeAndShowsTheBar) {
  auto* p = Probe(u"P", Bounds(0, 0, 100, 100));
  FOrm->Show();
  const HWND h = p->Handle();
  EXPECT_EQ(p->ClientRect(), Rect(0, 0, 100, 100));
  struct Row {
    Integer min, max;
    Cardinal page;
    Integer pos, expectPos;
    bool barShown;
  };
  // The rows share one window, so each starts from the bar the row before left; the fourth must
  // take it away again. There the highest position is 9 - 10 + 1 = 0, which turns 3 into 0.
  const Row rows[] = {
      {0, 99, 10, 50, 50, true},   // inside
      {0, 99, 10, 95, 90, true},   // beyond max - page + 1
      {0, 99, 10, -5, 0, true},    // below min
      {0, 9, 10, 3, 0, false},     // the page holds everything: no bar
      {5, 5, 0, 9, 5, false},      // an empty range
  };
  for (const Row& r : rows) {
    TScrollInfo si;
    si.FMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = r.min;
    si.nMax = r.max;
    si.nPage = r.page;
    si.nPos = r.pos;
    // The return value is the position after clamping, not the one asked for: 95 comes back as 90.
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, si, true), r.expectPos) << r.pos;
    EXPECT_EQ(GetScrollPos(h, SB_VERT), r.expectPos);
    EXPECT_EQ((GetStyle(h) & WS_VSCROLL) != 0, r.barShown) << r.pos;
    // A visible bar takes its width from the client area, and hiding it gives the full 100 back.
    EXPECT_EQ(p->ClientRect().Width(), r.barShown ? 100 - GetSystemMetrics(SM_CXVSCROLL) : 100);
  }
}

TEST_F(WindowHandles, ClickingTheScrollBarSendsScrollRequests) {
  auto* p = Probe(u"P", Bounds(0, 0, 100, 100));
  FOrm->Show();
  TScrollInfo si;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 0;
  SetScrollInfo(p->Handle(), SB_VERT, si, true);
  Pump();
  FLog.Clear();
  // The bar lies right of the client area (client coordinates 83..100); arrows 17 pixels high.
  FWs.Click(p->Handle(), {90, 5});
  FWs.Click(p->Handle(), {90, 95});
  // Below the thumb, which is at the top for position 0, but above the lower arrow, which starts
  // at 83: a page request.
  FWs.Click(p->Handle(), {90, 80});
  Pump();
  // Each click logs its request and then 8, the end of scrolling. The requests are 0 for line up,
  // 1 for line down and 3 for page down.
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"vscroll P 0", "vscroll P 8", "vscroll P 1", "vscroll P 8",
                                                 "vscroll P 3", "vscroll P 8"}));
}

TEST_F(WindowHandles, ScrollWindowExMovesPixelsAndInvalidatesTheUncoveredStrip) {
  auto* p = Probe(u"P", Bounds(0, 0, 40, 40));
  p->SetColor(clWhite);
  FOrm->Show();
  Pump();
  // A red line at y = 10 across the probe, painted outside the paint cycle on its surface.
  {
    // The probe sits at 0, 0 of the form, so its coordinates serve for the form's surface too.
    // Writing here leaves no update region that a later Pump would paint over.
    TPixelBuffer& surface = const_cast<TPixelBuffer&>(*FWs.Surface(FOrm->Handle()));
    for (Integer x = 0; x < 40; ++x) {
      uint8_t* px = &surface.Pixels[(static_cast<size_t>(10) * surface.Width + x) * 4];
      px[0] = 0xFF;
      px[1] = px[2] = 0;
    }
  }
  // The surface stores red as its first byte, and PixelAt returns it in the lowest byte, so red
  // reads 0x0000FF.
  ASSERT_EQ(FWs.PixelAt(p->Handle(), {5, 10}), 0x0000FFu);
  TRect update;
  // Moving up by 4 takes the line from y = 10 to 6 and uncovers rows 36 to 39, the strip reported
  // as the update rectangle.
  ScrollWindowEx(p->Handle(), 0, -4, nullptr, nullptr, &update, SW_INVALIDATE);
  EXPECT_EQ(FWs.PixelAt(p->Handle(), {5, 6}), 0x0000FFu);
  EXPECT_EQ(update, Rect(0, 36, 40, 40));
  EXPECT_EQ(GetUpdateRect(p->Handle()), Rect(0, 36, 40, 40));
  p->Paints = 0;
  Pump();
  EXPECT_EQ(p->Paints, 1);
  EXPECT_TRUE(GetUpdateRect(p->Handle()).IsEmpty());
}

TEST_F(WindowHandles, InvalidationIsPaintedOnceParentsBeforeChildrenAndUpdatePaintsAtOnce) {
  auto* a = Probe(u"A", Bounds(0, 0, 50, 50));
  auto* b = Probe(u"B", Bounds(60, 0, 50, 50));
  auto* inner = Probe(u"Inner", Bounds(5, 5, 20, 20), a);
  a->SetControlStyle(a->ControlStyle() | csAcceptsControls);
  FOrm->Show();
  Pump();
  FLog.Clear();
  inner->Invalidate();
  b->Invalidate();
  a->Invalidate();
  b->Invalidate();
  EXPECT_TRUE(FLog.Lines.empty());
  Pump();
  // The order follows the window tree, not the Invalidate calls, which began with Inner. B was
  // invalidated twice and is painted once.
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"paint A", "paint Inner", "paint B"}));
  FLog.Clear();
  b->Invalidate();
  b->Update();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"paint B"}));
  FLog.Clear();
  // Update has already used up B's invalid region, so the queue has nothing left to paint.
  Pump();
  EXPECT_TRUE(FLog.Lines.empty());
}

TEST_F(WindowHandles, SetRedrawHoldsPaintingBackUntilItIsOnAgain) {
  auto* p = Probe(u"P", Bounds(0, 0, 50, 20));
  FOrm->Show();
  Pump();
  FLog.Clear();
  p->Perform(WM_SETREDRAW, 0);
  p->Invalidate();
  Pump();
  EXPECT_TRUE(FLog.Lines.empty());
  // Invalid areas are still collected while redraw is off; only the painting is withheld.
  EXPECT_FALSE(GetUpdateRect(p->Handle()).IsEmpty());
  p->Perform(WM_SETREDRAW, 1);
  p->Invalidate();
  Pump();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"paint P"}));
}

TEST_F(WindowHandles, TextMessagesReachTheControlsText) {
  auto* p = Probe(u"P", Bounds(0, 0, 50, 20));
  FOrm->Show();
  const String text = u"Kůň";
  EXPECT_EQ(SendMessage(p->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())), 1);
  EXPECT_EQ(U8(p->Text()), "Kůň");
  EXPECT_EQ(U8(FWs.WindowCaption(p->Handle())), "Kůň");
  // The length counts UTF-16 units, 3 here, not the 5 bytes of the UTF-8 form.
  EXPECT_EQ(SendMessage(p->Handle(), WM_GETTEXTLENGTH, 0, 0), 3);
  Char buffer[3] = {u'x', u'x', u'x'};
  // The size of 3 includes the terminator, so two characters fit. The buffer starts full of x, so
  // String(buffer) ends properly only if the terminator was written.
  EXPECT_EQ(SendMessage(p->Handle(), WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), 2);
  EXPECT_EQ(String(buffer), u"Ků");
}

TEST_F(WindowHandles, CaretFollowsCreateShowHideAndDestroy) {
  auto* p = Probe(u"P", Bounds(0, 0, 50, 20));
  FOrm->Show();
  EXPECT_TRUE(CreateCaret(p->Handle(), 1, 13));
  // A new caret starts hidden and needs a ShowCaret of its own.
  EXPECT_FALSE(CaretVisible());
  SetCaretPos(4, 2);
  ShowCaret(p->Handle());
  EXPECT_TRUE(CaretVisible());
  // Position 4, 2 plus the size 1 x 13 gives the right and bottom edges 5 and 15.
  EXPECT_EQ(FWs.CaretRect(), Rect(4, 2, 5, 15));
  EXPECT_TRUE(FWs.CaretShown());
  HideCaret(p->Handle());
  HideCaret(p->Handle());
  ShowCaret(p->Handle());
  EXPECT_FALSE(CaretVisible());  // shown once for two hides
  ShowCaret(p->Handle());
  EXPECT_TRUE(CaretVisible());
  // The caret belongs to the probe's window and must go with it, though it is visible at this
  // point.
  p->Free();
  EXPECT_EQ(CaretOwner(), 0u);
  EXPECT_FALSE(FWs.CaretShown());
}

TEST_F(WindowHandles, APeekForOneWindowTakesOnlyItsMessagesInTheRangeAndNoTimer) {
  auto* a = Probe(u"A", Bounds(0, 0, 10, 10));
  auto* b = Probe(u"B", Bounds(20, 0, 10, 10));
  FOrm->Show();
  Pump();
  SetTimer(a->Handle(), 1, 10);
  // The timer is now 40 overdue and stays so during every peek below.
  FWs.Advance(50);
  PostMessage(b->Handle(), WM_USER + 1, 1, 0);
  PostMessage(a->Handle(), WM_KEYDOWN, VK_SPACE, 0);
  PostMessage(a->Handle(), WM_USER + 1, 2, 0);
  TMsg msg;
  // The range skips A's key message although it was posted earlier, and false leaves the match in
  // the queue.
  ASSERT_TRUE(PeekMessage(msg, a->Handle(), WM_USER, WM_USER + 10, false));
  EXPECT_EQ(msg.wParam, 2u);
  EXPECT_EQ(QueuedMessageCount(), 3u);  // not removed
  // A range of 0, 0 means no filter, so A's messages now come oldest first, the key before the
  // user message.
  ASSERT_TRUE(PeekMessage(msg, a->Handle(), 0, 0, true));
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  ASSERT_TRUE(PeekMessage(msg, a->Handle(), 0, 0, true));
  EXPECT_EQ(msg.message, static_cast<Cardinal>(WM_USER + 1));
  EXPECT_FALSE(PeekMessage(msg, a->Handle(), 0, 0, true));  // the due timer is not a queued message
  EXPECT_EQ(QueuedMessageCount(), 1u);                      // B's message stays
  KillTimer(a->Handle(), 1);
}

TEST_F(WindowHandles, KeyStateFollowsTheKeysAndButtonsHeld) {
  auto* p = Probe(u"P", Bounds(0, 0, 50, 50));
  FOrm->Show();
  p->SetFocus();
  Pump();
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  FWs.KeyDown(VK_SHIFT, ssShift);
  FWs.KeyDown('A', ssShift);
  Pump();
  // A negative state means the key is down; 0 means it is up.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState('A'), 0);
  EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
  FWs.KeyUp('A', ssShift);
  FWs.KeyUp(VK_SHIFT, 0);
  Pump();
  EXPECT_EQ(GetKeyState('A'), 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  FWs.MouseDown(p->Handle(), {5, 5});
  Pump();
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
  FWs.MouseUp(p->Handle(), {5, 5});
  Pump();
  EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);
  // Codes outside the key table must read as not held.
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(0x1000), 0);
}

TEST_F(WindowHandles, APressWithModifiersLetsThemGoAfterwards) {
  auto* edit = new TEdit(FOrm);
  edit->SetParent(FOrm);
  FOrm->Show();
  edit->SetFocus();
  Pump();
  for (const TShiftState shift : {TShiftState(ssAlt), TShiftState(ssCtrl | ssShift), TShiftState(ssAlt | ssCtrl)}) {
    SCOPED_TRACE(static_cast<int>(shift));
    FWs.PressKey('Q', shift);
    Pump();
    EXPECT_EQ(GetKeyState(VK_MENU), 0);
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    // Letters typed next are text, not accelerators of a held Alt.
    edit->SetText(u"");
    FWs.TypeText(u"ab");
    Pump();
    // The text was emptied after the key press, so exactly these two letters must arrive.
    EXPECT_EQ(edit->Text(), u"ab");
  }
}

/// Shows the horizontal split over its left half (answering WM_SETCURSOR), the arrow elsewhere.
class TSplitProbe : public TCustomControl {
  VCL_CLASS(TSplitProbe, TCustomControl)
  VCL_MESSAGE_HANDLERS(TSplitProbe, TCustomControl, {WM_SETCURSOR, &TSplitProbe::WMSetCursor})
 public:
  using TCustomControl::TCustomControl;
  int Asked = 0;
  // Low word: the hit-test code; high word: the mouse message that led to the question.
  LPARAM Last = 0;

 private:
  void WMSetCursor(TMessage& M) {
    ++Asked;
    Last = M.LParam;
    if (ScreenToClient(GetCursorPos()).X < Width() / 2) {
      SetWindowCursor(Handle(), crHSplit);
      // A result of 1 says the pointer has been chosen; otherwise the inherited handler decides.
      M.Result = 1;
      return;
    }
    Inherited<TCustomControl>(M);
  }
};

TEST_F(WindowHandles, TheWindowUnderTheMouseChoosesItsPointerUnlessAnotherHoldsTheCapture) {
  auto* split = new TSplitProbe(FOrm);
  split->SetBounds(0, 0, 100, 40);
  split->SetParent(FOrm);
  auto* other = Probe(u"Other", Bounds(0, 60, 100, 40));
  FOrm->Show();
  Pump();
  const HWND h = split->Handle();
  FWs.MouseMove(h, {10, 10});
  Pump();
  EXPECT_EQ(FWs.WindowCursor(h), crHSplit);
  EXPECT_EQ(split->Last, MakeLParam(HTCLIENT, WM_MOUSEMOVE));
  FWs.MouseMove(h, {80, 10});
  Pump();
  EXPECT_EQ(FWs.WindowCursor(h), 0) << "not answered: the arrow";
  FWs.MouseMove(other->Handle(), {10, 10});
  Pump();
  EXPECT_EQ(FWs.WindowCursor(other->Handle()), 0);
  // While a window holds the capture nobody is asked: the pointer stays.
  FWs.MouseMove(h, {10, 10});
  Pump();
  const int asked = split->Asked;
  SetCapture(other->Handle());
  FWs.MouseMove(h, {80, 10});
  Pump();
  EXPECT_EQ(split->Asked, asked);
  // At x = 80 the probe would have given up the split pointer, so its presence shows that it was
  // not asked.
  EXPECT_EQ(FWs.WindowCursor(h), crHSplit);
  ReleaseCapture();
}

}  // namespace
}  // namespace vcltest
