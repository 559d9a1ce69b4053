// Core-library text helpers and object-identifier text.
#include "core/CFxString.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "base/Variant.h"
#include "core/CoreTexts.h"
#include "os/Paths.h"
#include "runtime/QALJclUtils.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLFile.h"
#include "runtime/QRLPlatform.h"
#include "runtime/QRLString.h"
#include "runtime/QRLToken.h"

namespace core {

using qrl::QRLString;
using qrl::QRLToken;
using vcl::Char;
using vcl::Int64;
using vcl::Integer;
using vcl::String;
using vcl::StringView;

namespace {

constexpr Char kDelim = os::Paths::PathDelim;
constexpr StringView kCrLf = u"\r\n";

bool IsXmlBanned(Char AC) {
  if (AC < 0x20) return AC != u'\t' && AC != u'\n' && AC != u'\r';
  return AC == 0x81 || AC == 0x83 || AC == 0x88 || AC == 0x90 || AC == 0x98;
}

// Both sides of the search in AnsiSearchTokensInText pass through here, so case and accents cannot
// make them differ.
String Plain(StringView AText) { return qrl::QRLEncoding::RemoveDiacritics(vcl::AnsiLowerCase(AText)); }

}  // namespace

// ---- CFxString ----

Integer CFxString::AnsiCompareStrWithStringSort(StringView S1, StringView S2, bool AUseLocale) {
  return QRLString::CompareStrWithStringSort(S1, S2, AUseLocale);
}

Integer CFxString::AnsiCompareTextWithStringSort(StringView S1, StringView S2, bool AUseLocale) {
  return QRLString::CompareTextWithStringSort(S1, S2, AUseLocale);
}

bool CFxString::AnsiSame(StringView AStr1, StringView AStr2) {
  return qrl::QALJclUtils::StrCompare(AStr1, AStr2, false) == 0;
}

bool CFxString::IsBlank(StringView AStr) { return QRLString::IsBlank(AStr); }

String CFxString::Upper(StringView AText) { return qrl::QALJclUtils::StrUpper(AText); }

String CFxString::Lower(StringView AText) { return vcl::AnsiLowerCase(AText); }

String CFxString::Append(String& ATo, StringView AWhat, StringView ADelimiter) {
  // AppendStr builds the whole new text before ATo is overwritten, so AWhat may be a view into ATo
  // itself.
  ATo = AppendStr(ATo, AWhat, ADelimiter, false);
  return ATo;
}

String CFxString::Prepend(String& ATo, StringView AWhat, StringView ADelimiter) {
  ATo = AppendStr(AWhat, ATo, ADelimiter, false);
  return ATo;
}

String CFxString::AppendLines(String& ATo, StringView AWhat) { return Append(ATo, AWhat, kCrLf); }

String CFxString::PrependLines(String& ATo, StringView AWhat) { return Prepend(ATo, AWhat, kCrLf); }

String CFxString::IndentLines(StringView AWhat, StringView AIndentStr) {
  vcl::TStringList lines;
  lines.SetText(AWhat);
  String result;
  // A line break at the very end of AWhat opens no further line, so "a\r\n" and "a" give the same
  // result.
  for (Integer i = 0; i < lines.Count(); ++i) {
    result += AIndentStr;
    result += lines.Strings(i);
    result += kCrLf;
  }
  return result;
}

String CFxString::ExcludeChars(StringView AText, StringView AChars, StringView AReplacement) {
  String result;
  result.reserve(AText.size());
  for (Char c : AText) {
    if (AChars.find(c) != StringView::npos)
      result += AReplacement;
    else
      result += c;
  }
  return result;
}

String CFxString::RemoveXmlBannedChars(StringView AText) {
  String result;
  result.reserve(AText.size());
  for (Char c : AText)
    if (!IsXmlBanned(c)) result += c;
  return result;
}

String CFxString::GetBefore(StringView AText, StringView ASeparators) {
  String result(AText);
  // Each pass cuts what the pass before left, so the order of the separators does not matter: in
  // "a;b=c", "=" leaves "a;b" and ";" then leaves "a".
  for (Char separator : ASeparators) result = qrl::QALJclUtils::StrBefore(StringView(&separator, 1), result);
  return result;
}

Integer CFxString::PosRight(StringView ASubStr, StringView AStr) {
  // An empty ASubStr must be turned away first, since rfind would report it at the end of AStr and
  // give Length + 1 instead of 0.
  if (ASubStr.empty() || AStr.empty()) return 0;
  const size_t at = AStr.rfind(ASubStr);
  return at == StringView::npos ? 0 : static_cast<Integer>(at) + 1;
}

void CFxString::TokensToList(StringView AStr, StringView ASeparators, vcl::TStrings* AList, bool AClear) {
  VCL_ASSERT(AList != nullptr);
  QRLToken::TokenToStringsX(AStr, ASeparators, *AList, AClear);
}

bool CFxString::AnsiSearchTokensInText(StringView ASearching, StringView ASearched) {
  const String haystack = Plain(ASearched);
  String rest(ASearching);
  // GetToken shortens rest on every turn, and the loop ends at the first blank token, at once when
  // ASearching is blank. Tokens match as substrings in whatever order: "praz dum" also finds "dum
  // v praze".
  for (String token = Plain(QRLToken::GetToken(rest, u" ")); !QRLString::IsBlank(token);
       token = Plain(QRLToken::GetToken(rest, u" "))) {
    if (haystack.find(token) == String::npos) return false;
  }
  return true;
}

// ---- Texts ----

String AppendStr(StringView S1, StringView S2, StringView ASeparator, bool AWithSpace) {
  // Emptiness is tested by length, not by IsBlank, so a part holding a single blank still gets its
  // separator.
  if (S1.empty()) return String(S2);
  if (S2.empty()) return String(S1);
  String result(S1);
  result += ASeparator;
  if (AWithSpace) result += u' ';
  result += S2;
  return result;
}

String AppendStrComma(StringView S1, StringView S2) { return AppendStr(S1, S2, u",", true); }

Integer PosStr(StringView SubStr, StringView Str) { return QRLString::Pos(SubStr, Str); }

String RestStr(StringView Str, Integer Pos) { return QRLString::Rest(Str, Pos); }

Integer CharPos(StringView Chars, StringView Str) { return QRLString::CharPos(Chars, Str); }

Integer CharCount(Char ACh, StringView AStr) { return QRLString::CharCount(ACh, AStr); }

bool IsBlank(StringView Str) { return QRLString::IsBlank(Str); }

String TrimChars(StringView Str, StringView Chars) { return QRLString::Trim(Str, Chars); }

String TrimCharsR(StringView Str, StringView Chars) { return QRLString::TrimR(Str, Chars); }

String PadL(StringView Str, Integer Len, Char Ch) { return QRLString::PadL(Str, Len, Ch); }

String PadR(StringView Str, Integer Len, Char Ch) { return QRLString::PadR(Str, Len, Ch); }

String LeftStr(StringView Str, Integer Count) { return QRLString::Left(Str, Count); }

String RightStr(StringView Str, Integer Count) { return QRLString::Right(Str, Count); }

String GetToken(String& AStr, StringView ASeparators) { return QRLToken::GetToken(AStr, ASeparators); }

String GetTokenR(String& Str, StringView Separators) { return QRLToken::GetTokenR(Str, Separators); }

void TokenToStrings(StringView Str, Char Separator, vcl::TStrings& List, bool IgnoreBlank) {
  QRLToken::TokenToStrings(Str, Separator, List, IgnoreBlank);
}

String NextField(StringView S, StringView ADelimiter, Integer& APos) {
  const Integer from = APos < 1 ? 1 : APos;
  const Integer length = static_cast<Integer>(S.size());
  // The search is skipped past the end of S and for an empty delimiter; 0 then makes the rest of S
  // the last field.
  const Integer at = from > length || ADelimiter.empty() ? 0 : vcl::Pos(ADelimiter, S, from);
  const Integer end = at > 0 ? at : length + 1;  // the field ends before `end`
  const String field = from > length ? String() : vcl::Trim(S.substr(from - 1, end - from));
  // With no delimiter left, APos ends beyond Length(S), which is how a loop over the fields can
  // tell it is done. An empty field alone does not mean the end.
  APos = end + static_cast<Integer>(ADelimiter.size());
  return field;
}

String TranslateChars(StringView AText, StringView AFrom, StringView ATo) {
  String result;
  result.reserve(AText.size());
  for (Char c : AText) {
    // The first match counts when AFrom repeats a character. With AFrom "abc" and ATo "xy", "cab"
    // becomes "xy": c has no partner and is dropped.
    const size_t i = AFrom.find(c);
    if (i == StringView::npos)
      result += c;
    else if (i < ATo.size())
      result += ATo[i];
  }
  return result;
}

// ---- Folders ----

String AddBackslash(StringView APath) {
  String result(APath);
  if (result.empty() || result.back() != kDelim) result += kDelim;
  return result;
}

String IncludeBackslash(StringView APath) { return AddBackslash(APath); }

String ExcludeBackslash(StringView APath) {
  // One delimiter at most is removed: "/a//" becomes "/a/", and the root "/" becomes empty.
  if (!APath.empty() && APath.back() == kDelim) APath.remove_suffix(1);
  return String(APath);
}

String NormalizeFolder(StringView AFolder) {
  String folder = vcl::Trim(AFolder);
  // A blank folder stays empty; AddBackslash would turn it into the root "/".
  return folder.empty() ? folder : AddBackslash(folder);
}

String JoinPath(std::span<const String> AParts) {
  String result;
  bool first = true;
  for (const String& part : AParts) {
    if (QRLString::IsBlank(part)) continue;
    // The flag, not the position in AParts, decides on the delimiter, so blank parts at the front
    // do not turn a relative path into one starting with "/".
    if (!first) result = AddBackslash(result);
    result += part;
    first = false;
  }
  return result;
}

String JoinPath(std::initializer_list<String> AParts) {
  return JoinPath(std::span<const String>(AParts.begin(), AParts.size()));
}

bool CreateTempFile(String& AFileName) { return qrl::QRLTempFunc::CreateTempFile(AFileName); }

// ---- Values ----

String BoolToStrAN(bool AValue) { return qrl::QRLBool::ToStr(AValue); }

bool StrToBoolAN(StringView AValue) { return qrl::QRLBool::ToBool(AValue); }

String BoolToStrTrueFalse(bool AValue) { return AValue ? u"True" : u"False"; }

bool StrToBoolTrueFalse(StringView AValue) { return vcl::AnsiUpperCase(AValue) == u"TRUE"; }

vcl::Variant IfThenVar(bool ACondition, const vcl::Variant& AThen, const vcl::Variant& AElse) {
  return ACondition ? AThen : AElse;
}

// ---- Object identifiers ----

namespace {

constexpr StringView kOIDAlphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr size_t kOIDLength = 10;

// Lower-case letters are not in the alphabet and give -1 too; OIDToInt adds that value in without
// rejecting the text.
Int64 DigitValue(Char AC) {
  const size_t at = kOIDAlphabet.find(AC);
  return at == StringView::npos ? -1 : static_cast<Int64>(at);
}

bool IsReservedSite(StringView ASite) { return ASite == u"~~" || ASite == u"##"; }

[[noreturn]] void RaiseCounterTooLarge(Int64 AValue, StringView ASite) {
  throw vcl::EConvertError(vcl::Format(SOIDCounterTooLarge, {AValue, String(ASite)}));
}

}  // namespace

String IntToOID(Int64 AValue, StringView ASite) {
  String digits;
  if (!IsReservedSite(ASite)) {
    // OIDToInt tells the two layouts apart by a leading "~" or "#", so an ordinary site must not
    // bring these characters into an OID.
    for (Char banned : {u'~', u'#'})
      if (ASite.find(banned) != StringView::npos)
        vcl::AssertFailed(u"Site constraints " + String(1, banned), __FILE__, __LINE__);
    // Dividing yields the lowest digit first, which is the order of this layout: 36 gives "0",
    // then "1", and zeros fill it to "01000000" before the site.
    for (Int64 v = AValue; v > 0; v /= 36) digits += kOIDAlphabet[static_cast<size_t>(v % 36)];
    // A site of ten or more characters leaves no room, so every counter above 0 is refused.
    const size_t room = ASite.size() < kOIDLength ? kOIDLength - ASite.size() : 0;
    if (digits.size() > room) RaiseCounterTooLarge(AValue, ASite);
    digits.append(room - digits.size(), u'0');
    return digits + String(ASite);
  }
  // Here each digit goes in front of the ones before, so the highest comes first: 37 gives "1",
  // then "11", padded to "000000011".
  for (Int64 v = AValue; v > 0; v /= 36) digits.insert(digits.begin(), kOIDAlphabet[static_cast<size_t>(v % 36)]);
  const size_t room = kOIDLength - 1;
  if (digits.size() > room) RaiseCounterTooLarge(AValue, ASite);
  digits.insert(0, room - digits.size(), u'0');
  return String(1, ASite[0]) + digits;
}

Int64 OIDToInt(StringView AOID) {
  if (AOID.empty()) return 0;
  Int64 result = 0;
  if (AOID[0] != u'~' && AOID[0] != u'#') {
    Int64 weight = 1;
    // The place weights start at 1 and grow by the factor 36: "01000000AB" gives 0 * 1 + 1 * 36 =
    // 36. Reading stops after eight characters, so a two-character site does not count.
    for (size_t i = 0; i < 8 && i < AOID.size(); ++i, weight *= 36) result += DigitValue(AOID[i]) * weight;
    return result;
  }
  // Characters 2 to 10, most significant first: character i weighs 36^(10 - i).
  for (size_t i = 1; i < kOIDLength; ++i) {
    // The shift runs even past the end of a short text, so missing digits count as 0 and the ones
    // read keep their place: "~00000001" gives 36, not 1.
    result *= 36;
    if (i < AOID.size()) result += DigitValue(AOID[i]);
  }
  return result;
}

bool IsEmptyOID(StringView AOID) {
  return AOID.size() != kOIDLength || AOID == u"0000000000" || vcl::Trim(AOID).empty();
}

bool IsSystemOID(StringView AOID) {
  // In the ordinary layout the eighth character is the highest digit, so "0" there means a counter
  // below 36^7 = 78364164096. A leading "~" or "#" marks the other layout, where that place holds
  // an inner digit.
  return AOID.size() >= 8 && AOID[7] == u'0' && AOID[0] != u'~' && AOID[0] != u'#';
}

}  // namespace core
