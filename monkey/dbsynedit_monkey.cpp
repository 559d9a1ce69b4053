// The text editor bound to a field of the monkeys' table, with a read-only data grid below it that
// moves between the records. Even seeds bind the editor to Name (text of 12), odd seeds to Note (a
// memo of lines). After every step, besides the model of typed values (GridModel.h): the editor
// shows the current record's field whenever the record is not being edited, and while the user
// edits it the record holds what the editor shows.
#include <memory>
#include <string>

#include "GridModel.h"
#include "base/Utf.h"
#include "controls/VclDBGrids.h"
#include "scripteditor/DBSynEdit.h"

namespace {

using monkey::Integer;
using monkey::Narrow;
using monkey::String;
using monkey::TMonkeyTable;
using monkey::TSession;
using monkey::TStep;

/// The bound editor, its link readable.
class TEditor : public scriptedit::TQALSynEdit {
 public:
  using TQALSynEdit::DataLink;
  using TQALSynEdit::TQALSynEdit;
};

class TDBSynEditScene : public monkey::TScene {
 public:
  explicit TDBSynEditScene(bool ANote) : FFieldName(ANote ? u"Note" : u"Name") {
    FTable.Fill(10, true);
    FSource.SetDataSet(&FTable);
    FModel = std::make_unique<monkey::TGridModel>(FTable);
    FModel->Editor = [this] { return EditorView(); };
    // The editor writes the record while the user types; no key writes it as Enter does a cell's.
    FModel->Writes = [](const TStep&, const String&) { return false; };
    // The editor writes each change at once; leaving it writes only what was not written yet.
    FModel->WritesOnLeaving = false;
    // Enter and Tab type into the editor too.
    FModel->Types = [](const TStep& AStep) {
      return monkey::TGridModel::TypesText(AStep) ||
             (AStep.Action == monkey::TAction::Key && (AStep.Key == vcl::VK_RETURN || AStep.Key == vcl::VK_TAB));
    };
    FModel->Convert = [this](const String& AField, const String& AText) { return Stored(AField, AText); };
  }
  ~TDBSynEditScene() override {
    FreeForm();
    FModel.reset();
  }

  void Open() override {
    auto* form = NewForm();
    FEditor = new TEditor(form);
    FEditor->SetParent(form);
    FEditor->SetBounds(0, 0, 520, 200);
    FEditor->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom);
    FEditor->SetDataSource(&FSource);
    FEditor->SetDataField(FFieldName);
    FGrid = new qvcl::TQVclDBGrid(form);
    FGrid->SetParent(form);
    FGrid->SetBounds(0, 204, 520, 136);
    FGrid->SetAnchors(vcl::akLeft | vcl::akRight | vcl::akBottom);
    FGrid->SetReadOnly(true);
    FGrid->SetDataSource(&FSource);
    SetForm(form);
    form->Show();
    FEditor->SetFocus();
  }
  vcl::TControl* Target() override { return Form() ? FEditor : nullptr; }
  vcl::TWinControl* Other() override { return Form() ? FGrid : nullptr; }
  void BeforeStep(const TStep& AStep, TSession& ASession) override {
    FModel->BeforeStep(AStep, ASession);
    FQueued = FQueued || AStep.Queued;
  }

  void Check(const TStep& AStep, TSession& ASession) override {
    FModel->AfterStep(AStep, ASession);
    const bool afterQueued = std::exchange(FQueued, false);
    if (!Form() || !FTable.Active() || !FEditor->Field()) return;
    vcl::TField* field = FEditor->Field();
    const String shown = FEditor->Text();
    const vcl::TDataSetState state = FTable.State();
    if (state == vcl::dsBrowse) {
      // Not being edited: the editor shows the record's field as it is stored.
      const String fresh = Fresh(*field);
      if (shown != fresh)
        ASession.Fail("the editor does not show the record",
                      "the dataset is browsing " + RecordName() + " whose " + Narrow(FFieldName) +
                          " reads \"" + Narrow(fresh) + "\"; the editor shows \"" + Narrow(shown) + "\"");
    } else if ((state == vcl::dsEdit || state == vcl::dsInsert) && !afterQueued && FEditor->Focused() &&
               FEditor->DataLink()->Editing()) {
      // Being edited through the editor: the record holds what the editor shows, as the field
      // stores it (compared as lines: a memo not yet written back may lack its last break).
      const std::optional<String> want = Stored(FFieldName, shown);
      const String now = field->IsNull() ? String() : field->AsString();
      if (want && AsLines(*want == u"<null>" ? String() : *want) != AsLines(now))
        ASession.Fail("the record does not hold the edited text",
                      RecordName() + " is being edited: the editor shows \"" + Narrow(shown) + "\", its " +
                          Narrow(FFieldName) + " holds \"" + Narrow(now) + "\", not \"" + Narrow(*want) +
                          "\"");
    }
  }

 private:
  /// What AField holds once the editor wrote AText: a memo its lines, a text field its one value
  /// without the line's break.
  std::optional<String> Stored(const String& AField, String AText) {
    const bool memo = FTable.FieldByName(AField).IsBlob();
    if (!memo && AText.size() >= 2 && AText.compare(AText.size() - 2, 2, u"\r\n") == 0)
      AText.resize(AText.size() - 2);
    return FModel->FieldConvert(AField, AText);
  }
  /// AText as the editor's lines give it back.
  String AsLines(const String& AText) {
    FLines.SetText(AText);
    return FLines.Text();
  }
  /// What the editor shows when it loads AField: its text as the editor's lines give it back; a
  /// one-line value that ends with a break shows one more line, so that it is written back whole.
  String Fresh(vcl::TField& AField) {
    String text = AField.IsNull() ? String() : AField.AsString();
    if (!AField.IsBlob() && !text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text += u"\r\n";
    return AsLines(text);
  }
  std::string RecordName() {
    if (FTable.CurrentId() == TMonkeyTable::kNew) return "the new record";
    return "the record of ID " + Narrow(FTable.FieldByName(u"ID").AsString());
  }
  monkey::TEditorView EditorView() {
    monkey::TEditorView v;
    if (!Form() || !Form()->Visible() || !FEditor->Field()) return v;
    v.Visible = true;
    v.Focused = FEditor->Focused();
    v.Text = FEditor->Text();
    v.Field = FFieldName;
    if (!FTable.IsEmpty()) v.Fresh = Fresh(*FEditor->Field());
    return v;
  }

  const String FFieldName;
  TMonkeyTable FTable;
  vcl::TDataSource FSource;
  std::unique_ptr<monkey::TGridModel> FModel;
  TEditor* FEditor = nullptr;
  qvcl::TQVclDBGrid* FGrid = nullptr;
  /// An editor of no form, whose lines normalise a text as the bound editor's do.
  synedit::TSynEdit FLines{nullptr};
  bool FQueued = false;
};

}  // namespace

const monkey::TKind& MonkeyKind_dbsynedit() {
  static const monkey::TKind kind{
      "dbsynedit",
      "the text editor bound to a text (even seeds) or memo field (odd seeds), a read-only grid below",
      [](uint64_t ASeed) { return std::make_unique<TDBSynEditScene>(ASeed % 2 == 1); }};
  return kind;
}
