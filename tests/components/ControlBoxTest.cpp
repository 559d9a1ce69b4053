// The control box's layout: stacking in the four directions with the layout distance, the free strip
// of the top offset and its colour, controls the layout leaves alone, tab order with unwindowed controls kept beside their neighbour, the overflow
// box behind the more button (filled when the box is short, emptied when it grows or when the more
// button is switched off) and its popup form.
#include "components/ControlBox.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "QclTestSupport.h"
#include "components/ComponentsTexts.h"
#include "components/QCLFunc.h"
#include "ui/ExtCtrls.h"
#include "ui/StdLabels.h"

namespace {

using vcl::Integer;
using vcl::TRect;

class ControlBoxTest : public qcltest::QclFormFixture {
 protected:
  qcl::TQvControlBox* FBox = nullptr;

  void SetUp() override {
    QclFormFixture::SetUp();
    FBox = new qcl::TQvControlBox(FForm);
    FBox->SetParent(FForm);
    FBox->SetBounds(0, 0, 80, 120);
  }
  qcl::TQvButton* NewButton(const char16_t* AName, Integer APosition) {
    auto* b = new qcl::TQvButton(FForm);
    b->SetName(AName);
    b->SetCaption(AName);
    b->SetBounds(APosition, APosition, 60, 25);
    return b;
  }
  qcl::TQvButton* AddButton(const char16_t* AName, Integer APosition) {
    auto* b = NewButton(AName, APosition);
    b->SetParent(FBox);
    return b;
  }
};

struct DirectionCase {
  const char* name;
  qcl::TQCLCustControlBox::TLayoutDirection direction;
  qcl::TQCLCustControlBox::TLayoutType type;
  TRect first, second;
};

TEST_F(ControlBoxTest, StacksControlsByDirectionAndType) {
  using Box = qcl::TQCLCustControlBox;
  FBox->SetBounds(0, 0, 80, 120);
  const DirectionCase cases[] = {
      {"down, stretched", Box::ldVertical, Box::ltAutosize, {8, 0, 72, 25}, {8, 33, 72, 58}},
      {"down, front", Box::ldVertical, Box::ltFront, {8, 0, 68, 25}, {8, 33, 68, 58}},
      // Centred and opposite move against the whole remaining width (80), not the one narrowed by
      // the distance: (80 - 68) div 2 and 80 - 68.
      {"down, centred", Box::ldVertical, Box::ltCenter, {14, 0, 74, 25}, {14, 33, 74, 58}},
      {"down, opposite", Box::ldVertical, Box::ltOpposite, {20, 0, 80, 25}, {20, 33, 80, 58}},
      {"right, centred", Box::ldHorizontal, Box::ltCenter, {0, 47, 60, 72}, {68, 47, 128, 72}},
      {"right, opposite", Box::ldHorizontal, Box::ltOpposite, {0, 95, 60, 120}, {68, 95, 128, 120}},
      {"up", Box::ldVerticalBottom, Box::ltAutosize, {8, 62, 72, 87}, {8, 95, 72, 120}},
      {"right, front", Box::ldHorizontal, Box::ltFront, {0, 0, 60, 25}, {68, 0, 128, 25}},
  };
  for (const DirectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (Integer i = FBox->ControlCount() - 1; i >= 0; --i) FBox->Controls(i)->Free();
    FBox->SetLayoutDirection(c.direction);
    FBox->SetLayoutType(c.type);
    auto* one = AddButton(u"One", 1);
    auto* two = AddButton(u"Two", 2);
    FBox->Realign();
    EXPECT_EQ(one->BoundsRect(), c.first);
    EXPECT_EQ(two->BoundsRect(), c.second);
  }
}

TEST_F(ControlBoxTest, ThreeButtonsOfTheDefaultBoxAt0_33_66) {
  auto* a = AddButton(u"A", 1);
  auto* b = AddButton(u"B", 2);
  auto* c = AddButton(u"C", 3);
  FBox->Realign();
  EXPECT_EQ(a->BoundsRect(), (TRect{8, 0, 72, 25}));
  EXPECT_EQ(b->BoundsRect(), (TRect{8, 33, 72, 58}));
  EXPECT_EQ(c->BoundsRect(), (TRect{8, 66, 72, 91}));
}

// A control's OnResize that frees one of its neighbours (not the form) as the box stacks its controls
// again: the stacking goes on with the controls that are left, which close up over the place of one
// not yet placed.
TEST_F(ControlBoxTest, AnOnResizeThatFreesANeighbourLeavesTheOthersStackedOverItsPlace) {
  struct TFreer : vcl::TObject {
    vcl::TControl* Victim = nullptr;
    void Free(vcl::TObject*) {
      if (Victim) std::exchange(Victim, nullptr)->Free();
    }
  };
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "the one before" : "the next");
    for (Integer i = FBox->ControlCount() - 1; i >= 0; --i) FBox->Controls(i)->Free();
    FBox->SetBounds(0, 0, 80, 120);
    auto* a = AddButton(u"A", 1);
    auto* b = AddButton(u"B", 2);
    auto* c = AddButton(u"C", 3);
    FBox->Realign();
    TFreer freer;
    freer.Victim = earlier ? a : b;
    (earlier ? b : a)->OnResize = {&freer, &TFreer::Free};
    FBox->SetWidth(120);  // the stacked controls are stretched to the new width
    EXPECT_EQ(freer.Victim, nullptr);
    EXPECT_EQ(FBox->ControlCount(), 2);
    if (earlier) {  // freed after its place was taken: the others are stretched below it
      EXPECT_EQ(b->Width(), 104);
      EXPECT_EQ(c->Width(), 104);
      EXPECT_EQ(c->Top(), b->Top() + 33);
    } else {
      EXPECT_EQ(a->BoundsRect(), (TRect{8, 0, 112, 25}));
      EXPECT_EQ(c->BoundsRect(), (TRect{8, 33, 112, 58}));
    }
  }
}

// The sides that aligned controls took keep the layout distance to the stacked ones as well; a side
// no aligned control took does not.
TEST_F(ControlBoxTest, SidesTakenByAlignedControlsKeepTheLayoutDistance) {
  // Aligned before they join the box, which would otherwise stack them like the others.
  auto* top = new vcl::TPanel(FForm);
  top->SetAlign(vcl::alTop);
  top->SetHeight(20);
  top->SetParent(FBox);
  auto* left = new vcl::TPanel(FForm);
  left->SetAlign(vcl::alLeft);
  left->SetWidth(10);
  left->SetParent(FBox);
  auto* a = AddButton(u"A", 1);
  FBox->Realign();
  ASSERT_EQ(top->BoundsRect(), (TRect{0, 0, 80, 20}));
  ASSERT_EQ(left->BoundsRect(), (TRect{0, 20, 10, 120}));
  // Top: 20 taken + 8; left: 10 taken + 8, + 8 inset across the direction; right: only the inset.
  EXPECT_EQ(a->BoundsRect(), (TRect{26, 28, 72, 53}));
}

TEST_F(ControlBoxTest, TheTopOffsetKeepsAStripFreeInTheWindowColourOrItsOwnUnderAStyle) {
  FBox->SetColor(vcl::clBtnFace);
  FBox->SetTopOffset(12);
  auto* a = AddButton(u"A", 1);
  auto* b = AddButton(u"B", 2);
  FBox->Realign();
  EXPECT_EQ(a->BoundsRect(), (TRect{8, 12, 72, 37}));
  EXPECT_EQ(b->BoundsRect(), (TRect{8, 45, 72, 70}));
  FForm->Show();
  FBox->Invalidate();
  vcl::Application()->ProcessMessages();
  const auto rgb = [](vcl::TColor C) { return static_cast<vcl::TColorRef>(vcl::ColorToRGB(C)); };
  // The strip (0, 0, Width, TopOffset - 1): the window colour under the system look.
  EXPECT_EQ(FWs.PixelAt(FBox->Handle(), {76, 0}), rgb(vcl::clWindow));
  EXPECT_EQ(FWs.PixelAt(FBox->Handle(), {76, 10}), rgb(vcl::clWindow));
  EXPECT_NE(FWs.PixelAt(FBox->Handle(), {76, 11}), rgb(vcl::clWindow));
  // Under a custom style its own colour.
  qcltest::TScopedPlatformStyle style;
  FBox->SetTopOffsetColor(vcl::clRed);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FWs.PixelAt(FBox->Handle(), {76, 5}), rgb(vcl::clRed));
}

TEST_F(ControlBoxTest, HiddenAlignedAndAnchoredControlsStayWhereTheyAre) {
  auto* hidden = NewButton(u"Hidden", 1);
  hidden->SetVisible(false);
  hidden->SetParent(FBox);
  auto* anchored = NewButton(u"Anchored", 2);
  anchored->SetAnchors(vcl::akLeft | vcl::akBottom);
  anchored->SetParent(FBox);
  auto* moved = AddButton(u"Moved", 3);
  FBox->Realign();
  EXPECT_EQ(hidden->BoundsRect(), (TRect{1, 1, 61, 26}));
  EXPECT_EQ(anchored->Left(), 2);
  EXPECT_EQ(moved->BoundsRect(), (TRect{8, 0, 72, 25}));
}

// The controls are placed as a form file places them: at their designed positions, laid out once
// when alignment comes back (each control added with alignment on would be laid out at once, and
// the label would then lie after the second button by position).
TEST_F(ControlBoxTest, ALabelStaysAfterTheButtonItFollows) {
  FBox->DisableAlign();
  auto* first = AddButton(u"First", 1);
  auto* label = new vcl::TLabel(FForm);
  label->SetBounds(0, 10, 60, 13);
  label->SetParent(FBox);
  auto* second = AddButton(u"Second", 20);
  second->SetTabOrder(0);  // the second button comes first in tab order
  FBox->EnableAlign();
  EXPECT_EQ(second->Top(), 0);
  EXPECT_EQ(first->Top(), 33);
  EXPECT_EQ(label->Top(), 66);
}

// With AutoSize the box takes the length its controls need along the direction (the top offset,
// the controls and the distances between them) and keeps its size across it.
TEST_F(ControlBoxTest, AnAutoSizedBoxTakesTheLengthOfItsControls) {
  using Box = qcl::TQCLCustControlBox;
  struct TRow {
    const char* Name;
    Box::TLayoutDirection Direction;
    Integer TopOffset;
    Integer Width, Height;
  };
  const TRow rows[] = {
      {"down", Box::ldVertical, 0, 80, 25 + 8 + 25},
      {"down below a strip", Box::ldVertical, 5, 80, 5 + 25 + 8 + 25},
      {"up", Box::ldVerticalBottom, 0, 80, 25 + 8 + 25},
      {"right", Box::ldHorizontal, 0, 60 + 8 + 60, 120},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    for (Integer i = FBox->ControlCount() - 1; i >= 0; --i) FBox->Controls(i)->Free();
    FBox->SetAutoSize(false);
    FBox->SetBounds(0, 0, 80, 120);
    FBox->SetLayoutType(Box::ltFront);
    FBox->SetLayoutDirection(row.Direction);
    FBox->SetTopOffset(row.TopOffset);
    auto* one = AddButton(u"One", 1);
    AddButton(u"Two", 2);
    auto* hidden = AddButton(u"Hidden", 3);
    hidden->SetVisible(false);
    FBox->SetAutoSize(true);
    EXPECT_EQ(FBox->Width(), row.Width);
    EXPECT_EQ(FBox->Height(), row.Height);
    EXPECT_EQ(one->Top(), row.TopOffset) << "the first control at the start";
  }
}

// A change of the platform's style reaches the box as a message: the kept tab-sheet colour is
// measured again under the new style.
TEST_F(ControlBoxTest, AStyleChangeDropsTheKeptTabSheetColour) {
  const auto measured = [] {
    qcl::CFxTheme::ResetTabSheetColor();
    return vcl::ColorToRGB(qcl::CFxTheme::GetTabSheetColor());
  };
  vcl::TColorRef styled = 0;
  {
    qcltest::TScopedPlatformStyle style;
    styled = measured();
  }
  const vcl::TColorRef system = measured();  // kept from now on
  ASSERT_NE(system, styled) << "the style's tab body differs from the system look's";
  qcltest::TScopedPlatformStyle style;
  EXPECT_EQ(vcl::ColorToRGB(qcl::CFxTheme::GetTabSheetColor()), system) << "still the kept colour";
  FBox->Perform(0x4424, 0, 0);
  EXPECT_EQ(vcl::ColorToRGB(qcl::CFxTheme::GetTabSheetColor()), styled);
}

/// A box of each direction with room for two of the overflow fixture's five buttons.
struct TShortBox {
  const char* Name;
  qcl::TQCLCustControlBox::TLayoutDirection Direction;
  Integer Width, Height;
};
constexpr TShortBox kShortBoxes[] = {
    {"down", qcl::TQCLCustControlBox::ldVertical, 80, 100},
    {"up", qcl::TQCLCustControlBox::ldVerticalBottom, 80, 100},
    {"right", qcl::TQCLCustControlBox::ldHorizontal, 200, 40},
    {"left", qcl::TQCLCustControlBox::ldHorizontalRight, 200, 40},
};

class ControlBoxOverflowTest : public ControlBoxTest {
 protected:
  qcl::TQvButton* FButtons[5] = {};
  void SetUp() override {
    ControlBoxTest::SetUp();
    const char16_t* names[] = {u"B1", u"B2", u"B3", u"B4", u"B5"};
    for (int i = 0; i < 5; ++i) FButtons[i] = AddButton(names[i], i + 1);
    FBox->SetBounds(0, 0, 80, 100);
    FBox->SetMoreButtonShow(true);
  }
  Integer InOverflow() const { return FBox->MoreBox() ? FBox->MoreBox()->ControlCount() : 0; }
};

TEST_F(ControlBoxOverflowTest, AShortBoxMovesTheLastControlsBehindTheMoreButton) {
  EXPECT_EQ(InOverflow(), 3);
  EXPECT_EQ(FButtons[0]->Parent(), FBox);
  EXPECT_EQ(FButtons[1]->Parent(), FBox);
  EXPECT_EQ(FButtons[4]->Parent(), FBox->MoreBox());
  ASSERT_NE(FBox->MoreButton(), nullptr);
  EXPECT_EQ(FBox->MoreButton()->Parent(), FBox);
  EXPECT_TRUE(FBox->MoreButton()->Visible());
  EXPECT_GT(FBox->MoreButton()->Top(), FButtons[1]->BoundsRect().Bottom);

  FBox->SetBounds(0, 0, 80, 400);  // room for everything: all come back
  FBox->Realign();
  EXPECT_EQ(InOverflow(), 0);
  EXPECT_EQ(FButtons[4]->Parent(), FBox);
  EXPECT_EQ(FButtons[4]->Top(), 4 * 33);
  EXPECT_NE(FBox->MoreButton()->Parent(), FBox);
}

// Every direction: the last controls in the stacking order go behind the more button, which stands
// at the end, MoreButtonSize long and (the box's breadth - 8) / 2 across, with the long caption only
// when it is long enough (15 pixels down or up, 30 across) and last in the tab order.
TEST_F(ControlBoxOverflowTest, EachDirectionKeepsTheFirstControlsAndPutsTheMoreButtonAtTheEnd) {
  using Box = qcl::TQCLCustControlBox;
  FBox->SetMoreButtonCaption(u"Více");
  FBox->SetMoreButtonShortCaption(u">");
  for (const TShortBox& row : kShortBoxes) {
    SCOPED_TRACE(row.Name);
    FBox->SetLayoutDirection(row.Direction);
    FBox->SetBounds(0, 0, row.Width, row.Height);
    FBox->Realign();
    EXPECT_EQ(InOverflow(), 3);
    EXPECT_EQ(FButtons[0]->Parent(), FBox);
    EXPECT_EQ(FButtons[1]->Parent(), FBox);
    qcl::TQCLButton* more = FBox->MoreButton();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->Parent(), FBox);
    EXPECT_TRUE(more->Visible());
    const bool vertical = row.Direction == Box::ldVertical || row.Direction == Box::ldVerticalBottom;
    EXPECT_EQ(vertical ? more->Height() : more->Width(), FBox->MoreButtonSize());
    EXPECT_EQ(vertical ? more->Width() : more->Height(), ((vertical ? row.Width : row.Height) - 8) / 2);
    EXPECT_EQ(more->Caption(), vertical ? u"Více" : u">");
    EXPECT_EQ(more->Hint(), qcl::SMoreButtonsHint);
    if (row.Direction == Box::ldVertical || row.Direction == Box::ldHorizontal) {
      EXPECT_GT(more->TabOrder(), FButtons[0]->TabOrder()) << "after the controls it follows";
      EXPECT_GT(more->TabOrder(), FButtons[1]->TabOrder());
    }
    // The more button does not cover the controls that stay.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(vcl::IntersectRect(more->BoundsRect(), FButtons[i]->BoundsRect()).IsEmpty()) << i;
  }
}

TEST_F(ControlBoxOverflowTest, SwitchingTheMoreButtonOffBringsEveryControlBack) {
  ASSERT_EQ(InOverflow(), 3);
  FBox->SetMoreButtonShow(false);
  EXPECT_EQ(InOverflow(), 0);
  for (auto* b : FButtons) EXPECT_EQ(b->Parent(), FBox);
  EXPECT_NE(FBox->MoreButton()->Parent(), FBox);
}

// The more button sits among the box's own controls, so a loop freeing those frees it too: the box
// forgets it and the next layout that needs one makes a new one.
TEST_F(ControlBoxOverflowTest, FreeingTheBoxsControlsAlsoFreesTheMoreButtonSafely) {
  ASSERT_EQ(FBox->MoreButton()->Parent(), FBox);
  qcl::TQCLButton* first = FBox->MoreButton();
  for (Integer i = FBox->ControlCount() - 1; i >= 0; --i) FBox->Controls(i)->Free();
  EXPECT_NE(FBox->MoreButton(), first) << "forgotten (a layout on the way may have made another)";
  FBox->Realign();  // the three of the overflow box come back: they fit now
  EXPECT_EQ(InOverflow(), 0);
  for (int i = 0; i < 3; ++i) AddButton(u"", 200 + i);
  FBox->Realign();
  EXPECT_EQ(InOverflow(), 4);
  ASSERT_NE(FBox->MoreButton(), nullptr);
  EXPECT_EQ(FBox->MoreButton()->Parent(), FBox);
  EXPECT_TRUE(FBox->MoreButton()->Visible());
}

TEST_F(ControlBoxOverflowTest, TheMoreButtonOpensThePopupAndEscapeClosesIt) {
  FBox->MoreButton()->Click();
  ASSERT_NE(FBox->MoreForm(), nullptr);
  EXPECT_TRUE(FBox->MoreForm()->Visible());
  EXPECT_GE(FBox->MoreForm()->Height(), 3 * 25);
  // The overflow box keeps the buttons' order.
  EXPECT_LT(FButtons[2]->Top(), FButtons[3]->Top());
  EXPECT_LT(FButtons[3]->Top(), FButtons[4]->Top());
  vcl::Word key = 27;
  FBox->MoreForm()->OnKeyDown(FBox->MoreForm(), key, 0);
  EXPECT_FALSE(FBox->MoreForm()->Visible());
}

// The more button's click sizes the overflow box to its controls (AutoSize) and the popup form takes
// the box's size: along the direction the three controls and the distances between them, across
// it the widest control with the distance on either side; the same each time it opens.
TEST_F(ControlBoxOverflowTest, ThePopupTakesTheSizeOfTheOverflowBoxFittedToItsControls) {
  struct TRow {
    const TShortBox& Box;
    Integer Width, Height;
  };
  // One box turned from direction to direction: the popup follows each, nothing of the last stays.
  // The buttons are 64 x 25, stretched across the first layout's 80-pixel box.
  const TRow rows[] = {
      {kShortBoxes[2], 3 * 64 + 2 * 8, 25 + 2 * 8},
      {kShortBoxes[3], 3 * 64 + 2 * 8, 25 + 2 * 8},
      {kShortBoxes[0], 64 + 2 * 8, 3 * 25 + 2 * 8},
      {kShortBoxes[1], 64 + 2 * 8, 3 * 25 + 2 * 8},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Box.Name);
    FBox->CloseMoreForm();
    FBox->SetLayoutDirection(row.Box.Direction);
    FBox->SetBounds(0, 0, row.Box.Width, row.Box.Height);
    for (int opened = 0; opened < 2; ++opened) {
      FBox->Realign();
      ASSERT_EQ(InOverflow(), 3);
      FBox->MoreButton()->Click();
      vcl::TForm* popup = FBox->MoreForm();
      ASSERT_TRUE(popup->Visible());
      qcl::TQCLCustControlBox* overflow = FBox->MoreBox();
      EXPECT_TRUE(overflow->AutoSize());
      EXPECT_EQ(overflow->BoundsRect(), vcl::Rect(0, 0, row.Width, row.Height));
      EXPECT_EQ(popup->Width(), row.Width);
      EXPECT_EQ(popup->Height(), row.Height);
      FBox->CloseMoreForm();
    }
  }
}

TEST_F(ControlBoxOverflowTest, ExecutingTheActionOfAControlInThePopupClosesIt) {
  auto* inside = new vcl::TAction(FForm);
  auto* outside = new vcl::TAction(FForm);
  FButtons[4]->SetAction(inside);  // in the overflow box
  FButtons[0]->SetAction(outside);  // on the box itself
  FBox->MoreButton()->Click();
  ASSERT_TRUE(FBox->MoreForm()->Visible());
  outside->Execute();
  EXPECT_TRUE(FBox->MoreForm()->Visible());
  inside->Execute();
  EXPECT_FALSE(FBox->MoreForm()->Visible());
}

TEST_F(ControlBoxOverflowTest, TheMoreButtonKeepsClearOfTheBorder) {
  // Half the box less the border and 8 wide, at the client's right less the border and the distance.
  EXPECT_EQ(FBox->MoreButton()->Width(), (80 - 8) / 2);
  EXPECT_EQ(FBox->MoreButton()->Left(), 80 - 36 - 8);
  FBox->SetBorderWidth(4);
  FBox->Realign();
  ASSERT_EQ(FBox->MoreButton()->Parent(), FBox);
  EXPECT_EQ(FBox->MoreButton()->Width(), (80 - 4 - 8) / 2);
  EXPECT_EQ(FBox->MoreButton()->Left(), 80 - 34 - 4 - 8);
  // The controls left on the box stand inside the border.
  EXPECT_EQ(FButtons[0]->BoundsRect(), (TRect{4 + 8, 4, 76 - 8, 4 + 25}));
}

TEST_F(ControlBoxOverflowTest, ThePopupClosesWhenTheApplicationLosesTheActivation) {
  FBox->MoreButton()->Click();
  ASSERT_TRUE(FBox->MoreForm()->Visible());
  FWs.SwitchApplication(false);
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(FBox->MoreForm()->Visible());
  FWs.SwitchApplication(true);
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(vcl::Application()->Active());
  FBox->MoreButton()->Click();
  EXPECT_TRUE(FBox->MoreForm()->Visible());
}

// The more button stands 2 x MoreButtonOffset after the last control that stays, but no further
// than its place at the end (Y: MoreButtonSize + MoreButtonOffset before the box's bottom; X: before
// what is left of the box's right); a control stays only while it ends MoreButtonOffset before it.
TEST_F(ControlBoxOverflowTest, TheMoreButtonFollowsTheLastControlThatStaysUpToItsPlaceAtTheEnd) {
  using Box = qcl::TQCLCustControlBox;
  struct TRow {
    const char* Name;
    Box::TLayoutDirection Direction;
    Integer Width, Height, Offset, SecondHeight;
    Integer Along;  // the button's Top (down) or Left (right)
  };
  const TRow rows[] = {
      // B2 ends at 58: 58 + 2 x 5; B3 (66..91) would need to end before 77 - 5.
      {"down", Box::ldVertical, 80, 100, 5, 25, 58 + 2 * 5},
      {"down, offset 3", Box::ldVertical, 80, 100, 3, 25, 58 + 2 * 3},
      // B2 is 38 high and ends at 71 < 77 - 5: it stays, and 71 + 10 is past Y = 100 - 18 - 5.
      {"down, capped at Y", Box::ldVertical, 80, 100, 5, 38, 100 - 18 - 5},
      // B2 ends at 128 (60 wide, 8 apart): 128 + 10; B3 (136..196) would need to end before 172.
      {"right", Box::ldHorizontal, 200, 40, 5, 25, 128 + 2 * 5},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    FBox->SetMoreButtonShow(false);
    FBox->SetLayoutDirection(row.Direction);
    FBox->SetMoreButtonOffset(row.Offset);
    FBox->SetBounds(0, 0, row.Width, row.Height);
    for (int i = 0; i < 5; ++i) FButtons[i]->SetBounds(FButtons[i]->Left(), FButtons[i]->Top(), 60, i == 1 ? row.SecondHeight : 25);
    FBox->SetMoreButtonShow(true);
    EXPECT_EQ(InOverflow(), 3);
    ASSERT_EQ(FBox->MoreButton()->Parent(), FBox);
    EXPECT_EQ(row.Direction == Box::ldVertical ? FBox->MoreButton()->Top() : FBox->MoreButton()->Left(), row.Along);
  }
}

// The more button takes the tab place of the highest windowed control at or below its top; with
// none it comes last.
TEST_F(ControlBoxOverflowTest, TheMoreButtonTakesTheTabPlaceOfAWindowedControlBelowItElseComesLast) {
  ASSERT_EQ(FBox->MoreButton()->Parent(), FBox);
  EXPECT_EQ(FBox->MoreButton()->TabOrder(), FBox->ControlCount() - 1) << "nothing below: last";
  // Upward the button stands at the top, above both buttons that stay: first.
  FBox->SetLayoutDirection(qcl::TQCLCustControlBox::ldVerticalBottom);
  ASSERT_EQ(FBox->MoreButton()->Parent(), FBox);
  ASSERT_LT(FBox->MoreButton()->Top(), FButtons[0]->Top());
  EXPECT_EQ(FBox->MoreButton()->TabOrder(), 0);
  FBox->SetLayoutDirection(qcl::TQCLCustControlBox::ldVertical);
  auto* bottom = new vcl::TPanel(FForm);
  bottom->SetAlign(vcl::alBottom);
  bottom->SetHeight(10);
  bottom->SetParent(FBox);
  FBox->Realign();
  ASSERT_EQ(FBox->MoreButton()->Parent(), FBox);
  ASSERT_GE(bottom->Top(), FBox->MoreButton()->Top());
  EXPECT_EQ(bottom->TabOrder(), FBox->MoreButton()->TabOrder() + 1) << "the button took the panel's place";
  EXPECT_GT(FBox->MoreButton()->TabOrder(), FButtons[1]->TabOrder());
  bottom->Free();
  // A row of controls at one top below the button's: the button takes the place of the last of
  // them, after the others.
  FBox->SetLayoutDirection(qcl::TQCLCustControlBox::ldHorizontal);
  FBox->SetLayoutType(qcl::TQCLCustControlBox::ltOpposite);
  FBox->SetBounds(0, 0, 200, 120);
  FBox->Realign();
  ASSERT_EQ(FBox->MoreButton()->Parent(), FBox);
  ASSERT_EQ(FButtons[0]->Parent(), FBox);
  ASSERT_EQ(FButtons[1]->Parent(), FBox);
  ASSERT_EQ(FButtons[0]->Top(), FButtons[1]->Top());
  ASSERT_GE(FButtons[0]->Top(), FBox->MoreButton()->Top());
  EXPECT_LT(FButtons[0]->TabOrder(), FBox->MoreButton()->TabOrder());
  EXPECT_EQ(FButtons[1]->TabOrder(), FBox->MoreButton()->TabOrder() + 1);
}

// The popup opens next to the more button by the happy-position rule: below its left edge where it
// fits, above and ending at its right edge in the screen's bottom-right corner.
TEST_F(ControlBoxOverflowTest, ThePopupOpensBelowTheMoreButtonOrAboveItInTheScreensCorner) {
  struct TRow {
    const char* Name;
    Integer FormLeft, FormTop;
    bool Below;
  };
  const TRow rows[] = {{"room below", 100, 100, true}, {"bottom-right corner", 1920 - 80, 1040 - 100, false}};
  FWs.SetFrameInsets(TRect{});  // the box's corner is the form's
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    FBox->CloseMoreForm();
    FForm->SetBounds(row.FormLeft, row.FormTop, 80, 100);
    FForm->Show();
    FBox->MoreButton()->Click();
    vcl::TForm* popup = FBox->MoreForm();
    ASSERT_TRUE(popup->Visible());
    const TRect b = qcl::QCLRect::AbsoluteBoundsRect(FBox->MoreButton());
    ASSERT_EQ(b.Bottom, row.FormTop + FBox->MoreButton()->BoundsRect().Bottom);
    if (row.Below) {
      EXPECT_EQ(popup->BoundsRect(), vcl::Bounds(b.Left, b.Bottom, popup->Width(), popup->Height()));
    } else {
      EXPECT_EQ(popup->BoundsRect(), vcl::Bounds(b.Right - popup->Width(), b.Top - popup->Height(), popup->Width(), popup->Height()));
    }
  }
}

// Every layout takes the overflow box's controls back and moves what does not fit out again: in
// each direction the same controls stay on the box, at the same places, layout after layout.
TEST_F(ControlBoxOverflowTest, RepeatedLayoutsKeepTheSameControlsOnTheBoxInEveryDirection) {
  const auto shown = [&] {
    std::vector<std::pair<const vcl::TControl*, TRect>> out;
    for (auto* b : FButtons)
      if (b->Parent() == FBox) out.emplace_back(b, b->BoundsRect());
    return out;
  };
  for (const TShortBox& row : kShortBoxes) {
    SCOPED_TRACE(row.Name);
    FBox->SetLayoutDirection(row.Direction);
    FBox->SetBounds(0, 0, row.Width, row.Height);
    FBox->Realign();
    const auto first = shown();
    ASSERT_EQ(first.size(), 2u);
    for (int pass = 0; pass < 3; ++pass) {
      FBox->Realign();
      EXPECT_EQ(shown(), first) << "pass " << pass;
      EXPECT_EQ(InOverflow(), 3);
    }
  }
}

// Layout distances at the integer's ends in every direction, with the overflow box: the distance is
// brought to the widest gap, the layout ends with every control on the box or in the overflow box,
// and the popup stays a size a screen can hold.
TEST_F(ControlBoxOverflowTest, LayoutDistancesAtTheIntegerLimitsLayOutEveryDirection) {
  using Box = qcl::TQCLCustControlBox;
  constexpr Integer kMax = std::numeric_limits<Integer>::max(), kMin = std::numeric_limits<Integer>::min();
  for (const Integer distance : {kMax, kMin}) {
    for (const TShortBox& row : kShortBoxes) {
      for (const Box::TLayoutType type : {Box::ltOpposite}) {
        SCOPED_TRACE(std::to_string(distance) + " " + row.Name + " " + std::to_string(type));
        FBox->SetLayoutDistance(8);
        FBox->SetLayoutDirection(row.Direction);
        FBox->SetLayoutType(type);
        FBox->SetBounds(0, 0, row.Width, row.Height);
        FBox->SetLayoutDistance(distance);
        EXPECT_EQ(FBox->LayoutDistance(), distance > 0 ? Box::kMaxLayoutDistance : -Box::kMaxLayoutDistance);
        FBox->Realign();
        Integer placed = 0;
        for (auto* b : FButtons) placed += b->Parent() == FBox || b->Parent() == FBox->MoreBox();
        EXPECT_EQ(placed, 5);
        if (FBox->MoreBox()) {
          EXPECT_LE(FBox->MoreBox()->Width(), 65536);
          EXPECT_LE(FBox->MoreBox()->Height(), 65536);
        }
      }
    }
  }
  FBox->SetLayoutDistance(8);
}

}  // namespace
