// The multi-grid on the Qt window plugin (Qt's offscreen platform): an imported statement with
// domestic rows on one line and foreign rows on two (IBAN, BIC), then marked rows with the info
// panel's count, then the one-line display; each is rendered to a PNG under the build folder. Under
// the platform's style the indicator column shows the style's images. A cell's pick list takes an
// item clicked with the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <optional>
#include <string>

#include "../MultiGridTestSupport.h"
#include "businessui/QvMultiGridEdit.h"
#include "QtTestSupport.h"
#include "TestPaths.h"
#include "base/ScopeGuard.h"
#include "project/ZefaStyle.h"
#include "ui/StdCtrls.h"
#include "ui/StdLabels.h"
#include "ui/WindowSystem.h"

namespace multigrid_test {

/// The status line under the grid: "Záznam: N z M" and "Označeno: K".
class TStatusLabel : public IQvGridInfoPanel {
 public:
  explicit TStatusLabel(TLabel* ALabel) : FLabel(ALabel) {}
  void SetMultiSelect(bool AValue) override { FMultiSelect = AValue; }
  void SetCounts(Integer AAllCount, Integer AActual, Integer ASelectedCount) override {
    String text = u"Záznam: " + Utf8ToString(std::to_string(AActual)) + u" z " + Utf8ToString(std::to_string(AAllCount));
    if (FMultiSelect) text += u"    Označeno: " + Utf8ToString(std::to_string(ASelectedCount));
    FLabel->SetCaption(text);
  }

 private:
  TLabel* FLabel;
  bool FMultiSelect = false;
};

/// AData with the statement's fields, open, holding ARows statement rows.
void OpenStatement(cmpl::TRxMemoryData& AData, Integer ARows) {
  DefineStatementFields(AData);
  AData.Open();
  FillStatement(AData, ARows);
}

void Pump() {
  for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
}

bool Shoot(const char* AFormName, const char* AFile) {
  QWidget* top = qttest::FindWidget(AFormName);
  if (!top) return false;
  return top->grab().toImage().save(QString::fromStdString((qttest::ShotDir() / AFile).string()));
}

class QtMultiGrid : public qttest::NativeWindows {};

TEST_F(QtMultiGrid, StatementInTwoLayoutsMarkedRowsAndTheOneLineDisplay) {
  cmpl::TRxMemoryData data;
  OpenStatement(data, 200);
  TDataSource source;
  source.SetDataSet(&data);

  auto* form = new TForm(nullptr);
  form->SetName(u"StatementForm");
  form->SetCaption(u"Výpis z účtu");
  form->SetBounds(40, 40, 760, 460);
  auto* grid = new TQvMultiGrid(form);
  grid->SetName(u"MultiGrid");
  grid->SetBounds(8, 8, 744, 400);
  grid->SetParent(form);
  auto* status = new TLabel(form);
  status->SetBounds(12, 416, 600, 20);
  status->SetParent(form);
  TStatusLabel panel(status);
  AddStatementColumns(grid, form);
  TStatementLayouts layouts;
  grid->OnLayoutIndexNeeded = {&layouts, &TStatementLayouts::LayoutIndexNeeded};
  grid->SetOptions(grid->Options() | goMultiSelect | goRowLines | goColLines);
  grid->SetInfoGridPanel(&panel);
  grid->SetDataSource(&source);
  form->Show();
  Pump();
  grid->SetFocus();
  grid->ExecuteGridAction(TQvGridAction::NextRecord);  // record 2, the window stays at record 1
  Pump();
  EXPECT_EQ(grid->ActiveRows()->Rows(2).Layout(), 1) << "the third record is foreign";
  ASSERT_TRUE(Shoot("StatementForm", "multigrid_statement.png"));

  // Marked rows: a Shift range of three and two more with Insert.
  grid->ResetSelectionAnchor();
  grid->ExecuteGridAction(TQvGridAction::ExtendDown);
  grid->ExecuteGridAction(TQvGridAction::ExtendDown);
  grid->ExecuteGridAction(TQvGridAction::NextRecord);
  grid->ExecuteGridAction(TQvGridAction::NextRecord);
  grid->ExecuteGridAction(TQvGridAction::ToggleAndDown);
  grid->ExecuteGridAction(TQvGridAction::ToggleAndDown);
  Pump();
  EXPECT_EQ(grid->SelectedRows()->Count(), 5);
  EXPECT_NE(StringToUtf8(status->Caption()).find("Označeno: 5"), std::string::npos) << StringToUtf8(status->Caption());
  ASSERT_TRUE(Shoot("StatementForm", "multigrid_marked.png"));
  // A marked row that is not current shows the marked colour.
  QWidget* top = qttest::FindWidget("StatementForm");
  const QPoint at = qttest::FindWidget("MultiGrid")->mapTo(top, QPoint(0, 0));
  const TRect r = grid->CellAreaRect(grid->VisualRow(grid->RowIndex() - 5));
  const QImage shot = top->grab().toImage();
  const TColorRef marked = ColorToRGB(clInactiveCaption);
  EXPECT_EQ(shot.pixelColor(at + QPoint(r.Left + 78, r.Top + 2)),
            QColor::fromRgb(marked & 0xFF, (marked >> 8) & 0xFF, (marked >> 16) & 0xFF));

  // One line of every layout.
  grid->ToggleLineDisplay();
  Pump();
  EXPECT_EQ(grid->VisibleLine(), 0);
  ASSERT_TRUE(Shoot("StatementForm", "multigrid_one_line.png"));

  // The editor over a cell: all lines again, the description of the current record.
  grid->ToggleLineDisplay();
  grid->SetEditMode(true);
  grid->ExecuteGridAction(TQvGridAction::NextCell);
  Pump();
  ASSERT_NE(grid->InplaceEdit(), nullptr);
  EXPECT_TRUE(grid->InplaceEdit()->Visible());
  ASSERT_TRUE(Shoot("StatementForm", "multigrid_editor.png"));
  grid->SetInfoGridPanel(nullptr);
  grid->OnLayoutIndexNeeded = {};
  form->Free();
}

// Under the platform's style: marked rows carry the indicator images (the current row that is not
// marked none), the header's gap the line toggle's image; without the style the drawn glyphs.
TEST_F(QtMultiGrid, UnderThePlatformStyleTheIndicatorAndTheLineToggleAreTheStylesImages) {
  project::TQvZefaStyle style;
  style.LoadFromFile(Utf8ToString(std::string(mirvanetest::SourceDir()) + "/src/project/Styles/ZEFA_Lux.vsf"));
  cmpl::TRxMemoryData data;
  OpenStatement(data, 60);
  TDataSource source;
  source.SetDataSet(&data);
  auto* form = new TForm(nullptr);
  form->SetName(u"StyledStatementForm");
  form->SetCaption(u"Výpis z účtu");
  form->SetBounds(40, 40, 760, 300);
  auto* grid = new TQvMultiGrid(form);
  grid->SetName(u"StyledGrid");
  grid->SetBounds(8, 8, 744, 280);
  grid->SetParent(form);
  AddStatementColumns(grid, form);
  TStatementLayouts layouts;
  grid->OnLayoutIndexNeeded = {&layouts, &TStatementLayouts::LayoutIndexNeeded};
  grid->SetOptions(grid->Options() | goMultiSelect | goRowLines | goColLines);
  grid->SetDataSource(&source);
  form->Show();
  Pump();
  grid->SetFocus();
  // Rows 2 and 3 marked, then the current row moves on to row 5 (not marked).
  grid->ExecuteGridAction(TQvGridAction::NextRecord);
  grid->ExecuteGridAction(TQvGridAction::ToggleAndDown);
  grid->ExecuteGridAction(TQvGridAction::ToggleAndDown);
  grid->ExecuteGridAction(TQvGridAction::NextRecord);
  Pump();
  ASSERT_EQ(grid->SelectedRows()->Count(), 2);
  ASSERT_TRUE(grid->IsGridFocused()) << "the grid, or its editor: an editable grid edits its record";

  QWidget* top = qttest::FindWidget("StyledStatementForm");
  ASSERT_NE(top, nullptr);
  const QPoint at = qttest::FindWidget("StyledGrid")->mapTo(top, QPoint(0, 0));
  // Pixels of AColour in the gap cell of visual row AVisualRow (the header: 0).
  const auto inked = [&](const QImage& AShot, Integer AVisualRow, TColorRef AColour) {
    const TRect r = grid->RowRect(AVisualRow);
    const QColor want = QColor::fromRgb(AColour & 0xFF, (AColour >> 8) & 0xFF, (AColour >> 16) & 0xFF);
    Integer n = 0;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = 0; x < TQvMultiGrid::EdgeLeft() + grid->GapSize(); ++x)
        n += AShot.pixelColor(at + QPoint(x, y)) == want;
    return n;
  };
  const TColorRef black = 0, focusedInk = 0x5A3A1E, toggleInk = 0x5A5A5A;
  const Integer markedRow = grid->VisualRow(grid->RowIndex() - 2), currentRow = grid->VisualRow(grid->RowIndex());
  {
    const QImage plain = top->grab().toImage();
    EXPECT_GT(inked(plain, currentRow, black), 0) << "the system look: the current row's arrow";
    EXPECT_GT(inked(plain, 0, black), 0) << "the system look: the drawn chevrons";
    EXPECT_EQ(inked(plain, 0, toggleInk), 0);
  }
  vcl::TStyleManager::SetStyle(&style);
  vcl::TScopeExit back([] { vcl::TStyleManager::SetStyle(nullptr); });
  grid->RepaintGrid();
  Pump();
  ASSERT_TRUE(Shoot("StyledStatementForm", "multigrid_styled_indicators.png"));
  const QImage styled = top->grab().toImage();
  EXPECT_GT(inked(styled, markedRow, focusedInk), 0) << "a marked row of the focused grid: image 1";
  const TColorRef arrowInk = ColorToRGB(clBtnText);  // the drawn arrow's colour under the style
  EXPECT_EQ(inked(styled, currentRow, arrowInk) + inked(styled, currentRow, focusedInk), 0)
      << "the current row that is not marked shows no image (its frame shows it)";
  EXPECT_GT(inked(styled, 0, toggleInk), 0) << "the line toggle's image in the header's gap";
  EXPECT_EQ(inked(styled, 0, black), 0) << "no drawn chevrons under the style";
  {
    // A row neither current nor marked keeps its text readable (the named colours' system look
    // knows every name the grid asks for: no white text on white).
    const TRect cells = grid->CellAreaRect(grid->VisualRow(grid->RowIndex() - 4));
    const TColorRef text = ColorToRGB(clWindowText);
    const QColor want = QColor::fromRgb(text & 0xFF, (text >> 8) & 0xFF, (text >> 16) & 0xFF);
    Integer n = 0;
    for (Integer y = cells.Top; y < cells.Bottom; ++y)
      for (Integer x = cells.Left; x < cells.Right; ++x) n += styled.pixelColor(at + QPoint(x, y)) == want;
    EXPECT_GT(n, 20) << "the first record's texts";
  }
  grid->ToggleLineDisplay();
  Pump();
  ASSERT_TRUE(Shoot("StyledStatementForm", "multigrid_styled_one_line.png"));
  EXPECT_GT(inked(top->grab().toImage(), 0, toggleInk), 0) << "the one-line picture of the toggle";
  grid->OnLayoutIndexNeeded = {};
  form->Free();
}

// A grid that always shows its editor keeps the caret in its editor however its form comes to be
// active: shown first, activated again by the program, or reached by Tab from another control. A
// typed key then edits the current cell.
TEST_F(QtMultiGrid, AGridAlwaysShowingItsEditorPutsTheCaretInItFromTheFirstActivation) {
  cmpl::TRxMemoryData data;
  OpenStatement(data, 20);
  TDataSource source;
  source.SetDataSet(&data);
  enum TWay { wShown, wActivated, wTab };
  const struct {
    const char* what;
    TWay way;
  } cases[] = {{"shown", wShown}, {"shown, then activated by the program", wActivated}, {"Tab from an edit", wTab}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool byTab = c.way == wTab;
    auto* form = new TForm(nullptr);
    form->SetName(u"EditingStatementForm");
    form->SetCaption(u"Výpis z účtu");
    form->SetBounds(40, 40, 760, 300);
    TEdit* before = nullptr;
    if (byTab) {
      before = new TEdit(form);
      before->SetBounds(8, 4, 120, 21);
      before->SetParent(form);
    }
    auto* grid = new TQvMultiGrid(form);
    grid->SetName(u"EditingGrid");
    grid->SetBounds(8, 30, 744, 250);
    grid->SetParent(form);
    AddStatementColumns(grid, form);
    TStatementLayouts layouts;
    grid->OnLayoutIndexNeeded = {&layouts, &TStatementLayouts::LayoutIndexNeeded};
    grid->SetOptions(grid->Options() | goAllowEdit | goAlwaysShowEditor);
    grid->SetDataSource(&source);
    form->Show();
    Pump();
    QWidget* top = qttest::FindWidget("EditingStatementForm");
    ASSERT_NE(top, nullptr);
    const auto key = [&](int AKey, const QString& AText = {}) {
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : top;
      qttest::Key(target, AKey, AText);
      Pump();
    };
    if (c.way == wActivated) {
      form->SetFocus();
      Pump();
    }
    if (byTab) {
      ASSERT_TRUE(before->Focused());
      key(Qt::Key_Tab);
    }
    ASSERT_NE(grid->InplaceEdit(), nullptr);
    EXPECT_TRUE(grid->InplaceEdit()->Visible());
    EXPECT_TRUE(grid->InplaceEdit()->Focused()) << "the editor has the focus, not the grid";
    if (c.way == wActivated) {
      ASSERT_TRUE(Shoot("EditingStatementForm", "multigrid_editor_activated.png"));
    }
    // A key typed now goes into the cell's editor.
    const String was = grid->InplaceEdit()->Text();
    key(Qt::Key_7, QStringLiteral("7"));
    EXPECT_NE(grid->InplaceEdit()->Text(), was);
    EXPECT_NE(grid->InplaceEdit()->Text().find(u'7'), String::npos);
    data.Cancel();
    grid->OnLayoutIndexNeeded = {};
    form->Free();
    Pump();
  }
}

// A cell's pick list dropped with Alt+Down and an item clicked with the mouse, in both looks: the
// item goes into the cell and the list closes; long items widen the list.
TEST_F(QtMultiGrid, AClickOnAnItemOfTheDroppedPickListTakesItIntoTheCell) {
  const struct {
    const char* What;
    bool Styled;
  } looks[] = {{"the system look", false}, {"the platform style", true}};
  for (const auto& look : looks) {
    SCOPED_TRACE(look.What);
    std::optional<project::TQvZefaStyle> style;
    if (look.Styled) {
      style.emplace();
      style->LoadFromFile(Utf8ToString(std::string(mirvanetest::SourceDir()) + "/src/project/Styles/ZEFA_Lux.vsf"));
    }
    cmpl::TRxMemoryData data;
    data.FieldDefs().Add(u"N", ftInteger);
    data.FieldDefs().Add(u"Purpose", ftString, 60);
    data.Open();
    for (Integer i = 1; i <= 6; ++i)
      data.AppendRecord({Variant(i), Variant(String(u"Platba č. ") + Utf8ToString(std::to_string(i)))});
    data.First();
    TDataSource source;
    source.SetDataSet(&data);
    auto* form = new TForm(nullptr);
    form->SetName(u"PurposeForm");
    form->SetCaption(u"Účel platby");
    form->SetBounds(40, 40, 420, 260);
    auto* grid = new TQvMultiGrid(form);
    grid->SetName(u"PurposeGrid");
    grid->SetBounds(8, 8, 404, 240);
    grid->SetParent(form);
    auto* n = new TQvMultiGridColumn(form);
    n->SetName(u"colN");
    n->SetFieldName(u"N");
    n->SetCaption(u"Číslo dokladu v účetnictví");
    n->SetWidth(50);
    n->SetParentComponent(grid);
    auto* purpose = new TQvMultiGridColumn(form);
    purpose->SetName(u"colPurpose");
    purpose->SetFieldName(u"Purpose");
    purpose->SetCaption(u"Účel");
    purpose->SetOrder(1);
    purpose->SetWidth(140);
    purpose->SetKind(ckCombo);
    for (const char16_t* item : {u"Nájem", u"Záloha na energie za čtvrté čtvrtletí roku 2026", u"Mzdy"})
      purpose->PickList()->Add(item);
    purpose->SetParentComponent(grid);
    grid->SetOptions(grid->Options() | goRowLines | goColLines);
    grid->SetDataSource(&source);
    form->Show();
    Pump();
    grid->SetFocus();
    grid->SetEditMode(true);
    grid->SetSelectedColumn(purpose);
    Pump();
    TQvInplaceEdit* edit = grid->InplaceEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->PickListBox(), nullptr);
    edit->PickListBox()->SetName(u"PurposeList");
    QWidget* top = qttest::FindWidget("PurposeForm");
    ASSERT_NE(top, nullptr);
    qttest::Key(QApplication::focusWidget() ? QApplication::focusWidget() : top, Qt::Key_Down, {}, Qt::AltModifier);
    Pump();
    ASSERT_TRUE(edit->ListVisible());
    QWidget* list = qttest::FindWidget("PurposeList");
    ASSERT_NE(list, nullptr);
    EXPECT_GT(edit->PickListBox()->Width(), edit->Width()) << "the long item widens the list";
    const std::string file = std::string("multigrid_pick_list") + (look.Styled ? "_styled" : "") + ".png";
    EXPECT_TRUE(qttest::Screen(top, {list}).save(QString::fromStdString((qttest::ShotDir() / file).string())));
    const TRect item = edit->PickListBox()->ItemRect(1);
    const QPoint at(item.Left + 6, item.Top + 4);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, list->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(list, &e);
      Pump();
    }
    EXPECT_FALSE(edit->ListVisible());
    EXPECT_EQ(StringToUtf8(edit->Text()), "Záloha na energie za čtvrté čtvrtletí roku 2026");
    EXPECT_TRUE(edit->Focused()) << "the editor keeps the focus";
    const std::string after = std::string("multigrid_pick_list_chosen") + (look.Styled ? "_styled" : "") + ".png";
    EXPECT_TRUE(Shoot("PurposeForm", after.c_str()));
    data.Cancel();
    form->Free();
    Pump();
  }
}

}  // namespace multigrid_test
