// The component library's speed button: its glyph from a named image list (index and name in
// either order, the glyph count with it, a negative index keeping the glyph), and its drop-down
// menu (the mark and the narrowed content only with a menu, a press opening it unless AutoPopup is
// off, where it drops down); with the other buttons that drop menus, an entry that frees the button.
#include "components/QCLSpeedButton.h"

#include <optional>
#include <string>
#include <vector>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "base/ComponentWatch.h"
#include "components/ImageListACe.h"
#include "components/QCLCheckBox.h"
#include "components/QCLComboButton.h"
#include "components/QCLControls.h"
#include "components/QCLImage.h"
#include "components/QCLToolBar.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"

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
    MakeButton();
  }
  /// The button and its menu on FForm (also on a new form, after a handler freed the last one).
  void MakeButton() {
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

// A caption longer than the button keeps clear of the mark: in the mark's strip only the mark is
// painted in the text colour, up and pressed alike.
TEST_F(SpeedButtonTest, ALongCaptionKeepsClearOfTheMark) {
  FButton->SetCaption(u"Zaúčtovat a odeslat všechny vybrané doklady");
  FButton->SetDropDownMenu(FMenu);
  const auto rgb = [](vcl::TColor C) { return static_cast<vcl::TColorRef>(vcl::ColorToRGB(C)); };
  // The text colour's pixels in columns [AFrom, ATo) of the button's inside (the button at (20, 20)).
  const auto ink = [&](Integer AFrom, Integer ATo) {
    Integer n = 0;
    for (Integer y = 20 + 2; y < 20 + 24 - 2; ++y)
      for (Integer x = 20 + AFrom; x < 20 + ATo; ++x) n += FWs.PixelAt(FForm->Handle(), {x, y}) == rgb(vcl::clBtnText);
    return n;
  };
  const Integer strip = 60 - qcl::TQCLCustSpeedButton::kDropDownMarkWidth;
  for (const bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "pressed" : "up");
    FButton->SetGroupIndex(pressed ? 1 : 0);
    FButton->SetAllowAllUp(true);
    FButton->SetDown(pressed);
    vcl::Application()->ProcessMessages();
    EXPECT_GT(ink(2, strip), 0) << "the caption shows left of the mark";
    EXPECT_EQ(ink(strip, 60 - 1), 16) << "7, 5, 3 and 1 pixels of the mark, nothing of the caption";
  }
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

// A button with a drop-down menu whose OnMouseDown or OnMouseMove closes the form for good: the
// press or move ends there, with no menu and nothing of the freed button touched.
TEST_F(SpeedButtonTest, AMouseHandlerThatClosesTheFormEndsThePressOrMove) {
  struct TCloser : vcl::TObject {
    explicit TCloser(vcl::TForm** AForm) : Closer(AForm) {}
    mvtest::TFormCloser Closer;
    void Down(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, Integer, Integer) { Closer.Close(); }
    void Move(vcl::TObject*, vcl::TShiftState, Integer, Integer) { Closer.Close(); }
  };
  for (const bool press : {true, false}) {
    SCOPED_TRACE(press ? "OnMouseDown" : "OnMouseMove");
    TCloser closer(&FForm);
    FButton->SetDropDownMenu(FMenu);
    if (press)
      FButton->OnMouseDown = vcl::TMouseEvent(&closer, &TCloser::Down);
    else
      FButton->OnMouseMove = vcl::TMouseMoveEvent(&closer, &TCloser::Move);
    FLog.clear();
    const vcl::HWND form = FForm->Handle();
    if (press)
      FWs.MouseDown(form, {30, 30});
    else
      FWs.MouseMove(form, {30, 30});
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(closer.Closer.Count, 1);
    EXPECT_TRUE(FLog.empty());
    if (!FForm) {
      NewForm();
      MakeButton();
    }
  }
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
  // A name the registry does not know is refused: the button keeps its list and goes on with it.
  EXPECT_THROW(FButton->SetImageListName(u"NoSuchList"), qcl::EImageListACe);
  EXPECT_EQ(FButton->ImageListName(), u"SpeedTest");
  FButton->SetImageIndex(0);
  EXPECT_EQ(GlyphPixel(), vcl::ColorToRGB(vcl::clRed));
}

// A button whose click, or the chosen entry of the menu it drops, closes the button's form: the
// form, and the button with it, is freed while the handler runs, and nothing of the button (nor of
// the style's hook that paints it) may be touched once the handler or the menu returns. The speed
// button, the split button and the tool bar's drop-down button drop their menus on the press, the
// combo button on the click of its drop-down part and on Alt+Down; the push button, the speed button
// and the check box run their handlers on the click. Under the platform's style the hooks take the
// window messages first.
enum class TOpen {
  SpeedButtonPress,
  SplitButtonPress,
  ToolBarPress,
  ComboButtonClick,
  ComboButtonAltDown,
  PushButtonClick,
  SpeedButtonClick,
  CheckBoxClick
};

struct TClosingRow {
  const char* Name;
  TOpen Open;
  bool Styled;
};

class ClosingButtons : public qcltest::QclFixture, public ::testing::WithParamInterface<TClosingRow> {
 public:
  /// The button's click or its menu's entry "Zavřít": closes the form, which frees itself; the loop
  /// of what runs next (a message box, say) handles the release at once.
  void CloseForm(vcl::TObject*) {
    ++FChosen;
    FForm->Close();
    vcl::Application()->ProcessMessages();
  }
  void CloseFormByItem(vcl::TObject* Sender, Integer) { CloseForm(Sender); }
  void FreeOnClose(vcl::TObject*, vcl::TCloseAction& Action) { Action = vcl::caFree; }

 protected:
  void TearDown() override {
    if (FForm) FForm->Free();
    vcl::Application()->ProcessMessages();
    QclFixture::TearDown();
  }
  vcl::TComponentWatch<vcl::TForm> FForm;
  int FChosen = 0;
};

TEST_P(ClosingButtons, AClickOrEntryThatClosesTheButtonsFormLeavesTheFreedButtonAlone) {
  const TClosingRow& row = GetParam();
  std::optional<TScopedPlatformStyle> style;
  if (row.Styled) style.emplace();
  FForm.Set(new vcl::TForm(nullptr));
  FForm->SetBounds(0, 0, 400, 200);
  FForm->OnClose = vcl::TCloseEvent(this, &ClosingButtons::FreeOnClose);
  auto* menu = new vcl::TPopupMenu(FForm.Get());
  auto* entry = new vcl::TMenuItem(FForm.Get());
  entry->SetCaption(u"Zavřít");
  entry->OnClick = vcl::TNotifyEvent(this, &ClosingButtons::CloseForm);
  menu->Items()->Add(entry);
  const vcl::TNotifyEvent closeForm(this, &ClosingButtons::CloseForm);
  vcl::TControl* button = nullptr;
  vcl::TToolBar* bar = nullptr;
  switch (row.Open) {
    case TOpen::SpeedButtonPress:
    case TOpen::SpeedButtonClick: {
      auto* speed = new qcl::TQvSpeedButton(FForm.Get());
      if (row.Open == TOpen::SpeedButtonPress)
        speed->SetDropDownMenu(menu);
      else
        speed->OnClick = closeForm;
      button = speed;
      break;
    }
    case TOpen::SplitButtonPress: {
      auto* split = new qcl::TQvButton(FForm.Get());
      split->SetStyle(vcl::bsSplitButton);
      split->SetDropDownMenu(menu);
      button = split;
      break;
    }
    case TOpen::ToolBarPress: {
      bar = new qcl::TQvToolBar(FForm.Get());
      auto* tool = new vcl::TToolButton(FForm.Get());
      tool->SetStyle(vcl::tbsDropDown);
      tool->SetDropdownMenu(menu);
      tool->SetParent(bar);
      button = bar;
      break;
    }
    case TOpen::ComboButtonClick:
    case TOpen::ComboButtonAltDown: {
      auto* combo = new qcl::TQvComboButton(FForm.Get());
      vcl::TStringList items;
      items.Add(u"Uložit");
      items.Add(u"Zavřít");
      combo->SetItems(items);
      combo->OnClick = qcl::TComboButtonOnClickEvent(this, &ClosingButtons::CloseFormByItem);
      button = combo;
      break;
    }
    case TOpen::PushButtonClick: {
      auto* push = new qcl::TQvButton(FForm.Get());
      push->OnClick = closeForm;
      button = push;
      break;
    }
    case TOpen::CheckBoxClick: {
      auto* check = new qcl::TQCLCustCheckBox(FForm.Get());
      check->OnClick = closeForm;
      button = check;
      break;
    }
  }
  button->SetParent(FForm.Get());
  button->SetBounds(20, 20, 120, 25);
  FForm->Show();
  vcl::Application()->ProcessMessages();
  // Once a menu is open, Down and Enter choose its first entry.
  const bool dropsMenu = row.Open == TOpen::SpeedButtonPress || row.Open == TOpen::SplitButtonPress ||
                         row.Open == TOpen::ToolBarPress || row.Open == TOpen::ComboButtonClick ||
                         row.Open == TOpen::ComboButtonAltDown;
  if (dropsMenu)
    qcltest::Later([&] {
      FWs.PressKey(vcl::VK_DOWN);
      FWs.PressKey(vcl::VK_RETURN);
    });
  // Near the right edge: the drop-down part of the buttons that have one.
  const vcl::TPoint rightEdge{20 + 120 - 5, 20 + 12};
  switch (row.Open) {
    case TOpen::SpeedButtonPress:
    case TOpen::SplitButtonPress: FWs.MouseDown(FForm->Handle(), rightEdge); break;
    case TOpen::ToolBarPress: FWs.MouseDown(bar->Handle(), {bar->ItemRect(0).Right - 3, 10}); break;
    case TOpen::ComboButtonClick:
    case TOpen::PushButtonClick:
    case TOpen::SpeedButtonClick: FWs.Click(FForm->Handle(), rightEdge); break;
    case TOpen::CheckBoxClick: FWs.Click(FForm->Handle(), {20 + 5, 20 + 12}); break;
    case TOpen::ComboButtonAltDown:
      static_cast<vcl::TWinControl*>(button)->SetFocus();
      FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
      break;
  }
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FChosen, 1);
  EXPECT_FALSE(FForm) << "the handler closed the form and freed it";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ClosingButtons,
    ::testing::Values(TClosingRow{"SpeedButtonPress", TOpen::SpeedButtonPress, false},
                      TClosingRow{"SplitButtonPress", TOpen::SplitButtonPress, false},
                      TClosingRow{"ComboButtonClick", TOpen::ComboButtonClick, false},
                      TClosingRow{"ComboButtonAltDown", TOpen::ComboButtonAltDown, false},
                      TClosingRow{"PushButtonClick", TOpen::PushButtonClick, false},
                      TClosingRow{"SpeedButtonClick", TOpen::SpeedButtonClick, false},
                      TClosingRow{"SplitButtonPressStyled", TOpen::SplitButtonPress, true},
                      TClosingRow{"ToolBarPressStyled", TOpen::ToolBarPress, true},
                      TClosingRow{"ComboButtonClickStyled", TOpen::ComboButtonClick, true},
                      TClosingRow{"PushButtonClickStyled", TOpen::PushButtonClick, true},
                      TClosingRow{"CheckBoxClickStyled", TOpen::CheckBoxClick, true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
