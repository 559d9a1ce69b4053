// Check boxes under a custom style: the hook on the component library's boxes and the platform's
// (none on the visual layer's plain box), the glyph element by state, the pixels it paints (checked,
// grayed, disabled, hot, focused, the caption condensed, in the named colours or the font's own),
// the box at the right for a box read from right to left or with the caption at the left (in both
// looks), a word-wrapped caption, and the background of a box that is not transparent.
#include "components/QCLCheckBox.h"

#include <memory>
#include <string>

#include "QclTestSupport.h"
#include "components/QCLNamedColors.h"
#include "ui/StdButtons.h"
#include "ui/Themes.h"

namespace {

using namespace qcltest;
using qcl::TQCLCustCheckBoxStyleHook;
using vcl::Integer;
using vcl::TColorRef;
using vcl::TRect;

TColorRef Rgb(vcl::TColor AColor) { return static_cast<TColorRef>(vcl::ColorToRGB(AColor)); }

TEST(CheckBoxStyleHookRules, GlyphStateAndPlaces) {
  const struct {
    vcl::TCheckBoxState State;
    bool Enabled, In, Down;
    vcl::TThemedButton Glyph;
  } rows[] = {
      {vcl::cbUnchecked, true, false, false, vcl::tbCheckBoxUncheckedNormal},
      {vcl::cbUnchecked, true, true, false, vcl::tbCheckBoxUncheckedHot},
      {vcl::cbUnchecked, true, true, true, vcl::tbCheckBoxUncheckedPressed},
      {vcl::cbUnchecked, true, false, true, vcl::tbCheckBoxUncheckedNormal},
      {vcl::cbChecked, true, false, false, vcl::tbCheckBoxCheckedNormal},
      {vcl::cbChecked, false, true, true, vcl::tbCheckBoxCheckedDisabled},
      {vcl::cbGrayed, true, false, false, vcl::tbCheckBoxMixedNormal},
      {vcl::cbGrayed, true, true, false, vcl::tbCheckBoxMixedHot},
      {vcl::cbGrayed, false, false, false, vcl::tbCheckBoxMixedDisabled},
  };
  for (const auto& r : rows)
    EXPECT_EQ(TQCLCustCheckBoxStyleHook::GlyphState(r.State, r.Enabled, r.In, r.Down), r.Glyph)
        << r.State << r.Enabled << r.In << r.Down;
  // The box: 14 x 14, centred vertically at the left edge, or one pixel before the right edge.
  EXPECT_EQ(TQCLCustCheckBoxStyleHook::GlyphRect(97, 20, false), (TRect{0, 3, 14, 17}));
  EXPECT_EQ(TQCLCustCheckBoxStyleHook::GlyphRect(97, 20, true), (TRect{82, 3, 96, 17}));
  // The caption one pixel higher than centred in every layout.
  EXPECT_EQ(TQCLCustCheckBoxStyleHook::TextRect(113, 17, 40, 13, false, false, true), (TRect{17, 1, 57, 14}));
  EXPECT_EQ(TQCLCustCheckBoxStyleHook::TextRect(113, 17, 40, 13, true, false, true), (TRect{56, 1, 96, 14}));
  EXPECT_EQ(TQCLCustCheckBoxStyleHook::TextRect(113, 17, 40, 13, false, true, true), (TRect{3, 1, 43, 14}));
}

class CheckStyleHookTest : public QclFormFixture {
 protected:
  template <class T = qcl::TQCLCheckBox>
  T* Box(const char16_t* ACaption, Integer ATop, Integer AHeight = 20) {
    auto* b = new T(FForm);
    b->SetParent(FForm);
    b->SetBounds(10, ATop, 150, AHeight);
    b->SetCaption(ACaption);
    return b;
  }
  TColorRef At(vcl::TWinControl* AControl, Integer X, Integer Y) const { return FWs.PixelAt(AControl->Handle(), {X, Y}); }
  /// How many pixels of AColor lie in R of AControl.
  Integer Count(vcl::TWinControl* AControl, const TRect& R, TColorRef AColor) const {
    Integer n = 0;
    for (Integer y = R.Top; y < R.Bottom; ++y)
      for (Integer x = R.Left; x < R.Right; ++x) n += At(AControl, x, y) == AColor;
    return n;
  }
  /// How many pixels other than APaper lie in R of AControl.
  Integer Ink(vcl::TWinControl* AControl, const TRect& R, TColorRef APaper) const {
    return R.Width() * R.Height() - Count(AControl, R, APaper);
  }
  /// The rows of R of AControl that hold a pixel other than APaper.
  std::vector<Integer> InkedRows(vcl::TWinControl* AControl, const TRect& R, TColorRef APaper) const {
    std::vector<Integer> rows;
    for (Integer y = R.Top; y < R.Bottom; ++y)
      if (Ink(AControl, {R.Left, y, R.Right, y + 1}, APaper) > 0) rows.push_back(y);
    return rows;
  }
  void Settle() { vcl::Application()->ProcessMessages(); }
};

// The hook paints the component library's boxes and the platform's; the glyph element follows the
// state, the mouse and the enabled state, in the box's place.
TEST_F(CheckStyleHookTest, EachLibraryBoxGetsTheHookAndItsGlyphFollowsTheState) {
  TRecordingStyle recording;
  TScopedStyle style(&recording);
  auto* published = Box(u"Zaplaceno", 10);
  auto* platform = Box<qcl::TQvCheckBox>(u"Zaplaceno", 40);
  auto* custom = Box<qcl::TQCLCustCheckBox>(u"Zaplaceno", 70);
  auto* plain = Box<vcl::TCheckBox>(u"Zaplaceno", 100);
  Settle();
  EXPECT_NE(vcl::TStyleManager::HookOf<TQCLCustCheckBoxStyleHook>(published), nullptr);
  EXPECT_NE(vcl::TStyleManager::HookOf<TQCLCustCheckBoxStyleHook>(platform), nullptr);
  EXPECT_NE(vcl::TStyleManager::HookOf<TQCLCustCheckBoxStyleHook>(custom), nullptr);
  EXPECT_EQ(vcl::TStyleManager::HookOf<TQCLCustCheckBoxStyleHook>(plain), nullptr);
  const auto lastGlyph = [&](vcl::TCheckBox* ABox) {
    recording.Drawn.clear();
    ABox->Invalidate();
    Settle();
    const auto drawn = recording.Of(vcl::teButton, 3);
    return drawn.empty() ? TRecordingStyle::TDrawn{} : drawn.back();
  };
  const vcl::TThemedElementDetails unchecked = recording.GetElementDetails(vcl::tbCheckBoxUncheckedNormal);
  TRecordingStyle::TDrawn d = lastGlyph(platform);
  EXPECT_EQ(d.Details.State, unchecked.State);
  EXPECT_EQ(d.R, (TRect{0, 3, 14, 17}));
  platform->SetState(vcl::cbGrayed);
  EXPECT_EQ(lastGlyph(platform).Details.State, recording.GetElementDetails(vcl::tbCheckBoxMixedNormal).State);
  platform->SetChecked(true);
  FWs.MouseMove(platform->Handle(), {60, 10});
  Settle();
  EXPECT_EQ(lastGlyph(platform).Details.State, recording.GetElementDetails(vcl::tbCheckBoxCheckedHot).State);
  platform->SetEnabled(false);
  EXPECT_EQ(lastGlyph(platform).Details.State, recording.GetElementDetails(vcl::tbCheckBoxCheckedDisabled).State);
  custom->SetRightToLeft(true);
  EXPECT_EQ(lastGlyph(custom).R, (TRect{135, 3, 149, 17}));
}

TEST_F(CheckStyleHookTest, TheHookPaintsTheCaptionInTheNamedColoursCondensedWhenCheckedOrHot) {
  TScopedPlatformStyle style;
  auto* plain = Box(u"Zaplaceno", 10);
  auto* checked = Box(u"Zaplaceno", 40);
  auto* off = Box(u"Zaplaceno", 70);
  auto* red = Box(u"Zaplaceno", 100);
  checked->SetChecked(true);
  off->SetEnabled(false);
  red->Font()->SetColor(vcl::clRed);
  Settle();
  ASSERT_NE(vcl::TStyleManager::HookOf<TQCLCustCheckBoxStyleHook>(plain), nullptr);
  vcl::TCustomStyle* active = vcl::TStyleManager::ActiveStyle();
  const TColorRef paper = At(plain, 149, 1);
  EXPECT_EQ(paper, Rgb(FForm->Color())) << "transparent: the parent's colour";
  // The box's frame at its left edge in the style's border colour; inside the edit colour.
  EXPECT_EQ(At(plain, 0, 10), Rgb(active->GetStyleColor(vcl::scBorder)));
  EXPECT_EQ(At(plain, 3, 5), Rgb(active->GetStyleColor(vcl::scEdit)));
  // The caption: the named colours, enabled and disabled; a font colour of its own is kept.
  const TRect text{17, 0, 149, 20};
  const TColorRef enabledText = Rgb(qcl::QCLNamedColors::Get(u"acl_StyleFontColor"));
  const TColorRef disabledText = Rgb(qcl::QCLNamedColors::Get(u"acl_GlyphFaceEnabled"));
  ASSERT_NE(enabledText, disabledText);
  EXPECT_GT(Count(plain, text, enabledText), 0);
  EXPECT_EQ(Count(plain, text, disabledText), 0);
  EXPECT_GT(Count(off, text, disabledText), 0);
  EXPECT_EQ(Count(off, text, enabledText), 0);
  EXPECT_GT(Count(red, text, Rgb(vcl::clRed)), 0);
  EXPECT_EQ(Count(red, text, enabledText), 0);
  // Condensed (each stroke drawn twice, a pixel apart) while checked or under the mouse.
  const Integer thin = Ink(plain, text, paper);
  EXPECT_GT(Ink(checked, text, paper), thin);
  FWs.MouseMove(plain->Handle(), {60, 10});
  Settle();
  EXPECT_GT(Ink(plain, text, paper), thin);
  FWs.MouseMove(FForm->Handle(), {400, 300});
  Settle();
  EXPECT_EQ(Ink(plain, text, paper), thin);
  // The focus alone does not condense: the caption's ink stays, the inverting frame aside.
  FForm->Show();
  plain->SetFocus();
  Settle();
  ASSERT_TRUE(plain->Focused());
  const TColorRef inverted = ~paper & 0xFFFFFFu;
  EXPECT_GT(Count(plain, text, inverted), 0) << "framed";
  EXPECT_EQ(Ink(plain, text, paper) - Count(plain, text, inverted), thin) << "focused, unchecked, away from the mouse";
  // A caption in its own colour stays plain when checked.
  const Integer redInk = Ink(red, text, paper);
  red->SetChecked(true);
  Settle();
  EXPECT_EQ(Ink(red, text, paper), redInk) << "own colour, checked";
}

// Focused: an inverting dotted rectangle 2 pixels before the caption, none for an empty caption.
// The hot key is underlined under the caption.
TEST_F(CheckStyleHookTest, AFocusedBoxFramesItsCaptionAndAnEmptyCaptionStaysUnframed) {
  TScopedPlatformStyle style;
  auto* box = Box(u"&Zaplaceno", 10);
  auto* empty = Box(u"", 40);
  auto* noKey = Box(u"Zaplaceno", 70);
  Settle();
  const TColorRef paper = At(box, 149, 1);
  const TColorRef inverted = ~paper & 0xFFFFFFu;
  const TRect frameColumn{15, 0, 16, 20};
  EXPECT_EQ(Count(box, frameColumn, inverted), 0);
  // The underline of "Z": more of the caption's colour under the first letter than without it.
  const TColorRef enabledText = Rgb(qcl::QCLNamedColors::Get(u"acl_StyleFontColor"));
  EXPECT_GE(Count(box, {17, 0, 24, 20}, enabledText), Count(noKey, {17, 0, 24, 20}, enabledText) + 5)
      << "the hot key's underline";
  box->SetFocus();
  Settle();
  EXPECT_GT(Count(box, frameColumn, inverted), 0);
  EXPECT_GT(Count(box, frameColumn, paper), 0) << "dotted";
  empty->SetFocus();
  Settle();
  EXPECT_EQ(Count(box, frameColumn, inverted), 0);
  EXPECT_EQ(Ink(empty, {15, 0, 150, 20}, At(empty, 149, 1)), 0);
}

// Read from right to left, or with the caption left of the box, the box stands at the right edge
// and the caption right-aligned before it or from the left edge; in both looks.
TEST_F(CheckStyleHookTest, TheBoxStandsAtTheRightForRightToLeftOrForTheCaptionAtTheLeft) {
  struct Case {
    const char* what;
    bool RightToLeft;
    vcl::TAlignment Alignment;
    TRect Caption, Empty;  // ink of the caption there, none here
  };
  const Case cases[] = {
      {"right to left", true, vcl::taRightJustify, {110, 0, 133, 20}, {0, 0, 75, 20}},
      {"caption at the left", false, vcl::taLeftJustify, {0, 0, 16, 20}, {75, 0, 133, 20}},
  };
  for (const bool styled : {false, true}) {
    std::unique_ptr<TScopedPlatformStyle> style;
    if (styled) style = std::make_unique<TScopedPlatformStyle>();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (styled ? ", the platform's style" : ", the system look"));
      auto* b = Box(u"Ano", 10);
      b->SetChecked(true);
      b->SetRightToLeft(c.RightToLeft);
      b->SetAlignment(c.Alignment);
      Settle();
      EXPECT_EQ(vcl::TStyleManager::HookOf<TQCLCustCheckBoxStyleHook>(b) != nullptr, styled);
      const TColorRef paper = At(b, 75, 1);
      EXPECT_GT(Ink(b, {135, 0, 150, 20}, paper), 0) << "the box in the rightmost 15 pixels";
      EXPECT_EQ(Ink(b, {0, 0, 16, 20}, paper) > 0, c.Caption.Left == 0) << "no box on the left";
      EXPECT_GT(Ink(b, c.Caption, paper), 0) << "the caption";
      EXPECT_EQ(Ink(b, c.Empty, paper), 0) << "nothing else";
      b->Free();
    }
  }
}

// WordWrap breaks a long caption into lines beside the box, in both looks; without it the caption
// stays on one line.
TEST_F(CheckStyleHookTest, AWordWrappedCaptionTakesSeveralLines) {
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "the platform's style" : "the system look");
    std::unique_ptr<TScopedPlatformStyle> style;
    if (styled) style = std::make_unique<TScopedPlatformStyle>();
    auto* oneLine = Box(u"Zaplaceno převodem na účet dodavatele", 10, 60);
    auto* wrapped = Box(u"Zaplaceno převodem na účet dodavatele", 80, 60);
    wrapped->SetWordWrap(true);
    Settle();
    const TColorRef paper = At(oneLine, 149, 1);
    const auto lines = [&](vcl::TWinControl* AControl) {
      // Blocks of inked rows right of the box.
      Integer blocks = 0, last = -2;
      for (const Integer y : InkedRows(AControl, {20, 0, 150, 60}, paper)) {
        if (y != last + 1) ++blocks;
        last = y;
      }
      return blocks;
    };
    EXPECT_EQ(lines(oneLine), 1);
    EXPECT_GE(lines(wrapped), 2);
    // The hot key of a wrapped caption is underlined in its line: the marked box shows more ink.
    auto* marked = Box(u"Zaplaceno převodem na &účet dodavatele", 150, 60);
    auto* unmarked = Box(u"Zaplaceno převodem na účet dodavatele", 220, 60);
    marked->SetWordWrap(true);
    unmarked->SetWordWrap(true);
    Settle();
    if (styled) {
      const TRect caption{17, 0, 150, 60};
      // Only under the first letter of the second line ("účet ..."), where the hot key stands.
      const std::vector<Integer> rows = InkedRows(unmarked, caption, paper);
      Integer second = -1;
      for (size_t i = 1; i < rows.size() && second < 0; ++i)
        if (rows[i] != rows[i - 1] + 1) second = rows[i];
      ASSERT_GT(second, 0);
      const TRect firstLetter{17, second, 23, 60};
      EXPECT_GT(Ink(marked, firstLetter, paper), Ink(unmarked, firstLetter, paper)) << "the hot key's underline";
      EXPECT_EQ(Ink(marked, caption, paper) - Ink(marked, firstLetter, paper),
                Ink(unmarked, caption, paper) - Ink(unmarked, firstLetter, paper));
    }
    marked->Free();
    unmarked->Free();
    oneLine->Free();
    wrapped->Free();
  }
}

// A box that is not transparent paints its own colour under the style too.
TEST_F(CheckStyleHookTest, ABoxThatIsNotTransparentShowsItsOwnColour) {
  TScopedPlatformStyle style;
  auto* box = Box(u"Zaplaceno", 10);
  box->SetParentColor(false);
  box->SetColor(vcl::clYellow);
  Settle();
  ASSERT_NE(vcl::TStyleManager::HookOf<TQCLCustCheckBoxStyleHook>(box), nullptr);
  EXPECT_EQ(At(box, 149, 1), Rgb(FForm->Color()));
  box->SetTransparent(false);
  Settle();
  EXPECT_EQ(At(box, 149, 1), Rgb(vcl::clYellow));
}

}  // namespace
