// The scrolling box and the message box whose text is taller than the screen.
#include "components/QCLScrollBox.h"

#include <gtest/gtest.h>

#include "QclTestSupport.h"
#include "components/QCLMessageBoxForm.h"
#include "ui/WindowHandles.h"

namespace {

using namespace qcltest;

class ScrollBoxTest : public QclFixture {};

TEST_F(ScrollBoxTest, ScrollRequestsMoveTheContentWithinItsRange) {
  vcl::TForm form(nullptr);
  form.SetBounds(0, 0, 300, 300);
  auto* box = new qcl::TQCLScrollBox(&form);
  box->SetParent(&form);
  box->SetBounds(0, 0, 200, 100);
  auto* content = new vcl::TCustomControl(&form);
  content->SetParent(box);
  content->SetBounds(0, 0, 150, 400);
  // The test reports each change of the content's size with this call before it reads the range or
  // the position.
  box->ContentChanged();
  form.Show();
  EXPECT_EQ(box->ContentHeight(), 400);

  // The steps run in sequence, each starting from the position the last one left. A line is 16
  // pixels, a page is the client height, and the end is the content's height less the client
  // height. With a client height of 100 the positions would be 16, 116, 300, 300, 284, 0, 0; the
  // repeated values show that requests past either end change nothing.
  struct {
    vcl::Word request;
    vcl::Integer position;
  } steps[] = {{vcl::SB_LINEDOWN, 16},  {vcl::SB_PAGEDOWN, 16 + box->ClientHeight()},
               {vcl::SB_BOTTOM, 400 - box->ClientHeight()}, {vcl::SB_PAGEDOWN, 400 - box->ClientHeight()},
               {vcl::SB_LINEUP, 400 - box->ClientHeight() - 16}, {vcl::SB_TOP, 0}, {vcl::SB_LINEUP, 0}};
  for (const auto& s : steps) {
    box->Perform(vcl::WM_VSCROLL, s.request, 0);
    EXPECT_EQ(box->Position(), s.position) << "request " << s.request;
    EXPECT_EQ(content->Top(), -s.position) << "the content moves with the position";
  }
  // The request code is in the low word and the thumb's position, 50, in the high word.
  box->Perform(vcl::WM_VSCROLL, vcl::SB_THUMBTRACK | (50u << 16), 0);
  EXPECT_EQ(box->Position(), 50);
  content->SetHeight(120);  // the content shrank: the position follows
  box->ContentChanged();
  // The old position 50 lies past the new end, so it is pulled back: with a client height of 100
  // to 20.
  EXPECT_EQ(box->Position(), std::max<vcl::Integer>(0, 120 - box->ClientHeight()));
}

TEST_F(ScrollBoxTest, AMessageTallerThanTheScreenScrollsInsideTheBox) {
  vcl::String tall;
  for (int i = 0; i < 150; ++i) tall += u"Řádek zprávy\r\n";
  qcl::TQCLMessageBoxForm box(u"C", tall, u"Podrobnosti", core::mdError, core::mdbOk, 0, 0, 0);
  EXPECT_EQ(box.ClientHeight(), vcl::Screen()->Height());
  ASSERT_NE(box.ScrollBox(), nullptr);
  EXPECT_EQ(box.ScrollBox()->Name(), u"ScrollBox");
  EXPECT_EQ(box.MessageLabel()->Parent(), box.ScrollBox());
  EXPECT_EQ(box.MessageLabel()->Left(), 0);
  EXPECT_EQ(box.MessageLabel()->Top(), 0);
  EXPECT_EQ(box.ScrollBox()->Top() + box.ScrollBox()->Height(), box.ClientPanel()->ClientHeight());
  EXPECT_GT(box.ScrollBox()->ContentHeight(), box.ScrollBox()->ClientHeight());

  // "Více" lays the box out again: still one scroll box, the label in it.
  qcl::TQCLButton* more = nullptr;
  for (vcl::Integer i = 0; i < box.ComponentCount(); ++i)
    if (box.Components(i)->Name() == u"btn2") more = dynamic_cast<qcl::TQCLButton*>(box.Components(i));
  ASSERT_NE(more, nullptr);
  more->Click();
  // Counting the panel's children by name would reveal a second box left behind by the new layout,
  // which the single pointer from ScrollBox() could not.
  vcl::Integer boxes = 0;
  for (vcl::Integer i = 0; i < box.ClientPanel()->ControlCount(); ++i)
    boxes += box.ClientPanel()->Controls(i)->Name() == u"ScrollBox";
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(box.MessageLabel()->Parent(), box.ScrollBox());

  // A text that fits gets no scroll box at all, so callers of ScrollBox() must expect null.
  qcl::TQCLMessageBoxForm shortBox(u"C", u"Krátce.", u"", core::mdError, core::mdbOk, 0, 0, 0);
  EXPECT_EQ(shortBox.ScrollBox(), nullptr);
}

}  // namespace
