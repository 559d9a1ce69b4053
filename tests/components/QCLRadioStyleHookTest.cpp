// Radio buttons and radio groups under the platform's style: the glyph state by button state, the
// pixels the buttons' hook paints (checked, unchecked, disabled, hot, focused), nothing of the
// hook's own under the system style, and the radio groups' frames (with and without a caption,
// from the top edge) under the style and under the system look; the circle at the right for buttons
// read from right to left or with the caption at the left, and groups read from right to left; the
// background these and check boxes show on a panel in every colour scheme.
#include "components/QCLRadioButton.h"

#include <memory>
#include <string>

#include "QclTestSupport.h"
#include "base/ScopeGuard.h"
#include "components/QCLCheckBox.h"
#include "components/QCLControls.h"
#include "components/QCLNamedColors.h"
#include "components/QCLRadioGroup.h"
#include "ui/StdButtons.h"
#include "ui/Themes.h"

namespace {

using namespace qcltest;
using qcl::TQCLCustRadioButtonStyleHook;
using vcl::Integer;
using vcl::TColorRef;

TColorRef Rgb(vcl::TColor AColor) { return static_cast<TColorRef>(vcl::ColorToRGB(AColor)); }

TEST(RadioButtonStyleHookRules, GlyphStateByCheckEnabledAndMouse) {
  const struct {
    bool Checked, Enabled, In, Down;
    vcl::TThemedButton State;
  } rows[] = {
      {false, true, false, false, vcl::tbRadioButtonUncheckedNormal},
      {false, true, true, false, vcl::tbRadioButtonUncheckedHot},
      {false, true, true, true, vcl::tbRadioButtonUncheckedPressed},
      // The button held down while the mouse went off it shows normal.
      {false, true, false, true, vcl::tbRadioButtonUncheckedNormal},
      {false, false, true, true, vcl::tbRadioButtonUncheckedDisabled},
      {true, true, false, false, vcl::tbRadioButtonCheckedNormal},
      {true, true, true, false, vcl::tbRadioButtonCheckedHot},
      {true, true, true, true, vcl::tbRadioButtonCheckedPressed},
      {true, false, false, false, vcl::tbRadioButtonCheckedDisabled},
  };
  for (const auto& r : rows)
    EXPECT_EQ(TQCLCustRadioButtonStyleHook::GlyphState(r.Checked, r.Enabled, r.In, r.Down), r.State)
        << r.Checked << r.Enabled << r.In << r.Down;
  // The caption: 17 pixels in, centred one pixel high, cut at the right edge.
  EXPECT_EQ(TQCLCustRadioButtonStyleHook::TextRect(113, 17, 40, 13), (vcl::TRect{17, 1, 57, 14}));
  EXPECT_EQ(TQCLCustRadioButtonStyleHook::TextRect(50, 17, 40, 13), (vcl::TRect{17, 1, 50, 14}));
  // From right to left: ending 17 pixels before the right edge, centred, cut at the left edge.
  EXPECT_EQ(TQCLCustRadioButtonStyleHook::TextRect(113, 17, 40, 13, true), (vcl::TRect{56, 2, 96, 15}));
  EXPECT_EQ(TQCLCustRadioButtonStyleHook::TextRect(50, 17, 40, 13, true), (vcl::TRect{0, 2, 33, 15}));
  // The caption left of the glyph: 3 pixels in, centred, cut 17 pixels before the right edge.
  EXPECT_EQ(TQCLCustRadioButtonStyleHook::TextRect(113, 17, 40, 13, false, true), (vcl::TRect{3, 2, 43, 15}));
  EXPECT_EQ(TQCLCustRadioButtonStyleHook::TextRect(50, 17, 40, 13, false, true), (vcl::TRect{3, 2, 33, 15}));
  // ... unless reading from right to left, which keeps the caption right-aligned.
  EXPECT_EQ(TQCLCustRadioButtonStyleHook::TextRect(113, 17, 40, 13, true, true), (vcl::TRect{56, 2, 96, 15}));
  // The glyph at the left edge, or one pixel before the right edge.
  EXPECT_EQ(TQCLCustRadioButtonStyleHook::GlyphRect(113, 20, false), (vcl::TRect{0, 3, 13, 17}));
  EXPECT_EQ(TQCLCustRadioButtonStyleHook::GlyphRect(113, 20, true), (vcl::TRect{99, 3, 112, 17}));
}

class RadioStyleHookTest : public QclFormFixture {
 protected:
  vcl::TRadioButton* Button(const char16_t* ACaption, Integer ATop) {
    auto* b = new vcl::TRadioButton(FForm);
    b->SetParent(FForm);
    b->SetBounds(10, ATop, 150, 20);
    b->SetCaption(ACaption);
    return b;
  }
  TColorRef At(vcl::TWinControl* AControl, Integer X, Integer Y) const { return FWs.PixelAt(AControl->Handle(), {X, Y}); }
  /// Whether a pixel of AColor lies in R of AControl.
  bool Shows(vcl::TWinControl* AControl, const vcl::TRect& R, TColorRef AColor) const {
    for (Integer y = R.Top; y < R.Bottom; ++y)
      for (Integer x = R.Left; x < R.Right; ++x)
        if (At(AControl, x, y) == AColor) return true;
    return false;
  }
  /// Whether a pixel other than APaper lies in R of AControl.
  bool Inked(vcl::TWinControl* AControl, const vcl::TRect& R, TColorRef APaper) const {
    for (Integer y = R.Top; y < R.Bottom; ++y)
      for (Integer x = R.Left; x < R.Right; ++x)
        if (At(AControl, x, y) != APaper) return true;
    return false;
  }
  void Settle() { vcl::Application()->ProcessMessages(); }
};

TEST_F(RadioStyleHookTest, TheButtonsHookPaintsEachState) {
  TScopedPlatformStyle style;
  auto* plain = Button(u"Tuzemský", 10);
  auto* checked = Button(u"&Zahraniční", 40);
  auto* off = Button(u"Vypnutý", 70);
  checked->SetChecked(true);
  off->SetEnabled(false);
  Settle();
  ASSERT_NE(vcl::TStyleManager::HookOf<TQCLCustRadioButtonStyleHook>(plain), nullptr);
  vcl::TCustomStyle* active = vcl::TStyleManager::ActiveStyle();
  const TColorRef background = At(plain, 149, 1);
  EXPECT_EQ(background, Rgb(plain->Color()));
  // The glyph: 14 pixels high, centred; its centre shows the dot only when checked.
  const Integer cy = 3 + 7, cx = 6;
  const TColorRef dot = Rgb(active->GetStyleFontColor(vcl::sfButtonTextNormal));
  EXPECT_EQ(At(checked, cx, cy), dot);
  EXPECT_NE(At(plain, cx, cy), dot);
  EXPECT_EQ(At(plain, cx, cy), Rgb(active->GetStyleColor(vcl::scEdit)));
  // The glyph's ring at its left edge: the style's border colour.
  EXPECT_EQ(At(plain, 0, cy), Rgb(active->GetStyleColor(vcl::scBorder)));
  // Captions in the named colours: enabled and disabled.
  const vcl::TRect text{17, 0, 149, 20};
  const TColorRef enabledText = Rgb(qcl::QCLNamedColors::Get(u"acl_StyleFontColor"));
  const TColorRef disabledText = Rgb(qcl::QCLNamedColors::Get(u"acl_GlyphFaceEnabled"));
  ASSERT_NE(enabledText, disabledText);
  EXPECT_TRUE(Shows(plain, text, enabledText));
  EXPECT_FALSE(Shows(plain, text, disabledText));
  EXPECT_TRUE(Shows(off, text, disabledText));
  EXPECT_FALSE(Shows(off, text, enabledText));
  EXPECT_TRUE(Shows(checked, text, enabledText));
  // Nothing is drawn left of the caption's start beside the glyph, and the glyph is in the style's
  // disabled colours on the disabled button.
  EXPECT_EQ(At(off, cx, cy), Rgb(active->GetStyleColor(vcl::scButtonDisabled)));
  // Under the mouse the ring is highlighted.
  FWs.MouseMove(plain->Handle(), {60, 10});
  Settle();
  EXPECT_EQ(At(plain, 0, cy), Rgb(vcl::clHighlight));
  FWs.MouseMove(FForm->Handle(), {400, 300});
  Settle();
  EXPECT_EQ(At(plain, 0, cy), Rgb(active->GetStyleColor(vcl::scBorder)));
  // Focused: a dotted rectangle inverting the background, 2 pixels before the caption; none without
  // the focus.
  const vcl::TRect frameColumn{15, 0, 16, 20};
  const TColorRef inverted = ~background & 0xFFFFFFu;
  EXPECT_FALSE(Shows(plain, frameColumn, inverted));
  plain->SetFocus();
  Settle();
  EXPECT_TRUE(Shows(plain, frameColumn, inverted));
  EXPECT_TRUE(Shows(plain, frameColumn, background)) << "dotted";
  EXPECT_FALSE(Shows(plain, frameColumn, enabledText));
  checked->SetFocus();
  Settle();
  EXPECT_FALSE(Shows(plain, frameColumn, inverted));
}

// Read from right to left, or with the caption left of the circle, the circle stands at the right
// edge; the caption right-aligned just before it, or from the left edge.
TEST_F(RadioStyleHookTest, TheCircleStandsAtTheRightForRightToLeftOrForTheCaptionAtTheLeft) {
  struct Case {
    const char* what;
    bool RightToLeft;
    vcl::TAlignment Alignment;
    vcl::TRect Caption, Empty;  // ink of the caption (with its focus frame) there, none here
  };
  const Case cases[] = {
      {"right to left", true, vcl::taRightJustify, {110, 0, 133, 20}, {0, 0, 75, 20}},
      {"right to left, caption at the left", true, vcl::taLeftJustify, {110, 0, 133, 20}, {0, 0, 75, 20}},
      {"caption at the left", false, vcl::taLeftJustify, {0, 0, 16, 20}, {75, 0, 133, 20}},
  };
  for (const bool styled : {false, true}) {
    std::unique_ptr<TScopedPlatformStyle> style;
    if (styled) style = std::make_unique<TScopedPlatformStyle>();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (styled ? ", the platform's style" : ", the system look"));
      auto* b = Button(u"Ano", 10);
      b->SetChecked(true);
      b->SetRightToLeft(c.RightToLeft);
      b->SetAlignment(c.Alignment);
      b->SetFocus();
      Settle();
      EXPECT_EQ(vcl::TStyleManager::HookOf<TQCLCustRadioButtonStyleHook>(b) != nullptr, styled);
      const TColorRef paper = At(b, 75, 1);
      const auto inked = [&](const vcl::TRect& R) { return Inked(b, R, paper); };
      EXPECT_TRUE(inked({135, 0, 150, 20})) << "the circle in the rightmost 15 pixels";
      if (c.Caption.Left > 0) {
        EXPECT_FALSE(inked({0, 0, 16, 20})) << "no circle on the left";
      }
      EXPECT_TRUE(inked(c.Caption)) << "the caption";
      EXPECT_FALSE(inked(c.Empty)) << "nothing else";
      b->Free();
    }
  }
}

TEST_F(RadioStyleHookTest, UnderTheSystemStyleTheButtonPaintsItself) {
  auto* b = Button(u"Tuzemský", 10);
  b->SetChecked(true);
  Settle();
  std::vector<TColorRef> before;
  for (Integer y = 0; y < 20; ++y)
    for (Integer x = 0; x < 150; ++x) before.push_back(At(b, x, y));
  {
    TQCLCustRadioButtonStyleHook hook(b);
    b->Invalidate();
    Settle();
    std::vector<TColorRef> after;
    for (Integer y = 0; y < 20; ++y)
      for (Integer x = 0; x < 150; ++x) after.push_back(At(b, x, y));
    EXPECT_EQ(after, before);
  }
  // The style manager attaches no hook to it either.
  EXPECT_EQ(vcl::TStyleManager::HookOf(b), nullptr);
}

TEST_F(RadioStyleHookTest, RadioGroupsPaintTheirFramesAndTheirButtonsGetTheHook) {
  TScopedPlatformStyle style;
  auto* captioned = new qcl::TQCLRadioGroup(FForm);
  captioned->SetParent(FForm);
  captioned->SetBounds(10, 10, 200, 90);
  captioned->SetCaption(u"Druh platby");
  captioned->Items()->Add(u"Tuzemská");
  captioned->Items()->Add(u"Zahraniční");
  captioned->SetItemIndex(1);
  auto* fromTop = new qcl::TQvRadioGroup(FForm);
  fromTop->SetParent(FForm);
  fromTop->SetBounds(220, 10, 200, 90);
  fromTop->SetDrawFrameFromTop(true);
  auto* level = new qcl::TQvRadioGroup(FForm);
  level->SetParent(FForm);
  level->SetBounds(220, 110, 200, 90);
  Settle();
  auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLRadioGrouptStyleHook>(captioned);
  ASSERT_NE(hook, nullptr);
  EXPECT_NE(vcl::TStyleManager::HookOf<qcl::TQvRadioGrouptStyleHook>(fromTop), nullptr);
  EXPECT_NE(vcl::TStyleManager::HookOf<TQCLCustRadioButtonStyleHook>(captioned->Buttons(0)), nullptr);
  vcl::TCustomStyle* active = vcl::TStyleManager::ActiveStyle();
  const TColorRef border = Rgb(active->GetStyleColor(vcl::scBorder));
  vcl::TCanvas measure;
  measure.Font()->Assign(*captioned->Font());
  const Integer wy = measure.TextHeight(u"Wy"), captionHeight = measure.TextHeight(u"Druh platby");
  const Integer captionWidth = measure.TextWidth(u"Druh platby");
  // With a caption: the frame starts half the caption's height plus one down, open around it.
  const Integer top = captionHeight / 2 + 1;
  EXPECT_EQ(At(captioned, 0, top), border);
  EXPECT_NE(At(captioned, 0, top - 1), border);
  EXPECT_EQ(At(captioned, 2, top), border);
  EXPECT_NE(At(captioned, 10 + captionWidth / 2, top), border);
  EXPECT_EQ(At(captioned, 199, 60), border);
  EXPECT_TRUE(Shows(captioned, {10, 0, 10 + captionWidth, captionHeight},
                    Rgb(qcl::QCLNamedColors::Get(u"acl_StyleFontColor"))));
  // Without a caption: from the top edge when asked, else level with captioned groups.
  EXPECT_EQ(At(fromTop, 50, 0), border);
  EXPECT_EQ(At(level, 50, 1 + wy / 2), border);
  EXPECT_NE(At(level, 50, 0), border);
  EXPECT_NE(At(level, 50, wy / 2), border);
  // A disabled group's frame is in the disabled colour.
  const TColorRef disabled = Rgb(active->GetStyleColor(vcl::scButtonDisabled));
  if (disabled != border) {
    captioned->SetEnabled(false);
    Settle();
    EXPECT_EQ(At(captioned, 0, top), disabled);
  }
}

TEST_F(RadioStyleHookTest, ARightToLeftGroupHasItsCaptionAtTheRightAndItsButtonsReadRightToLeft) {
  struct Look {
    const char* what;
    bool styled;
    Integer CaptionGap;  // from the right edge to the caption's end
  };
  for (const Look look : {Look{"the system look", false, 8}, Look{"the platform's style", true, 10}}) {
    SCOPED_TRACE(look.what);
    std::unique_ptr<TScopedPlatformStyle> style;
    if (look.styled) style = std::make_unique<TScopedPlatformStyle>();
    auto* group = new qcl::TQvRadioGroup(FForm);
    group->SetParent(FForm);
    group->SetBounds(10, 10, 200, 90);
    group->SetCaption(u"Druh platby");
    group->Items()->Add(u"Tuzemská");
    group->SetRightToLeft(true);
    // A button made after the setting reads from right to left too.
    group->Items()->Add(u"Zahraniční");
    Settle();
    for (Integer i = 0; i < group->ButtonCount(); ++i) EXPECT_TRUE(group->Buttons(i)->RightToLeft()) << i;
    vcl::TCanvas measure;
    measure.Font()->Assign(*group->Font());
    const Integer w = measure.TextWidth(u"Druh platby"), h = measure.TextHeight(u"Druh platby");
    if (auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLRadioGrouptStyleHook>(group)) {
      EXPECT_EQ(hook->CaptionRect(measure), (vcl::TRect{200 - w - 10, 0, 190, h}));
    } else {
      EXPECT_FALSE(look.styled) << "the style's hook paints the group";
    }
    const TColorRef paper = At(group, 100, 50);
    const auto inked = [&](const vcl::TRect& R) { return Inked(group, R, paper); };
    // The caption ends the gap before the right edge; the caption's row left of it shows only the
    // frame line (nothing above it).
    const Integer end = 200 - look.CaptionGap;
    EXPECT_TRUE(inked({end - 6, 0, end, h / 2})) << "the caption's end";
    EXPECT_FALSE(inked({end + 1, 0, 200, h / 2 - 2})) << "nothing right of the caption";
    EXPECT_FALSE(inked({0, 0, end - w - 2, h / 2 - 2})) << "nothing left of the caption";
    group->Free();
  }
}

TEST_F(RadioStyleHookTest, UnderTheSystemLookAGroupWithoutCaptionCanFrameFromTheTop) {
  auto* fromTop = new qcl::TQvRadioGroup(FForm);
  fromTop->SetParent(FForm);
  fromTop->SetBounds(10, 10, 200, 90);
  fromTop->SetDrawFrameFromTop(true);
  auto* level = new qcl::TQvRadioGroup(FForm);
  level->SetParent(FForm);
  level->SetBounds(220, 10, 200, 90);
  Settle();
  vcl::TCanvas measure;
  measure.Font()->Assign(*level->Font());
  const Integer wy = measure.TextHeight(u"Wy");
  const TColorRef highlight = Rgb(vcl::clBtnHighlight), shadow = Rgb(vcl::clBtnShadow);
  // From the top edge: the highlight line in the first row.
  EXPECT_EQ(At(fromTop, 50, 0), highlight);
  // Otherwise the frame starts half a text line lower, level with captioned groups.
  EXPECT_EQ(At(level, 50, 0), Rgb(level->Color()));
  EXPECT_EQ(At(level, 50, wy / 2 - 1), shadow);
  // A caption brings the frame of a group that asked for the top down to its line.
  fromTop->SetCaption(u"Druh");
  Settle();
  EXPECT_NE(At(fromTop, 50, 0), highlight);
  EXPECT_EQ(At(fromTop, 50, wy / 2 - 1), shadow);
}

// On a panel, check boxes, radio buttons and radio groups (and the group's buttons) show the
// background the panel paints by its colour scheme, which is not always its Color, in both looks.
TEST_F(RadioStyleHookTest, BoxesButtonsAndGroupsShowThePanelsBackgroundInEveryScheme) {
  for (const bool styled : {false, true}) {
    std::unique_ptr<TScopedPlatformStyle> style;
    if (styled) style = std::make_unique<TScopedPlatformStyle>();
    // The module registers the library's hooks at its start, whichever look is chosen.
    if (!styled) qcl::RegisterQCLStyleHooks();
    vcl::TScopeExit unregister([styled] {
      if (!styled) qcl::UnRegisterQCLStyleHooks();
    });
    auto* panel = new qcl::TQCLPanel(FForm);
    panel->SetParent(FForm);
    panel->SetBounds(0, 0, 420, 200);
    const auto place = [&](vcl::TWinControl* AControl, Integer ATop) {
      AControl->SetParent(panel);
      AControl->SetBounds(10, ATop, 150, 20);
      AControl->SetCaption(u"Zaplaceno");
      return AControl;
    };
    vcl::TWinControl* box = place(new qcl::TQCLCheckBox(FForm), 10);
    vcl::TWinControl* platformBox = place(new qcl::TQvCheckBox(FForm), 40);
    vcl::TWinControl* button = place(new vcl::TRadioButton(FForm), 70);
    auto* group = new qcl::TQvRadioGroup(FForm);
    group->SetParent(panel);
    group->SetBounds(200, 10, 200, 90);
    group->SetCaption(u"Druh platby");
    group->Items()->Add(u"Tuzemská");
    for (const qcl::TQCLPanelColorScheme scheme : {qcl::pcDefault, qcl::pcWizardWhite, qcl::pcTabSheetGray}) {
      SCOPED_TRACE(std::string(styled ? "styled/" : "system/") + std::to_string(scheme));
      panel->SetPanelColorScheme(scheme);
      for (vcl::TWinControl* c : {box, platformBox, button, static_cast<vcl::TWinControl*>(group)}) c->Invalidate();
      Settle();
      const TColorRef paper = At(panel, 415, 195);
      EXPECT_EQ(paper, Rgb(panel->GetBackgroundColor()));
      EXPECT_EQ(At(box, 149, 1), paper);
      EXPECT_EQ(At(platformBox, 149, 1), paper);
      EXPECT_EQ(At(button, 149, 1), paper);
      EXPECT_EQ(At(group, 5, 85), paper) << "inside the frame";
      vcl::TRadioButton* inGroup = group->Buttons(0);
      EXPECT_EQ(At(inGroup, inGroup->Width() - 2, 1), paper);
    }
    panel->Free();
  }
}

}  // namespace
