/*
 * Moves dataset field values between the native bytes of a record and the types callers use: text,
 * numbers, dates, byte arrays and variants. A typed read goes from a GetAs method through GetData
 * to the dataset, or to the pending value while OnValidate runs; a typed write checks and encodes
 * its value before SetData passes it on. The accessors of TField itself raise an error or forward
 * to another accessor, so a subclass supports the conversions it overrides. Blob fields read and
 * write their bytes through streams from the dataset. Field lists hold plain pointers, which the
 * field destructors take out again.
 */
#include "datasets/DBFields.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <exception>

#include "base/ComponentWatch.h"
#include "base/Currency.h"
#include "base/DateUtils.h"
#include "base/FloatFormat.h"
#include "base/FormatSettings.h"
#include "base/Guid.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "datasets/DB.h"

namespace vcl {

// Never returns. Callers rely on that: AccessError and InvalidValue end here, and the getters
// built on them have no return statement. A named component is put in front of the message, as in
// "Orders: Field 'X' not found".
void DatabaseError(const String& AMessage, const TComponent* AComponent) {
  if (AComponent && !AComponent->Name().empty()) throw EDatabaseError(AComponent->Name() + u": " + AMessage);
  throw EDatabaseError(AMessage);
}

// The types listed here are the ones for which CreateFieldOfType makes a TBlobField or a
// descendant of it; a new blob type has to be added in both places.
bool IsBlobFieldType(TFieldType AType) noexcept {
  switch (AType) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo:
      return true;
    default:
      return false;
  }
}

namespace {

// Copies the bytes out instead of casting the pointer, so alignment and aliasing do not matter.
// The buffer must hold at least sizeof(T) bytes; nothing here checks it.
template <class T>
T Load(const std::vector<Byte>& ABuffer) {
  T v;
  std::memcpy(&v, ABuffer.data(), sizeof v);
  return v;
}

// The native bytes of a number, in the machine's own byte order. Callers pass Bytes(x).data()
// straight to SetData: the temporary vector lives until that whole expression ends, so the pointer
// must not be kept longer.
template <class T>
std::vector<Byte> Bytes(T AValue) {
  std::vector<Byte> b(sizeof AValue);
  std::memcpy(b.data(), &AValue, sizeof AValue);
  return b;
}

// Reads at Extended precision and rounds to double once, at the end. Text that does not parse
// raises an error; it never turns into 0.
double ParseFloat(const String& AText) {
  Extended e = 0;
  if (!TryStrToFloat(AText, e)) throw EConvertError(u"'" + AText + u"' is not a valid floating point value");
  return static_cast<double>(e);
}

// Native date and time values: day 1 is 0001-01-01; a TDateTime's day 0 is day DateDelta.
struct TStamp {
  Int64 Day = 0;
  // Milliseconds since midnight, kept below MSecsPerDay by the carry in ToStamp.
  Int64 MSec = 0;
};

// The fraction of a TDateTime counts forward within its day even when the day is negative, hence
// the fabs: -1.25 is day -1 at 6:00, which gives Day = DateDelta - 1 and MSec = 21,600,000.
TStamp ToStamp(TDateTime AValue) {
  TStamp s;
  double day = std::trunc(AValue);
  Int64 ms = std::llround(std::fabs(AValue - day) * MSecsPerDay);
  // Rounding can fill up the day: 1.999999999 leaves 86,399,999.9 ms, which rounds to 86,400,000.
  // It is carried to day 2 at 0 ms, so that MSec stays a valid time of day.
  if (ms >= MSecsPerDay) {
    ms -= MSecsPerDay;
    day += AValue < 0 ? -1 : 1;
  }
  s.Day = static_cast<Int64>(day) + DateDelta;
  s.MSec = ms;
  return s;
}

// The way back from ToStamp. For a negative day the fraction is subtracted, since it has to point
// away from zero: day DateDelta - 1 with 21,600,000 ms gives -1 - 0.25 = -1.25.
TDateTime FromStamp(Int64 ADay, Int64 AMSec) {
  const double day = static_cast<double>(ADay - DateDelta);
  const double frac = static_cast<double>(AMSec) / MSecsPerDay;
  return day >= 0 ? day + frac : day - frac;
}

}  // namespace

// ---- TField

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

// The base class takes every character; the numeric classes below narrow this to what NumberChar
// accepts.
bool TField::IsValidChar(Char) const { return true; }

namespace {
/// A character of a typed number: a digit or a sign, and with AFraction the decimal separator and
/// the exponent's E or e.
bool NumberChar(Char AChar, bool AFraction) {
  // Judges one character without its position, so "1-2" passes here; the text as a whole is
  // checked when it is converted.
  if ((AChar >= u'0' && AChar <= u'9') || AChar == u'+' || AChar == u'-') return true;
  return AFraction && (AChar == FormatSettings().DecimalSeparator || AChar == u'E' || AChar == u'e');
}
}  // namespace

bool TIntegerField::IsValidChar(Char AChar) const { return NumberChar(AChar, false); }

bool TFloatField::IsValidChar(Char AChar) const { return NumberChar(AChar, true); }

bool TBCDField::IsValidChar(Char AChar) const { return NumberChar(AChar, true); }

// Takes the field out of its parent's member list and out of the dataset's list, as both hold bare
// pointers that would dangle. The lists are edited directly, without CheckInactive, so an open
// dataset raises no error from this destructor.
TField::~TField() {
  if (FParentField) {
    auto& members = FParentField->FFields;
    std::erase(members, this);
  }
  if (FDataSet) FDataSet->FFields.Remove(this);
}

// Both the old and the new dataset must be inactive.
void TField::SetDataSet(TDataSet* ADataSet) {
  if (ADataSet == FDataSet) return;
  if (FDataSet) FDataSet->CheckInactive();
  if (ADataSet) {
    ADataSet->CheckInactive();
    // Added to the new list before it leaves the old one: Add raises an error for a missing or
    // duplicate name, and the field then still belongs to its old dataset, unchanged.
    ADataSet->FFields.Add(this);
  }
  if (FDataSet) FDataSet->FFields.Remove(this);
  FDataSet = ADataSet;
}

// Without a dataset any name is taken; the check for duplicates then comes when SetDataSet adds
// the field. A match that is this field itself is no duplicate.
void TField::SetFieldName(const String& AName) {
  if (FDataSet) {
    FDataSet->CheckInactive();
    if (TField* other = FDataSet->FindField(AName); other && other != this)
      DatabaseError(u"Duplicate field name '" + AName + u"'", FDataSet);
  }
  FFieldName = AName;
}

// The label wins if there is one. In object view a member drops its parent's prefix: with the
// parent "Addr", "Addr.City" shows as "City". The size test demands at least one character after
// the dot, so the result is never empty through this branch.
String TField::DisplayName() const {
  if (!FDisplayLabel.empty()) return FDisplayLabel;
  if (FParentField && FDataSet && FDataSet->ObjectView()) {
    const String& parent = FParentField->FFieldName;
    if (FFieldName.size() > parent.size() + 1 && FFieldName.compare(0, parent.size(), parent) == 0 &&
        FFieldName[parent.size()] == u'.')
      return FFieldName.substr(parent.size() + 1);
  }
  return FFieldName;
}

void TField::SetFieldKind(TFieldKind AValue) {
  if (FDataSet) FDataSet->CheckInactive();
  FFieldKind = AValue;
}

// Both 0 and kMaxFieldSize are allowed. The name is only used for the message.
void CheckFieldSize(Integer ASize, const String& AFieldName) {
  if (ASize < 0 || ASize > kMaxFieldSize)
    DatabaseError(u"Invalid field size " + IntToStr(ASize) + u" for field '" + AFieldName + u"'");
}

// Checks before it assigns, so a refused size leaves the old one in place.
void TField::SetSize(Integer AValue) {
  if (FDataSet) FDataSet->CheckInactive();
  CheckFieldSize(AValue, DisplayName());
  FSize = AValue;
}

Integer TField::Index() const { return FDataSet ? FDataSet->FFields.IndexOf(this) : -1; }

// Out-of-range positions are pulled to the nearest end: among five fields, 9 becomes 4 and -2
// becomes 0. The layout event is sent only if the field really moved, which spares listeners
// needless work.
void TField::SetIndex(Integer AValue) {
  if (!FDataSet) return;
  const Integer old = Index();
  FDataSet->FFields.SetFieldIndex(this, std::clamp<Integer>(AValue, 0, FDataSet->FFields.Count() - 1));
  if (Index() != old) FDataSet->DataEvent(deLayoutChange, 0);
}

// A width set explicitly comes first, then the field's size, then 10 for fields without a size.
Integer TField::DisplayWidth() const {
  if (FDisplayWidth > 0) return FDisplayWidth;
  return FSize > 0 ? FSize : 10;
}

// Needs an active, modifiable dataset and a field that is not read-only. Only data and internally
// calculated kinds qualify. An auto-increment field takes a value just while the dataset is in
// dsSetKey.
bool TField::CanModify() const {
  return !FReadOnly && FDataSet && FDataSet->Active() && FDataSet->CanModify() &&
         (FFieldKind == fkData || FFieldKind == fkInternalCalc) &&
         (FDataType != ftAutoInc || FDataSet->State() == dsSetKey);
}

// Returns false for null. A null Buffer asks only whether there is a value, which is how IsNull
// uses it; otherwise Buffer must have room for DataSize() bytes, or be a constructed Variant for
// ftVariant. While Validate runs, the pending value is served instead of the record's, so a
// handler that reads the field sees what is about to be stored.
bool TField::GetData(void* Buffer) const {
  if (FValidating) {
    if (!FValidateBuffer) return false;
    if (!Buffer) return true;
    // A Variant is an object: it is assigned, never copied as bytes (the copy would share, and
    // then free, what the value being validated holds).
    if (FDataType == ftVariant)
      *static_cast<Variant*>(Buffer) = *static_cast<const Variant*>(FValidateBuffer);
    else
      std::memcpy(Buffer, FValidateBuffer, static_cast<size_t>(DataSize()));
    return true;
  }
  if (!FDataSet) DatabaseError(u"Missing dataset for field '" + DisplayName() + u"'");
  return FDataSet->GetFieldData(this, Buffer);
}

// Buffer holds the value in the field's native form, DataSize() bytes, or a Variant for ftVariant.
// TVariantField passes a null pointer to store null.
void TField::SetData(const void* Buffer) {
  if (!FDataSet) DatabaseError(u"Missing dataset for field '" + DisplayName() + u"'");
  FDataSet->SetFieldData(this, Buffer);
}

// Gives the buffer its full native size, zeroed, before reading. On false the field is null and
// the buffer holds no value to decode.
bool TField::ReadNative(std::vector<Byte>& ABuffer) const {
  ABuffer.assign(static_cast<size_t>(DataSize()), 0);
  return GetData(ABuffer.data());
}

bool TField::IsNull() const { return !GetData(nullptr); }

// Does not return, which is why the getters below can do without a return value.
void TField::AccessError(const char16_t* ATypeName) const {
  DatabaseError(u"Cannot access field '" + DisplayName() + u"' as type " + ATypeName);
}

void TField::InvalidValue() const { DatabaseError(u"Invalid value for field '" + DisplayName() + u"'"); }

// The defaults for a field type that lacks a conversion: calling one is an error, not a silent 0
// or empty text. Subclasses override those that make sense for their native form.
String TField::GetAsString() const { AccessError(u"String"); }
Integer TField::GetAsInteger() const { AccessError(u"Integer"); }
Int64 TField::GetAsLargeInt() const { AccessError(u"LargeInt"); }
bool TField::GetAsBoolean() const { AccessError(u"Boolean"); }
double TField::GetAsFloat() const { AccessError(u"Float"); }
// Currency travels as a whole number of ten-thousandths: 12.34 becomes 123400. SetAsCurrencyValue
// divides by the same factor.
Int64 TField::GetAsCurrency() const { return std::llround(GetAsFloat() * 10000); }
TDateTime TField::GetAsDateTime() const { AccessError(u"DateTime"); }
TBytes TField::GetAsBytes() const { AccessError(u"Bytes"); }
Variant TField::GetAsVariant() const { AccessError(u"Variant"); }
void TField::SetAsStringValue(const String&) { AccessError(u"String"); }
void TField::SetAsIntegerValue(Integer) { AccessError(u"Integer"); }
void TField::SetAsLargeIntValue(Int64) { AccessError(u"LargeInt"); }
void TField::SetAsBooleanValue(bool) { AccessError(u"Boolean"); }
void TField::SetAsFloatValue(double) { AccessError(u"Float"); }
void TField::SetAsCurrencyValue(Int64 AUnits) { SetAsFloatValue(static_cast<double>(AUnits) / 10000); }
void TField::SetAsDateTimeValue(TDateTime) { AccessError(u"DateTime"); }
void TField::SetAsBytesValue(const TBytes&) { AccessError(u"Bytes"); }

// Picks the setter by the variant's own type, so the checks and rounding of the field class still
// apply. Empty and null both clear the field. Arrays are dealt with before the switch, which sorts
// single values only.
void TField::SetAsVariantValue(const Variant& AValue) {
  const TVarType t = AValue.VarType();
  if (t == varEmpty || t == varNull) {
    Clear();
    return;
  }
  if (VarIsArray(AValue)) {
    TBytes bytes;
    // The bounds are inclusive and the lower one need not be 0. For an empty array the high bound
    // lies below the low one and the loop does not run.
    for (Integer i = VarArrayLowBound(AValue, 1); i <= VarArrayHighBound(AValue, 1); ++i)
      bytes.push_back(static_cast<Byte>(VarArrayGet(AValue, {i}).AsInteger()));
    SetAsBytesValue(bytes);
    return;
  }
  switch (t) {
    case varBoolean: SetAsBooleanValue(AValue.AsBoolean()); break;
    // All integer types go through the 64-bit setter, so a field's range check sees the value
    // before it is narrowed.
    case varShortInt: case varByte: case varSmallint: case varWord: case varInteger: case varLongWord:
    case varInt64: case varUInt64:
      SetAsLargeIntValue(AValue.AsInt64());
      break;
    case varSingle: case varDouble: SetAsFloatValue(AValue.AsDouble()); break;
    case varCurrency: SetAsCurrencyValue(AValue.AsCurrency()); break;
    case varDate: SetAsDateTimeValue(AValue.AsDateTime()); break;
    default: SetAsStringValue(AValue.AsString()); break;
  }
}

void TField::GetText(String& AText, bool) const { AText = GetAsString(); }

void TField::SetText(const String& AText) { SetAsStringValue(AText); }

// A handler replaces the default text completely. It starts from an empty string, so a handler
// that assigns nothing shows a blank. The flag true asks for the form to show, false in Text() for
// the form to edit.
String TField::DisplayText() const {
  String s;
  if (OnGetText) OnGetText(const_cast<TField*>(this), s, true);
  else GetText(s, true);
  return s;
}

String TField::Text() const {
  String s;
  if (OnGetText) OnGetText(const_cast<TField*>(this), s, false);
  else GetText(s, false);
  return s;
}

// With OnSetText assigned the field converts nothing itself; storing the value is then up to the
// handler.
void TField::SetTextValue(const String& AValue) {
  if (OnSetText) OnSetText(this, AValue);
  else SetText(AValue);
}

// Buffer is borrowed until the handler returns, and GetData answers from it meanwhile; a null
// Buffer makes the field read as null. A handler rejects a value by raising an exception, which
// passes through to the caller after the state has been reset.
void TField::Validate(const void* Buffer) {
  if (!OnValidate) return;
  // The value is written into the record after the handler: the dataset refuses to move, change or
  // close itself meanwhile (a close would free the record and this field with it).
  // The handler may also free the dataset, or this field (their form closed for good): what is gone
  // is left alone.
  TDataSet* held = FDataSet;
  FValidating = true;
  FValidateBuffer = Buffer;
  // A count and not a flag, so validations of several fields of one dataset can nest and each
  // takes back only its own step.
  if (held) ++held->FFieldValidations;
  const TComponentWatch<TField> self(this);
  const TComponentWatch<TDataSet> dataSet(held);
  // Runs on a normal return and on an exception alike. Each half first asks its watch whether the
  // object still exists. The dataset is reached through the watch taken at the start, not through
  // FDataSet, which is gone if the field is.
  TScopeExit reset([&] {
    if (self) {
      FValidating = false;
      FValidateBuffer = nullptr;
    }
    if (dataSet) --dataSet->FFieldValidations;
  });
  OnValidate(this);
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

Variant TField::OldValue() const { return ValueInState(dsOldValue); }
Variant TField::NewValue() const { return ValueInState(dsNewValue); }

// Puts the dataset into another state for one read, so that the usual GetAsVariant fetches the
// value belonging to that state. Gives null if the dataset is missing or closed.
Variant TField::ValueInState(TDataSetState AState) const {
  if (!FDataSet || !FDataSet->Active()) return Null();
  const TDataSetState old = FDataSet->SetTempState(AState);
  // Restores the state in a destructor, so it happens after the result has been computed and also
  // when GetAsVariant raises an error.
  struct TRestore {
    TDataSet* D;
    TDataSetState S;
    ~TRestore() { D->RestoreState(S); }
  } restore{FDataSet, old};
  return GetAsVariant();
}

// The event carries the address of the local pointer, not the field itself. It is valid only until
// DataEvent returns, so a listener must not keep it.
void TField::FocusControl() {
  if (!FDataSet || !FDataSet->Active()) return;
  TField* field = this;
  FDataSet->DataEvent(deFocusControl, reinterpret_cast<NativeInt>(&field));
}

void TField::SetLookupDataSet(TDataSet* AValue) { FLookupDataSet.Set(AValue); }

// Reads the key values from this field's own dataset, looks them up in the other one and stores
// the result. If something needed is missing or closed, the current value stays as it is; a null
// or empty result clears the field.
void TField::CalcLookupValue() {
  if (!FLookupDataSet || !FLookupDataSet->Active() || !FDataSet || FKeyFields.empty()) return;
  const Variant keys = FDataSet->FieldValues(FKeyFields);
  // The lookup dataset's handlers run as it searches; one may free this field with its dataset (their
  // form closed for good): the value found is then left alone.
  Variant found;
  if (!Survives(this, [&] { found = FLookupDataSet->Lookup(FLookupKeyFields, keys, FLookupResultField); })) return;
  SetAsVariantValue(found);
}

// ---- text fields

namespace {

/// How many units of AValue a field of ASize characters keeps: at most ASize, never half a pair.
size_t CharactersThatFit(const String& AValue, Integer ASize) {
  // Size counts UTF-16 units, and a negative size counts as 0. With size 3, the letters "ab"
  // followed by a surrogate pair make 4 units; the cut at 3 would fall inside the pair, so 2 are
  // kept.
  size_t n = std::min(AValue.size(), static_cast<size_t>(std::max<Integer>(ASize, 0)));
  if (InsideSurrogatePair(AValue, n)) --n;
  return n;
}

}  // namespace

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftString);
  SetSize(20);
}

String TStringField::IntToText(Int64 AValue) { return IntToStr(AValue); }

// The native form is UTF-8 padded with zeros. strnlen stops at the first NUL or at the end of the
// buffer, so a value that fills all its bytes is read correctly too. Null reads as empty text; use
// IsNull to tell them apart.
String TStringField::GetAsString() const {
  std::vector<Byte> b;
  if (!ReadNative(b)) return String();
  const auto* p = reinterpret_cast<const char*>(b.data());
  return Utf8ToString(std::string_view(p, strnlen(p, b.size())));
}

// Two limits apply in turn: Size() in characters, then DataSize() in bytes less one for the
// closing NUL. Longer text is cut without an error.
void TStringField::SetAsStringValue(const String& AValue) {
  // Where the byte limit splits a character, the cut moves back to its start. For "é", bytes C3
  // A9, a cut between the two finds A9, a continuation byte (A9 & C0 is 80), and steps back to
  // before C3.
  const std::string utf8 = StringToUtf8(StringView(AValue).substr(0, CharactersThatFit(AValue, Size())));
  // Within the value's bytes (a field kept in fewer, as a GUID's ASCII), whole characters only.
  size_t n = std::min(utf8.size(), static_cast<size_t>(DataSize() - 1));
  while (n > 0 && n < utf8.size() && (static_cast<Byte>(utf8[n]) & 0xC0) == 0x80) --n;
  // Zeroed first, so the text always ends in a NUL and no stale bytes follow it.
  std::vector<Byte> b(static_cast<size_t>(DataSize()), 0);
  std::memcpy(b.data(), utf8.data(), n);
  SetData(b.data());
}

Integer TStringField::GetAsInteger() const { return static_cast<Integer>(GetAsLargeInt()); }

// Null is answered with 0 before any parsing; other text has to be a number.
Int64 TStringField::GetAsLargeInt() const {
  if (IsNull()) return 0;
  return StrToInt64(GetAsString());
}

// Only the first letter decides, in either case: "yes" and "T" are true, "No" is false. Null and
// empty text are false, while anything else, such as "1", raises an error.
bool TStringField::GetAsBoolean() const {
  const String s = GetAsString();
  if (s.empty()) return false;
  const char16_t c = static_cast<char16_t>(s[0] >= u'a' && s[0] <= u'z' ? s[0] - 32 : s[0]);
  if (c == u'T' || c == u'Y') return true;
  if (c == u'F' || c == u'N') return false;
  throw EConvertError(u"'" + s + u"' is not a valid boolean value");
}

double TStringField::GetAsFloat() const {
  if (IsNull()) return 0;
  return ParseFloat(GetAsString());
}

TDateTime TStringField::GetAsDateTime() const {
  if (IsNull()) return 0;
  return StrToDateTime(GetAsString());
}

Variant TStringField::GetAsVariant() const { return IsNull() ? Null() : Variant(GetAsString()); }

void TStringField::SetAsFloatValue(double AValue) { SetAsStringValue(FloatToStr(AValue)); }

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) { SetDataType(ftWideString); }

// Units are stored low byte first and put together by hand, so the result does not depend on the
// machine's byte order or on the buffer's alignment.
String TWideStringField::GetAsString() const {
  std::vector<Byte> b;
  if (!ReadNative(b)) return String();
  // The value ends at its first NUL character or where its bytes end; the string is sized once.
  const Byte* p = b.data();
  const size_t Count = b.size() / 2;
  size_t n = 0;
  while (n < Count && (p[2 * n] | p[2 * n + 1]) != 0) ++n;
  String s(n, u'\0');
  char16_t* t = s.data();
  for (size_t i = 0; i < n; ++i) t[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  return s;
}

// Splits each unit low byte first, as GetAsString expects: U+20AC is stored as AC 20. DataSize()
// must be at least twice Size(), since up to Size() units are written. The zeros left behind a
// shorter text mark its end.
void TWideStringField::SetAsStringValue(const String& AValue) {
  const size_t n = CharactersThatFit(AValue, Size());
  std::vector<Byte> b(static_cast<size_t>(DataSize()), 0);
  for (size_t i = 0; i < n; ++i) {
    b[2 * i] = static_cast<Byte>(AValue[i] & 0xFF);
    b[2 * i + 1] = static_cast<Byte>(AValue[i] >> 8);
  }
  SetData(b.data());
}

TGuidField::TGuidField(TComponent* AOwner) : TStringField(AOwner) {
  SetDataType(ftGuid);
  // The text form of a GUID: 32 hex digits, 4 hyphens and 2 braces make 38 characters.
  SetSize(38);
}

// StringToGUID is called only for its check; its result is dropped and the text is stored as it
// was given. Empty text means null, not a malformed GUID.
void TGuidField::SetAsStringValue(const String& AValue) {
  if (AValue.empty()) {
    Clear();
    return;
  }
  (void)StringToGUID(AValue);
  TStringField::SetAsStringValue(AValue);
}

// ---- numbers

void TNumericField::GetText(String& AText, bool ADisplayText) const {
  if (IsNull()) {
    AText.clear();
    return;
  }
  // For display the display format is used, for editing the edit format. The display format is
  // also picked when there is no edit format, but the next line then falls back to plain
  // GetAsString, so editing never shows text in the display format.
  const String& format = ADisplayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
  if (format.empty() || (!ADisplayText && FEditFormat.empty())) AText = GetAsString();
  else AText = FormatFloat(format, GetAsFloat());
}

TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftInteger); }

// Has to agree with the widths that SetAsLargeIntValue writes and GetAsLargeInt reads. The default
// covers plain and auto-increment integers.
Integer TIntegerField::DataSize() const {
  switch (DataType()) {
    case ftSmallint: case ftWord: return 2;
    case ftLargeint: return 8;
    default: return 4;
  }
}

// GetData fills the first DataSize() bytes of the union, and the member matching the type then
// widens them with the right sign: the bytes FF FF are -1 for ftSmallint but 65535 for ftWord.
// Null reads as 0.
Int64 TIntegerField::GetAsLargeInt() const {
  union {
    int16_t I16;
    uint16_t U16;
    int32_t I32;
    Int64 I64;
  } v{};
  if (!GetData(&v)) return 0;
  switch (DataType()) {
    case ftSmallint: return v.I16;
    case ftWord: return v.U16;
    case ftLargeint: return v.I64;
    default: return v.I32;
  }
}

Integer TIntegerField::GetAsInteger() const { return static_cast<Integer>(GetAsLargeInt()); }

String TIntegerField::GetAsString() const { return IsNull() ? String() : IntToStr(GetAsLargeInt()); }

// Only a large integer field yields a 64-bit variant; the narrower types all fit an Integer.
Variant TIntegerField::GetAsVariant() const {
  if (IsNull()) return Null();
  if (DataType() == ftLargeint) return Variant(GetAsLargeInt());
  return Variant(static_cast<Integer>(GetAsLargeInt()));
}

// Blank text means null, not 0. The number goes through SetAsLargeIntValue, so typed text meets
// the same range check as an assigned value.
void TIntegerField::SetAsStringValue(const String& AValue) {
  if (Trim(AValue).empty()) {
    Clear();
    return;
  }
  Int64 v = 0;
  if (!TryStrToInt64(Trim(AValue), v)) throw EConvertError(u"'" + AValue + u"' is not a valid integer value");
  SetAsLargeIntValue(v);
}

// The bounds are inclusive. Types other than the three named get the 32-bit range, in step with
// the default branches of DataSize and the setter.
void IntegerFieldTypeRange(TFieldType AType, Int64& ALow, Int64& AHigh) noexcept {
  switch (AType) {
    case ftSmallint: ALow = INT16_MIN; AHigh = INT16_MAX; break;
    case ftWord: ALow = 0; AHigh = UINT16_MAX; break;
    case ftLargeint: ALow = INT64_MIN; AHigh = INT64_MAX; break;
    default: ALow = INT32_MIN; AHigh = INT32_MAX; break;
  }
}

void IntegerFieldRangeError(const TField& AField, Int64 AValue, Int64 ALow, Int64 AHigh) {
  DatabaseError(IntToStr(AValue) + u" is not a valid value for field '" + AField.DisplayName() +
                u"'. The allowed range is " + IntToStr(ALow) + u" to " + IntToStr(AHigh));
}

// Every integer assignment ends here, so this is the one place where the range is enforced before
// the value is narrowed to its native width.
void TIntegerField::SetAsLargeIntValue(Int64 AValue) {
  Int64 low, high;
  IntegerFieldTypeRange(DataType(), low, high);
  // Both limits at 0 mean that none are set. As soon as one differs from 0 the pair replaces the
  // type's range: a minimum of 0 and a maximum of 100 refuses -1 as well as 101.
  if (FMinValue != 0 || FMaxValue != 0) {
    low = FMinValue;
    high = FMaxValue;
  }
  if (AValue < low || AValue > high) IntegerFieldRangeError(*this, AValue, low, high);
  std::vector<Byte> b;
  switch (DataType()) {
    case ftSmallint: b = Bytes(static_cast<int16_t>(AValue)); break;
    case ftWord: b = Bytes(static_cast<uint16_t>(AValue)); break;
    case ftLargeint: b = Bytes(AValue); break;
    default: b = Bytes(static_cast<int32_t>(AValue)); break;
  }
  SetData(b.data());
}

// The bound lies just under the largest Int64, about 9.223e18, so llround cannot overflow;
// infinities and NaN are refused too. Halves round away from zero: 2.5 becomes 3 and -2.5 becomes
// -3.
void TIntegerField::SetAsFloatValue(double AValue) {
  if (!std::isfinite(AValue) || std::fabs(AValue) > 9.2e18) InvalidValue();
  SetAsLargeIntValue(std::llround(AValue));
}

// These classes set only their type. The inherited methods switch on DataType() for width, sign
// and range.
TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftSmallint); }
TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftWord); }
TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }
TLargeintField::TLargeintField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftLargeint); }

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }

double TFloatField::GetAsFloat() const {
  double v = 0;
  return GetData(&v) ? v : 0;
}

String TFloatField::GetAsString() const { return IsNull() ? String() : FloatToStrF(GetAsFloat(), ffGeneral, FPrecision, 0); }
Integer TFloatField::GetAsInteger() const { return static_cast<Integer>(std::llround(GetAsFloat())); }
Int64 TFloatField::GetAsLargeInt() const { return std::llround(GetAsFloat()); }
Int64 TFloatField::GetAsCurrency() const { return std::llround(GetAsFloat() * 10000); }
Variant TFloatField::GetAsVariant() const { return IsNull() ? Null() : Variant(GetAsFloat()); }

// Blank text clears the field, as for integers; other text must parse as a number.
void TFloatField::SetAsStringValue(const String& AValue) {
  if (Trim(AValue).empty()) Clear();
  else SetAsFloatValue(ParseFloat(Trim(AValue)));
}

// Infinities and NaN never reach the record. InvalidValue raises an error, so nothing is stored
// after it.
void TFloatField::SetAsFloatValue(double AValue) {
  if (!std::isfinite(AValue)) InvalidValue();
  SetData(Bytes(AValue).data());
}

// A format string comes first in both modes. Without one, the currency form appears for display
// only; the text to edit stays a plain number that SetAsStringValue can read back.
void TFloatField::GetText(String& AText, bool ADisplayText) const {
  if (IsNull()) {
    AText.clear();
    return;
  }
  const String& format = ADisplayText ? DisplayFormat() : EditFormat();
  if (!format.empty()) AText = FormatFloat(format, GetAsFloat());
  else if (ADisplayText && FCurrency) AText = FloatToStrF(GetAsFloat(), ffCurrency, FPrecision, FormatSettings().CurrencyDecimals);
  else AText = FloatToStrF(GetAsFloat(), ffGeneral, FPrecision, 0);
}

// Still stored as a double like any float field; only the type and the display differ. TBCDField
// is the one that stores exact units.
TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
  SetDataType(ftCurrency);
  SetCurrency(true);
}

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftBCD); }

// The native value is an Int64 of ten-thousandths, so 1.5 is stored as 15000. Reading it directly,
// without a detour through double, keeps all four decimals exact. Null reads as 0.
Int64 TBCDField::GetAsCurrency() const {
  Int64 v = 0;
  return GetData(&v) ? v : 0;
}

String TBCDField::GetAsString() const { return IsNull() ? String() : CurrToStr(Currency::FromScaled(GetAsCurrency())); }
Variant TBCDField::GetAsVariant() const { return IsNull() ? Null() : Variant::FromCurrency(GetAsCurrency()); }

void TBCDField::SetAsStringValue(const String& AValue) {
  if (Trim(AValue).empty()) Clear();
  else SetAsCurrencyValue(StrToCurr(Trim(AValue)).Scaled());
}

// Currency does the rounding to four decimals, so the value stored is always whole units.
void TBCDField::SetAsFloatValue(double AValue) { SetAsCurrencyValue(Currency(AValue).Scaled()); }

void TBCDField::SetAsCurrencyValue(Int64 AUnits) { SetData(Bytes(AUnits).data()); }

// ---- Boolean

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBoolean); }

// Takes the true text and the false text around the first semicolon: "Yes;No". Without a semicolon
// the whole text stands for true and false shows as empty. An empty setting brings back "True" and
// "False".
void TBooleanField::SetDisplayValues(const String& AValue) {
  FDisplayValues = AValue;
  const size_t sep = AValue.find(u';');
  FTrueText = sep == String::npos ? AValue : AValue.substr(0, sep);
  FFalseText = sep == String::npos ? String() : AValue.substr(sep + 1);
  if (AValue.empty()) {
    FTrueText = u"True";
    FFalseText = u"False";
  }
}

// Stored as 16 bits, where any value but 0 is true. Null reads as false.
bool TBooleanField::GetAsBoolean() const {
  int16_t v = 0;
  return GetData(&v) && v != 0;
}

String TBooleanField::GetAsString() const {
  if (IsNull()) return String();
  return GetAsBoolean() ? FTrueText : FFalseText;
}

Variant TBooleanField::GetAsVariant() const { return IsNull() ? Null() : Variant(GetAsBoolean()); }

// The field's own texts are tried before the English words, which matters when they clash: with
// the display values "False;True", the text "False" sets true. Case is ignored and blank text
// clears the field.
void TBooleanField::SetAsStringValue(const String& AValue) {
  const String s = Trim(AValue);
  if (s.empty()) Clear();
  else if (SameText(s, FTrueText) || SameText(s, u"True")) SetAsBooleanValue(true);
  else if (SameText(s, FFalseText) || SameText(s, u"False")) SetAsBooleanValue(false);
  else DatabaseError(u"'" + AValue + u"' is not a valid boolean value for field '" + DisplayName() + u"'");
}

void TBooleanField::SetAsBooleanValue(bool AValue) { SetData(Bytes(static_cast<int16_t>(AValue ? 1 : 0)).data()); }

// ---- date and time

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }
TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }
TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }

// A date is a 32-bit day number and a time is 32-bit milliseconds. Everything else is a double
// counting milliseconds, with the day number times MSecsPerDay as its base.
Integer TDateTimeField::DataSize() const { return DataType() == ftDate || DataType() == ftTime ? 4 : 8; }

// Null reads as 0, which is also a real TDateTime, so callers that care have to ask IsNull.
TDateTime TDateTimeField::GetAsDateTime() const {
  std::vector<Byte> b;
  if (!ReadNative(b)) return 0;
  switch (DataType()) {
    case ftDate: return FromStamp(Load<int32_t>(b), 0);
    // DateDelta is the day number of TDateTime day 0, so the result is the bare fraction:
    // 21,600,000 ms gives 0.25.
    case ftTime: return FromStamp(DateDelta, Load<int32_t>(b));
    default: {
      // Splits the total into day and time: 172,800,001 is day 2 with 1 ms left over. floor keeps
      // the remainder from going negative.
      const double total = Load<double>(b);
      const double day = std::floor(total / MSecsPerDay);
      return FromStamp(static_cast<Int64>(day), static_cast<Int64>(total - day * MSecsPerDay));
    }
  }
}

// A date field drops the time of day and a time field drops the day; neither is an error.
void TDateTimeField::SetAsDateTimeValue(TDateTime AValue) {
  // From 2^53 days on a double holds no fraction of a day and no longer every day; far before that it
  // is beyond every calendar. Refused before it becomes a day number, which it may not fit.
  constexpr double kDaysHeldExactly = 9007199254740992.0;
  if (!std::isfinite(AValue) || std::fabs(AValue) >= kDaysHeldExactly) InvalidValue();
  const TStamp s = ToStamp(AValue);
  switch (DataType()) {
    case ftDate:
      // Day 1 is the earliest day the native form knows, and the day number must fit the 32 bits
      // it is stored in.
      if (s.Day < 1 || s.Day > INT32_MAX) InvalidValue();
      SetData(Bytes(static_cast<int32_t>(s.Day)).data());
      break;
    case ftTime:
      SetData(Bytes(static_cast<int32_t>(s.MSec)).data());
      break;
    default:
      if (s.Day < 1) InvalidValue();
      SetData(Bytes(static_cast<double>(s.Day) * MSecsPerDay + static_cast<double>(s.MSec)).data());
      break;
  }
}

String TDateTimeField::GetAsString() const {
  if (IsNull()) return String();
  switch (DataType()) {
    case ftDate: return DateToStr(GetAsDateTime());
    case ftTime: return TimeToStr(GetAsDateTime());
    default: return DateTimeToStr(GetAsDateTime());
  }
}

Variant TDateTimeField::GetAsVariant() const { return IsNull() ? Null() : Variant::FromDateTime(GetAsDateTime()); }

namespace {
/// Whether the date and time reader would take the digits of AText as two numbers: it reads a number
/// only until its value reaches four digits and goes on with the next one, so "1.1.20205" would be
/// 1 January 2020 at 5:00. A run of digits is one number; one the reader splits is a typo.
bool SplitsADigitRun(StringView AText) {
  size_t i = 0;
  while (i < AText.size()) {
    // Starts again for each run of digits. The test comes before the next digit is added, so
    // "2020" passes, while the last 5 of "20205" finds 2020 and is reported. Leading zeros do not
    // count: "00012" only reaches 12. The value never passes 9999, so it cannot overflow.
    unsigned n = 0;
    for (; i < AText.size() && AText[i] >= u'0' && AText[i] <= u'9'; ++i) {
      if (n >= 1000) return true;
      n = n * 10 + static_cast<unsigned>(AText[i] - u'0');
    }
    // Steps over the character that ended the run. At the end of the text this goes one past it,
    // which the loop condition allows for.
    ++i;
  }
  return false;
}
}  // namespace

// The reader is chosen by the field's type, so a date field does not go through the time reader.
// Blank text clears the field.
void TDateTimeField::SetAsStringValue(const String& AValue) {
  const String s = Trim(AValue);
  if (s.empty()) {
    Clear();
    return;
  }
  TDateTime d = 0;
  bool ok;
  switch (DataType()) {
    case ftDate: ok = TryStrToDate(s, d); break;
    case ftTime: ok = TryStrToTime(s, d); break;
    default: ok = TryStrToDateTime(s, d); break;
  }
  // A successful parse is not enough, since the reader also accepts a split run of digits; both
  // tests must pass before anything is stored.
  if (!ok || SplitsADigitRun(s)) throw EConvertError(u"'" + AValue + u"' is not a valid date and time");
  SetAsDateTimeValue(d);
}

// The display format is used for showing only. The text to edit is the one from GetAsString,
// written in the standard form for the field's type.
void TDateTimeField::GetText(String& AText, bool ADisplayText) const {
  if (IsNull()) AText.clear();
  else if (ADisplayText && !FDisplayFormat.empty()) AText = FormatDateTime(FDisplayFormat, GetAsDateTime());
  else AText = GetAsString();
}

// ---- bytes

TBytesField::TBytesField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftBytes);
  SetSize(16);
}

TVarBytesField::TVarBytesField(TComponent* AOwner) : TBytesField(AOwner) { SetDataType(ftVarBytes); }

// A variable-length value carries a two-byte length in front of its bytes.
Integer TBytesField::DataSize() const { return DataType() == ftVarBytes ? Size() + 2 : Size(); }

// A fixed field returns all its bytes, padding included; a variable one returns just the bytes its
// prefix counts. That count is held to Size(), so the copy stays inside the buffer.
TBytes TBytesField::GetAsBytes() const {
  std::vector<Byte> b;
  if (!ReadNative(b)) return {};
  if (DataType() != ftVarBytes) return b;
  const size_t n = std::min<size_t>(Load<uint16_t>(b), static_cast<size_t>(Size()));
  return TBytes(b.begin() + 2, b.begin() + 2 + static_cast<std::ptrdiff_t>(n));
}

// Longer values are cut to Size() and shorter ones are padded with zeros. With size 4, the bytes
// 01 02 are stored as 01 02 00 00 in a fixed field; a variable one has the length 2 in front of
// them, six bytes in all.
void TBytesField::SetAsBytesValue(const TBytes& AValue) {
  std::vector<Byte> b(static_cast<size_t>(DataSize()), 0);
  const size_t n = std::min(AValue.size(), static_cast<size_t>(Size()));
  if (DataType() == ftVarBytes) {
    const auto len = static_cast<uint16_t>(n);
    std::memcpy(b.data(), &len, 2);
    // memcpy needs valid pointers even for a length of 0, and an empty vector may have none.
    if (n > 0) std::memcpy(b.data() + 2, AValue.data(), n);
  } else {
    if (n > 0) std::memcpy(b.data(), AValue.data(), n);
  }
  SetData(b.data());
}

// Each byte becomes the character with the same code, 0 to 255. Nothing is decoded, so
// SetAsStringValue can turn the text back into the same bytes.
String TBytesField::GetAsString() const {
  const TBytes b = GetAsBytes();
  return String(b.begin(), b.end());
}

// Unlike SetAsBytesValue, which cuts, this raises an error for text that is too long.
void TBytesField::SetAsStringValue(const String& AValue) {
  // The text form has a character for each byte; text that is no such form is refused whole.
  const auto refuse = [&](const String& AReason) {
    DatabaseError(u"'" + AValue + u"' is not a valid value for field '" + DisplayName() + u"'. " + AReason);
  };
  if (AValue.size() > static_cast<size_t>(Size()))
    refuse(u"It holds " + IntToStr(Size()) + u" bytes");
  TBytes b;
  for (char16_t c : AValue) {
    // refuse raises an error, so the cast below only sees codes that fit a byte.
    if (c > 0xFF) refuse(u"A character of it is no byte");
    b.push_back(static_cast<Byte>(c));
  }
  SetAsBytesValue(b);
}

namespace {
// Builds the array that the array branch of SetAsVariantValue reads back.
Variant ByteArray(const TBytes& ABytes) {
  std::vector<Variant> values(ABytes.begin(), ABytes.end());
  return VarArrayOf(values);
}
}  // namespace

Variant TBytesField::GetAsVariant() const { return IsNull() ? Null() : ByteArray(GetAsBytes()); }

// ---- variants

TVariantField::TVariantField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftVariant); }

// GetData assigns into v, so v has to be a constructed Variant and not raw bytes.
Variant TVariantField::GetAsVariant() const {
  Variant v;
  return GetData(&v) ? v : Null();
}

String TVariantField::GetAsString() const { return VarToStr(GetAsVariant()); }

// The native value is the Variant object itself, passed by address. Null and empty are both stored
// as null, so an empty variant does not come back as empty.
void TVariantField::SetAsVariantValue(const Variant& AValue) {
  if (VarIsNull(AValue) || VarIsEmpty(AValue))
    SetData(nullptr);
  else
    SetData(&AValue);
}

// ---- blobs

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }
TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftGraphic); }
TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }
TWideMemoField::TWideMemoField(TComponent* AOwner) : TMemoField(AOwner) { SetDataType(ftWideMemo); }

// Reads in chunks until Read returns 0, so the length need not be known beforehand. The const_cast
// is there because CreateBlobStream takes a field it may also write to.
TBytes TBlobField::GetAsBytes() const {
  if (!DataSet()) DatabaseError(u"Missing dataset for field '" + DisplayName() + u"'");
  std::unique_ptr<TStream> s = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  TBytes b;
  Byte chunk[4096];
  for (Integer n; (n = s->Read(chunk, sizeof chunk)) > 0;) b.insert(b.end(), chunk, chunk + n);
  return b;
}

// The write stream is opened even for an empty value: Clear relies on that to empty the blob.
void TBlobField::SetAsBytesValue(const TBytes& AValue) {
  if (!DataSet()) DatabaseError(u"Missing dataset for field '" + DisplayName() + u"'");
  std::unique_ptr<TStream> s = DataSet()->CreateBlobStream(this, bmWrite);
  if (!AValue.empty()) s->WriteBuffer(AValue.data(), static_cast<Int64>(AValue.size()));
}

Int64 TBlobField::BlobSize() const {
  if (!DataSet()) return 0;
  std::unique_ptr<TStream> s = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  return s->Seek(0, soEnd);
}

// A blob has no null state apart from its length: an empty one is null. Each call opens a stream,
// so the answer is worth keeping inside a loop.
bool TBlobField::IsNull() const { return BlobSize() == 0; }

void TBlobField::Clear() { SetAsBytesValue({}); }

void TBlobField::SaveToStream(TStream& AStream) const {
  const TBytes b = GetAsBytes();
  if (!b.empty()) AStream.WriteBuffer(b.data(), static_cast<Int64>(b.size()));
}

// Takes what is left from the stream's current position on. Everything is read before the field is
// touched, so a read that raises an error leaves the old value alone.
void TBlobField::LoadFromStream(TStream& AStream) {
  TBytes b;
  Byte chunk[4096];
  for (Integer n; (n = AStream.Read(chunk, sizeof chunk)) > 0;) b.insert(b.end(), chunk, chunk + n);
  SetAsBytesValue(b);
}

// One character for each byte, as in TBytesField; the memo classes override this to decode real
// text.
String TBlobField::GetAsString() const {
  const TBytes b = GetAsBytes();
  return String(b.begin(), b.end());
}

void TBlobField::SetAsStringValue(const String& AValue) {
  TBytes b;
  for (char16_t c : AValue) b.push_back(static_cast<Byte>(c));
  SetAsBytesValue(b);
}

Variant TBlobField::GetAsVariant() const { return IsNull() ? Null() : ByteArray(GetAsBytes()); }

// Only a placeholder, never the content: lower case for an empty blob, upper case for one with
// data.
void TBlobField::GetText(String& AText, bool) const { AText = IsNull() ? u"(blob)" : u"(BLOB)"; }

// The length comes from the blob itself, so a NUL inside the text does not end it, unlike in
// TStringField.
String TMemoField::GetAsString() const {
  const TBytes b = GetAsBytes();
  return Utf8ToString(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

void TMemoField::SetAsStringValue(const String& AValue) {
  const std::string utf8 = StringToUtf8(AValue);
  SetAsBytesValue(TBytes(utf8.begin(), utf8.end()));
}

// The placeholder is for display only; for editing the real text is returned.
void TMemoField::GetText(String& AText, bool ADisplayText) const {
  if (ADisplayText) AText = IsNull() ? u"(memo)" : u"(MEMO)";
  else AText = GetAsString();
}

// Units are low byte first. An odd byte at the end has no partner and is ignored: five bytes give
// two characters.
String TWideMemoField::GetAsString() const {
  const TBytes b = GetAsBytes();
  String s;
  for (size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
  return s;
}

void TWideMemoField::SetAsStringValue(const String& AValue) {
  TBytes b;
  for (char16_t c : AValue) {
    b.push_back(static_cast<Byte>(c & 0xFF));
    b.push_back(static_cast<Byte>(c >> 8));
  }
  SetAsBytesValue(b);
}

// ---- field classes by type

// ---- TDataSetField

TDataSetField::TDataSetField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDataSet); }

// Clears the nested dataset's pointer back to this field; the dataset itself is not freed here.
TDataSetField::~TDataSetField() {
  if (FNestedDataSet) FNestedDataSet->FDataSetField = nullptr;
}

void TDataSetField::GetText(String& AText, bool /*ADisplayText*/) const { AText = u"(DATASET)"; }

// ---- TObjectField

TObjectField::TObjectField(TComponent* AOwner) : TField(AOwner) {}

// The members are let go, not freed. With their parent pointer cleared, their own destructors will
// not touch this list later.
TObjectField::~TObjectField() {
  for (TField* f : FFields) f->FParentField = nullptr;
}

TField* TObjectField::Fields(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= FieldCount()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FFields[static_cast<size_t>(AIndex)];
}

// A field has at most one parent: it leaves the old member list before it joins this one. Null,
// the field itself and a field already here are ignored, so no member is listed twice.
void TObjectField::AddField(TField* AField) {
  if (!AField || AField == this || AField->FParentField == this) return;
  if (TObjectField* old = AField->FParentField)
    std::erase(old->FFields, AField);
  AField->FParentField = this;
  FFields.push_back(AField);
}

// Null when all members are null, and so also when there are none.
bool TObjectField::IsNull() const {
  for (const TField* f : FFields)
    if (!f->IsNull()) return false;
  return true;
}

void TObjectField::GetText(String& AText, bool) const { AText = u"(ADT)"; }

TADTField::TADTField(TComponent* AOwner) : TObjectField(AOwner) { SetDataType(ftADT); }

// Several types can share a class. Returns null for a type without one, so the caller has to check
// the result.
TField* CreateFieldOfType(TFieldType AType, TComponent* AOwner) {
  TField* f = nullptr;
  switch (AType) {
    case ftString: case ftFixedChar: f = new TStringField(AOwner); break;
    case ftWideString: case ftFixedWideChar: f = new TWideStringField(AOwner); break;
    case ftGuid: f = new TGuidField(AOwner); break;
    case ftSmallint: f = new TSmallintField(AOwner); break;
    case ftInteger: f = new TIntegerField(AOwner); break;
    case ftWord: f = new TWordField(AOwner); break;
    case ftAutoInc: f = new TAutoIncField(AOwner); break;
    case ftLargeint: f = new TLargeintField(AOwner); break;
    case ftBoolean: f = new TBooleanField(AOwner); break;
    case ftFloat: f = new TFloatField(AOwner); break;
    case ftCurrency: f = new TCurrencyField(AOwner); break;
    case ftBCD: case ftFMTBcd: f = new TBCDField(AOwner); break;
    case ftDate: f = new TDateField(AOwner); break;
    case ftTime: f = new TTimeField(AOwner); break;
    case ftDateTime: case ftTimeStamp: f = new TDateTimeField(AOwner); break;
    case ftBytes: f = new TBytesField(AOwner); break;
    case ftVarBytes: f = new TVarBytesField(AOwner); break;
    case ftBlob: case ftTypedBinary: case ftParadoxOle: case ftDBaseOle: case ftOraBlob: f = new TBlobField(AOwner); break;
    case ftGraphic: f = new TGraphicField(AOwner); break;
    case ftMemo: case ftFmtMemo: case ftOraClob: f = new TMemoField(AOwner); break;
    case ftWideMemo: f = new TWideMemoField(AOwner); break;
    case ftDataSet: f = new TDataSetField(AOwner); break;
    case ftADT: f = new TADTField(AOwner); break;
    case ftVariant: f = new TVariantField(AOwner); break;
    default: return nullptr;
  }
  // The constructor set the class's usual type, so the requested one is set after it: ftOraBlob
  // makes a TBlobField that would otherwise call itself ftBlob.
  f->SetDataType(AType);
  return f;
}

// ---- TFields

TField* TFields::Fields(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FList[static_cast<size_t>(AIndex)];
}

// Searches in list order and ignores case, so "id" finds "ID". Null means not found; FieldByName
// turns that into an error.
TField* TFields::FindField(StringView AName) const {
  for (TField* f : FList)
    if (SameText(f->FieldName(), AName)) return f;
  return nullptr;
}

TField* TFields::FieldByName(StringView AName) const {
  TField* f = FindField(AName);
  if (!f) DatabaseError(u"Field '" + String(AName) + u"' not found", FDataSet);
  return f;
}

TField* TFields::FieldByNumber(Integer AFieldNo) const {
  for (TField* f : FList)
    if (f->FieldNo() == AFieldNo) return f;
  return nullptr;
}

Integer TFields::IndexOf(const TField* AField) const {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i] == AField) return static_cast<Integer>(i);
  return -1;
}

// Keeps names present and unique without regard to case. It only lists the field: setting the
// field's own dataset pointer is left to SetDataSet.
void TFields::Add(TField* AField) {
  if (AField->FieldName().empty()) DatabaseError(u"Field name missing", FDataSet);
  if (FindField(AField->FieldName())) DatabaseError(u"Duplicate field name '" + AField->FieldName() + u"'", FDataSet);
  FList.push_back(AField);
}

// Does nothing for a field that is not listed, and never frees it.
void TFields::Remove(TField* AField) {
  const Integer i = IndexOf(AField);
  if (i >= 0) FList.erase(FList.begin() + i);
}

// The target is the position after the move. The field is taken out first, so the highest valid
// index equals the reduced count: moving A to 2 in A B C leaves B C, and inserting at 2 gives B C
// A.
void TFields::SetFieldIndex(TField* AField, Integer ANewIndex) {
  const Integer i = IndexOf(AField);
  if (i < 0) return;
  FList.erase(FList.begin() + i);
  ANewIndex = std::clamp(ANewIndex, 0, Count());
  FList.insert(FList.begin() + ANewIndex, AField);
}

}  // namespace vcl
