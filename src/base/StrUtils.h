// The class library's text helpers beyond the basic routines: offset search, repetition, prefix
// and suffix tests, containment, reversal and the left/right/middle pieces of a text.
//
// Positions are 1-based and 0 means "not found", as in base/SysUtils.h. The "Text" forms ignore
// case: StartsText, EndsText and their Ansi forms compare with the locale's collation ignoring case
// (AnsiSameText), ContainsText searches in the locale's upper case (AnsiUpperCase).
#pragma once

#include "base/SysUtils.h"
#include "base/Types.h"

namespace vcl {

/// Position of the first occurrence of SubStr in S at or after position Offset; 0 when absent,
/// when SubStr is empty, or when Offset < 1 or Offset is beyond the end of S.
inline Integer PosEx(StringView SubStr, StringView S, Integer Offset = 1) noexcept {
  return Pos(SubStr, S, Offset);
}

/// ACount copies of AText one after another; empty for ACount <= 0.
String DupeString(StringView AText, Integer ACount);

/// True when AText begins with ASubText, compared by AnsiSameText on the first Length(ASubText)
/// characters of AText. An empty ASubText is always a prefix; a longer one never is.
bool AnsiStartsText(StringView ASubText, StringView AText);
/// True when AText ends with ASubText, compared like AnsiStartsText on its last characters.
bool AnsiEndsText(StringView ASubText, StringView AText);
/// The same as AnsiStartsText.
inline bool StartsText(StringView ASubText, StringView AText) { return AnsiStartsText(ASubText, AText); }
/// The same as AnsiEndsText.
inline bool EndsText(StringView ASubText, StringView AText) { return AnsiEndsText(ASubText, AText); }
/// True when AText begins with ASubText code unit for code unit; True for an empty ASubText.
inline bool StartsStr(StringView ASubText, StringView AText) noexcept {
  return AText.substr(0, ASubText.size()) == ASubText;
}
/// True when AText ends with ASubText code unit for code unit; True for an empty ASubText.
inline bool EndsStr(StringView ASubText, StringView AText) noexcept {
  return ASubText.size() <= AText.size() && AText.substr(AText.size() - ASubText.size()) == ASubText;
}

/// True when ASubText occurs in AText, both upper-cased with AnsiUpperCase; False for an empty
/// ASubText.
bool ContainsText(StringView AText, StringView ASubText);
/// True when ASubText occurs in AText (ordinal); False for an empty ASubText.
inline bool ContainsStr(StringView AText, StringView ASubText) noexcept {
  return Pos(ASubText, AText) > 0;
}

/// AText with its characters in reverse order. A surrogate pair is one character and keeps its
/// two code units in order, so the result is well-formed whenever AText is.
String ReverseString(StringView AText);

/// The first ACount code units of AText (all of it when shorter); empty for ACount <= 0.
String LeftStr(StringView AText, Integer ACount);
/// The last ACount code units of AText (all of it when shorter); empty for ACount <= 0.
String RightStr(StringView AText, Integer ACount);
/// Copy(AText, AStart, ACount): ACount code units from position AStart (AStart < 1 counts as 1).
String MidStr(StringView AText, Integer AStart, Integer ACount);

}  // namespace vcl
