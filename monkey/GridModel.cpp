// The grids' table and the model of what the user typed.
#include "GridModel.h"

#include <algorithm>
#include <cstring>

#include "base/DateUtils.h"
#include "base/SysUtils.h"
#include "base/Utf.h"

namespace monkey {

namespace {

// Checks that a record holds only values the user could have typed, and that typed text reaches
// its field. The table keeps a copy of each posted row and announces posts, deletes and cancels
// through callbacks, which the model hooks for its lifetime. Around the steps of a session,
// BeforeStep notes the editor and the field's value, and AfterStep compares them with the outcome.
// Both sample the editor's texts into FSeen, keyed by record and field, and a changed value must
// be the conversion of one of those texts. Records edited by queued input are exempt, since their
// texts were not observed.
const String kNull = u"<null>";

}  // namespace

// ---- the table --------------------------------------------------------------------------------

TMonkeyTable::TMonkeyTable() : cmpl::TRxMemoryData(nullptr) {}

// Defines the fields, which must be done before Open, and posts ACount predictable rows. Row 1 is
// Adam, quantity 3, price 12.5, due 2 December, unpaid; row 11 is Adam again. With a count of 0
// the table is open but empty, which is how FieldConvert uses it.
void TMonkeyTable::Fill(Integer ACount, bool AWithNote) {
  FWithNote = AWithNote;
  FieldDefs().Add(u"ID", vcl::ftInteger);
  FieldDefs().Add(u"Name", vcl::ftString, 12);
  FieldDefs().Add(u"Qty", vcl::ftInteger);
  FieldDefs().Add(u"Price", vcl::ftFloat);
  FieldDefs().Add(u"Due", vcl::ftDate);
  FieldDefs().Add(u"Paid", vcl::ftBoolean);
  if (AWithNote) FieldDefs().Add(u"Note", vcl::ftWideMemo);
  Open();
  static const char16_t* const kNames[] = {u"Adam",      u"Božena", u"Cyril", u"Dana", u"Emil",
                                           u"Františka", u"Gustav", u"Hana",  u"Ivo",  u"Jana"};
  for (Integer i = 1; i <= ACount; ++i) {
    Append();
    FieldByName(u"ID").SetAsInteger(i);
    FieldByName(u"Name").SetAsString(kNames[(i - 1) % 10]);
    FieldByName(u"Qty").SetAsInteger(i * 3);
    FieldByName(u"Price").SetAsFloat(i * 12.5);
    // The remainder keeps the day within 1 to 28: record 27 is due on the 28th and record 28 on
    // the 1st.
    FieldByName(u"Due").SetAsDateTime(vcl::EncodeDate(2026, 12, static_cast<vcl::Word>(i % 28 + 1)));
    FieldByName(u"Paid").SetAsBoolean(i % 3 == 0);
    if (AWithNote && i % 2 == 1)
      FieldByName(u"Note").SetAsString(u"řádek " + vcl::IntToStr(i) + u"\r\ndruhý\r\n");
    Post();
  }
  First();
}

// A record being inserted answers kNew whatever its later id will be, so its texts are collected
// under kNew until it is posted. Otherwise the id is the four bytes of the bookmark; a bookmark of
// another size gives kNone.
Integer TMonkeyTable::CurrentId() {
  if (!Active()) return kNone;
  if (State() == vcl::dsInsert) return kNew;
  if (IsEmpty()) return kNone;
  const vcl::TBookmark b = GetBookmark();
  if (b.size() != 4) return kNone;
  Integer id = 0;
  std::memcpy(&id, b.data(), 4);
  return id;
}

// Null fields are given the marker text of kNull, so that a null and an empty string compare as
// different values.
TMonkeyTable::TRow TMonkeyTable::CurrentRow() {
  TRow row;
  if (!Active()) return row;
  for (vcl::TField* f : FieldList()) row[f->FieldName()] = f->IsNull() ? kNull : f->AsString();
  return row;
}

// The state and the row are taken before the inherited post, so they describe the record as it was
// edited. The id is read only afterwards, from the position the post leaves. FStored is updated
// before the callback runs.
void TMonkeyTable::InternalPost() {
  const bool inserting = State() == vcl::dsInsert;
  const TRow row = CurrentRow();
  cmpl::TRxMemoryData::InternalPost();
  const Integer id = IdAt(RecordPos());
  FStored[id] = row;
  if (OnPosted) OnPosted(id, row, inserting);
}

void TMonkeyTable::InternalAddRecord(vcl::TRecordBuffer ABuffer, bool AAppend) {
  cmpl::TRxMemoryData::InternalAddRecord(ABuffer, AAppend);
  // Records added whole (AppendRecord, InsertRecord) are not what a grid does; they are stored as
  // they read once the cursor is on them.
  FStored[IdAt(RecordPos())] = TRow{};
}

void TMonkeyTable::InternalDelete() {
  // The id has to be read before the inherited delete, after which the position no longer stands
  // for the deleted record. A position outside the table gives kNone, and the callback still runs.
  const Integer id = RecordPos() >= 0 && RecordPos() < RecordCount() ? IdAt(RecordPos()) : kNone;
  cmpl::TRxMemoryData::InternalDelete();
  FStored.erase(id);
  if (OnDeleted) OnDeleted(id);
}

void TMonkeyTable::InternalCancel() {
  cmpl::TRxMemoryData::InternalCancel();
  if (OnCancelled) OnCancelled();
}

// ---- the model --------------------------------------------------------------------------------

TGridModel::TGridModel(TMonkeyTable& ATable) : FTable(ATable) {
  // Rows already stored become the baseline, so the table should be filled before the model is
  // made.
  FExpected = FTable.Stored();
  FTable.OnPosted = [this](Integer AId, const TMonkeyTable::TRow& ARow, bool AInserted) {
    Posted(AId, ARow, AInserted);
  };
  FTable.OnDeleted = [this](Integer AId) {
    FExpected.erase(AId);
    for (auto it = FSeen.begin(); it != FSeen.end();)
      it = it->first.first == AId ? FSeen.erase(it) : std::next(it);
  };
  // A cancel throws the typing away, so the sampled texts and the blind mark go with it. The flag
  // tells AfterStep not to demand that the editor's text was written.
  FTable.OnCancelled = [this] {
    FSeen.clear();
    FCancelledThisStep = true;
    FBlindRecord = TMonkeyTable::kNone;
  };
}

// The callbacks capture this model, so they are cleared here, or a later post would call into a
// destroyed object. The table must therefore outlive the model.
TGridModel::~TGridModel() {
  FTable.OnPosted = nullptr;
  FTable.OnDeleted = nullptr;
  FTable.OnCancelled = nullptr;
}

// Lets a real field do the conversion, in a private table with the same fields, so the tested
// table is not touched. The scratch record stays in insert state and is not posted; only the field
// just set is read back. No value means that the conversion raised.
std::optional<String> TGridModel::FieldConvert(const String& AField, const String& AText) {
  if (!FScratch) {
    FScratch = std::make_unique<TMonkeyTable>();
    FScratch->Fill(0, FTable.WithNote());
  }
  try {
    if (FScratch->State() != vcl::dsInsert) FScratch->Insert();
    vcl::TField& f = FScratch->FieldByName(AField);
    f.SetTextValue(AText);
    return f.IsNull() ? kNull : f.AsString();
  } catch (const vcl::Exception&) {
    return std::nullopt;
  }
}

std::optional<String> TGridModel::Converted(const String& AField, const String& AText) {
  return Convert ? Convert(AField, AText) : FieldConvert(AField, AText);
}

// Remembers the text the visible editor shows for the current record and field. Texts accumulate,
// so a value typed earlier in the same edit still counts as typed after the editor has moved on.
void TGridModel::Sample() {
  if (!Editor) return;
  const TEditorView v = Editor();
  const Integer rec = FTable.CurrentId();
  if (v.Visible && !v.Field.empty() && rec != TMonkeyTable::kNone) FSeen[{rec, v.Field}].insert(v.Text);
}

std::string TGridModel::SeenText(Integer ARecord, const String& AField) {
  std::string out;
  const auto it = FSeen.find({ARecord, AField});
  if (it == FSeen.end()) return "none";
  for (const String& t : it->second) out += (out.empty() ? "\"" : ", \"") + Narrow(t) + "\"";
  return out;
}

std::string TGridModel::RecordName(Integer ARecord) {
  if (ARecord == TMonkeyTable::kNew) return "the new record";
  const auto it = FExpected.find(ARecord);
  if (it == FExpected.end() || !it->second.count(u"ID")) return "a record";
  return "the record of ID " + Narrow(it->second.at(u"ID"));
}

// Runs inside the table's post, possibly in the middle of a step, so it samples first to catch the
// text shown at that moment. Each field that differs from the expected row needs a sampled text
// that converts to it. If quantity goes from 3 to 45, a sampled "45" explains it, while "4" alone
// gets it reported.
void TGridModel::Posted(Integer AId, const TMonkeyTable::TRow& ARow, bool AInserted) {
  Sample();
  // Texts of an inserted record were sampled under kNew, before it had an id, so they are looked
  // up under that key although the row is stored under AId.
  const Integer key = AInserted ? TMonkeyTable::kNew : AId;
  const auto was = FExpected.find(AId);
  const bool blind = FBlind || FBlindRecord == key;
  // The exemption covers one post; the next edit of the record is checked again.
  if (FBlindRecord == key) FBlindRecord = TMonkeyTable::kNone;
  if (FSession && !blind && (AInserted || was != FExpected.end())) {
    for (const auto& [field, value] : ARow) {
      const String before = AInserted ? kNull : was->second.count(field) ? was->second.at(field) : kNull;
      if (value == before) continue;
      bool typed = false;
      if (const auto it = FSeen.find({key, field}); it != FSeen.end())
        for (const String& t : it->second)
          if (const auto c = Converted(field, t); c == value || c == kAnyValue) typed = true;
      if (!typed)
        FSession->Report("a value the user never typed was stored",
                         (AInserted ? "a new record" : "the record of ID " + Narrow(was->second[u"ID"])) +
                             ": field " + Narrow(field) + " was stored as \"" + Narrow(value) +
                             "\" (it held \"" + Narrow(before) +
                             "\"); the texts its cell's editor showed: " + SeenText(key, field));
    }
  }
  // The stored row becomes the new baseline even when it was reported, so one wrong value is not
  // reported again at the next post.
  FExpected[AId] = ARow;
  for (auto it = FSeen.begin(); it != FSeen.end();)
    it = it->first.first == key ? FSeen.erase(it) : std::next(it);
  if (AInserted) FLastInserted = AId;
}

// Modifiers are not looked at, so A, C and V count with or without Ctrl. Counting too many keys
// only makes a queued stretch blind and skips checks.
bool TGridModel::TypesText(const TStep& AStep) {
  static const vcl::Word kTextKeys[] = {vcl::VK_BACK, vcl::VK_DELETE, vcl::VK_SPACE, vcl::VK_INSERT, 'A', 'C',
                                        'V'};
  return AStep.Action == TAction::Type ||
         (AStep.Action == TAction::Key &&
          std::find(std::begin(kTextKeys), std::end(kTextKeys), AStep.Key) != std::end(kTextKeys));
}

void TGridModel::BeforeStep(const TStep& AStep, TSession& ASession) {
  FSession = &ASession;
  // Input left queued is delivered with the next step that is not: what it types is never seen in
  // the editor. A stretch of such steps that types (text, or a key that changes or pastes text) is
  // blind: the record it edits may hold anything the keys could have typed.
  const bool typing = Types ? Types(AStep) : TypesText(AStep);
  if (typing && (AStep.Queued || FInStretch)) FBlind = true;
  // Taken before FInStretch is set, so a lone step and the first queued step both take the
  // snapshot below, while later steps keep it. For queued text, queued Enter and then an unqueued
  // key, the snapshot predates the text. The stretch lasts until AfterStep clears the flag.
  const bool starts = !FInStretch;
  if (AStep.Queued) FInStretch = true;
  if (!starts) return;  // the editor as it was when the stretch began
  FBefore = Editor ? Editor() : TEditorView{};
  FBeforeRecord = FTable.CurrentId();
  FBeforeValue.clear();
  if (FBefore.Visible && FTable.Active()) {
    const TMonkeyTable::TRow row = FTable.CurrentRow();
    if (const auto it = row.find(FBefore.Field); it != row.end()) FBeforeValue = it->second;
  }
  FLastInserted = TMonkeyTable::kNone;
  FCancelledThisStep = false;
  Sample();
}

void TGridModel::AfterStep(const TStep& AStep, TSession& ASession) {
  FSession = &ASession;
  FInStretch = false;
  const TEditorView after = Editor ? Editor() : TEditorView{};
  const Integer at = FTable.CurrentId();
  if (FBlind) {
    FBlind = false;
    // A blind edit still open stays exempt until its post or cancel; if nothing is being edited,
    // there is no record to exempt.
    FBlindRecord = FTable.Active() && (FTable.State() == vcl::dsEdit || FTable.State() == vcl::dsInsert)
                       ? at
                       : TMonkeyTable::kNone;
    FSeen.clear();
    Sample();
    return;
  }
  // Enter (or the kind's writing key) puts the editor's text into its field, and so does leaving
  // the cell for another one (not with Escape, which takes the typing back).
  const bool writes = Writes
                          ? Writes(AStep, FBefore.Text)
                          : AStep.Action == TAction::Key && AStep.Key == vcl::VK_RETURN && AStep.Shift == 0;
  // Both editors must be visible: an editor that merely closed or opened did not move between
  // cells.
  const bool moved =
      FBefore.Visible && after.Visible && (at != FBeforeRecord || after.Field != FBefore.Field);
  const bool escape = AStep.Action == TAction::Key && AStep.Key == vcl::VK_ESCAPE;
  if (FBefore.Visible && FBefore.Focused && (writes || (moved && !escape && WritesOnLeaving)) &&
      !ASession.RefusedThisStep() &&
      !FCancelledThisStep && !FBefore.Field.empty() && FBeforeRecord != TMonkeyTable::kNone) {
    // Nothing is demanded when the field refuses the text, when any value is acceptable, or when
    // the text converts to what the field already held.
    const std::optional<String> want = Converted(FBefore.Field, FBefore.Text);
    if (want && *want != kAnyValue && *want != FBeforeValue) {
      std::optional<String> now;
      if (FTable.Active() && FTable.CurrentId() == FBeforeRecord) {
        now = FTable.CurrentRow()[FBefore.Field];
      } else {
        // Once the cursor has left, the value is read from the row that Posted recorded. A new
        // record is found there under the id it was given; if it was not posted or has been
        // deleted, now stays empty and the check is skipped.
        const Integer id = FBeforeRecord == TMonkeyTable::kNew ? FLastInserted : FBeforeRecord;
        if (const auto it = FExpected.find(id); it != FExpected.end()) now = it->second[FBefore.Field];
      }
      // An empty editor over a null field shows what the field shows: nothing is owed to it.
      const bool emptyOverNull = FBefore.Text.empty() && now && *now == kNull;
      if (now && *now != *want && !emptyOverNull)
        ASession.Fail("typed text not written",
                      "the editor showed \"" + Narrow(FBefore.Text) + "\" in field " + Narrow(FBefore.Field) +
                          " of " +
                          (FBeforeRecord == TMonkeyTable::kNew ? std::string("a new record")
                                                               : RecordName(FBeforeRecord)) +
                          (writes ? "" : " and went to another cell") + "; the field holds \"" +
                          Narrow(*now) + "\", not \"" + Narrow(*want) + "\"");
    }
  }
  // An editor that moved to another cell during the step shows that cell's text: the text typed
  // into the cell it left is not carried along.
  if (AStep.Action != TAction::Type) {
    const TEditorView& v = after;
    if (moved && v.Text != v.Fresh)
      ASession.Fail("the editor moved with another cell's text",
                    "the editor went from field " + Narrow(FBefore.Field) + " of " +
                        RecordName(FBeforeRecord) + " (showing \"" + Narrow(FBefore.Text) + "\") to field " +
                        Narrow(v.Field) + " of " + RecordName(at) + " and shows \"" + Narrow(v.Text) +
                        "\", not that cell's \"" + Narrow(v.Fresh) + "\"");
  }
  // Texts of other records' cells are stale once the cursor left them.
  const Integer rec = at;
  for (auto it = FSeen.begin(); it != FSeen.end();)
    it = it->first.first != rec ? FSeen.erase(it) : std::next(it);
  // Sampling comes before the check below, or text typed in this very step would be missing and
  // its value reported.
  Sample();
  // A record being edited holds only what the user typed into it.
  if (FTable.Active() && (FTable.State() == vcl::dsEdit || FTable.State() == vcl::dsInsert) &&
      rec != FBlindRecord) {
    // The same rule as in Posted, applied while the edit is still open, so a wrong value is
    // noticed at the step that caused it rather than at the post.
    const TMonkeyTable::TRow row = FTable.CurrentRow();
    const auto was = FExpected.find(rec);
    if (rec == TMonkeyTable::kNew || was != FExpected.end()) {
      for (const auto& [field, value] : row) {
        const String before = rec == TMonkeyTable::kNew  ? kNull
                              : was->second.count(field) ? was->second.at(field)
                                                         : kNull;
        if (value == before) continue;
        bool typed = false;
        if (const auto it = FSeen.find({rec, field}); it != FSeen.end())
          for (const String& t : it->second)
            if (const auto c = Converted(field, t); c == value || c == kAnyValue) typed = true;
        if (!typed)
          ASession.Fail("a value the user never typed is in the record",
                        (rec == TMonkeyTable::kNew ? std::string("the new record") : RecordName(rec)) +
                            ": field " + Narrow(field) + " holds \"" + Narrow(value) + "\" (it held \"" +
                            Narrow(before) +
                            "\"); the texts its cell's editor showed: " + SeenText(rec, field));
      }
    }
  }
}

}  // namespace monkey
