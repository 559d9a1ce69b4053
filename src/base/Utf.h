// UTF-8 <-> UTF-16 conversion used throughout the class-library substitute.
//
// Ill-formed input never raises here: an invalid UTF-8 sequence or a lone surrogate becomes U+FFFD,
// which is what the class library's own conversions produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Types.h"

namespace vcl {

/// UTF-16 text of UTF-8 bytes; invalid sequences become U+FFFD (one per maximal invalid subpart).
String Utf8ToString(std::string_view AUtf8);

/// UTF-8 bytes of UTF-16 text; unpaired surrogates become U+FFFD (EF BF BD).
std::string StringToUtf8(StringView AText);

/// The text of a name the system gives as bytes (a file name, a path): UTF-8 decoded, and each byte
/// that is not part of UTF-8 text kept as the unpaired unit U+DC00 + byte, so that the name leads
/// back to the same bytes through StringToSystemName.
String SystemNameToString(std::string_view ABytes);

/// The bytes of a name for the system: UTF-8, with each unit kept by SystemNameToString given back as
/// its byte.
std::string StringToSystemName(StringView AText);

/// Whether AText holds a byte kept by SystemNameToString: a name that is not UTF-8 text, which
/// cannot be stored or shown as text without losing it.
bool HoldsKeptBytes(StringView AText);

/// Writes AText as StringToUtf8 gives it from AOut on, which has room for three bytes per unit
/// (exactly as many as StringToUtf8 gives are written); returns the end of what was written. A
/// text cut between the two units of a pair is no pair: hand the first unit on with the rest.
uint8_t* PutUtf8(StringView AText, uint8_t* AOut) noexcept;

/// What bytes are as UTF-8 (CheckUtf8).
struct TUtf8Check {
  /// Where the first byte stands that no well-formed sequence holds (an overlong form, a surrogate,
  /// a value past U+10FFFF, a byte that cannot start or continue a sequence, a sequence cut by the
  /// end); the size of the bytes when every one is well-formed.
  size_t Invalid;
  /// Where the first sequence of more than one byte stands before Invalid; the size of the bytes
  /// when there is none (ASCII only).
  size_t FirstMultibyte;
};
/// Checks ABytes as UTF-8, up to the first ill-formed byte. Runs of ASCII are passed over 64 bytes
/// at a time (eight without SSE2).
TUtf8Check CheckUtf8(std::string_view ABytes) noexcept;

/// Whether APos (a position between units of AText) falls between the two units of a surrogate pair,
/// where no character starts and no step of an editor may stop.
inline bool InsideSurrogatePair(StringView AText, size_t APos) noexcept {
  return APos > 0 && APos < AText.size() && AText[APos - 1] >= 0xD800 && AText[APos - 1] <= 0xDBFF &&
         AText[APos] >= 0xDC00 && AText[APos] <= 0xDFFF;
}
/// The position one character before APos in AText: back over both units of a surrogate pair.
inline size_t PrevCharPos(StringView AText, size_t APos) noexcept {
  if (APos == 0) return 0;
  return InsideSurrogatePair(AText, APos - 1) ? APos - 2 : APos - 1;
}
/// The position one character after APos in AText: on over both units of a surrogate pair.
inline size_t NextCharPos(StringView AText, size_t APos) noexcept {
  if (APos >= AText.size()) return AText.size();
  return InsideSurrogatePair(AText, APos + 1) ? APos + 2 : APos + 1;
}
/// PrevCharPos and NextCharPos for the columns and carets the controls keep as Integer.
inline Integer PrevCharCol(StringView AText, Integer ACol) noexcept {
  return static_cast<Integer>(PrevCharPos(AText, static_cast<size_t>(ACol)));
}
inline Integer NextCharCol(StringView AText, Integer ACol) noexcept {
  return static_cast<Integer>(NextCharPos(AText, static_cast<size_t>(ACol)));
}

/// The ACount ASCII bytes at AFrom as UTF-16 units at ATo (room for ACount units); inline, a loop
/// the compiler makes vector code of.
inline void WidenAscii(const uint8_t* AFrom, size_t ACount, char16_t* ATo) noexcept {
  for (size_t i = 0; i < ACount; ++i) ATo[i] = AFrom[i];
}

}  // namespace vcl
