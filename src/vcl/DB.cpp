/*
 * Keeps a table of records in memory, each a row of typed values with one slot per field. Opening
 * builds the field objects from the field definitions; those fields then read and write through
 * the dataset that made them, holding only their slot index. Edit and Append fill one shared
 * buffer, field setters change that buffer, and Post moves it into the record list while Cancel
 * drops it. Moving to another record first settles a pending change. The position is -1 exactly
 * when there are no records, and the code that indexes the list relies on that.
 */
#include "vcl/DB.h"

#include "vcl/FloatFormat.h"
#include "vcl/SysUtils.h"

namespace vcl {

namespace {

// How a value is stored: Int and Bool both use the Int member of TFieldValue, and each other kind
// uses the member of its own name.
enum class TKind { Text, Int, Bool, Float, Bytes };

TKind KindOf(TFieldType AType) {
  switch (AType) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
      return TKind::Int;
    case ftBoolean:
      return TKind::Bool;
    case ftFloat: case ftCurrency: case ftBCD: case ftDate: case ftTime: case ftDateTime:
    case ftTimeStamp: case ftFMTBcd:
      return TKind::Float;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftTypedBinary: case ftOraBlob:
      return TKind::Bytes;
    // Types not listed above are stored as text, so a new numeric or binary type must be added to
    // a case here.
    default:
      return TKind::Text;
  }
}

// Being noreturn lets FieldByName end in this call without a return statement.
[[noreturn]] void DatabaseError(const String& AMessage) { throw EDatabaseError(AMessage); }

}  // namespace

// A definition added while the dataset is open has no field until the next Open, which is where
// fields are built.
void TFieldDefs::Add(const String& AName, TFieldType ADataType, Integer ASize, bool ARequired) {
  fItems.push_back(TFieldDef{AName, ADataType, ASize, ARequired});
}

const TFieldDef& TFieldDefs::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return fItems[static_cast<size_t>(AIndex)];
}

// ---- TField

const TFieldValue& TField::Value() const {
  static const TFieldValue kNull;
  const TDataSet& ds = fDataSet;
  // While editing or inserting, reads come from the buffer, so a setter's result shows before
  // Post. The reference stays usable only until the buffer or the record list changes.
  if (ds.fState == dsEdit || ds.fState == dsInsert) return ds.fBuffer[static_cast<size_t>(fIndex)];
  if (ds.fCurrent < 0) return kNull;
  return ds.fRecords[static_cast<size_t>(ds.fCurrent)][static_cast<size_t>(fIndex)];
}

TFieldValue& TField::EditValue() {
  if (fDataSet.fState != dsEdit && fDataSet.fState != dsInsert)
    DatabaseError(u"Dataset not in edit or insert mode");
  // This flag makes CheckBrowseMode post the record instead of cancelling it.
  fDataSet.fModified = true;
  return fDataSet.fBuffer[static_cast<size_t>(fIndex)];
}

bool TField::IsNull() const { return Value().Null; }

String TField::AsString() const {
  const TFieldValue& v = Value();
  if (v.Null) return String();
  switch (KindOf(fDataType)) {
    case TKind::Int: return IntToStr(v.Int);
    case TKind::Bool: return v.Int ? u"True" : u"False";
    case TKind::Float: return FloatToStr(v.Float);
    // Each byte widens to one character, with no decoding: bytes C3 A9 give two characters, not
    // one.
    case TKind::Bytes: return String(v.Bytes.begin(), v.Bytes.end());
    case TKind::Text: break;
  }
  return v.Text;
}

Int64 TField::AsLargeInt() const {
  const TFieldValue& v = Value();
  if (v.Null) return 0;
  switch (KindOf(fDataType)) {
    case TKind::Int: case TKind::Bool: return v.Int;
    // The cast drops the fraction towards zero: 2.9 reads as 2 and -2.9 as -2.
    case TKind::Float: return static_cast<Int64>(v.Float);
    case TKind::Text: return StrToInt64(v.Text);
    case TKind::Bytes: break;
  }
  throw EConvertError(u"Cannot read field '" + fName + u"' as a number");
}

Integer TField::AsInteger() const { return static_cast<Integer>(AsLargeInt()); }

bool TField::AsBoolean() const {
  const TFieldValue& v = Value();
  if (v.Null) return false;
  switch (KindOf(fDataType)) {
    case TKind::Int: case TKind::Bool: return v.Int != 0;
    case TKind::Float: return v.Float != 0;
    case TKind::Text:
      // Only these two words count for a text field; a text of "1" ends in the EConvertError
      // below.
      if (SameText(v.Text, u"True")) return true;
      if (SameText(v.Text, u"False")) return false;
      break;
    case TKind::Bytes: break;
  }
  throw EConvertError(u"Cannot read field '" + fName + u"' as a Boolean");
}

double TField::AsFloat() const {
  const TFieldValue& v = Value();
  if (v.Null) return 0;
  switch (KindOf(fDataType)) {
    case TKind::Int: case TKind::Bool: return static_cast<double>(v.Int);
    case TKind::Float: return v.Float;
    case TKind::Text: {
      Extended e = 0;
      if (TryStrToFloat(v.Text, e)) return static_cast<double>(e);
      break;
    }
    case TKind::Bytes: break;
  }
  throw EConvertError(u"Cannot read field '" + fName + u"' as a number");
}

TBytes TField::AsBytes() const {
  const TFieldValue& v = Value();
  if (v.Null) return {};
  if (KindOf(fDataType) == TKind::Bytes) return v.Bytes;
  // Other kinds go through their text, two bytes a character with the low byte first: the integer
  // 12 becomes 31 00 32 00 in hex.
  const String s = AsString();
  TBytes b;
  for (char16_t c : s) { b.push_back(static_cast<uint8_t>(c)); b.push_back(static_cast<uint8_t>(c >> 8)); }
  return b;
}

void TField::SetAsString(StringView AValue) {
  TFieldValue& v = EditValue();
  // The new value is built aside and moved in at the end, so a conversion that raises leaves the
  // old value in the buffer. The other converting setters do the same.
  TFieldValue n;
  n.Null = false;
  switch (KindOf(fDataType)) {
    case TKind::Text: n.Text = String(AValue); break;
    case TKind::Int: n.Int = StrToInt64(AValue); break;
    case TKind::Bool:
      if (SameText(AValue, u"True")) n.Int = 1;
      else if (!SameText(AValue, u"False")) throw EConvertError(u"'" + String(AValue) + u"' is not a Boolean");
      break;
    case TKind::Float: {
      Extended e = 0;
      if (!TryStrToFloat(AValue, e)) throw EConvertError(u"'" + String(AValue) + u"' is not a number");
      n.Float = static_cast<double>(e);
      break;
    }
    case TKind::Bytes:
      // Only the low 8 bits of each character are kept, the reverse of AsString for characters up
      // to U+00FF.
      for (char16_t c : AValue) n.Bytes.push_back(static_cast<uint8_t>(c));
      break;
  }
  v = std::move(n);
}

void TField::SetAsLargeInt(Int64 AValue) {
  TFieldValue& v = EditValue();
  TFieldValue n;
  n.Null = false;
  switch (KindOf(fDataType)) {
    case TKind::Int: n.Int = AValue; break;
    case TKind::Bool: n.Int = AValue != 0; break;
    case TKind::Float: n.Float = static_cast<double>(AValue); break;
    case TKind::Text: n.Text = IntToStr(AValue); break;
    case TKind::Bytes: throw EConvertError(u"Cannot store a number in field '" + fName + u"'");
  }
  v = std::move(n);
}

void TField::SetAsInteger(Integer AValue) { SetAsLargeInt(AValue); }

void TField::SetAsBoolean(bool AValue) {
  // Text fields get the words that AsBoolean understands; going through SetAsLargeInt would store
  // "1" or "0", which it rejects.
  if (KindOf(fDataType) == TKind::Text) {
    SetAsString(AValue ? u"True" : u"False");
    return;
  }
  SetAsLargeInt(AValue ? 1 : 0);
}

void TField::SetAsFloat(double AValue) {
  TFieldValue& v = EditValue();
  TFieldValue n;
  n.Null = false;
  switch (KindOf(fDataType)) {
    case TKind::Float: n.Float = AValue; break;
    case TKind::Int: n.Int = static_cast<Int64>(AValue); break;
    case TKind::Bool: n.Int = AValue != 0; break;
    case TKind::Text: n.Text = FloatToStr(AValue); break;
    case TKind::Bytes: throw EConvertError(u"Cannot store a number in field '" + fName + u"'");
  }
  v = std::move(n);
}

void TField::SetAsBytes(const TBytes& AValue) {
  TFieldValue& v = EditValue();
  TFieldValue n;
  n.Null = false;
  if (KindOf(fDataType) == TKind::Bytes) {
    n.Bytes = AValue;
  } else if (KindOf(fDataType) == TKind::Text) {
    // Takes byte pairs, low byte first, matching AsBytes. A last byte without a partner is not
    // stored: 5 bytes give 2 characters.
    for (size_t i = 0; i + 1 < AValue.size(); i += 2)
      n.Text.push_back(static_cast<char16_t>(AValue[i] | (AValue[i + 1] << 8)));
  } else {
    throw EConvertError(u"Cannot store bytes in field '" + fName + u"'");
  }
  v = std::move(n);
}

void TField::Clear() { EditValue() = TFieldValue(); }

// ---- TDataSet

void TDataSet::CheckActive() const {
  if (fState == dsInactive) DatabaseError(u"Cannot perform this operation on a closed dataset");
}

// Leaves the dataset in browse state or raises. The moves, SetRecNo and Append call it first, so
// each may add a record and shift the position before doing its own work.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  // A pending change is posted; a record nobody wrote to is dropped.
  if (fState == dsEdit || fState == dsInsert) {
    if (fModified) Post();
    else Cancel();
  }
}

void TDataSet::Open() {
  if (Active()) return;
  // Fields are gathered in a local list, so a bad or duplicate definition raises with the dataset
  // still closed.
  std::vector<std::unique_ptr<TField>> fields;
  for (Integer i = 0; i < fFieldDefs.Count(); ++i) {
    const TFieldDef& d = fFieldDefs.Items(i);
    // This relies on ftWideMemo being the last accepted value in the order of TFieldType.
    if (d.DataType == ftUnknown || d.DataType > ftWideMemo)
      DatabaseError(u"Field '" + d.Name + u"' is of an unknown type");
    for (const auto& f : fields)
      if (SameText(f->FieldName(), d.Name)) DatabaseError(u"Duplicate field name '" + d.Name + u"'");
    fields.push_back(std::make_unique<TField>(*this, i, d));
  }
  fFields = std::move(fields);
  fRecords.clear();
  fBuffer.clear();
  // The state must be set before First, whose CheckActive raises on a closed dataset.
  fState = dsBrowse;
  First();
}

// Discards the records and any pending change without posting. The field objects are destroyed
// too, so references obtained from Fields or FieldByName must not be used afterwards.
void TDataSet::Close() {
  fFields.clear();
  fRecords.clear();
  fBuffer.clear();
  fCurrent = -1;
  fState = dsInactive;
  fEof = fBof = true;
}

TField& TDataSet::Fields(Integer AIndex) {
  if (AIndex < 0 || AIndex >= FieldCount()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return *fFields[static_cast<size_t>(AIndex)];
}

TField& TDataSet::FieldByName(StringView AName) {
  for (auto& f : fFields)
    if (SameText(f->FieldName(), AName)) return *f;
  DatabaseError(u"Field '" + String(AName) + u"' not found");
}

Integer TDataSet::RecNo() const {
  // A record being inserted has no number until Post puts it in the list, hence 0.
  if (fState == dsInsert || fCurrent < 0) return 0;
  return fCurrent + 1;
}

void TDataSet::SetRecNo(Integer ARecNo) {
  // Settling comes before the range check, so a just posted record counts: with 3 records and a
  // modified insert pending, SetRecNo(4) succeeds.
  CheckBrowseMode();
  if (ARecNo < 1 || ARecNo > RecordCount()) DatabaseError(u"Record not found");
  fCurrent = ARecNo - 1;
  fEof = fBof = false;
}

void TDataSet::First() {
  CheckBrowseMode();
  fCurrent = fRecords.empty() ? -1 : 0;
  fBof = true;
  fEof = fRecords.empty();
}

void TDataSet::Last() {
  CheckBrowseMode();
  fCurrent = static_cast<Integer>(fRecords.size()) - 1;
  fEof = true;
  fBof = fRecords.empty();
}

void TDataSet::Next() {
  CheckBrowseMode();
  fBof = false;
  // Stepping onto the last record does not set fEof; only a further Next does, and the position
  // then stays. With 2 records, the first Next after First reaches index 1 and the second sets
  // fEof, so a loop until the end visits both.
  if (fCurrent + 1 < RecordCount()) ++fCurrent;
  else fEof = true;
}

void TDataSet::Prior() {
  CheckBrowseMode();
  fEof = false;
  // Mirrors Next: fBof is set by a Prior tried on the first record, not by arriving there.
  if (fCurrent > 0) --fCurrent;
  else fBof = true;
}

void TDataSet::Edit() {
  CheckActive();
  if (fState == dsEdit || fState == dsInsert) return;
  // With no record to copy, fCurrent is -1 and cannot index the list, so editing turns into
  // inserting.
  if (fRecords.empty()) {
    Append();
    return;
  }
  // The record is copied, so the stored one stays untouched until Post and Cancel needs only to
  // drop the copy.
  fBuffer = fRecords[static_cast<size_t>(fCurrent)];
  fModified = false;
  fState = dsEdit;
}

void TDataSet::Append() {
  CheckBrowseMode();
  // Every slot starts as null. fCurrent keeps its value, so Cancel returns to the record that was
  // current before.
  fBuffer.assign(fFields.size(), TFieldValue());
  fModified = false;
  fState = dsInsert;
}

void TDataSet::Post() {
  CheckActive();
  if (fState == dsInsert) {
    // Inserted records go to the end of the list and become current, wherever the position was
    // before.
    fRecords.push_back(std::move(fBuffer));
    fCurrent = RecordCount() - 1;
  } else if (fState == dsEdit) {
    fRecords[static_cast<size_t>(fCurrent)] = std::move(fBuffer);
  } else {
    return;
  }
  fBuffer.clear();
  fState = dsBrowse;
  fEof = fBof = false;
}

void TDataSet::Cancel() {
  CheckActive();
  if (fState != dsEdit && fState != dsInsert) return;
  fBuffer.clear();
  fState = dsBrowse;
  if (fCurrent >= RecordCount()) fCurrent = RecordCount() - 1;
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting during an insert only abandons the new record; no stored record is removed.
  if (fState == dsInsert) {
    Cancel();
    return;
  }
  // Unposted changes are dropped first, then the stored record itself is erased.
  if (fState == dsEdit) Cancel();
  if (fRecords.empty()) DatabaseError(u"Cannot perform this operation on an empty dataset");
  fRecords.erase(fRecords.begin() + fCurrent);
  // The record after the erased one takes its index and becomes current. Erasing the last of 3
  // (index 2) leaves 2 records and moves the position to 1; erasing the only one gives -1.
  if (fCurrent >= RecordCount()) fCurrent = RecordCount() - 1;
  fEof = fRecords.empty();
  fBof = fRecords.empty();
}

}  // namespace vcl
