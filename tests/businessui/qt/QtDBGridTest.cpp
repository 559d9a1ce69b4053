// The platform data grid on the Qt window plugin (offscreen): 100 000 generated payments with an
// expression column (amount with VAT), a percentage bar, a check column, conditional colours, marked
// rows and the information panel, and the title menu of a column, rendered to PNGs under the build
// folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <string>

#include "QtTestSupport.h"
#include "base/Utf.h"
#include "businessui/QvDBGrid.h"
#include "businessui/QvDBGridTitleMenu.h"
#include "businessui/QvInfoGridPanel.h"
#include "memdata/DataSetSorterIntf.h"
#include "memdata/QvMemoryData.h"
#include "ui/Forms.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;
using businessui::TQvColumn;

class QtDBGrid : public qttest::NativeWindows {};

// The dataset and its source live on the stack and the form on the heap, so the form is freed at
// the end of the body, while both still exist. Columns are numbered in the order they are added:
// name 0, amount 1, with VAT 2, paid 3, booked 4; the pixel check relies on this.
TEST_F(QtDBGrid, PaymentsWithExpressionBarCheckColumnsMarkedRowsAndTheInfoPanel) {
  cmpl::TQvMemoryDataset data;
  data.FieldDefs().Add(u"Protistrana", ftWideString, 30);
  data.FieldDefs().Add(u"Částka", ftFloat);
  data.FieldDefs().Add(u"Uhrazeno", ftFloat);
  data.FieldDefs().Add(u"Zaúčtováno", ftInteger);
  data.Open();
  const char16_t* names[] = {u"Alfa s.r.o.", u"Beta a.s.", u"Gama spol.", u"Delta v.o.s.", u"Epsilon"};
  // Keeps the attached controls from being notified for each of the 100 000 appended records.
  data.DisableControls();
  // The values follow from i: record 1 gets Beta, amount 137, paid 0.1 and booked 0. Amounts stay
  // within 100 to 5099, and the paid share runs from 0 to 1.1, so some rows exceed 100 %.
  for (Integer i = 1; i <= 100000; ++i)
    data.AppendRecord({Variant(names[i % 5]), Variant(100.0 + (i * 37) % 5000), Variant((i % 12) / 10.0),
                       Variant(i % 3 == 0 ? 1 : 0)});
  data.EnableControls();
  // The cast to a reference throws std::bad_cast if the dataset lacks the sorting interface, so
  // the test cannot go on unsorted.
  dynamic_cast<cmpl::IQRLDataSetSort&>(data).SortByField(u"Protistrana", cmpl::dssAscending);
  // The moves below count from record 1, so the cursor is put there after the sort.
  data.First();
  TDataSource source;
  source.SetDataSet(&data);

  auto* form = new TForm(nullptr);
  form->SetName(u"PaymentsForm");
  form->SetCaption(u"Platby");
  form->SetBounds(40, 40, 640, 330);
  auto* grid = new businessui::TQvDBGrid(form);
  grid->SetName(u"Payments");
  grid->SetBounds(8, 8, 624, 270);
  grid->SetParent(form);
  grid->SetMultiSelect(true);
  grid->SetTitleButtons(true);
  for (const char16_t* field : {u"Protistrana", u"Částka"}) grid->QvColumns()->AddColumn()->SetFieldName(field);
  TQvColumn* vat = grid->QvColumns()->AddColumn();
  vat->Title()->SetCaption(u"S DPH");
  // This column has no field of its own; its extender computes the text from the expression set
  // below.
  vat->ColExtender()->SetActive(true);
  vat->ColExtender()->Props.ColumnType = businessui::udtExpression;
  vat->ColExtender()->Props.DisplayMask = u"#,##0.00";
  // An amount of 137 gives 165.77.
  vat->ColExtender()->SetExpression(u"[Částka]*1.21");
  vat->ColExtender()->Props.ConditionalFormat = true;
  // The condition looks at the amount before VAT: 3600 shows as 4356 and still stays in the normal
  // colour.
  vat->ColExtender()->Props.Condition = u"[Částka]>4000";
  vat->ColExtender()->Props.CondBold = true;
  vat->ColExtender()->Props.IsCondForeColor = true;
  vat->ColExtender()->Props.CondForeColor = clRed;
  vat->SetAlignment(qvcl::taRightJustify);
  TQvColumn* paid = grid->QvColumns()->AddColumn();
  paid->Title()->SetCaption(u"Uhrazeno");
  paid->ColExtender()->SetActive(true);
  // The field is named in the extender's properties, not with SetFieldName as for the first two
  // columns.
  paid->ColExtender()->Props.FieldName = u"Uhrazeno";
  paid->ColExtender()->Props.DisplayType = businessui::uddtPercent;
  paid->ColExtender()->Props.DisplayPercent = true;
  TQvColumn* booked = grid->QvColumns()->AddColumn();
  booked->Title()->SetCaption(u"Zaúčt.");
  booked->ColExtender()->SetActive(true);
  booked->ColExtender()->Props.FieldName = u"Zaúčtováno";
  // The field holds 1 for every third generated record and 0 for the others, which the column
  // shows as a check.
  booked->ColExtender()->Props.DisplayType = businessui::uddtCheck;
  booked->SetAlignment(qvcl::taCenter);
  auto* info = new businessui::TQvInfoGridPanel(form);
  info->SetParent(form);
  info->SetBounds(8, 284, 269, 25);
  grid->SetInfoGridPanel(info);
  grid->SetDataSource(&source);
  form->Show();
  for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
  grid->SetFocus();
  // Marking acts on the current record: from record 1 the moves of 1, 2 and 1 reach records 2, 4
  // and 5, and each is marked on arrival.
  data.MoveBy(1);
  grid->SelectedRows()->SetCurrentRowSelected(true);
  data.MoveBy(2);
  grid->SelectedRows()->SetCurrentRowSelected(true);
  data.MoveBy(1);
  grid->SelectedRows()->SetCurrentRowSelected(true);
  for (int i = 0; i < 5; ++i) Application()->ProcessMessages();

  // The text is compared exactly, spaces included: the cursor rests on record 5 and three rows are
  // marked.
  EXPECT_EQ(StringToUtf8(info->Text()), " Záznam: 5 z 100000  Označeno: 3 ");
  QWidget* top = qttest::FindWidget("PaymentsForm");
  ASSERT_NE(top, nullptr);
  const QImage shot = top->grab().toImage();
  const std::string path = (qttest::ShotDir() / "qt_platform_data_grid.png").string();
  ASSERT_TRUE(shot.save(QString::fromStdString(path)));
  // A full bar of the 100 % row: the signal green fills most of its cell.
  const QPoint gridAt = qttest::FindWidget("Payments")->mapTo(top, QPoint(0, 0));
  // Grid row 0 is the title, so row 1 is the first data row; column 3 after the indicator is the
  // paid share.
  const TRect bar = grid->CellRect(grid->IndicatorOffset() + 3, 1);
  int coloured = 0;
  // One line of pixels across the middle of the cell, leaving out two pixels at each side.
  for (int x = bar.Left + 2; x < bar.Right - 2; ++x) {
    const QColor c = shot.pixelColor(gridAt + QPoint(2 + x, 2 + (bar.Top + bar.Bottom) / 2));
    // White, grey and black have saturation 0, so background and plain text do not count, while a
    // coloured bar does.
    coloured += c.saturation() > 60 ? 1 : 0;
  }
  EXPECT_GT(coloured, 0) << "the percentage bar is painted";
  form->Free();
}

TEST_F(QtDBGrid, TheTitleMenuOfAColumnOffersSorting) {
  cmpl::TQvMemoryDataset data;
  data.FieldDefs().Add(u"Protistrana", ftWideString, 30);
  data.FieldDefs().Add(u"Částka", ftFloat);
  data.Open();
  const char16_t* names[] = {u"Alfa s.r.o.", u"Beta a.s.", u"Gama spol.", u"Delta v.o.s.", u"Epsilon"};
  for (Integer i = 0; i < 5; ++i) data.AppendRecord({Variant(names[i]), Variant(100.0 * (i + 1))});
  data.First();
  TDataSource source;
  source.SetDataSet(&data);
  auto* form = new TForm(nullptr);
  form->SetName(u"TitleMenuForm");
  form->SetCaption(u"Platby");
  form->SetBounds(40, 40, 420, 260);
  auto* grid = new businessui::TQvDBGrid(form);
  grid->SetBounds(8, 8, 404, 240);
  grid->SetParent(form);
  grid->SetTitleButtons(true);
  for (const char16_t* field : {u"Protistrana", u"Částka"}) grid->QvColumns()->AddColumn()->SetFieldName(field);
  grid->SetDataSource(&source);
  form->Show();
  for (int i = 0; i < 5; ++i) Application()->ProcessMessages();

  // While the menu waits: the form and the menu over it into one picture, then the menu closes.
  QImage shot;
  std::string items;
  // Show below does not return until the menu closes, so this callback, run by the menu's own
  // message loop, does the work. It kills its timer first and so runs once; the locals it captures
  // by reference outlive it because Show is still on the stack.
  Cardinal timer = SetTimerProc(100, [&] {
    KillTimerProc(timer);
    QWidget* top = qttest::FindWidget("TitleMenuForm");
    QWidget* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != top && w->isVisible()) menu = w;
    // If either window is missing the picture stays null, which the assertion after Show reports.
    if (top && menu) {
      const QImage back = top->grab().toImage();
      const QImage front = menu->grab().toImage();
      const QPoint at = menu->pos() - top->pos();
      // The canvas grows to the right and down to hold a menu that hangs over the form: a form 420
      // wide with a menu 200 wide at x 300 needs 500.
      shot = QImage(std::max(back.width(), at.x() + front.width()), std::max(back.height(), at.y() + front.height()),
                    QImage::Format_ARGB32);
      // A new QImage has undefined pixels, and the corners covered by neither picture would show
      // them.
      shot.fill(Qt::white);
      QPainter p(&shot);
      p.drawImage(0, 0, back);
      p.drawImage(at, front);
    }
    for (Integer i = 0; i < grid->TitleMenu()->Items()->Count(); ++i)
      items += StringToUtf8(grid->TitleMenu()->Items()->Items(i)->Caption()) + ";";
    // Closing happens even when no menu window was found, so a failure ends in an assertion and
    // not in an endless wait.
    grid->TitleMenu()->CloseMenu();
  });
  // Row 0 is the title row, and column 1 after the indicator is the amount.
  const TRect title = grid->CellRect(grid->IndicatorOffset() + 1, 0);
  const TPoint at = grid->ClientToScreen({title.Left + 10, title.Bottom - 4});
  grid->TitleMenu()->Show(at.X, at.Y, false);
  // A separator has the caption "-", so the list starts with one and has another before the sort
  // settings.
  EXPECT_EQ(items, "-;Třídit vzestupně;Třídit sestupně;-;Nastavit třídění;");
  ASSERT_FALSE(shot.isNull()) << "the menu showed";
  ASSERT_TRUE(shot.save(QString::fromStdString((qttest::ShotDir() / "qt_platform_data_grid_title_menu.png").string())));
  form->Free();
}

}  // namespace
