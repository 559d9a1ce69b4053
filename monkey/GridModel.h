// What the grids' scenes share: a small in-memory table of fields of several types whose posts,
// deletes and cancels are heard, and the model of what the user typed: a value the table stores
// must be one the user had in the cell's editor over that record and field (as the field converts
// it), and text in a cell's editor when Enter is pressed is what the field holds afterwards.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <utility>

#include "Monkey.h"
#include "memdata/RxMemDS.h"

namespace monkey {

/// Fields ID (integer), Name (text of 12), Qty (integer), Price (float), Due (date), Paid (yes/no)
/// and, where asked for, Note (a memo of lines); ten records at first. Every stored record is kept as text
/// (AsString, "<null>" for null) by its id, the number in its bookmark.
class TMonkeyTable : public cmpl::TRxMemoryData {
 public:
  using TRow = std::map<String, String>;
  /// A record being inserted has no id yet; an empty table has no current record.
  static constexpr Integer kNew = -1, kNone = 0;

  TMonkeyTable();
  /// Defines the fields (Note too with AWithNote), opens the table and appends ACount records.
  void Fill(Integer ACount, bool AWithNote = false);
  bool WithNote() const noexcept { return FWithNote; }
  /// The current record's id (kNew while inserting, kNone when there is none).
  Integer CurrentId();
  /// The fields of the current record (of the record being edited or inserted).
  TRow CurrentRow();
  /// The stored records by id.
  const std::map<Integer, TRow>& Stored() const noexcept { return FStored; }

  /// Heard on every post (the id the record got or had, its fields, whether it was new), every
  /// delete and every cancel of an edit or insert.
  std::function<void(Integer AId, const TRow& ARow, bool AInserted)> OnPosted;
  std::function<void(Integer AId)> OnDeleted;
  std::function<void()> OnCancelled;

 protected:
  void InternalPost() override;
  void InternalAddRecord(vcl::TRecordBuffer ABuffer, bool AAppend) override;
  void InternalDelete() override;
  void InternalCancel() override;

 private:
  Integer IdAt(Integer APos) { return Record(APos).Id; }
  std::map<Integer, TRow> FStored;
  bool FWithNote = false;
};

/// What the user sees of a grid's cell editor: shown or not, whether keys go to it (it or its grid
/// has the focus), its text, the field of the current record it edits, and the text the editor
/// shows when it is filled for that cell.
struct TEditorView {
  bool Visible = false;
  bool Focused = false;
  String Text;
  String Field;
  String Fresh;
};

/// The model of typed values of one grid over a TMonkeyTable (see the top of this file).
class TGridModel {
 public:
  static inline const String kAnyValue = u"<any>";
  explicit TGridModel(TMonkeyTable& ATable);
  ~TGridModel();
  /// The scene's reading of its editor.
  std::function<TEditorView()> Editor;
  /// The text AField holds after the grid wrote AText into it; nullopt when the field refuses it,
  /// kAnyValue when the model cannot tell (any value counts as typed). Unset: the field's own text
  /// conversion.
  std::function<std::optional<String>(const String& AField, const String& AText)> Convert;
  /// Whether the step writes the editor's text into its field (Enter without modifiers unless set).
  std::function<bool(const TStep& AStep, const String& AText)> Writes;
  /// Whether the step may change the editor's text (unset: typed text, and Backspace, Delete, Space,
  /// Insert, A, C and V).
  std::function<bool(const TStep& AStep)> Types;
  /// Whether leaving the cell for another one writes the editor's text (a cell's editor does; an
  /// editor that writes as the user types need not).
  bool WritesOnLeaving = true;
  static bool TypesText(const TStep& AStep);

  /// To be called from the scene's BeforeStep and Check.
  void BeforeStep(const TStep& AStep, TSession& ASession);
  void AfterStep(const TStep& AStep, TSession& ASession);
  /// The text the field's own conversion makes of AText (nullopt: refused).
  std::optional<String> FieldConvert(const String& AField, const String& AText);

 private:
  void Sample();
  std::optional<String> Converted(const String& AField, const String& AText);
  void Posted(Integer AId, const TMonkeyTable::TRow& ARow, bool AInserted);
  std::string SeenText(Integer ARecord, const String& AField);
  /// "the record of ID 3" (by the ID it was stored with), "the new record".
  std::string RecordName(Integer ARecord);

  TMonkeyTable& FTable;
  TSession* FSession = nullptr;
  /// The stored records as the user made them.
  std::map<Integer, TMonkeyTable::TRow> FExpected;
  /// The texts the editor showed over (record, field) since the record was last posted or cancelled.
  std::map<std::pair<Integer, String>, std::set<String>> FSeen;
  /// The editor before the step, and the record it was over.
  TEditorView FBefore;
  Integer FBeforeRecord = TMonkeyTable::kNone;
  String FBeforeValue;
  Integer FLastInserted = TMonkeyTable::kNone;
  bool FCancelledThisStep = false;
  /// Input left queued is pending; a stretch of it types unseen; the record it edits.
  bool FInStretch = false;
  bool FBlind = false;
  Integer FBlindRecord = TMonkeyTable::kNone;
  std::unique_ptr<TMonkeyTable> FScratch;
};

}  // namespace monkey
