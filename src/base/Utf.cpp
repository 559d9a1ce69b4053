// UTF-8 <-> UTF-16 conversion.
#include "base/Utf.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vcl {

namespace {

// UTF-16 text of UTF-8 bytes. Each maximal invalid subpart becomes one U+FFFD, or, with AKeepBytes,
// each of its bytes the unit U+DC00 + byte, which no well-formed text decodes to when unpaired.
String DecodeUtf8(std::string_view AS, bool AKeepBytes) {
  String out;
  out.reserve(AS.size());
  const size_t n = AS.size();
  size_t i = 0;
  auto cont = [&](size_t AK) { return AK < n && (static_cast<unsigned char>(AS[AK]) & 0xC0) == 0x80; };
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(AS[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    size_t len = 0;
    char32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2; cp = c & 0x1F; min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3; cp = c & 0x0F; min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4; cp = c & 0x07; min = 0x10000;
    } else {
      out.push_back(AKeepBytes ? static_cast<char16_t>(0xDC00 + c) : u'\uFFFD');
      ++i;
      continue;
    }
    size_t k = 1;
    bool ok = true;
    for (; k < len; ++k) {
      if (!cont(i + k)) { ok = false; break; }
      const unsigned char b = static_cast<unsigned char>(AS[i + k]);
      // Reject overlong and out-of-range forms at the second byte, as the maximal-subpart rule asks.
      if (k == 1) {
        if ((c == 0xE0 && b < 0xA0) || (c == 0xED && b > 0x9F) || (c == 0xF0 && b < 0x90) ||
            (c == 0xF4 && b > 0x8F)) { ok = false; break; }
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok || cp < min) {
      if (!AKeepBytes) {
        out.push_back(u'\uFFFD');
        i += k;
        continue;
      }
      for (const size_t end = i + k; i < end; ++i)
        out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(AS[i])));
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// A unit that stands for a byte kept from a system name: U+DC80..U+DCFF with no high half before it.
bool IsKeptByte(StringView AS, size_t AAt) {
  return AS[AAt] >= 0xDC80 && AS[AAt] <= 0xDCFF && (AAt == 0 || AS[AAt - 1] < 0xD800 || AS[AAt - 1] > 0xDBFF);
}

}  // namespace

String Utf8ToString(std::string_view AS) { return DecodeUtf8(AS, false); }

String SystemNameToString(std::string_view ABytes) { return DecodeUtf8(ABytes, true); }

std::string StringToSystemName(StringView AText) {
  std::string out;
  size_t from = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (!IsKeptByte(AText, i)) continue;
    out += StringToUtf8(AText.substr(from, i - from));
    out.push_back(static_cast<char>(AText[i] - 0xDC00));
    from = i + 1;
  }
  if (from == 0) return StringToUtf8(AText);
  return out += StringToUtf8(AText.substr(from));
}

bool HoldsKeptBytes(StringView AText) {
  for (size_t i = 0; i < AText.size(); ++i)
    if (IsKeptByte(AText, i)) return true;
  return false;
}

std::string StringToUtf8(StringView AS) {
  // In pieces, each given its largest room and cut back to what it took: the room is never more
  // than three bytes per unit of a piece beyond the text's bytes.
  constexpr size_t kPiece = 4096;
  std::string out;
  out.reserve(AS.size() + AS.size() / 2);
  for (size_t i = 0; i < AS.size();) {
    size_t k = std::min(kPiece, AS.size() - i);
    if (i + k < AS.size() && AS[i + k - 1] >= 0xD800 && AS[i + k - 1] <= 0xDBFF) --k;  // a pair stays whole
    const size_t used = out.size();
    out.resize(used + 3 * k);
    auto* at = reinterpret_cast<uint8_t*>(out.data() + used);
    out.resize(used + static_cast<size_t>(PutUtf8(AS.substr(i, k), at) - at));
    i += k;
  }
  return out;
}

uint8_t* PutUtf8(StringView AS, uint8_t* AO) noexcept {
  constexpr uint64_t kNonAsciiUnits = 0xFF80FF80FF80FF80ull;
  const size_t n = AS.size();
  const char16_t* const p = AS.data();
  for (size_t i = 0; i < n; ++i) {
#if defined(__SSE2__)
    // Sixteen ASCII units at a time where the processor has 16-byte vectors (most of a document's
    // text is ASCII: its markup, numbers and codes). The sixteen are stored as bytes in any case
    // (the room of three bytes a unit holds them), and the ASCII ones before the first other unit
    // taken.
    for (; i + 16 <= n;) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(AO), _mm_packus_epi16(low, high));
      const __m128i beyond = _mm_set1_epi16(static_cast<short>(0xFF80));
      const __m128i asciiLow = _mm_cmpeq_epi16(_mm_and_si128(low, beyond), _mm_setzero_si128());
      const __m128i asciiHigh = _mm_cmpeq_epi16(_mm_and_si128(high, beyond), _mm_setzero_si128());
      const auto ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(asciiLow, asciiHigh)));
      const auto taken = static_cast<size_t>(std::countr_one(ascii));
      i += taken;
      AO += taken;
      if (taken < 16) break;
    }
#endif
    for (uint64_t four; i + 4 <= n; i += 4, AO += 4) {  // four ASCII units at a time
      std::memcpy(&four, p + i, sizeof four);
      if ((four & kNonAsciiUnits) != 0) break;
      for (size_t k = 0; k < 4; ++k) AO[k] = static_cast<uint8_t>(p[i + k]);
    }
    if (i == n) break;
    char32_t cp = p[i];
    if (cp < 0x80) {
      *AO++ = static_cast<uint8_t>(cp);
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      *AO++ = static_cast<uint8_t>(0xC0 | (cp >> 6));
      *AO++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *AO++ = static_cast<uint8_t>(0xE0 | (cp >> 12));
      *AO++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      *AO++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else {
      *AO++ = static_cast<uint8_t>(0xF0 | (cp >> 18));
      *AO++ = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
      *AO++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      *AO++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    }
  }
  return AO;
}

TUtf8Check CheckUtf8(std::string_view ABytes) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(ABytes.data());
  const size_t n = ABytes.size();
  TUtf8Check check{n, n};
  size_t i = 0;
  while (i < n) {
    // ASCII, the most of a text, 64 bytes at a time where the machine has SSE2, then eight.
#if defined(__SSE2__)
    while (n - i >= 64) {
      const auto* block = reinterpret_cast<const __m128i*>(p + i);
      const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                                       _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
      if (_mm_movemask_epi8(any) != 0) break;
      i += 64;
    }
#endif
    while (n - i >= 8) {
      uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      if ((word & 0x8080808080808080u) != 0) break;
      i += 8;
    }
    if (i == n) break;
    const unsigned c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The length of the sequence by its first byte, and the range of its second byte, which rules
    // out overlong forms, surrogates and values past U+10FFFF.
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    }
    bool wellFormed = length != 0 && n - i >= length && p[i + 1] >= low && p[i + 1] <= high;
    for (size_t k = 2; wellFormed && k < length; ++k) wellFormed = p[i + k] >= 0x80 && p[i + k] <= 0xBF;
    if (!wellFormed) {
      check.Invalid = i;
      break;
    }
    if (check.FirstMultibyte == n) check.FirstMultibyte = i;
    i += length;
  }
  return check;
}

}  // namespace vcl
