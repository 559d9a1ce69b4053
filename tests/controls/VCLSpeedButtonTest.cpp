// The speed button on the headless window system: defaults, the glyph count rule, the state
// machine of presses and drags, groups, the layout of glyph and caption, the link look, and the
// shared glyph cache.
#include "controls/VCLSpeedButton.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/Exceptions.h"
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
    Form = new vcl::TForm(nullptr);
    Form->SetBounds(100, 100, 316, 239);
    A = Make(10);
    B = Make(40);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form->Free();
    vcl::Application()->ProcessMessages();
  }
  TVCLSpeedButton* Make(Integer X) {
    auto* b = new TVCLSpeedButton(Form);
    b->SetLeft(X);
    b->SetTop(10);
    b->SetParent(Form);
    b->OnClick = {this, &SpeedButtonTest::Clicked};
    return b;
  }
  void Clicked(vcl::TObject*) { ++Clicks; }
  void Pump() { vcl::Application()->ProcessMessages(); }
  void Press(TVCLSpeedButton* b, vcl::TPoint p) {
    WS.MouseDown(Form->Handle(), {b->Left() + p.X, b->Top() + p.Y});
    Pump();
  }
  void Release(TVCLSpeedButton* b, vcl::TPoint p) {
    WS.MouseUp(Form->Handle(), {b->Left() + p.X, b->Top() + p.Y});
    Pump();
  }

  vcl::THeadlessWindowSystem WS;
  vcl::TScopedWindowSystem Installed{&WS};
  vcl::TForm* Form = nullptr;
  TVCLSpeedButton* A = nullptr;
  TVCLSpeedButton* B = nullptr;
  int Clicks = 0;
};

TEST_F(SpeedButtonTest, NewButtonDefaults) {
  EXPECT_EQ(A->Width(), 23);
  EXPECT_EQ(A->Height(), 22);
  EXPECT_TRUE(A->Transparent());
  EXPECT_TRUE(A->DrawTransparentBorder());
  EXPECT_EQ(A->Margin(), -1);
  EXPECT_EQ(A->Spacing(), 4);
  A->SetMargin(-5);
  EXPECT_EQ(A->Margin(), -1) << "below -1 is ignored";
  A->SetTransparent(false);
  EXPECT_TRUE(A->ControlStyle() & vcl::csOpaque);
}

TEST_F(SpeedButtonTest, GlyphWidthSetsTheNumberOfGlyphs) {
  struct TCase {
    Integer W, H, Num;
  };
  static const TCase cases[] = {{64, 16, 4}, {80, 16, 1}, {32, 16, 2}, {50, 16, 1}};
  for (const auto& c : cases) {
    A->SetNumGlyphs(1);
    vcl::TBitmap bmp;
    bmp.SetSize(c.W, c.H);
    A->SetGlyph(&bmp);
    EXPECT_EQ(A->NumGlyphs(), c.Num) << c.W << "x" << c.H;
  }
  A->SetNumGlyphs(9);
  EXPECT_EQ(A->NumGlyphs(), 4);
  A->SetNumGlyphs(0);
  EXPECT_EQ(A->NumGlyphs(), 4);
}

TEST_F(SpeedButtonTest, DisabledButtonDrawsItsOwnSubImage) {
  vcl::TBitmap two;
  two.SetSize(32, 16);
  A->SetGlyph(&two);
  A->SetEnabled(false);
  A->Repaint();
  EXPECT_EQ(A->LastGlyphDrawn(), 1) << "the second image of a two-image glyph";
  vcl::TBitmap one;
  one.SetSize(16, 16);
  A->SetGlyph(&one);
  A->Repaint();
  EXPECT_EQ(A->LastGlyphDrawn(), 0) << "a one-image glyph draws that image";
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
  EXPECT_EQ(A->GlyphList(), nullptr) << "nothing prepared before a paint";
  A->SetGlyph(red.get());
  B->SetGlyph(green.get());
  TVCLSpeedButton* C = Make(70);
  C->SetGlyph(big.get());
  A->Repaint();
  B->Repaint();
  C->Repaint();
  ASSERT_NE(GlyphCache(), nullptr);
  EXPECT_EQ(GlyphCache()->ListCount(), 2);
  ASSERT_NE(A->GlyphList(), nullptr);
  EXPECT_EQ(A->GlyphList(), B->GlyphList()) << "one list per size";
  EXPECT_NE(A->GlyphList(), C->GlyphList());
  TVCLGlyphList* shared = A->GlyphList();
  EXPECT_EQ(shared->GlyphCount(), 2);
  EXPECT_EQ(SlotPixel(*shared, B->GlyphSlot(0), 5, 5), vcl::clGreen);

  A->Repaint();
  EXPECT_EQ(shared->GlyphCount(), 2) << "a repaint reuses the prepared image";
  A->SetGlyph(green.get());
  EXPECT_EQ(A->GlyphList(), nullptr);
  EXPECT_EQ(shared->GlyphCount(), 1) << "a new glyph gives the old image back";
  A->SetEnabled(false);
  A->Repaint();
  EXPECT_NE(A->GlyphSlot(bsUp), -1);
  EXPECT_EQ(A->GlyphSlot(bsDisabled), -1) << "a one-image glyph has no disabled image of its own";
  EXPECT_EQ(SlotPixel(*shared, A->GlyphSlot(0), 5, 5), vcl::clGreen);

  C->Free();
  EXPECT_EQ(GlyphCache()->ListCount(), 1) << "the list of the size nobody uses is freed";
  A->Free();
  B->Free();
  A = B = nullptr;
  EXPECT_EQ(GlyphCache(), nullptr) << "the last button frees the empty cache";
}

TEST_F(SpeedButtonTest, PressDragAndReleaseFollowTheStateMachine) {
  Press(A, {5, 5});
  EXPECT_EQ(A->State(), bsDown);
  WS.MouseMove(Form->Handle(), {A->Left() + 60, A->Top() + 5}, vcl::ssLeft);
  Pump();
  EXPECT_EQ(A->State(), bsUp) << "dragged off";
  WS.MouseMove(Form->Handle(), {A->Left() + 5, A->Top() + 5}, vcl::ssLeft);
  Pump();
  EXPECT_EQ(A->State(), bsDown) << "dragged back on";
  WS.MouseMove(Form->Handle(), {A->Left() + 60, A->Top() + 5}, vcl::ssLeft);
  Release(A, {60, 5});
  EXPECT_EQ(Clicks, 0) << "released outside: no click";
  Press(A, {5, 5});
  Release(A, {5, 5});
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(A->State(), bsUp);
}

TEST_F(SpeedButtonTest, GroupedButtonsBehaveLikeRadioButtons) {
  A->SetGroupIndex(1);
  B->SetGroupIndex(1);
  A->SetDown(true);
  EXPECT_EQ(A->State(), bsExclusive);
  Press(B, {5, 5});
  Release(B, {5, 5});
  EXPECT_TRUE(B->Down());
  EXPECT_FALSE(A->Down()) << "pressing the second raises the first";
  Press(B, {5, 5});
  Release(B, {5, 5});
  EXPECT_TRUE(B->Down()) << "a down button without AllowAllUp stays down";
  B->SetAllowAllUp(true);
  EXPECT_TRUE(A->AllowAllUp()) << "the group shares AllowAllUp";
  B->SetDown(false);
  EXPECT_FALSE(B->Down());
  auto* solo = Make(80);
  solo->SetDown(true);
  EXPECT_FALSE(solo->Down()) << "without a group a button never stays down";
}

TEST_F(SpeedButtonTest, LayoutPlacesGlyphAndCaption) {
  A->SetBounds(10, 10, 100, 30);
  vcl::TBitmap g;
  g.SetSize(16, 16);
  A->SetGlyph(&g);
  A->SetCaption(u"OK");
  struct TCase {
    TButtonLayout Layout;
    Integer Margin, Spacing;
  };
  static const TCase cases[] = {{blGlyphLeft, -1, 4}, {blGlyphRight, -1, 4}, {blGlyphLeft, 3, -1}, {blGlyphLeft, -1, -1}};
  for (const auto& c : cases) {
    A->SetLayout(c.Layout);
    A->SetMargin(c.Margin);
    A->SetSpacing(c.Spacing);
    A->Repaint();
    const vcl::TRect g = A->LastGlyphRect(), t = A->LastCaptionRect();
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

TEST_F(SpeedButtonTest, LinkLookAndHotAsPressed) {
  A->SetDrawAsLink(true);
  EXPECT_EQ(A->Cursor(), crHandPoint);
  A->SetDrawAsLink(false);
  EXPECT_EQ(A->Cursor(), crHandPoint) << "switching it off keeps the hand";
  vcl::TImageList list(nullptr);
  list.SetSize(16, 16);
  vcl::TBitmap img;
  img.SetSize(16, 16);
  for (int i = 0; i < 3; ++i) list.AddMasked(&img, vcl::clFuchsia);
  A->SetImages(&list);
  A->SetImageIndex(0);
  A->SetHotImageIndex(1);
  A->SetPressedImageIndex(2);
  A->Perform(vcl::CM_MOUSEENTER, 0, 0);
  A->Repaint();
  EXPECT_TRUE(A->MouseInControl());
  EXPECT_EQ(A->LastImageDrawn(), 0) << "the hot image is never used";
  A->SetDrawHotAsExclusive(true);
  A->Repaint();
  EXPECT_EQ(A->LastImageDrawn(), 2) << "hot drawn as pressed";
}

TEST_F(SpeedButtonTest, TheImageListIsHeardWhileItLivesAndForgottenWhenFreed) {
  auto* list = new vcl::TImageList(Form);
  list->SetSize(16, 16);
  vcl::TBitmap img;
  img.SetSize(16, 16);
  list->AddMasked(&img, vcl::clFuchsia);
  A->SetImages(list);
  A->SetImageIndex(0);
  B->SetImages(list);
  Pump();
  ASSERT_TRUE(vcl::GetUpdateRect(Form->Handle()).IsEmpty());
  list->AddMasked(&img, vcl::clFuchsia);
  EXPECT_TRUE(vcl::GetUpdateRect(Form->Handle()).Contains({A->Left() + 1, A->Top() + 1}))
      << "a change of the list repaints the button";
  Pump();
  B->SetImages(nullptr);
  Pump();
  list->Clear();
  EXPECT_FALSE(vcl::GetUpdateRect(Form->Handle()).Contains({B->Left() + 1, B->Top() + 1}))
      << "a button that left the list does not hear it";
  list->Free();
  EXPECT_EQ(A->Images(), nullptr);
  A->Repaint();
  EXPECT_EQ(A->LastImageDrawn(), -1);
  // A list that goes by its destructor alone (no Free) is forgotten as well.
  {
    vcl::TImageList scoped(nullptr);
    A->SetImages(&scoped);
  }
  EXPECT_EQ(A->Images(), nullptr);
  A->Repaint();
}

// ---- Actions

class SpeedButtonActionTest : public SpeedButtonTest {
 protected:
  void SetUp() override {
    SpeedButtonTest::SetUp();
    Images = new vcl::TImageList(Form);
    Images->SetSize(8, 8);
    for (vcl::TColor c : {vcl::clRed, vcl::clBlue}) {
      vcl::TBitmap b;
      b.SetSize(8, 8);
      b.Canvas()->Brush()->SetColor(c);
      b.Canvas()->FillRect({0, 0, 8, 8});
      Images->Add(&b, nullptr);
    }
    List = new vcl::TActionList(Form);
    List->SetImages(Images);
    Action = new vcl::TAction(Form);
    Action->SetActionList(List);
    Action->SetCaption(u"Tučně");
    Action->SetImageIndex(0);
    Action->SetGroupIndex(3);
  }
  // The colour of the glyph's middle pixel.
  vcl::TColorRef GlyphColour() {
    const vcl::TPixelBuffer& p = A->Glyph()->Image();
    const size_t i = (static_cast<size_t>(4) * p.Width + 4) * 4;
    return vcl::TColorRef(p.Pixels[i] | p.Pixels[i + 1] << 8 | p.Pixels[i + 2] << 16);
  }
  vcl::TImageList* Images = nullptr;
  vcl::TActionList* List = nullptr;
  vcl::TAction* Action = nullptr;
};

TEST_F(SpeedButtonActionTest, TheGlyphAndGroupComeFromTheAction) {
  A->SetAction(Action);
  EXPECT_EQ(vcl::StringToUtf8(A->Caption()), "Tučně");
  EXPECT_EQ(A->GroupIndex(), 3);
  ASSERT_EQ(A->Glyph()->Width(), 8);
  EXPECT_EQ(GlyphColour(), vcl::ColorToRGB(vcl::clRed));

  // The glyph follows the action's image while it shows the action's image.
  Action->SetImageIndex(1);
  EXPECT_EQ(GlyphColour(), vcl::ColorToRGB(vcl::clBlue));
  Action->SetImageIndex(7);  // outside the images: no glyph
  EXPECT_TRUE(A->Glyph()->Empty());
}

TEST_F(SpeedButtonActionTest, ALinkedActionReplacesAnOwnGlyphAndImagesTakeTheIndex) {
  vcl::TBitmap own;
  own.SetSize(16, 16);
  A->SetGlyph(&own);
  A->SetAction(Action);  // a linked action gives its properties: the own glyph goes
  EXPECT_EQ(A->Glyph()->Width(), 8);

  B->SetImages(Images);
  B->SetAction(Action);
  EXPECT_EQ(B->ImageIndex(), 0);
  EXPECT_TRUE(B->Glyph()->Empty());
  Action->SetImageIndex(1);
  EXPECT_EQ(B->ImageIndex(), 1);
}

TEST_F(SpeedButtonActionTest, DownFollowsCheckedAndTheGroupUnchecksTheAction) {
  Action->SetImageIndex(-1);
  A->SetAllowAllUp(true);
  A->SetAction(Action);
  Action->SetChecked(true);
  EXPECT_TRUE(A->Down());
  Action->SetChecked(false);
  EXPECT_FALSE(A->Down());

  // Another button of the group going down raises this one and unchecks its action.
  Action->SetChecked(true);
  B->SetGroupIndex(3);
  B->SetDown(true);
  EXPECT_FALSE(A->Down());
  EXPECT_FALSE(Action->Checked());
}

TEST_F(SpeedButtonActionTest, AClickExecutesTheAction) {
  int executions = 0;
  struct TRun : vcl::TObject {
    int* N;
    void Go(vcl::TObject*) { ++*N; }
  } run;
  run.N = &executions;
  Action->OnExecute = {&run, &TRun::Go};
  A->SetAction(Action);
  Press(A, {5, 5});
  Release(A, {5, 5});
  EXPECT_EQ(executions, 1);
  EXPECT_EQ(Clicks, 0);  // OnClick became the action's handler
}

}  // namespace
