// The data grid on the Qt window plugin (Qt's offscreen platform): a grid over a 100-row in-memory
// dataset with a selected row and an open in-place editor, rendered to a PNG under the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QtTestSupport.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "controls/VclDBGrids.h"
#include "controls/VclPageControl.h"
#include "controls/VclStringGrid.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/WindowHandles.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;

using qttest::FindWidget;

class QtDataGrid : public qttest::NativeWindows {};

TEST_F(QtDataGrid, ShowsRecordsASelectedRowAndAnOpenEditor) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"N", ftInteger);
  data.FieldDefs().Add(u"Soubor", ftWideString, 20);
  data.FieldDefs().Add(u"Částka", ftFloat);
  data.Open();
  for (Integer i = 1; i <= 100; ++i)
    data.AppendRecord({Variant(i), Variant(u"výpis_" + Utf8ToString(std::to_string(i)) + u".gpc"), Variant(i * 12.5)});
  data.First();
  TDataSource source;
  source.SetDataSet(&data);

  auto* form = new TForm(nullptr);
  form->SetName(u"GridForm");
  form->SetCaption(u"Výběr výpisu");
  form->SetBounds(40, 40, 460, 260);
  auto* grid = new qvcl::TQVclDBGrid(form);
  grid->SetName(u"DataGrid");
  grid->SetBounds(8, 8, 444, 244);
  grid->SetParent(form);
  grid->SetOptions(grid->Options() | qvcl::dgMultiSelect);
  grid->SetDataSource(&source);
  form->Show();
  for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
  grid->SetFocus();
  data.MoveBy(1);
  grid->SelectedRows()->SetCurrentRowSelected(true);
  data.MoveBy(2);  // the current and selected row: record 4
  grid->SelectedRows()->SetCurrentRowSelected(true);
  grid->SetSelectedIndex(1);
  grid->SetEditorMode(true);
  for (int i = 0; i < 5; ++i) Application()->ProcessMessages();

  ASSERT_NE(grid->InplaceEditor(), nullptr);
  EXPECT_TRUE(grid->InplaceEditor()->EditorVisible());
  EXPECT_EQ(StringToUtf8(grid->InplaceEditor()->Text()), "výpis_4.gpc");
  QWidget* top = FindWidget("GridForm");
  ASSERT_NE(top, nullptr);
  const QImage shot = top->grab().toImage();
  const std::string path = (qttest::ShotDir() / "qt_data_grid.png").string();
  ASSERT_TRUE(shot.save(QString::fromStdString(path)));
  // The indicator arrow is dark; a data cell right of the editor is white; the title row is grey.
  const QPoint gridAt = FindWidget("DataGrid")->mapTo(top, QPoint(0, 0));
  const TRect current = grid->CellRangeRect(0, grid->Row(), 0, grid->Row());
  int dark = 0;
  for (int y = current.Top; y < current.Bottom; ++y)
    for (int x = current.Left; x < current.Right; ++x)
      dark += shot.pixelColor(gridAt + QPoint(2 + x, 2 + y)).lightness() < 80 ? 1 : 0;
  EXPECT_GT(dark, 10) << "the arrow of the current record";
  const TRect selected = grid->CellRect(1, grid->Row());
  EXPECT_EQ(shot.pixelColor(gridAt + QPoint(2 + selected.Left + 2, 2 + selected.Top + 2)),
            QColor::fromRgb(ColorToRGB(clHighlight) & 0xFF, (ColorToRGB(clHighlight) >> 8) & 0xFF, ColorToRGB(clHighlight) >> 16))
      << "the selected row is highlighted";
  const TRect title = grid->CellRect(1, 0);
  EXPECT_NE(shot.pixelColor(gridAt + QPoint(2 + title.Left + 2, 2 + title.Top + 2)), QColor(0xFF, 0xFF, 0xFF));
  form->Free();
}

/// Lets both event loops run a few rounds.
void Settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    Application()->ProcessMessages();
  }
}

/// A real key press and release on the widget that has Qt's focus (the form's window when none).
void KeyToFocus(QWidget* ATop, int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier, const QString& AText = {}) {
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : ATop;
  qttest::Key(target, AKey, AText, AModifiers);
  Settle();
}

// A grid that always shows its editor keeps the caret in its editor however its form comes to be
// active: shown first, activated again by the program, given the focus back when a dialog over it
// closes, or reached by Tab from another control. A typed key then edits the current cell.
TEST_F(QtDataGrid, AGridAlwaysShowingItsEditorPutsTheCaretInItFromTheFirstActivation) {
  enum TWay { wShown, wActivated, wDialogClosed, wTab };
  const struct {
    const char* what;
    TWay way;
  } cases[] = {{"shown", wShown},
               {"shown, then activated by the program", wActivated},
               {"a dialog over it closed", wDialogClosed},
               {"Tab from an edit", wTab}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* form = new TForm(nullptr);
    form->SetName(u"EditorGridForm");
    form->SetCaption(u"Částky");
    form->SetBounds(60, 60, 340, 200);
    TEdit* before = nullptr;
    if (c.way == wTab) {
      before = new TEdit(form);
      before->SetBounds(8, 8, 120, 21);
      before->SetParent(form);
    }
    auto* grid = new qvcl::TQVclStringGrid(form);
    grid->SetName(u"EditorGrid");
    grid->SetBounds(8, 36, 320, 120);
    grid->SetColCount(3);
    grid->SetRowCount(4);
    grid->SetParent(form);
    grid->SetCells(1, 1, u"12,50");
    grid->SetOptions(grid->Options() | qvcl::goEditing | qvcl::goAlwaysShowEditor);
    form->Show();
    Settle();
    QWidget* top = FindWidget("EditorGridForm");
    ASSERT_NE(top, nullptr);
    switch (c.way) {
      case wShown: break;
      case wActivated:
        form->SetFocus();
        Settle();
        break;
      case wDialogClosed: {
        TForm dialog(nullptr);
        dialog.SetCaption(u"Dotaz");
        dialog.SetBounds(120, 120, 200, 100);
        auto id = std::make_shared<Cardinal>(0);
        *id = SetTimerProc(20, [&dialog, id] {
          KillTimerProc(*id);
          dialog.SetModalResult(mrOk);
        });
        EXPECT_EQ(dialog.ShowModal(), mrOk);
        Settle();
        break;
      }
      case wTab:
        ASSERT_TRUE(before->Focused());
        KeyToFocus(top, Qt::Key_Tab);
        break;
    }
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(grid->InplaceEditor()->EditorVisible());
    EXPECT_TRUE(grid->InplaceEditor()->Focused()) << "the editor has the focus, not the grid";
    // A key typed now goes into the cell's editor: the proposal is selected, so it is replaced.
    KeyToFocus(top, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    EXPECT_EQ(StringToUtf8(grid->InplaceEditor()->Text()), "7");
    if (c.way == wActivated) {
      const std::string path = (qttest::ShotDir() / "qt_grid_editor_activated.png").string();
      EXPECT_TRUE(top->grab().toImage().save(QString::fromStdString(path)));
    }
    form->Free();
    Settle();
  }
}

/// The colour of AColor as Qt reads it from a picture.
QColor Rgb(TColor AColor) {
  const TColorRef c = ColorToRGB(AColor);
  return QColor::fromRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Real keys typed into the grid's cells: the digits of a number go into its cell and the letter
// between them is refused; Tab takes the user on to the next column, where the typed text goes into
// that column's field; Down posts the record.
TEST_F(QtDataGrid, TypedTextStaysInItsColumnAndANumberRefusesLetters) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"N", ftInteger);
  data.FieldDefs().Add(u"Soubor", ftWideString, 20);
  data.Open();
  for (Integer i = 1; i <= 3; ++i) data.AppendRecord({Variant(i), Variant(u"výpis_" + IntToStr(i))});
  data.First();
  TDataSource source;
  source.SetDataSet(&data);
  auto* form = new TForm(nullptr);
  form->SetName(u"TypingGridForm");
  form->SetCaption(u"Výpisy");
  form->SetBounds(40, 40, 360, 200);
  auto* grid = new qvcl::TQVclDBGrid(form);
  grid->SetName(u"TypingGrid");
  grid->SetBounds(8, 8, 344, 184);
  grid->SetParent(form);
  grid->SetDataSource(&source);
  form->Show();
  Settle();
  grid->SetFocus();
  Settle();
  QWidget* top = FindWidget("TypingGridForm");
  ASSERT_NE(top, nullptr);
  for (const auto& [key, text] : {std::pair{Qt::Key_4, "4"}, {Qt::Key_X, "x"}, {Qt::Key_2, "2"}})
    KeyToFocus(top, key, Qt::NoModifier, QString::fromUtf8(text));
  KeyToFocus(top, Qt::Key_Tab);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  for (const auto& [key, text] :
       {std::pair{Qt::Key_N, "n"}, {Qt::Key_O, "o"}, {Qt::Key_V, "v"}, {Qt::Key_Y, "y"}})
    KeyToFocus(top, key, Qt::NoModifier, QString::fromUtf8(text));
  const std::string path = (qttest::ShotDir() / "qt_data_grid_typing.png").string();
  EXPECT_TRUE(top->grab().toImage().save(QString::fromStdString(path)));
  KeyToFocus(top, Qt::Key_Down);
  EXPECT_EQ(data.State(), dsBrowse);
  data.First();
  EXPECT_EQ(data.FieldByName(u"N").AsInteger(), 42);
  EXPECT_EQ(StringToUtf8(data.FieldByName(u"Soubor").AsString()), "novy");
  form->Free();
  Settle();
}

/// Paints the data cells itself: a light yellow cell, then the grid's default painter of a field's
/// cell in dark blue.
struct TYellowCells : TObject {
  qvcl::TQVclDBGrid* Grid = nullptr;
  void Draw(TObject*, const TRect& ARect, Integer, qvcl::TColumn* AColumn, qvcl::TGridDrawState AState) {
    Grid->Canvas()->Brush()->SetColor(static_cast<TColor>(0x80FFFF));
    Grid->Canvas()->Font()->SetColor(clNavy);
    Grid->DefaultDrawDataCell(ARect, AColumn->Field(), AState);
  }
};

// A grid whose handler paints the data cells through the default painter, with a centred title
// wider than its column: the title shows its first letters from the cell's left margin, the cells
// their field texts in the handler's colours.
TEST_F(QtDataGrid, ACentredWideTitleShowsItsBeginningAndTheDefaultPainterPaintsTheCells) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"N", ftInteger);
  data.FieldDefs().Add(u"Soubor", ftWideString, 20);
  data.Open();
  for (Integer i = 1; i <= 5; ++i) data.AppendRecord({Variant(i * 111), Variant(u"výpis_" + IntToStr(i))});
  data.First();
  TDataSource source;
  source.SetDataSet(&data);
  auto* form = new TForm(nullptr);
  form->SetName(u"PaintedGridForm");
  form->SetCaption(u"Výpisy");
  form->SetBounds(40, 40, 300, 200);
  auto* grid = new qvcl::TQVclDBGrid(form);
  grid->SetName(u"PaintedGrid");
  grid->SetBounds(8, 8, 284, 184);
  grid->SetParent(form);
  TYellowCells own;
  own.Grid = grid;
  grid->OnDrawColumnCell = qvcl::TDrawColumnCellEvent(&own, &TYellowCells::Draw);
  grid->SetDefaultDrawing(false);
  grid->SetDataSource(&source);
  grid->Columns()->SetState(qvcl::csCustomized);
  qvcl::TColumn* title = grid->Columns()->Items(1);
  title->Title()->SetCaption(u"Název souboru s výpisem");
  title->Title()->SetAlignment(qvcl::taCenter);
  title->SetWidth(70);
  form->Show();
  Settle();
  QWidget* top = FindWidget("PaintedGridForm");
  ASSERT_NE(top, nullptr);
  const QImage shot = top->grab().toImage();
  const std::string path = (qttest::ShotDir() / "qt_data_grid_painted_cells.png").string();
  ASSERT_TRUE(shot.save(QString::fromStdString(path)));
  const QPoint at = FindWidget("PaintedGrid")->mapTo(top, QPoint(0, 0));
  const TRect cell = grid->CellRect(2, 1);
  auto count = [&](const TRect& R, auto&& AWanted) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) n += AWanted(shot.pixelColor(at + QPoint(2 + x, 2 + y))) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(shot.pixelColor(at + QPoint(2 + cell.Left + 1, 2 + cell.Bottom - 2)),
            Rgb(static_cast<TColor>(0x80FFFF)))
      << "the handler's background";
  EXPECT_GT(count(cell, [](const QColor& C) { return C.blue() > 80 && C.red() < 80 && C.green() < 80; }), 5)
      << "the field's text in the handler's colour";
  // The title's first letter stands in the cell's first few pixels: its dark pixels start there.
  const TRect head = grid->CellRect(2, 0);
  const TRect start{head.Left + 1, head.Top + 2, head.Left + 8, head.Bottom - 2};
  EXPECT_GT(count(start, [](const QColor& C) { return C.lightness() < 100; }), 3) << "the N of the title";
  form->Free();
  Settle();
}

class QtPageControl : public qttest::NativeWindows {};

// A highlighted sheet's tab shows in the highlight colour beside the others.
TEST_F(QtPageControl, AHighlightedTabShowsInTheHighlightColour) {
  auto* form = new TForm(nullptr);
  form->SetName(u"PagesForm");
  form->SetCaption(u"Vlastnosti");
  form->SetBounds(40, 40, 360, 220);
  auto* pages = new qvcl::TQVclPageControl(form);
  pages->SetName(u"Pages");
  pages->SetBounds(8, 8, 344, 204);
  pages->SetParent(form);
  std::vector<qvcl::TQvclTabSheet*> sheets;
  for (const char16_t* caption : {u"Obecné", u"Export", u"Import"}) {
    auto* s = new qvcl::TQvclTabSheet(form);
    s->SetCaption(caption);
    s->SetPageControl(pages);
    sheets.push_back(s);
  }
  pages->SetActivePage(sheets[0]);
  sheets[2]->SetHighlighted(true);
  form->Show();
  Settle();
  QWidget* top = FindWidget("PagesForm");
  ASSERT_NE(top, nullptr);
  const QImage shot = top->grab().toImage();
  const std::string path = (qttest::ShotDir() / "qt_page_control_highlighted_tab.png").string();
  ASSERT_TRUE(shot.save(QString::fromStdString(path)));
  const QPoint at = FindWidget("Pages")->mapTo(top, QPoint(0, 0));
  const TRect highlighted = pages->TabRect(2), plain = pages->TabRect(1);
  EXPECT_EQ(shot.pixelColor(at + QPoint(highlighted.Left + 3, highlighted.Top + 3)), Rgb(clHighlight));
  EXPECT_NE(shot.pixelColor(at + QPoint(plain.Left + 3, plain.Top + 3)), Rgb(clHighlight));
  form->Free();
  Settle();
}

}  // namespace
