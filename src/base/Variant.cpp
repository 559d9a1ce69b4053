// Variant values, their conversions, comparisons and arrays, and the custom-type registry.
#include "base/Variant.h"
#include "base/VariantInPlace.h"

#include <algorithm>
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

// The bounds of an array's dimensions: the first is kept in place, so that the common array of one
// dimension (a script's record or array among them) needs no allocation of its own for it.
class TBoundList {
 public:
  TBoundList() = default;
  TBoundList(const TBoundList& AOther)
      : FFirst(AOther.FFirst),
        FMore(AOther.FMore ? std::make_unique<std::vector<TVarArrayBound>>(*AOther.FMore) : nullptr) {}
  TBoundList& operator=(const TBoundList& AOther) {
    if (this != &AOther) {
      FMore = AOther.FMore ? std::make_unique<std::vector<TVarArrayBound>>(*AOther.FMore) : nullptr;
      FFirst = AOther.FFirst;
    }
    return *this;
  }

  size_t size() const noexcept { return FFirst.ElementCount < 0 ? 0 : 1 + (FMore ? FMore->size() : 0); }
  /// Exactly one dimension.
  bool Single() const noexcept { return FFirst.ElementCount >= 0 && !FMore; }
  TVarArrayBound& operator[](size_t AIndex) noexcept { return AIndex == 0 ? FFirst : (*FMore)[AIndex - 1]; }
  const TVarArrayBound& operator[](size_t AIndex) const noexcept { return AIndex == 0 ? FFirst : (*FMore)[AIndex - 1]; }
  TVarArrayBound& back() noexcept { return (*this)[size() - 1]; }
  void push_back(const TVarArrayBound& ABound) {
    if (FFirst.ElementCount < 0) {
      FFirst = ABound;
    } else {
      if (!FMore) FMore = std::make_unique<std::vector<TVarArrayBound>>();
      FMore->push_back(ABound);
    }
  }

 private:
  TVarArrayBound FFirst{0, -1};  // a negative count: no dimension yet
  std::unique_ptr<std::vector<TVarArrayBound>> FMore;
};

// An array's header and, right behind it in the same allocation, its elements (none for a byte
// array, whose bytes are held apart): a script's record is such an array, and a program may hold
// hundreds of thousands of them, so a record of two fields is one allocation of 80 bytes and its
// fields are read without a second step through memory. Made by New and Clone, freed by Free.
//
// An array of Integers (VarArrayCreateIntegers) is Packed: a one-dimensional array of Variants
// whose elements all hold Integers, kept behind the header as 32-bit integers (4 bytes an element
// instead of 24). With Fields > 0 each element is a record instead, itself a packed array
// 0..Fields - 1, and the records' Integers follow each other in this one block. Every reader sees
// an array of Variants; it turns into one (Unpack) where an element is wanted as a Variant in
// place or is given a value the packing cannot hold.
struct Variant::TArrayData {
  TVarType ElemType = varVariant;
  bool Packed = false;
  Byte Fields = 0;  // of a packed array: the Integers of each element, 0 when an element is one
  int LockCount = 0;
  TBoundList Bounds;              // Bounds[0] is dimension 1; the first index varies fastest
  std::unique_ptr<TBytes> Bytes;  // the elements of a byte array

  /// The number of Variant elements: the product of the bounds' counts, 0 for a byte array and for
  /// a packed one.
  size_t ItemCount() const noexcept {
    if (ElemType == varByte || Packed) return 0;
    size_t n = Bounds.size() == 0 ? 0 : 1;
    for (size_t i = 0; i < Bounds.size(); ++i) n *= static_cast<size_t>(Bounds[i].ElementCount);
    return n;
  }
  Variant* Items() noexcept { return reinterpret_cast<Variant*>(this + 1); }
  const Variant* Items() const noexcept { return reinterpret_cast<const Variant*>(this + 1); }
  /// The Integers of a packed array (Bounds[0].ElementCount of them).
  Integer* Ints() noexcept { return reinterpret_cast<Integer*>(this + 1); }
  const Integer* Ints() const noexcept { return reinterpret_cast<const Integer*>(this + 1); }
  size_t IntCount() const noexcept {
    return Packed ? static_cast<size_t>(Bounds[0].ElementCount) * std::max<size_t>(Fields, 1) : 0;
  }

  /// A header with room for AItems elements behind it, not yet made: the caller sets the type and
  /// bounds and then makes exactly ItemCount() elements (MakeItems).
  static TArrayData* New(size_t AItems) {
    void* mem = ::operator new(sizeof(TArrayData) + AItems * sizeof(Variant));
    return new (mem) TArrayData;
  }
  /// A packed array ALow..ALow + ACount - 1 of elements of AFields Integers (0: one Integer), its
  /// Integers not yet set.
  static TArrayData* NewPacked(Integer ALow, Integer ACount, Byte AFields) {
    const size_t ints = static_cast<size_t>(ACount) * std::max<size_t>(AFields, 1);
    void* mem = ::operator new(sizeof(TArrayData) + ints * sizeof(Integer));
    TArrayData* data = new (mem) TArrayData;
    data->Packed = true;
    data->Fields = AFields;
    data->Bounds.push_back({ALow, ACount});
    return data;
  }
  /// Frees the elements (ItemCount() of them), the header and its allocation.
  static void Free(TArrayData* AData) noexcept {
    Variant* items = AData->Items();
    for (size_t i = 0, n = AData->ItemCount(); i < n; ++i) items[i].~Variant();
    AData->~TArrayData();
    ::operator delete(AData);
  }
  /// Frees a header whose elements were never made (a failed New, Clone or resize).
  static void FreeEmpty(TArrayData* AData) noexcept {
    AData->~TArrayData();
    ::operator delete(AData);
  }
  /// Makes the elements from AFrom to ATo: element i a copy of ASources[i - AFrom] when ASources is
  /// given, else of AInitial. On an error the ones made are freed again and it is raised.
  void MakeItems(size_t AFrom, size_t ATo, const Variant* ASources, const Variant& AInitial) {
    Variant* items = Items();
    size_t i = AFrom;
    try {
      for (; i < ATo; ++i) new (items + i) Variant(ASources ? ASources[i - AFrom] : AInitial);
    } catch (...) {
      while (i > AFrom) items[--i].~Variant();
      throw;
    }
  }
  /// A copy of the elements and bounds, not locked.
  TArrayData* Clone() const {
    if (Packed) {
      TArrayData* copy = NewPacked(Bounds[0].LowBound, Bounds[0].ElementCount, Fields);
      std::copy_n(Ints(), IntCount(), copy->Ints());
      return copy;
    }
    const size_t n = ItemCount();
    TArrayData* copy = New(n);
    try {
      copy->ElemType = ElemType;
      copy->Bounds = Bounds;
      if (Bytes) copy->Bytes = std::make_unique<TBytes>(*Bytes);
      copy->MakeItems(0, n, Items(), Variant());
    } catch (...) {
      FreeEmpty(copy);
      throw;
    }
    return copy;
  }
};
static_assert(sizeof(Variant::TArrayData) == 32, "a record of two fields is one allocation of 80 bytes");
static_assert(alignof(Variant) <= alignof(Variant::TArrayData), "the elements follow the header aligned");

static_assert(sizeof(Variant) == 24, "a Variant is its type code, how it holds the value, and 16 bytes");

/// How a Variant holds its value (Variant::FHeld). Up to hShortText the bits are the whole value: a
/// copy copies them and there is nothing to free.
enum THeld : Byte {
  hBits,       // a number, Boolean, Empty or Null in the bits
  hShortText,  // a text of up to kShortText code units in FValue.C, its length in FShortLength
  hText,       // a longer text in a TTextBlock (FValue.Text)
  hAnsi,       // an 8-bit text in a TAnsiBlock (FValue.Ansi)
  hArray,      // an array, owned alone (FValue.Array)
  hIntf,       // an interface, one reference counted (FValue.Intf, may be null)
  hCustom,     // a custom type's value in FValue.P, owned through the type's Copy and Clear
};
constexpr size_t kShortText = 8;

/// A shared value that never changes: a Variant's copies count their references to it. Variants
/// are copied across threads, so the count is atomic.
struct TSharedCount {
  std::atomic<std::uint32_t> Refs{1};
  void AddRef() noexcept { Refs.fetch_add(1, std::memory_order_relaxed); }
  /// True when this was the last reference.
  bool DropRef() noexcept {
    // The sole owner needs no atomic write: nobody else can see the count.
    if (Refs.load(std::memory_order_acquire) == 1) return true;
    return Refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
  }
};

struct Variant::TTextBlock : TSharedCount {
  String Text;
  explicit TTextBlock(String AText) : Text(std::move(AText)) {}
};

struct Variant::TAnsiBlock : TSharedCount {
  std::string Bytes;
  Word CodePage;
  TAnsiBlock(std::string ABytes, Word ACodePage) : Bytes(std::move(ABytes)), CodePage(ACodePage) {}
};

/// Reaches the private parts of Variant for the free functions of this unit.
struct VariantAccess {
  static Variant::TArrayData* Array(const Variant& AV) {
    if (!(AV.FType & varArray)) throw EVariantNotAnArrayError(u"Variant is not an array");
    return AV.FValue.Array;
  }
  /// The array of a Variant known to hold one.
  static Variant::TArrayData* HeldArray(const Variant& AV) noexcept { return AV.FValue.Array; }
  static Variant MakeArray(Variant::TArrayData* AData) {
    Variant v;
    v.FValue.Array = AData;
    v.FHeld = hArray;
    v.FType = static_cast<TVarType>(varArray | AData->ElemType);
    return v;
  }
  /// Puts AData, a resized copy of AV's array, in its place (the old one freed by the caller).
  static void SetArray(Variant& AV, Variant::TArrayData* AData) noexcept { AV.FValue.Array = AData; }
  /// The text of a varUString or varOleStr, valid while the Variant is neither changed nor freed.
  static StringView Str(const Variant& AV) noexcept {
    if (AV.FHeld == hShortText) return StringView(AV.FValue.C, AV.FShortLength);
    return AV.FValue.Text->Text;
  }
  /// Makes AV (whose value was released or is plain) hold the text AText as type AType.
  /// AText is a String (moved into the block where it is given as an rvalue) or a StringView.
  template <class S>
  static void SetText(Variant& AV, TVarType AType, S&& AText) {
    const StringView text(AText);
    if (text.size() <= kShortText) {
      SetShortText(AV, AType, text);
      return;
    }
    AV.FValue.Text = new Variant::TTextBlock(String(std::forward<S>(AText)));
    AV.FHeld = hText;
    AV.FType = AType;
  }
  static void SetShortText(Variant& AV, TVarType AType, StringView AText) noexcept {
    AV.FValue.W[0] = AV.FValue.W[1] = 0;
    std::copy(AText.begin(), AText.end(), AV.FValue.C);
    AV.FShortLength = static_cast<Byte>(AText.size());
    AV.FHeld = hShortText;
    AV.FType = AType;
  }
  /// Makes a plain Variant (IsPlain) the Integer AValue.
  static void SetInteger(Variant& AV, Integer AValue) noexcept {
    AV.FType = varInteger;
    AV.FHeld = hBits;
    AV.FValue.W[1] = 0;
    AV.FValue.I = AValue;
  }
  /// A number, Boolean, Empty, Null or short text: copying the type code and the bits is a full
  /// copy and there is nothing to free.
  static bool IsPlain(const Variant& AV) noexcept { return AV.FHeld <= hShortText; }
  static_assert(hShortText == Variant::kHeldInBits, "the header's inline copies know which values are bits");
  /// A Variant of type `t` with no value (Null, or a zero number filled in by the caller).
  static Variant Make(TVarType AT) {
    Variant v;
    v.FType = AT;
    return v;
  }
  static auto& MutableValue(Variant& AV) { return AV.FValue; }
  static const auto& Value(const Variant& AV) { return AV.FValue; }
};

namespace {

// ---------------------------------------------------------------------------------------------
// Custom type registry: the slot of code c is c - CMinVarType. Lookups are lock-free; registration
// takes the lock.

constexpr size_t kCustomSlots = CMaxVarType - CMinVarType + 1;
std::array<std::atomic<TCustomVariantType*>, kCustomSlots> gCustomTypes{};
std::mutex gCustomLock;

bool IsCustomCode(TVarType AT) { return AT >= CMinVarType && AT <= CMaxVarType; }

// ---------------------------------------------------------------------------------------------
// Messages

[[noreturn]] void CastError(TVarType AFrom, TVarType ATo) {
  throw EVariantTypeCastError(u"Could not convert variant of type (" + VarTypeAsText(AFrom) +
                              u") into type (" + VarTypeAsText(ATo) + u")");
}
[[noreturn]] void OverflowError(TVarType AFrom, TVarType ATo) {
  throw EVariantOverflowError(u"Overflow while converting variant of type (" + VarTypeAsText(AFrom) +
                              u") into type (" + VarTypeAsText(ATo) + u")");
}
[[noreturn]] void InvalidVariantOp() { throw EVariantInvalidOpError(u"Invalid variant operation"); }
[[noreturn]] void NotAnArray() { throw EVariantNotAnArrayError(u"Variant is not an array"); }
[[noreturn]] void BadIndex() { throw EVariantBadIndexError(u"Variant or safe array index out of bounds"); }
[[noreturn]] void ArrayCreateError() { throw EVariantArrayCreateError(u"Error creating variant or safe array"); }
[[noreturn]] void ArrayLocked() { throw EVariantArrayLockedError(u"Variant or safe array is locked"); }

// ---------------------------------------------------------------------------------------------
// Type classes

bool IsIntType(TVarType AT) {
  switch (AT) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
      return true;
    default:
      return false;
  }
}
bool IsUnsignedType(TVarType AT) { return AT == varByte || AT == varWord || AT == varLongWord || AT == varUInt64; }
bool IsFloatType(TVarType AT) { return AT == varSingle || AT == varDouble || AT == varDate; }
bool IsStrType(TVarType AT) { return AT == varOleStr || AT == varUString || AT == varString; }
/// Integers, Booleans, currency, floats and dates: everything compared and converted as a number.
bool IsNumericType(TVarType AT) { return IsIntType(AT) || IsFloatType(AT) || AT == varCurrency || AT == varBoolean; }

/// The range of an integer type.
void IntRange(TVarType AT, Int128& ALo, Int128& AHi) {
  switch (AT) {
    case varShortInt: ALo = INT8_MIN; AHi = INT8_MAX; break;
    case varByte: ALo = 0; AHi = UINT8_MAX; break;
    case varSmallint: ALo = INT16_MIN; AHi = INT16_MAX; break;
    case varWord: ALo = 0; AHi = UINT16_MAX; break;
    case varInteger: ALo = INT32_MIN; AHi = INT32_MAX; break;
    case varLongWord: ALo = 0; AHi = UINT32_MAX; break;
    case varInt64: ALo = INT64_MIN; AHi = INT64_MAX; break;
    default: ALo = 0; AHi = UINT64_MAX; break;  // varUInt64
  }
}

constexpr Int64 kCurrencyScale = 10000;

// ---------------------------------------------------------------------------------------------
// Texts of numbers

String AsciiToString(std::string_view AS) { return String(AS.begin(), AS.end()); }

String IntText(Int128 AV) {
  char buf[48];
  char* p = buf + sizeof buf;
  const bool neg = AV < 0;
  unsigned __int128 u = neg ? static_cast<unsigned __int128>(-(AV + 1)) + 1 : static_cast<unsigned __int128>(AV);
  do {
    *--p = static_cast<char>('0' + static_cast<int>(u % 10));
    u /= 10;
  } while (u != 0);
  if (neg) *--p = '-';
  return AsciiToString(std::string_view(p, static_cast<size_t>(buf + sizeof buf - p)));
}

/// The shortest general form with up to 15 significant digits, as the class library writes a float:
/// plain digits for exponents from -4 to 14, else d,dddE+-x.
String FloatText(double AV) {
  if (std::isnan(AV)) return u"NAN";
  if (std::isinf(AV)) return AV < 0 ? u"-INF" : u"INF";
  if (AV == 0) return u"0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", AV);  // d.dddddddddddddde[+-]xx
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
String CurrText(Int64 AUnits) {
  const Int128 v = AUnits;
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
String DateText(TDateTime AV) { return DateTimeToStr(AV); }

// ---------------------------------------------------------------------------------------------
// Reading numbers from text

/// Trims blanks; returns the text as ASCII bytes, or false when it holds anything else.
bool AsciiTrimmed(StringView AText, std::string& AOut) {
  size_t b = 0, e = AText.size();
  while (b < e && (AText[b] == u' ' || AText[b] == u'\t')) ++b;
  while (e > b && (AText[e - 1] == u' ' || AText[e - 1] == u'\t')) --e;
  AOut.clear();
  for (size_t i = b; i < e; ++i) {
    if (AText[i] >= 0x80) return false;
    AOut += static_cast<char>(AText[i]);
  }
  return !AOut.empty();
}

/// A decimal or hexadecimal ("$1F", "0x1F") integer with an optional sign. Values too large for 128
/// bits are no integer.
bool ParseInteger(StringView AText, Int128& AValue) {
  std::string s;
  if (!AsciiTrimmed(AText, s)) return false;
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
  AValue = neg ? -v : v;
  return true;
}

/// A decimal number written with the process decimal separator, with an optional exponent.
bool ParseFloat(StringView AText, double& AValue) {
  std::string s;
  if (!AsciiTrimmed(AText, s)) return false;
  const Char sep = FormatSettings().DecimalSeparator;
  // The separator becomes "." for the parser; a "." that is not the separator is no number.
  for (char& c : s) {
    if (c == '.' && sep != u'.') return false;
    if (static_cast<Char>(c) == sep) c = '.';
  }
  const char* b = s.data();
  if (*b == '+' && *++b == '-') return false;  // one sign only
  const auto [end, ec] = std::from_chars(b, s.data() + s.size(), AValue, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    AValue = (*b == '-') ? -HUGE_VAL : HUGE_VAL;  // out of range: reported as overflow by the caller
    return end == s.data() + s.size();
  }
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  // The parser reads "inf" and "nan"; the class library does not.
  for (char c : s)
    if ((c >= 'a' && c <= 'z' && c != 'e') || (c >= 'A' && c <= 'Z' && c != 'E')) return false;
  return true;
}

/// The text of a string Variant of any string type.
String StrOf(const Variant& AV);

/// An 8-bit text decoded from its code page.
String DecodeAnsi(const std::string& ABytes, Word ACodePage) {
  if (ACodePage == 65001) return Utf8ToString(ABytes);
  String out;
  out.reserve(ABytes.size());
  for (unsigned char c : ABytes) out += c < 0x80 ? static_cast<Char>(c) : u'\uFFFD';
  return out;
}
/// A text encoded in a code page; characters it lacks become "?".
std::string EncodeAnsi(StringView AText, Word ACodePage) {
  if (ACodePage == 65001) return StringToUtf8(AText);
  std::string out;
  out.reserve(AText.size());
  for (Char c : AText) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

String StrOf(const Variant& AV) {
  if (AV.VarType() == varString) return DecodeAnsi(AV.AnsiBytes(), AV.AnsiCodePage());
  return String(VariantAccess::Str(AV));
}

// ---------------------------------------------------------------------------------------------
// Conversions

/// Rounds half to even; false when the value is no finite number within 128 bits.
bool RoundToInt(double AD, Int128& AOut) {
  if (!std::isfinite(AD) || std::fabs(AD) >= 1.7e38) return false;
  AOut = static_cast<Int128>(std::nearbyint(AD));
  return true;
}

/// Currency units to a whole number, half to even.
Int128 CurrToInt(Int64 AUnits) {
  Int128 q = AUnits / kCurrencyScale;
  const Int64 r = AUnits % kCurrencyScale;
  const Int64 twice = 2 * (r < 0 ? -r : r);
  if (twice > kCurrencyScale || (twice == kCurrencyScale && (q % 2) != 0)) q += r < 0 ? -1 : 1;
  return q;
}

/// The value of a numeric or Empty Variant as a double.
double NumToDouble(const Variant& AV) {
  const auto& val = VariantAccess::Value(AV);
  const TVarType t = AV.VarType();
  if (t == varEmpty) return 0;
  if (t == varBoolean) return val.B ? -1 : 0;
  if (t == varSingle) return val.S;
  if (t == varDouble || t == varDate) return val.D;
  if (t == varCurrency) return static_cast<double>(val.I) / kCurrencyScale;
  if (IsUnsignedType(t)) return static_cast<double>(val.U);
  return static_cast<double>(val.I);
}

/// The exact value of an integer, Boolean or Empty Variant.
Int128 IntOf(const Variant& AV) {
  const auto& val = VariantAccess::Value(AV);
  const TVarType t = AV.VarType();
  if (t == varEmpty) return 0;
  if (t == varBoolean) return val.B ? -1 : 0;
  if (IsUnsignedType(t)) return static_cast<Int128>(val.U);
  return val.I;
}

/// The value as a whole number for an integer target type.
Int128 ToWhole(const Variant& AV, TVarType ATarget) {
  const TVarType t = AV.VarType();
  if (t == varEmpty || t == varBoolean || IsIntType(t)) return IntOf(AV);
  if (t == varCurrency) return CurrToInt(VariantAccess::Value(AV).I);
  Int128 r;
  if (IsFloatType(t)) {
    if (!RoundToInt(NumToDouble(AV), r)) OverflowError(t, ATarget);
    return r;
  }
  if (IsStrType(t)) {
    const String s = StrOf(AV);
    if (ParseInteger(s, r)) return r;
    double d;
    if (!ParseFloat(s, d)) CastError(t, ATarget);
    if (!RoundToInt(d, r)) OverflowError(t, ATarget);
    return r;
  }
  CastError(t, ATarget);
}

double ToDouble(const Variant& AV, TVarType ATarget) {
  const TVarType t = AV.VarType();
  if (IsNumericType(t) || t == varEmpty) return NumToDouble(AV);
  if (IsStrType(t)) {
    double d;
    if (!ParseFloat(StrOf(AV), d)) CastError(t, ATarget);
    if (std::isinf(d)) OverflowError(t, ATarget);
    return d;
  }
  CastError(t, ATarget);
}

/// Currency units of the value.
Int64 ToCurrency(const Variant& AV) {
  const TVarType t = AV.VarType();
  Int128 units;
  if (t == varCurrency) return VariantAccess::Value(AV).I;
  if (t == varEmpty || t == varBoolean || IsIntType(t)) {
    units = IntOf(AV) * kCurrencyScale;
  } else if (IsStrType(t)) {
    const String s = StrOf(AV);
    Int128 whole;
    if (ParseInteger(s, whole) && whole < (Int128(1) << 100) && whole > -(Int128(1) << 100)) {
      units = whole * kCurrencyScale;
    } else {
      double d;
      if (!ParseFloat(s, d)) CastError(t, varCurrency);
      if (!RoundToInt(d * kCurrencyScale, units)) OverflowError(t, varCurrency);
    }
  } else if (IsFloatType(t)) {
    if (!RoundToInt(NumToDouble(AV) * kCurrencyScale, units)) OverflowError(t, varCurrency);
  } else {
    CastError(t, varCurrency);
  }
  if (units < INT64_MIN || units > INT64_MAX) OverflowError(t, varCurrency);
  return static_cast<Int64>(units);
}

bool ToBoolean(const Variant& AV) {
  const TVarType t = AV.VarType();
  if (t == varBoolean) return VariantAccess::Value(AV).B;
  if (t == varEmpty) return false;
  if (t == varCurrency) return VariantAccess::Value(AV).I != 0;
  if (IsIntType(t)) return IntOf(AV) != 0;
  if (IsFloatType(t)) return NumToDouble(AV) != 0;
  if (IsStrType(t)) {
    const String s = StrOf(AV);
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

String ToText(const Variant& AV, TVarType ATarget) {
  const auto& val = VariantAccess::Value(AV);
  const TVarType t = AV.VarType();
  switch (t) {
    case varEmpty: return String();
    case varBoolean: return val.B ? u"True" : u"False";
    case varSingle: return FloatText(val.S);
    case varDouble: return FloatText(val.D);
    case varCurrency: return CurrText(val.I);
    case varDate: return DateText(val.D);
    case varOleStr: case varUString: case varString: return StrOf(AV);
    default:
      if (IsIntType(t)) return IntText(IntOf(AV));
      CastError(t, ATarget);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Variant

void Variant::Assign(const Variant& AOther) {
  if (this == &AOther) return;
  CheckNotLocked();
  Variant copy(AOther);
  *this = std::move(copy);
}

void Variant::ReleaseUnlocked() {
  CheckNotLocked();
  Release();
}

Variant::Variant(bool AValue) noexcept : FType(varBoolean) { FValue.B = AValue; }
Variant::Variant(float AValue) noexcept : FType(varSingle) { FValue.S = AValue; }
Variant::Variant(double AValue) noexcept : FType(varDouble) { FValue.D = AValue; }
Variant::Variant(String AValue) { VariantAccess::SetText(*this, varUString, std::move(AValue)); }
Variant::Variant(StringView AValue) { VariantAccess::SetText(*this, varUString, AValue); }
Variant::Variant(const char16_t* AValue) {
  VariantAccess::SetText(*this, varUString, AValue ? StringView(AValue) : StringView());
}
Variant::Variant(IPtr<IInterface> AValue) : FType(varUnknown), FHeld(hIntf) { FValue.Intf = AValue.detach(); }

Variant Variant::FromCurrency(Int64 AUnits) noexcept {
  Variant v;
  v.FType = varCurrency;
  v.FValue.I = AUnits;
  return v;
}

Variant Variant::FromDateTime(TDateTime AValue) noexcept {
  Variant v;
  v.FType = varDate;
  v.FValue.D = AValue;
  return v;
}

Variant Variant::FromOleStr(String AValue) {
  Variant v;
  VariantAccess::SetText(v, varOleStr, std::move(AValue));
  return v;
}

Variant Variant::FromAnsi(std::string ABytes, Word ACodePage) {
  Variant v;
  v.FValue.Ansi = new TAnsiBlock(std::move(ABytes), ACodePage);
  v.FHeld = hAnsi;
  v.FType = varString;
  return v;
}

Variant Variant::FromCustom(const TVarData& AData) {
  if (!FindCustomVariantType(AData.VType)) throw EVariantBadVarTypeError(u"Invalid variant type");
  Variant v;
  v.FType = AData.VType;
  v.FHeld = hCustom;
  v.FValue.P[0] = AData.VPointer;
  v.FValue.P[1] = AData.VPointer2;
  return v;
}

void Variant::Release() noexcept {
  switch (FHeld) {
    case hText:
      if (FValue.Text->DropRef()) delete FValue.Text;
      break;
    case hAnsi:
      if (FValue.Ansi->DropRef()) delete FValue.Ansi;
      break;
    case hArray:
      TArrayData::Free(FValue.Array);
      break;
    case hIntf:
      if (FValue.Intf) FValue.Intf->Release();
      break;
    case hCustom:
      if (TCustomVariantType* type = FindCustomVariantType(FType)) {
        TVarData data{FType, FValue.P[0], FValue.P[1]};
        type->Clear(data);
      }
      break;
    default:
      break;
  }
  FHeld = hBits;
  FValue.W[0] = FValue.W[1] = 0;
}

void Variant::CheckNotLocked() const {
  if (FHeld == hArray && FValue.Array->LockCount > 0) ArrayLocked();
}

void Variant::Clear() {
  CheckNotLocked();
  Release();
  FType = varEmpty;
}

void Variant::CopyFrom(const Variant& AOther) {
  switch (AOther.FHeld) {
    case hText:
      AOther.FValue.Text->AddRef();
      break;
    case hAnsi:
      AOther.FValue.Ansi->AddRef();
      break;
    case hArray:
      FValue.Array = AOther.FValue.Array->Clone();
      FHeld = hArray;
      FType = AOther.FType;
      return;
    case hIntf:
      if (AOther.FValue.Intf) AOther.FValue.Intf->AddRef();
      break;
    case hCustom: {
      TCustomVariantType* type = FindCustomVariantType(AOther.FType);
      if (!type) return;  // the type is gone: the copy is Empty
      TVarData dest{AOther.FType, nullptr, nullptr};
      type->Copy(dest, TVarData{AOther.FType, AOther.FValue.P[0], AOther.FValue.P[1]}, false);
      FValue.P[0] = dest.VPointer;
      FValue.P[1] = dest.VPointer2;
      FHeld = hCustom;
      FType = AOther.FType;
      return;
    }
    default:
      break;
  }
  CopyBits(AOther);
}

bool Variant::ConvertedBoolean() const { return VarAsType(*this, varBoolean).FValue.B; }
Integer Variant::ConvertedInteger() const { return static_cast<Integer>(VarAsType(*this, varInteger).FValue.I); }
Int64 Variant::ConvertedInt64() const { return VarAsType(*this, varInt64).FValue.I; }
UInt64 Variant::AsUInt64() const { return VarAsType(*this, varUInt64).FValue.U; }
Double Variant::ConvertedDouble() const { return VarAsType(*this, varDouble).FValue.D; }
Int64 Variant::AsCurrency() const { return VarAsType(*this, varCurrency).FValue.I; }
TDateTime Variant::AsDateTime() const { return VarAsType(*this, varDate).FValue.D; }
String Variant::AsString() const {
  if (FType == varUString || FType == varOleStr) return String(VariantAccess::Str(*this));
  return String(VariantAccess::Str(VarAsType(*this, varUString)));
}

IPtr<IInterface> Variant::AsInterface() const {
  if (FType == varEmpty) return nullptr;
  if (FType != varUnknown) CastError(FType, varUnknown);
  return IPtr<IInterface>(FValue.Intf);
}

const std::string& Variant::AnsiBytes() const {
  if (FType != varString) CastError(FType, varString);
  return FValue.Ansi->Bytes;
}

Word Variant::AnsiCodePage() const {
  if (FType != varString) CastError(FType, varString);
  return FValue.Ansi->CodePage;
}

TVarData Variant::CustomData() const {
  if (!IsCustomCode(FType)) throw EVariantBadVarTypeError(u"Invalid variant type");
  return TVarData{FType, FValue.P[0], FValue.P[1]};
}

// ---------------------------------------------------------------------------------------------
// Free functions

Variant Unassigned() { return Variant(); }

Variant Null() { return VariantAccess::Make(varNull); }

bool VarIsStr(const Variant& AV) noexcept { return IsStrType(AV.VarType()); }

bool VarIsCustom(const Variant& AV) noexcept {
  return IsCustomCode(AV.VarType()) && FindCustomVariantType(AV.VarType()) != nullptr;
}

String VarTypeAsText(TVarType AVarType) {
  static const char16_t* const kNames[] = {
      u"Empty", u"Null", u"Smallint", u"Integer", u"Single", u"Double", u"Currency", u"Date",
      u"OleStr", u"Dispatch", u"Error", u"Boolean", u"Variant", u"Unknown", u"Decimal", u"$000F",
      u"ShortInt", u"Byte", u"Word", u"LongWord", u"Int64", u"UInt64"};
  String prefix;
  if (AVarType & varArray) prefix += u"Array ";
  if (AVarType & varByRef) prefix += u"ByRef ";
  const TVarType base = AVarType & varTypeMask;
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

Variant VarAsType(const Variant& AV, TVarType AVarType) {
  const TVarType from = AV.VarType();
  if (from == AVarType) return AV;
  if (IsCustomCode(from)) {
    TCustomVariantType* type = FindCustomVariantType(from);
    if (!type) CastError(from, AVarType);
    Variant dest;
    type->CastTo(dest, AV, AVarType);
    return dest;
  }
  if (AVarType == varEmpty) return Variant();
  if (AVarType == varNull) return Null();
  if (from == varNull || (from & varArray) || (AVarType & varArray)) CastError(from, AVarType);
  if (from == varUnknown && AVarType != varUnknown) CastError(from, AVarType);

  if (IsIntType(AVarType)) {
    const Int128 whole = ToWhole(AV, AVarType);
    Int128 lo, hi;
    IntRange(AVarType, lo, hi);
    if (whole < lo || whole > hi) OverflowError(from, AVarType);
    Variant r = VariantAccess::Make(AVarType);
    auto& val = VariantAccess::MutableValue(r);
    if (IsUnsignedType(AVarType)) val.U = static_cast<UInt64>(whole);
    else val.I = static_cast<Int64>(whole);
    return r;
  }
  switch (AVarType) {
    case varDouble:
      return Variant(ToDouble(AV, AVarType));
    case varSingle: {
      const double d = ToDouble(AV, AVarType);
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) OverflowError(from, AVarType);
      return Variant(static_cast<float>(d));
    }
    case varDate:
      if (IsStrType(from)) {
        TDateTime d;
        if (!TryStrToDateTime(StrOf(AV), d)) CastError(from, AVarType);
        return Variant::FromDateTime(d);
      }
      return Variant::FromDateTime(ToDouble(AV, AVarType));
    case varCurrency:
      return Variant::FromCurrency(ToCurrency(AV));
    case varBoolean:
      return Variant(ToBoolean(AV));
    case varUString:
      return Variant(ToText(AV, AVarType));
    case varOleStr:
      return Variant::FromOleStr(ToText(AV, AVarType));
    case varString:
      return Variant::FromAnsi(EncodeAnsi(ToText(AV, AVarType), 0), 0);
    case varUnknown:
      if (from == varEmpty) return Variant(IPtr<IInterface>());
      CastError(from, AVarType);
    case varVariant:
      return AV;
    default:
      if (IsCustomCode(AVarType) && FindCustomVariantType(AVarType)) CastError(from, AVarType);
      throw EVariantBadVarTypeError(u"Invalid variant type");
  }
}

String VarToStr(const Variant& AV) {
  if (AV.VarType() == varNull) return String();
  return AV.AsString();
}

String VarToStrDef(const Variant& AV, const String& ADefaultValue) {
  if (AV.VarType() == varNull || AV.VarType() == varEmpty) return ADefaultValue;
  return AV.AsString();
}

TDateTime VarToDateTime(const Variant& AV) { return AV.AsDateTime(); }

// ---------------------------------------------------------------------------------------------
// Comparison

namespace {

/// -1, 0 or 1; 2 when the values are unordered (NaN) but known to differ.
constexpr int kUnordered = 2;

template <class T>
int Sign(const T& AA, const T& AB) {
  return AA < AB ? -1 : (AB < AA ? 1 : 0);
}

/// Compares an integer with a float exactly.
int CompareIntFloat(Int128 AI, double AD) {
  if (std::isnan(AD)) return kUnordered;
  if (AD >= 1.7e38) return -1;
  if (AD <= -1.7e38) return 1;
  const double fl = std::floor(AD);
  const Int128 fi = static_cast<Int128>(fl);
  if (AI != fi) return AI < fi ? -1 : 1;
  return AD > fl ? -1 : 0;
}

/// Compares two values neither of which is of a custom type. Equality-only comparisons (`ordering`
/// false) accept interfaces.
int CompareStandard(const Variant& AA, const Variant& AB, bool AOrdering) {
  const TVarType ta = AA.VarType(), tb = AB.VarType();
  if (ta == varNull || tb == varNull) {
    if (ta == tb) return 0;
    return ta == varNull ? -1 : 1;
  }
  if ((ta & varArray) || (tb & varArray)) InvalidVariantOp();
  if (ta == varEmpty && tb == varEmpty) return 0;
  if (ta == varUnknown || tb == varUnknown) {
    if (AOrdering) InvalidVariantOp();
    return SameObject(AA.AsInterface().get(), AB.AsInterface().get()) ? 0 : kUnordered;
  }
  // Empty takes the other side's type: "", 0 or False.
  if (ta == varEmpty) return -CompareStandard(AB, VarAsType(AA, tb), AOrdering);
  if (tb == varEmpty) return CompareStandard(AA, VarAsType(AB, ta), AOrdering);
  if (IsStrType(ta) && IsStrType(tb)) {
    if (ta != varString && tb != varString) return Sign(VariantAccess::Str(AA), VariantAccess::Str(AB));
    return Sign(StrOf(AA), StrOf(AB));
  }
  // Text against a number: the text becomes the number's type (a double for integers).
  if (IsStrType(ta) || IsStrType(tb)) {
    const bool textLeft = IsStrType(ta);
    const TVarType other = textLeft ? tb : ta;
    const TVarType target = (other == varBoolean || other == varDate || other == varCurrency) ? other : varDouble;
    const Variant converted = VarAsType(textLeft ? AA : AB, target);
    return textLeft ? CompareStandard(converted, AB, AOrdering) : CompareStandard(AA, converted, AOrdering);
  }
  if (ta == varBoolean && tb == varBoolean) {
    return Sign(VariantAccess::Value(AA).B, VariantAccess::Value(AB).B);
  }
  const bool intA = IsIntType(ta) || ta == varBoolean, intB = IsIntType(tb) || tb == varBoolean;
  if (intA && intB) return Sign(IntOf(AA), IntOf(AB));
  if ((intA || ta == varCurrency) && (intB || tb == varCurrency)) {
    const Int128 ua = ta == varCurrency ? Int128(VariantAccess::Value(AA).I) : IntOf(AA) * kCurrencyScale;
    const Int128 ub = tb == varCurrency ? Int128(VariantAccess::Value(AB).I) : IntOf(AB) * kCurrencyScale;
    return Sign(ua, ub);
  }
  // An integer against a float compares exactly (a 64-bit integer does not always fit a double).
  if (intA != intB && (intA ? IsFloatType(tb) : IsFloatType(ta))) {
    const int c = intA ? CompareIntFloat(IntOf(AA), NumToDouble(AB)) : -CompareIntFloat(IntOf(AB), NumToDouble(AA));
    return c == -kUnordered ? kUnordered : c;
  }
  const double da = NumToDouble(AA), db = NumToDouble(AB);
  if (std::isnan(da) || std::isnan(db)) return kUnordered;
  return Sign(da, db);
}

/// The result of `a op b` when a custom type is involved; false when none is.
bool CompareCustom(const Variant& AA, const Variant& AB, TVarOp AOp, bool& AResult) {
  TCustomVariantType* ca = IsCustomCode(AA.VarType()) ? FindCustomVariantType(AA.VarType()) : nullptr;
  TCustomVariantType* cb = IsCustomCode(AB.VarType()) ? FindCustomVariantType(AB.VarType()) : nullptr;
  if (!ca && !cb) {
    if (IsCustomCode(AA.VarType()) || IsCustomCode(AB.VarType())) InvalidVariantOp();  // the type is gone
    return false;
  }
  TVarType required = 0;
  if (ca) {
    if (!ca->RightPromotion(AB, AOp, required)) InvalidVariantOp();
    const Variant right = required == AB.VarType() ? AB : VarAsType(AB, required);
    AResult = ca->CompareOp(AA, right, AOp);
  } else {
    if (!cb->LeftPromotion(AA, AOp, required)) InvalidVariantOp();
    const Variant left = required == AA.VarType() ? AA : VarAsType(AA, required);
    AResult = cb->CompareOp(left, AB, AOp);
  }
  return true;
}

bool Compare(const Variant& AA, const Variant& AB, TVarOp AOp) {
  bool result;
  if (CompareCustom(AA, AB, AOp, result)) return result;
  const int c = CompareStandard(AA, AB, AOp != opCmpEQ && AOp != opCmpNE);
  switch (AOp) {
    case opCmpEQ: return c == 0;
    case opCmpNE: return c != 0;
    case opCmpLT: return c == -1;
    case opCmpLE: return c == -1 || c == 0;
    case opCmpGT: return c == 1;
    default: return c == 1 || c == 0;  // opCmpGE
  }
}

}  // namespace

bool operator==(const Variant& AA, const Variant& AB) { return Compare(AA, AB, opCmpEQ); }
bool operator<(const Variant& AA, const Variant& AB) { return Compare(AA, AB, opCmpLT); }
bool operator>(const Variant& AA, const Variant& AB) { return Compare(AA, AB, opCmpGT); }
bool operator<=(const Variant& AA, const Variant& AB) { return Compare(AA, AB, opCmpLE); }
bool operator>=(const Variant& AA, const Variant& AB) { return Compare(AA, AB, opCmpGE); }

TVariantRelationship VarCompareValue(const Variant& AA, const Variant& AB) {
  const TVarType ta = AA.VarType(), tb = AB.VarType();
  if (ta == varEmpty) return tb == varEmpty ? vrEqual : vrNotEqual;
  if (ta == varNull) return tb == varNull ? vrEqual : vrNotEqual;
  if (tb == varEmpty || tb == varNull) return vrNotEqual;
  if (AA == AB) return vrEqual;
  if (AA < AB) return vrLessThan;
  if (AA > AB) return vrGreaterThan;
  return vrNotEqual;
}

// ---------------------------------------------------------------------------------------------
// Arrays

namespace {

bool CanBeElement(TVarType AT) {
  switch (AT) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case varDate:
    case varOleStr: case varBoolean: case varVariant: case varUnknown: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64: case varUInt64: case varUString:
      return true;
    default:
      return false;
  }
}

/// The value a new element of type `t` starts with.
Variant InitialElement(TVarType AT) {
  switch (AT) {
    case varVariant: return Variant();
    case varOleStr: return Variant::FromOleStr(String());
    case varUString: return Variant(String());
    case varUnknown: return Variant(IPtr<IInterface>());
    default: return VarAsType(Variant(0), AT);
  }
}

/// Raises EOutOfMemory for the C++ library's errors of a failed allocation.
template <class F>
auto OutOfMemoryAsError(F&& AF) {
  try {
    return AF();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(u"Out of memory");
  } catch (const std::length_error&) {
    throw EOutOfMemory(u"Out of memory");
  }
}

/// A new array of elements of type AType within ABounds (ATotal elements in all), each element
/// from AFrom on its initial value; those before AFrom (none for a byte array) are left for the
/// caller to make.
Variant::TArrayData* NewArray(TVarType AType, const TBoundList& ABounds, size_t ATotal, size_t AFrom = 0) {
  return OutOfMemoryAsError([&] {
    Variant::TArrayData* data = Variant::TArrayData::New(AType == varByte ? 0 : ATotal);
    try {
      data->ElemType = AType;
      data->Bounds = ABounds;
      if (AType == varByte) data->Bytes = std::make_unique<TBytes>(ATotal, Byte(0));
      else data->MakeItems(AFrom, ATotal, nullptr, InitialElement(AType));
    } catch (...) {
      Variant::TArrayData::FreeEmpty(data);
      throw;
    }
    return data;
  });
}

/// The flat position of `indices`; raises EVariantBadIndexError outside the bounds.
size_t FlatIndex(const Variant::TArrayData& AData, std::initializer_list<Integer> AIndices) {
  if (AIndices.size() != AData.Bounds.size()) BadIndex();
  size_t pos = 0, stride = 1;
  size_t dim = 0;
  for (Integer index : AIndices) {
    const TVarArrayBound& b = AData.Bounds[dim++];
    const Int64 offset = Int64(index) - b.LowBound;
    if (offset < 0 || offset >= b.ElementCount) BadIndex();
    pos += static_cast<size_t>(offset) * stride;
    stride *= static_cast<size_t>(b.ElementCount);
  }
  return pos;
}

/// A record of AFields Integers copied from AFrom: a packed array 0..AFields - 1.
Variant PackedRecord(const Integer* AFrom, Byte AFields) {
  Variant::TArrayData* data = OutOfMemoryAsError([&] { return Variant::TArrayData::NewPacked(0, AFields, 0); });
  std::copy_n(AFrom, AFields, data->Ints());
  return VariantAccess::MakeArray(data);
}

/// The element at AOffset of the packed array AData, as a Variant.
Variant PackedElement(const Variant::TArrayData& AData, size_t AOffset) {
  if (AData.Fields == 0) return Variant(AData.Ints()[AOffset]);
  return PackedRecord(AData.Ints() + AOffset * AData.Fields, AData.Fields);
}

/// Whether AValue is a record that a packed array of elements of AFields Integers holds: a packed
/// array 0..AFields - 1 of Integers.
bool FitsRow(const Variant& AValue, Byte AFields) {
  if (AValue.VarType() != (varArray | varVariant)) return false;
  const Variant::TArrayData* data = VariantAccess::Array(AValue);
  return data->Packed && data->Fields == 0 && data->Bounds[0].LowBound == 0 && data->Bounds[0].ElementCount == AFields;
}

/// Stores AValue as the element at AOffset of the packed array AData when the packing holds it (an
/// Integer, or a record of as many Integers as an element has); False, changing nothing, otherwise.
bool PutPacked(Variant::TArrayData& AData, size_t AOffset, const Variant& AValue) {
  if (AData.Fields == 0) {
    if (AValue.VarType() != varInteger) return false;
    AData.Ints()[AOffset] = AValue.AsInteger();
    return true;
  }
  if (!FitsRow(AValue, AData.Fields)) return false;
  std::copy_n(VariantAccess::Array(AValue)->Ints(), AData.Fields, AData.Ints() + AOffset * AData.Fields);
  return true;
}

/// Turns AV's packed array into an array of Variants holding the same values; its data then.
Variant::TArrayData* Unpack(Variant& AV) {
  Variant::TArrayData* packed = VariantAccess::Array(AV);
  const size_t n = static_cast<size_t>(packed->Bounds[0].ElementCount);
  Variant::TArrayData* wide = OutOfMemoryAsError([&] { return Variant::TArrayData::New(n); });
  size_t made = 0;
  try {
    wide->Bounds = packed->Bounds;
    for (; made < n; ++made) new (wide->Items() + made) Variant(PackedElement(*packed, made));
  } catch (...) {
    while (made > 0) wide->Items()[--made].~Variant();
    Variant::TArrayData::FreeEmpty(wide);
    throw;
  }
  Variant::TArrayData::Free(packed);
  VariantAccess::SetArray(AV, wide);
  return wide;
}

}  // namespace

Variant VarArrayCreate(std::span<const Integer> ABounds, TVarType AVarType) {
  if (ABounds.empty() || ABounds.size() % 2 != 0 || !CanBeElement(AVarType)) ArrayCreateError();
  TBoundList bounds;
  Int128 total = 1;
  for (size_t i = 0; i < ABounds.size(); i += 2) {
    const Int64 count = Int64(ABounds[i + 1]) - ABounds[i] + 1;
    if (count < 0 || count > INT32_MAX) ArrayCreateError();
    bounds.push_back({ABounds[i], static_cast<Integer>(count)});
    total *= count;
    if (total > INT32_MAX) ArrayCreateError();
  }
  return VariantAccess::MakeArray(NewArray(AVarType, bounds, static_cast<size_t>(total)));
}

Variant VarArrayCreate(std::initializer_list<Integer> ABounds, TVarType AVarType) {
  return VarArrayCreate(std::span<const Integer>(ABounds.begin(), ABounds.size()), AVarType);
}

Variant VarArrayOf(std::span<const Variant> AValues) {
  Variant result = VarArrayCreate({0, static_cast<Integer>(AValues.size()) - 1}, varVariant);
  Variant::TArrayData* data = VariantAccess::Array(result);
  for (size_t i = 0; i < AValues.size(); ++i) data->Items()[i] = AValues[i];
  return result;
}

Variant VarArrayOf(std::initializer_list<Variant> AValues) {
  return VarArrayOf(std::span<const Variant>(AValues.begin(), AValues.size()));
}

Integer VarArrayDimCount(const Variant& AV) noexcept {
  if (!VarIsArray(AV)) return 0;
  return static_cast<Integer>(VariantAccess::Array(AV)->Bounds.size());
}

Integer VarArrayLowBound(const Variant& AV, Integer ADim) {
  const Variant::TArrayData* data = VariantAccess::Array(AV);
  if (ADim < 1 || static_cast<size_t>(ADim) > data->Bounds.size()) BadIndex();
  return data->Bounds[ADim - 1].LowBound;
}

Integer VarArrayHighBound(const Variant& AV, Integer ADim) {
  const Variant::TArrayData* data = VariantAccess::Array(AV);
  if (ADim < 1 || static_cast<size_t>(ADim) > data->Bounds.size()) BadIndex();
  const TVarArrayBound& b = data->Bounds[ADim - 1];
  return static_cast<Integer>(Int64(b.LowBound) + b.ElementCount - 1);
}

Variant VarArrayGet(const Variant& AV, std::initializer_list<Integer> AIndices) {
  const Variant::TArrayData* data = VariantAccess::Array(AV);
  const size_t pos = FlatIndex(*data, AIndices);
  if (data->ElemType == varByte) return Variant((*data->Bytes)[pos]);
  if (data->Packed) return PackedElement(*data, pos);
  return data->Items()[pos];
}

void VarArrayPut(Variant& AV, const Variant& AValue, std::initializer_list<Integer> AIndices) {
  Variant::TArrayData* data = VariantAccess::Array(AV);
  const size_t pos = FlatIndex(*data, AIndices);
  if (data->Packed) {
    if (PutPacked(*data, pos, AValue)) return;
    data = Unpack(AV);
  }
  if (data->ElemType == varByte) {
    (*data->Bytes)[pos] = static_cast<Byte>(VariantAccess::Value(VarAsType(AValue, varByte)).U);
  } else if (data->ElemType == varVariant) {
    data->Items()[pos] = AValue;
  } else {
    data->Items()[pos] = VarAsType(AValue, data->ElemType);
  }
}

void VarArrayRedim(Variant& AV, Integer AHighBound) {
  Variant::TArrayData* data = VariantAccess::Array(AV);
  if (data->LockCount > 0) ArrayLocked();
  const Int64 count = Int64(AHighBound) - data->Bounds.back().LowBound + 1;
  if (count < 0) throw EVariantInvalidArgError(u"Invalid argument");
  if (data->Packed) data = Unpack(AV);  // its new elements are Empty, as those of any array of Variants
  Int128 total = count;
  for (size_t i = 0; i + 1 < data->Bounds.size(); ++i) total *= data->Bounds[i].ElementCount;
  if (total > INT32_MAX) throw EVariantInvalidArgError(u"Invalid argument");
  const size_t n = static_cast<size_t>(total);
  if (data->ElemType == varByte) {
    OutOfMemoryAsError([&] { data->Bytes->resize(n, 0); });
    data->Bounds.back().ElementCount = static_cast<Integer>(count);
    return;
  }
  // The elements move into a new allocation: the new ones are made first, so a failure leaves the
  // array as it was.
  const size_t kept = std::min(n, data->ItemCount());
  Variant::TArrayData* resized = NewArray(data->ElemType, data->Bounds, n, kept);
  resized->Bounds.back().ElementCount = static_cast<Integer>(count);
  for (size_t i = 0; i < kept; ++i) new (resized->Items() + i) Variant(std::move(data->Items()[i]));
  Variant::TArrayData::Free(data);
  VariantAccess::SetArray(AV, resized);
}

void* VarArrayLock(Variant& AV) {
  Variant::TArrayData* data = VariantAccess::Array(AV);
  if (data->Packed) data = Unpack(AV);
  ++data->LockCount;
  if (data->ElemType == varByte) return data->Bytes ? data->Bytes->data() : nullptr;
  return data->Items();
}

void VarArrayUnlock(Variant& AV) {
  Variant::TArrayData* data = VariantAccess::Array(AV);
  if (data->LockCount == 0) throw EVariantUnexpectedError(u"Unexpected variant error");
  --data->LockCount;
}

void VarSetIntegerOverOther(Variant& AV, Integer AValue) {
  if (!VariantAccess::IsPlain(AV)) {
    AV = Variant(AValue);
    return;
  }
  VariantAccess::SetInteger(AV, AValue);
}

namespace {

/// The array of AV, a one-dimensional array of Variants, and the offset of AIndex in it; raises as
/// VarArrayVariantAt.
inline Variant::TArrayData* ArrayAt(Variant& AV, Int64 AIndex, size_t& AOffset) {
  if (AIndex < INT32_MIN || AIndex > INT32_MAX) BadIndex();
  if (AV.VarType() != (varArray | varVariant)) NotAnArray();
  Variant::TArrayData* data = VariantAccess::Array(AV);
  if (!data->Bounds.Single()) NotAnArray();
  const TVarArrayBound& bound = data->Bounds[0];
  const UInt64 offset = static_cast<UInt64>(AIndex - bound.LowBound);
  if (offset >= static_cast<UInt64>(bound.ElementCount)) BadIndex();
  AOffset = static_cast<size_t>(offset);
  return data;
}

/// VarArrayVariantAt for an index of any width.
inline Variant* VariantAt(Variant& AV, Int64 AIndex) {
  size_t offset = 0;
  Variant::TArrayData* data = ArrayAt(AV, AIndex, offset);
  if (data->Packed) data = Unpack(AV);
  return data->Items() + offset;
}

}  // namespace

Variant* VarArrayVariantAt(Variant& AV, Integer AIndex) { return VariantAt(AV, AIndex); }

Variant* VarArrayVariantPath(Variant& AV, std::span<const Int64> AIndexes) {
  Variant* p = &AV;
  for (Int64 index : AIndexes) p = VariantAt(*p, index);
  return p;
}

namespace {

/// Where AIndexes (at least one) lead from AV: the array Variant holding the element, its data and
/// the element's offset in it; or, when the last two steps are a row of a packed array of records
/// and a field of it, that array with the offset of the field's Integer and AField set. Every
/// other packed array on the way turns into Variants; raises as VarArrayVariantPath.
struct TReach {
  Variant* Owner;
  Variant::TArrayData* Data;
  size_t Offset;
  bool Field;
};

[[gnu::always_inline]] inline TReach Reach(Variant& AV, std::span<const Int64> AIndexes) {
  Variant* p = &AV;
  const size_t last = AIndexes.size() - 1;
  for (size_t i = 0;; ++i) {
    size_t offset = 0;
    Variant::TArrayData* data = ArrayAt(*p, AIndexes[i], offset);
    if (i == last) return {p, data, offset, false};
    if (data->Packed && data->Fields > 0 && i + 1 == last) {
      // The record's own bounds, as reaching into it checks them.
      const Int64 field = AIndexes[last];
      if (field < 0 || field >= data->Fields) BadIndex();
      return {p, data, offset * data->Fields + static_cast<size_t>(field), true};
    }
    if (data->Packed) data = Unpack(*p);
    p = data->Items() + offset;
  }
}

}  // namespace

namespace {

/// VarArrayPlacePath in general.
[[gnu::noinline]] TVarPlace PlaceOnPath(Variant& AV, std::span<const Int64> AIndexes) {
  if (AIndexes.empty()) return {&AV, nullptr};
  TReach r = Reach(AV, AIndexes);
  if (r.Field || (r.Data->Packed && r.Data->Fields == 0)) return {r.Owner, r.Data->Ints() + r.Offset};
  if (r.Data->Packed) r.Data = Unpack(*r.Owner);  // a record wanted in place
  return {r.Data->Items() + r.Offset, nullptr};
}

}  // namespace

TVarPlace VarArrayPlacePath(Variant& AV, std::span<const Int64> AIndexes) {
  // The shapes of the hot loops first, straight on: an Integer of a packed array (b[k]) and a
  // field of a record in a packed array of records (a[i].Key). An offset within the count is an
  // index within the Integer range, as bounds never leave it.
  const size_t n = AIndexes.size();
  if (n - 1 < 2 && AV.VarType() == (varArray | varVariant)) {
    Variant::TArrayData* data = VariantAccess::HeldArray(AV);
    const TVarArrayBound& bound = data->Bounds[0];
    const UInt64 offset = static_cast<UInt64>(AIndexes[0] - bound.LowBound);
    if (data->Packed && (data->Fields > 0) == (n == 2) && offset < static_cast<UInt64>(bound.ElementCount)) {
      if (n == 1) return {&AV, data->Ints() + offset};
      const UInt64 field = static_cast<UInt64>(AIndexes[1]);
      if (field < data->Fields) return {&AV, data->Ints() + offset * data->Fields + field};
    }
  }
  return PlaceOnPath(AV, AIndexes);
}

Variant VarArrayPathValue(Variant& AV, std::span<const Int64> AIndexes) {
  if (AIndexes.empty()) return AV;
  const TReach r = Reach(AV, AIndexes);
  if (r.Field) return Variant(r.Data->Ints()[r.Offset]);
  if (r.Data->Packed) return PackedElement(*r.Data, r.Offset);
  return r.Data->Items()[r.Offset];
}

void VarArrayPathPut(Variant& AV, std::span<const Int64> AIndexes, Variant AValue) {
  if (AIndexes.empty()) {
    AV = std::move(AValue);
    return;
  }
  TReach r = Reach(AV, AIndexes);
  if (r.Field) {
    TVarPlace{r.Owner, r.Data->Ints() + r.Offset}.Set(AValue);
    return;
  }
  if (r.Data->Packed) {
    if (PutPacked(*r.Data, r.Offset, AValue)) return;
    r.Data = Unpack(*r.Owner);
  }
  r.Data->Items()[r.Offset] = std::move(AValue);
}

void TVarPlace::SetOther(const Variant& AValue) const {
  // The packed array turns into Variants; the element is at the same offset of it.
  // A field of a packed record turns its whole array into Variants: the place is then the field of
  // the record at the same position.
  Variant::TArrayData* data = VariantAccess::Array(*Var);
  const size_t offset = static_cast<size_t>(Int - data->Ints());
  const size_t fields = data->Fields;
  Variant* element = Unpack(*Var)->Items() + (fields ? offset / fields : offset);
  if (fields) element = VariantAt(*element, static_cast<Int64>(offset % fields));
  *element = AValue;
}

namespace {

/// Whether a packed array ALow..ALow + ACount - 1 of elements of AFields Integers (0: one Integer)
/// can be held: a count of 0 or more, a high bound and an Integer count within the Integer range.
bool PackedSizeFits(Integer ALow, Integer ACount, Integer AFields) {
  return ACount >= 0 && Int64(ALow) + ACount - 1 <= INT32_MAX && Int64(ACount) * std::max(AFields, 1) <= INT32_MAX;
}

}  // namespace

Variant VarArrayCreateIntegers(Integer ALow, Integer ACount, Integer AFields) {
  if (AFields < 0 || AFields > kMaxPackedFields || !PackedSizeFits(ALow, ACount, AFields)) ArrayCreateError();
  Variant::TArrayData* data =
      OutOfMemoryAsError([&] { return Variant::TArrayData::NewPacked(ALow, ACount, static_cast<Byte>(AFields)); });
  std::fill_n(data->Ints(), data->IntCount(), 0);
  return VariantAccess::MakeArray(data);
}

bool VarArrayResizeIntegers(Variant& AV, Integer ACount, Integer AFields) {
  if (!(AV.VarType() & varArray)) return false;
  Variant::TArrayData* data = VariantAccess::Array(AV);
  if (!data->Packed || data->Fields != AFields || data->LockCount > 0) return false;
  const TVarArrayBound bound = data->Bounds[0];
  if (!PackedSizeFits(bound.LowBound, ACount, AFields)) return false;
  Variant::TArrayData* resized =
      OutOfMemoryAsError([&] { return Variant::TArrayData::NewPacked(bound.LowBound, ACount, data->Fields); });
  const size_t kept = std::min(resized->IntCount(), data->IntCount());
  std::copy_n(data->Ints(), kept, resized->Ints());
  std::fill_n(resized->Ints() + kept, resized->IntCount() - kept, 0);
  Variant::TArrayData::Free(data);
  VariantAccess::SetArray(AV, resized);
  return true;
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

void TCustomVariantType::CastTo(Variant& ADest, const Variant& ASource, TVarType AVarType) {
  CastError(ASource.VarType(), AVarType);
}

bool TCustomVariantType::LeftPromotion(const Variant&, TVarOp, TVarType&) { return false; }
bool TCustomVariantType::RightPromotion(const Variant&, TVarOp, TVarType&) { return false; }

bool TCustomVariantType::CompareOp(const Variant&, const Variant&, TVarOp) { InvalidVariantOp(); }

TCustomVariantType* FindCustomVariantType(TVarType AVarType) noexcept {
  if (!IsCustomCode(AVarType)) return nullptr;
  return gCustomTypes[AVarType - CMinVarType].load(std::memory_order_acquire);
}

}  // namespace vcl
