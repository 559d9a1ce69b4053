// The core library's everyday text helpers: CFxString, the global routines for texts, folders,
// Booleans, integers and conditionals, and the text form of object identifiers (OIDs).
//
// Most routines hand their work to the string and token toolkits (qrl::QRLString, qrl::QRLToken)
// under the names the platform's code calls them by. Texts are UTF-16 with 1-based positions;
// 0 means "not found".
//
// Folder routines add and expect this system's path delimiter "/": AddBackslash("/data") is
// "/data/", JoinPath({"/base", "", "dir/", "file"}) is "/base/dir/file".
//
// An OID is ten characters over "0-9A-Z": a base-36 counter written least significant digit first
// and padded with "0" to eight characters, then a two-character site code ("01000000AB" is counter
// 36 of site "AB"). The reserved sites "~~" and "##" write "~" or "#" and nine digits most
// significant first ("~000000011" is 37). The empty OID is "0000000000".
//
// Nothing here keeps state; every routine may be called from any thread.
#pragma once

#include <initializer_list>
#include <span>
#include <utility>

#include "base/Types.h"

namespace vcl {
class TStrings;
class Variant;
}  // namespace vcl

namespace core {

class CFxString {
 public:
  CFxString() = delete;

  /// The locale's string sort (qrl::QRLString::CompareStrWithStringSort): -1, 0 or 1.
  static vcl::Integer AnsiCompareStrWithStringSort(vcl::StringView S1, vcl::StringView S2, bool AUseLocale);
  /// The same ignoring case (qrl::QRLString::CompareTextWithStringSort).
  static vcl::Integer AnsiCompareTextWithStringSort(vcl::StringView S1, vcl::StringView S2, bool AUseLocale);
  /// True when the texts have the same length and are equal character by character ignoring case.
  static bool AnsiSame(vcl::StringView AStr1, vcl::StringView AStr2);
  /// True when no character is above U+0020 (qrl::QRLString::IsBlank).
  static bool IsBlank(vcl::StringView AStr);
  /// The upper case of each character.
  static vcl::String Upper(vcl::StringView AText);
  /// The locale's lower case.
  static vcl::String Lower(vcl::StringView AText);

  /// ATo := AppendStr(ATo, AWhat, ADelimiter, False); returns the new ATo.
  static vcl::String Append(vcl::String& ATo, vcl::StringView AWhat, vcl::StringView ADelimiter);
  /// ATo := AppendStr(AWhat, ATo, ADelimiter, False) (AWhat in front); returns the new ATo.
  static vcl::String Prepend(vcl::String& ATo, vcl::StringView AWhat, vcl::StringView ADelimiter);
  /// Append with the delimiter CR LF.
  static vcl::String AppendLines(vcl::String& ATo, vcl::StringView AWhat);
  /// Prepend with the delimiter CR LF.
  static vcl::String PrependLines(vcl::String& ATo, vcl::StringView AWhat);

  /// Every line of AWhat (ended by CR LF, LF or CR) with AIndentStr in front and CR LF after it, the
  /// last line included ("a\r\nb" with "  " gives "  a\r\n  b\r\n"); empty for an empty AWhat.
  static vcl::String IndentLines(vcl::StringView AWhat, vcl::StringView AIndentStr);
  /// AText with every character that occurs in AChars replaced by the text AReplacement (which may
  /// be empty, removing it).
  static vcl::String ExcludeChars(vcl::StringView AText, vcl::StringView AChars, vcl::StringView AReplacement);
  /// AText without the characters XML forbids: U+0000-U+0008, U+000B, U+000C, U+000E-U+001F and
  /// U+0081, U+0083, U+0088, U+0090, U+0098. Tab, LF and CR stay.
  static vcl::String RemoveXmlBannedChars(vcl::StringView AText);
  /// The text before the earliest occurrence of any character of ASeparators (found ignoring
  /// case); the whole text when none occurs. "name=value;x" with "=;" gives "name".
  static vcl::String GetBefore(vcl::StringView AText, vcl::StringView ASeparators);
  /// The position of the last occurrence of ASubStr in AStr; 0 when there is none or either text is
  /// empty.
  static vcl::Integer PosRight(vcl::StringView ASubStr, vcl::StringView AStr);
  /// Cuts AStr into tokens at runs of the characters of ASeparators and adds them to AList (cleared
  /// first when AClear). Raises vcl::EAssertionFailed when AList is null.
  static void TokensToList(vcl::StringView AStr, vcl::StringView ASeparators, vcl::TStrings* AList, bool AClear);
  /// True when every space-separated token of ASearching occurs in ASearched, both compared in lower
  /// case and without diacritics; True for a blank ASearching. "dum praz" is found in "Dům v Praze".
  static bool AnsiSearchTokensInText(vcl::StringView ASearching, vcl::StringView ASearched);
};

// ---- Texts --------------------------------------------------------------------------------------

/// S2 when S1 is empty; S1 when S2 is empty; otherwise S1 + ASeparator + (" " when AWithSpace) + S2.
vcl::String AppendStr(vcl::StringView S1, vcl::StringView S2, vcl::StringView ASeparator, bool AWithSpace);
/// AppendStr(S1, S2, ",", True): "a, b", skipping empty parts.
vcl::String AppendStrComma(vcl::StringView S1, vcl::StringView S2);
/// The position of SubStr in Str (qrl::QRLString::Pos).
vcl::Integer PosStr(vcl::StringView SubStr, vcl::StringView Str);
/// Str from position Pos to its end (qrl::QRLString::Rest).
vcl::String RestStr(vcl::StringView Str, vcl::Integer Pos);
/// The position of the first character of Str that is one of Chars (qrl::QRLString::CharPos).
vcl::Integer CharPos(vcl::StringView Chars, vcl::StringView Str);
/// How often ACh occurs in AStr.
vcl::Integer CharCount(vcl::Char ACh, vcl::StringView AStr);
/// True when no character is above U+0020.
bool IsBlank(vcl::StringView Str);
/// Str without its leading and trailing (TrimCharsR: trailing) characters that are in Chars.
vcl::String TrimChars(vcl::StringView Str, vcl::StringView Chars);
vcl::String TrimCharsR(vcl::StringView Str, vcl::StringView Chars);
/// Str padded with Ch on the left (PadR: right) to Len characters; a longer text keeps its first Len.
vcl::String PadL(vcl::StringView Str, vcl::Integer Len, vcl::Char Ch);
vcl::String PadR(vcl::StringView Str, vcl::Integer Len, vcl::Char Ch);
/// The first (RightStr: last) Count characters; the whole text when it is shorter, empty for a
/// Count of 0 or below.
vcl::String LeftStr(vcl::StringView Str, vcl::Integer Count);
vcl::String RightStr(vcl::StringView Str, vcl::Integer Count);
/// Cuts the first (GetTokenR: last) token off AStr at runs of the characters of ASeparators.
vcl::String GetToken(vcl::String& AStr, vcl::StringView ASeparators);
vcl::String GetTokenR(vcl::String& Str, vcl::StringView Separators);
/// Clears List and adds the tokens of Str cut at Separator (qrl::QRLToken::TokenToStrings).
void TokenToStrings(vcl::StringView Str, vcl::Char Separator, vcl::TStrings& List, bool IgnoreBlank);
/// The text of S from APos up to the next ADelimiter at or after APos (or to the end), trimmed;
/// APos moves past that delimiter (to Length(S) + 1 + Length(ADelimiter) when there is none).
/// "a; b;c" with ";" gives "a" (APos 3), "b" (APos 6), "c" (APos 8).
vcl::String NextField(vcl::StringView S, vcl::StringView ADelimiter, vcl::Integer& APos);
/// Each character of AText found in AFrom at position i replaced by the character at position i of
/// ATo, or removed when ATo is shorter; other characters copied.
vcl::String TranslateChars(vcl::StringView AText, vcl::StringView AFrom, vcl::StringView ATo);

// ---- Folders ------------------------------------------------------------------------------------

/// `APath` with "/" appended unless it already ends with one; an empty path becomes "/".
vcl::String AddBackslash(vcl::StringView APath);
/// The same as AddBackslash.
vcl::String IncludeBackslash(vcl::StringView APath);
/// `APath` without its last character when that is "/".
vcl::String ExcludeBackslash(vcl::StringView APath);
/// `AFolder` trimmed of blanks and control characters; when not empty, with AddBackslash.
vcl::String NormalizeFolder(vcl::StringView AFolder);
/// The non-blank parts in order, with AddBackslash applied to the text so far before each part
/// after the first written one. Blank parts (empty or only blanks) are skipped.
vcl::String JoinPath(std::span<const vcl::String> AParts);
vcl::String JoinPath(std::initializer_list<vcl::String> AParts);

/// Creates a new empty file of unique name in the system's temporary folder; True with
/// `AFileName` set to its full name, False when it cannot be created.
bool CreateTempFile(vcl::String& AFileName);

// ---- Values -------------------------------------------------------------------------------------

/// "A" for True, "N" for False.
vcl::String BoolToStrAN(bool AValue);
/// True exactly for "A" or "a".
bool StrToBoolAN(vcl::StringView AValue);
/// "True" or "False".
vcl::String BoolToStrTrueFalse(bool AValue);
/// True when AValue is "True" ignoring case; everything else is False.
bool StrToBoolTrueFalse(vcl::StringView AValue);

inline vcl::Integer IntMin(vcl::Integer A, vcl::Integer B) { return A < B ? A : B; }
inline vcl::Integer IntMax(vcl::Integer A, vcl::Integer B) { return A > B ? A : B; }
inline void SwapInt(vcl::Integer& A, vcl::Integer& B) { std::swap(A, B); }
inline vcl::Integer IfThenInt(bool ACondition, vcl::Integer AThen, vcl::Integer AElse) {
  return ACondition ? AThen : AElse;
}
inline vcl::String IfThenStr(bool ACondition, vcl::StringView AThen, vcl::StringView AElse) {
  return vcl::String(ACondition ? AThen : AElse);
}
/// AThen when ACondition, else AElse.
vcl::Variant IfThenVar(bool ACondition, const vcl::Variant& AThen, const vcl::Variant& AElse);

// ---- Object identifiers -------------------------------------------------------------------------

/// The OID text of counter AValue in site ASite (a counter of 0 or below gives no digits:
/// "00000000AB", "~000000000"). Raises vcl::EAssertionFailed "Site constraints ~" (or "#") for an
/// ordinary site that contains "~" or "#", and vcl::EConvertError when the counter has more digits
/// than the OID has room for (8 for a two-character site, 9 for a reserved one) - it is never cut
/// into another counter's OID.
vcl::String IntToOID(vcl::Int64 AValue, vcl::StringView ASite);
/// The counter of an OID text. Characters outside "0-9A-Z" count as -1 times their place's weight;
/// a short text is read as far as it goes.
vcl::Int64 OIDToInt(vcl::StringView AOID);
/// True when AOID is not exactly 10 characters long, is "0000000000" or is only blanks.
bool IsEmptyOID(vcl::StringView AOID);
/// True when AOID has at least 8 characters, its eighth is "0" and its first is neither "~" nor "#".
bool IsSystemOID(vcl::StringView AOID);

}  // namespace core
