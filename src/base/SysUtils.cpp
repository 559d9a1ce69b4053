// The class library's basic string, integer and Boolean routines.
#include "base/SysUtils.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <charconv>
#include <system_error>

#include "base/Exceptions.h"
#include "base/FormatSettings.h"
#include "base/IcuLibrary.h"
#include "base/Utf.h"

namespace vcl {

namespace {

// Clamps a 1-based Index/Count pair to a 0-based [start, start + len) range inside a text of n units.
// Returns false when the range is empty.
bool ClampRange(size_t AN, Integer Index, Integer Count, size_t& AStart, size_t& ALen) noexcept {
  if (Count <= 0) return false;
  const int64_t first = Index < 1 ? 0 : static_cast<int64_t>(Index) - 1;
  if (first >= static_cast<int64_t>(AN)) return false;
  AStart = static_cast<size_t>(first);
  ALen = std::min(static_cast<size_t>(Count), AN - AStart);
  return true;
}

inline bool IsAsciiLower(Char AC) noexcept { return AC >= u'a' && AC <= u'z'; }
inline bool IsAsciiUpper(Char AC) noexcept { return AC >= u'A' && AC <= u'Z'; }

// Maps S code unit by code unit with ICU's simple case mapping; a surrogate pair is mapped as one
// code point. A mapping that would change the number of code units is not applied.
template <bool Upper>
String MapCase(StringView S) {
  String r(S);
  const size_t n = r.size();
  const TIcuFunctions* icu = nullptr;  // loaded at the first character beyond ASCII
  for (size_t i = 0; i < n; ++i) {
    const Char c = r[i];
    if (c < 0x80) {
      if (Upper ? IsAsciiLower(c) : IsAsciiUpper(c)) r[i] = static_cast<Char>(c ^ 0x20);
      continue;
    }
    if (!icu) icu = &Icu();
    if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(r[i + 1])) {
      const UChar32 cp = U16_GET_SUPPLEMENTARY(c, r[i + 1]);
      const UChar32 m = Upper ? icu->u_toupper(cp) : icu->u_tolower(cp);
      if (m > 0xFFFF) {
        r[i] = U16_LEAD(m);
        r[i + 1] = U16_TRAIL(m);
      }
      ++i;
      continue;
    }
    if (U16_IS_SURROGATE(c)) continue;
    const UChar32 m = Upper ? icu->u_toupper(c) : icu->u_tolower(c);
    if (m <= 0xFFFF) r[i] = static_cast<Char>(m);
  }
  return r;
}

// The Czech collators: one at tertiary strength (case counts) and one at secondary strength (only
// letters and accents count). Created on first use; ICU collators may be used from several threads
// at once for comparisons. When ICU has no collation data, both stay null and the comparisons fall
// back to ordinal order.
class TCzechCollators {
 public:
  TCzechCollators() : FIcu(Icu()) {
    UErrorCode err = U_ZERO_ERROR;
    UCollator* tertiary = FIcu.ucol_open("cs", &err);
    if (U_FAILURE(err)) return;
    FIcu.ucol_setStrength(tertiary, UCOL_TERTIARY);
    err = U_ZERO_ERROR;
    UCollator* secondary = FIcu.ucol_open("cs", &err);
    if (U_FAILURE(err)) {
      FIcu.ucol_close(tertiary);
      return;
    }
    FIcu.ucol_setStrength(secondary, UCOL_SECONDARY);
    FTertiary = tertiary;
    FSecondary = secondary;
  }
  ~TCzechCollators() {
    if (FTertiary) FIcu.ucol_close(FTertiary);
    if (FSecondary) FIcu.ucol_close(FSecondary);
  }
  TCzechCollators(const TCzechCollators&) = delete;
  TCzechCollators& operator=(const TCzechCollators&) = delete;

  const UCollator* Tertiary() const noexcept { return FTertiary; }
  const UCollator* Secondary() const noexcept { return FSecondary; }
  const TIcuFunctions& Functions() const noexcept { return FIcu; }

 private:
  const TIcuFunctions& FIcu;
  UCollator* FTertiary = nullptr;
  UCollator* FSecondary = nullptr;
};

// Raises ELibraryNotLoaded when the Unicode library cannot be loaded.
const TCzechCollators& CzechCollators() {
  static const TCzechCollators collators;
  return collators;
}

Integer Sign(int64_t AV) noexcept { return AV < 0 ? -1 : (AV > 0 ? 1 : 0); }

Integer Collate(const TIcuFunctions& AIcu, const UCollator* AColl, StringView AA, StringView AB) noexcept {
  if (!AColl) return Sign(CompareStr(AA, AB));
  const UCollationResult r = AIcu.ucol_strcoll(AColl, AA.data(), static_cast<int32_t>(AA.size()), AB.data(),
                                          static_cast<int32_t>(AB.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// Hyphen and apostrophe: in Windows' word sort they weigh only when the texts are otherwise equal.
inline bool IsWordSortSpecial(Char AC) noexcept { return AC == u'-' || AC == u'\''; }

String WithoutWordSortSpecials(StringView AS) {
  String r;
  r.reserve(AS.size());
  for (Char c : AS)
    if (!IsWordSortSpecial(c)) r.push_back(c);
  return r;
}

Integer WordSortCompare(const TIcuFunctions& AIcu, const UCollator* AColl, StringView AA, StringView AB) {
  const bool special = std::any_of(AA.begin(), AA.end(), IsWordSortSpecial) ||
                       std::any_of(AB.begin(), AB.end(), IsWordSortSpecial);
  if (special) {
    const Integer r = Collate(AIcu, AColl, WithoutWordSortSpecials(AA), WithoutWordSortSpecials(AB));
    if (r != 0) return r;
  }
  return Collate(AIcu, AColl, AA, AB);
}

// Printable ASCII (" " to "~") under the Czech collation, without the Unicode library: each
// character's primary weight as the Czech collator orders them (punctuation and symbols, digits,
// letters; "ch" is one letter between "h" and "i"), and its tertiary weight (upper case after lower
// case; the four spellings of "ch" in the order ch, cH, Ch, CH). For such texts no other weights
// differ, so comparing these sequences gives the collator's answer; most texts the platform sorts
// (class, key and file names) are of this kind. The weights were read from the collator, and the
// tests compare the two on every pair of characters and on many words.
constexpr uint8_t kAsciiPrimary[95] = {
    1,  7,  11, 23, 33, 24, 22, 10, 12, 13, 19, 27, 4,  3,  9,  20,  //  !"#$%&'()*+,-./
    34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 6,  5,  28, 29, 30, 8,   // 0123456789:;<=>?
    18, 44, 45, 46, 47, 48, 49, 50, 51, 53, 54, 55, 56, 57, 58, 59,  // @ABCDEFGHIJKLMNO
    60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 14, 21, 15, 26, 2,   // PQRSTUVWXYZ[\]^_
    25, 44, 45, 46, 47, 48, 49, 50, 51, 53, 54, 55, 56, 57, 58, 59,  // `abcdefghijklmno
    60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 16, 31, 17, 32,      // pqrstuvwxyz{|}~
};
constexpr uint8_t kChPrimary = 52;

bool IsPrintableAscii(StringView AS) noexcept {
  return std::all_of(AS.begin(), AS.end(), [](Char AC) { return AC >= 0x20 && AC <= 0x7E; });
}

// The collation elements of a printable ASCII text, one per character or "ch"; the word sort's
// special characters are skipped when asked (the text is then read as if they were removed).
class TAsciiCollationElements {
 public:
  TAsciiCollationElements(StringView AS, bool ASkipSpecials) noexcept : FText(AS), FSkip(ASkipSpecials) {}

  bool Next(uint8_t& APrimary, uint8_t& ATertiary) noexcept {
    SkipSpecials(FPos);
    if (FPos >= FText.size()) return false;
    const Char c = FText[FPos++];
    if (c == u'c' || c == u'C') {
      size_t next = FPos;
      SkipSpecials(next);
      if (next < FText.size() && (FText[next] == u'h' || FText[next] == u'H')) {
        APrimary = kChPrimary;
        ATertiary = static_cast<uint8_t>((c == u'C' ? 2 : 0) + (FText[next] == u'H' ? 1 : 0));
        FPos = next + 1;
        return true;
      }
    }
    APrimary = kAsciiPrimary[c - 0x20];
    ATertiary = IsAsciiUpper(c) ? 1 : 0;
    return true;
  }

 private:
  void SkipSpecials(size_t& APos) const noexcept {
    if (FSkip)
      while (APos < FText.size() && (FText[APos] == u'-' || FText[APos] == u'\'')) ++APos;
  }

  StringView FText;
  bool FSkip;
  size_t FPos = 0;
};

// The Czech collator's comparison of two printable ASCII texts at secondary strength (which for
// them is the primary one) or at tertiary strength.
Integer CollateAscii(StringView AA, StringView AB, bool ATertiary, bool ASkipSpecials) noexcept {
  Integer byTertiary = 0;  // the first tertiary difference, for equal primaries
  TAsciiCollationElements ea(AA, ASkipSpecials), eb(AB, ASkipSpecials);
  for (;;) {
    uint8_t pa = 0, ta = 0, pb = 0, tb = 0;
    const bool moreA = ea.Next(pa, ta), moreB = eb.Next(pb, tb);
    if (!moreA || !moreB) {
      if (moreA != moreB) return moreA ? 1 : -1;
      return ATertiary ? byTertiary : 0;
    }
    if (pa != pb) return pa < pb ? -1 : 1;
    if (byTertiary == 0 && ta != tb) byTertiary = ta < tb ? -1 : 1;
  }
}

// WordSortCompare for two printable ASCII texts.
Integer AsciiWordSortCompare(StringView AA, StringView AB, bool ATertiary) noexcept {
  const bool special = std::any_of(AA.begin(), AA.end(), IsWordSortSpecial) ||
                       std::any_of(AB.begin(), AB.end(), IsWordSortSpecial);
  if (special) {
    const Integer r = CollateAscii(AA, AB, ATertiary, true);
    if (r != 0) return r;
  }
  return CollateAscii(AA, AB, ATertiary, false);
}

// ---- Val --------------------------------------------------------------------------------------

// Reads S by the class library's Val rules. Decimal magnitudes may reach posLimit (negLimit after a
// "-"), hexadecimal ones hexLimit. Returns false for bad syntax, a forbidden "-" or too large a value.
bool ValScan(StringView S, UInt64 APosLimit, UInt64 ANegLimit, UInt64 AHexLimit, bool AAllowMinus,
             bool& ANegative, UInt64& AMagnitude) noexcept {
  const size_t n = S.size();
  size_t i = 0;
  while (i < n && S[i] == u' ') ++i;
  ANegative = false;
  if (i < n && (S[i] == u'+' || S[i] == u'-')) {
    ANegative = S[i] == u'-';
    ++i;
  }
  if (ANegative && !AAllowMinus) return false;
  bool hex = false;
  if (i < n) {
    if (S[i] == u'$' || S[i] == u'x' || S[i] == u'X') {
      hex = true;
      ++i;
    } else if (S[i] == u'0' && i + 1 < n && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
      hex = true;
      i += 2;
    }
  }
  if (i == n) return false;  // no digits
  const UInt64 limit = hex ? AHexLimit : (ANegative ? ANegLimit : APosLimit);
  const unsigned base = hex ? 16 : 10;
  UInt64 v = 0;
  for (; i < n; ++i) {
    const Char c = S[i];
    unsigned d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (hex && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else if (hex && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else
      return false;
    if (v > (limit - d) / base) return false;  // v * base + d > limit
    v = v * base + d;
  }
  AMagnitude = v;
  return true;
}

[[noreturn]] void RaiseInvalidInteger(StringView S) {
  String msg;
  msg.reserve(S.size() + 32);
  msg += u'\'';
  msg += S;
  msg += u"' is not a valid integer value";
  throw EConvertError(std::move(msg));
}

template <class TChars>
String Widen(const TChars* AFirst, const TChars* ALast) {
  return String(AFirst, ALast);
}

template <class T>
String DecimalText(T AValue) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, AValue);
  return Widen(buf, res.ptr);
}

String HexText(UInt64 AValue, Integer Digits) {
  Char buf[16];
  int k = 16;
  do {
    buf[--k] = u"0123456789ABCDEF"[AValue & 15];
    AValue >>= 4;
  } while (AValue != 0);
  const size_t len = static_cast<size_t>(16 - k);
  String r;
  if (Digits > 0 && static_cast<size_t>(Digits) > len) r.assign(static_cast<size_t>(Digits) - len, u'0');
  r.append(buf + k, len);
  return r;
}

// Recognises a number as the class library's float reading does: spaces, sign, digits with at most
// one decimal separator (at least one digit), an optional exponent, spaces. nonZero tells whether
// its value is not 0. A value too large for a double is not a number; one too small reads as 0.
bool ScanNumber(StringView S, Char ADecimalSeparator, bool& ANonZero) {
  const size_t n = S.size();
  size_t i = 0;
  while (i < n && S[i] == u' ') ++i;
  std::string ascii;  // the number in the form std::from_chars reads
  if (i < n && (S[i] == u'+' || S[i] == u'-')) {
    if (S[i] == u'-') ascii.push_back('-');
    ++i;
  }
  bool digits = false, nonZeroDigit = false, separator = false;
  for (; i < n; ++i) {
    const Char c = S[i];
    if (c >= u'0' && c <= u'9') {
      digits = true;
      nonZeroDigit |= c != u'0';
      ascii.push_back(static_cast<char>(c));
    } else if (c == ADecimalSeparator && !separator) {
      separator = true;
      ascii.push_back('.');
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < n && (S[i] == u'e' || S[i] == u'E')) {
    ascii.push_back('e');
    ++i;
    if (i < n && (S[i] == u'+' || S[i] == u'-')) ascii.push_back(static_cast<char>(S[i++]));
    const size_t expStart = i;
    for (; i < n && S[i] >= u'0' && S[i] <= u'9'; ++i) ascii.push_back(static_cast<char>(S[i]));
    if (i == expStart) return false;
  }
  while (i < n && S[i] == u' ') ++i;
  if (i != n) return false;
  if (!nonZeroDigit) {
    ANonZero = false;
    return true;
  }
  double value = 0;
  const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double. The magnitude's decimal order tells which: the number
    // of integral digits (from the first non-zero digit) plus the exponent.
    const size_t e = ascii.find('e');
    const std::string_view mant(ascii.data(), e == std::string::npos ? ascii.size() : e);
    long long exponent = 0;
    if (e != std::string::npos) {
      const char* p = ascii.data() + e + 1;
      const bool negExp = *p == '-';
      if (*p == '+' || *p == '-') ++p;
      if (std::from_chars(p, ascii.data() + ascii.size(), exponent).ec != std::errc()) exponent = 1LL << 40;
      if (negExp) exponent = -exponent;
    }
    const size_t dot = mant.find('.');
    const long long intDigits = static_cast<long long>(dot == std::string_view::npos ? mant.size() : dot) -
                                static_cast<long long>(mant.find_first_of("123456789"));
    if (intDigits + exponent > 0) return false;  // overflow: not a number
    ANonZero = false;                              // underflow reads as 0
    return true;
  }
  ANonZero = value != 0;
  return true;
}

}  // namespace

// ---- Length, pieces and positions --------------------------------------------------------------

String Copy(StringView S, Integer Index, Integer Count) {
  size_t start, len;
  if (!ClampRange(S.size(), Index, Count, start, len)) return String();
  return String(S.substr(start, len));
}

String Copy(StringView S, Integer Index) {
  const size_t start = Index < 1 ? 0 : static_cast<size_t>(Index) - 1;
  if (start >= S.size()) return String();
  return String(S.substr(start));
}

void Delete(String& S, Integer Index, Integer Count) {
  if (Index < 1) return;
  size_t start, len;
  if (!ClampRange(S.size(), Index, Count, start, len)) return;
  S.erase(start, len);
}

void Insert(StringView Source, String& S, Integer Index) {
  size_t at = Index < 1 ? 0 : static_cast<size_t>(Index) - 1;
  if (at > S.size()) at = S.size();
  S.insert(at, Source);
}

Integer Pos(StringView SubStr, StringView S) noexcept {
  if (SubStr.empty()) return 0;
  const size_t p = S.find(SubStr);
  return p == StringView::npos ? 0 : static_cast<Integer>(p + 1);
}

Integer Pos(StringView SubStr, StringView S, Integer Offset) noexcept {
  if (SubStr.empty() || Offset < 1 || static_cast<size_t>(Offset) > S.size()) return 0;
  const size_t p = S.find(SubStr, static_cast<size_t>(Offset) - 1);
  return p == StringView::npos ? 0 : static_cast<Integer>(p + 1);
}

String StringOfChar(Char Ch, Integer Count) {
  return Count <= 0 ? String() : String(static_cast<size_t>(Count), Ch);
}

// ---- Trimming and case -------------------------------------------------------------------------

String Trim(StringView S) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  return String(S.substr(b, e - b));
}

String TrimLeft(StringView S) {
  size_t b = 0;
  while (b < S.size() && S[b] <= u' ') ++b;
  return String(S.substr(b));
}

String TrimRight(StringView S) {
  size_t e = S.size();
  while (e > 0 && S[e - 1] <= u' ') --e;
  return String(S.substr(0, e));
}

String UpperCase(StringView S) {
  String r(S);
  for (Char& c : r)
    if (IsAsciiLower(c)) c = static_cast<Char>(c - 32);
  return r;
}

String LowerCase(StringView S) {
  String r(S);
  for (Char& c : r)
    if (IsAsciiUpper(c)) c = static_cast<Char>(c + 32);
  return r;
}

String AnsiUpperCase(StringView S) { return MapCase<true>(S); }
String AnsiLowerCase(StringView S) { return MapCase<false>(S); }

// ---- Comparison --------------------------------------------------------------------------------

Integer CompareStr(StringView S1, StringView S2) noexcept {
  const size_t n = std::min(S1.size(), S2.size());
  for (size_t i = 0; i < n; ++i)
    if (S1[i] != S2[i]) return static_cast<Integer>(S1[i]) - static_cast<Integer>(S2[i]);
  return static_cast<Integer>(static_cast<int64_t>(S1.size()) - static_cast<int64_t>(S2.size()));
}

Integer CompareText(StringView S1, StringView S2) noexcept {
  const size_t n = std::min(S1.size(), S2.size());
  for (size_t i = 0; i < n; ++i) {
    Integer c1 = S1[i], c2 = S2[i];
    if (c1 == c2) continue;
    if (c1 >= u'a' && c1 <= u'z') c1 -= 32;
    if (c2 >= u'a' && c2 <= u'z') c2 -= 32;
    if (c1 != c2) return c1 - c2;
  }
  return static_cast<Integer>(static_cast<int64_t>(S1.size()) - static_cast<int64_t>(S2.size()));
}

bool SameText(StringView S1, StringView S2) noexcept {
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

Integer AnsiCompareStr(StringView S1, StringView S2) {
  if (IsPrintableAscii(S1) && IsPrintableAscii(S2)) return AsciiWordSortCompare(S1, S2, true);
  const TCzechCollators& c = CzechCollators();
  return WordSortCompare(c.Functions(), c.Tertiary(), S1, S2);
}

Integer AnsiCompareText(StringView S1, StringView S2) {
  // Printable ASCII texts differ at most in case beyond the secondary level, which this ignores.
  if (IsPrintableAscii(S1) && IsPrintableAscii(S2)) return AsciiWordSortCompare(S1, S2, false);
  const TCzechCollators& c = CzechCollators();
  if (!c.Secondary()) return Sign(CompareStr(AnsiLowerCase(S1), AnsiLowerCase(S2)));
  // Case weighs only at the tertiary level, so a difference at the secondary level decides
  // without folding. Otherwise the texts differ at most in case, width and similar variants:
  // fold the case and let the tertiary level judge the rest.
  const Integer r = WordSortCompare(c.Functions(), c.Secondary(), S1, S2);
  if (r != 0) return r;
  return WordSortCompare(c.Functions(), c.Tertiary(), AnsiLowerCase(S1), AnsiLowerCase(S2));
}

bool AnsiSameText(StringView S1, StringView S2) { return AnsiCompareText(S1, S2) == 0; }

// ---- Quoting, replacing, delimiters, line breaks -----------------------------------------------

String AnsiQuotedStr(StringView S, Char Quote) {
  String r;
  r.reserve(S.size() + 2);
  r.push_back(Quote);
  for (Char c : S) {
    r.push_back(c);
    if (c == Quote) r.push_back(Quote);
  }
  r.push_back(Quote);
  return r;
}

String QuotedStr(StringView S) { return AnsiQuotedStr(S, u'\''); }

String AnsiDequotedStr(StringView S, Char Quote) {
  const size_t n = S.size();
  if (n < 2 || S[0] != Quote) return String(S);
  String r;
  r.reserve(n - 2);
  size_t i = 1;
  bool closed = false;
  while (i < n) {
    if (S[i] == Quote) {
      if (i + 1 < n && S[i + 1] == Quote) {
        r.push_back(Quote);
        i += 2;
        continue;
      }
      closed = true;
      break;
    }
    r.push_back(S[i++]);
  }
  // An unclosed quote dequotes only when the text ends with the quote character (the class library
  // reads "'ab''" as ab'); any other unclosed text is returned as it is.
  if (!closed && S[n - 1] != Quote) return String(S);
  return r;
}

String StringReplace(StringView S, StringView OldPattern, StringView NewPattern, TReplaceFlags Flags) {
  if (OldPattern.empty() || OldPattern.size() > S.size()) return String(S);
  String upperS, upperOld;
  StringView hay = S, needle = OldPattern;
  if (Flags & rfIgnoreCase) {
    // AnsiUpperCase keeps the length, so positions in the upper-cased text are positions in S.
    upperS = AnsiUpperCase(S);
    upperOld = AnsiUpperCase(OldPattern);
    hay = upperS;
    needle = upperOld;
  }
  size_t p = hay.find(needle);
  if (p == StringView::npos) return String(S);
  String r;
  r.reserve(S.size());
  size_t from = 0;
  while (p != StringView::npos) {
    r.append(S.substr(from, p - from));
    r.append(NewPattern);
    from = p + needle.size();
    if (!(Flags & rfReplaceAll)) break;
    p = hay.find(needle, from);
  }
  r.append(S.substr(from));
  return r;
}

bool IsDelimiter(StringView Delimiters, StringView S, Integer Index) noexcept {
  if (Index < 1 || static_cast<size_t>(Index) > S.size()) return false;
  return Delimiters.find(S[static_cast<size_t>(Index) - 1]) != StringView::npos;
}

Integer LastDelimiter(StringView Delimiters, StringView S) noexcept {
  for (size_t i = S.size(); i > 0; --i)
    if (Delimiters.find(S[i - 1]) != StringView::npos) return static_cast<Integer>(i);
  return 0;
}

String AdjustLineBreaks(StringView S, TTextLineBreakStyle Style) {
  String r;
  r.reserve(S.size() + S.size() / 16);
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = S[i];
    if (c != u'\r' && c != u'\n') {
      r.push_back(c);
      continue;
    }
    // CR LF and LF CR are one break each.
    const Char other = c == u'\r' ? u'\n' : u'\r';
    if (i + 1 < n && S[i + 1] == other) ++i;
    if (Style == tlbsCRLF) r.push_back(u'\r');
    r.push_back(u'\n');
  }
  return r;
}

// ---- UTF-8 -------------------------------------------------------------------------------------

std::string UTF8Encode(StringView S) { return StringToUtf8(S); }
String UTF8Decode(std::string_view S) { return Utf8ToString(S); }
String UTF8ToString(std::string_view S) { return Utf8ToString(S); }

// ---- Integers ----------------------------------------------------------------------------------

String IntToStr(Integer Value) { return DecimalText(Value); }
String IntToStr(Int64 Value) { return DecimalText(Value); }
String UIntToStr(Cardinal Value) { return DecimalText(Value); }
String UIntToStr(UInt64 Value) { return DecimalText(Value); }

String IntToHex(Integer Value, Integer Digits) { return HexText(static_cast<uint32_t>(Value), Digits); }
String IntToHex(Int64 Value, Integer Digits) { return HexText(static_cast<UInt64>(Value), Digits); }
String IntToHex(Cardinal Value, Integer Digits) { return HexText(Value, Digits); }
String IntToHex(UInt64 Value, Integer Digits) { return HexText(Value, Digits); }

bool TryStrToInt(StringView S, Integer& Value) noexcept {
  bool neg;
  UInt64 mag;
  if (!ValScan(S, 0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull, true, neg, mag)) return false;
  uint32_t bits = static_cast<uint32_t>(mag);
  if (neg) bits = 0u - bits;
  Value = static_cast<Integer>(bits);
  return true;
}

bool TryStrToInt64(StringView S, Int64& Value) noexcept {
  bool neg;
  UInt64 mag;
  if (!ValScan(S, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, ~0ull, true, neg, mag)) return false;
  if (neg) mag = 0ull - mag;
  Value = static_cast<Int64>(mag);
  return true;
}

bool TryStrToUInt(StringView S, Cardinal& Value) noexcept {
  bool neg;
  UInt64 mag;
  if (!ValScan(S, 0xFFFFFFFFull, 0, 0xFFFFFFFFull, false, neg, mag)) return false;
  Value = static_cast<Cardinal>(mag);
  return true;
}

bool TryStrToUInt64(StringView S, UInt64& Value) noexcept {
  bool neg;
  UInt64 mag;
  if (!ValScan(S, ~0ull, 0, ~0ull, false, neg, mag)) return false;
  Value = mag;
  return true;
}

Integer StrToInt(StringView S) {
  Integer v;
  if (!TryStrToInt(S, v)) RaiseInvalidInteger(S);
  return v;
}

Int64 StrToInt64(StringView S) {
  Int64 v;
  if (!TryStrToInt64(S, v)) RaiseInvalidInteger(S);
  return v;
}

Cardinal StrToUInt(StringView S) {
  Cardinal v;
  if (!TryStrToUInt(S, v)) RaiseInvalidInteger(S);
  return v;
}

UInt64 StrToUInt64(StringView S) {
  UInt64 v;
  if (!TryStrToUInt64(S, v)) RaiseInvalidInteger(S);
  return v;
}

Integer StrToIntDef(StringView S, Integer Default) noexcept {
  TryStrToInt(S, Default);
  return Default;
}

Int64 StrToInt64Def(StringView S, Int64 Default) noexcept {
  TryStrToInt64(S, Default);
  return Default;
}

Cardinal StrToUIntDef(StringView S, Cardinal Default) noexcept {
  TryStrToUInt(S, Default);
  return Default;
}

UInt64 StrToUInt64Def(StringView S, UInt64 Default) noexcept {
  TryStrToUInt64(S, Default);
  return Default;
}

// ---- Booleans ----------------------------------------------------------------------------------

String BoolToStr(Boolean B, Boolean UseBoolStrs) {
  if (UseBoolStrs) return B ? String(u"True") : String(u"False");
  return B ? String(u"-1") : String(u"0");
}

bool TryStrToBool(StringView S, Boolean& Value) noexcept {
  try {
    bool nonZero = false;
    if (ScanNumber(S, FormatSettings().DecimalSeparator, nonZero)) {
      Value = nonZero;
      return true;
    }
  } catch (...) {
    return false;  // out of memory for a small buffer: treat as unreadable
  }
  if (SameText(S, u"True")) {
    Value = true;
    return true;
  }
  if (SameText(S, u"False")) {
    Value = false;
    return true;
  }
  return false;
}

Boolean StrToBool(StringView S) {
  Boolean v;
  if (!TryStrToBool(S, v)) {
    String msg;
    msg += u'\'';
    msg += S;
    msg += u"' is not a valid boolean value";
    throw EConvertError(std::move(msg));
  }
  return v;
}

// ---- Character classes -------------------------------------------------------------------------

// ASCII is answered here; other characters ask the Unicode library, and without it only ASCII
// counts (these may not raise).
namespace {

int8_t CharType(Char C) noexcept {
  if (C < 0x80) {
    if (C >= u'0' && C <= u'9') return U_DECIMAL_DIGIT_NUMBER;
    if (C >= u'A' && C <= u'Z') return U_UPPERCASE_LETTER;
    if (C >= u'a' && C <= u'z') return U_LOWERCASE_LETTER;
    return U_UNASSIGNED;  // none of the three classes asked for
  }
  const TIcuFunctions* icu = IcuOrNull();
  return icu ? icu->u_charType(C) : static_cast<int8_t>(U_UNASSIGNED);
}

}  // namespace

bool CharIsDigit(Char C) noexcept { return CharType(C) == U_DECIMAL_DIGIT_NUMBER; }
bool CharIsUpper(Char C) noexcept { return CharType(C) == U_UPPERCASE_LETTER; }
bool CharIsLower(Char C) noexcept { return CharType(C) == U_LOWERCASE_LETTER; }

}  // namespace vcl
