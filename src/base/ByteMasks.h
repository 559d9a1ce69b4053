// Masks of 64 bytes at a time for scanners of byte text (lines, fields): bit i stands for byte i.
// Only where the machine has SSE2 (every x86-64); elsewhere the callers scan byte by byte.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace vcl {

/// Three masks of the 64 bytes at AText (all readable), bit i for byte i, made in one pass: the
/// bytes equal to AQuote, those equal to ASeparator, and those below the blank (line ends, tab and
/// the other control characters: few in a text, for the caller to look at one by one).
struct TFieldMasks {
  uint64_t Quotes;
  uint64_t Separators;
  uint64_t BelowBlank;
};
inline TFieldMasks FieldMasks(const unsigned char* AText, char AQuote, char ASeparator) noexcept {
  const __m128i quote = _mm_set1_epi8(AQuote);
  const __m128i separator = _mm_set1_epi8(ASeparator);
  const __m128i top = _mm_set1_epi8(0x1F);
  const auto bits = [](__m128i AEqual, int AChunk) {
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(AEqual))) << (16 * AChunk);
  };
  TFieldMasks masks{0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AText + 16 * i));
    masks.Quotes |= bits(_mm_cmpeq_epi8(x, quote), i);
    masks.Separators |= bits(_mm_cmpeq_epi8(x, separator), i);
    masks.BelowBlank |= bits(_mm_cmpeq_epi8(_mm_max_epu8(x, top), top), i);
  }
  return masks;
}

/// Bit i set where an odd number of the bits 0..i of AQuotes is set: with the bits of the quotes of
/// 64 bytes, the bytes that stand inside quotes (the closing quote not; the opening one yes).
inline uint64_t InsideQuotes(uint64_t AQuotes) noexcept {
  uint64_t inside = AQuotes;
  for (int shift = 1; shift < 64; shift *= 2) inside ^= inside << shift;
  return inside;
}

}  // namespace vcl
#endif
