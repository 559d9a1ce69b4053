// The multi-grid's date, numeric-time and lookup columns on the Qt window plugin (Qt's offscreen
// platform): the editor over a date cell, then the calendar dropped down from it; both are rendered
// to PNGs under the build folder (the calendar, a window of its own, drawn over the form's picture
// where it lies on the screen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "QtTestSupport.h"
#include "base/DateUtils.h"
#include "base/Utf.h"
#include "businessui/QvMultiGridDateColumns.h"
#include "businessui/QvMultiGridEdit.h"
#include "components/QCLPopupCalendar.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;
using namespace businessui;

void Pump() {
  for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
}

/// The form's picture with every other visible top-level window drawn over it where it lies.
QImage ShotWithPopups(QWidget* AForm) {
  QImage shot = AForm->grab().toImage();
  QPainter painter(&shot);
  const QPoint origin = AForm->mapToGlobal(QPoint(0, 0));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != AForm && w->isVisible()) painter.drawImage(w->mapToGlobal(QPoint(0, 0)) - origin, w->grab().toImage());
  return shot;
}

class QtMultiGridDate : public qttest::NativeWindows {};

TEST_F(QtMultiGridDate, EditorOverADateCellAndItsCalendar) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"DueDate", ftDate);
  data.FieldDefs().Add(u"Duration", ftFloat);
  data.FieldDefs().Add(u"Urgent", ftInteger);
  data.FieldDefs().Add(u"Description", ftString, 40);
  data.Open();
  static const char16_t* const kNames[] = {u"Nájem kanceláře", u"Faktura 2026/118", u"Mzdy prosinec", u"Energie Q4"};
  for (Integer i = 0; i < 20; ++i)
    data.AppendRecord({Variant::FromDateTime(EncodeDate(2026, 12, 1) + i * 3), Variant(i * 754.5), Variant(i % 2),
                       Variant(String(kNames[i % 4]))});
  data.First();
  TDataSource source;
  source.SetDataSet(&data);

  auto* form = new TForm(nullptr);
  form->SetName(u"DateForm");
  form->SetCaption(u"Platby");
  form->SetBounds(40, 40, 620, 360);
  auto* grid = new TQvMultiGrid(form);
  grid->SetName(u"MultiGrid");
  grid->SetBounds(8, 8, 604, 340);
  grid->SetParent(form);
  grid->BeginLayout();
  auto* due = new TQvMultiGridDateColumn(form);
  due->SetFieldName(u"DueDate");
  due->SetCaption(u"Splatnost");
  due->SetWidth(110);
  due->SetParentComponent(grid);
  auto* duration = new TQvMultiGridNumericTimeColumn(form);
  duration->SetFieldName(u"Duration");
  duration->SetCaption(u"Doba");
  duration->SetWidth(100);
  duration->SetOrder(1);
  duration->SetParentComponent(grid);
  auto* urgent = new TQvMultiGridLookupColumn(form);
  urgent->SetFieldName(u"Urgent");
  urgent->SetCaption(u"Spěchá");
  urgent->SetWidth(70);
  urgent->SetOrder(2);
  urgent->SetParentComponent(grid);
  auto* description = new TQvMultiGridColumn(form);
  description->SetFieldName(u"Description");
  description->SetCaption(u"Popis");
  description->SetOrder(3);
  description->SetElastic(true);
  description->SetParentComponent(grid);
  grid->EndLayout();
  grid->SetOptions(grid->Options() | goRowLines | goColLines);
  grid->SetDataSource(&source);
  urgent->Values()->SetText(u"Ano=1\nNe=0");
  form->Show();
  Pump();
  grid->SetFocus();
  grid->ExecuteGridAction(TQvGridAction::NextRecord);
  grid->SetEditMode(true);
  Pump();
  ASSERT_EQ(grid->SelectedColumn(), due);
  ASSERT_NE(grid->InplaceEdit(), nullptr);
  EXPECT_TRUE(grid->InplaceEdit()->Visible());
  EXPECT_EQ(StringToUtf8(grid->InplaceEdit()->Text()), "04.12.2026");
  EXPECT_EQ(StringToUtf8(duration->GetText()), "00:12:34,50");
  EXPECT_EQ(StringToUtf8(urgent->GetText()), "Ano");
  QWidget* top = qttest::FindWidget("DateForm");
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(ShotWithPopups(top).save(QString::fromStdString((qttest::ShotDir() / "multigrid_date_editor.png").string())));

  // The cell's button drops the calendar down under the editor, on the cell's date.
  grid->EditButtonClick();
  Pump();
  ASSERT_NE(due->PopupWindow(), nullptr);
  EXPECT_TRUE(due->PopupVisible());
  EXPECT_TRUE(due->PopupWindow()->Visible());
  EXPECT_EQ(due->PopupWindow()->Calendar()->Date(), EncodeDate(2026, 12, 4));
  ASSERT_TRUE(ShotWithPopups(top).save(QString::fromStdString((qttest::ShotDir() / "multigrid_date_calendar.png").string())));
  due->CloseUpCalendar(false);
  Pump();
  EXPECT_FALSE(due->PopupVisible());
  form->Free();
}

}  // namespace
