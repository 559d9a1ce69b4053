// Masks of 64 bytes at a time for scanners of byte text (lines, fields): bit i stands for byte i.
// Only where the machine has SSE2 (every x86-64); elsewhere the callers scan byte by byte.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace vcl {

/// The bits of the 64 bytes at AText (all readable) whose byte is AByte.
inline uint64_t BytesEqual(const unsigned char* AText, char AByte) noexcept {
  const __m128i b = _mm_set1_epi8(AByte);
  uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AText + 16 * i));
    mask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, b)))) << (16 * i);
  }
  return mask;
}

/// The bits of the 64 bytes at AText (all readable) whose byte is below the blank.
inline uint64_t BytesBelowBlank(const unsigned char* AText) noexcept {
  const __m128i top = _mm_set1_epi8(0x1F);
  uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AText + 16 * i));
    const __m128i below = _mm_cmpeq_epi8(_mm_max_epu8(x, top), top);
    mask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(below))) << (16 * i);
  }
  return mask;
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
