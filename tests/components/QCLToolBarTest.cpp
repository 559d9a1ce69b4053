// The tool bar's style hook: the face state of each kind of button, when a face is drawn in the
// gradient style, the keyboard's hot button, the arrow held down while a drop-down is open, the
// hook that the platform style attaches and the pixels it paints.
#include "components/QCLToolBar.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FormCloser.h"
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
  /// The box of the pixels of AColour within AArea of the bar (Left > Right when none).
  vcl::TRect BoxOf(vcl::TColorRef AColour, const vcl::TRect& AArea) {
    vcl::TRect box{AArea.Right, AArea.Bottom, AArea.Left, AArea.Top};
    for (Integer y = AArea.Top; y < AArea.Bottom; ++y)
      for (Integer x = AArea.Left; x < AArea.Right; ++x)
        if (FWs.PixelAt(FBar->Handle(), {x, y}) == AColour) {
          box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1), box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box;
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

// A caption of more than one line shows its lines one under another, centred in the button. (A
// bar's buttons widen to their captions, so only the caption's own line ends break it.)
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
  const vcl::TRect box = BoxOf(ink, r);
  ASSERT_LT(box.Top, box.Bottom) << "no text drawn";
  EXPECT_GT(box.Height(), FBar->Canvas()->TextHeight(u"Žy")) << "both lines";
  EXPECT_LT(std::abs((box.Top - r.Top) - (r.Bottom - box.Bottom)), 8) << "the lines centred";
}

// The images: a disabled button's from DisabledImages, the button under the mouse's from HotImages,
// each only while that list has the index (else the normal list, greyed when disabled). Without the
// list style the image stands above the caption, both centred; with it the image stands 5 pixels
// in from the button's left and the caption 3 pixels after the image, from the left.
TEST_F(ToolBarStyleHookTest, ImagesComeFromTheirStatesListAndTheListStylePutsTheCaptionBeside) {
  TRecordingStyle style;
  TScopedStyle inForce(&style);
  FBar->SetImages(SolidImages({vcl::clRed, vcl::clRed}, 16, FForm));
  FBar->SetDisabledImages(SolidImages({vcl::clLime}, 16, FForm));
  FBar->SetHotImages(SolidImages({vcl::clBlue}, 16, FForm));
  FBar->SetShowCaptions(true);
  FBar->SetButtonWidth(90);
  FBar->SetButtonHeight(50);
  FBar->SetHeight(54);
  auto* first = Add(vcl::tbsButton);
  first->SetImageIndex(0);
  first->SetCaption(u"Uložit");
  auto* second = Add(vcl::tbsButton);
  second->SetImageIndex(0);
  second->SetCaption(u"Tisk");
  vcl::Application()->ProcessMessages();
  ASSERT_NE(vcl::TStyleManager::HookOf<TQCLToolBarStyleHook>(FBar), nullptr);
  const vcl::TColorRef red = vcl::ColorToRGB(vcl::clRed), lime = vcl::ColorToRGB(vcl::clLime),
                       blue = vcl::ColorToRGB(vcl::clBlue), ink = vcl::ColorToRGB(vcl::clBtnText);
  const auto area = [&](Integer AIndex) { return FBar->ItemRect(AIndex); };
  const auto count = [&](vcl::TColorRef AColour, Integer AIndex) {
    const vcl::TRect box = BoxOf(AColour, area(AIndex));
    return box.Left < box.Right ? box.Width() * box.Height() : 0;
  };
  EXPECT_EQ(count(red, 0), 256);
  second->SetEnabled(false);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(count(lime, 1), 256) << "the disabled list";
  FWs.MouseMove(FBar->Handle(), Centre(0));
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(count(blue, 0), 256) << "the hot list";
  FWs.MouseLeave(FBar->Handle());
  // An index the disabled and hot lists lack: the normal image, greyed while disabled.
  second->SetImageIndex(1);
  first->SetImageIndex(1);
  FWs.MouseMove(FBar->Handle(), Centre(0));
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(count(red, 0), 256) << "hot without a hot image";
  EXPECT_EQ(count(lime, 1), 0);
  EXPECT_EQ(count(red, 1), 0) << "greyed";
  FWs.MouseLeave(FBar->Handle());
  vcl::Application()->ProcessMessages();

  // Image above the caption, both centred across.
  const vcl::TRect r = area(0);
  const Integer th = FBar->Canvas()->TextHeight(u"Uložit");
  vcl::TRect image = BoxOf(red, r), text = BoxOf(ink, r);
  ASSERT_LT(text.Left, text.Right) << "the caption is drawn";
  EXPECT_EQ(image.Left, r.Left + (r.Width() - 16) / 2);
  EXPECT_NEAR(image.Top, r.Top + (r.Height() - 16) / 2 - th / 2, 1);
  EXPECT_GE(text.Top, image.Bottom);
  EXPECT_NEAR((text.Left + text.Right) / 2.0, (r.Left + r.Right) / 2.0, 2.0);
  // The list style: the image at the left, the caption after it from the left.
  FBar->SetList(true);
  vcl::Application()->ProcessMessages();
  const vcl::TRect l = area(0);
  image = BoxOf(red, l);
  text = BoxOf(ink, l);
  EXPECT_EQ(image.Left, l.Left + 5);
  EXPECT_EQ(image.Top, l.Top + (l.Height() - 16) / 2);
  ASSERT_LT(text.Left, text.Right) << "the caption is drawn";
  EXPECT_GE(text.Left, image.Right + 3);
  EXPECT_LE(text.Left, image.Right + 3 + 2) << "from the left, after the image";
  EXPECT_LT(text.Top, image.Bottom) << "beside the image";
}

/// A tool bar that counts the erase messages its own window procedure gets.
class TErasingBar : public qcl::TQvToolBar {
 public:
  using qcl::TQvToolBar::TQvToolBar;
  int Erases = 0;

 protected:
  void WndProc(vcl::TMessage& M) override {
    if (M.Msg == vcl::WM_ERASEBKGND) ++Erases;
    qcl::TQvToolBar::WndProc(M);
  }
};

// The edges of EdgeBorders: sunken outside, raised one pixel inside, and the whole bar painted again
// when its size changes (only with edges); the hook erases nothing (it paints every pixel) and
// paints the whole bar again when the keyboard's hot button is set by message.
TEST_F(ToolBarStyleHookTest, EdgesTheSizeTheHotItemMessageAndNoErasing) {
  TRecordingStyle style;
  TScopedStyle inForce(&style);
  auto* bar = new TErasingBar(FForm);
  bar->SetParent(FForm);
  bar->SetEdgeBorders(vcl::ebLeft | vcl::ebTop | vcl::ebRight | vcl::ebBottom);
  auto* button = new vcl::TToolButton(FForm);
  button->SetParent(bar);
  auto* other = new vcl::TToolButton(FForm);
  other->SetParent(bar);
  vcl::Application()->ProcessMessages();
  ASSERT_NE(vcl::TStyleManager::HookOf<TQCLToolBarStyleHook>(bar), nullptr);
  const vcl::HWND h = bar->Handle();
  const Integer w = bar->Width(), ht = bar->Height();
  const vcl::TColorRef shadow = vcl::ColorToRGB(vcl::clBtnShadow), light = vcl::ColorToRGB(vcl::clBtnHighlight);
  EXPECT_EQ(FWs.PixelAt(h, {w / 2, 0}), shadow) << "sunken: dark above";
  EXPECT_EQ(FWs.PixelAt(h, {w / 2, 1}), light) << "raised inside: light above";
  EXPECT_EQ(FWs.PixelAt(h, {w / 2, ht - 1}), light) << "sunken: light below";
  EXPECT_EQ(FWs.PixelAt(h, {w / 2, ht - 2}), shadow) << "raised inside: dark below";
  EXPECT_EQ(FWs.PixelAt(h, {0, ht / 2}), shadow);
  EXPECT_EQ(FWs.PixelAt(h, {w - 1, ht / 2}), light);
  // A narrower bar: the edges follow its new size, none is left where the old edge stood.
  bar->SetAlign(vcl::alNone);
  bar->SetWidth(w - 40);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FWs.PixelAt(h, {w - 41, ht / 2}), light);
  EXPECT_EQ(FWs.PixelAt(h, {w - 42, ht / 2}), shadow);
  bar->SetWidth(w);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FWs.PixelAt(h, {w - 1, ht / 2}), light);
  EXPECT_NE(FWs.PixelAt(h, {w - 41, ht / 2}), light) << "the old edge is painted over";
  EXPECT_EQ(vcl::GetUpdateRect(h), vcl::TRect{});
  bar->Perform(vcl::WM_SIZE, 0, static_cast<vcl::LPARAM>((ht << 16) | w));
  EXPECT_EQ(vcl::GetUpdateRect(h), bar->ClientRect()) << "a new size repaints the whole bar";
  vcl::Application()->ProcessMessages();
  // Erasing is swallowed: the bar's own window procedure never sees it.
  EXPECT_EQ(bar->Perform(vcl::WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(bar->Erases, 0);
  // The hot item set by message: the bar is painted again, the button with a hot face.
  style.Drawn.clear();
  bar->Perform(vcl::TB_SETHOTITEM, 1, 0);
  EXPECT_EQ(vcl::GetUpdateRect(h), bar->ClientRect());
  vcl::Application()->ProcessMessages();
  const auto faces = style.Of(vcl::teButton);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].R, bar->ItemRect(1));
  EXPECT_EQ(faces[0].Details.State, style.GetElementDetails(vcl::tbPushButtonHot).State);
}

// In the gradient style a split button's arrow, normal or disabled, is the plain glyph drawn one
// pixel further left than the arrow of a hot button's arrow part.
TEST_F(ToolBarStyleHookTest, TheGradientStylesSplitArrowIsThePlainGlyphOnePixelLeft) {
  TRecordingStyle style;
  TScopedStyle inForce(&style);
  FBar->SetDrawingStyle(vcl::dsGradient);
  Add(vcl::tbsButton);
  auto* split = Add(vcl::tbsDropDown);
  split->SetDropdownMenu(new vcl::TPopupMenu(FForm));
  vcl::Application()->ProcessMessages();
  ASSERT_NE(vcl::TStyleManager::HookOf<TQCLToolBarStyleHook>(FBar), nullptr);
  const vcl::TRect item = FBar->ItemRect(1);
  const vcl::TRect strip{item.Right - vcl::TToolBar::kDropDownWidth - 2, item.Top, item.Right, item.Bottom};
  const vcl::TColorRef ink = vcl::ColorToRGB(vcl::clBtnText);
  style.Drawn.clear();
  FBar->Invalidate();
  vcl::Application()->ProcessMessages();
  const vcl::TRect plain = BoxOf(ink, strip);
  ASSERT_LT(plain.Left, plain.Right) << "the glyph is drawn";
  EXPECT_TRUE(style.Of(vcl::teButton).empty()) << "no face for a plain glyph";
  FWs.MouseMove(FBar->Handle(), Centre(1));
  vcl::Application()->ProcessMessages();
  const vcl::TRect hot = BoxOf(ink, strip);
  EXPECT_EQ(plain.Left, hot.Left - 1);
  EXPECT_EQ(plain.Width(), hot.Width());
  EXPECT_EQ(plain.Top, hot.Top);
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

// Under the platform's style the hook runs the bar's own handling of a mouse move or a resize,
// whose OnMouseMove or OnResize may close the form for good: neither the bar nor the hook, freed
// with it, is touched afterwards.
TEST_F(QclFixture, AToolBarHandlerThatClosesTheFormUnderThePlatformStyleLeavesTheFreedBarAndHookUntouched) {
  TScopedPlatformStyle style;
  for (const bool resize : {true, false}) {
    SCOPED_TRACE(resize ? "OnResize" : "OnMouseMove");
    vcl::TForm* form = new vcl::TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* bar = new qcl::TQvToolBar(form);
    bar->SetParent(form);
    bar->SetAlign(vcl::alClient);
    (new vcl::TToolButton(form))->SetParent(bar);
    form->Show();
    vcl::Application()->ProcessMessages();
    ASSERT_NE(vcl::TStyleManager::HookOf<TQCLToolBarStyleHook>(bar), nullptr);
    mvtest::TFormCloser closer(&form);
    if (resize) {
      bar->OnResize = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
      FWs.ResizeByUser(form->Handle(), {300, 200});
    } else {
      bar->OnMouseMove = vcl::TMouseMoveEvent(&closer, &mvtest::TFormCloser::Move);
      FWs.MouseMove(bar->Handle(), {5, 5});
    }
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(form, nullptr);
    if (form) form->Free();
  }
}

}  // namespace
