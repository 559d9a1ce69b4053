// The tool bar's style hook: the face state of each kind of button, when a face is drawn in the
// gradient style, the keyboard's hot button, the arrow held down while a drop-down is open, the
// hook that the platform style attaches and the pixels it paints.
#include "components/QCLToolBar.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "QclTestSupport.h"
#include "ui/Menus.h"
#include "ui/Themes.h"

namespace {

using namespace qcltest;
using qcl::TQCLToolBarStyleHook;
using qcl::TQCLToolButtonInfo;
using vcl::Integer;

/// A hook with a custom style in force.
class THook : public TQCLToolBarStyleHook {
 public:
  using TQCLToolBarStyleHook::TQCLToolBarStyleHook;

 protected:
  bool StyleActive() const override { return true; }
};

/// A tool bar that notes, at each drop-down, the arrow and hot index its hook shows.
class TNotingBar : public qcl::TQvToolBar {
 public:
  using qcl::TQvToolBar::TQvToolBar;
  TQCLToolBarStyleHook* Hook = nullptr;
  std::vector<Integer> ArrowDown, Hot;

 protected:
  void DoDropDown(Integer) override {
    ArrowDown.push_back(Hook->ArrowDownIndex());
    Hot.push_back(Hook->HotIndex());
  }
};

class ToolBarStyleHookTest : public QclFormFixture {
 protected:
  TNotingBar* FBar = nullptr;
  void SetUp() override {
    QclFormFixture::SetUp();
    FBar = new TNotingBar(FForm);
    FBar->SetParent(FForm);
    FBar->SetEdgeBorders(0);
  }
  vcl::TToolButton* Add(vcl::TToolButtonStyle AStyle) {
    auto* b = new vcl::TToolButton(FForm);
    b->SetStyle(AStyle);
    b->SetParent(FBar);
    return b;
  }
  vcl::TPoint Centre(Integer AIndex) {
    const vcl::TRect r = FBar->ItemRect(AIndex);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

TEST(ToolBarStyleHookRules, FaceStateByKindOfButton) {
  using qcl::TQCLThemedToolBar;
  struct TRow {
    bool whole, dropDown, enabled, pressed, checked, hot, arrowDown;
    TQCLThemedToolBar state;
  };
  const TRow rows[] = {
      // whole drop-down buttons
      {true, true, false, true, true, true, false, qcl::ttbDisabled},
      {true, true, true, true, true, false, false, qcl::ttbPressed},
      {true, true, true, false, true, true, false, qcl::ttbCheckedHot},
      {true, true, true, false, true, false, false, qcl::ttbChecked},
      {true, true, true, false, false, true, false, qcl::ttbHot},
      {true, true, true, false, false, false, false, qcl::ttbNormal},
      // plain buttons
      {false, false, true, true, false, false, false, qcl::ttbPressed},
      {false, false, true, false, true, true, false, qcl::ttbCheckedHot},
      {false, false, true, false, true, false, false, qcl::ttbChecked},
      {false, false, true, false, false, false, false, qcl::ttbNormal},
      // a split button whose arrow is down is not shown pressed: checked-hot, or hot with the arrow
      {false, true, true, true, true, false, true, qcl::ttbCheckedHot},
      {false, true, true, true, false, false, true, qcl::ttbHot},
      {false, true, true, false, false, false, true, qcl::ttbHot},
      {false, true, true, true, false, false, false, qcl::ttbPressed},
  };
  for (const TRow& r : rows) {
    TQCLToolButtonInfo info;
    info.Style = r.dropDown ? vcl::tbsDropDown : vcl::tbsButton;
    info.WholeDropDown = r.whole;
    info.Enabled = r.enabled;
    info.Pressed = r.pressed;
    info.Checked = r.checked;
    EXPECT_EQ(TQCLToolBarStyleHook::ButtonState(info, r.hot, r.arrowDown), r.state) << (&r - rows);
  }
  // The gradient style draws no face for a button that is neither pressed, checked, hot nor dropped.
  TQCLToolButtonInfo plain;
  EXPECT_TRUE(TQCLToolBarStyleHook::FaceDrawn(vcl::dsNormal, plain, false, false));
  EXPECT_FALSE(TQCLToolBarStyleHook::FaceDrawn(vcl::dsGradient, plain, false, false));
  EXPECT_TRUE(TQCLToolBarStyleHook::FaceDrawn(vcl::dsGradient, plain, true, false));
  EXPECT_TRUE(TQCLToolBarStyleHook::FaceDrawn(vcl::dsGradient, plain, false, true));
}

TEST_F(ToolBarStyleHookTest, TheKeyboardsHotButtonShowsHotWithTheMouseElsewhere) {
  Add(vcl::tbsButton);
  Add(vcl::tbsButton);
  vcl::Application()->ProcessMessages();
  THook hook(FBar);
  EXPECT_EQ(hook.ButtonCount(), 2);
  EXPECT_FALSE(hook.IsHot(1));
  FBar->Perform(vcl::TB_SETHOTITEM, 1, 0);
  EXPECT_TRUE(hook.IsHot(1));
  EXPECT_FALSE(hook.IsHot(0));
  // The mouse makes its button hot only while it is inside; leaving clears it.
  FWs.MouseMove(FBar->Handle(), Centre(0));
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(hook.HotIndex(), 0);
  EXPECT_TRUE(hook.IsHot(0));
  FWs.MouseLeave(FBar->Handle());
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(hook.HotIndex(), -1);
  // A button hidden or outside answers an empty rectangle and counts as hidden.
  FBar->Buttons(1)->SetVisible(false);
  EXPECT_TRUE(hook.ItemRect(1).IsEmpty());
  EXPECT_TRUE(hook.ItemInfo(1).Hidden);
  EXPECT_TRUE(hook.ItemRect(7).IsEmpty());
  EXPECT_EQ(hook.DropDownWidth(0), 15);  // no drop-down part: the default width
}

TEST_F(ToolBarStyleHookTest, TheArrowStaysDownWhileTheDropDownIsOpen) {
  Add(vcl::tbsButton);
  auto* split = Add(vcl::tbsDropDown);
  auto* menu = new vcl::TPopupMenu(FForm);
  split->SetDropdownMenu(menu);
  vcl::Application()->ProcessMessages();
  THook hook(FBar);
  FBar->Hook = &hook;
  FWs.MouseMove(FBar->Handle(), Centre(1));
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(hook.HotIndex(), 1);
  FWs.Click(FBar->Handle(), {FBar->ItemRect(1).Right - 3, 10});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FBar->ArrowDown, (std::vector<Integer>{1}));
  EXPECT_EQ(FBar->Hot, (std::vector<Integer>{-1}));
  EXPECT_EQ(hook.ArrowDownIndex(), -1);
}

TEST_F(ToolBarStyleHookTest, ThePlatformStyleAttachesTheHookAndItPaintsTheButtonStates) {
  TScopedPlatformStyle style;
  Add(vcl::tbsButton);
  auto* check = Add(vcl::tbsCheck);
  check->SetDown(true);
  Add(vcl::tbsButton)->SetEnabled(false);
  vcl::Application()->ProcessMessages();
  auto* hook = vcl::TStyleManager::HookOf<TQCLToolBarStyleHook>(FBar);
  ASSERT_NE(hook, nullptr);
  FBar->Invalidate();
  vcl::Application()->ProcessMessages();
  const vcl::TColorRef background = FWs.PixelAt(FBar->Handle(), {FBar->Width() - 3, 5});
  // A normal and a disabled button are flat; the checked one has a face.
  EXPECT_EQ(FWs.PixelAt(FBar->Handle(), Centre(0)), background);
  EXPECT_EQ(FWs.PixelAt(FBar->Handle(), Centre(2)), background);
  EXPECT_NE(FWs.PixelAt(FBar->Handle(), Centre(1)), background);
  // Under the mouse the first button gets a face too.
  FWs.MouseMove(FBar->Handle(), Centre(0));
  vcl::Application()->ProcessMessages();
  EXPECT_NE(FWs.PixelAt(FBar->Handle(), Centre(0)), background);
  // The gradient style runs from the top colour to the bottom one.
  FBar->SetDrawingStyle(vcl::dsGradient);
  vcl::Application()->ProcessMessages();
  const vcl::TColorRef top = FWs.PixelAt(FBar->Handle(), {FBar->Width() - 3, 0});
  const vcl::TColorRef bottom = FWs.PixelAt(FBar->Handle(), {FBar->Width() - 3, FBar->Height() - 1});
  const vcl::TColor from = vcl::StyleServices()->GetStyleColor(vcl::scToolBarGradientBase);
  if (from != vcl::clNone) {
    EXPECT_EQ(top, static_cast<vcl::TColorRef>(vcl::ColorToRGB(from)));
  }
  EXPECT_NE(top, bottom);
}

/// A style whose tool bar leaves its whole rectangle undrawn.
class TSeeThroughBarStyle : public TRecordingStyle {
 public:
  bool HasTransparentParts(const vcl::TThemedElementDetails& ADetails) const override { return IsBar(ADetails); }

 protected:
  bool DoDrawElement(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails, const vcl::TRect& R,
                     const vcl::TRect* AClip, Integer ADpi) override {
    if (!IsBar(ADetails)) return TRecordingStyle::DoDrawElement(ACanvas, ADetails, R, AClip, ADpi);
    Drawn.push_back({ADetails, R});
    return true;
  }

 private:
  static bool IsBar(const vcl::TThemedElementDetails& D) { return D.Element == vcl::teToolBar && D.Part == 0; }
};

// Under a custom style: the parent's background shows where the bar's element is transparent, a
// separator is the style's separator element in its item, and a whole drop-down button is one
// face over its whole item with no arrow of its own.
TEST_F(ToolBarStyleHookTest, TransparentBarsSeparatorsAndWholeDropDownsUnderACustomStyle) {
  TSeeThroughBarStyle style;
  TScopedStyle inForce(&style);
  FForm->SetColor(vcl::clYellow);
  FBar->SetColor(vcl::clBtnFace);
  Add(vcl::tbsButton);
  Add(vcl::tbsSeparator);
  auto* whole = Add(vcl::tbsDropDown);
  whole->SetEnableDropdown(true);
  vcl::Application()->ProcessMessages();
  ASSERT_NE(vcl::TStyleManager::HookOf<TQCLToolBarStyleHook>(FBar), nullptr);
  style.Drawn.clear();
  FBar->Invalidate();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FWs.PixelAt(FBar->Handle(), {FBar->Width() - 3, 3}), vcl::ColorToRGB(vcl::clYellow));
  const auto separators = style.Of(vcl::teToolBar, vcl::kToolBarSeparator.Part);
  ASSERT_EQ(separators.size(), 1u);
  EXPECT_EQ(separators[0].R, FBar->ItemRect(1));
  // The whole drop-down under the mouse: one hot face over the item, nothing drawn in its right strip.
  FWs.MouseMove(FBar->Handle(), Centre(2));
  vcl::Application()->ProcessMessages();
  const vcl::TRect item = FBar->ItemRect(2);
  const auto faces = style.Of(vcl::teButton, 1);
  ASSERT_FALSE(faces.empty());
  EXPECT_EQ(faces.back().R, item);
  const vcl::TColorRef face = FWs.PixelAt(FBar->Handle(), {item.Right - 5, item.Top + 3});
  for (Integer y = item.Top + 2; y < item.Bottom - 2; ++y)
    for (Integer x = item.Right - 9; x < item.Right - 2; ++x)
      ASSERT_EQ(FWs.PixelAt(FBar->Handle(), {x, y}), face) << "no arrow at " << x << "," << y;
}

// A caption of more than one line shows its lines one under another, centred in the button.
TEST_F(ToolBarStyleHookTest, ACaptionOfSeveralLinesShowsThemAll) {
  TScopedPlatformStyle style;
  FBar->SetShowCaptions(true);
  FBar->SetButtonWidth(48);
  FBar->SetButtonHeight(60);
  FBar->SetHeight(64);
  auto* button = Add(vcl::tbsButton);
  button->SetCaption(u"Uložit\r\nvše");
  vcl::Application()->ProcessMessages();
  ASSERT_NE(vcl::TStyleManager::HookOf<TQCLToolBarStyleHook>(FBar), nullptr);
  const vcl::TRect r = FBar->ItemRect(0);
  const vcl::TColorRef ink = vcl::ColorToRGB(vcl::StyleServices()->GetStyleFontColor(vcl::sfToolItemTextNormal));
  Integer top = r.Bottom, bottom = r.Top;
  for (Integer y = r.Top; y < r.Bottom; ++y)
    for (Integer x = r.Left; x < r.Right; ++x)
      if (FWs.PixelAt(FBar->Handle(), {x, y}) == ink) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_LT(top, bottom) << "no text drawn";
  EXPECT_GT(bottom - top, FBar->Canvas()->TextHeight(u"Žy")) << "both lines";
  EXPECT_LT(std::abs((top - r.Top) - (r.Bottom - 1 - bottom)), 8) << "the lines centred";
}

TEST_F(ToolBarStyleHookTest, ACaptionIsStoredUnlessEmptyTheNameOrTheActions) {
  FBar->SetName(u"Tools");
  EXPECT_FALSE(FBar->IsCaptionStored());  // empty
  FBar->SetCaption(u"tools");
  EXPECT_FALSE(FBar->IsCaptionStored());  // the name, case ignored
  FBar->SetCaption(u"Nástroje");
  EXPECT_TRUE(FBar->IsCaptionStored());
  FBar->SetImageListName(u"Navigator");
  EXPECT_EQ(FBar->ImageListName(), u"Navigator");
}

}  // namespace
