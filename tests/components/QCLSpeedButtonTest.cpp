// The component library's speed button: its glyph from a named image list (index and name in
// either order, the glyph count with it, a negative index keeping the glyph), and its drop-down
// menu (the mark and the narrowed content only with a menu, a press opening it unless AutoPopup is
// off, where it drops down).
#include "components/QCLSpeedButton.h"

#include <string>
#include <vector>

#include "QclTestSupport.h"
#include "components/ImageListACe.h"
#include "components/QCLImage.h"
#include "ui/Forms.h"
#include "ui/ImgList.h"

namespace {

using namespace qcltest;
using vcl::Integer;

/// The speed button with its content rectangle open to the test.
class TOpenSpeedButton : public qcl::TQvSpeedButton {
 public:
  using qcl::TQvSpeedButton::TQvSpeedButton;
  vcl::TRect Content() { return GetContentRect(ClientRect()); }
};

class SpeedButtonTest : public QclFormFixture {
 protected:
  void SetUp() override {
    QclFormFixture::SetUp();
    button = new TOpenSpeedButton(form);
    button->SetParent(form);
    button->SetBounds(20, 20, 60, 24);
    menu = new vcl::TPopupMenu(form);
    auto* item = new vcl::TMenuItem(form);
    item->SetCaption(u"Položka");
    menu->Items()->Add(item);
    menu->OnPopup = vcl::TNotifyEvent(this, &SpeedButtonTest::Shown);
    vcl::Application()->ProcessMessages();
  }

 public:
  void Shown(vcl::TObject*) {
    Log.push_back("popup at " + std::to_string(menu->PopupPoint().X) + "," + std::to_string(menu->PopupPoint().Y) +
                  (menu->PopupComponent() == button ? " for the button" : ""));
  }

 protected:
  TOpenSpeedButton* button = nullptr;
  vcl::TPopupMenu* menu = nullptr;
  std::vector<std::string> Log;
};

TEST_F(SpeedButtonTest, TheMarkAndTheNarrowedContentNeedAMenu) {
  const vcl::TRect whole = button->Content();
  button->SetMarkDropDown(true);
  EXPECT_EQ(button->Content(), whole);  // no menu: nothing narrowed
  button->SetDropDownMenu(menu);
  EXPECT_EQ(button->Content().Right, whole.Right - qcl::TQCLCustSpeedButton::kDropDownMarkWidth);
  button->SetMarkDropDown(false);
  EXPECT_EQ(button->Content(), whole);
  // A freed menu is forgotten.
  button->SetMarkDropDown(true);
  menu->Free();
  menu = nullptr;
  EXPECT_EQ(button->DropDownMenu(), nullptr);
  EXPECT_EQ(button->Content(), whole);
}

TEST_F(SpeedButtonTest, APressDropsTheMenuBelowTheButtonUnlessAutoPopupIsOff) {
  button->SetDropDownMenu(menu);
  const vcl::TPoint origin = button->ClientToScreen({0, 0});
  ws.MouseDown(form->Handle(), {30, 30});
  vcl::Application()->ProcessMessages();
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0], "popup at " + std::to_string(origin.X - 1) + "," + std::to_string(origin.Y + 24) + " for the button");
  ws.MouseUp(form->Handle(), {30, 30});
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(button->Down());
  EXPECT_NE(button->State(), qvcl::bsDown);  // not left pressed while the menu ran

  Log.clear();
  menu->SetAutoPopup(false);
  ws.Click(form->Handle(), {30, 30});
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(Log.empty());
  EXPECT_TRUE(button->CheckBtnMenuDropDown());
  ASSERT_EQ(Log.size(), 1u);
  // Centred and right-aligned menus drop at the middle and past the right edge.
  menu->SetAlignment(vcl::TPopupMenu::paCenter);
  EXPECT_EQ(button->MenuPoint(), (vcl::TPoint{30, 24}));
  menu->SetAlignment(vcl::TPopupMenu::paRight);
  EXPECT_EQ(button->MenuPoint(), (vcl::TPoint{61, 24}));
}

class SpeedButtonImagesTest : public SpeedButtonTest {
 protected:
  void SetUp() override {
    SpeedButtonTest::SetUp();
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        qcl::IQvImageListACe::IID, vcl::New<qcl::TQvImageListACe>().As<vcl::IInterface>());
    auto* list = new qcl::TQCLImageList;
    list->SetSize(8, 4);
    vcl::TBitmap strip;
    strip.SetSize(24, 4);
    const vcl::TColor colors[] = {vcl::clRed, vcl::clBlue, vcl::clGreen};
    for (Integer i = 0; i < 3; ++i) {
      strip.Canvas()->Brush()->SetColor(colors[i]);
      strip.Canvas()->FillRect(vcl::TRect{i * 8, 0, i * 8 + 8, 4});
    }
    list->AddMasked(&strip, 0xFF00FF);
    qcl::GlobalImageLists()->RegisterImageList(u"SpeedTest", list, 2, 0xFF00FF);
  }
  vcl::TColorRef GlyphPixel() { return button->Glyph()->Image().Pixel(1, 1); }
};

TEST_F(SpeedButtonImagesTest, TheGlyphComesFromTheNamedListInEitherOrder) {
  button->SetImageIndex(1);  // no list named yet: nothing loaded
  EXPECT_TRUE(button->Glyph()->Empty());
  button->SetImageListName(u"SpeedTest");
  ASSERT_FALSE(button->Glyph()->Empty());
  EXPECT_EQ(GlyphPixel(), vcl::ColorToRGB(vcl::clBlue));
  EXPECT_EQ(button->NumGlyphs(), 2);  // the list's glyph count
  button->SetImageIndex(-1);  // keeps the glyph
  EXPECT_EQ(button->ImageIndex(), 1);
  EXPECT_EQ(GlyphPixel(), vcl::ColorToRGB(vcl::clBlue));
  button->SetImageIndex(2);
  EXPECT_EQ(GlyphPixel(), vcl::ColorToRGB(vcl::clGreen));
  EXPECT_THROW(button->SetImageListName(u"NoSuchList"), qcl::EImageListACe);
}

}  // namespace
