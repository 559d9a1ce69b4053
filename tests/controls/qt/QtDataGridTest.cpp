// The data grid on the Qt window plugin (Qt's offscreen platform): a grid over a 100-row in-memory
// dataset with a selected row and an open in-place editor, rendered to a PNG under the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "controls/VclDBGrids.h"
#include "memdata/RxMemDS.h"
#include "QtTestSupport.h"
#include "base/Utf.h"
#include "ui/Forms.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;

using qttest::FindWidget;

TEST(QtDataGrid, ShowsRecordsASelectedRowAndAnOpenEditor) {
  String error;
  IWindowSystem* system = LoadNativeWindowSystem(error);
  ASSERT_NE(system, nullptr) << StringToUtf8(error);
  TScopedWindowSystem installed(system);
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

}  // namespace
