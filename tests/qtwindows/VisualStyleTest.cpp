// Pictures of one form in the system look and in the platform's style ("ZEFA_Lux", from the style
// files that ship with the module), on Qt's offscreen platform, kept as PNGs in the screenshot
// folder: edits, a combo box with its list dropped, buttons (the default one and a link), the button
// bar of a dialog, a page control, a grid with both scroll bars, a memo, a list box, a group box
// with a bevel, a splitter, a tree and a popup menu with entry images. Pixel checks find the named
// colours where the style puts them, and the system look where it does not.
#include <gtest/gtest.h>

#include "qtwindows/QtPictures.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ScopeGuard.h"
#include "components/FolderDialog.h"
#include "components/ImageListACe.h"
#include "components/InputDialog.h"
#include "components/ModalDialog.h"
#include "components/QALVirtualStringTree.h"
#include "components/QCLBevel.h"
#include "components/QCLCheckBox.h"
#include "components/QCLComboBox.h"
#include "components/QCLComboButton.h"
#include "components/QCLControls.h"
#include "components/QCLForm.h"
#include "components/QCLGroupBox.h"
#include "components/QCLLabel.h"
#include "components/QCLListBox.h"
#include "components/QCLMemo.h"
#include "components/QCLMessageBoxForm.h"
#include "components/QCLPageControlStyleHook.h"
#include "components/QCLPopupMenu.h"
#include "components/QCLRadioButton.h"
#include "components/QCLRadioGroup.h"
#include "components/QCLScrollingStyleHook.h"
#include "components/QCLSplitter.h"
#include "components/QCLTreeView.h"
#include "components/QvEdit.h"
#include "components/QvPageControl.h"
#include "components/QvStringGrid.h"
#include "project/ZefaStylesACe.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace {

using qtpictures::Settle;
using qtpictures::Shot;
using qtpictures::TopWidget;
using vcl::TColor;

class QtStyle : public qtpictures::TQtPicturesTest {
 protected:
  vcl::IPtr<project::IQvZefaStyleManagerACe> FStyles;

  void SetUp() override {
    qtpictures::TQtPicturesTest::SetUp();
    auto manager = vcl::New<project::TQvZefaStyleManagerACe>();
    const std::filesystem::path shipped =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "src" / "project" / "Styles";
    manager->SetStylesFolder(vcl::Utf8ToString(shipped.lexically_normal().string() + "/"));
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        project::IQvZefaStyleManagerACe::IID, manager.As<vcl::IInterface>());
    FStyles = qrl::GetGlobalAppContext()->GetExtension<project::IQvZefaStyleManagerACe>();
  }
  void TearDown() override {
    if (FStyles) FStyles->SetSystemStyle(false);
    FStyles = nullptr;
    qtpictures::TQtPicturesTest::TearDown();
  }
  TColor Named(const char16_t* AName) { return static_cast<TColor>(vcl::ColorToRGB(FStyles->GetZEFAColor(AName))); }
};

/// How many pixels of AControl (a graphic control too) on the form AForm show AColour in APicture.
int PixelsOf(const QImage& APicture, vcl::TWinControl* AForm, vcl::TControl* AControl, TColor AColour) {
  const vcl::TPoint origin = qtpictures::WindowOrigin(*AForm);
  const QRgb wanted = qRgb(AColour & 0xFF, (AColour >> 8) & 0xFF, (AColour >> 16) & 0xFF);
  int n = 0;
  for (vcl::Integer y = 0; y < AControl->Height(); ++y)
    for (vcl::Integer x = 0; x < AControl->Width(); ++x) {
      const vcl::TPoint at = AControl->ClientToScreen({x, y});
      n += (APicture.pixel(at.X - origin.X, at.Y - origin.Y) & 0xFFFFFF) == (wanted & 0xFFFFFF);
    }
  return n;
}

/// The colour (0x00BBGGRR) of APicture at the point APoint of AControl's window (its top-left
/// corner at 0, 0) on the form AForm.
TColor PixelAt(const QImage& APicture, vcl::TWinControl* AForm, vcl::TWinControl* AControl, vcl::TPoint APoint) {
  const vcl::TRect inWindow = vcl::GetClientInWindow(AControl->Handle());
  const vcl::TPoint screen = AControl->ClientToScreen({APoint.X - inWindow.Left, APoint.Y - inWindow.Top});
  const vcl::TPoint origin = qtpictures::WindowOrigin(*AForm);
  const QRgb rgb = APicture.pixel(screen.X - origin.X, screen.Y - origin.Y);
  return static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

struct TStyleForm {
  vcl::TForm Form{nullptr};
  qcl::TQvEdit* Edit;
  qcl::TQCLComboBox* Combo;
  qcl::TQvButton* Default;
  qcl::TQvButton* Link;
  qcl::TQvPanel* Bar;
  qcl::TQvPageControl* Pages;
  qcl::TQvStringGrid* Grid;
  qcl::TQCLPanel* Side;
  qcl::TQCLSplitter* Splitter;
  qcl::TQCLMemo* Memo;
  qcl::TQCLListBox* List;
  qcl::TQCLGroupBox* Group;
  qcl::TQvBevel* Bevel;
  qcl::TQCLTreeView* Tree;
  qcl::TQvEdit* ReadOnlyEdit;
  qcl::TQCLLabel* Label;

  TStyleForm() {
    Form.SetName(u"StylePicture");
    Form.SetCaption(u"Vzhled");
    Form.SetBounds(100, 100, 640, 360);
    Edit = new qcl::TQvEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetBounds(10, 10, 180, 21);
    Edit->SetText(u"Příliš žluťoučký kůň");
    Combo = new qcl::TQCLComboBox(&Form);
    Combo->SetParent(&Form);
    Combo->SetBounds(10, 40, 180, 21);
    Combo->SetStyle(qcl::csDropDownList);
    for (const char16_t* t : {u"Tuzemský", u"Zahraniční", u"SEPA"}) Combo->AddItem(t);
    Combo->SetItemIndex(0);
    Pages = new qcl::TQvPageControl(&Form);
    Pages->SetParent(&Form);
    Pages->SetBounds(200, 10, 200, 120);
    for (const char16_t* caption : {u"Obecné", u"Složky"}) {
      auto* sheet = new qcl::TQvTabSheet(&Form);
      sheet->SetPageControl(Pages);
      sheet->SetCaption(caption);
    }
    Grid = new qcl::TQvStringGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetBounds(10, 140, 200, 110);
    Grid->SetColCount(8);
    Grid->SetRowCount(30);
    // The right-hand side: a panel the splitter sizes, with a memo, a list, a group box and a tree.
    Side = new qcl::TQCLPanel(&Form);
    Side->SetParent(&Form);
    Side->SetBevelOuter(vcl::bvNone);
    Side->SetCaption(u"");
    Side->SetWidth(210);
    Side->SetAlign(vcl::alRight);
    Splitter = new qcl::TQCLSplitter(&Form);
    Splitter->SetParent(&Form);
    Splitter->SetAlign(vcl::alRight);
    Splitter->SetLeft(Side->Left() - Splitter->Width());
    Splitter->SetSplitterColor(qcl::scDivider);
    Memo = new qcl::TQCLMemo(&Form);
    Memo->SetParent(Side);
    Memo->SetBounds(6, 6, 196, 60);
    Memo->SetScrollBars(vcl::ssVertical);
    for (const char16_t* t : {u"Výpis 12/2026", u"Počáteční zůstatek 10 000,00", u"Konečný zůstatek 12 500,00",
                              u"Položek 42", u"Kurz 24,35"})
      Memo->Lines()->Add(t);
    List = new qcl::TQCLListBox(&Form);
    List->SetParent(Side);
    List->SetBounds(6, 72, 196, 52);
    for (const char16_t* t : {u"Běžný účet", u"Spořicí účet", u"Úvěr"}) List->Items()->Add(t);
    List->SetItemIndex(1);
    Group = new qcl::TQCLGroupBox(&Form);
    Group->SetParent(Side);
    Group->SetBounds(6, 128, 196, 44);
    Group->SetCaption(u"Rozdělení");
    Bevel = new qcl::TQvBevel(&Form);
    Bevel->SetParent(Group);
    Bevel->SetBounds(8, 24, 180, 2);
    Bevel->SetShape(vcl::bsTopLine);
    Tree = new qcl::TQCLTreeView(&Form);
    Tree->SetParent(Side);
    Tree->SetBounds(6, 176, 196, 96);
    vcl::TTreeNode* bank = Tree->Items()->AddChild(nullptr, u"Banka");
    Tree->Items()->AddChild(Tree->Items()->AddChild(bank, u"Výpisy"), u"Prosinec");
    Tree->Items()->AddChild(bank, u"Příkazy");
    Tree->Items()->AddChild(nullptr, u"Archiv");
    bank->Expand(false);
    Tree->SetSelected(bank);
    // Under the grid: a read-only edit and a label in a colour of its own, sized to its text.
    ReadOnlyEdit = new qcl::TQvEdit(&Form);
    ReadOnlyEdit->SetParent(&Form);
    ReadOnlyEdit->SetBounds(10, 254, 100, 21);
    ReadOnlyEdit->SetText(u"Jen ke čtení");
    ReadOnlyEdit->SetReadOnly(true);
    Label = new qcl::TQCLLabel(&Form);
    Label->SetParent(&Form);
    Label->SetParentFont(false);
    Label->Font()->SetColor(vcl::clRed);
    Label->SetBounds(120, 257, 5, 5);
    Label->SetCaption(u"Povinný údaj");
    Bar = new qcl::TQvPanel(&Form);
    Bar->SetParent(&Form);
    Bar->SetAlign(vcl::alBottom);
    Bar->SetHeight(40);
    Bar->SetBottomInModalDialog(true);
    Default = new qcl::TQvButton(&Form);
    Default->SetParent(Bar);
    Default->SetCaption(u"OK");
    Default->SetDefault(true);
    Link = new qcl::TQvButton(&Form);
    Link->SetParent(Bar);
    Link->SetCaption(u"Nápověda");
    Link->SetPaintStyle(qcl::bpsLinkStyle);
    Form.Show();
    Bar->BottomInModalDialogAdjust();
    Combo->SetFocus();
    Settle();
  }
};

TEST_F(QtStyle, OneFormInTheSystemLookAndInThePlatformsStyle) {
  // The system look: no hooks, the system's colours.
  FStyles->SetSystemStyle(false);
  {
    TStyleForm f;
    ASSERT_TRUE(Shot(u"StylePicture", "style_system.png"));
    const QImage picture = TopWidget(u"StylePicture")->grab().toImage();
    EXPECT_EQ(PixelAt(picture, &f.Form, &f.Form, {395, 200}), 0xF0F0F0) << "the form's face";
    EXPECT_EQ(vcl::TStyleManager::HookOf(f.Edit), nullptr);
    EXPECT_NE(PixelAt(picture, &f.Form, f.Edit, {1, 10}), Named(u"acl_EditFrameUnfocused"));
    EXPECT_EQ(PixelAt(picture, &f.Form, f.Bar, {2, 2}), 0xF0F0F0) << "the button bar in the face colour";
    EXPECT_EQ(vcl::TStyleManager::HookOf(f.Memo), nullptr);
    EXPECT_NE(PixelAt(picture, &f.Form, f.Memo, {1, 30}), Named(u"acl_EditFrameUnfocused"));
    EXPECT_GT(PixelsOf(picture, &f.Form, f.Label, 0x0000FF), 20) << "the label shows its red text";
    f.Combo->DropDown();
    Settle();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w != TopWidget(u"StylePicture")) {
        EXPECT_TRUE(Shot(w, "style_system_combo_list.png"));
      }
    f.Combo->CloseUp(false);
    Settle();
  }

  // The platform's style: the hooks paint in the named colours.
  FStyles->SetZefaStyle();
  ASSERT_TRUE(vcl::TStyleManager::IsCustomStyleActive());
  TStyleForm f;
  ASSERT_TRUE(Shot(u"StylePicture", "style_zefa.png"));
  const QImage picture = TopWidget(u"StylePicture")->grab().toImage();
  const TColor face = static_cast<TColor>(vcl::ColorToRGB(vcl::clBtnFace));
  EXPECT_EQ(face, 0xF8F6F4) << "the style's face colour";
  EXPECT_EQ(PixelAt(picture, &f.Form, &f.Form, {395, 200}), face) << "the form's face";
  // Edit: two white rings, then the rounded frame in the unfocused colour; the style's edit colour inside.
  EXPECT_EQ(PixelAt(picture, &f.Form, f.Edit, {0, 10}), 0xFFFFFF);
  EXPECT_EQ(PixelAt(picture, &f.Form, f.Edit, {1, 10}), Named(u"acl_EditFrameUnfocused"));
  // A read-only edit inside its frame in the style's disabled edit colour; a label in a colour of
  // its own sized to its text and shown in that colour.
  EXPECT_EQ(PixelAt(picture, &f.Form, f.ReadOnlyEdit, {f.ReadOnlyEdit->Width() - 6, 10}),
            static_cast<TColor>(vcl::ColorToRGB(vcl::StyleServices()->GetStyleColor(vcl::scEditDisabled))));
  EXPECT_EQ(PixelAt(picture, &f.Form, f.ReadOnlyEdit, {1, 10}), Named(u"acl_EditFrameDisabled"));
  EXPECT_GT(PixelsOf(picture, &f.Form, f.Label, 0x0000FF), 20) << "the label shows its red text";
  // The focused combo box: its frame in the focused colour on the focused background.
  EXPECT_EQ(PixelAt(picture, &f.Form, f.Combo, {1, 10}), Named(u"acl_ControlBasicColorFull"));
  EXPECT_EQ(PixelAt(picture, &f.Form, f.Combo, {f.Combo->Width() - 10, 3}), Named(u"acl_EditBackFocused"));
  // Its drop-down button: the focused state's glyph of the component images, not a drawn arrow.
  auto* comboHook = vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(f.Combo);
  ASSERT_NE(comboHook, nullptr);
  ASSERT_TRUE(comboHook->HasButtonGlyph());
  EXPECT_EQ(comboHook->ButtonStateIndex(), 3);
  {
    vcl::TBitmap glyph;
    qcl::LoadFromImageList(glyph, comboHook->ButtonImages(), 3, TColor(0xFF00FF));
    const vcl::TRect button = comboHook->DropButtonRect();
    for (const vcl::TPoint at : {vcl::TPoint{7, 6}, vcl::TPoint{7, 9}, vcl::TPoint{4, 6}})
      EXPECT_EQ(PixelAt(picture, &f.Form, f.Combo, {button.Left + at.X, button.Top + at.Y}),
                static_cast<TColor>(vcl::ColorToRGB(glyph.Canvas()->Pixel(at.X, at.Y))));
  }
  // The dialog's button bar and its default button's rounded frame.
  EXPECT_EQ(PixelAt(picture, &f.Form, f.Bar, {2, 2}), Named(u"acl_PanelBottomInModalDialog"));
  EXPECT_EQ(PixelAt(picture, &f.Form, f.Default, {1, f.Default->Height() / 2}), Named(u"acl_ControlSecondaryColorFull"));
  // The grid's scroll bars meet in the named corner colour; the bars take the style's colour.
  const vcl::TRect corner = qcl::TQCLScrollingStyleHook::CornerRect(f.Grid->Handle());
  ASSERT_FALSE(corner.IsEmpty());
  EXPECT_EQ(PixelAt(picture, &f.Form, f.Grid, {corner.Left + 3, corner.Top + 3}), Named(u"acl_ScrollBarBetweenColor"));
  // The memo: the edit's rings and rounded frame; the splitter's line in the divider colours.
  EXPECT_EQ(PixelAt(picture, &f.Form, f.Memo, {0, 30}), 0xFFFFFF);
  EXPECT_EQ(PixelAt(picture, &f.Form, f.Memo, {1, 30}), Named(u"acl_EditFrameUnfocused"));
  const vcl::TPoint splitterAt = f.Splitter->ClientToScreen({0, 0});
  const vcl::TPoint formAt = qtpictures::WindowOrigin(f.Form);
  EXPECT_EQ(PixelAt(picture, &f.Form, &f.Form, {splitterAt.X - formAt.X, 100}), Named(u"acl_SplitterBackColor"));
  EXPECT_EQ(PixelAt(picture, &f.Form, &f.Form, {splitterAt.X - formAt.X + f.Splitter->Width() / 2, 100}),
            Named(u"acl_SplitterLineColor"));
  // The page control's flat strip.
  auto* pagesHook = vcl::TStyleManager::HookOf<qcl::TQCLPageControlStyleHook>(f.Pages);
  ASSERT_NE(pagesHook, nullptr);
  EXPECT_EQ(PixelAt(picture, &f.Form, f.Pages, {f.Pages->Width() - 4, 4}),
            static_cast<TColor>(vcl::ColorToRGB(pagesHook->StripColor())));
  f.Combo->DropDown();
  Settle();
  ASSERT_TRUE(Shot(u"StylePicture", "style_zefa_combo_dropped_form.png"));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != TopWidget(u"StylePicture")) {
      EXPECT_TRUE(Shot(w, "style_zefa_combo_list.png"));
    }
  f.Combo->CloseUp(false);
  Settle();
  {
    // The mouse over the focused box's button: the hot focused glyph, on its light plate.
    const vcl::TRect button = comboHook->DropButtonRect();
    const vcl::TPoint onScreen = f.Combo->ClientToScreen({button.Left + 7, button.Top + 7});
    const vcl::TPoint origin = qtpictures::WindowOrigin(f.Form);
    QWidget* top = TopWidget(u"StylePicture");
    const QPoint at(onScreen.X - origin.X, onScreen.Y - origin.Y);
    QMouseEvent move(QEvent::MouseMove, at, top->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(top, &move);
    Settle();
    EXPECT_EQ(comboHook->ButtonStateIndex(), 5);
    ASSERT_TRUE(Shot(u"StylePicture", "style_zefa_combo_hot.png"));
    const QImage hot = top->grab().toImage();
    vcl::TBitmap glyph;
    qcl::LoadFromImageList(glyph, comboHook->ButtonImages(), 5, TColor(0xFF00FF));
    for (const vcl::TPoint p : {vcl::TPoint{3, 3}, vcl::TPoint{7, 6}})
      EXPECT_EQ(PixelAt(hot, &f.Form, f.Combo, {button.Left + p.X, button.Top + p.Y}),
                static_cast<TColor>(vcl::ColorToRGB(glyph.Canvas()->Pixel(p.X, p.Y))));
  }

  // Back to the system look: the hooks go, the system's colours come back.
  FStyles->SetSystemStyle(false);
  Settle();
  EXPECT_EQ(vcl::TStyleManager::HookOf(f.Edit), nullptr);
  const QImage after = TopWidget(u"StylePicture")->grab().toImage();
  EXPECT_EQ(PixelAt(after, &f.Form, &f.Form, {395, 200}), 0xF0F0F0);
}

/// A list box, a tree view and a virtual tree long enough to scroll, beside a string grid: under the
/// style their scroll bars are the style's scroll-bar elements, pixel for pixel as the grid's, and
/// the tree view's bars meet in the named corner colour.
TEST_F(QtStyle, ListsAndTreesScrollInTheStylesBarsLikeTheGrid) {
  FStyles->SetZefaStyle();
  ASSERT_TRUE(vcl::TStyleManager::IsCustomStyleActive());
  vcl::TForm form(nullptr);
  form.SetName(u"ScrollingPicture");
  form.SetCaption(u"Posuvníky");
  form.SetBounds(100, 100, 620, 260);
  auto* grid = new qcl::TQvStringGrid(&form);
  grid->SetParent(&form);
  grid->SetBounds(10, 10, 140, 200);
  grid->SetColCount(2);
  grid->SetRowCount(60);
  auto* list = new qcl::TQCLListBox(&form);
  list->SetParent(&form);
  list->SetBounds(160, 10, 140, 200);
  auto* tree = new qcl::TQCLTreeView(&form);
  tree->SetParent(&form);
  tree->SetBounds(310, 10, 140, 200);
  auto* virtualTree = new qcl::TQALVirtualStringTree(&form);
  virtualTree->SetParent(&form);
  virtualTree->SetBounds(460, 10, 140, 200);
  virtualTree->SetRootNodeCount(60);
  for (int i = 0; i < 60; ++i) {
    const vcl::String text = u"Výpis z účtu číslo " + vcl::IntToStr(i + 1) + u" za prosinec";
    list->Items()->Add(text);
    tree->Items()->Add(nullptr, text);
  }
  form.Show();
  Settle();
  ASSERT_TRUE(Shot(u"ScrollingPicture", "style_zefa_scrolling.png"));
  const QImage picture = TopWidget(u"ScrollingPicture")->grab().toImage();
  // The grid's bar: the track just above the lower arrow, and the middle of the lower arrow.
  const auto barPoints = [](vcl::TWinControl* AControl) {
    vcl::TRect bar, first, thumb, last;
    EXPECT_TRUE(vcl::GetScrollBarParts(AControl->Handle(), vcl::SB_VERT, bar, first, thumb, last));
    EXPECT_FALSE(thumb.IsEmpty());
    const vcl::Integer x = (bar.Left + bar.Right) / 2;
    return std::pair{vcl::TPoint{x, last.Top - 3}, vcl::TPoint{x, (last.Top + last.Bottom) / 2}};
  };
  const auto [gridTrack, gridArrow] = barPoints(grid);
  const TColor track = PixelAt(picture, &form, grid, gridTrack);
  const TColor arrow = PixelAt(picture, &form, grid, gridArrow);
  vcl::TWinControl* const scrolling[] = {list, tree, virtualTree};
  for (vcl::TWinControl* control : scrolling) {
    SCOPED_TRACE(vcl::StringToUtf8(control->ClassName()));
    EXPECT_NE(vcl::TStyleManager::HookOf<qcl::TQCLScrollingStyleHook>(control), nullptr);
    const auto [atTrack, atArrow] = barPoints(control);
    EXPECT_EQ(PixelAt(picture, &form, control, atTrack), track);
    EXPECT_EQ(PixelAt(picture, &form, control, atArrow), arrow);
  }
  const vcl::TRect corner = qcl::TQCLScrollingStyleHook::CornerRect(tree->Handle());
  ASSERT_FALSE(corner.IsEmpty()) << "the long names give the tree both bars";
  EXPECT_EQ(PixelAt(picture, &form, tree, {corner.Left + 3, corner.Top + 3}), Named(u"acl_ScrollBarBetweenColor"));
}

/// Qt's mouse over a link label shows the hand on the form's window, over a plain label the arrow.
TEST_F(QtStyle, TheMouseOverALinkLabelShowsTheHand) {
  FStyles->SetZefaStyle();
  vcl::TForm form(nullptr);
  form.SetName(u"LinkPicture");
  form.SetBounds(100, 100, 300, 120);
  auto* link = new qcl::TQCLLabel(&form);
  link->SetParent(&form);
  link->SetBounds(10, 10, 5, 5);
  link->SetCaption(u"Otevřít výpis");
  link->SetStyle(qcl::TQCLCustLabel::lsLink);
  auto* plain = new qcl::TQCLLabel(&form);
  plain->SetParent(&form);
  plain->SetBounds(10, 60, 5, 5);
  plain->SetCaption(u"Popisek");
  form.Show();
  Settle();
  QWidget* top = TopWidget(u"LinkPicture");
  ASSERT_NE(top, nullptr);
  const auto moveOver = [&](vcl::TControl* AControl) {
    const vcl::TPoint onScreen = AControl->ClientToScreen({AControl->Width() / 2, AControl->Height() / 2});
    const vcl::TPoint origin = qtpictures::WindowOrigin(form);
    const QPoint at(onScreen.X - origin.X, onScreen.Y - origin.Y);
    QMouseEvent move(QEvent::MouseMove, at, top->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(top, &move);
    Settle();
    return top->cursor().shape();
  };
  EXPECT_EQ(moveOver(link), Qt::PointingHandCursor);
  EXPECT_EQ(moveOver(plain), Qt::ArrowCursor);
  EXPECT_EQ(moveOver(link), Qt::PointingHandCursor);
}

/// The combo box's dropped list is a pop-up window of its own: its frame and scroll bar are painted
/// in the look's colours - by the visual layer in the system look, as the style's own scroll-bar
/// elements by the box's style hook under the style - on the window Qt shows, not cut off at the
/// list's client area.
TEST_F(QtStyle, TheDroppedListShowsItsFrameAndScrollBarInTheLooksColours) {
  struct TLook {
    bool Styled;
    const char* Shot;
  };
  for (const TLook look : {TLook{false, "style_system_combo_scrolling_list.png"}, TLook{true, "style_zefa_combo_scrolling_list.png"}}) {
    SCOPED_TRACE(look.Shot);
    if (look.Styled) FStyles->SetZefaStyle();
    else FStyles->SetSystemStyle(false);
    ASSERT_EQ(vcl::TStyleManager::IsCustomStyleActive(), look.Styled);
    vcl::TForm form(nullptr);
    form.SetName(u"DroppedListForm");
    form.SetCaption(u"Seznam");
    form.SetBounds(120, 120, 300, 120);
    auto* combo = new qcl::TQCLComboBox(&form);
    combo->SetParent(&form);
    combo->SetBounds(10, 10, 180, 21);
    combo->SetStyle(qcl::csDropDownList);
    for (int i = 1; i <= 15; ++i) combo->AddItem(vcl::Utf8ToString("Položka " + std::to_string(i)));
    combo->SetItemIndex(0);
    combo->SetDropDownCount(6);
    form.Show();
    Settle();
    combo->DropDown();
    Settle();
    QWidget* list = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w != TopWidget(u"DroppedListForm")) list = w;
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(Shot(list, look.Shot));
    vcl::TCustomListBox* box = combo->List();
    EXPECT_EQ(list->width(), box->Width()) << "the pop-up is shown whole, frame and bar included";
    EXPECT_EQ(list->height(), box->Height());
    const QImage picture = list->grab().toImage();
    const auto pixel = [&](int AX, int AY) {
      const QRgb rgb = picture.pixel(AX, AY);
      return static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
    };
    const auto system = [](vcl::TColor AColor) { return static_cast<TColor>(vcl::ColorToRGB(AColor)); };
    const int w = picture.width(), h = picture.height();
    const int bar = vcl::GetSystemMetrics(vcl::SM_CXVSCROLL);
    EXPECT_EQ(pixel(0, h / 2), system(vcl::clWindowFrame)) << "the frame's left edge";
    EXPECT_EQ(pixel(w / 3, h - 1), system(vcl::clWindowFrame)) << "the frame's bottom edge";
    EXPECT_EQ(pixel(w - 1 - bar / 2, h - 1 - bar - 3), system(vcl::clScrollBar)) << "the track under the thumb";
    EXPECT_EQ(pixel(w - 1 - bar / 2, 1 + bar / 2 + 3), system(vcl::clBtnFace)) << "the up arrow's face";
    if (look.Styled) {
      // The style's own colours, not the system's.
      EXPECT_EQ(system(vcl::clWindowFrame), static_cast<TColor>(0xBDB2A9));
      EXPECT_EQ(system(vcl::clScrollBar), static_cast<TColor>(0xF2EDE9));
      EXPECT_EQ(bar, 14) << "the style's scroll-bar width";
    }
    combo->CloseUp(false);
    Settle();
    // A list whose items all fit has no bar, and the same frame.
    while (combo->ItemCount() > 3) combo->Items()->Delete(combo->ItemCount() - 1);
    combo->DropDown();
    Settle();
    vcl::TRect noBar, noUp, noThumb, noDown;
    ASSERT_FALSE(vcl::GetScrollBarParts(box->Handle(), vcl::SB_VERT, noBar, noUp, noThumb, noDown));
    const QImage short_ = list->grab().toImage();
    const auto at = [&](int AX, int AY) {
      const QRgb rgb = short_.pixel(AX, AY);
      return static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
    };
    EXPECT_EQ(at(0, short_.height() / 2), system(vcl::clWindowFrame)) << "the frame's left edge, no bar";
    EXPECT_EQ(at(short_.width() - 1, short_.height() / 2), system(vcl::clWindowFrame)) << "the right edge";
    combo->CloseUp(false);
    Settle();
  }
}

/// The dropped list's scroll bar under the style, driven by real mouse events on the pop-up: the
/// part under the mouse looks hot, a held part pressed; a held arrow scrolls one item at once, then
/// after 300 ms one every 50 ms, and stops when the mouse leaves it; a press on the track scrolls a
/// page less one item; the thumb follows a drag; the release leaves no part pressed.
TEST_F(QtStyle, TheDroppedListsScrollBarFollowsTheMouse) {
  FStyles->SetZefaStyle();
  ASSERT_TRUE(vcl::TStyleManager::IsCustomStyleActive());
  vcl::TForm form(nullptr);
  form.SetName(u"ListBarForm");
  form.SetCaption(u"Seznam");
  form.SetBounds(120, 120, 300, 120);
  auto* combo = new qcl::TQCLComboBox(&form);
  combo->SetParent(&form);
  combo->SetBounds(10, 10, 180, 21);
  combo->SetStyle(qcl::csDropDownList);
  for (int i = 1; i <= 40; ++i) combo->AddItem(vcl::Utf8ToString("Položka " + std::to_string(i)));
  combo->SetItemIndex(0);
  combo->SetDropDownCount(6);
  form.Show();
  Settle();
  combo->DropDown();
  Settle();
  auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(combo);
  ASSERT_NE(hook, nullptr);
  QWidget* list = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != TopWidget(u"ListBarForm")) list = w;
  ASSERT_NE(list, nullptr);
  vcl::TCustomListBox* box = combo->List();
  vcl::TRect bar, up, thumb, down;
  ASSERT_TRUE(vcl::GetScrollBarParts(box->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  ASSERT_FALSE(thumb.IsEmpty());
  using Look = qcl::TQCLCustComboBoxStyleHook::TListBarLook;
  const auto centre = [](const vcl::TRect& R) { return QPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); };
  const auto mouse = [&](QEvent::Type AType, QPoint AAt, Qt::MouseButtons AHeld) {
    QMouseEvent e(AType, AAt, list->mapToGlobal(AAt), AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  AHeld, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &e);
    Settle();
  };
  // A pixel of a part's face, clear of an arrow's glyph.
  const auto face = [&](const vcl::TRect& APart) {
    const QRgb rgb = list->grab().toImage().pixel(APart.Left + 2, APart.Top + 2);
    return static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
  };
  const auto styleColor = [](vcl::TStyleColor AColor) {
    return static_cast<TColor>(vcl::ColorToRGB(vcl::StyleServices()->GetStyleColor(AColor)));
  };
  const auto pumpFor = [](int AMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < AMs) Settle();
  };
  const TColor hot = styleColor(vcl::scButtonHot), pressed = styleColor(vcl::scButtonPressed);
  ASSERT_NE(hot, pressed);

  // Hot under the mouse, normal again off the bar.
  mouse(QEvent::MouseMove, centre(up), Qt::NoButton);
  EXPECT_EQ(hook->ListUpLook(), Look::lblHot);
  EXPECT_EQ(hook->ListDownLook(), Look::lblNormal);
  EXPECT_EQ(face(up), hot) << "the hot up arrow's face";
  mouse(QEvent::MouseMove, centre(thumb), Qt::NoButton);
  EXPECT_EQ(hook->ListThumbLook(), Look::lblHot);
  EXPECT_EQ(hook->ListUpLook(), Look::lblNormal);
  mouse(QEvent::MouseMove, QPoint(20, 20), Qt::NoButton);
  EXPECT_EQ(hook->ListThumbLook(), Look::lblNormal);
  const TColor normalFace = face(down);
  EXPECT_NE(normalFace, hot);

  // The down arrow held: one item at once, the slow start, then the fast repetition.
  QElapsedTimer held;
  held.start();
  mouse(QEvent::MouseButtonPress, centre(down), Qt::LeftButton);
  EXPECT_EQ(box->TopIndex(), 1);
  EXPECT_EQ(hook->ListDownLook(), Look::lblPressed);
  EXPECT_EQ(face(down), pressed) << "the pressed down arrow's face";
  while (held.elapsed() < 250) Settle();
  if (held.elapsed() < 300) {
    EXPECT_EQ(box->TopIndex(), 1) << "no repetition before 300 ms";
  }
  pumpFor(700);
  const vcl::Integer reached = box->TopIndex();
  EXPECT_GE(reached, 4) << "repeated every 50 ms after the start";
  EXPECT_EQ(hook->ListTimerCode(), 6);
  // The mouse leaves the held arrow: the arrow looks normal and the repetition stops.
  mouse(QEvent::MouseMove, QPoint(20, 20), Qt::LeftButton);
  EXPECT_EQ(hook->ListDownLook(), Look::lblNormal);
  const vcl::Integer stopped = box->TopIndex();
  pumpFor(200);
  EXPECT_EQ(box->TopIndex(), stopped);
  mouse(QEvent::MouseButtonRelease, QPoint(20, 20), Qt::NoButton);
  EXPECT_EQ(hook->ListDownLook(), Look::lblNormal);
  EXPECT_LE(hook->ListTimerCode(), 0);
  EXPECT_TRUE(combo->DroppedDown()) << "scrolling keeps the list dropped";

  // The track held near its end: a page less one item at once, then pages until the thumb reaches
  // the mouse, and no further.
  ASSERT_TRUE(vcl::GetScrollBarParts(box->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  const vcl::Integer before = box->TopIndex();
  const QPoint nearEnd((bar.Left + bar.Right) / 2, down.Top - 2);
  ASSERT_GT(nearEnd.y(), thumb.Bottom);
  mouse(QEvent::MouseMove, nearEnd, Qt::NoButton);
  mouse(QEvent::MouseButtonPress, nearEnd, Qt::LeftButton);
  const vcl::Integer page = box->ClientHeight() / box->ItemHeight();
  EXPECT_EQ(box->TopIndex(), before + page - 1);
  pumpFor(1200);
  ASSERT_TRUE(vcl::GetScrollBarParts(box->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  EXPECT_GT(box->TopIndex(), before + page - 1) << "repeated";
  EXPECT_GE(thumb.Bottom, nearEnd.y()) << "until the thumb reached the mouse";
  EXPECT_LE(hook->ListTimerCode(), 0);
  mouse(QEvent::MouseButtonRelease, nearEnd, Qt::NoButton);

  // The thumb dragged to the top: pressed while dragged, no longer pressed after the release.
  ASSERT_TRUE(vcl::GetScrollBarParts(box->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  const QPoint top(centre(thumb).x(), up.Bottom + 1);
  mouse(QEvent::MouseButtonPress, centre(thumb), Qt::LeftButton);
  mouse(QEvent::MouseMove, top, Qt::LeftButton);
  EXPECT_EQ(hook->ListThumbLook(), Look::lblPressed);
  ASSERT_TRUE(vcl::GetScrollBarParts(box->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  EXPECT_EQ(face(thumb), pressed) << "the pressed thumb's face";
  mouse(QEvent::MouseButtonRelease, top, Qt::NoButton);
  EXPECT_EQ(box->TopIndex(), 0) << "the first page shown";
  EXPECT_NE(hook->ListThumbLook(), Look::lblPressed);
  ASSERT_TRUE(Shot(list, "style_zefa_combo_list_bar_after_drag.png"));
  combo->CloseUp(false);
  Settle();
}

/// A csSimple combo box under the platform's style: the rounded frame round the box without a
/// button, the edit part and the list on the style's inner background, the list framed in the
/// style's window-frame colour.
TEST_F(QtStyle, RadioButtonsAndRadioGroupsUnderTheStyle) {
  FStyles->SetZefaStyle();
  vcl::TForm form(nullptr);
  form.SetName(u"RadioPicture");
  form.SetCaption(u"Volby");
  form.SetBounds(100, 100, 460, 230);
  auto* kind = new qcl::TQCLRadioGroup(&form);
  kind->SetParent(&form);
  kind->SetBounds(10, 10, 200, 110);
  kind->SetCaption(u"&Druh platby");
  for (const char16_t* t : {u"Tuzemská", u"Zahraniční", u"SEPA"}) kind->Items()->Add(t);
  kind->SetItemIndex(1);
  kind->SetItemEnabled(2, false);
  auto* plain = new qcl::TQvRadioGroup(&form);
  plain->SetParent(&form);
  plain->SetBounds(220, 10, 220, 110);
  plain->SetDrawFrameFromTop(true);
  for (const char16_t* t : {u"Dnes", u"Zítra"}) plain->Items()->Add(t);
  plain->SetItemIndex(0);
  auto* single = new vcl::TRadioButton(&form);
  single->SetParent(&form);
  single->SetBounds(14, 140, 200, 20);
  single->SetCaption(u"&Samostatná volba");
  auto* off = new vcl::TRadioButton(&form);
  off->SetParent(&form);
  off->SetBounds(14, 165, 200, 20);
  off->SetCaption(u"Nedostupná volba");
  off->SetEnabled(false);
  auto* mirrored = new vcl::TRadioButton(&form);
  mirrored->SetParent(&form);
  mirrored->SetBounds(236, 140, 200, 20);
  mirrored->SetCaption(u"Zprava doleva");
  mirrored->SetChecked(true);
  mirrored->SetRightToLeft(true);
  form.Show();
  single->SetFocus();
  Settle();
  auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLCustRadioButtonStyleHook>(kind->Buttons(1));
  ASSERT_NE(hook, nullptr);
  ASSERT_NE(vcl::TStyleManager::HookOf<qcl::TQvRadioGrouptStyleHook>(plain), nullptr);
  ASSERT_TRUE(Shot(u"RadioPicture", "style_zefa_radios.png"));
  const QImage picture = TopWidget(u"RadioPicture")->grab().toImage();
  // The checked button's dot, the unchecked one's ring inside, the disabled one's face.
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  vcl::TRadioButton* checked = kind->Buttons(1);
  const vcl::Integer cy = (checked->ClientHeight() - 14) / 2 + 7;
  EXPECT_EQ(PixelAt(picture, &form, checked, {6, cy}),
            static_cast<TColor>(vcl::ColorToRGB(style->GetStyleFontColor(vcl::sfButtonTextNormal))));
  EXPECT_EQ(PixelAt(picture, &form, kind->Buttons(0), {6, cy}),
            static_cast<TColor>(vcl::ColorToRGB(style->GetStyleColor(vcl::scEdit))));
  // Read from right to left: the checked button's dot at the right edge.
  EXPECT_EQ(PixelAt(picture, &form, mirrored, {mirrored->Width() - 8, cy}),
            static_cast<TColor>(vcl::ColorToRGB(style->GetStyleFontColor(vcl::sfButtonTextNormal))));
  // The group without a caption draws its frame from the top edge.
  EXPECT_EQ(PixelAt(picture, &form, plain, {100, 0}), static_cast<TColor>(vcl::ColorToRGB(style->GetStyleColor(vcl::scBorder))));
}

/// The component library's check boxes under the style: unchecked, checked with a hot key and the
/// focus, grayed, disabled, read from right to left, with the caption at the left, word-wrapped, and
/// in a font colour of its own.
TEST_F(QtStyle, CheckBoxesUnderTheStyle) {
  FStyles->SetZefaStyle();
  vcl::TForm form(nullptr);
  form.SetName(u"CheckPicture");
  form.SetCaption(u"Zaškrtávací pole");
  form.SetBounds(100, 100, 460, 250);
  const auto box = [&](const char16_t* ACaption, vcl::Integer ALeft, vcl::Integer ATop, vcl::Integer AHeight = 20) {
    auto* b = new qcl::TQvCheckBox(&form);
    b->SetParent(&form);
    b->SetBounds(ALeft, ATop, 200, AHeight);
    b->SetCaption(ACaption);
    return b;
  };
  auto* plain = box(u"Nezaplaceno", 14, 14);
  auto* checked = box(u"&Zaplaceno", 14, 40);
  checked->SetChecked(true);
  auto* grayed = box(u"Neurčeno", 14, 66);
  grayed->SetAllowGrayed(true);
  grayed->SetState(vcl::cbGrayed);
  auto* off = box(u"Nedostupné", 14, 92);
  off->SetEnabled(false);
  auto* mirrored = box(u"Zprava doleva", 236, 14);
  mirrored->SetChecked(true);
  mirrored->SetRightToLeft(true);
  auto* leftText = box(u"Popisek vlevo", 236, 40);
  leftText->SetAlignment(vcl::taLeftJustify);
  auto* wrapped = box(u"Dlouhý popisek, který se zalomí do více řádků", 236, 66, 48);
  wrapped->SetWordWrap(true);
  auto* red = box(u"Vlastní barva písma", 14, 118);
  red->Font()->SetColor(vcl::clRed);
  form.Show();
  checked->SetFocus();
  Settle();
  ASSERT_NE(vcl::TStyleManager::HookOf<qcl::TQCLCustCheckBoxStyleHook>(plain), nullptr);
  ASSERT_TRUE(Shot(u"CheckPicture", "style_zefa_check_boxes.png"));
  const QImage picture = TopWidget(u"CheckPicture")->grab().toImage();
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  const TColor border = static_cast<TColor>(vcl::ColorToRGB(style->GetStyleColor(vcl::scBorder)));
  const TColor edit = static_cast<TColor>(vcl::ColorToRGB(style->GetStyleColor(vcl::scEdit)));
  const vcl::Integer top = (plain->ClientHeight() - 14) / 2;
  // The box's frame at the left edge, the edit colour inside; at the right edge from right to left.
  EXPECT_EQ(PixelAt(picture, &form, plain, {0, top + 7}), border);
  EXPECT_EQ(PixelAt(picture, &form, plain, {3, top + 3}), edit);
  EXPECT_EQ(PixelAt(picture, &form, mirrored, {mirrored->Width() - 15, top + 7}), border);
  EXPECT_EQ(PixelAt(picture, &form, leftText, {leftText->Width() - 2, top + 7}), border);
  // The grayed box: a square of the mark's colour in its middle.
  EXPECT_EQ(PixelAt(picture, &form, grayed, {7, top + 7}),
            static_cast<TColor>(vcl::ColorToRGB(style->GetStyleFontColor(vcl::sfButtonTextNormal))));
}

/// A combo button with the mouse over its drop-down part, and a word-wrapped button, in the system
/// look and under the style: the drop-down part hot on its own, the caption broken over two lines
/// (centred in the system look, left-aligned under the style).
TEST_F(QtStyle, AComboButtonsPartsAndAWrappedCaptionInBothLooks) {
  for (const bool styled : {false, true}) {
  SCOPED_TRACE(styled ? "the style" : "the system look");
  if (styled) FStyles->SetZefaStyle();
  else FStyles->SetSystemStyle(false);
  vcl::TForm form(nullptr);
  form.SetName(u"ButtonsPicture");
  form.SetCaption(u"Tlačítka");
  form.SetBounds(100, 100, 300, 120);
  auto* combo = new qcl::TQvComboButton(&form);
  combo->SetParent(&form);
  combo->SetBounds(10, 10, 110, 25);
  combo->SetCaption(u"Tisk");
  vcl::TStringList items;
  for (const char16_t* t : {u"Tisk", u"Náhled"}) items.Add(t);
  combo->SetItems(items);
  auto* wrapped = new qcl::TQvButton(&form);
  wrapped->SetParent(&form);
  wrapped->SetBounds(140, 10, 90, 44);
  wrapped->SetCaption(u"Uložit všechny změny");
  wrapped->SetWordWrap(true);
  auto* edit = new vcl::TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 60, 100, 21);
  form.Show();
  edit->SetFocus();
  Settle();
  const vcl::TPoint onScreen = combo->ClientToScreen({100, 12});
  const vcl::TPoint origin = qtpictures::WindowOrigin(form);
  QWidget* top = TopWidget(u"ButtonsPicture");
  const QPoint at(onScreen.X - origin.X, onScreen.Y - origin.Y);
  QMouseEvent move(QEvent::MouseMove, at, top->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(top, &move);
  Settle();
  ASSERT_EQ(combo->MousePart(), qcl::TQCLCustComboButton::mbpPopup);
  ASSERT_TRUE(Shot(u"ButtonsPicture", styled ? "style_zefa_combo_button_and_wrapped.png" : "style_system_combo_button_and_wrapped.png"));
  const QImage picture = top->grab().toImage();
  const auto rgb = [](vcl::TColor AColor) { return static_cast<TColor>(vcl::ColorToRGB(AColor)); };
  // The hot part's frame in the highlight, the other's in the shadow.
  EXPECT_EQ(PixelAt(picture, &form, combo, {combo->Width() - 1, 12}), rgb(vcl::clHighlight)) << "the drop-down part hot";
  EXPECT_EQ(PixelAt(picture, &form, combo, {0, 12}), rgb(vcl::clBtnShadow)) << "the main part not";
  if (styled) {
    EXPECT_EQ(PixelAt(picture, &form, combo, {combo->Width() - 4, 4}), rgb(vcl::StyleServices()->GetStyleColor(vcl::scButtonHot)));
  }
  }
}

TEST_F(QtStyle, ASimpleComboBoxUnderTheStyle) {
  FStyles->SetZefaStyle();
  ASSERT_TRUE(vcl::TStyleManager::IsCustomStyleActive());
  vcl::TForm form(nullptr);
  form.SetName(u"SimpleComboForm");
  form.SetCaption(u"Seznam");
  form.SetBounds(120, 120, 260, 180);
  auto* combo = new qcl::TQCLComboBox(&form);
  combo->SetParent(&form);
  combo->SetBounds(10, 10, 180, 130);
  combo->SetStyle(qcl::csSimple);
  for (const char16_t* t : {u"Tuzemský", u"Zahraniční", u"SEPA", u"Urgentní", u"Hromadný", u"Inkaso", u"Trvalý"})
    combo->AddItem(t);
  combo->SetItemIndex(2);
  form.Show();
  combo->SetFocus();
  Settle();
  ASSERT_TRUE(Shot(u"SimpleComboForm", "style_zefa_combo_simple.png"));
  auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(combo);
  ASSERT_NE(hook, nullptr);
  const QImage picture = TopWidget(u"SimpleComboForm")->grab().toImage();
  vcl::TCustomListBox* list = combo->List();
  ASSERT_NE(list, nullptr);
  const TColor inner = static_cast<TColor>(vcl::ColorToRGB(hook->InnerBackColor()));
  EXPECT_EQ(inner, Named(u"acl_EditBackEnabled"));
  EXPECT_EQ(PixelAt(picture, &form, combo, {1, 10}), Named(u"acl_ControlBasicColorFull")) << "the focused frame";
  EXPECT_EQ(PixelAt(picture, &form, combo->EditPart(), {combo->EditPart()->Width() - 3, 3}), inner) << "the edit part";
  EXPECT_EQ(PixelAt(picture, &form, combo, {combo->Width() - 6, 10}), Named(u"acl_EditBackFocused"))
      << "no button: the frame's background";
  EXPECT_EQ(PixelAt(picture, &form, list, {0, list->Height() / 2}), static_cast<TColor>(vcl::ColorToRGB(vcl::clWindowFrame)))
      << "the list's frame";
  const vcl::TRect last = list->ItemRect(5);
  const vcl::TRect inWindow = vcl::GetClientInWindow(list->Handle());
  EXPECT_EQ(PixelAt(picture, &form, list, {inWindow.Left + 60, inWindow.Top + (last.Top + last.Bottom) / 2}), inner)
      << "the list on the inner background";
}

}  // namespace

namespace {

// Under the platform's style every dialog keeps the window manager's frame, as the others do: the
// component library's form, the input query and the folder picker (which had a frameless window
// with a caption strip painted by their style hook) and the driver's modal dialog. The window's
// widget is the form's client area; the hook is there (it colours the form) but paints no frame.
TEST_F(QtStyle, EveryDialogInTheStyleHasTheWindowManagersFrame) {
  FStyles->SetZefaStyle();
  ASSERT_TRUE(vcl::TStyleManager::IsCustomStyleActive());
  const struct {
    const char* What;
    std::function<vcl::TForm*()> Make;
  } forms[] = {
      {"component library's form", [] { return new qcl::TQCLForm(nullptr); }},
      {"input query", [] { return new qcl::TQvInputDialog(nullptr); }},
      {"folder picker", [] { return new qcl::TQvFolderDialog(nullptr); }},
      {"modal dialog", [] { return new qcl::TModalDialog(nullptr); }},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.What);
    vcl::TForm* form = f.Make();
    vcl::TScopeExit freeForm([form] { form->Free(); });
    if (form->Name().empty()) form->SetName(u"FramedDialog");
    form->SetCaption(u"Bankovní výpisy");
    form->SetBounds(100, 100, 360, 180);
    form->Show();
    Settle();
    EXPECT_NE(vcl::TStyleManager::HookOf<qcl::TQCLFormStyleHook>(form), nullptr);
    QWidget* top = TopWidget(form->Name());
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(top->windowFlags().testFlag(Qt::FramelessWindowHint)) << std::hex << top->windowFlags().toInt();
    EXPECT_FALSE(vcl::GetExStyle(form->Handle()) & vcl::WS_EX_STYLEDFRAME);
    EXPECT_EQ(top->width(), form->ClientWidth());
    EXPECT_EQ(top->height(), form->ClientHeight());
    if (std::string(f.What) == "input query") {
      EXPECT_TRUE(Shot(top, "style_zefa_input_query.png"));
    }
    form->Hide();
  }
}

// A dialog's button bar is one colour under the style: the panels inside it that hold its buttons (the
// modal dialog's and the input query's right-hand panel, the message box's panel with the copy button)
// show the bar's colour, not the colour of a panel elsewhere, so the bar shows no lighter strip.
TEST_F(QtStyle, TheInnerPanelsOfADialogsButtonBarShowTheBarsColour) {
  FStyles->SetZefaStyle();
  ASSERT_TRUE(vcl::TStyleManager::IsCustomStyleActive());
  ASSERT_NE(Named(u"acl_PanelBottomInModalDialog"), Named(u"acl_PanelColorDefault"));
  const struct {
    const char* What;
    std::function<vcl::TForm*()> Make;
    std::function<vcl::TWinControl*(vcl::TForm*)> Bar;
    const char16_t* Inner;
  } dialogs[] = {
      {"modal dialog", [] { return new qcl::TModalDialog(nullptr); },
       [](vcl::TForm* AForm) { return static_cast<qcl::TModalDialog*>(AForm)->pnBottom; }, u"pnButtons"},
      {"input query", [] { return new qcl::TQvInputDialog(nullptr); },
       [](vcl::TForm* AForm) { return static_cast<qcl::TQvInputDialog*>(AForm)->pnBottom; }, u"pnButtons"},
      {"message box",
       [] {
         return new qcl::TQCLMessageBoxForm(u"Dotaz", u"Pokračovat?", u"", core::mdConfirm, core::mdbYesNo, 0,
                                            0, 0);
       },
       [](vcl::TForm* AForm) { return static_cast<qcl::TQCLMessageBoxForm*>(AForm)->BottomPanel(); },
       u"ButtonsLeftPanel"},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.What);
    vcl::TForm* form = d.Make();
    vcl::TScopeExit freeForm([form] { form->Free(); });
    if (form->Name().empty()) form->SetName(u"BarDialog");
    form->Show();
    Settle();
    vcl::TWinControl* bar = d.Bar(form);
    vcl::TWinControl* inner = nullptr;
    for (vcl::Integer i = 0; i < bar->ControlCount(); ++i)
      if (bar->Controls(i)->Name() == d.Inner) inner = dynamic_cast<vcl::TWinControl*>(bar->Controls(i));
    ASSERT_NE(inner, nullptr);
    ASSERT_GT(inner->Width(), 2);
    const QImage picture = TopWidget(form->Name())->grab().toImage();
    // Beside the inner panel, the bar itself.
    const vcl::Integer barX = inner->Left() > 0 ? inner->Left() - 2 : inner->Left() + inner->Width() + 2;
    EXPECT_EQ(PixelAt(picture, form, bar, {barX, 1}), Named(u"acl_PanelBottomInModalDialog"));
    EXPECT_EQ(PixelAt(picture, form, inner, {1, 1}), Named(u"acl_PanelBottomInModalDialog"));
    form->Hide();
  }
}

// Push buttons with an image, a command link with its note and a split button, in the system look
// (the visual layer paints them) and under the platform's style (the button hook does).
TEST_F(QtStyle, ButtonsWithAnImageACommandLinkAndASplitButtonInBothLooks) {
  auto* images = new qcl::TQCLImageList;
  vcl::TScopeExit freeImages([images] { vcl::TComponent::Free(images); });
  images->SetSize(16, 16);
  vcl::TBitmap picture16;
  picture16.SetSize(16, 16);
  picture16.Canvas()->Brush()->SetColor(vcl::clGreen);
  picture16.Canvas()->FillRect(vcl::TRect{0, 0, 16, 16});
  picture16.Canvas()->Brush()->SetColor(vcl::clYellow);
  picture16.Canvas()->FillRect(vcl::TRect{4, 4, 12, 12});
  images->AddMasked(&picture16, 0xFF00FF);
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "the platform's style" : "the system look");
    if (styled)
      FStyles->SetZefaStyle();
    else
      FStyles->SetSystemStyle(false);
    vcl::TForm form(nullptr);
    form.SetName(u"ButtonLooks");
    form.SetCaption(u"Tlačítka");
    form.SetBounds(100, 100, 330, 190);
    auto* pictured = new qcl::TQvButton(&form);
    pictured->SetParent(&form);
    pictured->SetBounds(10, 10, 100, 30);
    pictured->SetCaption(u"Uložit");
    pictured->SetImages(images);
    pictured->SetImageIndex(0);
    auto* split = new qcl::TQvButton(&form);
    split->SetParent(&form);
    split->SetBounds(120, 10, 100, 30);
    split->SetCaption(u"Tisk");
    split->SetStyle(vcl::bsSplitButton);
    auto* link = new qcl::TQvButton(&form);
    link->SetParent(&form);
    link->SetBounds(10, 55, 300, 60);
    link->SetCaption(u"Pokračovat");
    link->SetStyle(vcl::bsCommandLink);
    link->SetCommandLinkHint(u"Uloží změny a přejde na další krok");
    link->SetDefault(true);
    form.Show();
    Settle();
    ASSERT_TRUE(Shot(u"ButtonLooks", styled ? "style_zefa_button_looks.png" : "style_system_button_looks.png"));
    const QImage shot = TopWidget(u"ButtonLooks")->grab().toImage();
    // The image's inner square, 3 pixels in from the face's left and centred.
    const vcl::Integer face = styled ? 1 : 0;
    EXPECT_EQ(PixelAt(shot, &form, pictured, {face + 3 + 8, 15}), static_cast<TColor>(vcl::ColorToRGB(vcl::clYellow)));
  }
}

// A button with an image and a caption wider than the rest of its face, aligned left, centred or
// right, as a push button and as a link: the caption keeps clear of the image, which shows whole
// (only its own green and yellow) in both looks.
TEST_F(QtStyle, ACaptionKeepsClearOfTheButtonsImage) {
  auto* images = new qcl::TQCLImageList;
  vcl::TScopeExit freeImages([images] { vcl::TComponent::Free(images); });
  images->SetSize(16, 16);
  vcl::TBitmap picture16;
  picture16.SetSize(16, 16);
  picture16.Canvas()->Brush()->SetColor(vcl::clGreen);
  picture16.Canvas()->FillRect(vcl::TRect{0, 0, 16, 16});
  picture16.Canvas()->Brush()->SetColor(vcl::clYellow);
  picture16.Canvas()->FillRect(vcl::TRect{4, 4, 12, 12});
  images->AddMasked(&picture16, 0xFF00FF);
  const TColor green = static_cast<TColor>(vcl::ColorToRGB(vcl::clGreen));
  const TColor yellow = static_cast<TColor>(vcl::ColorToRGB(vcl::clYellow));
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "the platform's style" : "the system look");
    if (styled)
      FStyles->SetZefaStyle();
    else
      FStyles->SetSystemStyle(false);
    vcl::TForm form(nullptr);
    form.SetName(u"PicturedButtons");
    form.SetBounds(100, 100, 330, 150);
    std::vector<qcl::TQvButton*> buttons;
    const vcl::TAlignment alignments[] = {vcl::taLeftJustify, vcl::taCenter, vcl::taRightJustify};
    for (const qcl::TQCLPaintStyle look : {qcl::bpsButtonStyle, qcl::bpsLinkStyle})
      for (size_t i = 0; i < std::size(alignments); ++i) {
        auto* button = new qcl::TQvButton(&form);
        button->SetParent(&form);
        button->SetBounds(look == qcl::bpsButtonStyle ? 10 : 170, 10 + static_cast<vcl::Integer>(i) * 35, 140,
                          30);
        button->SetCaption(u"Uložit změny dokladu");
        button->SetCaptionAlignment(alignments[i]);
        button->SetPaintStyle(look);
        button->SetImages(images);
        button->SetImageIndex(0);
        button->SetTabStop(false);  // no focus frame across the image
        buttons.push_back(button);
      }
    form.Show();
    Settle();
    ASSERT_TRUE(Shot(u"PicturedButtons",
                     styled ? "style_zefa_pictured_buttons.png" : "style_system_pictured_buttons.png"));
    const QImage shot = TopWidget(u"PicturedButtons")->grab().toImage();
    for (qcl::TQvButton* button : buttons) {
      SCOPED_TRACE(std::to_string(button->Top()) +
                   (button->PaintStyle() == qcl::bpsLinkStyle ? " link" : " button"));
      const vcl::TButtonParts parts = button->Parts(button->ClientRect());
      ASSERT_TRUE(parts.HasImage);
      int foreign = 0;
      for (vcl::Integer y = 1; y < 15; ++y)
        for (vcl::Integer x = 1; x < 15; ++x) {
          const TColor at = PixelAt(shot, &form, button, {parts.ImageAt.X + x, parts.ImageAt.Y + y});
          foreign += at != green && at != yellow;
        }
      EXPECT_EQ(foreign, 0) << "pixels of the caption over the image";
    }
  }
}

// A popup menu whose entries show images larger than an entry, one of them checked, beside plain
// and checked entries without an image, in the system look (the image centred in the glyph column,
// framed when checked) and under the platform's popup images (the image at x = 10, the marks from
// those images): in both the image entries grow to their images and every caption starts after
// the column.
TEST_F(QtStyle, APopupMenuWithEntryImagesInBothLooks) {
  const auto solid = [](vcl::Integer ASide, std::initializer_list<vcl::TColor> AColours) {
    auto* list = new qcl::TQCLImageList;
    list->SetSize(ASide, ASide);
    for (const vcl::TColor colour : AColours) {
      vcl::TBitmap picture;
      picture.SetSize(ASide, ASide);
      picture.Canvas()->Brush()->SetColor(colour);
      picture.Canvas()->FillRect(vcl::TRect{0, 0, ASide, ASide});
      picture.Canvas()->Brush()->SetColor(vcl::clWhite);
      picture.Canvas()->FillRect(vcl::TRect{ASide / 3, ASide / 3, ASide - ASide / 3, ASide - ASide / 3});
      list->AddMasked(&picture, 0xFF00FF);
    }
    return list;
  };
  auto* images = solid(28, {vcl::clGreen, vcl::clNavy});
  vcl::TScopeExit freeImages([images] { vcl::TComponent::Free(images); });
  // The image-list service with the popup images the platform's look takes its marks from.
  auto context = qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>();
  const bool ownService = !qrl::GetGlobalAppContext()->TryGetExtension<qcl::IQvImageListACe>();
  if (ownService) context->RegisterExtension(qcl::IQvImageListACe::IID, vcl::New<qcl::TQvImageListACe>().As<vcl::IInterface>());
  vcl::TScopeExit dropService([&] {
    if (ownService) context->UnregisterExtension(qcl::IQvImageListACe::IID, true);
  });
  vcl::IPtr<qcl::IQvImageListACe> lists = qrl::GetGlobalAppContext()->TryGetExtension<qcl::IQvImageListACe>();
  vcl::Integer systemWidth = 0;
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "the platform's popup images" : "the system look");
    if (styled)
      FStyles->SetZefaStyle();
    else
      FStyles->SetSystemStyle(false);
    // After the style switch, which loads the style's own lists.
    lists->DeleteImageList(u"PopupMenuImages");
    lists->RegisterImageList(u"PopupMenuImages",
                             solid(12, {vcl::clGray, vcl::clGray, vcl::clBlack, vcl::clBlack, vcl::clTeal, vcl::clTeal,
                                        vcl::clAqua, vcl::clAqua, vcl::clPurple, vcl::clPurple, vcl::clFuchsia}),
                             1, 0xFF00FF);
    vcl::TForm form(nullptr);
    form.SetName(u"PopupImagesPicture");
    form.SetBounds(100, 100, 300, 200);
    qcl::TQCLPopupMenu menu(&form);
    menu.SetImages(images);
    const auto add = [&](const char16_t* ACaption, vcl::Integer AImage, bool AChecked) {
      auto* item = new vcl::TMenuItem(&menu);
      item->SetCaption(ACaption);
      item->SetImageIndex(AImage);
      item->SetChecked(AChecked);
      menu.Items()->Add(item);
      return item;
    };
    add(u"&Uložit", 0, false);
    add(u"&Tisk", 1, true);
    add(u"Bez obrázku", -1, false);
    add(u"Zaškrtnutá", -1, true);
    form.Show();
    Settle();
    bool shot = false;
    vcl::TRect pictured, plain;
    auto id = std::make_shared<vcl::Cardinal>(0);
    *id = vcl::SetTimerProc(50, [&, id] {
      vcl::KillTimerProc(*id);
      pictured = menu.EntryRect(0, 0);
      plain = menu.EntryRect(0, 2);
      QWidget* popup = TopWidget(u"PopupMenuLevel0");
      if (popup) shot = Shot(popup, styled ? "style_zefa_popup_menu_images.png" : "style_system_popup_menu_images.png");
      menu.CloseMenu();
    });
    menu.Popup(150, 150);
    EXPECT_TRUE(shot);
    EXPECT_EQ(pictured.Height(), 28 + 4);
    EXPECT_EQ(plain.Height(), vcl::TPopupMenu::kItemHeight);
    // The glyph column: 28 + 3 each side in the system look; under the popup images it reaches from
    // x = 10 to 4 pixels after the image, and every entry is 25 pixels wider.
    if (styled) {
      EXPECT_EQ(pictured.Width(), systemWidth + (10 + 28 + 4 - (28 + 6)) + 25);
    } else {
      systemWidth = pictured.Width();
    }
    Settle();
  }
  lists->DeleteImageList(u"PopupMenuImages");
}

/// Three buttoned edits (plain, focused, read-only) and a plain edit to move the focus to; the
/// colours of their glyphs at a corner, in the middle and at the bottom.
struct TGlyphForm {
  vcl::TForm Form{nullptr};
  qcl::TQvEdit* Edits[3];

  TGlyphForm() {
    Form.SetName(u"GlyphPicture");
    Form.SetCaption(u"Tlačítka v editech");
    Form.SetBounds(100, 100, 300, 160);
    for (int i = 0; i < 3; ++i) {
      Edits[i] = new qcl::TQvEdit(&Form);
      Edits[i]->SetParent(&Form);
      Edits[i]->SetBounds(10, 10 + 30 * i, 180, 21);
      Edits[i]->SetText(u"Nováková");
      Edits[i]->Button()->SetVisible(true);
    }
    Edits[2]->SetReadOnly(true);
    auto* other = new vcl::TEdit(&Form);
    other->SetParent(&Form);
    other->SetBounds(10, 100, 100, 21);
    Form.Show();
    Edits[1]->SetFocus();
    Settle();
  }
  std::vector<TColor> GlyphColours() {
    const QImage picture = TopWidget(u"GlyphPicture")->grab().toImage();
    const vcl::TPoint origin = qtpictures::WindowOrigin(Form);
    std::vector<TColor> out;
    for (qcl::TQvEdit* edit : Edits)
      for (const vcl::TPoint p : {vcl::TPoint{1, 1}, vcl::TPoint{8, 9}, vcl::TPoint{1, 14}}) {
        const vcl::TPoint at = edit->Button()->Glyph()->ClientToScreen(p);
        const QRgb rgb = picture.pixel(at.X - origin.X, at.Y - origin.Y);
        out.push_back(static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16)));
      }
    return out;
  }
};

// A buttoned edit made under one look and shown when the look switches to the other paints its
// glyph as an edit made under the new look: its images (or the dots without them) and its
// background in each state, not what the old look left behind.
TEST_F(QtStyle, AButtonedEditsGlyphFollowsALookSwitchedAtRunTime) {
  const auto setLook = [this](bool AStyled) {
    if (AStyled)
      FStyles->SetZefaStyle();
    else
      FStyles->SetSystemStyle(false);
  };
  for (const bool toStyled : {false, true}) {
    SCOPED_TRACE(toStyled ? "to the style" : "to the system look");
    setLook(toStyled);
    std::vector<TColor> fresh;
    {
      TGlyphForm made;
      fresh = made.GlyphColours();
    }
    setLook(!toStyled);
    TGlyphForm switched;
    setLook(toStyled);
    Settle();
    ASSERT_TRUE(Shot(u"GlyphPicture", toStyled ? "style_zefa_glyphs_after_switch.png"
                                               : "style_system_glyphs_after_switch.png"));
    EXPECT_EQ(switched.GlyphColours(), fresh) << "plain, focused and read-only: corner, middle, bottom";
  }
}

}  // namespace
