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
    FButton = new TOpenSpeedButton(FForm);
    FButton->SetParent(FForm);
    FButton->SetBounds(20, 20, 60, 24);
    FMenu = new vcl::TPopupMenu(FForm);
    auto* item = new vcl::TMenuItem(FForm);
    item->SetCaption(u"Položka");
    FMenu->Items()->Add(item);
    FMenu->OnPopup = vcl::TNotifyEvent(this, &SpeedButtonTest::Shown);
    vcl::Application()->ProcessMessages();
  }

 public:
  void Shown(vcl::TObject*) {
    FLog.push_back("popup at " + std::to_string(FMenu->PopupPoint().X) + "," + std::to_string(FMenu->PopupPoint().Y) +
                  (FMenu->PopupComponent() == FButton ? " for the button" : ""));
  }

 protected:
  TOpenSpeedButton* FButton = nullptr;
  vcl::TPopupMenu* FMenu = nullptr;
  std::vector<std::string> FLog;
};

TEST_F(SpeedButtonTest, TheMarkAndTheNarrowedContentNeedAMenu) {
  const vcl::TRect whole = FButton->Content();
  FButton->SetMarkDropDown(true);
  EXPECT_EQ(FButton->Content(), whole);  // no menu: nothing narrowed
  FButton->SetDropDownMenu(FMenu);
  EXPECT_EQ(FButton->Content().Right, whole.Right - qcl::TQCLCustSpeedButton::kDropDownMarkWidth);
  FButton->SetMarkDropDown(false);
  EXPECT_EQ(FButton->Content(), whole);
  // A freed menu is forgotten.
  FButton->SetMarkDropDown(true);
  FMenu->Free();
  FMenu = nullptr;
  EXPECT_EQ(FButton->DropDownMenu(), nullptr);
  EXPECT_EQ(FButton->Content(), whole);
}

TEST_F(SpeedButtonTest, TheMarkIsATriangleAtTheRightEdgeEmbossedWhenDisabled) {
  // The mark's origin: 11 pixels from the right edge, half way down; the button sits at (20, 20).
  const Integer x = 20 + 60 - 11, y = 20 + 24 / 2;
  const auto at = [&](Integer AX, Integer AY) { return FWs.PixelAt(FForm->Handle(), {AX, AY}); };
  const auto rgb = [](vcl::TColor C) { return static_cast<vcl::TColorRef>(vcl::ColorToRGB(C)); };
  const vcl::TColorRef without = at(x + 3, y + 2);
  EXPECT_NE(without, rgb(vcl::clBtnText));  // no menu: no mark
  FButton->SetDropDownMenu(FMenu);
  vcl::Application()->ProcessMessages();
  // Rows of 7, 5, 3 and 1 pixels.
  for (Integer dx = 0; dx < 7; ++dx) EXPECT_EQ(at(x + dx, y - 1), rgb(vcl::clBtnText)) << dx;
  EXPECT_NE(at(x + 7, y - 1), rgb(vcl::clBtnText));
  EXPECT_EQ(at(x + 1, y), rgb(vcl::clBtnText));
  EXPECT_NE(at(x, y), rgb(vcl::clBtnText));
  EXPECT_EQ(at(x + 3, y + 2), rgb(vcl::clBtnText));
  EXPECT_NE(at(x + 2, y + 2), rgb(vcl::clBtnText));
  // Disabled: the highlight one pixel right and down, the shadow in place over it.
  FButton->SetEnabled(false);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(at(x + 3, y + 2), rgb(vcl::clBtnShadow));
  EXPECT_EQ(at(x + 4, y + 3), rgb(vcl::clBtnHighlight));
  EXPECT_EQ(at(x + 7, y), rgb(vcl::clBtnHighlight));
  // Switched off, the mark goes.
  FButton->SetEnabled(true);
  FButton->SetMarkDropDown(false);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(at(x + 3, y + 2), without);
}

TEST_F(SpeedButtonTest, APressDropsTheMenuBelowTheButtonUnlessAutoPopupIsOff) {
  FButton->SetDropDownMenu(FMenu);
  const vcl::TPoint origin = FButton->ClientToScreen({0, 0});
  FWs.MouseDown(FForm->Handle(), {30, 30});
  vcl::Application()->ProcessMessages();
  ASSERT_EQ(FLog.size(), 1u);
  EXPECT_EQ(FLog[0], "popup at " + std::to_string(origin.X - 1) + "," + std::to_string(origin.Y + 24) + " for the button");
  FWs.MouseUp(FForm->Handle(), {30, 30});
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(FButton->Down());
  EXPECT_NE(FButton->State(), qvcl::bsDown);  // not left pressed while the menu ran

  FLog.clear();
  FMenu->SetAutoPopup(false);
  FWs.Click(FForm->Handle(), {30, 30});
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(FLog.empty());
  EXPECT_TRUE(FButton->CheckBtnMenuDropDown());
  ASSERT_EQ(FLog.size(), 1u);
  // Centred and right-aligned menus drop at the middle and past the right edge.
  FMenu->SetAlignment(vcl::TPopupMenu::paCenter);
  EXPECT_EQ(FButton->MenuPoint(), (vcl::TPoint{30, 24}));
  FMenu->SetAlignment(vcl::TPopupMenu::paRight);
  EXPECT_EQ(FButton->MenuPoint(), (vcl::TPoint{61, 24}));
}

// Without an image-list registry a named list loads nothing: the glyph the button has stays.
TEST_F(SpeedButtonTest, WithoutARegistryTheGlyphStays) {
  ASSERT_EQ(qcl::GlobalImageLists(), nullptr);
  FButton->Glyph()->SetSize(6, 6);
  FButton->Glyph()->Canvas()->Brush()->SetColor(vcl::clRed);
  FButton->Glyph()->Canvas()->FillRect(vcl::TRect{0, 0, 6, 6});
  FButton->SetImageIndex(1);
  FButton->SetImageListName(u"SpeedTest");
  ASSERT_FALSE(FButton->Glyph()->Empty());
  EXPECT_EQ(FButton->Glyph()->Width(), 6);
  EXPECT_EQ(FButton->Glyph()->Image().Pixel(1, 1), vcl::ColorToRGB(vcl::clRed));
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
  vcl::TColorRef GlyphPixel() { return FButton->Glyph()->Image().Pixel(1, 1); }
};

TEST_F(SpeedButtonImagesTest, TheGlyphComesFromTheNamedListInEitherOrder) {
  FButton->SetImageIndex(1);  // no list named yet: nothing loaded
  EXPECT_TRUE(FButton->Glyph()->Empty());
  FButton->SetImageListName(u"SpeedTest");
  ASSERT_FALSE(FButton->Glyph()->Empty());
  EXPECT_EQ(GlyphPixel(), vcl::ColorToRGB(vcl::clBlue));
  EXPECT_EQ(FButton->NumGlyphs(), 2);  // the list's glyph count
  FButton->SetImageIndex(-1);  // keeps the glyph
  EXPECT_EQ(FButton->ImageIndex(), 1);
  EXPECT_EQ(GlyphPixel(), vcl::ColorToRGB(vcl::clBlue));
  FButton->SetImageIndex(2);
  EXPECT_EQ(GlyphPixel(), vcl::ColorToRGB(vcl::clGreen));
  FButton->SetImageIndex(7);  // past the list: nothing to load, the glyph stays
  EXPECT_EQ(GlyphPixel(), vcl::ColorToRGB(vcl::clGreen));
  // The same name again loads nothing: a glyph set meanwhile stays.
  FButton->Glyph()->SetSize(0, 0);
  FButton->SetImageListName(u"SpeedTest");
  EXPECT_TRUE(FButton->Glyph()->Empty());
  EXPECT_THROW(FButton->SetImageListName(u"NoSuchList"), qcl::EImageListACe);
}

}  // namespace
