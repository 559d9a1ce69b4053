// The control box's layout: stacking in the four directions with the layout distance, controls the
// layout leaves alone, tab order with unwindowed controls kept beside their neighbour, the overflow
// box behind the more button (filled when the box is short, emptied when it grows or when the more
// button is switched off) and its popup form.
#include "components/ControlBox.h"

#include <gtest/gtest.h>

#include "QclTestSupport.h"
#include "ui/StdLabels.h"

namespace {

using vcl::Integer;
using vcl::TRect;

class ControlBoxTest : public qcltest::QclFormFixture {
 protected:
  qcl::TQvControlBox* box = nullptr;

  void SetUp() override {
    QclFormFixture::SetUp();
    box = new qcl::TQvControlBox(form);
    box->SetParent(form);
    box->SetBounds(0, 0, 80, 120);
  }
  qcl::TQvButton* NewButton(const char16_t* AName, Integer APosition) {
    auto* b = new qcl::TQvButton(form);
    b->SetName(AName);
    b->SetCaption(AName);
    b->SetBounds(APosition, APosition, 60, 25);
    return b;
  }
  qcl::TQvButton* AddButton(const char16_t* AName, Integer APosition) {
    auto* b = NewButton(AName, APosition);
    b->SetParent(box);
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
  box->SetBounds(0, 0, 80, 120);
  const DirectionCase cases[] = {
      {"down, stretched", Box::ldVertical, Box::ltAutosize, {8, 0, 72, 25}, {8, 33, 72, 58}},
      {"down, front", Box::ldVertical, Box::ltFront, {8, 0, 68, 25}, {8, 33, 68, 58}},
      {"down, centred", Box::ldVertical, Box::ltCenter, {10, 0, 70, 25}, {10, 33, 70, 58}},
      {"down, opposite", Box::ldVertical, Box::ltOpposite, {12, 0, 72, 25}, {12, 33, 72, 58}},
      {"up", Box::ldVerticalBottom, Box::ltAutosize, {8, 62, 72, 87}, {8, 95, 72, 120}},
      {"right, front", Box::ldHorizontal, Box::ltFront, {0, 0, 60, 25}, {68, 0, 128, 25}},
  };
  for (const DirectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (Integer i = box->ControlCount() - 1; i >= 0; --i) box->Controls(i)->Free();
    box->SetLayoutDirection(c.direction);
    box->SetLayoutType(c.type);
    auto* one = AddButton(u"One", 1);
    auto* two = AddButton(u"Two", 2);
    box->Realign();
    EXPECT_EQ(one->BoundsRect(), c.first);
    EXPECT_EQ(two->BoundsRect(), c.second);
  }
}

TEST_F(ControlBoxTest, ThreeButtonsOfTheDefaultBoxAt0_33_66) {
  auto* a = AddButton(u"A", 1);
  auto* b = AddButton(u"B", 2);
  auto* c = AddButton(u"C", 3);
  box->Realign();
  EXPECT_EQ(a->BoundsRect(), (TRect{8, 0, 72, 25}));
  EXPECT_EQ(b->BoundsRect(), (TRect{8, 33, 72, 58}));
  EXPECT_EQ(c->BoundsRect(), (TRect{8, 66, 72, 91}));
}

TEST_F(ControlBoxTest, HiddenAlignedAndAnchoredControlsStayWhereTheyAre) {
  auto* hidden = NewButton(u"Hidden", 1);
  hidden->SetVisible(false);
  hidden->SetParent(box);
  auto* anchored = NewButton(u"Anchored", 2);
  anchored->SetAnchors(vcl::akLeft | vcl::akBottom);
  anchored->SetParent(box);
  auto* moved = AddButton(u"Moved", 3);
  box->Realign();
  EXPECT_EQ(hidden->BoundsRect(), (TRect{1, 1, 61, 26}));
  EXPECT_EQ(anchored->Left(), 2);
  EXPECT_EQ(moved->BoundsRect(), (TRect{8, 0, 72, 25}));
}

// The controls are placed as a form file places them: at their designed positions, laid out once
// when alignment comes back (each control added with alignment on would be laid out at once, and
// the label would then lie after the second button by position).
TEST_F(ControlBoxTest, ALabelStaysAfterTheButtonItFollows) {
  box->DisableAlign();
  auto* first = AddButton(u"First", 1);
  auto* label = new vcl::TLabel(form);
  label->SetBounds(0, 10, 60, 13);
  label->SetParent(box);
  auto* second = AddButton(u"Second", 20);
  second->SetTabOrder(0);  // the second button comes first in tab order
  box->EnableAlign();
  EXPECT_EQ(second->Top(), 0);
  EXPECT_EQ(first->Top(), 33);
  EXPECT_EQ(label->Top(), 66);
}

class ControlBoxOverflowTest : public ControlBoxTest {
 protected:
  qcl::TQvButton* buttons[5] = {};
  void SetUp() override {
    ControlBoxTest::SetUp();
    const char16_t* names[] = {u"B1", u"B2", u"B3", u"B4", u"B5"};
    for (int i = 0; i < 5; ++i) buttons[i] = AddButton(names[i], i + 1);
    box->SetBounds(0, 0, 80, 100);
    box->SetMoreButtonShow(true);
  }
  Integer InOverflow() const { return box->MoreBox() ? box->MoreBox()->ControlCount() : 0; }
};

TEST_F(ControlBoxOverflowTest, AShortBoxMovesTheLastControlsBehindTheMoreButton) {
  EXPECT_EQ(InOverflow(), 3);
  EXPECT_EQ(buttons[0]->Parent(), box);
  EXPECT_EQ(buttons[1]->Parent(), box);
  EXPECT_EQ(buttons[4]->Parent(), box->MoreBox());
  ASSERT_NE(box->MoreButton(), nullptr);
  EXPECT_EQ(box->MoreButton()->Parent(), box);
  EXPECT_TRUE(box->MoreButton()->Visible());
  EXPECT_GT(box->MoreButton()->Top(), buttons[1]->BoundsRect().Bottom);

  box->SetBounds(0, 0, 80, 400);  // room for everything: all come back
  box->Realign();
  EXPECT_EQ(InOverflow(), 0);
  EXPECT_EQ(buttons[4]->Parent(), box);
  EXPECT_EQ(buttons[4]->Top(), 4 * 33);
  EXPECT_NE(box->MoreButton()->Parent(), box);
}

TEST_F(ControlBoxOverflowTest, SwitchingTheMoreButtonOffBringsEveryControlBack) {
  ASSERT_EQ(InOverflow(), 3);
  box->SetMoreButtonShow(false);
  EXPECT_EQ(InOverflow(), 0);
  for (auto* b : buttons) EXPECT_EQ(b->Parent(), box);
  EXPECT_NE(box->MoreButton()->Parent(), box);
}

TEST_F(ControlBoxOverflowTest, TheMoreButtonOpensThePopupAndEscapeClosesIt) {
  box->MoreButton()->Click();
  ASSERT_NE(box->MoreForm(), nullptr);
  EXPECT_TRUE(box->MoreForm()->Visible());
  EXPECT_GE(box->MoreForm()->Height(), 3 * 25);
  // The overflow box keeps the buttons' order.
  EXPECT_LT(buttons[2]->Top(), buttons[3]->Top());
  EXPECT_LT(buttons[3]->Top(), buttons[4]->Top());
  vcl::Word key = 27;
  box->MoreForm()->OnKeyDown(box->MoreForm(), key, 0);
  EXPECT_FALSE(box->MoreForm()->Visible());
}

TEST_F(ControlBoxOverflowTest, ExecutingTheActionOfAControlInThePopupClosesIt) {
  auto* inside = new vcl::TAction(form);
  auto* outside = new vcl::TAction(form);
  buttons[4]->SetAction(inside);  // in the overflow box
  buttons[0]->SetAction(outside);  // on the box itself
  box->MoreButton()->Click();
  ASSERT_TRUE(box->MoreForm()->Visible());
  outside->Execute();
  EXPECT_TRUE(box->MoreForm()->Visible());
  inside->Execute();
  EXPECT_FALSE(box->MoreForm()->Visible());
}

}  // namespace
