// The speed button on the headless window system: defaults, the glyph count rule, the state
// machine of presses and drags, groups, the layout of glyph and caption, the link look, and the
// shared glyph cache.
#include "controls/VCLSpeedButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/Exceptions.h"
#include "FormCloser.h"
#include "base/Utf.h"
#include "ui/Actions.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace {

using namespace qvcl;
using vcl::Integer;

class SpeedButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 316, 239);
    FA = Make(10);
    FB = Make(40);
    FOrm->Show();
    Pump();
  }
  void TearDown() override {
    FOrm->Free();
    vcl::Application()->ProcessMessages();
  }
  TVCLSpeedButton* Make(Integer X) {
    auto* b = new TVCLSpeedButton(FOrm);
    b->SetLeft(X);
    b->SetTop(10);
    b->SetParent(FOrm);
    b->OnClick = {this, &SpeedButtonTest::Clicked};
    return b;
  }
  void Clicked(vcl::TObject*) { ++FClicks; }
  /// FA, 100 x 30, with a 16 x 16 glyph and the caption "OK".
  void GiveAGlyphAndACaption() {
    FA->SetBounds(10, 10, 100, 30);
    vcl::TBitmap g;
    g.SetSize(16, 16);
    FA->SetGlyph(&g);
    FA->SetCaption(u"OK");
  }
  void Pump() { vcl::Application()->ProcessMessages(); }
  /// Where AB's caption shows on the screen: the black pixels within its frame (client coordinates).
  vcl::TRect CaptionInk(TVCLSpeedButton* AB) {
    vcl::TRect r{1000, 1000, -1, -1};
    for (Integer y = 3; y < AB->Height() - 3; ++y)
      for (Integer x = 3; x < AB->Width() - 3; ++x)
        if (FWs.PixelAt(FOrm->Handle(), {AB->Left() + x, AB->Top() + y}) == 0)
          r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
    return r;
  }
  void Press(TVCLSpeedButton* AB, vcl::TPoint AP) {
    FWs.MouseDown(FOrm->Handle(), {AB->Left() + AP.X, AB->Top() + AP.Y});
    Pump();
  }
  void Release(TVCLSpeedButton* AB, vcl::TPoint AP) {
    FWs.MouseUp(FOrm->Handle(), {AB->Left() + AP.X, AB->Top() + AP.Y});
    Pump();
  }

  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  vcl::TForm* FOrm = nullptr;
  TVCLSpeedButton* FA = nullptr;
  TVCLSpeedButton* FB = nullptr;
  int FClicks = 0;
};

TEST_F(SpeedButtonTest, NewButtonDefaults) {
  EXPECT_EQ(FA->Width(), 23);
  EXPECT_EQ(FA->Height(), 22);
  EXPECT_TRUE(FA->Transparent());
  EXPECT_TRUE(FA->DrawTransparentBorder());
  EXPECT_EQ(FA->Margin(), -1);
  EXPECT_EQ(FA->Spacing(), 4);
  FA->SetMargin(-5);
  EXPECT_EQ(FA->Margin(), -1) << "below -1 is ignored";
  FA->SetTransparent(false);
  EXPECT_TRUE(FA->ControlStyle() & vcl::csOpaque);
}

TEST_F(SpeedButtonTest, GlyphWidthSetsTheNumberOfGlyphs) {
  struct TCase {
    Integer W, H, Num;
  };
  static const TCase cases[] = {{64, 16, 4}, {80, 16, 1}, {32, 16, 2}, {50, 16, 1}};
  for (const auto& c : cases) {
    FA->SetNumGlyphs(1);
    vcl::TBitmap bmp;
    bmp.SetSize(c.W, c.H);
    FA->SetGlyph(&bmp);
    EXPECT_EQ(FA->NumGlyphs(), c.Num) << c.W << "x" << c.H;
  }
  FA->SetNumGlyphs(9);
  EXPECT_EQ(FA->NumGlyphs(), 4);
  FA->SetNumGlyphs(0);
  EXPECT_EQ(FA->NumGlyphs(), 4);
}

TEST_F(SpeedButtonTest, DisabledButtonDrawsItsOwnSubImage) {
  vcl::TBitmap two;
  two.SetSize(32, 16);
  FA->SetGlyph(&two);
  FA->SetEnabled(false);
  FA->Repaint();
  EXPECT_EQ(FA->LastGlyphDrawn(), 1) << "the second image of a two-image glyph";
  vcl::TBitmap one;
  one.SetSize(16, 16);
  FA->SetGlyph(&one);
  FA->Repaint();
  EXPECT_EQ(FA->LastGlyphDrawn(), 0) << "a one-image glyph draws that image";
}

/// A bitmap of AWidth x AHeight in AColor with its bottom-left pixel in AMask (the transparent colour).
std::unique_ptr<vcl::TBitmap> Glyph(Integer AWidth, Integer AHeight, vcl::TColor AColor, vcl::TColor AMask) {
  auto bmp = std::make_unique<vcl::TBitmap>();
  bmp->SetSize(AWidth, AHeight);
  bmp->Canvas()->Brush()->SetColor(AColor);
  bmp->Canvas()->FillRect(vcl::Rect(0, 0, AWidth, AHeight));
  bmp->Canvas()->SetPixel(0, AHeight - 1, AMask);
  return bmp;
}

/// The colour of pixel X, Y of slot ASlot drawn over white (transparent pixels stay white).
vcl::TColor SlotPixel(const TVCLGlyphList& AList, Integer ASlot, Integer X, Integer Y) {
  vcl::TBitmap back;
  back.SetSize(AList.Width(), AList.Height());
  back.Canvas()->Brush()->SetColor(vcl::clWhite);
  back.Canvas()->FillRect(vcl::Rect(0, 0, AList.Width(), AList.Height()));
  AList.Draw(back.Canvas(), 0, 0, ASlot);
  return back.Canvas()->Pixel(X, Y);
}

TEST(GlyphList, LendsTheFirstFreeSlotAndMasksItsColour) {
  TVCLGlyphList list(4, 4);
  auto red = Glyph(4, 4, vcl::clRed, vcl::clOlive), blue = Glyph(4, 4, vcl::clBlue, vcl::clOlive);
  EXPECT_EQ(list.AddMasked(red.get(), vcl::clOlive), 0);
  EXPECT_EQ(list.AddMasked(red.get(), vcl::clOlive), 1);
  EXPECT_EQ(list.AddMasked(red.get(), vcl::clOlive), 2);
  list.Delete(1);
  list.Delete(1);  // not lent out any more: ignored
  list.Delete(7);
  EXPECT_EQ(list.GlyphCount(), 2);
  EXPECT_EQ(list.AddMasked(blue.get(), vcl::clOlive), 1) << "the slot given back";
  EXPECT_EQ(list.Count(), 3) << "no new image";
  EXPECT_EQ(SlotPixel(list, 1, 2, 1), vcl::clBlue) << "the reused slot holds the new image";
  EXPECT_EQ(SlotPixel(list, 1, 0, 3), vcl::clWhite) << "the mask colour is transparent";
  EXPECT_EQ(SlotPixel(list, 0, 0, 3), vcl::clWhite) << "also in an appended slot";
  EXPECT_EQ(list.AddMasked(nullptr, vcl::clOlive), -1);
  auto wide = Glyph(8, 4, vcl::clRed, vcl::clOlive);
  EXPECT_THROW(list.AddMasked(wide.get(), vcl::clOlive), vcl::EInvalidOperation);
  EXPECT_EQ(list.GlyphCount(), 3);
}

TEST_F(SpeedButtonTest, ButtonsShareOneGlyphListPerSizeAndGiveItBack) {
  auto red = Glyph(16, 16, vcl::clRed, vcl::clOlive), green = Glyph(16, 16, vcl::clGreen, vcl::clOlive);
  auto big = Glyph(20, 20, vcl::clBlue, vcl::clOlive);
  EXPECT_EQ(FA->GlyphList(), nullptr) << "nothing prepared before a paint";
  FA->SetGlyph(red.get());
  FB->SetGlyph(green.get());
  TVCLSpeedButton* C = Make(70);
  C->SetGlyph(big.get());
  FA->Repaint();
  FB->Repaint();
  C->Repaint();
  ASSERT_NE(GlyphCache(), nullptr);
  EXPECT_EQ(GlyphCache()->ListCount(), 2);
  ASSERT_NE(FA->GlyphList(), nullptr);
  EXPECT_EQ(FA->GlyphList(), FB->GlyphList()) << "one list per size";
  EXPECT_NE(FA->GlyphList(), C->GlyphList());
  TVCLGlyphList* shared = FA->GlyphList();
  EXPECT_EQ(shared->GlyphCount(), 2);
  EXPECT_EQ(SlotPixel(*shared, FB->GlyphSlot(0), 5, 5), vcl::clGreen);

  FA->Repaint();
  EXPECT_EQ(shared->GlyphCount(), 2) << "a repaint reuses the prepared image";
  FA->SetGlyph(green.get());
  EXPECT_EQ(FA->GlyphList(), nullptr);
  EXPECT_EQ(shared->GlyphCount(), 1) << "a new glyph gives the old image back";
  FA->SetEnabled(false);
  FA->Repaint();
  EXPECT_NE(FA->GlyphSlot(bsUp), -1);
  EXPECT_EQ(FA->GlyphSlot(bsDisabled), -1) << "a one-image glyph has no disabled image of its own";
  EXPECT_EQ(SlotPixel(*shared, FA->GlyphSlot(0), 5, 5), vcl::clGreen);

  C->Free();
  EXPECT_EQ(GlyphCache()->ListCount(), 1) << "the list of the size nobody uses is freed";
  FA->Free();
  FB->Free();
  FA = FB = nullptr;
  EXPECT_EQ(GlyphCache(), nullptr) << "the last button frees the empty cache";
}

/// A speed button that counts its paints.
class TCountingSpeedButton : public TVCLSpeedButton {
 public:
  using TVCLSpeedButton::TVCLSpeedButton;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    TVCLSpeedButton::Paint();
  }
};

TEST_F(SpeedButtonTest, DrawingOnTheGlyphsCanvasReachesTheScreenInOneRepaint) {
  auto* b = new TCountingSpeedButton(FOrm);
  b->SetBounds(150, 10, 40, 40);
  b->SetParent(FOrm);
  auto red = Glyph(16, 16, vcl::clRed, vcl::clOlive);
  b->SetGlyph(red.get());
  Pump();
  const vcl::TRect g = b->LastGlyphRect();
  ASSERT_EQ(g.Width(), 16);
  const auto at = [&](Integer X, Integer Y) {
    return FWs.PixelAt(FOrm->Handle(), {b->Left() + g.Left + X, b->Top() + g.Top + Y});
  };
  ASSERT_EQ(at(8, 8), vcl::ColorToRGB(vcl::clRed));
  const int paints = b->Paints;
  vcl::TCanvas& c = *b->Glyph()->Canvas();
  c.Brush()->SetColor(vcl::clBlue);
  c.FillRect(vcl::Rect(4, 4, 12, 12));
  for (Integer x = 0; x < 16; ++x) c.SetPixel(x, 0, vcl::clLime);
  Pump();
  EXPECT_EQ(at(8, 8), vcl::ColorToRGB(vcl::clBlue)) << "the new drawing is shown, not the old image";
  EXPECT_EQ(at(5, 0), vcl::ColorToRGB(vcl::clLime));
  EXPECT_EQ(at(1, 8), vcl::ColorToRGB(vcl::clRed)) << "the part not drawn over stays";
  EXPECT_EQ(b->Paints - paints, 1) << "many drawing calls, one repaint";
}

TEST_F(SpeedButtonTest, PressDragAndReleaseFollowTheStateMachine) {
  Press(FA, {5, 5});
  EXPECT_EQ(FA->State(), bsDown);
  FWs.MouseMove(FOrm->Handle(), {FA->Left() + 60, FA->Top() + 5}, vcl::ssLeft);
  Pump();
  EXPECT_EQ(FA->State(), bsUp) << "dragged off";
  FWs.MouseMove(FOrm->Handle(), {FA->Left() + 5, FA->Top() + 5}, vcl::ssLeft);
  Pump();
  EXPECT_EQ(FA->State(), bsDown) << "dragged back on";
  FWs.MouseMove(FOrm->Handle(), {FA->Left() + 60, FA->Top() + 5}, vcl::ssLeft);
  Release(FA, {60, 5});
  EXPECT_EQ(FClicks, 0) << "released outside: no click";
  Press(FA, {5, 5});
  Release(FA, {5, 5});
  EXPECT_EQ(FClicks, 1);
  EXPECT_EQ(FA->State(), bsUp);
}

// A dialog shown while the button is pressed, by its own OnMouseDown or by something else while it is
// held (a timer), takes the mouse: the press is over, the button stands up again and the release
// after the dialog clicks nothing.
TEST_F(SpeedButtonTest, ADialogShownDuringAPressRaisesTheButtonWithoutAClick) {
  struct TAsker : vcl::TObject {
    int Shown = 0;
    void Ask() {
      ++Shown;
      mvtest::ShowDialogClosedAtOnce();
    }
    void Down(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, Integer, Integer) { Ask(); }
  } asker;
  for (const bool fromThePress : {true, false}) {
    SCOPED_TRACE(fromThePress ? "shown by OnMouseDown" : "shown while the button is held");
    FA->OnMouseDown = fromThePress ? vcl::TMouseEvent(&asker, &TAsker::Down) : vcl::TMouseEvent();
    Press(FA, {5, 5});
    if (!fromThePress) {
      ASSERT_EQ(FA->State(), bsDown);
      asker.Ask();
      Pump();
    }
    EXPECT_EQ(FA->State(), bsUp);
    Release(FA, {5, 5});
    EXPECT_EQ(FClicks, 0);
    FWs.Advance(1000);  // no double click with the next press
  }
  EXPECT_EQ(asker.Shown, 2);
}

// A button disabled or hidden while it is held (the host stops the command meanwhile) ends the press
// without a click: releasing over where it stands does not run the command. Enabled or shown again,
// it clicks as before; a grouped button keeps its Down.
TEST_F(SpeedButtonTest, AButtonDisabledOrHiddenWhileHeldIsNotClickedByTheRelease) {
  struct TCase {
    const char* What;
    bool Hide;
    Integer Group;
  } cases[] = {{"disabled", false, 0}, {"hidden", true, 0}, {"disabled, grouped", false, 3}, {"hidden, grouped", true, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FClicks = 0;
    FA->SetGroupIndex(c.Group);
    FA->SetAllowAllUp(true);
    Press(FA, {5, 5});
    ASSERT_EQ(FA->State(), bsDown);
    if (c.Hide) FA->SetVisible(false);
    else FA->SetEnabled(false);
    Release(FA, {5, 5});
    EXPECT_EQ(FClicks, 0);
    EXPECT_FALSE(FA->Down());
    FA->SetVisible(true);
    FA->SetEnabled(true);
    Pump();
    EXPECT_EQ(FA->State(), bsUp);
    FWs.Advance(1000);  // no double click with the next press
    Press(FA, {5, 5});
    Release(FA, {5, 5});
    EXPECT_EQ(FClicks, 1) << "enabled and shown again, it clicks";
    EXPECT_EQ(FA->Down(), c.Group != 0);
    FA->SetDown(false);
    FWs.Advance(1000);
  }
}

TEST_F(SpeedButtonTest, GroupedButtonsBehaveLikeRadioButtons) {
  FA->SetGroupIndex(1);
  FB->SetGroupIndex(1);
  FA->SetDown(true);
  EXPECT_EQ(FA->State(), bsExclusive);
  Press(FB, {5, 5});
  Release(FB, {5, 5});
  EXPECT_TRUE(FB->Down());
  EXPECT_FALSE(FA->Down()) << "pressing the second raises the first";
  Press(FB, {5, 5});
  Release(FB, {5, 5});
  EXPECT_TRUE(FB->Down()) << "a down button without AllowAllUp stays down";
  FB->SetAllowAllUp(true);
  EXPECT_TRUE(FA->AllowAllUp()) << "the group shares AllowAllUp";
  FB->SetDown(false);
  EXPECT_FALSE(FB->Down());
  auto* solo = Make(80);
  solo->SetDown(true);
  EXPECT_FALSE(solo->Down()) << "without a group a button never stays down";
}

TEST_F(SpeedButtonTest, LayoutPlacesGlyphAndCaption) {
  GiveAGlyphAndACaption();
  struct TCase {
    TButtonLayout Layout;
    Integer Margin, Spacing;
  };
  static const TCase cases[] = {{blGlyphLeft, -1, 4}, {blGlyphRight, -1, 4}, {blGlyphLeft, 3, -1}, {blGlyphLeft, -1, -1}};
  for (const auto& c : cases) {
    FA->SetLayout(c.Layout);
    FA->SetMargin(c.Margin);
    FA->SetSpacing(c.Spacing);
    FA->Repaint();
    const vcl::TRect g = FA->LastGlyphRect(), t = FA->LastCaptionRect();
    const Integer content = 100 - 2;  // inside the one-pixel frame
    const Integer free = content - g.Width() - t.Width();
    const Integer gapBefore = c.Layout == blGlyphLeft ? g.Left - 1 : t.Left - 1;
    const Integer between = c.Layout == blGlyphLeft ? t.Left - g.Right : g.Left - t.Right;
    if (c.Margin == -1 && c.Spacing == -1) {
      EXPECT_EQ(gapBefore, free / 3);
      EXPECT_EQ(between, free / 3);
    } else if (c.Margin == -1) {
      EXPECT_EQ(between, 4);
      EXPECT_EQ(gapBefore, (free - 4 + 1) / 2) << "the pair is centred";
    } else {
      EXPECT_EQ(gapBefore, 3);
      EXPECT_EQ(between, (free - 3) / 2);
    }
    EXPECT_EQ(g.Top - 1, (28 - 16 + 1) / 2) << "centred vertically";
  }
}

// Margin and Spacing at the ends of the Integer range lay the glyph and the caption out far outside
// the button, on every side, without the arithmetic overflowing.
TEST_F(SpeedButtonTest, MarginAndSpacingAtTheIntegerLimitsLayOutOutsideTheButton) {
  GiveAGlyphAndACaption();
  const auto outside = [](const vcl::TRect& R) { return R.Left >= 100 || R.Right <= 0 || R.Top >= 30 || R.Bottom <= 0; };
  for (const TButtonLayout layout : {blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom}) {
    for (const Integer value : {Integer(2147483647), Integer(-2147483647 - 1)}) {
      SCOPED_TRACE(std::to_string(layout) + " " + std::to_string(value));
      FA->SetLayout(layout);
      FA->SetMargin(-1);
      FA->SetSpacing(value);
      FA->Repaint();
      const vcl::TRect t = FA->LastCaptionRect();
      if (value > 0) EXPECT_TRUE(outside(t)) << "the caption lies beyond the button";
      FA->SetSpacing(4);
      FA->SetMargin(value);  // a negative margin other than -1 is ignored
      FA->Repaint();
      if (value > 0) EXPECT_TRUE(outside(FA->LastGlyphRect()));
    }
  }
}

TEST_F(SpeedButtonTest, LinkLookAndHotAsPressed) {
  FA->SetDrawAsLink(true);
  EXPECT_EQ(FA->Cursor(), crHandPoint);
  FA->SetDrawAsLink(false);
  EXPECT_EQ(FA->Cursor(), crHandPoint) << "switching it off keeps the hand";
  vcl::TImageList list(nullptr);
  list.SetSize(16, 16);
  vcl::TBitmap img;
  img.SetSize(16, 16);
  for (int i = 0; i < 3; ++i) list.AddMasked(&img, vcl::clFuchsia);
  FA->SetImages(&list);
  FA->SetImageIndex(0);
  FA->SetHotImageIndex(1);
  FA->SetPressedImageIndex(2);
  FA->Perform(vcl::CM_MOUSEENTER, 0, 0);
  FA->Repaint();
  EXPECT_TRUE(FA->MouseInControl());
  EXPECT_EQ(FA->LastImageDrawn(), 0) << "the hot image is never used";
  FA->SetDrawHotAsExclusive(true);
  FA->Repaint();
  EXPECT_EQ(FA->LastImageDrawn(), 2) << "hot drawn as pressed";
}

TEST_F(SpeedButtonTest, TheImageListIsHeardWhileItLivesAndForgottenWhenFreed) {
  auto* list = new vcl::TImageList(FOrm);
  list->SetSize(16, 16);
  vcl::TBitmap img;
  img.SetSize(16, 16);
  list->AddMasked(&img, vcl::clFuchsia);
  FA->SetImages(list);
  FA->SetImageIndex(0);
  FB->SetImages(list);
  Pump();
  ASSERT_TRUE(vcl::GetUpdateRect(FOrm->Handle()).IsEmpty());
  list->AddMasked(&img, vcl::clFuchsia);
  EXPECT_TRUE(vcl::GetUpdateRect(FOrm->Handle()).Contains({FA->Left() + 1, FA->Top() + 1}))
      << "a change of the list repaints the button";
  Pump();
  FB->SetImages(nullptr);
  Pump();
  list->Clear();
  EXPECT_FALSE(vcl::GetUpdateRect(FOrm->Handle()).Contains({FB->Left() + 1, FB->Top() + 1}))
      << "a button that left the list does not hear it";
  list->Free();
  EXPECT_EQ(FA->Images(), nullptr);
  FA->Repaint();
  EXPECT_EQ(FA->LastImageDrawn(), -1);
  // A list that goes by its destructor alone (no Free) is forgotten as well.
  {
    vcl::TImageList scoped(nullptr);
    FA->SetImages(&scoped);
  }
  EXPECT_EQ(FA->Images(), nullptr);
  FA->Repaint();
}

// ---- Actions

class SpeedButtonActionTest : public SpeedButtonTest {
 protected:
  void SetUp() override {
    SpeedButtonTest::SetUp();
    FImages = new vcl::TImageList(FOrm);
    FImages->SetSize(8, 8);
    for (vcl::TColor c : {vcl::clRed, vcl::clBlue}) {
      vcl::TBitmap b;
      b.SetSize(8, 8);
      b.Canvas()->Brush()->SetColor(c);
      b.Canvas()->FillRect({0, 0, 8, 8});
      FImages->Add(&b, nullptr);
    }
    FList = new vcl::TActionList(FOrm);
    FList->SetImages(FImages);
    FAction = new vcl::TAction(FOrm);
    FAction->SetActionList(FList);
    FAction->SetCaption(u"Tučně");
    FAction->SetImageIndex(0);
    FAction->SetGroupIndex(3);
  }
  // The colour of the glyph's middle pixel.
  vcl::TColorRef GlyphColour() {
    const vcl::TPixelBuffer& p = FA->Glyph()->Image();
    const size_t i = (static_cast<size_t>(4) * p.Width + 4) * 4;
    return vcl::TColorRef(p.Pixels[i] | p.Pixels[i + 1] << 8 | p.Pixels[i + 2] << 16);
  }
  vcl::TImageList* FImages = nullptr;
  vcl::TActionList* FList = nullptr;
  vcl::TAction* FAction = nullptr;
};

TEST_F(SpeedButtonActionTest, TheGlyphAndGroupComeFromTheAction) {
  FA->SetAction(FAction);
  EXPECT_EQ(vcl::StringToUtf8(FA->Caption()), "Tučně");
  EXPECT_EQ(FA->GroupIndex(), 3);
  ASSERT_EQ(FA->Glyph()->Width(), 8);
  EXPECT_EQ(GlyphColour(), vcl::ColorToRGB(vcl::clRed));

  // The glyph follows the action's image while it shows the action's image.
  FAction->SetImageIndex(1);
  EXPECT_EQ(GlyphColour(), vcl::ColorToRGB(vcl::clBlue));
  FAction->SetImageIndex(7);  // outside the images: no glyph
  EXPECT_TRUE(FA->Glyph()->Empty());
}

TEST_F(SpeedButtonActionTest, ALinkedActionReplacesAnOwnGlyphAndImagesTakeTheIndex) {
  vcl::TBitmap own;
  own.SetSize(16, 16);
  FA->SetGlyph(&own);
  FA->SetAction(FAction);  // a linked action gives its properties: the own glyph goes
  EXPECT_EQ(FA->Glyph()->Width(), 8);

  FB->SetImages(FImages);
  FB->SetAction(FAction);
  EXPECT_EQ(FB->ImageIndex(), 0);
  EXPECT_TRUE(FB->Glyph()->Empty());
  FAction->SetImageIndex(1);
  EXPECT_EQ(FB->ImageIndex(), 1);
}

TEST_F(SpeedButtonActionTest, DownFollowsCheckedAndTheGroupUnchecksTheAction) {
  FAction->SetImageIndex(-1);
  FA->SetAllowAllUp(true);
  FA->SetAction(FAction);
  FAction->SetChecked(true);
  EXPECT_TRUE(FA->Down());
  FAction->SetChecked(false);
  EXPECT_FALSE(FA->Down());

  // Another button of the group going down raises this one and unchecks its action.
  FAction->SetChecked(true);
  FB->SetGroupIndex(3);
  FB->SetDown(true);
  EXPECT_FALSE(FA->Down());
  EXPECT_FALSE(FAction->Checked());
}

TEST_F(SpeedButtonActionTest, AClickExecutesTheAction) {
  int executions = 0;
  struct TRun : vcl::TObject {
    int* N;
    void Go(vcl::TObject*) { ++*N; }
  } run;
  run.N = &executions;
  FAction->OnExecute = {&run, &TRun::Go};
  FA->SetAction(FAction);
  Press(FA, {5, 5});
  Release(FA, {5, 5});
  EXPECT_EQ(executions, 1);
  EXPECT_EQ(FClicks, 0);  // OnClick became the action's handler
}

}  // namespace

namespace {

// A caption wider than its button with the end-ellipsis flag is cut to the button's room (where the
// ellipsis then shows), beside the glyph, instead of being centred on the button and losing letters
// at both ends.
TEST_F(SpeedButtonTest, ACaptionWiderThanTheButtonIsCutToItsRoomForTheEllipsis) {
  struct TCase {
    const char* What;
    bool Glyph;
    TButtonLayout Layout;
  };
  const TCase cases[] = {{"a caption alone", false, blGlyphLeft},
                         {"beside a glyph on the left", true, blGlyphLeft},
                         {"beside a glyph on the right", true, blGlyphRight}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FA->SetBounds(10, 10, 60, 24);
    vcl::TBitmap g;
    g.SetSize(c.Glyph ? 16 : 0, c.Glyph ? 16 : 0);
    FA->SetGlyph(&g);
    FA->SetLayout(c.Layout);
    FA->SetCaption(u"Vytisknout všechny vybrané příkazy");
    FA->SetDrawTextFlags(FA->DrawTextFlags() | DT_END_ELLIPSIS);
    FA->Repaint();
    const vcl::TRect t = FA->LastCaptionRect(), gr = FA->LastGlyphRect();
    EXPECT_GE(t.Left, 1);
    EXPECT_LE(t.Right, 60 - 1) << "within the frame";
    EXPECT_GT(t.Width(), 0);
    if (c.Glyph) EXPECT_TRUE(c.Layout == blGlyphLeft ? t.Left >= gr.Right : t.Right <= gr.Left) << "beside the glyph";
    if (c.Glyph) EXPECT_TRUE(gr.Left >= 1 && gr.Right <= 60 - 1) << "the glyph stays on the button: " << gr.Left;
  }
}

// A caption with the word-break flag breaks into the lines the room beside (or under) the glyph
// leaves, the glyph staying on the button: a long caption on a tall button is read whole, not cut at
// both ends of one line.
TEST_F(SpeedButtonTest, AWordBreakCaptionTakesTheLinesItsRoomLeaves) {
  for (const TButtonLayout layout : {blGlyphLeft, blGlyphRight, blGlyphTop}) {
    SCOPED_TRACE(static_cast<int>(layout));
    FA->SetBounds(10, 10, 130, 70);
    auto red = Glyph(16, 16, vcl::clRed, vcl::clOlive);
    FA->SetGlyph(red.get());
    FA->SetLayout(layout);
    FA->SetCaption(u"Vytisknout všechny vybrané příkazy");
    FA->SetDrawTextFlags(DT_WORDBREAK);
    Pump();
    const vcl::TRect g = FA->LastGlyphRect(), t = FA->LastCaptionRect();
    EXPECT_EQ(FWs.PixelAt(FOrm->Handle(), {FA->Left() + g.Left + 8, FA->Top() + g.Top + 8}), vcl::ColorToRGB(vcl::clRed))
        << "the glyph shows at " << g.Left;
    const vcl::TRect ink = CaptionInk(FA);
    ASSERT_FALSE(ink.IsEmpty()) << "the caption shows";
    EXPECT_GT(ink.Height(), FA->Canvas()->TextHeight(u"Ay")) << "more than one line";
    EXPECT_TRUE(t.Left >= 1 && t.Right <= 130 - 1) << "no line runs past the frame: " << t.Left << ".." << t.Right;
    EXPECT_TRUE(vcl::IntersectRect(t, g).IsEmpty()) << "the lines keep off the glyph";
  }
}

// The caption's "&" marks the accelerator (the key that clicks the button): the marks are not drawn
// ("&&" shows one "&") and the room the caption takes is that of the text shown, in every caption
// look.
TEST_F(SpeedButtonTest, TheAcceleratorMarksOfTheCaptionAreNotDrawn) {
  for (const Integer flags : {Integer(0), DT_WORDBREAK, DT_END_ELLIPSIS}) {
    SCOPED_TRACE(flags);
    FA->SetBounds(10, 10, 130, 30);
    FA->SetCaption(u"&Save && go");
    FA->SetDrawTextFlags(flags);
    FB->SetVisible(false);
    Pump();
    const vcl::TRect ink = CaptionInk(FA);
    ASSERT_FALSE(ink.IsEmpty()) << "the caption shows";
    EXPECT_LE(ink.Width(), FA->Canvas()->TextWidth(u"Save & go")) << "no mark drawn";
    EXPECT_GT(ink.Width(), FA->Canvas()->TextWidth(u"Save & g")) << "the whole text drawn";
    EXPECT_EQ(FA->LastCaptionRect().Width(), FA->Canvas()->TextWidth(u"Save & go"));
  }
}

// The button's mouse handlers may close the form for good (a button that ends the dialog as it is
// pressed, released, double-clicked or passed over): the press, the release, the double click or the
// mouse's move that ran them touches nothing of the freed button afterwards.
TEST_F(SpeedButtonTest, AMouseHandlerThatFreesTheFormLeavesTheFreedButtonUntouched) {
  enum THandler { hMouseDown, hMouseUp, hDblClick, hMouseEnter, hMouseLeave };
  enum TAction { aClick, aDoubleClick, aMouseOverAndOff };
  struct TCase {
    const char* What;
    THandler Handler;
    TAction Action;
  };
  const TCase cases[] = {{"OnMouseDown, a click", hMouseDown, aClick},
                         {"OnMouseUp, a click", hMouseUp, aClick},
                         {"OnMouseDown, a double click", hMouseDown, aDoubleClick},
                         {"OnDblClick, a double click", hDblClick, aDoubleClick},
                         {"OnMouseEnter, the mouse over the button", hMouseEnter, aMouseOverAndOff},
                         {"OnMouseLeave, the mouse off the button", hMouseLeave, aMouseOverAndOff}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) {
      FOrm = new vcl::TForm(nullptr);
      FOrm->SetBounds(100, 100, 316, 239);
      FA = Make(10);
      FOrm->Show();
      Pump();
    }
    // A double click reaches a button that is down: one of a group.
    FA->SetGroupIndex(1);
    FA->SetDown(true);
    mvtest::TFormCloser closer(&FOrm);
    struct TMouse : vcl::TObject {
      mvtest::TFormCloser* Closer;
      bool OnlyDouble;
      void Run(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState AShift, Integer, Integer) {
        if (!OnlyDouble || (AShift & vcl::ssDouble)) Closer->Close();
      }
    } mouse;
    mouse.Closer = &closer;
    mouse.OnlyDouble = c.Action == aDoubleClick;
    switch (c.Handler) {
      case hMouseDown: FA->OnMouseDown = {&mouse, &TMouse::Run}; break;
      case hMouseUp: FA->OnMouseUp = {&mouse, &TMouse::Run}; break;
      case hDblClick: FA->OnDblClick = {&closer, &mvtest::TFormCloser::Close}; break;
      case hMouseEnter: FA->OnMouseEnter = {&closer, &mvtest::TFormCloser::Close}; break;
      case hMouseLeave: FA->OnMouseLeave = {&closer, &mvtest::TFormCloser::Close}; break;
    }
    const vcl::TPoint at{FA->Left() + 5, FA->Top() + 5};
    const vcl::HWND form = FOrm->Handle();
    switch (c.Action) {
      case aClick:
        FWs.MouseDown(form, at);
        Pump();
        if (FOrm) FWs.MouseUp(form, at);
        break;
      case aDoubleClick: FWs.DoubleClick(form, at); break;
      case aMouseOverAndOff:
        FWs.MouseMove(form, at);
        Pump();
        if (FOrm) FWs.MouseMove(form, {200, 150});
        break;
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
  FOrm = new vcl::TForm(nullptr);  // for the fixture's end
}

// A button taken out of its group while down is an ungrouped button: a click leaves it up, and the
// host can raise it, whatever AllowAllUp held in the group.
TEST_F(SpeedButtonTest, AButtonTakenOutOfItsGroupWhileDownCanBeRaised) {
  for (const bool byClick : {true, false}) {
    SCOPED_TRACE(byClick ? "a click" : "Down set false");
    FA->SetGroupIndex(1);
    FA->SetAllowAllUp(false);
    FA->SetDown(true);
    ASSERT_TRUE(FA->Down());
    FA->SetGroupIndex(0);
    if (byClick) {
      Press(FA, {5, 5});
      Release(FA, {5, 5});
    } else {
      FA->SetDown(false);
    }
    EXPECT_FALSE(FA->Down());
    EXPECT_EQ(FA->State(), bsUp);
  }
}

}  // namespace
