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

/// Writes AText as StringToUtf8 gives it from AOut on, which has room for three bytes per unit
/// (exactly as many as StringToUtf8 gives are written); returns the end of what was written. A
/// text cut between the two units of a pair is no pair: hand the first unit on with the rest.
uint8_t* PutUtf8(StringView AText, uint8_t* AOut) noexcept;

/// The ACount ASCII bytes at AFrom as UTF-16 units at ATo (room for ACount units); inline, a loop
/// the compiler makes vector code of.
inline void WidenAscii(const uint8_t* AFrom, size_t ACount, char16_t* ATo) noexcept {
  for (size_t i = 0; i < ACount; ++i) ATo[i] = AFrom[i];
}

}  // namespace vcl
