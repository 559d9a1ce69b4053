// Variant values, their conversions, comparisons and arrays, and the custom-type registry.
#include "base/Variant.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/FormatSettings.h"
#include "base/Utf.h"

namespace vcl {

using Int128 = __int128;

// ---------------------------------------------------------------------------------------------
// Arrays

struct TVarArrayBound {
  Integer LowBound;
  Integer ElementCount;
};

struct Variant::TArrayData {
  TVarType ElemType = varVariant;
  std::vector<TVarArrayBound> Bounds;  // Bounds[0] is dimension 1; the first index varies fastest
  TBytes Bytes;                        // the elements of a byte array
  std::vector<Variant> Items;          // the elements of any other array
  int LockCount = 0;

  size_t Count() const { return ElemType == varByte ? Bytes.size() : Items.size(); }
};

void Variant::TArrayDeleter::operator()(TArrayData* p) const noexcept { delete p; }

/// Reaches the private parts of Variant for the free functions of this unit.
struct VariantAccess {
  static Variant::TArrayData* Array(const Variant& v) {
    if (!(v.FType & varArray)) throw EVariantNotAnArrayError(u"Variant is not an array");
    return std::get<Variant::TArrayPtr>(v.FRef).get();
  }
  static Variant MakeArray(Variant::TArrayData* data) {
    Variant v;
    v.FRef = Variant::TArrayPtr(data);
    v.FType = static_cast<TVarType>(varArray | data->ElemType);
    return v;
  }
  static const String& Str(const Variant& v) { return std::get<String>(v.FRef); }
  /// No string, array, interface or custom value: copying the type code and the bits is a full copy
  /// and there is nothing to free.
  static bool IsPlain(const Variant& v) noexcept {
    return v.FRef.index() == 0 && (v.FType < CMinVarType || v.FType > CMaxVarType);
  }
  /// A Variant of type `t` with no value (Null, or a zero number filled in by the caller).
  static Variant Make(TVarType t) {
    Variant v;
    v.FType = t;
    return v;
  }
  static auto& MutableValue(Variant& v) { return v.FValue; }
  static const auto& Value(const Variant& v) { return v.FValue; }
};

namespace {

// ---------------------------------------------------------------------------------------------
// Custom type registry: the slot of code c is c - CMinVarType. Lookups are lock-free; registration
// takes the lock.

constexpr size_t kCustomSlots = CMaxVarType - CMinVarType + 1;
std::array<std::atomic<TCustomVariantType*>, kCustomSlots> gCustomTypes{};
std::mutex gCustomLock;

bool IsCustomCode(TVarType t) { return t >= CMinVarType && t <= CMaxVarType; }

// ---------------------------------------------------------------------------------------------
// Messages

[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantTypeCastError(u"Could not convert variant of type (" + VarTypeAsText(from) +
                              u") into type (" + VarTypeAsText(to) + u")");
}
[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw EVariantOverflowError(u"Overflow while converting variant of type (" + VarTypeAsText(from) +
                              u") into type (" + VarTypeAsText(to) + u")");
}
[[noreturn]] void InvalidVariantOp() { throw EVariantInvalidOpError(u"Invalid variant operation"); }
[[noreturn]] void BadIndex() { throw EVariantBadIndexError(u"Variant or safe array index out of bounds"); }
[[noreturn]] void ArrayCreateError() { throw EVariantArrayCreateError(u"Error creating variant or safe array"); }
[[noreturn]] void ArrayLocked() { throw EVariantArrayLockedError(u"Variant or safe array is locked"); }

// ---------------------------------------------------------------------------------------------
// Type classes

bool IsIntType(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
      return true;
    default:
      return false;
  }
}
bool IsUnsignedType(TVarType t) { return t == varByte || t == varWord || t == varLongWord || t == varUInt64; }
bool IsFloatType(TVarType t) { return t == varSingle || t == varDouble || t == varDate; }
bool IsStrType(TVarType t) { return t == varOleStr || t == varUString || t == varString; }
/// Integers, Booleans, currency, floats and dates: everything compared and converted as a number.
bool IsNumericType(TVarType t) { return IsIntType(t) || IsFloatType(t) || t == varCurrency || t == varBoolean; }

/// The range of an integer type.
void IntRange(TVarType t, Int128& lo, Int128& hi) {
  switch (t) {
    case varShortInt: lo = INT8_MIN; hi = INT8_MAX; break;
    case varByte: lo = 0; hi = UINT8_MAX; break;
    case varSmallint: lo = INT16_MIN; hi = INT16_MAX; break;
    case varWord: lo = 0; hi = UINT16_MAX; break;
    case varInteger: lo = INT32_MIN; hi = INT32_MAX; break;
    case varLongWord: lo = 0; hi = UINT32_MAX; break;
    case varInt64: lo = INT64_MIN; hi = INT64_MAX; break;
    default: lo = 0; hi = UINT64_MAX; break;  // varUInt64
  }
}

constexpr Int64 kCurrencyScale = 10000;

// ---------------------------------------------------------------------------------------------
// Texts of numbers

String AsciiToString(std::string_view s) { return String(s.begin(), s.end()); }

String IntText(Int128 v) {
  char buf[48];
  char* p = buf + sizeof buf;
  const bool neg = v < 0;
  unsigned __int128 u = neg ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
  do {
    *--p = static_cast<char>('0' + static_cast<int>(u % 10));
    u /= 10;
  } while (u != 0);
  if (neg) *--p = '-';
  return AsciiToString(std::string_view(p, static_cast<size_t>(buf + sizeof buf - p)));
}

/// The shortest general form with up to 15 significant digits, as the class library writes a float:
/// plain digits for exponents from -4 to 14, else d,dddE+-x.
String FloatText(double v) {
  if (std::isnan(v)) return u"NAN";
  if (std::isinf(v)) return v < 0 ? u"-INF" : u"INF";
  if (v == 0) return u"0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);  // d.dddddddddddddde[+-]xx
  std::string_view s(buf);
  const bool neg = s[0] == '-';
  if (neg) s.remove_prefix(1);
  const size_t ePos = s.find('e');
  std::string digits;
  digits += s[0];
  digits.append(s.substr(2, ePos - 2));
  int exponent = std::atoi(std::string(s.substr(ePos + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const Char sep = FormatSettings().DecimalSeparator;
  String out;
  if (neg) out += u'-';
  if (exponent >= 15 || exponent < -4) {
    out += static_cast<Char>(digits[0]);
    if (digits.size() > 1) {
      out += sep;
      out += AsciiToString(std::string_view(digits).substr(1));
    }
    out += u'E';
    if (exponent < 0) out += u'-';
    out += IntText(exponent < 0 ? -exponent : exponent);
    return out;
  }
  if (exponent < 0) {
    out += u'0';
    out += sep;
    out.append(static_cast<size_t>(-exponent - 1), u'0');
    out += AsciiToString(digits);
    return out;
  }
  const size_t intDigits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= intDigits) {
    out += AsciiToString(digits);
    out.append(intDigits - digits.size(), u'0');
  } else {
    out += AsciiToString(std::string_view(digits).substr(0, intDigits));
    out += sep;
    out += AsciiToString(std::string_view(digits).substr(intDigits));
  }
  return out;
}

/// Currency units as the shortest exact decimal text ("12,5", "-0,0001", "7").
String CurrText(Int64 units) {
  const Int128 v = units;
  const Int128 a = v < 0 ? -v : v;
  String out = IntText(a / kCurrencyScale);
  int frac = static_cast<int>(a % kCurrencyScale);
  if (frac != 0) {
    String f = IntText(frac + kCurrencyScale).substr(1);  // four digits with leading zeros
    while (f.back() == u'0') f.pop_back();
    out += FormatSettings().DecimalSeparator;
    out += f;
  }
  if (v < 0) out.insert(out.begin(), u'-');
  return out;
}

/// The date and time text of the class library: the short date, then the long time when the time of
/// day is not 0.
String DateText(TDateTime v) { return DateTimeToStr(v); }

// ---------------------------------------------------------------------------------------------
// Reading numbers from text

/// Trims blanks; returns the text as ASCII bytes, or false when it holds anything else.
bool AsciiTrimmed(StringView text, std::string& out) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == u' ' || text[b] == u'\t')) ++b;
  while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t')) --e;
  out.clear();
  for (size_t i = b; i < e; ++i) {
    if (text[i] >= 0x80) return false;
    out += static_cast<char>(text[i]);
  }
  return !out.empty();
}

/// A decimal or hexadecimal ("$1F", "0x1F") integer with an optional sign. Values too large for 128
/// bits are no integer.
bool ParseInteger(StringView text, Int128& value) {
  std::string s;
  if (!AsciiTrimmed(text, s)) return false;
  size_t i = 0;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  Int128 v = 0;
  for (; i < s.size(); ++i) {
    int d;
    const char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    if (v > (std::numeric_limits<Int128>::max() - d) / base) return false;
    v = v * base + d;
  }
  value = neg ? -v : v;
  return true;
}

/// A decimal number written with the process decimal separator, with an optional exponent.
bool ParseFloat(StringView text, double& value) {
  std::string s;
  if (!AsciiTrimmed(text, s)) return false;
  const Char sep = FormatSettings().DecimalSeparator;
  // The separator becomes "." for the parser; a "." that is not the separator is no number.
  for (char& c : s) {
    if (c == '.' && sep != u'.') return false;
    if (static_cast<Char>(c) == sep) c = '.';
  }
  const char* b = s.data();
  if (*b == '+' && *++b == '-') return false;  // one sign only
  const auto [end, ec] = std::from_chars(b, s.data() + s.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    value = (*b == '-') ? -HUGE_VAL : HUGE_VAL;  // out of range: reported as overflow by the caller
    return end == s.data() + s.size();
  }
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  // The parser reads "inf" and "nan"; the class library does not.
  for (char c : s)
    if ((c >= 'a' && c <= 'z' && c != 'e') || (c >= 'A' && c <= 'Z' && c != 'E')) return false;
  return true;
}

/// The text of a string Variant of any string type.
String StrOf(const Variant& v);

/// An 8-bit text decoded from its code page.
String DecodeAnsi(const std::string& bytes, Word codePage) {
  if (codePage == 65001) return Utf8ToString(bytes);
  String out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) out += c < 0x80 ? static_cast<Char>(c) : u'\uFFFD';
  return out;
}
/// A text encoded in a code page; characters it lacks become "?".
std::string EncodeAnsi(StringView text, Word codePage) {
  if (codePage == 65001) return StringToUtf8(text);
  std::string out;
  out.reserve(text.size());
  for (Char c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

String StrOf(const Variant& v) {
  if (v.VarType() == varString) return DecodeAnsi(v.AnsiBytes(), v.AnsiCodePage());
  return VariantAccess::Str(v);
}

// ---------------------------------------------------------------------------------------------
// Conversions

/// Rounds half to even; false when the value is no finite number within 128 bits.
bool RoundToInt(double d, Int128& out) {
  if (!std::isfinite(d) || std::fabs(d) >= 1.7e38) return false;
  out = static_cast<Int128>(std::nearbyint(d));
  return true;
}

/// Currency units to a whole number, half to even.
Int128 CurrToInt(Int64 units) {
  Int128 q = units / kCurrencyScale;
  const Int64 r = units % kCurrencyScale;
  const Int64 twice = 2 * (r < 0 ? -r : r);
  if (twice > kCurrencyScale || (twice == kCurrencyScale && (q % 2) != 0)) q += r < 0 ? -1 : 1;
  return q;
}

/// The value of a numeric or Empty Variant as a double.
double NumToDouble(const Variant& v) {
  const auto& val = VariantAccess::Value(v);
  const TVarType t = v.VarType();
  if (t == varEmpty) return 0;
  if (t == varBoolean) return val.B ? -1 : 0;
  if (t == varSingle) return val.S;
  if (t == varDouble || t == varDate) return val.D;
  if (t == varCurrency) return static_cast<double>(val.I) / kCurrencyScale;
  if (IsUnsignedType(t)) return static_cast<double>(val.U);
  return static_cast<double>(val.I);
}

/// The exact value of an integer, Boolean or Empty Variant.
Int128 IntOf(const Variant& v) {
  const auto& val = VariantAccess::Value(v);
  const TVarType t = v.VarType();
  if (t == varEmpty) return 0;
  if (t == varBoolean) return val.B ? -1 : 0;
  if (IsUnsignedType(t)) return static_cast<Int128>(val.U);
  return val.I;
}

/// The value as a whole number for an integer target type.
Int128 ToWhole(const Variant& v, TVarType target) {
  const TVarType t = v.VarType();
  if (t == varEmpty || t == varBoolean || IsIntType(t)) return IntOf(v);
  if (t == varCurrency) return CurrToInt(VariantAccess::Value(v).I);
  Int128 r;
  if (IsFloatType(t)) {
    if (!RoundToInt(NumToDouble(v), r)) OverflowError(t, target);
    return r;
  }
  if (IsStrType(t)) {
    const String s = StrOf(v);
    if (ParseInteger(s, r)) return r;
    double d;
    if (!ParseFloat(s, d)) CastError(t, target);
    if (!RoundToInt(d, r)) OverflowError(t, target);
    return r;
  }
  CastError(t, target);
}

double ToDouble(const Variant& v, TVarType target) {
  const TVarType t = v.VarType();
  if (IsNumericType(t) || t == varEmpty) return NumToDouble(v);
  if (IsStrType(t)) {
    double d;
    if (!ParseFloat(StrOf(v), d)) CastError(t, target);
    if (std::isinf(d)) OverflowError(t, target);
    return d;
  }
  CastError(t, target);
}

/// Currency units of the value.
Int64 ToCurrency(const Variant& v) {
  const TVarType t = v.VarType();
  Int128 units;
  if (t == varCurrency) return VariantAccess::Value(v).I;
  if (t == varEmpty || t == varBoolean || IsIntType(t)) {
    units = IntOf(v) * kCurrencyScale;
  } else if (IsStrType(t)) {
    const String s = StrOf(v);
    Int128 whole;
    if (ParseInteger(s, whole) && whole < (Int128(1) << 100) && whole > -(Int128(1) << 100)) {
      units = whole * kCurrencyScale;
    } else {
      double d;
      if (!ParseFloat(s, d)) CastError(t, varCurrency);
      if (!RoundToInt(d * kCurrencyScale, units)) OverflowError(t, varCurrency);
    }
  } else if (IsFloatType(t)) {
    if (!RoundToInt(NumToDouble(v) * kCurrencyScale, units)) OverflowError(t, varCurrency);
  } else {
    CastError(t, varCurrency);
  }
  if (units < INT64_MIN || units > INT64_MAX) OverflowError(t, varCurrency);
  return static_cast<Int64>(units);
}

bool ToBoolean(const Variant& v) {
  const TVarType t = v.VarType();
  if (t == varBoolean) return VariantAccess::Value(v).B;
  if (t == varEmpty) return false;
  if (t == varCurrency) return VariantAccess::Value(v).I != 0;
  if (IsIntType(t)) return IntOf(v) != 0;
  if (IsFloatType(t)) return NumToDouble(v) != 0;
  if (IsStrType(t)) {
    const String s = StrOf(v);
    std::string a;
    if (AsciiTrimmed(s, a)) {
      for (char& c : a)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (a == "true") return true;
      if (a == "false") return false;
    }
    double d;
    if (ParseFloat(s, d)) return d != 0;
    Int128 i;
    if (ParseInteger(s, i)) return i != 0;
  }
  CastError(t, varBoolean);
}

String ToText(const Variant& v, TVarType target) {
  const auto& val = VariantAccess::Value(v);
  const TVarType t = v.VarType();
  switch (t) {
    case varEmpty: return String();
    case varBoolean: return val.B ? u"True" : u"False";
    case varSingle: return FloatText(val.S);
    case varDouble: return FloatText(val.D);
    case varCurrency: return CurrText(val.I);
    case varDate: return DateText(val.D);
    case varOleStr: case varUString: case varString: return StrOf(v);
    default:
      if (IsIntType(t)) return IntText(IntOf(v));
      CastError(t, target);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Variant

Variant::Variant() noexcept = default;

Variant::Variant(const Variant& other) { CopyFrom(other); }

Variant::Variant(Variant&& other) noexcept
    : FType(other.FType), FValue(other.FValue), FRef(std::move(other.FRef)) {
  other.FType = varEmpty;
  other.FValue = {};
  other.FRef = std::monostate();
}

Variant::~Variant() {
  if (!VariantAccess::IsPlain(*this)) Release();
}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    // Numbers, Booleans, Empty and Null: nothing to free or share.
    if (VariantAccess::IsPlain(*this) && VariantAccess::IsPlain(other)) {
      FType = other.FType;
      FValue = other.FValue;
      return *this;
    }
    CheckNotLocked();
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& other) {
  if (this != &other) {
    if (VariantAccess::IsPlain(*this) && VariantAccess::IsPlain(other)) {
      FType = other.FType;
      FValue = other.FValue;
      other.FType = varEmpty;
      other.FValue = {};
      return *this;
    }
    CheckNotLocked();
    Release();
    FType = other.FType;
    FValue = other.FValue;
    FRef = std::move(other.FRef);
    other.FType = varEmpty;
    other.FValue = {};
    other.FRef = std::monostate();
  }
  return *this;
}

Variant::Variant(bool value) noexcept : FType(varBoolean) { FValue.B = value; }
Variant::Variant(float value) noexcept : FType(varSingle) { FValue.S = value; }
Variant::Variant(double value) noexcept : FType(varDouble) { FValue.D = value; }
Variant::Variant(String value) : FType(varUString), FRef(std::move(value)) {}
Variant::Variant(StringView value) : FType(varUString), FRef(String(value)) {}
Variant::Variant(const char16_t* value) : FType(varUString), FRef(value ? String(value) : String()) {}
Variant::Variant(IPtr<IInterface> value) : FType(varUnknown), FRef(std::move(value)) {}

Variant Variant::FromCurrency(Int64 units) noexcept {
  Variant v;
  v.FType = varCurrency;
  v.FValue.I = units;
  return v;
}

Variant Variant::FromDateTime(TDateTime value) noexcept {
  Variant v;
  v.FType = varDate;
  v.FValue.D = value;
  return v;
}

Variant Variant::FromOleStr(String value) {
  Variant v(std::move(value));
  v.FType = varOleStr;
  return v;
}

Variant Variant::FromAnsi(std::string bytes, Word codePage) {
  Variant v;
  v.FRef = TAnsiValue{std::move(bytes), codePage};
  v.FType = varString;
  return v;
}

Variant Variant::FromCustom(const TVarData& data) {
  if (!FindCustomVariantType(data.VType)) throw EVariantBadVarTypeError(u"Invalid variant type");
  Variant v;
  v.FType = data.VType;
  v.FValue.P[0] = data.VPointer;
  v.FValue.P[1] = data.VPointer2;
  return v;
}

void Variant::Release() noexcept {
  if (VariantAccess::IsPlain(*this)) {
    FValue = {};
    return;
  }
  if (IsCustomCode(FType)) {
    if (TCustomVariantType* type = FindCustomVariantType(FType)) {
      TVarData data{FType, FValue.P[0], FValue.P[1]};
      type->Clear(data);
    }
  }
  FRef = std::monostate();
  FValue = {};
}

void Variant::CheckNotLocked() const {
  if (FType & varArray) {
    if (std::get<TArrayPtr>(FRef)->LockCount > 0) ArrayLocked();
  }
}

void Variant::Clear() {
  CheckNotLocked();
  Release();
  FType = varEmpty;
}

void Variant::CopyFrom(const Variant& other) {
  if (VariantAccess::IsPlain(other)) {
    FValue = other.FValue;
    FType = other.FType;
    return;
  }
  if (IsCustomCode(other.FType)) {
    TCustomVariantType* type = FindCustomVariantType(other.FType);
    if (!type) return;  // the type is gone: the copy is Empty
    TVarData dest{other.FType, nullptr, nullptr};
    type->Copy(dest, TVarData{other.FType, other.FValue.P[0], other.FValue.P[1]}, false);
    FValue.P[0] = dest.VPointer;
    FValue.P[1] = dest.VPointer2;
    FType = other.FType;
    return;
  }
  if (other.FType & varArray) {
    const TArrayData& src = *std::get<TArrayPtr>(other.FRef);
    TArrayPtr copy(new TArrayData{src.ElemType, src.Bounds, src.Bytes, src.Items, 0});
    FRef = std::move(copy);
  } else {
    FRef = std::visit(
        [](const auto& ref) -> decltype(FRef) {
          if constexpr (std::is_same_v<std::decay_t<decltype(ref)>, TArrayPtr>) return std::monostate();
          else return ref;
        },
        other.FRef);
  }
  FValue = other.FValue;
  FType = other.FType;
}

bool Variant::AsBoolean() const {
  if (FType == varBoolean) return FValue.B;
  return VarAsType(*this, varBoolean).FValue.B;
}
Integer Variant::AsInteger() const {
  if (FType == varInteger) return static_cast<Integer>(FValue.I);
  return static_cast<Integer>(VarAsType(*this, varInteger).FValue.I);
}
Int64 Variant::AsInt64() const {
  if (FType == varInt64 || FType == varInteger) return FValue.I;
  return VarAsType(*this, varInt64).FValue.I;
}
UInt64 Variant::AsUInt64() const { return VarAsType(*this, varUInt64).FValue.U; }
Double Variant::AsDouble() const {
  if (FType == varDouble) return FValue.D;
  return VarAsType(*this, varDouble).FValue.D;
}
Int64 Variant::AsCurrency() const { return VarAsType(*this, varCurrency).FValue.I; }
TDateTime Variant::AsDateTime() const { return VarAsType(*this, varDate).FValue.D; }
String Variant::AsString() const {
  if (FType == varUString || FType == varOleStr) return std::get<String>(FRef);
  return std::get<String>(VarAsType(*this, varUString).FRef);
}

IPtr<IInterface> Variant::AsInterface() const {
  if (FType == varEmpty) return nullptr;
  if (FType != varUnknown) CastError(FType, varUnknown);
  return std::get<IPtr<IInterface>>(FRef);
}

const std::string& Variant::AnsiBytes() const {
  if (FType != varString) CastError(FType, varString);
  return std::get<TAnsiValue>(FRef).Bytes;
}

Word Variant::AnsiCodePage() const {
  if (FType != varString) CastError(FType, varString);
  return std::get<TAnsiValue>(FRef).CodePage;
}

TVarData Variant::CustomData() const {
  if (!IsCustomCode(FType)) throw EVariantBadVarTypeError(u"Invalid variant type");
  return TVarData{FType, FValue.P[0], FValue.P[1]};
}

// ---------------------------------------------------------------------------------------------
// Free functions

Variant Unassigned() { return Variant(); }

Variant Null() { return VariantAccess::Make(varNull); }

bool VarIsStr(const Variant& v) noexcept { return IsStrType(v.VarType()); }

bool VarIsCustom(const Variant& v) noexcept {
  return IsCustomCode(v.VarType()) && FindCustomVariantType(v.VarType()) != nullptr;
}

String VarTypeAsText(TVarType varType) {
  static const char16_t* const kNames[] = {
      u"Empty", u"Null", u"Smallint", u"Integer", u"Single", u"Double", u"Currency", u"Date",
      u"OleStr", u"Dispatch", u"Error", u"Boolean", u"Variant", u"Unknown", u"Decimal", u"$000F",
      u"ShortInt", u"Byte", u"Word", u"LongWord", u"Int64", u"UInt64"};
  String prefix;
  if (varType & varArray) prefix += u"Array ";
  if (varType & varByRef) prefix += u"ByRef ";
  const TVarType base = varType & varTypeMask;
  if (base <= varUInt64) return prefix + kNames[base];
  if (base == varString) return prefix + u"String";
  if (base == varAny) return prefix + u"Any";
  if (base == varUString) return prefix + u"UnicodeString";
  if (TCustomVariantType* type = IsCustomCode(base) ? FindCustomVariantType(base) : nullptr)
    return prefix + type->ClassName();
  String hex = u"$0000";
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) hex[4 - i] = kHex[(base >> (4 * i)) & 0xF];
  return prefix + hex;
}

Variant VarAsType(const Variant& v, TVarType varType) {
  const TVarType from = v.VarType();
  if (from == varType) return v;
  if (IsCustomCode(from)) {
    TCustomVariantType* type = FindCustomVariantType(from);
    if (!type) CastError(from, varType);
    Variant dest;
    type->CastTo(dest, v, varType);
    return dest;
  }
  if (varType == varEmpty) return Variant();
  if (varType == varNull) return Null();
  if (from == varNull || (from & varArray) || (varType & varArray)) CastError(from, varType);
  if (from == varUnknown && varType != varUnknown) CastError(from, varType);

  if (IsIntType(varType)) {
    const Int128 whole = ToWhole(v, varType);
    Int128 lo, hi;
    IntRange(varType, lo, hi);
    if (whole < lo || whole > hi) OverflowError(from, varType);
    Variant r = VariantAccess::Make(varType);
    auto& val = VariantAccess::MutableValue(r);
    if (IsUnsignedType(varType)) val.U = static_cast<UInt64>(whole);
    else val.I = static_cast<Int64>(whole);
    return r;
  }
  switch (varType) {
    case varDouble:
      return Variant(ToDouble(v, varType));
    case varSingle: {
      const double d = ToDouble(v, varType);
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) OverflowError(from, varType);
      return Variant(static_cast<float>(d));
    }
    case varDate:
      if (IsStrType(from)) {
        TDateTime d;
        if (!TryStrToDateTime(StrOf(v), d)) CastError(from, varType);
        return Variant::FromDateTime(d);
      }
      return Variant::FromDateTime(ToDouble(v, varType));
    case varCurrency:
      return Variant::FromCurrency(ToCurrency(v));
    case varBoolean:
      return Variant(ToBoolean(v));
    case varUString:
      return Variant(ToText(v, varType));
    case varOleStr:
      return Variant::FromOleStr(ToText(v, varType));
    case varString:
      return Variant::FromAnsi(EncodeAnsi(ToText(v, varType), 0), 0);
    case varUnknown:
      if (from == varEmpty) return Variant(IPtr<IInterface>());
      CastError(from, varType);
    case varVariant:
      return v;
    default:
      if (IsCustomCode(varType) && FindCustomVariantType(varType)) CastError(from, varType);
      throw EVariantBadVarTypeError(u"Invalid variant type");
  }
}

String VarToStr(const Variant& v) {
  if (v.VarType() == varNull) return String();
  return v.AsString();
}

String VarToStrDef(const Variant& v, const String& defaultValue) {
  if (v.VarType() == varNull || v.VarType() == varEmpty) return defaultValue;
  return v.AsString();
}

TDateTime VarToDateTime(const Variant& v) { return v.AsDateTime(); }

// ---------------------------------------------------------------------------------------------
// Comparison

namespace {

/// -1, 0 or 1; 2 when the values are unordered (NaN) but known to differ.
constexpr int kUnordered = 2;

template <class T>
int Sign(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

/// Compares an integer with a float exactly.
int CompareIntFloat(Int128 i, double d) {
  if (std::isnan(d)) return kUnordered;
  if (d >= 1.7e38) return -1;
  if (d <= -1.7e38) return 1;
  const double fl = std::floor(d);
  const Int128 fi = static_cast<Int128>(fl);
  if (i != fi) return i < fi ? -1 : 1;
  return d > fl ? -1 : 0;
}

/// Compares two values neither of which is of a custom type. Equality-only comparisons (`ordering`
/// false) accept interfaces.
int CompareStandard(const Variant& a, const Variant& b, bool ordering) {
  const TVarType ta = a.VarType(), tb = b.VarType();
  if (ta == varNull || tb == varNull) {
    if (ta == tb) return 0;
    return ta == varNull ? -1 : 1;
  }
  if ((ta & varArray) || (tb & varArray)) InvalidVariantOp();
  if (ta == varEmpty && tb == varEmpty) return 0;
  if (ta == varUnknown || tb == varUnknown) {
    if (ordering) InvalidVariantOp();
    return SameObject(a.AsInterface().get(), b.AsInterface().get()) ? 0 : kUnordered;
  }
  // Empty takes the other side's type: "", 0 or False.
  if (ta == varEmpty) return -CompareStandard(b, VarAsType(a, tb), ordering);
  if (tb == varEmpty) return CompareStandard(a, VarAsType(b, ta), ordering);
  if (IsStrType(ta) && IsStrType(tb)) return Sign(StrOf(a), StrOf(b));
  // Text against a number: the text becomes the number's type (a double for integers).
  if (IsStrType(ta) || IsStrType(tb)) {
    const bool textLeft = IsStrType(ta);
    const TVarType other = textLeft ? tb : ta;
    const TVarType target = (other == varBoolean || other == varDate || other == varCurrency) ? other : varDouble;
    const Variant converted = VarAsType(textLeft ? a : b, target);
    return textLeft ? CompareStandard(converted, b, ordering) : CompareStandard(a, converted, ordering);
  }
  if (ta == varBoolean && tb == varBoolean) {
    return Sign(VariantAccess::Value(a).B, VariantAccess::Value(b).B);
  }
  const bool intA = IsIntType(ta) || ta == varBoolean, intB = IsIntType(tb) || tb == varBoolean;
  if (intA && intB) return Sign(IntOf(a), IntOf(b));
  if ((intA || ta == varCurrency) && (intB || tb == varCurrency)) {
    const Int128 ua = ta == varCurrency ? Int128(VariantAccess::Value(a).I) : IntOf(a) * kCurrencyScale;
    const Int128 ub = tb == varCurrency ? Int128(VariantAccess::Value(b).I) : IntOf(b) * kCurrencyScale;
    return Sign(ua, ub);
  }
  // An integer against a float compares exactly (a 64-bit integer does not always fit a double).
  if (intA != intB && (intA ? IsFloatType(tb) : IsFloatType(ta))) {
    const int c = intA ? CompareIntFloat(IntOf(a), NumToDouble(b)) : -CompareIntFloat(IntOf(b), NumToDouble(a));
    return c == -kUnordered ? kUnordered : c;
  }
  const double da = NumToDouble(a), db = NumToDouble(b);
  if (std::isnan(da) || std::isnan(db)) return kUnordered;
  return Sign(da, db);
}

/// The result of `a op b` when a custom type is involved; false when none is.
bool CompareCustom(const Variant& a, const Variant& b, TVarOp op, bool& result) {
  TCustomVariantType* ca = IsCustomCode(a.VarType()) ? FindCustomVariantType(a.VarType()) : nullptr;
  TCustomVariantType* cb = IsCustomCode(b.VarType()) ? FindCustomVariantType(b.VarType()) : nullptr;
  if (!ca && !cb) {
    if (IsCustomCode(a.VarType()) || IsCustomCode(b.VarType())) InvalidVariantOp();  // the type is gone
    return false;
  }
  TVarType required = 0;
  if (ca) {
    if (!ca->RightPromotion(b, op, required)) InvalidVariantOp();
    const Variant right = required == b.VarType() ? b : VarAsType(b, required);
    result = ca->CompareOp(a, right, op);
  } else {
    if (!cb->LeftPromotion(a, op, required)) InvalidVariantOp();
    const Variant left = required == a.VarType() ? a : VarAsType(a, required);
    result = cb->CompareOp(left, b, op);
  }
  return true;
}

bool Compare(const Variant& a, const Variant& b, TVarOp op) {
  bool result;
  if (CompareCustom(a, b, op, result)) return result;
  const int c = CompareStandard(a, b, op != opCmpEQ && op != opCmpNE);
  switch (op) {
    case opCmpEQ: return c == 0;
    case opCmpNE: return c != 0;
    case opCmpLT: return c == -1;
    case opCmpLE: return c == -1 || c == 0;
    case opCmpGT: return c == 1;
    default: return c == 1 || c == 0;  // opCmpGE
  }
}

}  // namespace

bool operator==(const Variant& a, const Variant& b) { return Compare(a, b, opCmpEQ); }
bool operator<(const Variant& a, const Variant& b) { return Compare(a, b, opCmpLT); }
bool operator>(const Variant& a, const Variant& b) { return Compare(a, b, opCmpGT); }
bool operator<=(const Variant& a, const Variant& b) { return Compare(a, b, opCmpLE); }
bool operator>=(const Variant& a, const Variant& b) { return Compare(a, b, opCmpGE); }

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  const TVarType ta = a.VarType(), tb = b.VarType();
  if (ta == varEmpty) return tb == varEmpty ? vrEqual : vrNotEqual;
  if (ta == varNull) return tb == varNull ? vrEqual : vrNotEqual;
  if (tb == varEmpty || tb == varNull) return vrNotEqual;
  if (a == b) return vrEqual;
  if (a < b) return vrLessThan;
  if (a > b) return vrGreaterThan;
  return vrNotEqual;
}

// ---------------------------------------------------------------------------------------------
// Arrays

namespace {

bool CanBeElement(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case varDate:
    case varOleStr: case varBoolean: case varVariant: case varUnknown: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64: case varUInt64: case varUString:
      return true;
    default:
      return false;
  }
}

/// The value a new element of type `t` starts with.
Variant InitialElement(TVarType t) {
  switch (t) {
    case varVariant: return Variant();
    case varOleStr: return Variant::FromOleStr(String());
    case varUString: return Variant(String());
    case varUnknown: return Variant(IPtr<IInterface>());
    default: return VarAsType(Variant(0), t);
  }
}

/// Grows or shrinks the element storage to `count`, new elements taking their initial value.
void ResizeElements(Variant::TArrayData& data, size_t count) {
  try {
    if (data.ElemType == varByte) {
      data.Bytes.resize(count, 0);
    } else {
      const Variant initial = InitialElement(data.ElemType);
      data.Items.resize(count, initial);
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(u"Out of memory");
  } catch (const std::length_error&) {
    throw EOutOfMemory(u"Out of memory");
  }
}

/// The flat position of `indices`; raises EVariantBadIndexError outside the bounds.
size_t FlatIndex(const Variant::TArrayData& data, std::initializer_list<Integer> indices) {
  if (indices.size() != data.Bounds.size()) BadIndex();
  size_t pos = 0, stride = 1;
  size_t dim = 0;
  for (Integer index : indices) {
    const TVarArrayBound& b = data.Bounds[dim++];
    const Int64 offset = Int64(index) - b.LowBound;
    if (offset < 0 || offset >= b.ElementCount) BadIndex();
    pos += static_cast<size_t>(offset) * stride;
    stride *= static_cast<size_t>(b.ElementCount);
  }
  return pos;
}

}  // namespace

Variant VarArrayCreate(std::span<const Integer> bounds, TVarType varType) {
  if (bounds.empty() || bounds.size() % 2 != 0 || !CanBeElement(varType)) ArrayCreateError();
  std::unique_ptr<Variant::TArrayData> data(new Variant::TArrayData);
  data->ElemType = varType;
  Int128 total = 1;
  for (size_t i = 0; i < bounds.size(); i += 2) {
    const Int64 count = Int64(bounds[i + 1]) - bounds[i] + 1;
    if (count < 0 || count > INT32_MAX) ArrayCreateError();
    data->Bounds.push_back({bounds[i], static_cast<Integer>(count)});
    total *= count;
    if (total > INT32_MAX) ArrayCreateError();
  }
  ResizeElements(*data, static_cast<size_t>(total));
  return VariantAccess::MakeArray(data.release());
}

Variant VarArrayCreate(std::initializer_list<Integer> bounds, TVarType varType) {
  return VarArrayCreate(std::span<const Integer>(bounds.begin(), bounds.size()), varType);
}

Variant VarArrayOf(std::span<const Variant> values) {
  Variant result = VarArrayCreate({0, static_cast<Integer>(values.size()) - 1}, varVariant);
  Variant::TArrayData* data = VariantAccess::Array(result);
  for (size_t i = 0; i < values.size(); ++i) data->Items[i] = values[i];
  return result;
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  return VarArrayOf(std::span<const Variant>(values.begin(), values.size()));
}

Integer VarArrayDimCount(const Variant& v) noexcept {
  if (!VarIsArray(v)) return 0;
  return static_cast<Integer>(VariantAccess::Array(v)->Bounds.size());
}

Integer VarArrayLowBound(const Variant& v, Integer dim) {
  const Variant::TArrayData* data = VariantAccess::Array(v);
  if (dim < 1 || static_cast<size_t>(dim) > data->Bounds.size()) BadIndex();
  return data->Bounds[dim - 1].LowBound;
}

Integer VarArrayHighBound(const Variant& v, Integer dim) {
  const Variant::TArrayData* data = VariantAccess::Array(v);
  if (dim < 1 || static_cast<size_t>(dim) > data->Bounds.size()) BadIndex();
  const TVarArrayBound& b = data->Bounds[dim - 1];
  return static_cast<Integer>(Int64(b.LowBound) + b.ElementCount - 1);
}

Variant VarArrayGet(const Variant& v, std::initializer_list<Integer> indices) {
  const Variant::TArrayData* data = VariantAccess::Array(v);
  const size_t pos = FlatIndex(*data, indices);
  if (data->ElemType == varByte) return Variant(data->Bytes[pos]);
  return data->Items[pos];
}

void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<Integer> indices) {
  Variant::TArrayData* data = VariantAccess::Array(v);
  const size_t pos = FlatIndex(*data, indices);
  if (data->ElemType == varByte) {
    data->Bytes[pos] = static_cast<Byte>(VariantAccess::Value(VarAsType(value, varByte)).U);
  } else if (data->ElemType == varVariant) {
    data->Items[pos] = value;
  } else {
    data->Items[pos] = VarAsType(value, data->ElemType);
  }
}

void VarArrayRedim(Variant& v, Integer highBound) {
  Variant::TArrayData* data = VariantAccess::Array(v);
  if (data->LockCount > 0) ArrayLocked();
  TVarArrayBound& last = data->Bounds.back();
  const Int64 count = Int64(highBound) - last.LowBound + 1;
  if (count < 0) throw EVariantInvalidArgError(u"Invalid argument");
  Int128 total = count;
  for (size_t i = 0; i + 1 < data->Bounds.size(); ++i) total *= data->Bounds[i].ElementCount;
  if (total > INT32_MAX) throw EVariantInvalidArgError(u"Invalid argument");
  ResizeElements(*data, static_cast<size_t>(total));
  last.ElementCount = static_cast<Integer>(count);
}

void* VarArrayLock(Variant& v) {
  Variant::TArrayData* data = VariantAccess::Array(v);
  ++data->LockCount;
  if (data->ElemType == varByte) return data->Bytes.data();
  return data->Items.data();
}

void VarArrayUnlock(Variant& v) {
  Variant::TArrayData* data = VariantAccess::Array(v);
  if (data->LockCount == 0) throw EVariantUnexpectedError(u"Unexpected variant error");
  --data->LockCount;
}

// ---------------------------------------------------------------------------------------------
// Custom types

TCustomVariantType::TCustomVariantType() {
  std::lock_guard lock(gCustomLock);
  for (size_t i = 0; i < kCustomSlots; ++i) {
    if (!gCustomTypes[i].load()) {
      FVarType = static_cast<TVarType>(CMinVarType + i);
      gCustomTypes[i].store(this);
      return;
    }
  }
  throw EVariantError(u"Too many custom variant types have been registered");
}

TCustomVariantType::~TCustomVariantType() {
  std::lock_guard lock(gCustomLock);
  if (FVarType != 0) gCustomTypes[FVarType - CMinVarType].store(nullptr);
}

void TCustomVariantType::CastTo(Variant& dest, const Variant& source, TVarType varType) {
  CastError(source.VarType(), varType);
}

bool TCustomVariantType::LeftPromotion(const Variant&, TVarOp, TVarType&) { return false; }
bool TCustomVariantType::RightPromotion(const Variant&, TVarOp, TVarType&) { return false; }

bool TCustomVariantType::CompareOp(const Variant&, const Variant&, TVarOp) { InvalidVariantOp(); }

TCustomVariantType* FindCustomVariantType(TVarType varType) noexcept {
  if (!IsCustomCode(varType)) return nullptr;
  return gCustomTypes[varType - CMinVarType].load(std::memory_order_acquire);
}

}  // namespace vcl
