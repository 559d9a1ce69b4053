// The progress bar: its range keeps the position inside, and it paints the filled part. The tool
// bar: its rows, the mouse over plain, check and drop-down buttons, its queries as messages, the
// buttons taken from actions and the indexes that follow a freed button.
#include "ui/ComCtrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormCloser.h"
#include "ui/Actions.h"
#include "ui/Menus.h"

#include "ui/VisualTestSupport.h"

namespace {

class ProgressBarTest : public vcltest::VisualTest {};

TEST_F(ProgressBarTest, TheRangeKeepsThePositionInside) {
  vcl::TProgressBar bar(nullptr);
  bar.SetPosition(150);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetMax(40);  // the position comes down with the maximum
  EXPECT_EQ(bar.Position(), 40);
  bar.SetMin(60);  // a minimum above the maximum raises it
  EXPECT_EQ(bar.Max(), 60);
  EXPECT_EQ(bar.Position(), 60);
  bar.SetMax(10);  // a maximum below the minimum lowers it
  EXPECT_EQ(bar.Min(), 10);
  bar.SetMin(0);
  bar.SetMax(100);
  bar.SetStep(30);
  bar.SetPosition(0);
  for (int i = 0; i < 4; ++i) bar.StepIt();
  EXPECT_EQ(bar.Position(), 100);
}

TEST_F(ProgressBarTest, PaintsTheFilledPartInTheHighlightColour) {
  auto* bar = new vcl::TProgressBar(FOrm);
  bar->SetParent(FOrm);
  bar->SetBounds(10, 10, 104, 16);
  bar->SetPosition(25);
  FOrm->Show();
  Pump();
  const vcl::TColorRef highlight = vcl::ColorToRGB(vcl::clHighlight);
  EXPECT_EQ(bar->FilledWidth(), 25);
  EXPECT_EQ(FWs.PixelAt(bar->Handle(), {2 + 24, 8}), highlight);
  EXPECT_NE(FWs.PixelAt(bar->Handle(), {2 + 25, 8}), highlight);
}

/// A tool bar that notes its drop-downs instead of running the menu's loop.
class TNotingToolBar : public vcl::TToolBar {
 public:
  using vcl::TToolBar::TToolBar;
  std::vector<vcl::Integer> DropDowns;

 protected:
  void DoDropDown(vcl::Integer AIndex) override { DropDowns.push_back(AIndex); }
};

class ToolBarTest : public vcltest::VisualTest {
 public:
  void Clicked(vcl::TObject* Sender) { FClicks.push_back(vcltest::U8(static_cast<vcl::TComponent*>(Sender)->Name())); }

 protected:
  TNotingToolBar* FBar = nullptr;
  std::vector<std::string> FClicks;

  void SetUp() override {
    VisualTest::SetUp();
    FBar = new TNotingToolBar(FOrm);
    FBar->SetParent(FOrm);
    FBar->SetEdgeBorders(0);
  }
  vcl::TToolButton* Add(const char16_t* AName, vcl::TToolButtonStyle AStyle = vcl::tbsButton) {
    auto* b = new vcl::TToolButton(FOrm);
    b->SetName(AName);
    b->SetStyle(AStyle);
    b->SetParent(FBar);
    b->OnClick = vcl::TNotifyEvent(this, &ToolBarTest::Clicked);
    return b;
  }
  vcl::TPoint Centre(vcl::Integer AIndex) {
    const vcl::TRect r = FBar->ItemRect(AIndex);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

// An OnMouseDown, OnMouseUp or OnMouseMove that closes the form for good as the user works a
// button: the freed bar goes on with nothing.
TEST_F(ToolBarTest, AMouseHandlerThatClosesTheFormLeavesTheFreedBarUntouched) {
  enum TWhich { wDown, wUp, wMove };
  for (const TWhich which : {wDown, wUp, wMove}) {
    SCOPED_TRACE(which == wDown ? "OnMouseDown" : which == wUp ? "OnMouseUp" : "OnMouseMove");
    if (!FOrm) {
      MakeForm();
      FBar = new TNotingToolBar(FOrm);
      FBar->SetParent(FOrm);
    }
    Add(u"Tisk");
    FOrm->Show();
    Pump();
    mvtest::TFormCloser closer(&FOrm);
    const vcl::HWND bar = FBar->Handle();
    if (which == wDown) FBar->OnMouseDown = vcl::TMouseEvent(&closer, &mvtest::TFormCloser::Press);
    if (which == wUp) FBar->OnMouseUp = vcl::TMouseEvent(&closer, &mvtest::TFormCloser::Press);
    if (which == wMove) {
      FBar->OnMouseMove = vcl::TMouseMoveEvent(&closer, &mvtest::TFormCloser::Move);
      FWs.MouseMove(bar, Centre(0));
    } else {
      FWs.Click(bar, Centre(0));
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

TEST_F(ToolBarTest, ButtonsRunInRowsThatWrapAtTheWidth) {
  FBar->SetAlign(vcl::alNone);
  FBar->SetAutoSize(true);
  FBar->SetWidth(100);
  for (const char16_t* n : {u"A", u"B", u"C"}) Add(n);
  Add(u"S", vcl::tbsSeparator);
  for (const char16_t* n : {u"D", u"E"}) Add(n);
  FOrm->Show();
  Pump();
  // 23 + 23 + 23 + 8 = 77 fit in 100; D (77 + 23 = 100) still fits, E starts the next row.
  struct TRow {
    vcl::Integer index;
    vcl::TRect rect;
  };
  const TRow rows[] = {{0, {0, 0, 23, 22}}, {3, {69, 0, 77, 22}}, {4, {77, 0, 100, 22}}, {5, {0, 22, 23, 44}}};
  for (const TRow& r : rows) EXPECT_EQ(FBar->ItemRect(r.index), r.rect) << r.index;
  EXPECT_EQ(FBar->RowCount(), 2);
  EXPECT_EQ(FBar->Height(), 44);
  // A button's Wrap ends its row; without Wrapable a row never breaks at the width.
  FBar->Buttons(0)->SetWrap(true);
  EXPECT_EQ(FBar->ItemRect(1), (vcl::TRect{0, 22, 23, 44}));
  EXPECT_EQ(FBar->ItemRect(5), (vcl::TRect{77, 22, 100, 44}));  // the second row now holds E as well
  EXPECT_EQ(FBar->RowCount(), 2);
  FBar->Buttons(0)->SetWrap(false);
  FBar->SetWrapable(false);
  EXPECT_EQ(FBar->RowCount(), 1);
  EXPECT_EQ(FBar->Height(), 22);
  // A hidden button takes no place and answers an empty rectangle.
  FBar->Buttons(1)->SetVisible(false);
  EXPECT_TRUE(FBar->ItemRect(1).IsEmpty());
  EXPECT_EQ(FBar->ItemRect(2).Left, 23);
}

TEST_F(ToolBarTest, TheMouseClicksPlainAndCheckButtonsAndDropsDownFromTheArrow) {
  Add(u"Plain");
  auto* check = Add(u"Check", vcl::tbsCheck);
  auto* split = Add(u"Split", vcl::tbsDropDown);
  auto* whole = Add(u"Whole", vcl::tbsDropDown);
  whole->SetEnableDropdown(true);
  auto* menu = new vcl::TPopupMenu(FOrm);
  split->SetDropdownMenu(menu);
  whole->SetDropdownMenu(menu);
  auto* off = Add(u"Off");
  off->SetEnabled(false);
  FOrm->Show();
  Pump();
  EXPECT_EQ(FBar->ItemRect(2).Width(), 23 + vcl::TToolBar::kDropDownWidth);
  FWs.Click(FBar->Handle(), Centre(0));
  FWs.Click(FBar->Handle(), Centre(1));
  Pump();
  EXPECT_TRUE(check->Down());
  // The face of a split button clicks; its arrow part drops the menu down and clicks nothing.
  FWs.Click(FBar->Handle(), {FBar->ItemRect(2).Left + 4, 10});
  FWs.Click(FBar->Handle(), {FBar->ItemRect(2).Right - 4, 10});
  // A whole drop-down opens from anywhere on it; a disabled button does nothing.
  FWs.Click(FBar->Handle(), Centre(3));
  FWs.Click(FBar->Handle(), Centre(4));
  // Released outside the pressed button: no click.
  FWs.MouseDown(FBar->Handle(), Centre(0));
  FWs.MouseUp(FBar->Handle(), {FBar->Width() - 2, 10});
  Pump();
  EXPECT_EQ(FClicks, (std::vector<std::string>{"Plain", "Check", "Split"}));
  EXPECT_EQ(FBar->DropDowns, (std::vector<vcl::Integer>{2, 3}));
  EXPECT_EQ(FBar->PressedItem(), -1);
  // Without a menu there is nothing to drop down.
  split->SetDropdownMenu(nullptr);
  EXPECT_FALSE(FBar->CheckMenuDropdown(2));
  menu->Free();
  EXPECT_EQ(whole->DropdownMenu(), nullptr);
}

TEST_F(ToolBarTest, QueriesAnswerAsMessagesAndIndexesFollowAFreedButton) {
  Add(u"A");
  auto* b = Add(u"B");
  Add(u"C");
  Add(u"D", vcl::tbsDropDown);
  FOrm->Show();
  Pump();
  EXPECT_EQ(FBar->Perform(vcl::TB_BUTTONCOUNT, 0, 0), 4);
  vcl::TRect r;
  EXPECT_EQ(FBar->Perform(vcl::TB_GETITEMRECT, 2, reinterpret_cast<vcl::LPARAM>(&r)), 1);
  EXPECT_EQ(r, (vcl::TRect{46, 0, 69, 22}));
  EXPECT_EQ(FBar->Perform(vcl::TB_GETITEMRECT, 9, reinterpret_cast<vcl::LPARAM>(&r)), 0);
  EXPECT_EQ(FBar->Perform(vcl::TB_GETITEMDROPDOWNRECT, 3, reinterpret_cast<vcl::LPARAM>(&r)), 1);
  EXPECT_EQ(r.Width(), vcl::TToolBar::kDropDownWidth);
  EXPECT_EQ(FBar->Perform(vcl::TB_GETITEMDROPDOWNRECT, 0, reinterpret_cast<vcl::LPARAM>(&r)), 0);
  // The keyboard's hot item; an index outside the buttons clears it.
  EXPECT_EQ(FBar->Perform(vcl::TB_SETHOTITEM, 2, 0), -1);
  EXPECT_EQ(FBar->Perform(vcl::TB_GETHOTITEM, 0, 0), 2);
  // Freeing a button before the hot one moves the hot item down with its button.
  b->Free();
  EXPECT_EQ(FBar->HotItem(), 1);
  EXPECT_EQ(FBar->Buttons(1)->Name(), u"C");
  EXPECT_EQ(FBar->ItemRect(1), (vcl::TRect{23, 0, 46, 22}));
  FBar->Buttons(1)->Free();
  EXPECT_EQ(FBar->HotItem(), -1);
  EXPECT_THROW(FBar->Buttons(5), vcl::EListError);
  // The mouse-tracked hot button skips separators and disabled buttons and clears on leaving.
  FWs.MouseMove(FBar->Handle(), Centre(0));
  Pump();
  EXPECT_EQ(FBar->MouseHotItem(), 0);
  FBar->Buttons(0)->SetEnabled(false);
  FWs.MouseMove(FBar->Handle(), {Centre(0).X + 1, Centre(0).Y});
  Pump();
  EXPECT_EQ(FBar->MouseHotItem(), -1);
}

TEST_F(ToolBarTest, AButtonFollowsItsActionAndShowsItsCaptionWhenAsked) {
  auto* list = new vcl::TActionList(FOrm);
  auto* action = new vcl::TAction(FOrm);
  action->SetName(u"Save");
  action->SetActionList(list);
  action->SetCaption(u"Uložit");
  action->SetImageIndex(3);
  action->SetChecked(true);
  action->OnExecute = vcl::TNotifyEvent(this, &ToolBarTest::Clicked);
  auto* b = new vcl::TToolButton(FOrm);
  b->SetParent(FBar);
  b->SetAction(action);
  FOrm->Show();
  Pump();
  EXPECT_EQ(b->Caption(), u"Uložit");
  EXPECT_EQ(b->ImageIndex(), 3);
  EXPECT_TRUE(b->Down());
  action->SetEnabled(false);
  EXPECT_FALSE(b->Enabled());
  action->SetEnabled(true);
  FWs.Click(FBar->Handle(), Centre(0));
  Pump();
  EXPECT_EQ(FClicks, (std::vector<std::string>{"Save"}));
  // Captions are not shown (the button keeps its width) until ShowCaptions; a text button shows
  // its caption with AllowTextButtons alone.
  EXPECT_FALSE(FBar->ShowsCaption(0));
  EXPECT_EQ(FBar->ItemRect(0).Width(), 23);
  FBar->SetShowCaptions(true);
  EXPECT_TRUE(FBar->ShowsCaption(0));
  EXPECT_GT(FBar->ItemRect(0).Width(), 23);
  FBar->SetShowCaptions(false);
  b->SetStyle(vcl::tbsTextButton);
  EXPECT_FALSE(FBar->ShowsCaption(0));
  FBar->SetAllowTextButtons(true);
  EXPECT_TRUE(FBar->ShowsCaption(0));
}

TEST_F(ToolBarTest, PaintsTheHotAndCheckedButtonsRaisedAndSunken) {
  Add(u"A");
  auto* check = Add(u"B", vcl::tbsCheck);
  check->SetDown(true);
  FOrm->Show();
  Pump();
  const vcl::TColorRef face = vcl::ColorToRGB(vcl::clBtnFace), light = vcl::ColorToRGB(vcl::clBtnHighlight);
  // A flat button without the mouse shows only the bar; the checked one is filled light.
  EXPECT_EQ(FWs.PixelAt(FBar->Handle(), {11, 11}), face);
  EXPECT_EQ(FWs.PixelAt(FBar->Handle(), {0, 0}), face);
  EXPECT_EQ(FWs.PixelAt(FBar->Handle(), {34, 11}), light);
  FWs.MouseMove(FBar->Handle(), {11, 11});
  Pump();
  EXPECT_NE(FWs.PixelAt(FBar->Handle(), {0, 0}), face);  // the raised frame's corner
}

}  // namespace
