// TGUID: the 16-byte identifier of interfaces, add-ins and drivers.
//
// The layout is the class library's: D1 (32 bits), D2 and D3 (16 bits) stored little-endian in
// memory, then the eight bytes of D4. The registry text form is read and written by StringToGUID and
// GUIDToString; CreateGUID makes new random ones. Interface identifiers are declared at compile time:
//
//   static constexpr vcl::TGUID IID = vcl::GuidOf("{23884961-80F8-4130-B60C-A5CF540A67C1}");
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "base/Types.h"

namespace vcl {

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {0, 0, 0, 0, 0, 0, 0, 0};

  constexpr bool IsEmpty() const {
    if (D1 != 0 || D2 != 0 || D3 != 0) return false;
    for (uint8_t b : D4)
      if (b != 0) return false;
    return true;
  }
  friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
    if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.D4[i] != b.D4[i]) return false;
    return true;
  }
  /// Orders by D1, D2, D3, then D4 byte by byte (the order of the registry text).
  friend constexpr bool operator<(const TGUID& a, const TGUID& b) {
    if (a.D1 != b.D1) return a.D1 < b.D1;
    if (a.D2 != b.D2) return a.D2 < b.D2;
    if (a.D3 != b.D3) return a.D3 < b.D3;
    for (int i = 0; i < 8; ++i)
      if (a.D4[i] != b.D4[i]) return a.D4[i] < b.D4[i];
    return false;
  }
};
static_assert(sizeof(TGUID) == 16, "TGUID must be 16 bytes");

namespace detail {
constexpr int HexDigit(char c) {
  return (c >= '0' && c <= '9') ? c - '0'
         : (c >= 'a' && c <= 'f') ? c - 'a' + 10
         : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                  : throw "TGUID literal: not a hexadecimal digit";
}
constexpr uint32_t HexField(const char* s, int pos, int count) {
  uint32_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 4) | static_cast<uint32_t>(HexDigit(s[pos + i]));
  return v;
}
}  // namespace detail

/// A GUID from its registry text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" at compile time.
/// A malformed literal is a compile-time error when used in a constant expression.
template <size_t N>
constexpr TGUID GuidOf(const char (&s)[N]) {
  static_assert(N == 39, "a GUID literal has 38 characters with its braces");
  if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
    throw "TGUID literal: malformed";
  TGUID g;
  g.D1 = detail::HexField(s, 1, 8);
  g.D2 = static_cast<uint16_t>(detail::HexField(s, 10, 4));
  g.D3 = static_cast<uint16_t>(detail::HexField(s, 15, 4));
  g.D4[0] = static_cast<uint8_t>(detail::HexField(s, 20, 2));
  g.D4[1] = static_cast<uint8_t>(detail::HexField(s, 22, 2));
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<uint8_t>(detail::HexField(s, 25 + 2 * i, 2));
  return g;
}

inline constexpr TGUID GUID_NULL{};

/// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case hexadecimal digits.
String GUIDToString(const TGUID& guid);

/// The GUID of a registry-form text: exactly 38 characters, braces at both ends, hyphens at the
/// 1-based positions 10, 15, 20 and 25 and hexadecimal digits (either case) everywhere else.
/// Raises EConvertError "'<text>' is not a valid GUID value" for any other text.
TGUID StringToGUID(StringView text);

/// A new random GUID (version 4, variant 1) from the operating system's random source.
/// Raises EOSError when the source fails.
TGUID CreateGUID();

/// True when the 16 bytes of both GUIDs are equal.
inline constexpr bool IsEqualGUID(const TGUID& a, const TGUID& b) { return a == b; }

}  // namespace vcl

template <>
struct std::hash<vcl::TGUID> {
  size_t operator()(const vcl::TGUID& g) const noexcept {
    uint64_t a, b;
    std::memcpy(&a, &g, 8);
    std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
    return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ULL ^ b);
  }
};
