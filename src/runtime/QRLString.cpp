// QRLString: the platform's static toolkit of text operations.
#include "runtime/QRLString.h"

#include <algorithm>
#include <mutex>

#include "base/AnsiString.h"
#include "base/Classes.h"
#include "base/CodePages.h"
#include "base/Currency.h"
#include "base/Exceptions.h"
#include "base/IcuLibrary.h"
#include "base/Math.h"
#include "base/StrUtils.h"
#include "base/SysUtils.h"
#include "base/Variant.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLFormatSettings.h"
#include "runtime/QRLTypeCast.h"
#include "runtime/QvHashSet.h"
#include "runtime/QvListString.h"

namespace qrl {

using vcl::Integer;

// The underscore, &, # and @ are not in this set, so under srWord the text aa inside aa_b is no
// whole word: the character after it ends nothing.
const StringView QRLString::WordDelimiters =
    u".,:;!?-+*/=%$\u00A7~|\\'\"<>(){}[] \t\r\n";

const StringView QRLString::SpecialChars =
    u" \u201D#$%&\u2019()*+,-./:;<=>?@[\\]^_`{|!}~";

namespace {

// The length is turned into the signed Integer so that it compares correctly with lengths passed
// by callers, which may be negative.
inline Integer LenOf(StringView AS) noexcept { return static_cast<Integer>(AS.size()); }
inline bool Has(StringView AChars, Char AC) noexcept { return AChars.find(AC) != StringView::npos; }
inline bool IsWordDelimiter(Char AC) noexcept { return Has(QRLString::WordDelimiters, AC); }

// a + b + c in one allocation.
String Concat(StringView AA, StringView AB, StringView AC = StringView()) {
  String r;
  r.reserve(AA.size() + AB.size() + AC.size());
  r.append(AA).append(AB).append(AC);
  return r;
}

// The string-sort collators: Czech (the user's locale) and root (invariant), each at tertiary
// strength for the case-sensitive comparison and at secondary strength for the case-blind one.
// Punctuation is not ignorable (ICU's default), which is the string sort. Created on first use;
// ICU collators may be shared between threads for comparisons.
class TStringSortCollators {
 public:
  TStringSortCollators() : FIcu(vcl::Icu()) {
    FCzech[0] = Open("cs", UCOL_TERTIARY);
    FCzech[1] = Open("cs", UCOL_SECONDARY);
    FRoot[0] = Open("", UCOL_TERTIARY);
    FRoot[1] = Open("", UCOL_SECONDARY);
  }
  ~TStringSortCollators() {
    // A slot stays null when Open failed for it, so just the collators that were really opened are
    // closed.
    for (UCollator* c : {FCzech[0], FCzech[1], FRoot[0], FRoot[1]})
      if (c) FIcu.ucol_close(c);
  }
  // The object owns raw collator pointers; a copy would close the same ones a second time.
  TStringSortCollators(const TStringSortCollators&) = delete;
  TStringSortCollators& operator=(const TStringSortCollators&) = delete;

  // Index 0 is the tertiary and index 1 the secondary collator, so Get(false, true) yields
  // FRoot[1]. The result may be null, which Collate handles.
  const UCollator* Get(bool ALocale, bool AIgnoreCase) const {
    return ALocale ? FCzech[AIgnoreCase ? 1 : 0] : FRoot[AIgnoreCase ? 1 : 0];
  }
  const vcl::TIcuFunctions& Functions() const { return FIcu; }

 private:
  UCollator* Open(const char* ALocale, UColAttributeValue AStrength) {
    // ICU calls do nothing when the status passed in already holds an error, so it must start as
    // U_ZERO_ERROR.
    UErrorCode err = U_ZERO_ERROR;
    UCollator* c = FIcu.ucol_open(ALocale, &err);
    // U_FAILURE is false for warnings, so a collator that ICU opened by falling back to its
    // default rules is still accepted. After a real failure there is nothing to close.
    if (U_FAILURE(err)) return nullptr;
    FIcu.ucol_setStrength(c, AStrength);
    return c;
  }
  // This is a reference, not a copy: the function table has to outlive the collators, because the
  // destructor closes them through it.
  const vcl::TIcuFunctions& FIcu;
  UCollator* FCzech[2] = {nullptr, nullptr};
  UCollator* FRoot[2] = {nullptr, nullptr};
};

// Raises ELibraryNotLoaded when the Unicode library cannot be loaded.
const TStringSortCollators& Collators() {
  // The first caller builds the object while concurrent callers wait. If the constructor throws,
  // the static stays unbuilt and the next call tries again.
  static const TStringSortCollators collators;
  return collators;
}

Integer Collate(const vcl::TIcuFunctions& AIcu, const UCollator* AColl, StringView AA, StringView AB) {
  // Without a collator the order comes from vcl::CompareStr. Its result is reduced to its sign, so
  // callers get -1, 0 or 1 on both paths.
  if (!AColl) {
    const Integer r = vcl::CompareStr(AA, AB);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  // Explicit lengths are passed because a StringView need not end with a null; a U+0000 inside the
  // text therefore does not cut the comparison short.
  const UCollationResult r = AIcu.ucol_strcoll(AColl, reinterpret_cast<const UChar*>(AA.data()),
                                              static_cast<int32_t>(AA.size()),
                                              reinterpret_cast<const UChar*>(AB.data()),
                                              static_cast<int32_t>(AB.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// The scanning rules shared by Search and SearchReplace. Calls onHit(pos, qualifies) for each
// occurrence met (pos 0-based in text), and stops when onHit returns false.
template <class OnHit>
void Scan(StringView AText, StringView ASearchStr, TQRLSROptions AOptions, OnHit&& AOnHit) {
  // The empty search text must be turned away here: it would be found at every position with m =
  // 0, from would never advance and the loop would not end.
  if (ASearchStr.empty() || ASearchStr.size() > AText.size()) return;
  // Both strings are declared outside the if because hay and needle keep viewing them for the
  // whole scan.
  String upperText, upperSearch;
  StringView hay = AText, needle = ASearchStr;
  if (!AOptions.Contains(srCase)) {
    // AnsiUpperCase keeps the length, so positions in the upper-cased text are positions in text.
    upperText = vcl::AnsiUpperCase(AText);
    upperSearch = vcl::AnsiUpperCase(ASearchStr);
    hay = upperText;
    needle = upperSearch;
  }
  const bool word = AOptions.Contains(srWord);
  const size_t m = needle.size();
  size_t from = 0;  // where the rest of the text (after the previous occurrence) starts
  for (;;) {
    const size_t p = hay.find(needle, from);
    if (p == StringView::npos) return;
    bool qualifies = true;
    // Searching aa in "aa-xaa aa" meets position 0 (start of the text, then a hyphen: qualifies),
    // position 4 (x before it: does not) and position 7 (a space before it, then the end:
    // qualifies).
    if (word) {
      // An occurrence at the start of the rest counts as standing at a word start.
      const bool leftOk = p == from || IsWordDelimiter(AText[p - 1]);
      // The end test comes first so that AText[p + m] is read only while it lies inside the text.
      const bool rightOk = p + m == AText.size() || IsWordDelimiter(AText[p + m]);
      qualifies = leftOk && rightOk;
    }
    if (!AOnHit(p, qualifies)) return;
    // The scan also steps over an occurrence that did not qualify, and the next one may then start
    // the rest. In "aaaa" the first aa fails because an a follows it, but the second, at position
    // 2, equals from and qualifies.
    from = p + m;
  }
}

}  // namespace

// ---- comparison and case ----

bool QRLString::Same(StringView AText1, StringView AText2, bool ACaseSensitive) {
  return ACaseSensitive ? AText1 == AText2 : vcl::SameText(AText1, AText2);
}

Integer QRLString::CompareStrWithStringSort(StringView S1, StringView S2, bool AUseLocale) {
  const TStringSortCollators& c = Collators();
  return Collate(c.Functions(), c.Get(AUseLocale, false), S1, S2);
}

Integer QRLString::CompareTextWithStringSort(StringView S1, StringView S2, bool AUseLocale) {
  // Case weighs only at the tertiary level: a difference at the secondary level decides; otherwise
  // the texts are compared again with their case folded, so that width and similar variants count.
  const TStringSortCollators& c = Collators();
  const Integer r = Collate(c.Functions(), c.Get(AUseLocale, true), S1, S2);
  if (r != 0) return r;
  // The lower-cased strings are temporaries that live until the end of this full expression, so
  // the views handed to Collate stay valid during the call. The tertiary collator is used here
  // because case has already been folded away.
  return Collate(c.Functions(), c.Get(AUseLocale, false), vcl::AnsiLowerCase(S1), vcl::AnsiLowerCase(S2));
}

String QRLString::AnsiUpperCase(StringView S) { return vcl::AnsiUpperCase(S); }

String QRLString::AnsiLowerCase(StringView S) { return vcl::AnsiLowerCase(S); }

String QRLString::UpperFirstCharacter(StringView AText) {
  String r(AText);
  // In ASCII a small letter lies 32 above its capital, so a (97) becomes A (65). Accented letters
  // fail the range test and stay as they are.
  if (!r.empty() && r[0] >= u'a' && r[0] <= u'z') r[0] = static_cast<Char>(r[0] - 32);
  return r;
}

// ---- positions and pieces ----

Integer QRLString::Pos(StringView SubStr, StringView Str) { return vcl::Pos(SubStr, Str); }

Integer QRLString::PosEx(StringView SubStr, StringView S, Integer Offset) {
  return vcl::Pos(SubStr, S, Offset);
}

Integer QRLString::PosAtR(StringView SubStr, StringView Str) {
  // rfind reports the end of the text for an empty SubStr, which would come out as a position, so
  // that case is answered first. For aa in "aaa" the result is 2, the later of the two overlapping
  // occurrences.
  if (SubStr.empty()) return 0;
  const size_t p = Str.rfind(SubStr);
  return p == StringView::npos ? 0 : static_cast<Integer>(p) + 1;
}

Integer QRLString::CharPos(StringView Chars, StringView Str) {
  const size_t p = Str.find_first_of(Chars);
  return p == StringView::npos ? 0 : static_cast<Integer>(p) + 1;
}

Integer QRLString::CharPosR(StringView Chars, StringView Str) {
  const size_t p = Str.find_last_of(Chars);
  return p == StringView::npos ? 0 : static_cast<Integer>(p) + 1;
}

Integer QRLString::CharPosInv(StringView Chars, StringView Str) {
  // With empty Charss no character can be a member, so a text that is not empty gives 1.
  for (size_t i = 0; i < Str.size(); ++i)
    if (!Has(Chars, Str[i])) return static_cast<Integer>(i) + 1;
  return 0;
}

Integer QRLString::CharPosInvR(StringView Chars, StringView Str) {
  // The counter runs one past the character it tests. That makes it the 1-based position directly
  // and lets the unsigned loop stop at 0 without wrapping.
  for (size_t i = Str.size(); i > 0; --i)
    if (!Has(Chars, Str[i - 1])) return static_cast<Integer>(i);
  return 0;
}

Integer QRLString::CharCount(Char ACh, StringView AStr) {
  return static_cast<Integer>(std::count(AStr.begin(), AStr.end(), ACh));
}

String QRLString::Left(StringView AText, Integer ALen) { return vcl::LeftStr(AText, ALen); }

String QRLString::Right(StringView AText, Integer ALen) { return vcl::RightStr(AText, ALen); }

String QRLString::Rest(StringView Str, Integer Pos) { return vcl::Copy(Str, Pos); }

String QRLString::GetDelimitedSubstr(StringView AStr, StringView ALeftDelimiter,
                                     StringView ARightDelimiter, bool AAlowOpenEnd) {
  const Integer l = vcl::Pos(ALeftDelimiter, AStr);
  if (l == 0) return String();
  // The right delimiter is looked for only in the rest, so one standing before the left delimiter
  // is ignored. For "a]b[c]d" with [ and ], l is 4, the rest is "c]d", r is 2 and the result is
  // "c".
  const StringView rest = AStr.substr(static_cast<size_t>(l - 1) + ALeftDelimiter.size());
  const Integer r = vcl::Pos(ARightDelimiter, rest);
  if (r > 0) return String(rest.substr(0, static_cast<size_t>(r - 1)));
  return AAlowOpenEnd ? String(rest) : String();
}

// ---- blank tests and character classes ----

bool QRLString::IsBlank(StringView Str) {
  // An empty text is blank too, since all_of holds for an empty range. Other control characters
  // count as blank here but not in IsBlankEx; the no-break space U+00A0 is blank in neither.
  return std::all_of(Str.begin(), Str.end(), [](Char AC) { return AC <= u' '; });
}

bool QRLString::IsBlankEx(StringView Str) {
  return std::all_of(Str.begin(), Str.end(),
                     [](Char AC) { return AC == u'\r' || AC == u'\n' || AC == u'\t' || AC == u' '; });
}

bool QRLString::IsNumeric(StringView Str) {
  return std::all_of(Str.begin(), Str.end(), [](Char AC) { return AC >= u'0' && AC <= u'9'; });
}

bool QRLString::IsInteger(StringView Str) {
  if (Str.empty()) return false;
  // The length test keeps a lone sign from being cut to an empty text, which IsNumeric would
  // accept. Only the form is checked, not the range, so a number too large for Integer passes.
  if (Str.size() >= 2 && (Str[0] == u'+' || Str[0] == u'-')) return IsNumeric(Str.substr(1));
  return IsNumeric(Str);
}

bool QRLString::IsHexString(StringView AStr) {
  const String lower = vcl::AnsiLowerCase(AStr);
  return std::all_of(lower.begin(), lower.end(),
                     [](Char AC) { return (AC >= u'0' && AC <= u'9') || (AC >= u'a' && AC <= u'f'); });
}

bool QRLString::IsWideHexString(StringView AStr) {
  // The length test also keeps AStr[i + 3] in range below. "41004200" passes, "4101" fails on its
  // last digit, and an empty text passes.
  if (AStr.size() % 4 != 0 || !IsHexString(AStr)) return false;
  for (size_t i = 0; i < AStr.size(); i += 4)
    if (AStr[i + 2] != u'0' || AStr[i + 3] != u'0') return false;
  return true;
}

bool QRLString::ValidateThruPattern(StringView AText, const TQvCharPattern& APattern) {
  // The range test has to come first, because std::bitset::test throws std::out_of_range for an
  // index of 256 or more.
  return std::all_of(AText.begin(), AText.end(), [&](Char AC) { return AC < 256 && APattern.test(AC); });
}

Integer QRLString::DigitCount(StringView AStr) {
  return static_cast<Integer>(std::count_if(AStr.begin(), AStr.end(), vcl::CharIsDigit));
}

Integer QRLString::CapsLetterCount(StringView AStr) {
  return static_cast<Integer>(std::count_if(AStr.begin(), AStr.end(), vcl::CharIsUpper));
}

Integer QRLString::LowLetterCount(StringView AStr) {
  return static_cast<Integer>(std::count_if(AStr.begin(), AStr.end(), vcl::CharIsLower));
}

Integer QRLString::SpecCharCount(StringView AStr) {
  return static_cast<Integer>(
      std::count_if(AStr.begin(), AStr.end(), [](Char AC) { return Has(SpecialChars, AC); }));
}

// ---- trimming, padding and shaping ----

String QRLString::Trim(StringView Str, StringView Chars) { return TrimL(TrimR(Str, Chars), Chars); }

String QRLString::TrimL(StringView Str, StringView Chars) {
  size_t i = 0;
  while (i < Str.size() && Has(Chars, Str[i])) ++i;
  // When every character was trimmed, i equals the size; substr accepts that position and gives an
  // empty text.
  return String(Str.substr(i));
}

String QRLString::TrimR(StringView Str, StringView Chars) {
  size_t n = Str.size();
  while (n > 0 && Has(Chars, Str[n - 1])) --n;
  return String(Str.substr(0, n));
}

String QRLString::PadL(StringView Str, Integer Len, Char Ch) {
  // The difference is positive in this branch, so the cast to size_t cannot wrap. The filler
  // string lives until Concat has copied it.
  if (LenOf(Str) < Len) return Concat(String(static_cast<size_t>(Len - LenOf(Str)), Ch), Str);
  return Left(Str, Len);
}

String QRLString::PadR(StringView Str, Integer Len, Char Ch) {
  if (LenOf(Str) < Len) return Concat(Str, String(static_cast<size_t>(Len - LenOf(Str)), Ch));
  return Left(Str, Len);
}

String QRLString::PadC(StringView Str, Integer Len, Char Ch) {
  if (Len <= 0) return String();  // the centred cut of no characters, whatever the length
  const Integer l = LenOf(Str);
  if (l < Len) {
    // The division rounds down, so an odd gap leaves one place for the extra filler below. "ab" in
    // 5 gets h = 1, reaches 4 characters and then one more on the right.
    const size_t h = static_cast<size_t>((Len - l) / 2);
    String r(h, Ch);
    r.append(Str);
    r.append(h, Ch);
    if (LenOf(r) < Len) r.push_back(Ch);
    return r;
  }
  // The cut starts after half of the surplus: "abcdef" to 3 characters starts at position (6 - 3)
  // / 2 + 1 = 2 and gives "bcd".
  return vcl::Copy(Str, (l - Len) / 2 + 1, Len);
}

String QRLString::Replicate(Char Ch, Integer Len) { return vcl::StringOfChar(Ch, Len); }

String QRLString::StringOfChar(Char Ch, Integer Count) { return vcl::StringOfChar(Ch, Count); }

String QRLString::DupeString(StringView AText, Integer ACount) { return vcl::DupeString(AText, ACount); }

String QRLString::LineBreak() { return u"\r\n"; }

String QRLString::LineBreak(Integer ACount) { return vcl::DupeString(u"\r\n", ACount); }

String QRLString::FillChar(StringView AStr, Integer AIndex, Integer ACount, Char AChar) {
  VCL_ASSERT(AIndex >= 1);
  if (AIndex > LenOf(AStr)) return String(AStr);
  const size_t start = static_cast<size_t>(AIndex - 1);
  // The check above guarantees that start is below the size, so the subtraction cannot wrap. For
  // "abcdef" with AIndex 5 and ACount 10, start is 4 and count is cut to 2, giving "abcd" and two
  // fillers.
  const size_t count = std::min(static_cast<size_t>(std::max(ACount, 0)), AStr.size() - start);
  String r(AStr);
  std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(start), count, AChar);
  return r;
}

String QRLString::StripNonAlphaNumeric(StringView Str) {
  String r;
  for (Char c : Str) {
    if (c == 0) break;
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) r.push_back(c);
  }
  return r;
}

String QRLString::RemoveDuplicateCharacters(StringView Str, StringView Chars) {
  String r(Str);
  for (Char c : Chars) {
    // One pass replaces pairs that do not overlap, so longer runs need several: five equal
    // characters shrink to three, two and one. The loop runs only while the exact pair exists, and
    // each pass shortens the text, so it ends. For c = a, "aaxaA" becomes "axa", while "xaA" has
    // no exact pair and stays.
    const String pair(2, c);
    while (r.find(pair) != String::npos) r = SearchReplace(r, pair, StringView(&c, 1), {srAll});
  }
  return r;
}

String QRLString::SortChars(StringView AString) {
  vcl::TStringList list;
  list.SetCapacity(LenOf(AString));
  // Every UTF-16 code unit becomes an item of its own, so that the list's ordering can be applied
  // to single characters.
  for (size_t i = 0; i < AString.size(); ++i) list.Add(AString.substr(i, 1));
  list.Sort();
  String r;
  r.reserve(AString.size());
  for (Integer i = 0; i < list.Count(); ++i) r.append(list.Strings(i));
  return r;
}

String QRLString::EnsureNoPrefix(StringView APrefix, StringView AText) {
  // The match is made by the library, not by comparing lengths here; the min keeps substr from
  // throwing if the prefix is longer than the text.
  if (vcl::AnsiStartsText(APrefix, AText)) return String(AText.substr(std::min(APrefix.size(), AText.size())));
  return String(AText);
}

String QRLString::EnsureNoSuffix(StringView ASuffix, StringView AText) {
  // The min keeps the subtraction from wrapping below zero if the suffix is longer than the text.
  if (vcl::EndsText(ASuffix, AText)) return String(AText.substr(0, AText.size() - std::min(ASuffix.size(), AText.size())));
  return String(AText);
}

String QRLString::RemovePrefix(StringView APrefix, StringView AText) {
  // Only the text is upper-cased: the prefix CZ is removed from "cz12", but the prefix cz is not.
  // The size test runs first so that the piece compared has the full length of the prefix.
  if (APrefix.size() <= AText.size() && vcl::UpperCase(AText.substr(0, APrefix.size())) == APrefix)
    return String(AText.substr(APrefix.size()));
  return String(AText);
}

String QRLString::RemoveSufix(StringView ASufix, StringView AText) {
  if (ASufix.size() <= AText.size() &&
      vcl::UpperCase(AText.substr(AText.size() - ASufix.size())) == ASufix)
    return String(AText.substr(0, AText.size() - ASufix.size()));
  return String(AText);
}

String QRLString::AddSuffix(StringView ASuffix, StringView AText) {
  if (vcl::EndsStr(ASuffix, AText)) return String(AText);
  return Concat(AText, ASuffix);
}

// ---- quoting and encoding of characters ----

String QRLString::QuotedStr(StringView AValue) { return Concat(u"'", AValue, u"'"); }

String QRLString::DoubleQuotedStr(StringView AValue) { return Concat(u"\"", AValue, u"\""); }

String QRLString::QuotedStrIfNeed(StringView AValue) {
  // A single apostrophe is both the first and the last character, so without the length test it
  // would pass as already quoted.
  if (AValue.size() >= 2 && AValue.front() == u'\'' && AValue.back() == u'\'') return String(AValue);
  return QuotedStr(AValue);
}

String QRLString::DeQuotedStr(StringView AValue) {
  // The length test keeps size - 2 from wrapping for a lone apostrophe. Two apostrophes give an
  // empty text, and doubled ones inside are left doubled.
  if (AValue.size() >= 2 && AValue.front() == u'\'' && AValue.back() == u'\'')
    return String(AValue.substr(1, AValue.size() - 2));
  return String(AValue);
}

String QRLString::SysQuotedStrWhenContainsChars(StringView AStr, StringView AChars) {
  if (CharPos(AChars, AStr) > 0) return vcl::QuotedStr(AStr);
  return String(AStr);
}

String QRLString::EncodeNotAsciiAsHex(StringView AString, StringView AHexPrefix) {
  String r;
  r.reserve(AString.size());
  for (Char c : AString) {
    // With the prefix #, the character U+010D becomes "#010D". A character outside the basic plane
    // is two code units in UTF-16 and gives two such groups.
    if (c >= 128) {
      r.append(AHexPrefix);
      r.append(vcl::IntToHex(static_cast<Integer>(c), 4));
    } else {
      r.push_back(c);
    }
  }
  return r;
}

// ---- search, replace, split and join ----

Integer QRLString::Search(StringView Str, StringView SearchStr, TQRLSROptions Options,
                          Integer FirstSearchChar) {
  const size_t start = FirstSearchChar < 1 ? 0 : static_cast<size_t>(FirstSearchChar - 1);
  // substr throws for a start beyond the end, so this is caught before the call below.
  if (start >= Str.size()) return 0;
  Integer result = 0;
  // Scan sees only the part from start on. Its positions count from there, and its first character
  // counts as a word start whatever precedes it in Str: aa in "xaa" from position 2 gives 1, even
  // with srWord. Returning true moves on past an occurrence that failed the word test.
  Scan(Str.substr(start), SearchStr, Options, [&](size_t AP, bool AQualifies) {
    if (!AQualifies) return true;
    result = static_cast<Integer>(AP) + 1;
    return false;
  });
  return result;
}

String QRLString::SearchReplace(StringView Str, StringView SearchStr, StringView ReplaceStr,
                                TQRLSROptions Options, Integer& ACount) {
  ACount = 0;
  String r;
  size_t copied = 0;  // the text before this position is in r
  const bool all = Options.Contains(srAll);
  Scan(Str, SearchStr, Options, [&](size_t AP, bool AQualifies) {
    if (AQualifies) {
      if (r.empty()) r.reserve(Str.size());
      // This copies the gap since the last replacement, including occurrences that did not
      // qualify, because copied did not move for them. For aa to b as whole words in "aa-xaa aa",
      // the second replacement first appends "-xaa ".
      r.append(Str.substr(copied, AP - copied));
      r.append(ReplaceStr);
      copied = AP + SearchStr.size();
      ++ACount;
    }
    // Without srAll this ends the scan after the first occurrence met, whether it was replaced or
    // not.
    return all;
  });
  if (ACount == 0) return String(Str);
  r.append(Str.substr(copied));
  return r;
}

String QRLString::SearchReplace(StringView Str, StringView SearchStr, StringView ReplaceStr,
                                TQRLSROptions Options) {
  Integer count = 0;
  return SearchReplace(Str, SearchStr, ReplaceStr, Options, count);
}

String QRLString::TrapStr(String& Str, Char Separator) {
  const size_t p = Str.find(Separator);
  // Without a separator the whole text is handed over and Str is left empty, so a caller can loop
  // until Str is empty.
  if (p == String::npos) return std::exchange(Str, String());
  // The field must be copied out before the erase below removes it from Str.
  String field = Str.substr(0, p);
  Str.erase(0, p + 1);
  return field;
}

String QRLString::TrapStrTrim(String& Str, Char Separator) { return Trim(TrapStr(Str, Separator), u" \t"); }

void QRLString::TrapStrToStrings(StringView AStr, Char ASeparator, vcl::TStrings& AList) {
  AList.Clear();
  const size_t n = AStr.size();
  size_t p = 0;
  // For 'a;;b' p goes 0, 2, 3 and gives a, an empty field and b. For 'a;' p reaches n after the
  // first field and the loop ends without an empty one. When no separator is left, q is n and p
  // passes the end.
  while (p < n) {
    size_t q = AStr.find(ASeparator, p);
    if (q == StringView::npos) q = n;
    AList.Add(AStr.substr(p, q - p));
    p = q + 1;
  }
}

void QRLString::Split(StringView AText, StringView ADelimiter, vcl::TStrings* AList) {
  VCL_ASSERT(AList != nullptr);
  AList->Clear();
  const size_t n = AText.size(), d = ADelimiter.size();
  size_t i = 0;
  // An empty delimiter would be found at i each time without moving i, so the loop is skipped and
  // the whole text is added below.
  if (d > 0) {
    for (size_t p = AText.find(ADelimiter); p != StringView::npos; p = AText.find(ADelimiter, i)) {
      AList->Add(AText.substr(i, p - i));
      i = p + d;
    }
  }
  // i is the start of the piece after the last delimiter; it equals n when the text ends with a
  // delimiter, and then nothing is added.
  if (i < n) AList->Add(AText.substr(i));
}

vcl::IPtr<IQvListString> QRLString::Split(StringView AText, StringView ADelimiter) {
  vcl::IPtr<IQvListString> r = vcl::New<TQvListString>();
  const size_t n = AText.size(), d = ADelimiter.size();
  size_t i = 0;
  if (d > 0) {
    for (size_t p = AText.find(ADelimiter); p != StringView::npos; p = AText.find(ADelimiter, i)) {
      r->Add(String(AText.substr(i, p - i)));
      i = p + d;
    }
  }
  // For "a, b, " with a comma and a space as delimiter, i ends at 6, which is n, so the list holds
  // just a and b.
  if (i < n) r->Add(String(AText.substr(i)));
  return r;
}

String QRLString::Join(const vcl::IPtr<IQvList<String>>& AList, StringView ADelimiter, bool AAddApostrophe) {
  String r;
  if (!AList) return r;
  bool blank = true;
  for (const String& item : *AList) {
    if (!blank) r.append(ADelimiter);
    const size_t start = r.size();
    if (AAddApostrophe) r.push_back(u'\'');
    r.append(item);
    if (AAddApostrophe) r.push_back(u'\'');
    // Everything before start is known to be blank, so testing the new part is enough. With
    // AAddApostrophe the first item already ends the blank state, since the apostrophe lies above
    // U+0020; later empty items then still get a delimiter.
    if (blank) blank = IsBlank(StringView(r).substr(start));
  }
  return r;
}

String QRLString::Join(const vcl::IPtr<IQvHashSet<String>>& AList, StringView ADelimiter,
                       const std::function<String(String)>& AModifyValue) {
  String r;
  if (!AList) return r;
  // This records that an item was passed, not that text was written: an empty item followed by a
  // gives the delimiter and then a, where the other two Join forms give only a.
  bool written = false;
  const vcl::IPtr<IEnumerator<String>> e = AList->GetEnumerator();
  while (e->MoveNext()) {
    if (written) r.append(ADelimiter);
    // An empty std::function tests false, so the item is then appended unchanged.
    r.append(AModifyValue ? AModifyValue(e->GetCurrent()) : e->GetCurrent());
    written = true;
  }
  return r;
}

String QRLString::Join(const vcl::TStrings* AList, StringView ADelimiter) {
  String r;
  if (!AList) return r;
  bool blank = true;  // IsBlank(r), kept as the text grows
  const Integer n = AList->Count();
  for (Integer i = 0; i < n; ++i) {
    const String item = AList->Strings(i);
    if (!blank) r.append(ADelimiter);
    r.append(item);
    // The text so far was blank, so the joined text stays blank exactly when this item is.
    if (blank) blank = IsBlank(item);
  }
  return r;
}

// ---- conversions ----

String QRLString::IntToStr(Integer Value) { return vcl::IntToStr(Value); }
String QRLString::IntToStr(vcl::Int64 Value) { return vcl::IntToStr(Value); }
Integer QRLString::StrToInt(StringView S) { return vcl::StrToInt(S); }
vcl::Int64 QRLString::StrToInt64(StringView S) { return vcl::StrToInt64(S); }
Integer QRLString::StrToIntDef(StringView S, Integer Default) { return vcl::StrToIntDef(S, Default); }
vcl::Int64 QRLString::StrToInt64Def(StringView S, vcl::Int64 Default) { return vcl::StrToInt64Def(S, Default); }
bool QRLString::TryStrToInt(StringView S, Integer& Value) { return vcl::TryStrToInt(S, Value); }
bool QRLString::StrToBool(StringView S) { return vcl::StrToBool(S); }

String QRLString::VarToStr(const vcl::Variant& V) { return vcl::VarToStr(V); }

String QRLString::CurrToStr(const vcl::Currency& Value) {
  return vcl::CurrToStr(Value, QRLFormatSettings::New());
}

vcl::Currency QRLString::StrToCurr(StringView S) { return vcl::StrToCurr(S, QRLFormatSettings::New()); }

vcl::Currency QRLString::StrToCurrDef(StringView S, const vcl::Currency& Default) {
  return vcl::StrToCurrDef(S, Default, QRLFormatSettings::New());
}

// A negative length is raised to 0 first, because cast to size_t it would become a huge size.
void QRLString::SetLength(String& S, Integer NewLength) { S.resize(static_cast<size_t>(std::max(NewLength, 0))); }

void QRLString::SetLength(vcl::AnsiString& S, Integer NewLength) {
  S.bytes.resize(static_cast<size_t>(std::max(NewLength, 0)));
}

vcl::Cardinal QRLString::StrLen(const char* Str) {
  if (!Str) return 0;
  return static_cast<vcl::Cardinal>(std::char_traits<char>::length(Str));
}

vcl::Cardinal QRLString::StrLen(const char16_t* Str) {
  if (!Str) return 0;
  return static_cast<vcl::Cardinal>(std::char_traits<char16_t>::length(Str));
}

Integer QRLString::ByteLength(StringView AText) { return LenOf(AText) * 2; }

Integer QRLString::ByteLength(const std::string& AText) { return static_cast<Integer>(AText.size()); }

vcl::TBytes QRLString::BytesOf(StringView AString) {
  vcl::TBytes r(AString.size() * 2);
  for (size_t i = 0; i < AString.size(); ++i) {
    // The low byte is written first by arithmetic, so the result does not depend on the machine's
    // byte order: U+010D gives 0D 01.
    r[2 * i] = static_cast<uint8_t>(AString[i] & 0xFF);
    r[2 * i + 1] = static_cast<uint8_t>(AString[i] >> 8);
  }
  return r;
}

String QRLString::StringOf(const vcl::TBytes& ABytes) {
  String r;
  // The extra place is for the U+FFFD that an odd last byte adds.
  r.reserve(ABytes.size() / 2 + 1);
  // Testing i + 1 rather than size - 1 avoids wrapping for an empty array. The bytes 0D 01 41 give
  // U+010D here, and the single 41 is left to the line after the loop.
  for (size_t i = 0; i + 1 < ABytes.size(); i += 2)
    r.push_back(static_cast<Char>(ABytes[i] | (ABytes[i + 1] << 8)));
  if (ABytes.size() % 2 != 0) r.push_back(u'\uFFFD');
  return r;
}

String QRLString::UnicodeStringOf(const vcl::TBytes& ABytes) { return StringOf(ABytes); }

vcl::TBytes QRLString::AnsiBytesOf(const vcl::AnsiString& AString) {
  return vcl::TBytes(AString.bytes.begin(), AString.bytes.end());
}

vcl::AnsiString QRLString::AnsiStringOf(const vcl::TBytes& ABytes) {
  // The bytes are decoded to UTF-16 first and then encoded again, so this is a conversion, unlike
  // AnsiBytesOf, which copies the bytes unchanged.
  return QRLTypeCast::StringToAnsiString(vcl::TEncoding::Shared(vcl::kSystemAnsiCodePage).GetString(ABytes));
}

TQvAnsiString QRLString::QvAnsiStringOf(const vcl::TBytes& ABytes) {
  return QRLTypeCast::StringToQvAnsiString(QRLEncoding::GetAnsiEncoding().GetString(ABytes));
}

String QRLString::Random(Integer Len) {
  String r;
  if (Len <= 0) return r;
  r.reserve(static_cast<size_t>(Len));
  for (Integer i = 0; i < Len; ++i) {
    const Integer v = vcl::Random(36);
    // The value is taken as 0 to 35: 0 to 9 map to the digits, 10 to A and 35 to Z.
    r.push_back(static_cast<Char>(v < 10 ? u'0' + v : u'A' + v - 10));
  }
  return r;
}

}  // namespace qrl
