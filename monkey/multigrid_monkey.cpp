// The multi-grid over the monkeys' table: two layouts (records with an even ID on one line, odd ones
// on two lines), text, number, date and yes/no columns edited in place, marked rows.
#include <cwctype>

#include "GridModel.h"
#include "base/Utf.h"
#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridColumns.h"
#include "businessui/QvMultiGridDateColumns.h"
#include "businessui/QvMultiGridEdit.h"
#include "runtime/QRLFormatSettings.h"
#include "ui/StdCtrls.h"

namespace {

using monkey::Integer;
using monkey::Narrow;
using monkey::String;
using monkey::TEditorView;
using monkey::TMonkeyTable;
using monkey::TSession;
using monkey::TStep;

// Drives a multi-grid bound to a table and checks it around each step. Open builds a form holding
// an edit and the grid; BeforeStep hands the step to the grid model, and Check compares the grid's
// row and in-place editor with the data link before the model makes its own check. The model sees
// the screen only through two callbacks: EditorView reports what the editor shows, and Convert
// tells what a typed text becomes when stored. The table, data source and model live as long as
// the scene, while the grid and edit belong to the form.
class TMultiGridScene : private monkey::TAppContextUnit, public monkey::TScene {
 public:
  TMultiGridScene() {
    FTable.Fill(10);
    FSource.SetDataSet(&FTable);
    FModel = std::make_unique<monkey::TGridModel>(FTable);
    FModel->Editor = [this] { return EditorView(); };
    FModel->Convert = [this](const String& AField, const String& AText) { return Convert(AField, AText); };
    // Enter writes a text that is not blank.
    FModel->Writes = [](const TStep& AStep, const String& AText) {
      // Enter with a modifier held does not count as a write, and neither does a text of blanks
      // alone, which trims to empty.
      return AStep.Action == monkey::TAction::Key && AStep.Key == vcl::VK_RETURN && AStep.Shift == 0 &&
             !vcl::Trim(AText).empty();
    };
  }
  ~TMultiGridScene() override {
    // The form goes first: its grid is attached to FSource, and the members are destroyed only
    // after this body ends.
    FreeForm();
    FModel.reset();
  }

  void Open() override {
    auto* form = NewForm();
    FEdit = new vcl::TEdit(form);
    FEdit->SetParent(form);
    FEdit->SetBounds(0, 0, 520, 24);
    FEdit->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight);
    FGrid = new businessui::TQvMultiGrid(form);
    FGrid->SetParent(form);
    FGrid->SetBounds(0, 28, 520, 312);
    FGrid->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom);
    FGrid->SetOptions(FGrid->Options() | businessui::goMultiSelect);
    FGrid->OnLayoutIndexNeeded =
        businessui::TQvGetLayoutIndexEvent(this, &TMultiGridScene::LayoutIndexNeeded);
    AddColumns(form);
    // The data is attached only after the layout handler and the columns are in place, so rows
    // made from it find both layouts defined.
    FGrid->SetDataSource(&FSource);
    SetForm(form);
    form->Show();
    FGrid->SetFocus();
  }
  // Form() is tested rather than FGrid, because the form owns the grid and nothing here clears the
  // pointer when the form goes.
  vcl::TControl* Target() override { return Form() ? FGrid : nullptr; }
  vcl::TWinControl* Other() override { return Form() ? FEdit : nullptr; }
  void BeforeStep(const TStep& AStep, TSession& ASession) override { FModel->BeforeStep(AStep, ASession); }

  void Check(const TStep& AStep, TSession& ASession) override {
    if (Form() && FGrid->HandleAllocated() && FGrid->DataLink()->Active()) {
      // The grid's current row is the dataset's record.
      if (FGrid->RowIndex() != FGrid->DataLink()->ActiveRecord())
        ASession.Fail("the grid's current row is not the dataset's record",
                      "the grid's row " + std::to_string(FGrid->RowIndex()) +
                          " is current, the data link's record " +
                          std::to_string(FGrid->DataLink()->ActiveRecord()));
      // A shown editor lies over a cell of the current row.
      businessui::TQvInplaceEdit* ed = FGrid->InplaceEdit();
      if (ed && ed->EditorVisible()) {
        businessui::TQvMultiGridCustomColumn* c = EditedColumn();
        if (!c)
          ASession.Fail("the editor is not over a cell of the current row",
                        "the editor is shown, but its column " + std::to_string(FGrid->InplaceCol()) +
                            " is no column of the current row's layout");
        const vcl::TRect area = FGrid->CellAreaRect(FGrid->VisualRow(FGrid->RowIndex()));
        // A column's Left and Top count from the row's cell area. With the area at (12, 40) and a
        // column at Left 50, Top 0, 100 wide and 20 high, the cell is (62, 40, 162, 60).
        const vcl::TRect cell{area.Left + c->Left(), area.Top + c->Top(), area.Left + c->Left() + c->Width(),
                              area.Top + c->Top() + c->Height()};
        if (!ed->PosEqual(cell)) {
          const vcl::TRect b = ed->BoundsRect();
          ASession.Fail("the editor is not over a cell of the current row",
                        "the editor lies at (" + std::to_string(b.Left) + ", " + std::to_string(b.Top) +
                            ", " + std::to_string(b.Right) + ", " + std::to_string(b.Bottom) +
                            "), the cell of column " + Narrow(c->Name()) + " in row " +
                            std::to_string(FGrid->RowIndex()) + " at (" + std::to_string(cell.Left) + ", " +
                            std::to_string(cell.Top) + ", " + std::to_string(cell.Right) + ", " +
                            std::to_string(cell.Bottom) + ")");
        }
      }
    }
    // Stands outside the condition above, so the model gets the step even when there is no form or
    // the data link is inactive.
    FModel->AfterStep(AStep, ASession);
  }

 private:
  void LayoutIndexNeeded(vcl::TObject* Sender, Integer& Layout) {
    // Layout keeps the value it came with when there is no dataset, or it is closed or empty.
    // Otherwise ID 7 gives 1 and ID 10 gives 0; comparing with zero also puts negative odd IDs in
    // layout 1, since -3 % 2 is -1.
    if (vcl::TDataSet* ds = FGrid->DataLink()->DataSet())
      if (ds->Active() && !ds->IsEmpty()) Layout = ds->FieldByName(u"ID").AsInteger() % 2 != 0 ? 1 : 0;
  }

  void AddColumns(vcl::TForm* AForm) {
    struct TDef {
      char Kind;  // t text, d date, b yes/no
      const char16_t* Field;
      Integer Layout, Line, Order, Width;
      bool Elastic;
    };
    // Both layouts hold the same six fields, and each line has exactly one elastic column. The
    // widths add up to 430 in layout 0, and to 250 and 220 on the two lines of layout 1, all below
    // the grid's initial 520.
    static const TDef kDefs[] = {
        {'t', u"ID", 0, 0, 0, 50, false},  {'t', u"Name", 0, 0, 1, 100, false},
        {'t', u"Qty", 0, 0, 2, 60, false}, {'t', u"Price", 0, 0, 3, 80, false},
        {'d', u"Due", 0, 0, 4, 90, false}, {'b', u"Paid", 0, 0, 5, 50, true},
        {'t', u"ID", 1, 0, 0, 50, false},  {'t', u"Name", 1, 0, 1, 140, false},
        {'t', u"Qty", 1, 0, 2, 60, true},  {'t', u"Price", 1, 1, 0, 80, false},
        {'d', u"Due", 1, 1, 1, 90, false}, {'b', u"Paid", 1, 1, 2, 50, true},
    };
    FGrid->BeginLayout();
    Integer n = 0;
    for (const TDef& d : kDefs) {
      businessui::TQvMultiGridCustomColumn* c = nullptr;
      if (d.Kind == 'd')
        c = new businessui::TQvMultiGridDateColumn(AForm);
      else if (d.Kind == 'b')
        c = new businessui::TQvMultiGridBooleanColumn(AForm);
      else
        c = new businessui::TQvMultiGridColumn(AForm);
      // The running number keeps names unique under one owner, as each field has a column in both
      // layouts: Name becomes c2Name and then c8Name.
      c->SetName(u"c" + vcl::IntToStr(++n) + d.Field);
      c->SetFieldName(d.Field);
      c->SetCaption(d.Field);
      c->SetLayout(d.Layout);
      c->SetLine(d.Line);
      c->SetOrder(d.Order);
      c->SetWidth(d.Width);
      c->SetElastic(d.Elastic);
      // The column joins the grid last, when its field, layout, line and order are already set.
      c->SetParentComponent(FGrid);
    }
    FGrid->EndLayout();
  }

  /// The column of the current row's layout the editor edits; null when there is none.
  businessui::TQvMultiGridCustomColumn* EditedColumn() {
    const Integer row = FGrid->RowIndex();
    if (row < 0 || row >= FGrid->ActiveRows()->Count()) return nullptr;
    const auto* layout = FGrid->Layouts(FGrid->ActiveRows()->Rows(row).Layout());
    const Integer col = FGrid->InplaceCol();
    // The editor's column index counts within the layout of the current row, so it must be checked
    // against that layout's size, not against the number of all columns.
    if (!layout || col < 0 || col >= static_cast<Integer>(layout->size())) return nullptr;
    return (*layout)[static_cast<size_t>(col)];
  }

  TEditorView EditorView() {
    TEditorView v;
    // The order matters: FGrid may be used only once Form() is known to exist. Each early return
    // hands back a view as default-constructed.
    if (!Form() || !FGrid->HandleAllocated() || !Form()->Visible()) return v;
    businessui::TQvInplaceEdit* ed = FGrid->InplaceEdit();
    if (!ed || !ed->EditorVisible()) return v;
    businessui::TQvMultiGridCustomColumn* c = EditedColumn();
    if (!c) return v;
    v.Visible = true;
    // Focus on the grid itself counts as well as focus on the editor.
    v.Focused = ed->Focused() || FGrid->Focused();
    v.Text = ed->Text();
    // A dropped pick list shows the value its selected line stands for: that is what Enter or a
    // click away takes.
    if (businessui::TQvPopupListbox* list = ed->PickListBox();
        list && ed->ListVisible() && list->ItemIndex() >= 0)
      v.Text = list->Items()->Strings(list->ItemIndex());
    v.Field = c->FieldName();
    // Fresh is the column's own text for the current record, beside the editor's Text; it is read
    // only when there is a record to read.
    if (FTable.Active() && !FTable.IsEmpty()) v.Fresh = c->GetText();
    return v;
  }

  /// What the columns store for a typed text (their own conversions: thousand separators, decimal
  /// separators, the yes/no pick list).
  std::optional<String> Convert(const String& AField, const String& AText) {
    // Only these two exact texts convert; others, such as "ano" or an empty text, give no value.
    if (AField == u"Paid") {
      if (AText == u"Ano") return String(u"True");
      if (AText == u"Ne") return String(u"False");
      return std::nullopt;
    }
    if (AField == u"Price") return FModel->FieldConvert(AField, businessui::NormalizeNumberText(AText));
    if (AField == u"ID" || AField == u"Qty") {
      String t = AText;
      // Separators go wherever they stand, before the trimming: with a comma as separator, " 1,250
      // " becomes "1250".
      std::erase(t, qrl::QRLFormatSettings::New().ThousandSeparator);
      return FModel->FieldConvert(AField, vcl::Trim(t));
    }
    // The date column reads several orders and forms of a date: a text with digits may be any date.
    if (AField == u"Due")
      return std::any_of(AText.begin(), AText.end(),
                         [](vcl::Char c) { return std::iswdigit(static_cast<wint_t>(c)) != 0; })
                 ? std::optional<String>(monkey::TGridModel::kAnyValue)
                 : std::optional<String>(u"<null>");
    return FModel->FieldConvert(AField, AText);
  }

  // Members are destroyed in reverse order, so the table outlives the data source and the model
  // that refer to it.
  TMonkeyTable FTable;
  vcl::TDataSource FSource;
  std::unique_ptr<monkey::TGridModel> FModel;
  businessui::TQvMultiGrid* FGrid = nullptr;
  vcl::TEdit* FEdit = nullptr;
};

}  // namespace

// The kind is built once, on the first call, and the reference stays valid afterwards. Its factory
// ignores its number and returns a new scene each time.
const monkey::TKind& MonkeyKind_multigrid() {
  static const monkey::TKind kind{"multigrid", "the multi-grid: two layouts, in-place editors, marked rows",
                                  [](uint64_t) { return std::make_unique<TMultiGridScene>(); }};
  return kind;
}
