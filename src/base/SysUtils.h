// The class library's basic string, integer and Boolean routines over vcl::String (UTF-16).
//
// Positions are 1-based and 0 means "not found"; ranges that run past the end of a text are cut.
// Three families of case rules, as in the class library:
//   - UpperCase, LowerCase, CompareText, SameText: the ASCII letters A-Z and a-z only, no locale.
//   - AnsiUpperCase, AnsiLowerCase: the locale's case mapping, one code unit for one code unit.
//   - AnsiCompareStr, AnsiCompareText, AnsiSameText: the locale's collation.
// The locale is fixed, as the module runs with a Czech user: case mapping and collation come from
// ICU's Czech ("cs") data (see AnsiCompareStr for how Windows' default "word sort" is followed).
//
// Integer texts follow the class library's Val rules (see StrToInt); invalid text raises
// EConvertError with the class library's messages.
#pragma once

#include <string>
#include <string_view>

#include "base/Types.h"

namespace vcl {

// ---------------------------------------------------------------------------------------------
// Length, pieces and positions
// ---------------------------------------------------------------------------------------------

/// Number of UTF-16 code units of S.
inline Integer Length(StringView S) noexcept { return static_cast<Integer>(S.size()); }

/// Count code units of S from position Index. Index < 1 counts as 1; Count <= 0 or Index beyond the
/// end gives an empty text; a range running past the end is cut.
String Copy(StringView S, Integer Index, Integer Count);
/// The rest of S from position Index (Index < 1 counts as 1); empty when Index is beyond the end.
String Copy(StringView S, Integer Index);

/// Removes Count code units from S starting at Index. Nothing happens when Index < 1, Index is
/// beyond the end or Count <= 0; a range running past the end is cut.
void Delete(String& S, Integer Index, Integer Count);

/// Inserts Source into S before position Index. Index < 1 inserts at the front, an Index beyond
/// the end appends.
void Insert(StringView Source, String& S, Integer Index);

/// Position of the first occurrence of SubStr in S; 0 when absent or when SubStr is empty.
Integer Pos(StringView SubStr, StringView S) noexcept;
/// As Pos, searching from position Offset on; 0 when Offset < 1 or Offset is beyond the end of S.
Integer Pos(StringView SubStr, StringView S, Integer Offset) noexcept;
/// The same as Pos (kept under its class-library name).
inline Integer AnsiPos(StringView SubStr, StringView S) noexcept { return Pos(SubStr, S); }

/// Count copies of Ch; empty for Count <= 0.
String StringOfChar(Char Ch, Integer Count);

// ---------------------------------------------------------------------------------------------
// Trimming and case
// ---------------------------------------------------------------------------------------------

/// S without its leading and trailing characters <= U+0020 (spaces and all control characters).
String Trim(StringView S);
/// S without its leading characters <= U+0020.
String TrimLeft(StringView S);
/// S without its trailing characters <= U+0020.
String TrimRight(StringView S);

/// S with a-z upper-cased; every other character unchanged (no locale: "č" stays "č").
String UpperCase(StringView S);
/// S with A-Z lower-cased; every other character unchanged.
String LowerCase(StringView S);

/// S upper-cased with the locale's case mapping (ICU's simple mapping; the Czech locale has no
/// tailored case rules). The result has exactly the length of S: a character whose upper case
/// would need a different number of code units (such as "ß") stays as it is, and a lone surrogate
/// stays as it is. No context rules are applied.
String AnsiUpperCase(StringView S);
/// S lower-cased with the locale's case mapping, by the same rules as AnsiUpperCase
/// (Greek capital sigma always becomes "σ"; no final-sigma rule).
String AnsiLowerCase(StringView S);

// ---------------------------------------------------------------------------------------------
// Comparison
// ---------------------------------------------------------------------------------------------

/// Ordinal comparison code unit by code unit: negative when S1 < S2, 0 when equal, positive when
/// S1 > S2 (the difference of the first differing code units, else of the lengths).
Integer CompareStr(StringView S1, StringView S2) noexcept;
/// As CompareStr with the ASCII letters a-z taken as A-Z (so "_" sorts after the letters);
/// no other character is case-folded.
Integer CompareText(StringView S1, StringView S2) noexcept;
/// CompareStr(S1, S2) = 0.
inline bool SameStr(StringView S1, StringView S2) noexcept { return S1 == S2; }
/// CompareText(S1, S2) = 0.
bool SameText(StringView S1, StringView S2) noexcept;

/// Locale-aware, case-sensitive comparison: -1, 0 or 1.
///
/// The collation is ICU's Czech collator ("ch" after "h", "č" after "c", lower case before upper
/// case at equal letters), as Windows compares texts for a Czech user. Windows' default "word
/// sort" is followed for the hyphen and the apostrophe: they count only when the texts are
/// otherwise equal ("co-op" sorts just before "coop", and both before "cop"); every other
/// punctuation character and the space count as ordinary characters. Texts that differ only in
/// canonically equivalent forms ("é" precomposed or decomposed) compare equal.
Integer AnsiCompareStr(StringView S1, StringView S2);
/// As AnsiCompareStr ignoring the case of letters (the locale's case mapping); accents and
/// character widths still count.
Integer AnsiCompareText(StringView S1, StringView S2);
/// AnsiCompareText(S1, S2) = 0.
bool AnsiSameText(StringView S1, StringView S2);

// ---------------------------------------------------------------------------------------------
// Quoting, replacing, delimiters, line breaks
// ---------------------------------------------------------------------------------------------

/// S between two apostrophes, each apostrophe inside doubled: O'Neil -> 'O''Neil'.
String QuotedStr(StringView S);
/// S between two Quote characters, each Quote inside doubled.
String AnsiQuotedStr(StringView S, Char Quote);
/// The inverse of AnsiQuotedStr. When S starts with Quote, the quoted text is read up to the next
/// single Quote (a doubled Quote reads as one) and returned; text after that closing Quote is
/// dropped. S comes back unchanged when it does not start with Quote, and also when its quote is
/// never closed and S does not end with Quote ("'abc" stays "'abc"). A lone Quote stays as it is.
String AnsiDequotedStr(StringView S, Char Quote);

/// Flags of StringReplace; combine with |.
enum TReplaceFlags : unsigned {
  rfNone = 0,
  rfReplaceAll = 1,  ///< replace every occurrence, not only the first
  rfIgnoreCase = 2,  ///< find occurrences with AnsiUpperCase of both texts
};
constexpr TReplaceFlags operator|(TReplaceFlags AA, TReplaceFlags AB) noexcept {
  return static_cast<TReplaceFlags>(static_cast<unsigned>(AA) | static_cast<unsigned>(AB));
}

/// S with the first (rfReplaceAll: every) occurrence of OldPattern replaced by NewPattern, scanning
/// left to right; replaced text is not searched again. An empty OldPattern replaces nothing.
String StringReplace(StringView S, StringView OldPattern, StringView NewPattern, TReplaceFlags Flags);

/// True when the character of S at Index is one of Delimiters; False when Index is outside S.
bool IsDelimiter(StringView Delimiters, StringView S, Integer Index) noexcept;
/// Position of the last character of S that is one of Delimiters; 0 when none.
Integer LastDelimiter(StringView Delimiters, StringView S) noexcept;

enum TTextLineBreakStyle { tlbsLF, tlbsCRLF };
/// S with every line break (CR LF, LF CR, a lone CR, a lone LF) written as CR LF (tlbsCRLF) or
/// as LF (tlbsLF).
String AdjustLineBreaks(StringView S, TTextLineBreakStyle Style = tlbsCRLF);

// ---------------------------------------------------------------------------------------------
// UTF-8
// ---------------------------------------------------------------------------------------------

/// The UTF-8 bytes of S; a lone surrogate becomes U+FFFD.
std::string UTF8Encode(StringView S);
/// The text of UTF-8 bytes; invalid sequences become U+FFFD.
String UTF8Decode(std::string_view S);
/// The same as UTF8Decode.
String UTF8ToString(std::string_view S);

// ---------------------------------------------------------------------------------------------
// Integers
// ---------------------------------------------------------------------------------------------

/// Decimal text of Value ("-12").
String IntToStr(Integer Value);
String IntToStr(Int64 Value);
/// Decimal text of an unsigned Value.
String UIntToStr(Cardinal Value);
String UIntToStr(UInt64 Value);
/// Upper-case hexadecimal text of Value's bits, padded with "0" on the left to at least Digits
/// characters (never cut): IntToHex(255, 4) = "00FF"; IntToHex(-1, 2) = "FFFFFFFF" (32 bits),
/// IntToHex(Int64(-1), 2) gives 16 "F".
String IntToHex(Integer Value, Integer Digits);
String IntToHex(Int64 Value, Integer Digits);
String IntToHex(Cardinal Value, Integer Digits);
String IntToHex(UInt64 Value, Integer Digits);

/// The integer of S by the class library's rules:
///   - leading spaces are skipped; then an optional "+" or "-";
///   - then decimal digits, or hexadecimal digits (either case) after "$", "x", "X", "0x" or "0X";
///   - at least one digit, and nothing after the digits (no trailing spaces, no U+0000);
///   - a decimal value outside the type's range is an error; a hexadecimal value may use the
///     type's full bit width and is read as its two's-complement pattern ("$FFFFFFFF" = -1),
///     a "-" before it negating that value.
/// Raises EConvertError "'<S>' is not a valid integer value" for any other text.
Integer StrToInt(StringView S);
Int64 StrToInt64(StringView S);
/// The same rules for unsigned values; a "-" is not accepted.
Cardinal StrToUInt(StringView S);
UInt64 StrToUInt64(StringView S);

/// As StrToInt..., returning Default for invalid text instead of raising.
Integer StrToIntDef(StringView S, Integer Default) noexcept;
Int64 StrToInt64Def(StringView S, Int64 Default) noexcept;
Cardinal StrToUIntDef(StringView S, Cardinal Default) noexcept;
UInt64 StrToUInt64Def(StringView S, UInt64 Default) noexcept;

/// As StrToInt...: True and Value set for valid text; False and Value unchanged otherwise.
bool TryStrToInt(StringView S, Integer& Value) noexcept;
bool TryStrToInt64(StringView S, Int64& Value) noexcept;
bool TryStrToUInt(StringView S, Cardinal& Value) noexcept;
bool TryStrToUInt64(StringView S, UInt64& Value) noexcept;

// ---------------------------------------------------------------------------------------------
// Booleans
// ---------------------------------------------------------------------------------------------

/// UseBoolStrs: "True" / "False"; otherwise "-1" / "0".
String BoolToStr(Boolean B, Boolean UseBoolStrs = false);

/// The Boolean of S: a number (spaces around it allowed; decimal separator of FormatSettings(),
/// optional exponent) is True when it is not zero; otherwise "True" or "False" in any case.
/// Raises EConvertError "'<S>' is not a valid boolean value" for any other text.
Boolean StrToBool(StringView S);
/// As StrToBool: True and Value set for valid text; False and Value unchanged otherwise.
bool TryStrToBool(StringView S, Boolean& Value) noexcept;

// ---------------------------------------------------------------------------------------------
// Character classes (Unicode general categories, one code unit; a lone surrogate is none of them)
// ---------------------------------------------------------------------------------------------

/// True for a decimal digit (category Nd): "0"-"9", Arabic-Indic digits, full-width digits...
bool CharIsDigit(Char C) noexcept;
/// True for an upper-case letter (category Lu).
bool CharIsUpper(Char C) noexcept;
/// True for a lower-case letter (category Ll).
bool CharIsLower(Char C) noexcept;

}  // namespace vcl
