/*
 * Checks size limits as plain values first, then the behaviour of controls on a simulated window
 * system: message dispatch, mouse input, alignment, painting and settings inherited from the
 * parent. Most mouse tests follow one path: create probes on FOrm, show it and pump the messages,
 * clear the log, send input through FWs, pump again and compare the lines in FLog. Clearing after
 * the first pump matters, as it keeps whatever showing the form logged out of the comparison.
 */
#include "ui/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "VisualTestSupport.h"
#include "base/Exceptions.h"

namespace {

// A snapshot of the four limits, so one comparison covers them all. A maximum of 0 means no limit.
struct Sizes {
  vcl::Integer minW, minH, maxW, maxH;
  bool operator==(const Sizes&) const = default;
};

Sizes Of(const vcl::TSizeConstraints& AC) { return {AC.MinWidth(), AC.MinHeight(), AC.MaxWidth(), AC.MaxHeight()}; }

// The setters correct each other, so the result depends on their order: the limit set last wins
// and drags its opposite along. Each row therefore starts from fresh constraints and applies its
// steps in sequence.
TEST(Controls, SizeConstraintsKeepMinimumAndMaximumInOrder) {
  enum Op { MinW, MinH, MaxW, MaxH };
  struct Step {
    Op op;
    vcl::Integer value;
  };
  struct Row {
    const char* what;
    std::vector<Step> steps;
    Sizes expected;
  };
  // In the third row a maximum width of 500 is followed by a minimum of 900, which lifts the
  // maximum to 900. In the fourth, a maximum of 400 after a minimum of 900 pulls the minimum down
  // to 400. In the last, 0 removes the maximum and must not pull the minimum to 0.
  const Row rows[] = {
      {"unconstrained", {}, {0, 0, 0, 0}},
      {"minimum without maximum", {{MinW, 900}, {MinH, 550}}, {900, 550, 0, 0}},
      {"minimum raises a smaller maximum", {{MaxW, 500}, {MinW, 900}, {MaxH, 100}, {MinH, 300}}, {900, 300, 900, 300}},
      {"maximum lowers a larger minimum", {{MinW, 900}, {MaxW, 400}, {MinH, 550}, {MaxH, 550}}, {400, 550, 400, 550}},
      {"maximum 0 lifts the limit only", {{MinW, 900}, {MaxW, 1000}, {MaxW, 0}}, {900, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    vcl::TSizeConstraints c;
    for (const Step& s : row.steps) {
      switch (s.op) {
        case MinW: c.SetMinWidth(s.value); break;
        case MinH: c.SetMinHeight(s.value); break;
        case MaxW: c.SetMaxWidth(s.value); break;
        case MaxH: c.SetMaxHeight(s.value); break;
      }
    }
    EXPECT_EQ(Of(c), row.expected) << row.what;
  }
}

TEST(Controls, NegativeSizeIsARangeErrorAndChangesNothing) {
  vcl::TSizeConstraints c;
  // Two limits are set beforehand, so the final check would show a setter that stored its value or
  // adjusted the opposite limit before throwing.
  c.SetMinWidth(10);
  c.SetMaxHeight(20);
  EXPECT_THROW(c.SetMinWidth(-1), vcl::ERangeError);
  EXPECT_THROW(c.SetMinHeight(-1), vcl::ERangeError);
  EXPECT_THROW(c.SetMaxWidth(-5), vcl::ERangeError);
  EXPECT_THROW(c.SetMaxHeight(-20), vcl::ERangeError);
  EXPECT_EQ(Of(c), (Sizes{10, 0, 0, 20}));
}

}  // namespace

// ---- The control model ----------------------------------------------------------------------------

namespace vcltest {
namespace {

using namespace vcl;

using ControlModel = VisualTest;

/// A probe whose subclass answers WM_USER + 1 first and calls the inherited handler.
class TDerivedProbe : public TProbe {
  // The table takes only these two message numbers; others, such as WM_USER + 3 in the test below,
  // go on to the inherited handlers.
  VCL_CLASS(TDerivedProbe, TProbe)
  VCL_MESSAGE_HANDLERS(TDerivedProbe, TProbe, {WM_USER + 1, &TDerivedProbe::WMUser1Again},
                       {WM_USER + 2, &TDerivedProbe::WMUser2})
 public:
  using TProbe::TProbe;

 protected:
  // Notes its line before the inherited call, which puts it first in the log. The inherited
  // handler sets the result to 42, and the addition afterwards makes it 43.
  void WMUser1Again(TMessage& M) {
    Note("derived first");
    Inherited<TProbe>(M);
    M.Result += 1;
  }
  // No handler above: the inherited call reaches DefaultHandler.
  void WMUser2(TMessage& M) {
    // The result is assigned after this call, so nothing the default handling stores there can
    // replace the 7.
    Inherited<TProbe>(M);
    M.Result = 7;
  }
};

// With the ratio 3/2 the box's 5, 7, 101, 41 become 7.5, 10.5, 151.5, 61.5 and round to 8, 11,
// 152, 62. The child's 3, 1, 20, 11 become 5, 2, 30, 17. Position and size are rounded separately.
TEST_F(ControlModel, ScaleByScalesBoundsOwnFontsAndChildControlsRoundingHalvesAway) {
  auto* box = new TProbe(FOrm);
  box->SetParent(FOrm);
  box->SetBounds(5, 7, 101, 41);
  auto* inner = new TProbe(FOrm);
  inner->SetParent(box);
  inner->SetBounds(3, 1, 20, 11);
  // Changing the font ends its tie to the parent's, so ScaleBy has to scale it: -13 * 3 / 2 =
  // -19.5, giving -20.
  inner->Font()->SetHeight(-13);  // its own font
  ASSERT_FALSE(inner->ParentFont());
  const Integer formFont = FOrm->Font()->Height();
  ASSERT_TRUE(box->ParentFont());
  box->ScaleBy(3, 2);
  EXPECT_EQ(box->BoundsRect(), Bounds(8, 11, 152, 62));
  EXPECT_EQ(inner->BoundsRect(), Bounds(5, 2, 30, 17));
  EXPECT_EQ(inner->Font()->Height(), -20) << "-19.5 rounded away from zero";
  EXPECT_EQ(box->Font()->Height(), formFont) << "a font that follows the parent's is not scaled";
  // A zero divisor or an identity ratio changes nothing.
  box->ScaleBy(5, 0);
  box->ScaleBy(7, 7);
  EXPECT_EQ(box->BoundsRect(), Bounds(8, 11, 152, 62));
  EXPECT_EQ(inner->Font()->Height(), -20);
}

TEST_F(ControlModel, MessagesAreDispatchedByNumberMostDerivedFirst) {
  auto* p = new TDerivedProbe(FOrm, &FLog);
  p->SetName(u"D");
  // 42 from the inherited handler plus the 1 added by the derived one.
  EXPECT_EQ(p->Perform(WM_USER + 1, 5), 43);
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"derived first", "user1 D 5"}));
  EXPECT_EQ(p->Perform(WM_USER + 2), 7);
  // No class in the chain handles this number, so the result stays 0.
  EXPECT_EQ(p->Perform(WM_USER + 3), 0);
}

TEST_F(ControlModel, WindowProcCanBeReplacedAndChained) {
  struct Hook : TObject {
    TControl* control;
    // The procedure in force before the hook. Proc must call it, or the message would stop at the
    // hook and the result 42 would not come back.
    TWndMethod old;
    std::vector<std::string>* log;
    void Proc(TMessage& M) {
      if (M.Msg == WM_USER + 1) log->push_back("hooked");
      old(M);
    }
  } hook;
  auto* p = Probe(u"P", Bounds(0, 0, 10, 10));
  hook.control = p;
  hook.old = p->WindowProc;
  hook.log = &FLog.Lines;
  p->WindowProc = TWndMethod(&hook, &Hook::Proc);
  EXPECT_EQ(p->Perform(WM_USER + 1, 1), 42);
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"hooked", "user1 P 1"}));
  // The hook is a local object while the probe belongs to the form and lives longer, so the old
  // procedure goes back before the hook is gone.
  p->WindowProc = hook.old;
}

TEST_F(ControlModel, AClickIsDownUpOnTheControlAndADoubleClickNeedsTimeAndPlace) {
  auto* p = Probe(u"P", Bounds(10, 10, 50, 30));
  p->OnMouseDown = TMouseEvent(&FLog, &TEventLog::MouseDown);
  p->OnMouseUp = TMouseEvent(&FLog, &TEventLog::MouseUp);
  p->OnClick = TNotifyEvent(&FLog, &TEventLog::Click);
  p->OnDblClick = TNotifyEvent(&FLog, &TEventLog::DblClick);
  FOrm->Show();
  Pump();
  FLog.Clear();
  // The expected order shows that OnClick fires during the release, before OnMouseUp. On the
  // second press OnDblClick comes before OnMouseDown, and the second release gives no further
  // click.
  FWs.DoubleClick(p->Handle(), {4, 6});
  Pump();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"down P 0 4,6", "click P", "up P 0 4,6", "dblclick P",
                                                 "down P 0 4,6 double", "up P 0 4,6"}));
  // Too slow, or too far apart: two single clicks.
  FLog.Clear();
  FWs.Click(p->Handle(), {4, 6});
  // Long enough that the second click no longer pairs with the first. The third follows after only
  // 10, but 16 pixels to the right, so the distance rules it out.
  FWs.Wait(600);
  FWs.Click(p->Handle(), {4, 6});
  FWs.Wait(10);
  FWs.Click(p->Handle(), {20, 6});
  Pump();
  EXPECT_EQ(std::count(FLog.Lines.begin(), FLog.Lines.end(), "click P"), 3);
  EXPECT_EQ(std::count(FLog.Lines.begin(), FLog.Lines.end(), "dblclick P"), 0);
}

TEST_F(ControlModel, ThePressedControlKeepsTheMouseAndClicksOnlyWhenReleasedOverIt) {
  auto* a = Probe(u"A", Bounds(10, 10, 50, 30));
  auto* b = Probe(u"B", Bounds(100, 10, 50, 30));
  a->OnMouseUp = TMouseEvent(&FLog, &TEventLog::MouseUp);
  // B listens as well, so a release delivered to the wrong control would appear in the log.
  b->OnMouseUp = TMouseEvent(&FLog, &TEventLog::MouseUp);
  a->OnClick = TNotifyEvent(&FLog, &TEventLog::Click);
  FOrm->Show();
  Pump();
  FLog.Clear();
  FWs.MouseDown(a->Handle(), {5, 5});
  FWs.MouseMove(b->Handle(), {5, 5});
  FWs.MouseUp(b->Handle(), {5, 5});
  Pump();
  // Released over B: A gets the release (in its own coordinates), no click.
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"up A 0 95,5"}));
  // The release also has to give up the capture, or later mouse input would still go to A.
  EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(ControlModel, GraphicChildrenGetTheMouseOfTheirParentWindowAndEnterLeave) {
  auto* s = new TSwatch(FOrm);
  s->SetName(u"S");
  s->SetBounds(20, 20, 40, 40);
  s->SetParent(FOrm);
  s->OnMouseDown = TMouseEvent(&FLog, &TEventLog::MouseDown);
  s->OnMouseEnter = TNotifyEvent(&FLog, &TEventLog::MouseEnter);
  s->OnMouseLeave = TNotifyEvent(&FLog, &TEventLog::MouseLeave);
  s->OnClick = TNotifyEvent(&FLog, &TEventLog::Click);
  FOrm->Show();
  Pump();
  FLog.Clear();
  // A graphic control has no window of its own, so input goes to the form's window in the form's
  // coordinates. The point 25,25 less the swatch's corner 20,20 is the 5,5 in the log.
  FWs.MouseMove(FOrm->Handle(), {25, 25});
  FWs.MouseDown(FOrm->Handle(), {25, 25});
  FWs.MouseMove(FOrm->Handle(), {200, 150});  // captured: still S's
  FWs.MouseUp(FOrm->Handle(), {30, 30});
  // The capture has ended with the release, so this move is the one that brings "mouseleave". The
  // same move during the press gave none.
  FWs.MouseMove(FOrm->Handle(), {200, 150});
  Pump();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"mouseenter S", "down S 0 5,5", "click S", "mouseleave S"}));
  EXPECT_EQ(Application()->MouseControl(), FOrm);
  // Out of the window and back onto the swatch.
  FLog.Clear();
  FWs.MouseMove(FOrm->Handle(), {25, 25});
  // No other control takes over here, so the leave has to come from the window losing the mouse,
  // and MouseControl ends as null.
  FWs.MouseLeave(FOrm->Handle());
  Pump();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"mouseenter S", "mouseleave S"}));
  EXPECT_EQ(Application()->MouseControl(), nullptr);
}

TEST_F(ControlModel, AlignedChildrenShareTheClientAreaAndFollowItsSize) {
  auto* top = Probe(u"Top", Bounds(0, 0, 10, 30));
  auto* bottom = Probe(u"Bottom", Bounds(0, 0, 10, 20));
  auto* left = Probe(u"Left", Bounds(0, 0, 40, 10));
  auto* client = Probe(u"Client", Bounds(0, 0, 10, 10));
  auto* fixed = Probe(u"Fixed", Bounds(250, 150, 40, 40));
  top->SetAlign(alTop);
  bottom->SetAlign(alBottom);
  left->SetAlign(alLeft);
  client->SetAlign(alClient);
  // Anchored right and bottom without left and top: the control keeps its size and its distance
  // from the far corner. When the client area grows by 100 each way, it moves from 250,150 to
  // 350,250.
  fixed->SetAnchors(akRight | akBottom);
  FOrm->Show();
  struct Row {
    TControl* c;
    TRect expected;
  };
  auto check = [&](std::initializer_list<Row> ARows) {
    for (const Row& r : ARows) EXPECT_EQ(r.c->BoundsRect(), r.expected) << U8(r.c->Name());
  };
  // In a client area of 300 x 200, top and bottom take the full width first, left gets the height
  // between them (30 to 180), and the client control the rest.
  check({{top, Rect(0, 0, 300, 30)},
         {bottom, Rect(0, 180, 300, 200)},
         {left, Rect(0, 30, 40, 180)},
         {client, Rect(40, 30, 300, 180)},
         {fixed, Rect(250, 150, 290, 190)}});
  FOrm->SetBounds(100, 100, 416, 339);  // client 400 x 300
  check({{top, Rect(0, 0, 400, 30)},
         {bottom, Rect(0, 280, 400, 300)},
         {left, Rect(0, 30, 40, 280)},
         {client, Rect(40, 30, 400, 280)},
         {fixed, Rect(350, 250, 390, 290)}});
  // A hidden control gives its room back.
  top->SetVisible(false);
  // Only the top edge moves, from 30 to 0; the bottom and left controls still hold their room.
  EXPECT_EQ(client->BoundsRect(), Rect(40, 0, 400, 280));
}

TEST_F(ControlModel, APlainDeleteTakesTheWindowsAndChildrenAlong) {
  auto* box = new TProbe(nullptr, &FLog);  // no owner: only its parent frees it
  box->SetName(u"Box");
  // Lets the probe act as a parent for inner.
  box->SetControlStyle(box->ControlStyle() | csAcceptsControls);
  box->SetBounds(0, 0, 100, 100);
  box->SetParent(FOrm);
  auto* inner = new TProbe(nullptr, &FLog);
  inner->SetBounds(5, 5, 20, 20);
  inner->SetParent(box);
  inner->SetAlign(alClient);
  FOrm->Show();
  // The handles are fetched before the delete, since the controls cannot be asked for them
  // afterwards.
  const HWND boxWindow = box->Handle(), innerWindow = inner->Handle();
  delete box;
  EXPECT_FALSE(IsWindow(boxWindow));
  EXPECT_FALSE(IsWindow(innerWindow));
  // The box has taken itself off the form's list, so the form will not try to free it a second
  // time.
  EXPECT_EQ(FOrm->ControlCount(), 0);
  Pump();
}

TEST_F(ControlModel, ConstraintsHoldWhenSizing) {
  auto* p = Probe(u"P", Bounds(0, 0, 50, 50));
  p->Constraints()->SetMinWidth(30);
  p->Constraints()->SetMaxHeight(40);
  // Each direction breaks one limit: the width 10 is raised to the minimum 30, the height 100 cut
  // to the maximum 40.
  p->SetBounds(0, 0, 10, 100);
  EXPECT_EQ(p->BoundsRect(), Rect(0, 0, 30, 40));
}

TEST_F(ControlModel, ParentsPaintUnderTheirGraphicChildrenInZOrder) {
  FOrm->SetColor(clWhite);
  auto* back = new TSwatch(FOrm);
  back->SetName(u"Back");
  back->SetBounds(10, 10, 40, 40);
  back->SetColor(clRed);
  back->SetParent(FOrm);
  back->Log = &FLog;
  // The swatches overlap from 30 to 50 both ways, so the pixel at 35,35 shows which was painted
  // last. The one at 15,15 belongs to Back alone, and 5,5 to the bare form.
  auto* front = new TSwatch(FOrm);
  front->SetName(u"Front");
  front->SetBounds(30, 30, 40, 40);
  front->SetColor(clBlue);
  front->SetParent(FOrm);
  front->Log = &FLog;
  FOrm->Show();
  Pump();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"paint Back", "paint Front"}));
  EXPECT_EQ(FWs.PixelAt(FOrm->Handle(), {35, 35}), static_cast<TColorRef>(clBlue));
  EXPECT_EQ(FWs.PixelAt(FOrm->Handle(), {15, 15}), static_cast<TColorRef>(clRed));
  EXPECT_EQ(FWs.PixelAt(FOrm->Handle(), {5, 5}), static_cast<TColorRef>(clWhite));
  back->BringToFront();
  // The reordering is painted only in the Pump below, so clearing here leaves just the new paint
  // order in the log.
  FLog.Clear();
  Pump();
  EXPECT_EQ(FLog.Lines, (std::vector<std::string>{"paint Front", "paint Back"}));
  EXPECT_EQ(FWs.PixelAt(FOrm->Handle(), {35, 35}), static_cast<TColorRef>(clRed));
  // The form erased its background first, painted nothing itself, then the swatches.
  const auto& log = FWs.PaintLog();
  ASSERT_FALSE(log.empty());
  // rfind with position 0 looks for the prefix only at the start of the entry.
  EXPECT_EQ(U8(log.front()).rfind("Form: FillRect", 0), 0u) << U8(log.front());
}

TEST_F(ControlModel, FontAndColourFollowTheParentUntilSetOwn) {
  auto* box = Probe(u"Box", Bounds(0, 0, 100, 100));
  box->SetControlStyle(box->ControlStyle() | csAcceptsControls);
  auto* p = Probe(u"P", Bounds(0, 0, 10, 10), box);
  FOrm->Font()->SetSize(12);
  EXPECT_EQ(box->Font()->Size(), 12);
  EXPECT_EQ(p->Font()->Size(), 12);
  // Touching one attribute gives the control its own font as a whole: the size stays at 12 when
  // the form's later changes to 14.
  p->Font()->SetStyle(fsBold);
  EXPECT_FALSE(p->ParentFont());
  FOrm->Font()->SetSize(14);
  EXPECT_EQ(box->Font()->Size(), 14);
  EXPECT_EQ(p->Font()->Size(), 12);
  FOrm->SetColor(clYellow);
  // Each setting has its own link to the parent: the font is now the control's own, yet the colour
  // still follows.
  EXPECT_EQ(p->Color(), clYellow);
  EXPECT_TRUE(p->ParentColor());
  // Hints follow the same way.
  FOrm->SetShowHint(true);
  EXPECT_TRUE(p->ShowHint());
  box->SetShowHint(false);
  EXPECT_FALSE(p->ShowHint());
  // Switched off and on again so that the form really sends a change. It stops at the box, and p,
  // which still follows the box, stays false.
  FOrm->SetShowHint(false);
  FOrm->SetShowHint(true);
  EXPECT_FALSE(p->ShowHint());  // the box has its own setting now
}

}  // namespace
}  // namespace vcltest
