// Bevels, splitters and timers of the visual layer.
#include <gtest/gtest.h>

#include "VisualTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/StdButtons.h"
#include "ui/StdCtrls.h"

namespace {

using vcl::Integer;

class ExtCtrlsTest : public vcltest::VisualTest {};

TEST_F(ExtCtrlsTest, ALoweredBoxIsDarkAtTheTopLeftAndLightAtTheBottomRight) {
  auto* bevel = new vcl::TBevel(FOrm);
  bevel->SetBounds(20, 20, 40, 30);
  bevel->SetParent(FOrm);
  FOrm->Show();
  Pump();
  const vcl::HWND h = FOrm->Handle();
  // Positions are counted from the bevel's own corner and shifted by 20, because the pixel is read
  // through the form's window. A box of 40 by 30 ends at column 39 and row 29, which is where the
  // light edges are looked for.
  const auto at = [&](Integer AX, Integer AY) { return FWs.PixelAt(h, {20 + AX, 20 + AY}); };
  const vcl::TColorRef shadow = vcl::ColorToRGB(vcl::clBtnShadow), light = vcl::ColorToRGB(vcl::clBtnHighlight);
  EXPECT_EQ(at(0, 10), shadow);
  EXPECT_EQ(at(10, 0), shadow);
  EXPECT_EQ(at(39, 10), light);
  EXPECT_EQ(at(10, 29), light);
  bevel->SetStyle(vcl::bsRaised);
  Pump();
  EXPECT_EQ(at(0, 10), light);
  EXPECT_EQ(at(39, 10), shadow);
  // A spacer draws no edges, so the pixel that was light a moment ago has to show the form's own
  // colour.
  bevel->SetShape(vcl::bsSpacer);
  Pump();
  EXPECT_EQ(at(0, 10), vcl::ColorToRGB(FOrm->Color()));
}

TEST_F(ExtCtrlsTest, DraggingASplitterResizesTheControlBeforeIt) {
  auto* left = new vcl::TPanel(FOrm);
  left->SetParent(FOrm);
  left->SetAlign(vcl::alLeft);
  left->SetWidth(100);
  auto* splitter = new vcl::TSplitter(FOrm);
  splitter->SetParent(FOrm);
  splitter->SetLeft(150);  // aligned right after the panel
  auto* client = new vcl::TPanel(FOrm);
  client->SetParent(FOrm);
  client->SetAlign(vcl::alClient);
  FOrm->Show();
  Pump();
  ASSERT_EQ(splitter->Left(), 100);
  EXPECT_EQ(splitter->ResizeControl(), left);
  int moved = 0;
  struct TCounter : vcl::TObject {
    int* N;
    void Moved(vcl::TObject*) { ++*N; }
  } counter;
  counter.N = &moved;
  splitter->OnMoved = {&counter, &TCounter::Moved};
  const vcl::HWND h = FOrm->Handle();
  // The splitter stands at 100, so it is gripped one pixel in. The release at 161 lies 60 pixels
  // further, which takes the panel from 100 to 160. Two moves and one release still make a single
  // OnMoved.
  FWs.MouseDown(h, {101, 50});
  FWs.MouseMove(h, {141, 50}, vcl::ssLeft);
  FWs.MouseMove(h, {161, 50}, vcl::ssLeft);
  FWs.MouseUp(h, {161, 50});
  Pump();
  EXPECT_EQ(left->Width(), 160);
  EXPECT_EQ(splitter->Left(), 160);
  EXPECT_EQ(moved, 1);
  // Never beyond the client control's minimum, and snapped away below half the minimum.
  FWs.MouseDown(h, {161, 50});
  FWs.MouseMove(h, {400, 50}, vcl::ssLeft);
  FWs.MouseUp(h, {400, 50});
  Pump();
  EXPECT_EQ(left->Width(), FOrm->ClientWidth() - splitter->Width() - splitter->MinSize());
  // The splitter has moved since the last press, so the grip is taken from its present Left.
  const Integer x = splitter->Left() + 1;
  FWs.MouseDown(h, {x, 50});
  // Gripped one pixel in and released at 5, the splitter would leave a panel 4 pixels wide; the
  // expected width is 0.
  FWs.MouseMove(h, {5, 50}, vcl::ssLeft);
  FWs.MouseUp(h, {5, 50});
  Pump();
  EXPECT_EQ(left->Width(), 0);
}

// The buttons of a radio group are made anew when its items change; the user working in the group
// with the keys keeps the focus there: on the new checked button, or the group when none is checked,
// and the arrow keys go on choosing.
TEST_F(ExtCtrlsTest, NewItemsKeepTheFocusInTheRadioGroup) {
  struct TCase {
    const char* What;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*Change)(vcl::TRadioGroup*);
    Integer Checked;  // afterwards; -1: none, the group itself has the focus
  };
  const TCase cases[] = {
      {"an item added", [](vcl::TRadioGroup* AG) { AG->Items()->Add(u"Čtvrtletně"); }, 1},
      {"a new list assigned",
       [](vcl::TRadioGroup* AG) {
         // The list is local and gone by the time the checks run.
         vcl::TStringList list;
         list.Add(u"Ano");
         list.Add(u"Ne");
         list.Add(u"Možná");
         AG->SetItems(list);
       },
       1},
      {"the items cleared", [](vcl::TRadioGroup* AG) { AG->Items()->Clear(); }, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto* edit = new vcl::TEdit(FOrm);
    edit->SetParent(FOrm);
    edit->SetBounds(0, 0, 100, 21);
    auto* group = new vcl::TRadioGroup(FOrm);
    group->SetParent(FOrm);
    group->SetBounds(0, 30, 200, 150);
    group->Items()->Add(u"Měsíčně");
    group->Items()->Add(u"Ročně");
    group->SetItemIndex(1);
    FOrm->Show();
    Pump();
    // The focus starts outside the group, so Tab has to enter it, and it must land on the checked
    // button, not on the first one.
    edit->SetFocus();
    FWs.PressKey(vcl::VK_TAB);
    Pump();
    ASSERT_TRUE(group->Buttons(1)->Focused());
    c.Change(group);
    Pump();
    EXPECT_EQ(group->ItemIndex(), c.Checked);
    if (c.Checked >= 0) {
      EXPECT_TRUE(group->Buttons(c.Checked)->Focused());
      // Both cases that keep button 1 checked leave three items, so there is a button 2 for Down
      // to reach.
      FWs.PressKey(vcl::VK_DOWN);
      Pump();
      EXPECT_EQ(group->ItemIndex(), c.Checked + 1) << "Down chooses the next button";
    } else {
      EXPECT_TRUE(group->Focused());
    }
    // The form serves all the cases, so the controls of one pass go before the next pass adds its
    // own tab stops.
    edit->Free();
    group->Free();
  }
}

TEST_F(ExtCtrlsTest, ATimerFiresWhileEnabledAndStopsWhenDisabledOrFreed) {
  int ticks = 0;
  struct TCounter : vcl::TObject {
    int* N;
    void Tick(vcl::TObject*) { ++*N; }
  } counter;
  counter.N = &ticks;
  // Time passes in steps of 50 with a pump after each, so a tick is handled close to when it is
  // due. The division drops a remainder, so the times passed in are multiples of 50.
  const auto pass = [&](int AMilliseconds) {
    for (int i = 0; i < AMilliseconds / 50; ++i) {
      FWs.Wait(50);
      Pump();
    }
  };
  auto* timer = new vcl::TTimer(FOrm);
  timer->SetInterval(100);
  timer->OnTimer = {&counter, &TCounter::Tick};
  // With an interval of 100 the ticks fall at 100, 200 and 300, and 50 are left over.
  pass(350);
  EXPECT_EQ(ticks, 3);
  timer->SetEnabled(false);
  pass(300);
  EXPECT_EQ(ticks, 3);
  timer->SetEnabled(true);
  // Counted from the moment of enabling, 150 holds one tick, at 100.
  pass(150);
  EXPECT_EQ(ticks, 4);
  timer->Free();
  pass(300);
  EXPECT_EQ(ticks, 4);
}

}  // namespace
