/*
 * Keeps an in-memory picture of a dataset beside a real one, so that the same steps can run on
 * both and be compared as text. The model steps change the rows, cursor, Bof, Eof, state and
 * pending record together, and those that may lose the current record settle the cursor through
 * ResyncAt. They do not check whether a step is allowed: callers ask the refusal methods first and
 * settle a pending record with ModelCheckBrowseMode. The stored variant adds a list of saved rows
 * that outlives a close and is reloaded at each opening.
 */
#include "DataSetModel.h"

#include <memory>

#include "base/Streams.h"
#include "base/Utf.h"

namespace modelcheck::datasets {

// ---- values

const std::vector<std::optional<int>>& NumValues() {
  // 0 and 3 are the numbers Accepts hides, and -4 is the one TStoredSubject refuses to delete.
  // Steps pick a value by index, so reordering the list changes what a step's argument means.
  static const std::vector<std::optional<int>> values{std::nullopt, 0, 1, 2, 3, 5, -4};
  return values;
}

const std::vector<std::optional<std::u16string>>& NameValues() {
  // Null and the empty text are separate entries. Texts that differ only in case or share a
  // beginning exercise Locate's options, and the last one, 10 characters long, is cut to kNameSize
  // when a step sets it.
  static const std::vector<std::optional<std::u16string>> values{
      std::nullopt, u"", u"a", u"A", u"b", u"ab", u"Ab", u"ba", u"bab", u"abcdefghij"};
  return values;
}

const std::vector<std::string>& MemoValues() {
  static const std::vector<std::string> values{"", "x", "blob", std::string(300, 'm')};
  return values;
}

std::string NumText(const std::optional<int>& AValue) { return AValue ? std::to_string(*AValue) : "null"; }

std::string NameText(const std::optional<std::u16string>& AValue) {
  return AValue ? "'" + vcl::StringToUtf8(*AValue) + "'" : "null";
}

std::string MemoText(const std::string& AValue) {
  if (AValue.empty()) return "null";
  if (AValue.size() <= 8) return "'" + AValue + "'";
  // The 300-byte memo prints as 300 bytes 'mmmm...', so long memos must differ in length or in
  // their first four bytes to be told apart.
  return std::to_string(AValue.size()) + " bytes '" + AValue.substr(0, 4) + "...'";
}

std::string NumCode(const std::optional<int>& AValue) {
  return AValue ? "vcl::Variant(" + std::to_string(*AValue) + ")" : "vcl::Null()";
}

std::string NameCode(const std::optional<std::u16string>& AValue) {
  return AValue ? "vcl::Variant(vcl::String(" + Literal(*AValue) + "))" : "vcl::Null()";
}

vcl::Variant NumVariant(const std::optional<int>& AValue) {
  return AValue ? vcl::Variant(*AValue) : vcl::Null();
}

vcl::Variant NameVariant(const std::optional<std::u16string>& AValue) {
  return AValue ? vcl::Variant(vcl::String(*AValue)) : vcl::Null();
}

// ---- the model

bool TDataSetSubject::Shown(long AIndex) const {
  // The range test comes first, so -1 and Rows.size() are valid arguments that simply answer
  // false.
  return AIndex >= 0 && AIndex < static_cast<long>(Rows.size()) &&
         (!Filtered || Accepts(Rows[static_cast<size_t>(AIndex)].Values));
}

long TDataSetSubject::NextShown(long AIndex) const {
  // Starting from -1 examines row 0 first, which is how FirstShown works.
  for (long i = std::max(AIndex + 1, 0L); i < static_cast<long>(Rows.size()); ++i)
    if (Shown(i)) return i;
  return -1;
}

long TDataSetSubject::PriorShown(long AIndex) const {
  // Starting from Rows.size() examines the last row first, which is how LastShown works.
  for (long i = std::min(AIndex, static_cast<long>(Rows.size())) - 1; i >= 0; --i)
    if (Shown(i)) return i;
  return -1;
}

long TDataSetSubject::IndexOfKey(long AKey) const {
  for (size_t i = 0; i < Rows.size(); ++i)
    if (Rows[i].Key == AKey) return static_cast<long>(i);
  return -1;
}

TValues TDataSetSubject::Shows() const {
  if (Editing()) return Pending;
  if (State == TState::Browse && Cur != -1) return Rows[static_cast<size_t>(Cur)].Values;
  return {};
}

void TDataSetSubject::ResyncAt(long AIndex) {
  // With the filter on and NUM values 1, 0, 2, resyncing at 1 moves to 2; with 1, 0, 3 nothing
  // follows, so the cursor falls back to 0. An index of -1 leads to the first shown row.
  Cur = Shown(AIndex) ? AIndex : NextShown(AIndex);
  if (Cur == -1) Cur = PriorShown(AIndex);
  Bof = Eof = Cur == -1;
}

void TDataSetSubject::ModelOpen() {
  // A new number makes bookmarks from earlier openings name nothing, since MarkedIndex compares
  // it.
  ++Session;
  State = TState::Browse;
  Modified = false;
  Cur = FirstShown();
  Bof = true;
  Eof = Cur == -1;
}

void TDataSetSubject::ModelClose() {
  State = TState::Inactive;
  Modified = false;
  Cur = -1;
  Bof = Eof = true;
}

void TDataSetSubject::ModelCheckBrowseMode() {
  if (!Editing()) return;
  if (Modified)
    ModelPost();
  else
    ModelCancel();
}

long TDataSetSubject::InsertPlace() const {
  if (InsertAppends) return static_cast<long>(Rows.size());
  const long at = InsertBefore == -1 ? -1 : IndexOfKey(InsertBefore);
  // A missing key puts the new record at the front, not at the end.
  return at == -1 ? 0 : at;
}

void TDataSetSubject::ModelPost() {
  if (State == TState::Edit) {
    Rows[static_cast<size_t>(Cur)].Values = Pending;
    Stored(Rows[static_cast<size_t>(Cur)]);
    State = TState::Browse;
    Modified = false;
    // The new values may be hidden by the filter: changing NUM from 1 to 3 moves the cursor off
    // this row.
    ResyncAt(Cur);
    return;
  }
  // The place is found before the insertion shifts the rows; Cur is stale afterwards until
  // ResyncAt sets it.
  const long at = InsertPlace();
  Rows.insert(Rows.begin() + at, TRow{NewKey(), Pending});
  Stored(Rows[static_cast<size_t>(at)]);
  State = TState::Browse;
  Modified = false;
  ResyncAt(at);
}

void TDataSetSubject::ModelCancel() {
  // State is overwritten next, but the kind of pending record decides where the cursor returns: to
  // the edited row, to the last shown row after an append, or to the row the insert stood before.
  const TState was = State;
  State = TState::Browse;
  Modified = false;
  if (was == TState::Edit)
    ResyncAt(Cur);
  else if (InsertAppends)
    ResyncAt(static_cast<long>(Rows.size()));
  else
    ResyncAt(InsertBefore == -1 ? -1 : IndexOfKey(InsertBefore));
}

void TDataSetSubject::ModelEdit() {
  State = TState::Edit;
  // Cur must name a row here; the Edit step appends instead when there is none.
  Pending = Rows[static_cast<size_t>(Cur)].Values;
  Modified = false;
}

void TDataSetSubject::ModelInsert(bool AAppend) {
  State = TState::Insert;
  // Where fields are never null, the blank record already starts with 0 and an empty text.
  Pending = Normalize(TValues{});
  Modified = false;
  InsertAppends = AAppend;
  if (AAppend) {
    Bof = false;
    Eof = true;
    return;
  }
  // The neighbour is remembered by key and looked up again when the insert is posted or cancelled.
  // Cur itself stays unchanged meanwhile.
  InsertBefore = Cur == -1 ? -1 : Rows[static_cast<size_t>(Cur)].Key;
  if (Cur != -1) Bof = false;
}

void TDataSetSubject::ModelDelete() {
  const long at = Cur;
  // The key must be read before the erase, because afterwards this index belongs to the following
  // row.
  const long key = Rows[static_cast<size_t>(at)].Key;
  Rows.erase(Rows.begin() + at);
  Deleted(key);
  State = TState::Browse;
  Modified = false;
  CursorAfterDelete(at);
}

void TDataSetSubject::CursorAfterDelete(long AIndex) {
  // The following row has moved into the deleted index; after deleting row 3 of 0 to 3, the cursor
  // takes row 2. Under a filter the search goes backwards first, unlike ResyncAt, and only if it
  // runs down to -1 does ResyncAt look forward from the start.
  long pos = std::min(AIndex, static_cast<long>(Rows.size()) - 1);
  if (Filtered)
    while (pos >= 0 && !Shown(pos)) --pos;
  ResyncAt(pos);
}

void TDataSetSubject::ModelFirst() {
  Cur = FirstShown();
  Bof = true;
  Eof = Cur == -1;
}

void TDataSetSubject::ModelLast() {
  Cur = LastShown();
  Eof = true;
  Bof = Cur == -1;
}

void TDataSetSubject::ModelMoveBy(int ADistance) {
  // A zero distance, or a move past an end already reached, leaves the flags as they are.
  if (!((ADistance > 0 && !Eof) || (ADistance < 0 && !Bof))) return;
  Bof = Eof = false;
  for (; ADistance > 0; --ADistance) {
    const long next = NextShown(Cur);
    if (next == -1) {
      // Eof needs a step beyond the last row. From the second of three rows, a move by 1 lands on
      // the third with Eof false; a move by 2 stays there with Eof true.
      Eof = true;
      break;
    }
    Cur = next;
  }
  for (; ADistance < 0; ++ADistance) {
    const long prior = PriorShown(Cur);
    if (prior == -1) {
      Bof = true;
      break;
    }
    Cur = prior;
  }
}

bool TDataSetSubject::LocateMatches(const TValues& ARow, int AField, int AValue,
                                    vcl::TLocateOptions AOptions) const {
  // Null equals null here, and the options play no part for numbers.
  if (AField == 0) return ARow.Num == NumValues()[static_cast<size_t>(AValue)];
  const std::optional<std::u16string>& key = NameValues()[static_cast<size_t>(AValue)];
  const std::u16string k = key.value_or(u"");
  std::u16string text = ARow.Name.value_or(u"");
  // Only the record's text is cut, never the key: ab finds abcdefgh, an empty key matches every
  // name, and a 10-character key cannot match an 8-character name.
  if ((AOptions & vcl::loPartialKey) && text.size() > k.size()) text.resize(k.size());
  if (AOptions & vcl::loCaseInsensitive) {
    auto lower = [](std::u16string AText) {
      for (char16_t& c : AText)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      return AText;
    };
    return lower(text) == lower(k);
  }
  return text == k;
}

bool TDataSetSubject::ModelLocate(int AField, int AValue, vcl::TLocateOptions AOptions) {
  if (Cur == -1) return false;
  // A match on the current record leaves Bof and Eof untouched; otherwise the search restarts at
  // the first shown row.
  if (LocateMatches(Rows[static_cast<size_t>(Cur)].Values, AField, AValue, AOptions)) return true;
  for (long i = FirstShown(); i != -1; i = NextShown(i))
    if (LocateMatches(Rows[static_cast<size_t>(i)].Values, AField, AValue, AOptions)) {
      Cur = i;
      Bof = Eof = false;
      return true;
    }
  return false;
}

std::optional<long> TDataSetSubject::ExpectedRecNo() const {
  // While inserting, where the new record will stand; without a shown record, 0 for an empty
  // dataset (else not fixed).
  if (State == TState::Insert) {
    if (InsertAppends) return static_cast<long>(Rows.size()) + 1;
    if (InsertBefore == -1) return std::nullopt;
    return IndexOfKey(InsertBefore) + 1;
  }
  if (Cur == -1) return Rows.empty() ? std::optional<long>(0) : std::nullopt;
  // Numbers start at 1 and count rows the filter hides, so Cur 1 gives 2 even when row 0 is
  // hidden.
  return Cur + 1;
}

// ---- the real side

void TDataSetSubject::Attach() {
  Source.SetDataSet(&Ds());
  Link.SetDataSource(&Source);
}

void TDataSetSubject::Detach() {
  Link.SetDataSource(nullptr);
  Source.SetDataSet(nullptr);
}

std::string TDataSetSubject::RowText(const std::string& AKey, const TValues& AValues) {
  return AKey + " NUM " + NumText(AValues.Num) + ", NAME " + NameText(AValues.Name) + ", MEMO " +
         MemoText(AValues.Memo);
}

TValues TDataSetSubject::ReadFields() {
  TValues v;
  vcl::TDataSet& d = Ds();
  // A closed dataset gives the same blank values as Shows, so both record lines agree.
  if (!d.Active()) return v;
  const vcl::TField& num = d.FieldByName(u"NUM");
  if (!num.IsNull()) v.Num = num.AsInteger();
  const vcl::TField& name = d.FieldByName(u"NAME");
  if (!name.IsNull()) v.Name = name.AsString();
  const std::u16string memo = d.FieldByName(u"MEMO").AsString();
  // Undoes the byte-by-byte widening SetMemo does, which holds for memos of plain ASCII.
  for (char16_t c : memo) v.Memo.push_back(static_cast<char>(c));
  return v;
}

std::vector<std::string> TDataSetSubject::Observe() {
  vcl::TDataSet& d = Ds();
  std::vector<std::string> lines;
  const vcl::TDataSetState s = d.State();
  const char* states[] = {"Inactive", "Browse", "Edit", "Insert"};
  const std::string state = s <= vcl::dsInsert ? std::string(states[s]) : "other " + std::to_string(s);
  lines.push_back("State: " + state);
  lines.push_back("RecordCount: " + std::to_string(d.Active() ? d.RecordCount() : 0));
  lines.push_back(std::string("Bof: ") + (d.Bof() ? "yes" : "no"));
  lines.push_back(std::string("Eof: ") + (d.Eof() ? "yes" : "no"));
  lines.push_back(std::string("Modified: ") + (d.Modified() ? "yes" : "no"));
  lines.push_back("Record: " + RowText(RealKey(), ReadFields()));
  ObserveMore(lines);
  return lines;
}

std::vector<std::string> TDataSetSubject::Expected() {
  std::vector<std::string> lines;
  // The names must follow the order of TState, whose value is the index.
  const char* states[] = {"Inactive", "Browse", "Edit", "Insert"};
  lines.push_back(std::string("State: ") + states[static_cast<int>(State)]);
  // Hidden rows are counted too, so the filter does not change this number.
  lines.push_back("RecordCount: " + std::to_string(Active() ? Rows.size() : 0));
  lines.push_back(std::string("Bof: ") + (Bof ? "yes" : "no"));
  lines.push_back(std::string("Eof: ") + (Eof ? "yes" : "no"));
  lines.push_back(std::string("Modified: ") + (Modified ? "yes" : "no"));
  // A pending insert has no key yet and prints as none with its pending values.
  const bool hasKey = (State == TState::Browse || State == TState::Edit) && Cur != -1;
  lines.push_back(
      "Record: " +
      RowText(hasKey ? "#" + std::to_string(Rows[static_cast<size_t>(Cur)].Key) : "none", Shows()));
  ExpectMore(lines);
  return lines;
}

std::vector<std::string> TDataSetSubject::Walk() {
  std::vector<std::string> rows;
  vcl::TDataSet& d = Ds();
  for (d.First(); !d.Eof(); d.Next()) {
    rows.push_back(RowText(RealKey(), ReadFields()));
    // Catches a walk that never reaches Eof: with 4 rows, the 15th record is reported. The slack
    // also covers a pending insert that First posts before the model does.
    if (rows.size() > Rows.size() + 10) Mismatch("Walk", "more records than the dataset holds");
  }
  return rows;
}

std::vector<std::string> TDataSetSubject::ExpectedWalk() const {
  std::vector<std::string> rows;
  for (long i = FirstShown(); i != -1; i = NextShown(i))
    rows.push_back(
        RowText("#" + std::to_string(Rows[static_cast<size_t>(i)].Key), Rows[static_cast<size_t>(i)].Values));
  return rows;
}

void TDataSetSubject::Finish() {
  if (Active() && !BrowseModeRefused()) {
    std::vector<std::string> walked;
    MustDo([&] { walked = Walk(); });
    // The real walk has already posted or cancelled the pending record, so the model must catch up
    // before its rows are listed.
    ModelCheckBrowseMode();
    const std::vector<std::string> expected = ExpectedWalk();
    // Running to the longer list makes a missing or extra record show up as (none).
    for (size_t i = 0; i < std::max(expected.size(), walked.size()); ++i)
      Check<std::string>("walked record " + std::to_string(i + 1),
                         i < expected.size() ? expected[i] : "(none)",
                         i < walked.size() ? walked[i] : "(none)");
  }
  MustDo([&] { Ds().Close(); });
}

// ---- a dataset saved to a store of its own

void TStoredSubject::ExpectMore(std::vector<std::string>& ALines) {
  std::string stored;
  for (const TRow& r : ModelStore) stored += RowText("#" + std::to_string(r.Key), r.Values) + "; ";
  ALines.push_back("Stored: " + stored);
}

void TStoredSubject::Stored(const TRow& ARow) {
  for (TRow& r : ModelStore)
    if (r.Key == ARow.Key) {
      r.Values = ARow.Values;
      return;
    }
  // New records join the end of the store wherever they stand in Rows. Inserting key 3 before 2
  // gives Rows 1, 3, 2 but a store of 1, 2, 3, which is the order after the next opening.
  ModelStore.push_back(ARow);
}

void TStoredSubject::Deleted(long AKey) {
  std::erase_if(ModelStore, [&](const TRow& AR) { return AR.Key == AKey; });
}

void TStoredSubject::ModelOpen() {
  // The rows must be loaded first, because the base step looks for the first shown one.
  Rows = ModelStore;
  TDataSetSubject::ModelOpen();
}

void TStoredSubject::ModelClose() {
  TDataSetSubject::ModelClose();
  Rows.clear();
}

void TStoredSubject::ModelRefresh() {
  // Reopening also raises Session, so bookmarks kept before a refresh become invalid.
  ModelClose();
  ModelOpen();
  // ModelOpen leaves Bof true; this clears it when a row is shown.
  ResyncAt(Cur);
}

bool TStoredSubject::LocateMatches(const TValues& ARow, int AField, int AValue,
                                   vcl::TLocateOptions AOptions) const {
  // A null key matches no value: the fields are never null.
  if (AField == 0)
    return NumValues()[static_cast<size_t>(AValue)] && ARow.Num == NumValues()[static_cast<size_t>(AValue)];
  // The base comparison would treat a null key as an empty text and match empty names.
  if (!NameValues()[static_cast<size_t>(AValue)]) return false;
  return TDataSetSubject::LocateMatches(ARow, AField, AValue, AOptions);
}

bool TStoredSubject::ModelLocate(int AField, int AValue, vcl::TLocateOptions AOptions) {
  if (Cur == -1) return false;
  if (LocateMatches(Rows[static_cast<size_t>(Cur)].Values, AField, AValue, AOptions)) return true;
  for (long i = FirstShown(); i != -1; i = NextShown(i))
    if (LocateMatches(Rows[static_cast<size_t>(i)].Values, AField, AValue, AOptions)) {
      Bof = i == FirstShown();
      Eof = false;
      Cur = i;
      return true;
    }
  // Unlike the base, a failed search clears both flags, even if Bof was true before.
  Bof = Eof = false;
  return false;
}

void TStoredSubject::Filter(vcl::TDataSet* ADataSet, bool& AAccept) {
  TValues v;
  // Accepts reads NUM alone, so the other fields can stay blank; sharing it with the model keeps
  // both filters alike.
  v.Num = ADataSet->FieldByName(u"NUM").AsInteger();
  AAccept = Accepts(v);
}

}  // namespace modelcheck::datasets
