// Pictures of the component library's edits and combo box on real Qt windows (Qt's offscreen
// platform), kept as PNGs in the screenshot folder under the build folder: the buttoned, combo,
// folder and read-only edits, a combo box showing a value in neither list, and a dropped list. A
// real click on a glyph clicks the edit's button; a real Alt+Down clicks it too.
#include <gtest/gtest.h>

#include "qtwindows/QtPictures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "base/SysUtils.h"
#include "components/QCLComboBox.h"
#include "components/QCLComboEdit.h"
#include "components/QCLMemo.h"
#include "components/QvEdit.h"
#include "ui/Forms.h"
#include "ui/StdLabels.h"
#include "ui/WindowHandles.h"

namespace {

using qtpictures::Settle;
using qtpictures::Shot;
using qtpictures::TopWidget;

class QtEdits : public qtpictures::TQtPicturesTest {
 public:
  int clicks = 0;
  void ButtonClick(vcl::TObject*) { ++clicks; }
};

/// Sends a real left click to the point APoint of AControl's client area on the form AForm.
void ClickAt(vcl::TWinControl* AForm, vcl::TControl* AControl, vcl::TPoint APoint) {
  QWidget* top = TopWidget(AForm->Name());
  ASSERT_NE(top, nullptr);
  const vcl::TPoint screen = AControl->ClientToScreen(APoint);
  const vcl::TPoint formOrigin = qtpictures::WindowOrigin(*AForm);
  const QPoint inTop(screen.X - formOrigin.X, screen.Y - formOrigin.Y);
  QWidget* target = top->childAt(inTop);
  if (!target) target = top;
  const QPoint at = target->mapFrom(top, inTop);
  const QPoint global = target->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
  Settle();
}

TEST_F(QtEdits, TheEditsAndTheComboBoxPaintAndTheirButtonsTakeRealInput) {
  vcl::TForm form(nullptr);
  form.SetName(u"EditsPicture");
  form.SetCaption(u"Editační prvky");
  form.SetBounds(100, 100, 360, 250);
  auto label = [&](const char16_t* ACaption, vcl::Integer ATop) {
    auto* l = new vcl::TLabel(&form);
    l->SetParent(&form);
    l->SetBounds(8, ATop + 3, 110, 16);
    l->SetCaption(ACaption);
  };
  label(u"Prostá:", 8);
  auto* plain = new qcl::TQvEdit(&form);
  plain->SetParent(&form);
  plain->SetBounds(120, 8, 220, 21);
  plain->SetText(u"Příliš žluťoučký kůň");
  label(u"S tlačítkem:", 36);
  auto* buttoned = new qcl::TQvEdit(&form);
  buttoned->SetParent(&form);
  buttoned->SetBounds(120, 36, 220, 21);
  buttoned->SetText(u"Nováková");
  buttoned->Button()->SetVisible(true);
  buttoned->OnButtonClick = vcl::TNotifyEvent(this, &QtEdits::ButtonClick);
  label(u"Výběr:", 64);
  auto* combo = new qcl::TQCLCustComboEdit(&form);
  combo->SetParent(&form);
  combo->SetBounds(120, 64, 220, 21);
  combo->SetText(u"Praha");
  label(u"Složka:", 92);
  auto* folder = new qcl::TQvDirectoryEdit(&form);
  folder->SetParent(&form);
  folder->SetBounds(120, 92, 220, 21);
  folder->SetText(u"/tmp");
  label(u"Jen ke čtení:", 120);
  auto* readOnly = new qcl::TQvDirectoryEdit(&form);
  readOnly->SetParent(&form);
  readOnly->SetBounds(120, 120, 220, 21);
  readOnly->SetText(u"/var/log");
  readOnly->SetReadOnly(true);
  label(u"Hodnota mimo:", 148);
  auto* unknown = new qcl::TQCLComboBox(&form);
  unknown->SetParent(&form);
  unknown->SetBounds(120, 148, 220, 21);
  unknown->AddItem(u"Ano");
  unknown->AddItem(u"Ne");
  unknown->SetComboValue(u"Možná", false);
  label(u"Seznam:", 176);
  auto* list = new qcl::TQCLComboBox(&form);
  list->SetParent(&form);
  list->SetBounds(120, 176, 150, 21);
  list->SetStyle(qcl::csDropDownList);
  for (const char16_t* t : {u"Ponechat v původní složce", u"Přesunout do vybrané složky", u"Smazat"}) list->AddItem(t);
  list->SetItemIndex(1);
  form.Show();
  plain->SetFocus();
  Settle();
  ASSERT_TRUE(Shot(u"EditsPicture", "edits.png"));

  // A real click on the glyph clicks the button and leaves the focus in its edit.
  ClickAt(&form, buttoned->Button()->Glyph(), {8, 8});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(buttoned->Focused());
  // A real Alt+Down clicks it too.
  QWidget* top = TopWidget(u"EditsPicture");
  QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : top;
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::AltModifier);
  QApplication::sendEvent(focused, &down);
  QApplication::sendEvent(focused, &up);
  Settle();
  EXPECT_EQ(clicks, 2);

  // The dropped list is as wide as its widest item.
  list->SetFocus();
  list->DropDown();
  Settle();
  ASSERT_NE(list->List(), nullptr);
  EXPECT_GT(list->List()->Width(), list->Width());
  ASSERT_TRUE(Shot(u"EditsPicture", "edits_combo_dropped_form.png"));
  QWidget* dropped = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != top) dropped = w;
  ASSERT_NE(dropped, nullptr);
  ASSERT_TRUE(Shot(dropped, "edits_combo_dropped_list.png"));
  list->CloseUp(false);
  Settle();

  // However many rows DropDownCount asks for, a real Alt+Down opens the list on the screen that
  // holds the box: the form near the screen's bottom, the list goes above the box, cut to the room.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  form.SetTop(screen.bottom() - form.Height() + 20);
  for (int i = 1; i <= 300; ++i) list->AddItem(u"Položka " + vcl::IntToStr(i));
  list->SetDropDownCount(100000);
  list->SetFocus();
  Settle();
  QWidget* boxFocus = QApplication::focusWidget() ? QApplication::focusWidget() : top;
  QApplication::sendEvent(boxFocus, &down);
  QApplication::sendEvent(boxFocus, &up);
  Settle();
  ASSERT_TRUE(list->DroppedDown());
  QWidget* tall = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != top) tall = w;
  ASSERT_NE(tall, nullptr);
  const QRect at = tall->frameGeometry();
  EXPECT_TRUE(screen.contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height() << " on "
                                   << screen.width() << "x" << screen.height();
  EXPECT_LE(at.bottom(), list->ClientToScreen({0, 0}).Y) << "above the box";
  EXPECT_GT(at.height(), screen.height() / 3) << "as high as the room allows";
  ASSERT_TRUE(Shot(tall, "edits_combo_tall_list.png"));
  list->CloseUp(false);
  Settle();
}

/// Draws an owner-drawn box's items: a swatch in the item's colour and its text, and answers
/// alternating heights.
struct TSwatches {
  static vcl::TColor ColorOf(vcl::Integer AIndex) {
    static const vcl::TColor colors[] = {vcl::clRed, vcl::clGreen, vcl::clBlue, vcl::clOlive, vcl::clPurple};
    return colors[AIndex % 5];
  }
  void Measure(vcl::TWinControl*, vcl::Integer Index, vcl::Integer& Height) { Height = Index % 2 == 0 ? 18 : 26; }
  void Draw(vcl::TWinControl* AControl, vcl::Integer Index, const vcl::TRect& Rect, qcl::TOwnerDrawState) {
    vcl::TCanvas& c = *static_cast<qcl::TQCLComboBox*>(AControl)->Canvas();
    c.FillRect(Rect);
    const vcl::TColor text = c.Font()->Color();
    c.Brush()->SetColor(ColorOf(Index));
    c.FillRect({Rect.Left + 2, Rect.Top + 2, Rect.Left + 20, Rect.Bottom - 2});
    c.Brush()->SetStyle(vcl::bsClear);
    c.Font()->SetColor(text);
    const vcl::String caption = static_cast<qcl::TQCLComboBox*>(AControl)->Item(Index);
    c.TextOut(Rect.Left + 26, Rect.Top + (Rect.Height() - c.TextHeight(caption)) / 2, caption);
    c.Brush()->SetStyle(vcl::bsSolid);
  }
};

TEST_F(QtEdits, ASimpleComboBoxShowsItsListAndAnOwnerDrawnOneItsDrawnItems) {
  vcl::TForm form(nullptr);
  form.SetName(u"CombosPicture");
  form.SetCaption(u"Rozbalovací seznamy");
  form.SetBounds(100, 100, 400, 220);
  auto* simple = new qcl::TQCLComboBox(&form);
  simple->SetParent(&form);
  simple->SetBounds(10, 10, 170, 140);
  simple->SetStyle(qcl::csSimple);
  for (const char16_t* t : {u"Praha", u"Plzeň", u"Brno", u"Ostrava", u"Olomouc", u"Liberec", u"Zlín", u"Kladno", u"Most"})
    simple->AddItem(t);
  simple->SetItemIndex(2);
  TSwatches swatches;
  auto* drawn = new qcl::TQCLComboBox(&form);
  drawn->SetParent(&form);
  drawn->SetBounds(200, 10, 180, 24);
  drawn->SetStyle(qcl::csOwnerDrawVariable);
  drawn->OnMeasureItem = qcl::TMeasureItemEvent(&swatches, &TSwatches::Measure);
  drawn->OnDrawItem = qcl::TDrawItemEvent(&swatches, &TSwatches::Draw);
  for (const char16_t* t : {u"Červená", u"Zelená", u"Modrá", u"Olivová", u"Fialová"}) drawn->AddItem(t);
  drawn->SetItemIndex(2);
  auto* mirrored = new qcl::TQCLComboBox(&form);
  mirrored->SetParent(&form);
  mirrored->SetBounds(200, 60, 180, 21);
  mirrored->SetStyle(qcl::csDropDownList);
  mirrored->SetRightToLeft(true);
  mirrored->AddItem(u"Zprava doleva");
  mirrored->SetItemIndex(0);
  form.Show();
  simple->SetFocus();
  Settle();
  ASSERT_TRUE(Shot(u"CombosPicture", "combo_simple_and_owner_drawn.png"));
  const QImage picture = TopWidget(u"CombosPicture")->grab().toImage();
  const auto pixel = [&](const QImage& AImage, vcl::TControl* AControl, vcl::TPoint APoint) {
    const vcl::TPoint screen = AControl->ClientToScreen(APoint);
    const vcl::TPoint origin = qtpictures::WindowOrigin(form);
    const QRgb rgb = AImage.pixel(screen.X - origin.X, screen.Y - origin.Y);
    return static_cast<vcl::TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
  };
  // The simple box's list below its edit part, its item highlighted.
  vcl::TCustomListBox* list = simple->List();
  ASSERT_NE(list, nullptr);
  const vcl::TRect brno = list->ItemRect(2);
  EXPECT_EQ(pixel(picture, list, {brno.Right - 3, (brno.Top + brno.Bottom) / 2}),
            static_cast<vcl::TColor>(vcl::ColorToRGB(vcl::clHighlight)));
  // The owner-drawn box shows its item's swatch; the mirrored box its button on the left.
  EXPECT_EQ(pixel(picture, drawn, {10, 11}), static_cast<vcl::TColor>(vcl::ColorToRGB(vcl::clBlue)));
  EXPECT_EQ(pixel(picture, drawn, {drawn->ButtonRect().Left - 4, 11}), static_cast<vcl::TColor>(vcl::ColorToRGB(vcl::clWindow)))
      << "the item of a box without the focus on the box's colour";
  EXPECT_EQ(pixel(picture, mirrored, {10, 10}), static_cast<vcl::TColor>(vcl::ColorToRGB(vcl::clBtnText)));

  drawn->SetFocus();
  drawn->DropDown();
  Settle();
  QWidget* dropped = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != TopWidget(u"CombosPicture")) dropped = w;
  ASSERT_NE(dropped, nullptr);
  ASSERT_TRUE(Shot(dropped, "combo_owner_drawn_list.png"));
  const QImage listPicture = dropped->grab().toImage();
  vcl::TCustomListBox* drawnList = drawn->List();
  const vcl::TRect inWindow = vcl::GetClientInWindow(drawnList->Handle());
  vcl::Integer top = 0;
  for (vcl::Integer i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const vcl::Integer height = i % 2 == 0 ? 18 : 26;
    EXPECT_EQ(drawnList->ItemRect(i), (vcl::TRect{0, top, drawnList->ClientWidth(), top + height}));
    const QRgb rgb = listPicture.pixel(inWindow.Left + 10, inWindow.Top + top + height / 2);
    EXPECT_EQ(static_cast<vcl::TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16)),
              static_cast<vcl::TColor>(vcl::ColorToRGB(TSwatches::ColorOf(i))));
    top += height;
  }
  drawn->CloseUp(false);
  Settle();
}

TEST_F(QtEdits, ARightToLeftComboBoxShowsItsTextOnTheRightAndItsListsBarOnTheLeft) {
  vcl::TForm form(nullptr);
  form.SetName(u"RightToLeftPicture");
  form.SetCaption(u"Zprava doleva");
  form.SetBounds(100, 100, 300, 90);
  auto* box = new qcl::TQCLComboBox(&form);
  box->SetParent(&form);
  box->SetBounds(20, 20, 220, 21);
  box->SetRightToLeft(true);
  box->SetDropDownCount(6);
  for (int i = 1; i <= 20; ++i) box->AddItem(vcl::Utf8ToString("Položka " + std::to_string(i)));
  box->SetItemIndex(2);
  form.Show();
  box->SetFocus();
  box->DropDown();
  Settle();
  ASSERT_TRUE(Shot(u"RightToLeftPicture", "combo_right_to_left_form.png"));
  QWidget* dropped = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != TopWidget(u"RightToLeftPicture")) dropped = w;
  ASSERT_NE(dropped, nullptr);
  ASSERT_TRUE(Shot(dropped, "combo_right_to_left_list.png"));
  const QImage picture = dropped->grab().toImage();
  vcl::TRect bar, up, thumb, down;
  ASSERT_TRUE(vcl::GetScrollBarParts(box->List()->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  EXPECT_LT(bar.Left, 4) << "the bar on the left";
  // The up arrow's face on the left, the highlighted item to its right.
  const QRgb face = picture.pixel(up.Left + 2, up.Top + 2);
  EXPECT_EQ(static_cast<vcl::TColor>(qRed(face) | (qGreen(face) << 8) | (qBlue(face) << 16)),
            static_cast<vcl::TColor>(vcl::ColorToRGB(vcl::clBtnFace)));
  const vcl::TRect ciw = vcl::GetClientInWindow(box->List()->Handle());
  const vcl::TRect item = box->List()->ItemRect(2);
  const QRgb marked = picture.pixel(ciw.Left + item.Right - 3, ciw.Top + (item.Top + item.Bottom) / 2);
  EXPECT_EQ(static_cast<vcl::TColor>(qRed(marked) | (qGreen(marked) << 8) | (qBlue(marked) << 16)),
            static_cast<vcl::TColor>(vcl::ColorToRGB(vcl::clHighlight)));
  // The edit part's text ends at its right edge.
  vcl::TCustomEdit* edit = box->EditPart();
  EXPECT_GE(edit->PosFromChar(static_cast<vcl::Integer>(edit->Text().size())).X, edit->ClientWidth() - 3);
  box->CloseUp(false);
  Settle();
}

// Up and Down in a word-wrapped memo go to the row shown above or below, keeping the caret's x as
// far as that row reaches; in a memo without word wrap they go to the line above or below. Real
// key presses on a shown form.
TEST_F(QtEdits, UpAndDownInAWordWrappedMemoMoveByTheRowsShown) {
  vcl::TForm form(nullptr);
  form.SetName(u"MemoRowsPicture");
  form.SetCaption(u"Poznámka");
  form.SetBounds(100, 100, 260, 200);
  auto* memo = new qcl::TQvMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(10, 10, 180, 150);
  memo->SetText(u"Platba za služby podle smlouvy číslo 2026/114 ze dne 3. března, splatná do konce měsíce\r\n"
                u"Druhý řádek");
  form.Show();
  memo->SetFocus();
  Settle();
  ASSERT_TRUE(Shot(u"MemoRowsPicture", "memo_wrapped_rows.png"));
  QWidget* top = TopWidget(u"MemoRowsPicture");
  ASSERT_NE(top, nullptr);
  const auto key = [&](int AKey) {
    qtpictures::Key(QApplication::focusWidget() ? QApplication::focusWidget() : top, AKey);
    Settle();
  };
  const auto caretAt = [&] {
    return memo->PointFromPos({memo->CaretPos().Y, memo->CaretPos().X});
  };
  ASSERT_GE(memo->RowCount(), 4) << "the first line wraps onto three rows or more";
  const vcl::Integer rowHeight = memo->RowHeight();
  // The caret at the sixth character of the first row.
  memo->SetSelStart(6);
  const vcl::TPoint start = caretAt();
  key(Qt::Key_Down);
  EXPECT_EQ(memo->CaretPos().Y, 0) << "still in the first line, on its second row";
  EXPECT_EQ(caretAt().Y, start.Y + rowHeight);
  EXPECT_LE(std::abs(caretAt().X - start.X), 6) << "the x is kept";
  key(Qt::Key_Down);
  EXPECT_EQ(memo->CaretPos().Y, 0);
  EXPECT_EQ(caretAt().Y, start.Y + 2 * rowHeight);
  EXPECT_LE(std::abs(caretAt().X - start.X), 6);
  key(Qt::Key_Up);
  key(Qt::Key_Up);
  EXPECT_EQ(memo->CaretPos(), (vcl::TPoint{6, 0})) << "back where it started";
  // From the last row of the wrapped line Down goes to the next line, and Up back to that row.
  const vcl::Integer firstLineRows = memo->RowCount() - 1;
  for (vcl::Integer i = 0; i < firstLineRows; ++i) key(Qt::Key_Down);
  EXPECT_EQ(memo->CaretPos().Y, 1);
  EXPECT_EQ(caretAt().Y, start.Y + firstLineRows * rowHeight);
  key(Qt::Key_Up);
  EXPECT_EQ(memo->CaretPos().Y, 0);
  EXPECT_EQ(caretAt().Y, start.Y + (firstLineRows - 1) * rowHeight);

  // Without word wrap the lines are the rows: Down goes to the second line.
  memo->SetWordWrap(false);
  memo->SetSelStart(6);
  Settle();
  const vcl::TPoint unwrapped = caretAt();
  key(Qt::Key_Down);
  EXPECT_EQ(memo->CaretPos().Y, 1);
  EXPECT_EQ(caretAt().Y, unwrapped.Y + rowHeight);
  EXPECT_LE(std::abs(caretAt().X - unwrapped.X), 6);
  key(Qt::Key_Up);
  EXPECT_EQ(memo->CaretPos(), (vcl::TPoint{6, 0}));
}

}  // namespace
