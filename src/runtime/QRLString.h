// QRLString: the platform's static toolkit of text operations.
//
// Every subsystem uses it: the statement import splits each line of a bank file into its fields with
// TrapStrToStrings and cleans values with SearchReplace, IsBlank and Same; the data layers, logs and
// parameters use its padding, trimming, searching, splitting and quoting. Texts are UTF-16 with
// 1-based positions; 0 means "not found". Each operation states its own case rule: plain comparisons
// ignore the case of the ASCII letters only, the Ansi forms use the locale's case mapping.
//
//   vcl::TStringList fields;
//   QRLString::TrapStrToStrings(u"1;2024-01-31;;x", u';', fields);   // "1" "2024-01-31" "" "x"
//   QRLString::SearchReplace(u"aa-xaa aa", u"aa", u"b", {srAll, srWord});  // "b-xaa b"
//
// The class has no state; every operation may be called from any thread (Random shares one
// process-wide generator behind a lock).
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "base/Interface.h"
#include "base/Types.h"

namespace qrl {
struct TQvAnsiString;
struct IQvListString;
template <class T>
struct IQvList;
template <class T>
struct IQvHashSet;
}

namespace vcl {
class Currency;
class TStrings;
class Variant;
struct AnsiString;
}

namespace qrl {

using vcl::Char;
using vcl::Integer;
using vcl::String;
using vcl::StringView;

/// Options of Search and SearchReplace.
enum TQRLSROption : uint8_t {
  srWord = 0,  ///< an occurrence counts only where it stands as a whole word
  srCase = 1,  ///< case-sensitive; otherwise both texts are compared in AnsiUpperCase
  srAll = 2,   ///< every occurrence; otherwise only the first one found is considered
};

/// A set of TQRLSROption (bit values 1, 2, 4).
class TQRLSROptions {
 public:
  constexpr TQRLSROptions() noexcept = default;
  constexpr TQRLSROptions(std::initializer_list<TQRLSROption> AOptions) noexcept {
    for (TQRLSROption o : AOptions) FBits = static_cast<uint8_t>(FBits | (1u << o));
  }
  constexpr bool Contains(TQRLSROption AO) const noexcept { return (FBits >> AO) & 1u; }
  constexpr uint8_t Bits() const noexcept { return FBits; }
  friend constexpr bool operator==(TQRLSROptions AA, TQRLSROptions AB) noexcept { return AA.FBits == AB.FBits; }

 private:
  uint8_t FBits = 0;
};

/// A set of 8-bit characters for ValidateThruPattern.
using TQvCharPattern = std::bitset<256>;

class QRLString {
 public:
  QRLString() = delete;

  /// The 31 characters that end a word for srWord: . , : ; ! ? - + * / = % $ § ~ | \ ' " < > ( ) { } [ ]
  /// space, tab, CR and LF.
  static const StringView WordDelimiters;
  /// The 33 characters SpecCharCount counts (space, the typographic closing quotes U+201D and
  /// U+2019, and ASCII punctuation except the plain double quote and apostrophe).
  static const StringView SpecialChars;

  // ---- comparison and case ----

  /// ACaseSensitive: ordinal equality; otherwise equality ignoring the case of A-Z only.
  static bool Same(StringView AText1, StringView AText2, bool ACaseSensitive);
  /// The locale's string sort (punctuation and spaces count as characters; case counts) under the
  /// Czech collation when AUseLocale, else the root (invariant) collation: -1, 0 or 1.
  static Integer CompareStrWithStringSort(StringView S1, StringView S2, bool AUseLocale);
  /// As CompareStrWithStringSort ignoring the case of letters (accents still count).
  static Integer CompareTextWithStringSort(StringView S1, StringView S2, bool AUseLocale);
  /// The locale's case mapping (one code unit for one code unit).
  static String AnsiUpperCase(StringView S);
  static String AnsiLowerCase(StringView S);
  /// The first character upper-cased (ASCII letters only), the rest unchanged.
  static String UpperFirstCharacter(StringView AText);

  // ---- positions and pieces ----

  /// First position of SubStr in Str; 0 when absent or SubStr is empty.
  static Integer Pos(StringView SubStr, StringView Str);
  /// As Pos from position Offset on; 0 when Offset < 1 or beyond the text.
  static Integer PosEx(StringView SubStr, StringView S, Integer Offset);
  /// Position of the last occurrence of SubStr (overlapping occurrences count); 0 when absent.
  static Integer PosAtR(StringView SubStr, StringView Str);
  /// Position of the first (last) character of Str that is one of Chars; 0 when none.
  static Integer CharPos(StringView Chars, StringView Str);
  static Integer CharPosR(StringView Chars, StringView Str);
  /// Position of the first (last) character of Str that is not one of Chars; 0 when none.
  static Integer CharPosInv(StringView Chars, StringView Str);
  static Integer CharPosInvR(StringView Chars, StringView Str);
  /// Number of occurrences of ACh.
  static Integer CharCount(Char ACh, StringView AStr);
  /// The first (last) ALen characters; the whole text when shorter; empty for ALen <= 0.
  static String Left(StringView AText, Integer ALen);
  static String Right(StringView AText, Integer ALen);
  /// Str from position Pos to its end (Pos < 1 counts as 1).
  static String Rest(StringView Str, Integer Pos);
  /// The text between the first ALeftDelimiter and the next ARightDelimiter after it. Empty when
  /// ALeftDelimiter is absent; when ARightDelimiter is absent, everything after the left one with
  /// AAlowOpenEnd, else empty.
  static String GetDelimitedSubstr(StringView AStr, StringView ALeftDelimiter,
                                   StringView ARightDelimiter, bool AAlowOpenEnd);

  // ---- blank tests and character classes ----

  /// True when no character is above U+0020.
  static bool IsBlank(StringView Str);
  /// True when every character is CR, LF, tab or space (also for an empty text).
  static bool IsBlankEx(StringView Str);
  /// True when every character is 0-9 (also for an empty text).
  static bool IsNumeric(StringView Str);
  /// An optional sign followed by at least one digit 0-9; False for "", "+", "-".
  static bool IsInteger(StringView Str);
  /// True when every character is 0-9, a-f or A-F (also for an empty text).
  static bool IsHexString(StringView AStr);
  /// IsHexString, a length divisible by 4 and "00" as the last two characters of every group of
  /// four (the hexadecimal form of UTF-16LE code units below 256).
  static bool IsWideHexString(StringView AStr);
  /// True when every character is below 256 and a member of APattern (also for an empty text).
  static bool ValidateThruPattern(StringView AText, const TQvCharPattern& APattern);
  /// Numbers of decimal digits (Nd), upper-case letters (Lu) and lower-case letters (Ll).
  static Integer DigitCount(StringView AStr);
  static Integer CapsLetterCount(StringView AStr);
  static Integer LowLetterCount(StringView AStr);
  /// Number of characters that are members of SpecialChars.
  static Integer SpecCharCount(StringView AStr);

  // ---- trimming, padding and shaping ----

  /// TrimL(TrimR(Str, Chars), Chars).
  static String Trim(StringView Str, StringView Chars);
  /// Str without its leading (trailing) characters that are members of Chars.
  static String TrimL(StringView Str, StringView Chars);
  static String TrimR(StringView Str, StringView Chars);
  /// Str padded with Ch on the left (right) to Len characters; a longer text keeps its first Len.
  static String PadL(StringView Str, Integer Len, Char Ch);
  static String PadR(StringView Str, Integer Len, Char Ch);
  /// Str centred in Len characters (the odd filler goes to the right); a longer text is cut to its
  /// middle Len characters.
  static String PadC(StringView Str, Integer Len, Char Ch);
  /// Len copies of Ch; empty for Len <= 0.
  static String Replicate(Char Ch, Integer Len);
  static String StringOfChar(Char Ch, Integer Count);
  /// ACount copies of AText.
  static String DupeString(StringView AText, Integer ACount);
  /// "\r\n", or ACount copies of it.
  static String LineBreak();
  static String LineBreak(Integer ACount);
  /// AStr with ACount characters from AIndex on replaced by AChar, cut at the end of the text (a
  /// negative count replaces nothing). AIndex beyond the end: AStr unchanged. Raises
  /// EAssertionFailed when AIndex < 1.
  static String FillChar(StringView AStr, Integer AIndex, Integer ACount, Char AChar);
  /// Only 0-9, A-Z and a-z, up to the first U+0000.
  static String StripNonAlphaNumeric(StringView Str);
  /// Every run of a repeated character of Chars collapsed to one, by repeated
  /// SearchReplace(cc, c, [srAll]) (so letters also collapse with their other case).
  static String RemoveDuplicateCharacters(StringView Str, StringView Chars);
  /// The characters sorted with the string list's case-insensitive locale order.
  static String SortChars(StringView AString);
  /// AText without APrefix (ASuffix) when it starts (ends) with it, ignoring case by the locale.
  static String EnsureNoPrefix(StringView APrefix, StringView AText);
  static String EnsureNoSuffix(StringView ASuffix, StringView AText);
  /// AText without its first (last) Length(APrefix) characters when they, ASCII-upper-cased, equal
  /// APrefix exactly; else AText. A prefix with lower-case letters therefore never matches.
  static String RemovePrefix(StringView APrefix, StringView AText);
  static String RemoveSufix(StringView ASufix, StringView AText);
  /// AText + ASuffix unless AText already ends with ASuffix (ordinal).
  static String AddSuffix(StringView ASuffix, StringView AText);

  // ---- quoting and encoding of characters ----

  /// "'" + AValue + "'"; apostrophes inside are not doubled.
  static String QuotedStr(StringView AValue);
  /// The double quote, AValue, the double quote; nothing escaped.
  static String DoubleQuotedStr(StringView AValue);
  /// AValue when it has two characters or more and starts and ends with "'"; else QuotedStr.
  static String QuotedStrIfNeed(StringView AValue);
  /// The text between the outer apostrophes of AValue when it has them; else AValue.
  static String DeQuotedStr(StringView AValue);
  /// The class library's QuotedStr (inner apostrophes doubled) when AStr holds any of AChars; else AStr.
  static String SysQuotedStrWhenContainsChars(StringView AStr, StringView AChars);
  /// Every character from U+0080 on written as AHexPrefix and four upper-case hexadecimal digits.
  static String EncodeNotAsciiAsHex(StringView AString, StringView AHexPrefix);

  // ---- search, replace, split and join ----

  /// Position (counted from FirstSearchChar) of the first occurrence of SearchStr in Str from
  /// position FirstSearchChar on that passes the srCase and srWord rules; 0 when none. srAll has no
  /// effect. FirstSearchChar < 1 counts as 1.
  static Integer Search(StringView Str, StringView SearchStr, TQRLSROptions Options, Integer FirstSearchChar);
  /// Str with occurrences of SearchStr replaced by ReplaceStr, scanning left to right; replaced text
  /// is never searched again. Without srAll only the first occurrence found is considered (when it
  /// fails the word test nothing is replaced). With srWord an occurrence counts when it is preceded
  /// by a word delimiter, stands at the start of the text or directly follows the previous
  /// occurrence, and is followed by a word delimiter or the end. ACount receives the number of
  /// replacements. An empty SearchStr replaces nothing. Linear in the length of Str.
  static String SearchReplace(StringView Str, StringView SearchStr, StringView ReplaceStr,
                              TQRLSROptions Options, Integer& ACount);
  static String SearchReplace(StringView Str, StringView SearchStr, StringView ReplaceStr,
                              TQRLSROptions Options);
  /// Cuts the first field off Str: the text before the first Separator (all of Str when there is
  /// none); the field and its separator are removed from Str.
  static String TrapStr(String& Str, Char Separator);
  /// TrapStr with spaces and tabs trimmed from both ends of the field.
  static String TrapStrTrim(String& Str, Char Separator);
  /// Clears AList and adds the fields of AStr cut by TrapStr until nothing is left: no quoting, no
  /// trimming; 'a;;b' gives a, "", b; one trailing separator adds no field, two add one empty field;
  /// an empty text gives none. Linear in the length of AStr.
  static void TrapStrToStrings(StringView AStr, Char ASeparator, vcl::TStrings& AList);
  /// Clears AList and adds the pieces of AText between occurrences of ADelimiter: consecutive
  /// delimiters give empty pieces, a trailing delimiter no empty last piece, an empty text none, an
  /// empty delimiter the whole text. Raises EAssertionFailed when AList is null.
  static void Split(StringView AText, StringView ADelimiter, vcl::TStrings* AList);
  /// The same pieces in a new list of strings (include "runtime/QvListString.h" to use it).
  static vcl::IPtr<IQvListString> Split(StringView AText, StringView ADelimiter);
  /// The items joined by ADelimiter, which is written before an item only when the text so far is
  /// not blank (IsBlank): '', 'a' gives 'a'; 'a', '' gives 'a' + ADelimiter. Empty for a null list.
  static String Join(const vcl::TStrings* AList, StringView ADelimiter);
  /// The same over a list of strings; with AAddApostrophe each item is written between two "'"
  /// (inner apostrophes not doubled). Empty for a null list.
  static String Join(const vcl::IPtr<IQvList<String>>& AList, StringView ADelimiter, bool AAddApostrophe);
  /// The items of the set in its enumeration order, each passed through AModifyValue when given,
  /// with ADelimiter between items (after anything written, blank or not). Empty for a null set.
  static String Join(const vcl::IPtr<IQvHashSet<String>>& AList, StringView ADelimiter,
                     const std::function<String(String)>& AModifyValue);

  // ---- conversions ----

  static String IntToStr(Integer Value);
  static String IntToStr(vcl::Int64 Value);
  /// EConvertError for invalid text.
  static Integer StrToInt(StringView S);
  static vcl::Int64 StrToInt64(StringView S);
  static Integer StrToIntDef(StringView S, Integer Default);
  static vcl::Int64 StrToInt64Def(StringView S, vcl::Int64 Default);
  static bool TryStrToInt(StringView S, Integer& Value);
  /// EConvertError for invalid text.
  static bool StrToBool(StringView S);
  /// The text of a Variant ("" for Null and Empty).
  static String VarToStr(const vcl::Variant& V);
  /// Currency text and parsing with the platform format settings of the calling thread;
  /// StrToCurr raises EConvertError for invalid text, StrToCurrDef never does.
  static String CurrToStr(const vcl::Currency& Value);
  static vcl::Currency StrToCurr(StringView S);
  static vcl::Currency StrToCurrDef(StringView S, const vcl::Currency& Default);
  /// The class library's length change: cut, or extended with U+0000 (bytes 0 for 8-bit strings).
  static void SetLength(String& S, Integer NewLength);
  static void SetLength(vcl::AnsiString& S, Integer NewLength);
  /// Characters before the terminating null (0 for a null pointer).
  static vcl::Cardinal StrLen(const char* Str);
  static vcl::Cardinal StrLen(const char16_t* Str);
  /// Length x 2.
  static Integer ByteLength(StringView AText);
  /// Length in bytes of an 8-bit string.
  static Integer ByteLength(const std::string& AText);
  /// The UTF-16LE bytes.
  static vcl::TBytes BytesOf(StringView AString);
  /// UTF-16LE bytes decoded; an odd last byte becomes U+FFFD.
  static String StringOf(const vcl::TBytes& ABytes);
  static String UnicodeStringOf(const vcl::TBytes& ABytes);
  /// The bytes of the 8-bit string.
  static vcl::TBytes AnsiBytesOf(const vcl::AnsiString& AString);
  /// Bytes read in the system's ANSI page (1250), as an 8-bit string of the default code page.
  static vcl::AnsiString AnsiStringOf(const vcl::TBytes& ABytes);
  /// Bytes read in code page 1250, as a TQvAnsiString.
  static TQvAnsiString QvAnsiStringOf(const vcl::TBytes& ABytes);
  /// Len characters drawn from 0-9 and A-Z with the process-wide generator.
  static String Random(Integer Len);
};

}  // namespace qrl
