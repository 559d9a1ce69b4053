// The parameter tree: nodes, named access, value conversions and text forms.
#include "core/Params.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Hash.h"
#include "base/Math.h"
#include "base/NestingLevel.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "core/CFxString.h"
#include "core/CoreFunc.h"
#include "core/QvError.h"
#include "runtime/GenericsCollectionsFactory.h"
#include "runtime/QRLBytes.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLFloat.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLObjects.h"
#include "runtime/QRLString.h"
#include "runtime/VariantARC.h"

#include "core/Persistent.h"

namespace core {

using vcl::Currency;
using vcl::Int64;
using vcl::Integer;
using vcl::String;
using vcl::StringView;
using vcl::TBytes;
using vcl::Variant;

// ---------------------------------------------------------------------------------------------
// Names of types and kinds

namespace {

// The enum value is the index into this table and into the captions below, so entries stand in the
// order of TQvDataType and a new type needs one in both.
constexpr std::array<const char16_t*, QvDataTypeCount> kDataTypeNames = {
    u"dtUnknown", u"dtString",   u"dtSmallint", u"dtInteger", u"dtWord",        u"dtBoolean", u"dtFloat",
    u"dtCurrency", u"dtBCD",     u"dtDate",     u"dtTime",    u"dtDateTime",    u"dtBytes",   u"dtVarBytes",
    u"dtAutoInc", u"dtBlob",     u"dtMemo",     u"dtGraphic", u"dtFmtMemo",     u"dtTypedBinary",
    u"dtCursor",  u"dtGuid",     u"dtList",     u"dtObject",  u"dtInterface",   u"dtInt64"};

// Several types share a caption, for example the 16-bit and 32-bit integers, so a caption cannot
// be turned back into its type.
constexpr std::array<const char16_t*, QvDataTypeCount> kDataTypeCaptions = {
    u"Neznámý", u"Znaky",   u"Celé číslo", u"Celé číslo", u"Celé číslo", u"Ano/Ne",   u"Číslo",
    u"Peníze",  u"BCD",     u"Datum",      u"Čas",        u"Datum",      u"Bytes",    u"VarBytes",
    u"AutoInc", u"Data",    u"Poznámka",   u"Grafika",    u"Poznámka",   u"Data",     u"Cursor",
    u"GUID",    u"Seznam",  u"Objekt",     u"Interface",  u"Celé číslo 64 bitové"};

// Indexed by TQvParamKind like the texts below; the look-ups test against 5, the length of both
// tables.
constexpr std::array<const char16_t*, 5> kKindNames = {u"pkUnknown", u"pkInput", u"pkOutput", u"pkInputOutput",
                                                       u"pkResult"};
constexpr std::array<const char16_t*, 5> kKindTexts = {u"Unknown", u"Input", u"Output", u"Input/Output",
                                                       u"Result"};

// The name test of IndexOfName, ParamByNameCap, GetOrCreateParam and the pairing of members.
// FindParamRecursive compares exactly and FastFind uses CFxString::AnsiSame, so the look-ups can
// differ for names that are not spelled alike.
bool SameName(StringView AA, StringView AB) { return qrl::QRLString::Same(AA, AB, false); }

/// The member of AList that AMember is compared with when members are paired by name: the one of
/// its name and type when there is one (a name may stand for a value of each of two types), else
/// the first of its name.
const TQvParameter* NamedCounterpart(const TQvParameter& AList, const TQvParameter& AMember) {
  // Kept in case no member of the same type follows. With a string "A" before an integer "A" in
  // the list, an integer "A" is paired with the second and a float "A" with the first; without the
  // name the result is null.
  const TQvParameter* first = nullptr;
  for (Integer i = 0; i < AList.Count(); ++i) {
    const TQvParameter* p = AList.GetParam(i);
    if (!SameName(p->Name(), AMember.Name())) continue;
    if (p->DataType() == AMember.DataType()) return p;
    if (!first) first = p;
  }
  return first;
}

/// The Int64 value as a 32-bit integer; ERangeError when it does not fit.
Integer CheckedInt32(Int64 AV) {
  if (AV < INT32_MIN || AV > INT32_MAX) throw vcl::ERangeError(u"Range check error");
  return static_cast<Integer>(AV);
}

/// The float truncated toward zero as a 32-bit integer; EInvalidOp for NaN and infinities,
/// ERangeError when it does not fit.
Integer TruncToInt32(double AV) { return CheckedInt32(vcl::Trunc(AV)); }

[[noreturn]] void RaiseUnsupportedType() {
  throw QvError(qeUnsupportedParamType, SQvUnsupportedParamType, esFatal);
}
[[noreturn]] void RaiseAssignError() { throw QvError(qeParamAssign, SQvParamAssign, esFatal); }

// Assign for the parameters that take only a source of exactly their own class: nil clears the
// data; any other class raises the assign error; otherwise `copyValue(source)` takes the value and
// the kind and the name follow.
template <class T, class CopyValue>
void AssignSameClass(T& ASelf, const TQvPersistent* ASource, CopyValue ACopyValue) {
  // A null source leaves kind, name and members as they are; the value alone goes.
  if (!ASource) {
    ASelf.ClearData();
    return;
  }
  const auto* src = dynamic_cast<const T*>(ASource);
  // The cast would also accept a class derived from T, so the exact classes are compared as well.
  if (!src || src->ClassType() != ASelf.ClassType()) RaiseAssignError();
  ACopyValue(*src);
  // The members of both nodes are left out of this assignment, unlike in TQvParameter::Assign.
  ASelf.SetKind(src->Kind());
  ASelf.SetName(src->Name());
}

// The one-letter form that TQvStringParameter::SetAsBoolean writes. Longer texts such as "Ano" and
// the digit "1" count as false.
bool IsBoolTextTrue(StringView AS) { return AS.size() == 1 && (AS[0] == u'A' || AS[0] == u'a'); }

// Copies no more than the smaller of the two sizes. Bytes of the destination past the value are
// not touched, so a caller with a larger buffer has to fill the rest itself.
void CopyOut(const void* ASrc, Integer ASrcSize, void* ADst, Integer ADstSize) {
  const Integer n = std::min(ASrcSize, ADstSize);
  if (n > 0 && ADst) std::memcpy(ADst, ASrc, static_cast<size_t>(n));
}

// An eight-byte value from the first bytes of ASize at AData; the bytes not given are 0.
template <class T>
void CopyIn8(T& AValue, const void* AData, Integer ASize) {
  static_assert(sizeof(T) == 8);
  // Clearing first gives the missing bytes their 0. Nothing is sign-extended: four bytes of an
  // Int32 -1 read on a little-endian machine make 4294967295 in an Int64.
  AValue = 0;
  if (ASize > 0) std::memcpy(&AValue, AData, static_cast<size_t>(std::min(ASize, 8)));
}

}  // namespace

String QvDataTypeName(TQvDataType AType) {
  // A value past the table gives an empty text instead of a read beyond its end.
  return AType < QvDataTypeCount ? String(kDataTypeNames[AType]) : String();
}
String QvDataTypeCaption(TQvDataType AType) {
  return AType < QvDataTypeCount ? String(kDataTypeCaptions[AType]) : String();
}
String QvParamKindName(TQvParamKind AKind) { return AKind < 5 ? String(kKindNames[AKind]) : String(); }
String QvParamKindText(TQvParamKind AKind) { return AKind < 5 ? String(kKindTexts[AKind]) : String(); }

// ---------------------------------------------------------------------------------------------
// TQvParameter: creation, name, kind

TQvParameter::~TQvParameter() = default;

// The accessors below end here, so a class supports just the conversions it overrides and the
// others raise this error when called.
void TQvParameter::RaiseNotSupported() { throw QvError(qeNotSupported, SQvNotSupported, esFatal); }

TQvParameter* TQvParameter::CreateParam(TQvParameterClass AClass, StringView AName) {
  // The class may come from a stream or a caller, so it is tested before the cast below relies on
  // it: it has to be there, descend from TQvParameter and have a factory.
  if (!AClass || !AClass->InheritsFrom(TQvParameter::StaticClass()) || !AClass->Factory) RaiseUnsupportedType();
  auto* p = static_cast<TQvParameter*>(AClass->Factory());
  p->FName.assign(AName);
  // The new node has no owner yet: the caller has to free it or hand it to Add.
  p->FKind = pkUnknown;
  return p;
}

// Maps a type to its class and leaves the making to CreateParam. The mapping does not run back one
// to one, since two types share the class for variable bytes.
TQvParameter* TQvParameter::CreateFromDataType(TQvDataType ADataType, StringView AName) {
  TQvParameterClass cls = nullptr;
  switch (ADataType) {
    case dtString: cls = TQvStringParameter::StaticClass(); break;
    case dtSmallint: cls = TQvSmallIntParameter::StaticClass(); break;
    case dtInteger: cls = TQvIntegerParameter::StaticClass(); break;
    case dtWord: cls = TQvWordParameter::StaticClass(); break;
    case dtBoolean: cls = TQvBooleanParameter::StaticClass(); break;
    case dtFloat: cls = TQvFloatParameter::StaticClass(); break;
    case dtCurrency: cls = TQvCurrencyParameter::StaticClass(); break;
    case dtDate: cls = TQvDateParameter::StaticClass(); break;
    case dtTime: cls = TQvTimeParameter::StaticClass(); break;
    case dtDateTime: cls = TQvDateTimeParameter::StaticClass(); break;
    case dtBytes: cls = TQvBytesParameter::StaticClass(); break;
    case dtVarBytes:
    case dtBlob: cls = TQvVarBytesParameter::StaticClass(); break;
    case dtMemo: cls = TQvMemoParameter::StaticClass(); break;
    case dtGraphic: cls = TQvGraphicParameter::StaticClass(); break;
    case dtFmtMemo: cls = TQvFmtMemoParameter::StaticClass(); break;
    case dtTypedBinary: cls = TQvTypedBinaryParameter::StaticClass(); break;
    case dtCursor: cls = TQvCursorParameter::StaticClass(); break;
    case dtGuid: cls = TQvGuidParameter::StaticClass(); break;
    case dtList: cls = TQvParameters::StaticClass(); break;
    case dtObject: cls = TQvObjectParameter::StaticClass(); break;
    case dtInterface: cls = TQvInterfaceParameter::StaticClass(); break;
    case dtInt64: cls = TQvInt64Parameter::StaticClass(); break;
    // dtUnknown, dtBCD and dtAutoInc have no class here and end in the error, as does a value
    // outside the enum.
    default: RaiseUnsupportedType();
  }
  return CreateParam(cls, AName);
}

// Name and caption share FName, split at the first "=": "Amount=Total" has the caption "Total",
// and a name without "=" is its own caption. Further "=" signs belong to the caption.
String TQvParameter::Caption() const {
  const size_t p = FName.find(u'=');
  return p == String::npos ? FName : FName.substr(p + 1);
}

void TQvParameter::SetCaption(StringView AValue) {
  // Made aside: AValue may be a view of this very name.
  const size_t p = FName.find(u'=');
  String name;
  name.reserve((p == String::npos ? FName.size() + 1 : p + 1) + AValue.size());
  // A name without a caption gets the "=" added: setting "c" turns "a" into "a=c" and "a=b" into
  // "a=c".
  if (p == String::npos) {
    name = FName;
    name += u'=';
  } else {
    name.assign(FName, 0, p + 1);
  }
  name.append(AValue);
  FName = std::move(name);
}

// The part before the first "=", or the whole name when there is none; the counterpart of Caption.
String TQvParameter::ParamNameCap() const {
  const size_t p = FName.find(u'=');
  return p == String::npos ? FName : FName.substr(0, p);
}

void TQvParameter::SetParamNameCap(StringView AValue) {
  const size_t p = FName.find(u'=');
  if (p == String::npos) {
    FName.assign(AValue);
  } else {
    // The new name is copied before FName changes, then the old "=" and caption are appended:
    // "a=b" set to "x" becomes "x=b".
    String n(AValue);
    n.append(FName, p, String::npos);
    FName = std::move(n);
  }
}

// ---------------------------------------------------------------------------------------------
// TQvParameter: values (none here)

bool TQvParameter::AsBoolean() const { RaiseNotSupported(); }
// The base class holds no value, so its conversions raise. The exception is the pair GetData and
// SetData further down, which do nothing: Assign runs them for nodes with no value of their own,
// and raising there would make such nodes impossible to clone.
Currency TQvParameter::AsCurrency() const { RaiseNotSupported(); }
vcl::TDateTime TQvParameter::AsDateTime() const { RaiseNotSupported(); }
double TQvParameter::AsFloat() const { RaiseNotSupported(); }
vcl::TGUID TQvParameter::AsGuid() const { RaiseNotSupported(); }
Integer TQvParameter::AsInteger() const { RaiseNotSupported(); }
Int64 TQvParameter::AsInt64() const { RaiseNotSupported(); }
String TQvParameter::AsString() const { RaiseNotSupported(); }
Variant TQvParameter::AsVariant() const { RaiseNotSupported(); }
String TQvParameter::AsHex() const { RaiseNotSupported(); }
vcl::TObject* TQvParameter::AsObject() const { RaiseNotSupported(); }
vcl::IPtr<vcl::IInterface> TQvParameter::AsInterface() const { RaiseNotSupported(); }
void TQvParameter::SetAsBoolean(bool) { RaiseNotSupported(); }
void TQvParameter::SetAsCurrency(const Currency&) { RaiseNotSupported(); }
void TQvParameter::SetAsDateTime(vcl::TDateTime) { RaiseNotSupported(); }
void TQvParameter::SetAsFloat(double) { RaiseNotSupported(); }
void TQvParameter::SetAsGuid(const vcl::TGUID&) { RaiseNotSupported(); }
void TQvParameter::SetAsInteger(Integer) { RaiseNotSupported(); }
void TQvParameter::SetAsInt64(Int64) { RaiseNotSupported(); }
void TQvParameter::SetAsString(const String&) { RaiseNotSupported(); }
void TQvParameter::SetAsVariant(const Variant&) { RaiseNotSupported(); }
void TQvParameter::SetAsHex(const String&) { RaiseNotSupported(); }
void TQvParameter::SetAsObject(vcl::TObject*) { RaiseNotSupported(); }
void TQvParameter::SetAsInterface(const vcl::IPtr<vcl::IInterface>&) { RaiseNotSupported(); }
String TQvParameter::AsNormalizedString() const { RaiseNotSupported(); }
void TQvParameter::SetAsNormalizedString(const String&) { RaiseNotSupported(); }
TBytes TQvParameter::AsBytes() const { RaiseNotSupported(); }
void TQvParameter::SetAsBytes(const TBytes&) { RaiseNotSupported(); }
void TQvParameter::GetData(void*, Integer) const {}
void TQvParameter::SetData(const void*, Integer) {}

// For a node whose class descends from TQvParameters. The cast makes no check, so the caller has
// to know the class, for instance from DataType.
TQvParameters* TQvParameter::AsList() { return static_cast<TQvParameters*>(this); }
const TQvParameters* TQvParameter::AsList() const { return static_cast<const TQvParameters*>(this); }

String TQvParameter::GetAsSQLString() const {
  switch (DataType()) {
    case dtString:
    case dtBoolean:
    case dtGuid: {
      const String s = AsString();
      String r;
      r.reserve(s.size() + 2);
      r += u'\'';
      for (char16_t c : s) {
        // A quote inside the text is doubled so that it does not end the literal: O'Neil becomes
        // 'O''Neil'.
        if (c == u'\'') r += u'\'';
        r += c;
      }
      r += u'\'';
      return r;
    }
    case dtSmallint:
    case dtInteger:
    case dtWord: return AsString();
    case dtFloat:
    case dtCurrency:
    case dtDate:
    case dtTime:
    // Dates and times go out as their day number with a dot, not as a date literal: noon of day 2
    // is 2.5. The dot keeps the SQL text free of the locale's separator.
    case dtDateTime: return FloatToStrDot(AsFloat());
    // Types not named above, such as dtInt64, dtMemo and dtBytes, give an empty text.
    default: return String();
  }
}

// ---------------------------------------------------------------------------------------------
// TQvParameter: members

TQvParameter* TQvParameter::GetParam(Integer Index) const {
  // Without a member list the answer is null whatever the index is, so a caller may ask a leaf
  // node for a member.
  if (!HasMemberList()) return nullptr;
  return ParamAt(Index);
}

Integer TQvParameter::Add(TQvParameter* AParam) {
  VCL_ASSERT(AParam != nullptr);
  // Ownership passes to this node, and a parameter that has another owner leaves that one first.
  return AddMember(AParam);
}

TQvParameter* TQvParameter::Clone() const {
  // ClassType makes the copy the same class as this node, whatever type the caller sees. Assign
  // then fills it and clones the members in turn, so the result is a whole tree without an owner.
  TQvParameter* p = CreateParam(ClassType(), FName);
  // Assign can raise, for example from a class that does not give out its data; the guard then
  // frees the half-made copy.
  vcl::TScopeExit freeCopy([&] { delete p; });
  p->Assign(this);
  freeCopy.Dismiss();
  return p;
}

void TQvParameter::Assign(const TQvPersistent* ASource) {
  if (!ASource) {
    // Clears the value and keeps name, kind and members.
    ClearData();
    return;
  }
  const auto* src = dynamic_cast<const TQvParameter*>(ASource);
  if (!src) RaiseAssignError();
  // Clones first: assigning a node from itself or from one of its own members must not lose them.
  std::vector<std::unique_ptr<TQvParameter>> clones;
  const Integer n = src->Count();
  clones.reserve(static_cast<size_t>(std::max(n, 0)));
  for (Integer i = 0; i < n; ++i) clones.emplace_back(src->ParamAt(i)->Clone());

  const auto* srcInt = dynamic_cast<const TQvIntegerParameter*>(src);
  // GetData of the integer family hands over the four bytes of AsInteger, which is too narrow for
  // a full Int64 value. Such a value goes by its own pair of methods, so the target has to be an
  // integer parameter too.
  if (srcInt && srcInt->IsFullInt64()) {
    auto* self = dynamic_cast<TQvIntegerParameter*>(this);
    if (!self) throw vcl::EInvalidCast(u"Invalid class typecast");
    self->SetAsFullInt64(srcInt->AsFullInt64());
  } else {
    // The value crosses as raw bytes without a conversion between classes. An integer 65 assigned
    // to a string parameter gives, on a little-endian machine, the two characters "A" and a zero
    // character.
    const Integer size = src->DataSize();
    std::vector<uint8_t> buf(static_cast<size_t>(std::max(size, 0)));
    src->GetData(buf.data(), size);
    SetData(buf.data(), size);
  }
  // Read before ClearMembers, because the source may stand in this node's own subtree and be freed
  // by it. For the same reason src must not be used below that call.
  const TQvParamKind kind = src->FKind;
  String name = src->FName;
  ClearMembers();
  // Each clone moves from its smart pointer into this node's list, keeping the source's order.
  for (auto& c : clones) Add(c.release());
  FKind = kind;
  FName = std::move(name);
}

// Takes in name, kind, members in list order and then the value. Spelling of names and order of
// members therefore change the hash, while IsSame ignores both outside ckStructure; equal
// parameters can have different hashes.
void TQvParameter::UpdateHash(vcl::THashBobJenkins& AHash) const {
  AHash.Update(FName);
  const uint8_t kind = FKind;
  AHash.Update(&kind, 1);
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) ParamAt(i)->UpdateHash(AHash);
  UpdateValueHash(AHash);
}

// An empty value adds nothing to the hash. Classes whose GetData raises have to override this, as
// the object and interface parameters do.
void TQvParameter::UpdateValueHash(vcl::THashBobJenkins& AHash) const {
  const Integer size = DataSize();
  if (size > 0) {
    std::vector<uint8_t> buf(static_cast<size_t>(size));
    GetData(buf.data(), size);
    AHash.Update(buf.data(), buf.size());
  }
}

bool TQvParameter::IsSameValue(const TQvParameter* AParam, TQvCompareKind ACompareKind) const {
  // A list has no value of its own; IsSame goes on to compare its members.
  if (DataType() == dtList) return true;
  // Structure means the exact name here, case included; the values are not looked at.
  if (ACompareKind == ckStructure) return FName == AParam->FName;
  const Integer size = DataSize();
  // Comparing sizes first lets both buffers have one length and settles most unequal texts without
  // a copy.
  if (size != AParam->DataSize()) return false;
  if (size <= 0) return true;
  std::vector<uint8_t> a(static_cast<size_t>(size)), b(static_cast<size_t>(size));
  GetData(a.data(), size);
  AParam->GetData(b.data(), size);
  // Equality of bytes, not of numbers: for a float 0.0 and -0.0 differ, and a NaN equals one with
  // the same bits.
  return a == b;
}

bool TQvParameter::IsSame(const TQvParameter* AParam, TQvCompareKind ACompareKind) const {
  if (!AParam) return false;
  // ckNormalized lets different types through, so that the value comparison can decide by a common
  // text form.
  if (DataType() != AParam->DataType() && ACompareKind != ckNormalized) return false;
  if (!IsSameValue(AParam, ACompareKind)) return false;
  const Integer n = Count();
  if (n != AParam->Count()) return false;
  for (Integer i = 0; i < n; ++i) {
    const TQvParameter* mine = ParamAt(i);
    // ckStructure pairs members by position. The other kinds pair them by name, so two lists with
    // the same members in another order can be equal; the count test above rejects a surplus on
    // either side.
    const TQvParameter* other = ACompareKind == ckStructure ? AParam->ParamAt(i) : NamedCounterpart(*AParam, *mine);
    if (!other || !mine->IsSame(other, ACompareKind)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TQvParameter: look-up by name

TQvParameter* TQvParameter::New(TQvParameterClass AClass, StringView AName) {
  // No look for an existing member of that name is made, so calling this twice gives two. The
  // returned pointer belongs to this node; use GetOrCreateParam to avoid the duplicate.
  TQvParameter* p = CreateParam(AClass, AName);
  Add(p);
  return p;
}

TQvParameter* TQvParameter::NewFromDataType(TQvDataType ADataType, StringView AName) {
  TQvParameter* p = CreateFromDataType(ADataType, AName);
  Add(p);
  return p;
}

TQvParameter* TQvParameter::GetOrCreateParam(TQvDataType ADataType, StringView AName) {
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    TQvParameter* p = ParamAt(i);
    // Both name and type must match. Asking for an integer "A" when just a string "A" exists adds
    // a second "A", and ParamByName goes on finding the string, which comes first.
    if (SameName(p->FName, AName) && p->DataType() == ADataType) return p;
  }
  return NewFromDataType(ADataType, AName);
}

// Compares the whole stored name, caption part included: "Amount" does not find a member named
// "Amount=Total", which ParamByNameCap does. Of several matches the first in list order is
// returned.
TQvParameter* TQvParameter::ParamByName(StringView AName) const {
  const Integer i = IndexOfName(AName);
  return i < 0 ? nullptr : ParamAt(i);
}

TQvParameter* TQvParameter::ParamByNameCap(StringView AName) const {
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    TQvParameter* p = ParamAt(i);
    const String& name = p->FName;
    const size_t eq = name.find(u'=');
    // A view of the part before "=" is enough for the comparison and saves a string per member.
    const StringView part = eq == String::npos ? StringView(name) : StringView(name).substr(0, eq);
    if (SameName(part, AName)) return p;
  }
  return nullptr;
}

Integer TQvParameter::IndexOf(const TQvParameter* AParameter) const {
  return AParameter ? IndexOfMember(AParameter) : -1;
}

Integer TQvParameter::IndexOfName(StringView AParamName) const {
  const Integer n = Count();
  // A linear search from the front. For many look-ups in one list FastFind keeps an index.
  for (Integer i = 0; i < n; ++i)
    if (SameName(ParamAt(i)->FName, AParamName)) return i;
  return -1;
}

bool TQvParameter::ParamExist(StringView AName) const { return ParamByName(AName) != nullptr; }

bool TQvParameter::ParamAsBoolean(StringView AParamName, bool ADefault) const {
  const TQvParameter* p = ParamByName(AParamName);
  // The default stands in for a missing member, not for a failed conversion: a member that exists
  // but does not support the conversion raises. The other ParamAs methods follow the same rule.
  return p ? p->AsBoolean() : ADefault;
}
double TQvParameter::ParamAsCurrency(StringView AParamName, const Currency& ADefault) const {
  const TQvParameter* p = ParamByName(AParamName);
  return p ? p->AsCurrency().ToDouble() : ADefault.ToDouble();
}
vcl::TDateTime TQvParameter::ParamAsDateTime(StringView AParamName, vcl::TDateTime ADefault) const {
  const TQvParameter* p = ParamByName(AParamName);
  return p ? p->AsDateTime() : ADefault;
}
double TQvParameter::ParamAsFloat(StringView AParamName, double ADefault) const {
  const TQvParameter* p = ParamByName(AParamName);
  return p ? p->AsFloat() : ADefault;
}
vcl::TGUID TQvParameter::ParamAsGUID(StringView AParamName, const vcl::TGUID& ADefault) const {
  const TQvParameter* p = ParamByName(AParamName);
  return p ? p->AsGuid() : ADefault;
}
Integer TQvParameter::ParamAsInteger(StringView AParamName, Integer ADefault) const {
  const TQvParameter* p = ParamByName(AParamName);
  return p ? p->AsInteger() : ADefault;
}
Int64 TQvParameter::ParamAsInt64(StringView AParamName, Integer ADefault) const {
  const TQvParameter* p = ParamByName(AParamName);
  // The default is a 32-bit integer and is widened to the result type.
  return p ? p->AsInt64() : ADefault;
}
String TQvParameter::ParamAsString(StringView AParamName, StringView ADefault) const {
  const TQvParameter* p = ParamByName(AParamName);
  return p ? p->AsString() : String(ADefault);
}
Variant TQvParameter::ParamAsVariant(StringView AParamName, const Variant& ADefault) const {
  const TQvParameter* p = ParamByName(AParamName);
  return p ? p->AsVariant() : ADefault;
}
vcl::TObject* TQvParameter::ParamAsObject(StringView AParamName, vcl::TObject* ADefault) const {
  const TQvParameter* p = ParamByName(AParamName);
  return p ? p->AsObject() : ADefault;
}
vcl::IPtr<vcl::IInterface> TQvParameter::ParamAsInterface(StringView AParamName,
                                                          const vcl::IPtr<vcl::IInterface>& ADefault) const {
  const TQvParameter* p = ParamByName(AParamName);
  return p ? p->AsInterface() : ADefault;
}

// ---------------------------------------------------------------------------------------------
// Text forms

String TQvParameter::Text() const {
  String r;
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    const TQvParameter* p = ParamAt(i);
    r += p->FName;
    r += u'=';
    // A list goes in brackets without a semicolon after them: a member a of 1 and a list L holding
    // b of 2 give "a=1;L=(b=2;)". Values are put in as they are, so a ";" or ")" inside one is not
    // marked.
    if (p->DataType() == dtList) {
      r += u'(';
      r += p->Text();
      r += u')';
    } else {
      r += p->AsString();
      r += u';';
    }
  }
  return r;
}

String TQvParameter::TotalText() const {
  String r;
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    const TQvParameter* p = ParamAt(i);
    r += p->FName;
    r += u'=';
    // Unlike Text, this asks for the text of list members as well and then follows the members of
    // a node of whatever type. A parameter a of 1 with a member b of 2 gives "a=1;", a line break,
    // " (b=2;", a line break and ")".
    r += p->AsString();
    r += u";\r\n";
    if (p->Count() > 0) {
      r += u" (";
      r += p->TotalText();
      r += u')';
    }
  }
  return r;
}

namespace {

void ShowNode(const TQvParameter* P, const String& S, String& AOut) {
  // GetParam can hand over null, so the node is tested before its name is read.
  if (!P) {
    AOut += u"[nil]   - value: nothing\r\n";
    return;
  }
  AOut += S;
  AOut += u"Name: ";
  AOut += P->Name();
  AOut += u' ';
  // Dates, times and currency are shown by their float value, which shows the stored day number
  // rather than a formatted date.
  auto floatText = [&] { return qrl::QRLFloat::FloatToStr(P->AsFloat(), {}); };
  switch (P->DataType()) {
    case dtUnknown: AOut += u"[dtUnknown]"; break;
    case dtString: AOut += u"[dtString]   - value: " + P->AsString(); break;
    case dtSmallint: AOut += u"[dtSmallint] - value: " + vcl::IntToStr(P->AsInteger()); break;
    case dtInteger: AOut += u"[dtInteger]  - value: " + vcl::IntToStr(P->AsInteger()); break;
    case dtWord: AOut += u"[dtWord]     - value: " + P->AsString(); break;
    case dtBoolean: AOut += String(u"[dtBoolean]  - value: ") + (P->AsBoolean() ? u"True" : u"False"); break;
    case dtFloat: AOut += u"[dtFloat]    - value: " + floatText(); break;
    case dtCurrency: AOut += u"[dtCurrency] - value: " + floatText(); break;
    case dtDate: AOut += u"[dtDate]     - value: " + floatText(); break;
    case dtTime: AOut += u"[dtTime]     - value: " + floatText(); break;
    case dtDateTime: AOut += u"[dtDateTime] - value: " + floatText(); break;
    case dtBytes: AOut += u"[dtBytes]"; break;
    case dtVarBytes: AOut += u"[dtVarBytes]"; break;
    case dtBlob:
    case dtMemo:
    case dtFmtMemo: AOut += u"[blob/memo]  - value: " + P->AsString(); break;
    case dtGraphic: AOut += u"[dtGraphics]"; break;
    case dtGuid: AOut += u"[dtGuid]     - value: " + P->AsString(); break;
    case dtList: AOut += u"[dtLIST] "; break;
    // Types without a line above, such as dtInt64, dtObject and dtCursor, show no value. Asking an
    // unknown kind of parameter for one could raise and lose the whole listing.
    default: AOut += u"[other type]"; break;
  }
  const Integer n = P->Count();
  if (n > 0) {
    AOut += u" count = " + vcl::IntToStr(n) + u"\r\n";
    // The prefix grows with the depth and so spells the path of indexes: a first member starts
    // with "  0: " and its second member with "  0:   1: ".
    for (Integer i = 0; i < n; ++i) ShowNode(P->GetParam(i), S + u"  " + vcl::IntToStr(i) + u": ", AOut);
  } else {
    AOut += u"\r\n";
  }
}

}  // namespace

String TQvParameters::ShowValues() const {
  String out;
  ShowNode(this, String(), out);
  return out;
}

// ---------------------------------------------------------------------------------------------
// TQvParameters

namespace {

// The search of FindParamRecursive over the members of any node: a member need not be a list (a
// plain parameter node from a stream has members too).
TQvParameter* FindMemberRecursive(const TQvParameter& ANode, StringView AName, Integer AOrder) {
  const Integer n = ANode.Count();
  for (Integer i = 0; i < n; ++i) {
    TQvParameter* p = ANode.GetParam(i);
    // An exact comparison, case included. A node with the wanted name is not searched inside, even
    // when it is skipped because of AOrder.
    if (p->Name() != AName) {
      // AOrder goes down by value: matches passed over inside a subtree do not lower the count
      // here. With order 1 and the members L (holding one A), A, A, the search of L finds no
      // second A, and the last A is returned.
      if (TQvParameter* found = FindMemberRecursive(*p, AName, AOrder)) return found;
    } else if (AOrder == 0) {
      return p;
    } else {
      --AOrder;
    }
  }
  return nullptr;
}

}  // namespace

TQvParameter* TQvParameters::FindParamRecursive(StringView AName, Integer AOrder) const {
  if (AOrder < 0) return nullptr;  // counting down from below 0 never reaches a match
  return FindMemberRecursive(*this, AName, AOrder);
}

namespace {

class TQvFastFind : public qrl::TQRLInterfacedObject, public TQvParameters::IQvFastFind {
  VCL_CLASS(TQvFastFind, qrl::TQRLInterfacedObject)
  VCL_INTERFACES(qrl::TQRLInterfacedObject, TQvParameters::IQvFastFind)
 public:
  TQvFastFind() {
    // An index from name to member, with names compared by CFxString::AnsiSame. Comparison and
    // hash must fold case alike, or two names that compare equal could land in different places
    // and not be found.
    FSortedParams = qrl::CFxDictionaryFactory<String, TQvParameter*>::New(
        qrl::TEqualityComparer<String>::Construct(
            [](const String& AA, const String& AB) { return CFxString::AnsiSame(AA, AB); },
            [](const String& AV) {
              // the same folding as the comparison (lower case), so that equal names hash alike
              const String l = qrl::QRLString::AnsiLowerCase(AV);
              return static_cast<Integer>(std::hash<String>()(l));
            }));
  }
  void Fill(const TQvParameters* AList) {
    FList = AList;
    // Taken before the members are read, so that Find can tell a freed list from a live one even
    // when filling was cut short.
    FListLife = AList->MembersStamp();
    FStamp = {};  // taken only once the index is whole: one cut short is made again at the next look-up
    // The old entries may point to members freed in the meantime, so they go before the new ones
    // are added.
    FSortedParams->Clear();
    const Integer n = AList->Count();
    for (Integer i = 0; i < n; ++i) {
      TQvParameter* p = AList->GetParam(i);
      FSortedParams->Add(p->Name(), p);
    }
    // From here on the index counts as whole; a later change of the member list makes Matches fail
    // and brings Find back to Fill.
    FStamp = AList->MembersStamp();
  }
  bool Find(StringView AName, TQvParameter*& AParam) override {
    // A member added or freed since the index was made (a handler run between two look-ups may do
    // either) makes it again from the members the list has now; a freed list has none to give.
    if (!FListLife.NodeAlive()) {
      AParam = nullptr;
      return false;
    }
    // The stamp follows the member list and not the names: a renamed member stays under its old
    // name in the index until a member is added, removed or moved.
    if (!FStamp.Matches(*FList)) Fill(FList);
    return FSortedParams->TryGetValue(String(AName), AParam);
  }

 private:
  vcl::IPtr<qrl::IQvDictionary<String, TQvParameter*>> FSortedParams;
  // Not owned, and valid just as long as FListLife says that the node is alive.
  const TQvParameters* FList = nullptr;
  TQvMembersStamp FListLife;  // tells whether FList is still there
  TQvMembersStamp FStamp;     // the members the index holds
};

}  // namespace

vcl::IPtr<TQvParameters::IQvFastFind> TQvParameters::FastFind() const {
  // The returned look-up may outlive this list; Find then answers false.
  vcl::IPtr<TQvFastFind> ff = vcl::New<TQvFastFind>();
  ff->Fill(this);
  return vcl::IPtr<IQvFastFind>(ff.get());
}

void TQvParameters::ChangeValues(const TQvParameters* AValues) {
  if (!AValues) return;
  // Values from this list's own tree are read from a copy: assigning a member frees the member's
  // old subtree, which may hold the very list the values come from. So are values whose tree holds
  // this list: a step would change what the later values hold.
  auto within = [](const TQvParameter* ANode, const TQvParameter* ATop) {
    for (const TQvParameter* n = ANode; n; n = n->Owner())
      if (n == ATop) return true;
    return false;
  };
  std::unique_ptr<TQvParameters> copy;
  // Tested in both directions, which also covers AValues being this very list. The copy has to
  // live to the end of the method, since AValues points into it from here on.
  if (within(AValues, this) || within(this, AValues)) {
    copy.reset(AValues->Clone());
    AValues = copy.get();
  }
  const Integer n = AValues->Count();
  for (Integer i = 0; i < n; ++i) {
    const TQvParameter* v = AValues->GetParam(i);
    TQvParameter* mine = ParamByName(v->Name());
    // Values without a counterpart of the same name and type are passed over, so no member is
    // added or removed here. Assign takes over name, kind and members along with the value. With
    // two members of one name the first decides, even if the second has the right type.
    if (mine && mine->DataType() == v->DataType()) mine->Assign(v);
  }
}

bool TQvParameters::DeleteByName(StringView AName) {
  // Frees the first member of that name; a duplicate further on stays and needs another call.
  // Pointers to the freed member are no longer valid.
  const Integer i = IndexOfName(AName);
  if (i < 0) return false;
  Delete(i);
  return true;
}

TQvParametersEnumerator TQvParameters::GetEnumerator() const { return TQvParametersEnumerator(this); }

bool TQvParametersEnumerator::MoveNext() {
  // Count is read again at each step, so a member added at the end during the loop is still
  // visited. Deleting the current member moves the next one into its place, and the step then
  // passes over it.
  const bool r = FIndex < FList->Count() - 1;
  if (r) ++FIndex;
  return r;
}

TQvParameter* TQvParametersEnumerator::Current() const { return FList->GetParam(FIndex); }

// ---------------------------------------------------------------------------------------------
// String family

Integer TQvStringParameter::DataSize() const { return static_cast<Integer>(FValue.size() * 2); }

bool TQvStringParameter::AsBoolean() const { return IsBoolTextTrue(FValue); }
Currency TQvStringParameter::AsCurrency() const {
  // The readings of a number or date pass a default of 0, so a text that does not read as one
  // gives 0. The setters of the number classes use the strict conversions instead.
  return FValue.empty() ? Currency() : qrl::QRLString::StrToCurrDef(FValue, Currency());
}
vcl::TDateTime TQvStringParameter::AsDateTime() const {
  return FValue.empty() ? 0.0 : qrl::CFxDateTime::StrToDateTimeDef(FValue, 0.0);
}
double TQvStringParameter::AsFloat() const {
  return FValue.empty() ? 0.0 : qrl::QRLFloat::StrToFloatDef(FValue, 0.0, {});
}
vcl::TGUID TQvStringParameter::AsGuid() const { return qrl::QRLGuid::Unpack(FValue); }
Integer TQvStringParameter::AsInteger() const {
  return FValue.empty() ? 0 : qrl::QRLString::StrToIntDef(FValue, 0);
}
Int64 TQvStringParameter::AsInt64() const { return FValue.empty() ? 0 : qrl::QRLString::StrToInt64Def(FValue, 0); }
Variant TQvStringParameter::AsVariant() const { return Variant(FValue); }
// "A" and "N" are the stored letters for true and false, and AsBoolean reads back just the first
// of them as true.
void TQvStringParameter::SetAsBoolean(bool AValue) { FValue = AValue ? u"A" : u"N"; }
void TQvStringParameter::SetAsCurrency(const Currency& AValue) { FValue = qrl::QRLString::CurrToStr(AValue); }
void TQvStringParameter::SetAsDateTime(vcl::TDateTime AValue) {
  // The null date is stored as the empty text, which AsDateTime turns back into 0.
  FValue = AValue == 0 ? String() : qrl::CFxDateTime::DateTimeToStr(AValue);
}
void TQvStringParameter::SetAsFloat(double AValue) { FValue = qrl::QRLFloat::FloatToStr(AValue, {}); }
void TQvStringParameter::SetAsGuid(const vcl::TGUID& AValue) { FValue = qrl::QRLGuid::Pack(AValue); }
void TQvStringParameter::SetAsInteger(Integer AValue) { FValue = vcl::IntToStr(AValue); }
void TQvStringParameter::SetAsVariant(const Variant& AValue) { FValue = qrl::QRLString::VarToStr(AValue); }
void TQvStringParameter::GetData(void* AData, Integer ASize) const {
  CopyOut(FValue.data(), DataSize(), AData, ASize);
}
void TQvStringParameter::SetData(const void* AData, Integer ASize) {
  // Half a character cannot be stored, so an odd last byte is dropped: 5 bytes make 2 characters.
  // A negative size gives an empty text.
  const Integer n = ASize > 0 ? ASize / 2 : 0;
  FValue.assign(static_cast<size_t>(n), u'\0');
  if (n > 0) std::memcpy(FValue.data(), AData, static_cast<size_t>(n) * 2);
}
bool TQvStringParameter::IsSameValue(const TQvParameter* AParam, TQvCompareKind ACompareKind) const {
  // ckAnsi compares by the ANSI text rules with the other side's AsString; the other kinds go to
  // the inherited test of names or bytes.
  if (ACompareKind == ckAnsi) return CFxString::AnsiSame(FValue, AParam->AsString());
  return TQvParameters::IsSameValue(AParam, ACompareKind);
}

void TQvCustomMemoParameter::LoadDataFromStream(vcl::TStream& AStream) {
  // The stream is read from its start, wherever it stood before.
  AStream.SetPosition(0);
  const Int64 size = AStream.Size();
  String s(static_cast<size_t>(size / 2), u'\0');
  if (!s.empty()) AStream.ReadBuffer(s.data(), static_cast<Int64>(s.size() * 2));
  // The value is replaced after the read has succeeded, so a failing stream leaves the old text in
  // place.
  FValue = std::move(s);
}
void TQvCustomMemoParameter::SaveDataToStream(vcl::TStream& AStream) const {
  AStream.SetPosition(0);
  AStream.WriteBuffer(FValue.data(), static_cast<Int64>(FValue.size() * 2));
  // Cuts off what a longer earlier content would leave behind the new text.
  AStream.SetSize(static_cast<Int64>(FValue.size() * 2));
}
void TQvCustomMemoParameter::LoadDataFromFile(const String& AFileName) {
  vcl::TFileStream f(AFileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  LoadDataFromStream(f);
}
void TQvCustomMemoParameter::SaveDataToFile(const String& AFileName) const {
  vcl::TFileStream f(AFileName, vcl::fmCreate);
  SaveDataToStream(f);
}

// ---------------------------------------------------------------------------------------------
// Integer family

Currency TQvIntegerParameter::AsCurrency() const { return Currency::FromScaled(AsInt64() * Currency::Scale); }
vcl::TDateTime TQvIntegerParameter::AsDateTime() const { return static_cast<double>(AsInteger()); }
double TQvIntegerParameter::AsFloat() const { return static_cast<double>(AsInteger()); }
String TQvIntegerParameter::AsString() const { return vcl::IntToStr(AsInteger()); }
Variant TQvIntegerParameter::AsVariant() const { return Variant(AsInteger()); }
// Integer division drops the fraction toward zero: 12.75 gives 12 and -12.75 gives -12.
void TQvIntegerParameter::SetAsCurrency(const Currency& AValue) { SetAsInt64(AValue.Scaled() / Currency::Scale); }
void TQvIntegerParameter::SetAsDateTime(vcl::TDateTime AValue) { SetAsInt64(vcl::Trunc(AValue)); }
// Goes through SetAsInt64 so that a number beyond 32 bits raises the range error instead of being
// cut.
void TQvIntegerParameter::SetAsFloat(double AValue) { SetAsInt64(vcl::Trunc(AValue)); }
void TQvIntegerParameter::SetAsInt64(Int64 AValue) {
  if (AValue < INT32_MIN || AValue > INT32_MAX)
    throw QvError::CreateFmt(qeIntegerRange, SQvIntegerSetAsInt64, esFatal,
                             {u"TQvIntegerParameter.SetAsInt64", Name(), AValue});
  SetInt(static_cast<Integer>(AValue));
}
void TQvIntegerParameter::SetAsString(const String& AValue) {
  // An empty text means 0; other text is read strictly, in contrast to
  // TQvStringParameter::AsInteger.
  SetInt(AValue.empty() ? 0 : qrl::QRLString::StrToInt(AValue));
}
void TQvIntegerParameter::SetAsVariant(const Variant& AValue) { SetInt(AValue.AsInteger()); }
void TQvIntegerParameter::GetData(void* AData, Integer ASize) const {
  const Integer v = AsInteger();
  // Four bytes for this family; a full Int64 value is carried by a path of its own in Assign.
  CopyOut(&v, 4, AData, ASize);
}
void TQvIntegerParameter::SetData(const void* AData, Integer ASize) {
  Integer v = 0;
  if (ASize > 0) std::memcpy(&v, AData, static_cast<size_t>(std::min(ASize, 4)));
  // Stored through SetInt like the other setters of the family. Bytes not given stay 0, so an
  // empty buffer sets 0.
  SetInt(v);
}

// ---------------------------------------------------------------------------------------------
// Int64

Integer TQvInt64Parameter::AsInteger() const {
  if (FValue < INT32_MIN || FValue > INT32_MAX)
    throw QvError::CreateFmt(qeIntegerRange, SQvIntegerGetAsInteger, esFatal,
                             {u"TQvInt64Parameter.GetAsInteger", Name(), FValue});
  return static_cast<Integer>(FValue);
}
String TQvInt64Parameter::AsString() const { return vcl::IntToStr(FValue); }
// The time of day is dropped: day 2.75 is stored as 2.
void TQvInt64Parameter::SetAsDateTime(vcl::TDateTime AValue) { FValue = vcl::Trunc(AValue); }
void TQvInt64Parameter::SetAsFloat(double AValue) { FValue = vcl::Trunc(AValue); }
void TQvInt64Parameter::SetAsString(const String& AValue) {
  FValue = AValue.empty() ? 0 : qrl::QRLString::StrToInt64(AValue);
}
void TQvInt64Parameter::SetAsVariant(const Variant& AValue) { FValue = AValue.AsInt64(); }
void TQvInt64Parameter::GetData(void* AData, Integer ASize) const { CopyOut(&FValue, 8, AData, ASize); }
void TQvInt64Parameter::SetData(const void* AData, Integer ASize) { CopyIn8(FValue, AData, ASize); }

// ---------------------------------------------------------------------------------------------
// Float

Currency TQvFloatParameter::AsCurrency() const { return Currency(FValue); }
// Truncates toward zero, and raises for a value that has no 32-bit form.
Integer TQvFloatParameter::AsInteger() const { return TruncToInt32(FValue); }
String TQvFloatParameter::AsString() const {
  try {
    return qrl::QRLFloat::FloatToStr(FValue, {});
  } catch (const std::exception&) {
    // A value that cannot be written gives this fixed text, so that one bad member does not stop
    // Text or ShowValues for a whole tree.
    return SNotValidParameter;
  }
}
// Written with a dot whatever the locale, and read back by SetAsNormalizedString; AsString is the
// form for people.
String TQvFloatParameter::AsNormalizedString() const { return FloatToStrDot(FValue); }
void TQvFloatParameter::SetAsCurrency(const Currency& AValue) { FValue = AValue.ToDouble(); }
void TQvFloatParameter::SetAsString(const String& AValue) {
  FValue = AValue.empty() ? 0.0 : qrl::QRLFloat::StrToFloat(AValue);
}
void TQvFloatParameter::SetAsVariant(const Variant& AValue) { FValue = AValue.AsDouble(); }
void TQvFloatParameter::SetAsNormalizedString(const String& AValue) { FValue = StrToFloatDot(AValue); }
void TQvFloatParameter::GetData(void* AData, Integer ASize) const { CopyOut(&FValue, 8, AData, ASize); }
void TQvFloatParameter::SetData(const void* AData, Integer ASize) { CopyIn8(FValue, AData, ASize); }
bool TQvFloatParameter::IsSameValue(const TQvParameter* AParam, TQvCompareKind ACompareKind) const {
  // Comparing normalized texts lets parameters of different types be equal: a float 12.5 and a
  // currency 12.5 both come to the text of 12.5. A class without a normalized form raises here.
  if (ACompareKind == ckNormalized) return AsNormalizedString() == AParam->AsNormalizedString();
  return TQvParameters::IsSameValue(AParam, ACompareKind);
}

// ---------------------------------------------------------------------------------------------
// Date-time family

Integer TQvDateTimeParameter::AsInteger() const { return TruncToInt32(FValue); }
String DateTimeValueText(vcl::TDateTime AValue) {
  // Zero is the null date and gives an empty text. A date that cannot be formatted gives a fixed
  // text instead of an exception, as with the float parameter.
  if (AValue == 0) return String();
  try {
    return qrl::CFxDateTime::DateTimeToStr(AValue);
  } catch (const std::exception&) {
    return SNotValidParameter;
  }
}

String TQvDateTimeParameter::AsString() const { return DateTimeValueText(FValue); }
Variant TQvDateTimeParameter::AsVariant() const { return Variant::FromDateTime(FValue); }
// The day number with a dot, independent of the locale's date format and comparable with the
// normalized text of a float.
String TQvDateTimeParameter::AsNormalizedString() const { return FloatToStrDot(FValue); }
void TQvDateTimeParameter::SetAsString(const String& AValue) {
  // The empty text is the null date, as AsString writes it.
  FValue = AValue.empty() ? 0.0 : qrl::CFxDateTime::StrToDateTime(AValue);
}
void TQvDateTimeParameter::SetAsVariant(const Variant& AValue) { FValue = AValue.AsDateTime(); }
void TQvDateTimeParameter::SetAsNormalizedString(const String& AValue) { FValue = StrToFloatDot(AValue); }
void TQvDateTimeParameter::GetData(void* AData, Integer ASize) const { CopyOut(&FValue, 8, AData, ASize); }
void TQvDateTimeParameter::SetData(const void* AData, Integer ASize) { CopyIn8(FValue, AData, ASize); }

// ---------------------------------------------------------------------------------------------
// Currency

Integer TQvCurrencyParameter::AsInteger() const { return CheckedInt32(FValue.Scaled() / Currency::Scale); }
String TQvCurrencyParameter::AsString() const {
  try {
    return qrl::QRLString::CurrToStr(FValue);
  } catch (const std::exception&) {
    return SNotValidParameter;
  }
}
String TQvCurrencyParameter::AsNormalizedString() const { return FloatToStrDot(AsFloat()); }
void TQvCurrencyParameter::SetAsFloat(double AValue) { FValue = Currency(AValue); }
void TQvCurrencyParameter::SetAsInteger(Integer AValue) { FValue = Currency(AValue); }
void TQvCurrencyParameter::SetAsString(const String& AValue) {
  FValue = AValue.empty() ? Currency() : qrl::QRLString::StrToCurr(AValue);
}
// The Variant hands over its currency already scaled, so it must not be converted as a plain
// number, which would scale it a second time.
void TQvCurrencyParameter::SetAsVariant(const Variant& AValue) { FValue = Currency::FromScaled(AValue.AsCurrency()); }
void TQvCurrencyParameter::SetAsNormalizedString(const String& AValue) { SetAsFloat(StrToFloatDot(AValue)); }
void TQvCurrencyParameter::GetData(void* AData, Integer ASize) const {
  // The raw form is the scaled integer and not a double. It is exact, but copying it into a float
  // parameter by Assign does not convert the number.
  const Int64 v = FValue.Scaled();
  CopyOut(&v, 8, AData, ASize);
}
void TQvCurrencyParameter::SetData(const void* AData, Integer ASize) {
  // Missing bytes stay 0 here too; the result is taken as a scaled value, as GetData wrote it.
  Int64 v = 0;
  if (ASize > 0) std::memcpy(&v, AData, static_cast<size_t>(std::min(ASize, 8)));
  FValue = Currency::FromScaled(v);
}

// ---------------------------------------------------------------------------------------------
// Boolean

void TQvBooleanParameter::SetAsString(const String& AValue) { FValue = IsBoolTextTrue(AValue); }
void TQvBooleanParameter::SetAsVariant(const Variant& AValue) { FValue = AValue.AsBoolean(); }
void TQvBooleanParameter::GetData(void* AData, Integer ASize) const {
  // A fixed 0 or 1 goes out, so that equal values have equal bytes in comparisons and hashes.
  const uint8_t b = FValue ? 1 : 0;
  CopyOut(&b, 1, AData, ASize);
}
void TQvBooleanParameter::SetData(const void* AData, Integer ASize) {
  uint8_t b = 0;
  // One byte decides. Assigning from an integer parameter on a little-endian machine gives true
  // for 1 but false for 256, whose lowest byte is 0.
  if (ASize > 0) std::memcpy(&b, AData, 1);
  FValue = b != 0;
}

// ---------------------------------------------------------------------------------------------
// GUID

String TQvGuidParameter::AsString() const { return qrl::QRLGuid::Pack(FValue); }
Variant TQvGuidParameter::AsVariant() const { return Variant(AsString()); }
void TQvGuidParameter::SetAsString(const String& AValue) { FValue = qrl::QRLGuid::Unpack(AValue); }
void TQvGuidParameter::SetAsVariant(const Variant& AValue) { SetAsString(qrl::QRLString::VarToStr(AValue)); }
void TQvGuidParameter::GetData(void* AData, Integer ASize) const { CopyOut(&FValue, 16, AData, ASize); }
void TQvGuidParameter::SetData(const void* AData, Integer ASize) {
  vcl::TGUID g;
  // At most 16 bytes are taken, and with fewer the rest keeps what a newly made TGUID holds.
  if (ASize > 0) std::memcpy(&g, AData, static_cast<size_t>(std::min(ASize, 16)));
  FValue = g;
}

// ---------------------------------------------------------------------------------------------
// Byte arrays

String TQvRawParameter::AsString() const { return qrl::QRLEncoding::GetAnsiEncoding().GetString(FValue); }
String TQvRawParameter::AsHex() const { return qrl::QRLBuffer::BinToHex(FValue); }
Variant TQvRawParameter::AsVariant() const {
  const Integer n = DataSize();
  // A byte array with bounds 0 to n - 1; an empty value gives 0 to -1, an array without elements.
  Variant v = vcl::VarArrayCreate({0, n - 1}, vcl::varByte);
  if (n > 0) {
    // The array's memory may be touched between lock and unlock only; one block copy replaces a
    // call per element.
    void* p = vcl::VarArrayLock(v);
    std::memcpy(p, FValue.data(), static_cast<size_t>(n));
    vcl::VarArrayUnlock(v);
  }
  return v;
}
void TQvRawParameter::SetAsString(const String& AValue) {
  FValue = qrl::QRLEncoding::GetAnsiEncoding().GetBytes(AValue);
}
void TQvRawParameter::SetAsHex(const String& AValue) {
  // Converted aside, so a conversion that raises leaves the old bytes.
  TBytes b;
  qrl::QRLBuffer::HexToBin(AValue, b);
  FValue = std::move(b);
}
void TQvRawParameter::SetAsVariant(const Variant& AValue) {
  // A value that is not an array empties the parameter without an error.
  if (!vcl::VarIsArray(AValue)) {
    FValue.clear();
    return;
  }
  const Integer low = vcl::VarArrayLowBound(AValue, 1);
  const Integer high = vcl::VarArrayHighBound(AValue, 1);
  // The bytes run from index 0 to the high bound: one at the top of the integer range would make
  // more than a parameter can hold.
  if (high == INT32_MAX) throw vcl::ERangeError(u"Range check error");
  // Array indexes are kept as byte positions. Bounds 2 to 4 make 5 bytes with the first two 0, and
  // bounds -1 to 1 make 2 bytes, the element at -1 being left out.
  const Integer n = high + 1;
  TBytes b(static_cast<size_t>(std::max(n, 0)));
  for (Integer i = std::max(low, 0); i <= high; ++i)
    b[static_cast<size_t>(i)] = static_cast<uint8_t>(vcl::VarArrayGet(AValue, {i}).AsInteger());
  FValue = std::move(b);
}
void TQvRawParameter::GetData(void* AData, Integer ASize) const {
  CopyOut(FValue.data(), DataSize(), AData, ASize);
}
// Bytes in front stay when the size changes, and a negative size counts as 0.
void TQvRawParameter::SetDataSize(Integer ASize) { FValue.resize(static_cast<size_t>(std::max(ASize, 0))); }
void TQvRawParameter::LoadDataFromStream(vcl::TStream& AStream) {
  AStream.SetPosition(0);
  TBytes b(static_cast<size_t>(AStream.Size()));
  // An empty stream gives an empty value without a read. As with the memo, FValue changes after
  // the read has succeeded.
  if (!b.empty()) AStream.ReadBuffer(b.data(), static_cast<Int64>(b.size()));
  FValue = std::move(b);
}
void TQvRawParameter::SaveDataToStream(vcl::TStream& AStream) const {
  AStream.SetPosition(0);
  AStream.WriteBuffer(FValue.data(), static_cast<Int64>(FValue.size()));
  // Needed when the stream held more bytes before: without it the old tail would be read back as
  // part of the value.
  AStream.SetSize(static_cast<Int64>(FValue.size()));
}
void TQvRawParameter::LoadDataFromFile(const String& AFileName) {
  vcl::TFileStream f(AFileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  LoadDataFromStream(f);
}
void TQvRawParameter::SaveDataToFile(const String& AFileName) const {
  vcl::TFileStream f(AFileName, vcl::fmCreate);
  SaveDataToStream(f);
}

void TQvRawParameter::AssignData(const void* AData, Integer ASize) {
  const size_t n = static_cast<size_t>(std::max(ASize, 0));
  // Null data or a negative size gives an empty value. The bytes are copied, so the caller keeps
  // its buffer.
  FValue.assign(static_cast<const uint8_t*>(AData), static_cast<const uint8_t*>(AData) + (AData ? n : 0));
}

// ---------------------------------------------------------------------------------------------
// Object and interface references

namespace {
/// Reference-counted object Variants are used while their type is registered.
bool UseARCVariants() noexcept { return qrl::ARCVariantsEnabled && qrl::VarARCType() != 0; }
}  // namespace

vcl::TObject* TQvObjectParameter::AsObject() const {
  // A parameter that has not been set has an empty Variant, which stands for no object.
  if (vcl::VarIsEmpty(FValue)) return nullptr;
  return reinterpret_cast<vcl::TObject*>(static_cast<intptr_t>(FValue.AsInt64()));
}
void TQvObjectParameter::SetAsObject(vcl::TObject* AValue) {
  // With reference-counted Variants the object travels in a Variant of that type. Otherwise the
  // bare address is stored as a number: the parameter then neither owns nor counts the object,
  // which has to outlive its use here.
  if (UseARCVariants()) {
    Variant v = qrl::TARCData::New(AValue);
    qrl::VarARCExpropriate(v);
    FValue = std::move(v);
  } else {
    FValue = Variant(static_cast<Int64>(reinterpret_cast<intptr_t>(AValue)));
  }
}
// Like AsObject but without raising: a Variant that does not convert to a number gives null.
// Comparison and hashing use it, since SetAsVariant can put a value of another type in here.
vcl::TObject* TQvObjectParameter::HeldObject() const noexcept {
  if (qrl::VarIsARC(FValue)) return static_cast<vcl::TObject*>(FValue.CustomData().VPointer);
  try {
    return vcl::VarIsEmpty(FValue) ? nullptr : reinterpret_cast<vcl::TObject*>(static_cast<intptr_t>(FValue.AsInt64()));
  } catch (...) {
    return nullptr;
  }
}
String TQvObjectParameter::AsString() const {
  vcl::TObject* object = AsObject();
  return object ? object->ClassName() : String();
}
Variant TQvObjectParameter::AsVariant() const { return FValue; }
void TQvObjectParameter::SetAsVariant(const Variant& AValue) { FValue = AValue; }
void TQvObjectParameter::ClearData() {
  SetAsObject(nullptr);
  // With counted Variants the cleared parameter becomes empty; in the other mode it stays the
  // number 0. AsObject gives null for both.
  if (UseARCVariants()) FValue = Variant();
}
// A reference has no bytes to hand out. The base versions of Assign, IsSameValue and
// UpdateValueHash work through GetData, which is why this class overrides the three of them.
void TQvObjectParameter::GetData(void*, Integer) const { RaiseNotSupported(); }
void TQvObjectParameter::SetData(const void*, Integer) { RaiseNotSupported(); }
void TQvObjectParameter::Assign(const TQvPersistent* ASource) {
  // The Variant is copied, not the object: both parameters refer to the same one afterwards.
  AssignSameClass(*this, ASource, [this](const TQvObjectParameter& ASrc) { FValue = ASrc.FValue; });
}
bool TQvObjectParameter::IsSameValue(const TQvParameter* AParam, TQvCompareKind) const {
  const auto* other = dynamic_cast<const TQvObjectParameter*>(AParam);
  // Equal means the same object, not objects with equal content; two empty parameters are equal. A
  // parameter of another class is asked through AsObject, which raises where it is not supported.
  return (other ? other->HeldObject() : AParam->AsObject()) == HeldObject();
}

void TQvObjectParameter::UpdateValueHash(vcl::THashBobJenkins& AHash) const {
  // The address is hashed, widened to 8 bytes. It fits the comparison by identity but changes from
  // run to run, so this hash must not be stored.
  const uint64_t ref = reinterpret_cast<uintptr_t>(HeldObject());
  AHash.Update(&ref, 8);
}

void TQvInterfaceParameter::UpdateValueHash(vcl::THashBobJenkins& AHash) const {
  const uint64_t ref = reinterpret_cast<uintptr_t>(FValue.get());
  AHash.Update(&ref, 8);
}

void TQvInterfaceParameter::GetData(void*, Integer) const { RaiseNotSupported(); }
void TQvInterfaceParameter::SetData(const void*, Integer) { RaiseNotSupported(); }
void TQvInterfaceParameter::Assign(const TQvPersistent* ASource) {
  // The copy shares the interface with the source, as the object parameter shares its object.
  AssignSameClass(*this, ASource, [this](const TQvInterfaceParameter& ASrc) { FValue = ASrc.FValue; });
}
bool TQvInterfaceParameter::IsSameValue(const TQvParameter* AParam, TQvCompareKind) const {
  // Compares identity through SameObject rather than by content.
  return vcl::SameObject(AParam->AsInterface().get(), FValue.get());
}


// ---------------------------------------------------------------------------------------------
// Streaming

namespace {

/// The nesting depth of the records being read on this thread.
struct TDepthGuard : vcl::TNestingLevel<TDepthGuard> {
  // Counts the nested ReadData calls on the thread and raises a read error beyond MaxLoadDepth, so
  // that a deeply nested stream ends in an exception and not in an exhausted stack.
  TDepthGuard() : TNestingLevel(TQvParameter::MaxLoadDepth, [] { throw vcl::EReadError(u"Stream read error"); }) {}
};

/// The fewest bytes a member record takes: class number (2), name (2), kind (1), member count (2).
constexpr Int64 kMinMemberRecord = 7;

}  // namespace

void TQvParameter::WriteData(TQvWriter& Writer) const {
  // The order of the parts is the stream format: name, kind byte, members, own value. ReadData has
  // to take them in the same order, and a change here makes stored streams unreadable.
  Writer.WriteString(FName);
  const uint8_t kind = FKind;
  Writer.Write(&kind, 1);
  WriteMembers(Writer);
  WriteDataOnly(Writer);
}

void TQvParameter::ReadData(TQvReader& Reader) {
  // Made first, so that the level counts while the members are read, which come back into this
  // method.
  TDepthGuard depth;
  FName = Reader.ReadString();
  uint8_t kind = 0;
  Reader.Read(&kind, 1);
  // The byte is taken as it is; QvParamKindName gives an empty text for a kind beyond its table.
  FKind = static_cast<TQvParamKind>(kind);
  // Loading replaces the members this node had. Name and kind are already the new ones by now, so
  // a read error later leaves a partly loaded node.
  ClearMembers();
  const Integer n = Reader.ReadInteger();
  // Rejects a count the rest of the stream cannot hold before anything is made for it: with 14
  // bytes left, at most 2 members are possible.
  Reader.CheckCount(n, kMinMemberRecord);
  for (Integer i = 0; i < n; ++i) Add(Reader.ReadNewObject<TQvParameter>().release());
  ReadDataOnly(Reader);
}

void TQvParameter::LoadFromFile(const String& AName) {
  vcl::TMemoryStream m;
  // The whole file is in memory before this node changes, so a file that cannot be read leaves it
  // as it was.
  m.LoadFromFile(AName);
  m.SetPosition(0);
  LoadFromStream(m);
}

void TQvParameter::SaveToFile(const String& AName) const {
  vcl::TMemoryStream m;
  // Written to memory first: if a parameter in the tree cannot be streamed, the error comes before
  // the file is touched.
  SaveToStream(m);
  m.SaveToFile(AName);
}

// From here on the pairs carry just the value, without name or kind. Both the full record and the
// rows stream use them, so the two methods of a pair have to change together.
void TQvStringParameter::WriteDataOnly(TQvWriter& Writer) const { Writer.WriteString(FValue); }
void TQvStringParameter::ReadDataOnly(TQvReader& Reader) { FValue = Reader.ReadString(); }

void TQvIntegerParameter::WriteDataOnly(TQvWriter& Writer) const { Writer.WriteInteger(AsInteger()); }
void TQvIntegerParameter::ReadDataOnly(TQvReader& Reader) { SetInt(Reader.ReadInteger()); }

void TQvInt64Parameter::WriteDataOnly(TQvWriter& Writer) const { Writer.WriteInteger(FValue); }
// Read at full width, since ReadInteger would give a 32-bit result.
void TQvInt64Parameter::ReadDataOnly(TQvReader& Reader) { FValue = Reader.ReadInt64(); }

void TQvFloatParameter::WriteDataOnly(TQvWriter& Writer) const { Writer.WriteFloat(FValue); }
void TQvFloatParameter::ReadDataOnly(TQvReader& Reader) { FValue = Reader.ReadFloat(); }

// Eight raw bytes, not the form WriteFloat makes for the float parameter; the two are not
// interchangeable in a stream.
void TQvDateTimeParameter::WriteDataOnly(TQvWriter& Writer) const { Writer.Write(&FValue, 8); }
void TQvDateTimeParameter::ReadDataOnly(TQvReader& Reader) {
  double v = 0;
  Reader.Read(&v, 8);
  FValue = v;
}

void TQvCurrencyParameter::WriteDataOnly(TQvWriter& Writer) const {
  // The scaled integer keeps the amount exact on its way through the stream.
  const Int64 v = FValue.Scaled();
  Writer.Write(&v, 8);
}
void TQvCurrencyParameter::ReadDataOnly(TQvReader& Reader) {
  Int64 v = 0;
  Reader.Read(&v, 8);
  FValue = Currency::FromScaled(v);
}

void TQvBooleanParameter::WriteDataOnly(TQvWriter& Writer) const { Writer.WriteBoolean(FValue); }
void TQvBooleanParameter::ReadDataOnly(TQvReader& Reader) { FValue = Reader.ReadBoolean(); }

void TQvGuidParameter::WriteDataOnly(TQvWriter& Writer) const { Writer.Write(&FValue, 16); }
void TQvGuidParameter::ReadDataOnly(TQvReader& Reader) {
  vcl::TGUID g;
  // Read into a local first, so that a stream that ends early leaves the old value.
  Reader.Read(&g, 16);
  FValue = g;
}

void TQvRawParameter::WriteDataOnly(TQvWriter& Writer) const {
  Writer.WriteInteger(DataSize());
  Writer.Write(FValue.data(), static_cast<Int64>(FValue.size()));
}
void TQvRawParameter::ReadDataOnly(TQvReader& Reader) {
  const Integer n = Reader.ReadInteger();
  // Tested before the resize, so that a damaged length raises and does not ask for a huge block of
  // memory.
  Reader.CheckCount(n, 1);
  FValue.resize(static_cast<size_t>(n));
  Reader.Read(FValue.data(), n);
}

// References have no stream form: saving a tree that holds an object or interface parameter raises
// and ends the save.
void TQvObjectParameter::WriteDataOnly(TQvWriter&) const { RaiseNotSupported(); }
void TQvObjectParameter::ReadDataOnly(TQvReader&) { RaiseNotSupported(); }
void TQvInterfaceParameter::WriteDataOnly(TQvWriter&) const { RaiseNotSupported(); }
void TQvInterfaceParameter::ReadDataOnly(TQvReader&) { RaiseNotSupported(); }

// ---- rows stream and super stream

namespace {

/// Two rows have the same structure when they have as many fields and, index by index, names equal
/// ignoring ASCII case and the same data type.
bool SameStructure(const TQvParameter* AA, const TQvParameter* AB) {
  const Integer n = AA->Count();
  if (n != AB->Count()) return false;
  for (Integer i = 0; i < n; ++i) {
    const TQvParameter* fa = AA->GetParam(i);
    const TQvParameter* fb = AB->GetParam(i);
    // Field kinds and members below the fields are not compared. Rows whose names differ just in
    // case share a group and are loaded with the spelling of the group's first row.
    if (fa->DataType() != fb->DataType() || !SameName(fa->Name(), fb->Name())) return false;
  }
  return true;
}

/// The fewest bytes a field header takes: class number (2), name (2), kind (1).
constexpr Int64 kMinFieldHeader = 5;
/// How many fields a rows stream may make per byte it holds, and in all when its size is unknown.
constexpr Int64 kRowFieldsPerByte = 16;
// This is 16777216 fields, the bound for a stream that cannot tell its size.
constexpr Int64 kRowFieldsUnknownSize = Int64(1) << 24;

}  // namespace

// Rows in succession with one structure form a group: field count, field headers, then for each
// row a true and its values, and a false at the end. Rows of the structures S, S, T give two
// groups, with two rows and one. The headers stand once per group, which keeps large tables small.
void TQvParameters::SaveRowsToStream(vcl::TStream& AStream) const {
  TQvWriter writer(AStream, QvObjectStreamBufSize);
  writer.WriteListBegin();
  const Integer rows = Count();
  Integer r = 0;
  while (r < rows) {
    const TQvParameter* first = ParamAt(r);
    const Integer n = first->Count();
    writer.WriteInteger(n);
    for (Integer f = 0; f < n; ++f) {
      const TQvParameter* field = first->GetParam(f);
      // The class number is written, not the data type, because the reader makes the field from
      // the registered class.
      writer.WriteInteger(GetPersistentClassID(field->ClassType()));
      writer.WriteString(field->Name());
      const uint8_t kind = field->Kind();
      writer.Write(&kind, 1);
    }
    // The first row is compared with itself and so matches, which makes the outer loop advance by
    // at least one row each time.
    for (; r < rows && SameStructure(first, ParamAt(r)); ++r) {
      const TQvParameter* row = ParamAt(r);
      writer.WriteBoolean(true);
      // Just the field values go out. A row's own name and kind, and members below its fields, are
      // not part of this format.
      for (Integer f = 0; f < n; ++f) row->GetParam(f)->WriteDataOnly(writer);
    }
    writer.WriteBoolean(false);
  }
  writer.WriteListEnd();
  // The writer buffers its output; the rest has to reach AStream before a caller uses the stream.
  writer.FlushBuffer();
}

void TQvParameters::LoadRowsFromStream(vcl::TStream& AStream) {
  // The old content goes before the first read, so it is not brought back when the stream turns
  // out to be damaged.
  Clear();
  TQvReader reader(AStream, QvObjectStreamBufSize);
  // Every row is a copy of its group's header, and a row of fields without a value part takes one
  // byte of the stream: the fields made are bounded by the stream's size so that a small stream
  // cannot make an unbounded tree.
  const Int64 remaining = reader.Remaining();
  // A stream with 100 bytes left allows 100 * 16 + 1024 = 2624. A row of 3 fields costs 4, so 656
  // such rows pass and the next one raises. The fixed 1024 leaves room for short streams.
  Int64 budget = remaining >= 0 ? remaining * kRowFieldsPerByte + 1024 : kRowFieldsUnknownSize;
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    const Integer n = reader.ReadInteger();
    reader.CheckCount(n, kMinFieldHeader);
    // Holds the fields of one group with their names and kinds but no values; it is made anew for
    // each group and freed at its end.
    TQvParameters templ;
    for (Integer f = 0; f < n; ++f) {
      const Integer id = reader.ReadInteger();
      const vcl::TClass cls = GetPersistentClass(id);
      // The class has to be registered under this number, so InitializeParamsUnit must have run
      // before a load.
      if (!cls) throw QvError(qeClassNotRegistered, SQvClassNotRegistered, esFatal);
      // Other persistent classes share the registry, so a known number may still name a class that
      // is no parameter.
      if (!cls->InheritsFrom(TQvParameter::StaticClass())) throw vcl::EInvalidCast(u"Invalid class typecast");
      const String name = reader.ReadString();
      uint8_t kind = 0;
      reader.Read(&kind, 1);
      templ.New(cls, name)->SetKind(static_cast<TQvParamKind>(kind));
    }
    while (reader.ReadBoolean()) {
      // The added 1 charges the row itself, so that rows without fields use up the budget too.
      budget -= Int64(n) + 1;
      if (budget < 0) throw vcl::EReadError(u"Stream read error");
      // Held by a smart pointer until its values are read: a failing read frees this row, while
      // rows added earlier stay in the list.
      std::unique_ptr<TQvParameters> row(templ.CloneList());
      row->SetName(String());
      row->SetKind(pkUnknown);
      // The values follow in header order without field marks, so the class of each field alone
      // decides how many bytes it takes.
      for (Integer f = 0; f < n; ++f) row->ParamAt(f)->ReadDataOnly(reader);
      Add(row.release());
    }
  }
  reader.ReadListEnd();
}

void TQvParameters::SaveToSuperStream(vcl::TStream& AStream) const {
  // The first member decides: at least two members, the first with fields of its own, are taken
  // for a table. An empty list, a single row or a list of plain values goes out as an ordinary
  // object record.
  const bool rows = Count() >= 2 && ParamAt(0)->Count() >= 1;
  const uint8_t mark = rows ? 1 : 0;
  AStream.WriteBuffer(&mark, 1);
  if (rows)
    SaveRowsToStream(AStream);
  else
    SaveToStream(AStream);
}

void TQvParameters::LoadFromSuperStream(vcl::TStream& AStream) {
  uint8_t mark = 0;
  // A stream with nothing left to read is no error and leaves the list unchanged.
  if (AStream.Read(&mark, 1) != 1) return;
  // The mark byte chooses the reader, so both forms can stand in one place in a stream; values
  // other than 0 count as rows.
  if (mark != 0)
    LoadRowsFromStream(AStream);
  else
    LoadFromStream(AStream);
}

// ---- the registry

namespace {
// Makes repeated calls of the two functions below harmless. It is a plain flag without a lock, so
// the calls must not overlap between threads.
bool gParamsRegistered = false;

// These numbers are written into streams, so an entry must keep its number as long as stored data
// has to be readable. The object and interface parameters are absent, in keeping with their
// streaming methods, which raise. Functions stand here instead of classes so that each class is
// asked for at registration.
const std::array<std::pair<Integer, vcl::TClass (*)()>, 22> kParamClasses = {{
    {1, &TQvParameters::StaticClass},           {2, &TQvStringParameter::StaticClass},
    {3, &TQvBooleanParameter::StaticClass},     {4, &TQvIntegerParameter::StaticClass},
    {5, &TQvFloatParameter::StaticClass},       {6, &TQvCurrencyParameter::StaticClass},
    {7, &TQvDateTimeParameter::StaticClass},    {26, &TQvGuidParameter::StaticClass},
    {27, &TQvRawParameter::StaticClass},        {28, &TQvBytesParameter::StaticClass},
    {29, &TQvVarBytesParameter::StaticClass},   {30, &TQvMemoParameter::StaticClass},
    {31, &TQvFmtMemoParameter::StaticClass},    {32, &TQvGraphicParameter::StaticClass},
    {33, &TQvTypedBinaryParameter::StaticClass}, {34, &TQvCursorParameter::StaticClass},
    {66, &TQvWordParameter::StaticClass},       {67, &TQvSmallIntParameter::StaticClass},
    {68, &TQvDateParameter::StaticClass},       {69, &TQvTimeParameter::StaticClass},
    {61469, &TQvParameter::StaticClass},        {61470, &TQvInt64Parameter::StaticClass},
}};
}  // namespace

void InitializeParamsUnit() {
  if (gParamsRegistered) return;
  for (const auto& [id, cls] : kParamClasses) RegisterPersistentClass(id, cls());
  // Set after the loop: if a registration raises, the unit does not count as registered.
  gParamsRegistered = true;
}

void FinalizeParamsUnit() {
  if (!gParamsRegistered) return;
  // Undoes the registration by class; afterwards the classes can be registered again.
  for (const auto& [id, cls] : kParamClasses) UnRegisterPersistentClass(cls());
  gParamsRegistered = false;
}

// ---------------------------------------------------------------------------------------------
// Unit functions

void ParametersToStrings(const TQvParameters* AParams, vcl::TStrings* AStrings) {
  VCL_ASSERT(AParams != nullptr);
  VCL_ASSERT(AStrings != nullptr);
  // Replaces the old lines. Names are not written, so this is no counterpart of
  // StringsToParameters, which expects "name=value" lines.
  AStrings->Clear();
  const Integer n = AParams->Count();
  for (Integer i = 0; i < n; ++i) AStrings->Add(AParams->GetParam(i)->AsString());
}

void StringsToParameters(const vcl::TStrings* AStrings, TQvParameters* AParams) {
  VCL_ASSERT(AStrings != nullptr);
  VCL_ASSERT(AParams != nullptr);
  const Integer n = AStrings->Count();
  for (Integer i = 0; i < n; ++i) {
    const String line = AStrings->Strings(i);
    const size_t eq = line.find(u'=');
    // A line without "=" or with nothing before it has no name and is passed over.
    if (eq == String::npos || eq == 0) continue;
    const String name = line.substr(0, eq);
    // Parameters are appended as strings: AParams is not cleared, and a name it has already gets a
    // second member.
    AParams->NewFromDataType(dtString, name)->SetAsString(AStrings->Values(name));
  }
}

// Null on either side gives false, also when both are null, because IsSame rejects a null
// argument.
bool SameParameters(const TQvParameters* A, const TQvParameters* B) { return A && A->IsSame(B, ckBasic); }

// ---------------------------------------------------------------------------------------------
// CFxVariant

bool CFxVariant::StrToVar(StringView AData, Variant& AVariant, TQvDataType ADataType) {
  try {
    vcl::TVarType target = vcl::varEmpty;
    switch (ADataType) {
      case dtString:
      case dtMemo: target = vcl::varString; break;
      case dtSmallint: target = vcl::varSmallint; break;
      case dtInteger: target = vcl::varInteger; break;
      case dtWord: target = vcl::varWord; break;
      case dtBoolean: target = vcl::varBoolean; break;
      case dtFloat: target = vcl::varDouble; break;
      case dtCurrency: target = vcl::varCurrency; break;
      case dtDate:
      case dtTime:
      case dtDateTime: target = vcl::varDate; break;
      default: break;
    }
    // Brings the Variant to the wanted type first, because the switch below picks the conversion
    // by the Variant's own type. With dtUnknown or another type not listed, the type it came with
    // decides. A content that cannot be converted ends in false.
    if (target != vcl::varEmpty) AVariant = vcl::VarAsType(AVariant, target);
    switch (AVariant.VarType()) {
      case vcl::varSmallint:
      case vcl::varInteger:
      case vcl::varShortInt:
      case vcl::varByte:
      case vcl::varWord:
      // The narrower integer types are read in the same way and come back as a 32-bit integer
      // Variant: "12" with dtWord gives the integer 12.
      case vcl::varLongWord: AVariant = Variant(qrl::QRLString::StrToInt(AData)); return true;
      case vcl::varSingle:
      case vcl::varDouble: AVariant = Variant(qrl::QRLFloat::StrToFloat(AData)); return true;
      // FromCurrency takes the scaled integer, so the amount does not pass through a double.
      case vcl::varCurrency: AVariant = Variant::FromCurrency(qrl::QRLString::StrToCurr(AData).Scaled()); return true;
      case vcl::varDate: AVariant = Variant::FromDateTime(qrl::CFxDateTime::StrToDateTime(AData)); return true;
      case vcl::varBoolean: AVariant = Variant(qrl::QRLString::StrToBool(AData)); return true;
      case vcl::varInt64: AVariant = Variant(qrl::QRLString::StrToInt64(AData)); return true;
      case vcl::varString: AVariant = Variant(AData); return true;
      // Types such as arrays or an empty Variant cannot be read from text here.
      default: return false;
    }
  } catch (const std::exception&) {
    // After a failed conversion AVariant may already have been changed to the target type, so the
    // caller should not count on its old content.
    return false;
  }
}

String CFxVariant::VariantToString(const Variant& AVariant) {
  // One-dimensional arrays of Variants are listed as "[1,2,3]", an empty one as "[]". Arrays of
  // another element type or with more dimensions go to VarToStr as a whole.
  if (AVariant.VarType() == (vcl::varArray | vcl::varVariant) && vcl::VarArrayDimCount(AVariant) == 1) {
    String r = u"[";
    const Integer low = vcl::VarArrayLowBound(AVariant, 1), high = vcl::VarArrayHighBound(AVariant, 1);
    for (Integer i = low; i <= high; ++i) {
      if (i > low) r += u',';
      r += qrl::QRLString::VarToStr(vcl::VarArrayGet(AVariant, {i}));
    }
    r += u']';
    return r;
  }
  return qrl::QRLString::VarToStr(AVariant);
}

Variant CFxVariant::DeleteFirstFromArray(const Variant& AParams) {
  if (!vcl::VarIsArray(AParams)) return vcl::Null();
  // The elements after the first, whatever the array's low bound is.
  const Integer low = vcl::VarArrayLowBound(AParams, 1), high = vcl::VarArrayHighBound(AParams, 1);
  // One less than the number of elements: bounds 1 to 3 give n = 2, and the elements at 2 and 3
  // move to 0 and 1. A single element leaves an empty array with the bounds 0 to -1.
  const Integer n = high - low;
  Variant r = vcl::VarArrayCreate({0, n - 1}, vcl::varVariant);
  for (Integer i = 0; i < n; ++i) vcl::VarArrayPut(r, vcl::VarArrayGet(AParams, {low + 1 + i}), {i});
  return r;
}

Variant CFxVariant::InsertIntoArray(const Variant& AParams, const Variant& AValue) {
  // A value that is not an array is dropped, and the result holds AValue alone.
  if (!vcl::VarIsArray(AParams)) return vcl::VarArrayOf({AValue});
  const Integer low = vcl::VarArrayLowBound(AParams, 1), high = vcl::VarArrayHighBound(AParams, 1);
  const Integer n = high - low + 1;
  // One place more than the n old elements: bounds 1 to 2 give an array 0 to 2 with AValue at 0
  // and the old elements at 1 and 2. The array passed in is not changed.
  Variant r = vcl::VarArrayCreate({0, n}, vcl::varVariant);
  vcl::VarArrayPut(r, AValue, {0});
  for (Integer i = 0; i < n; ++i) vcl::VarArrayPut(r, vcl::VarArrayGet(AParams, {low + i}), {i + 1});
  return r;
}

}  // namespace core
