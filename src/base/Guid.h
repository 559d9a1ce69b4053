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
  friend constexpr bool operator==(const TGUID& AA, const TGUID& AB) {
    if (AA.D1 != AB.D1 || AA.D2 != AB.D2 || AA.D3 != AB.D3) return false;
    for (int i = 0; i < 8; ++i)
      if (AA.D4[i] != AB.D4[i]) return false;
    return true;
  }
  /// Orders by D1, D2, D3, then D4 byte by byte (the order of the registry text).
  friend constexpr bool operator<(const TGUID& AA, const TGUID& AB) {
    if (AA.D1 != AB.D1) return AA.D1 < AB.D1;
    if (AA.D2 != AB.D2) return AA.D2 < AB.D2;
    if (AA.D3 != AB.D3) return AA.D3 < AB.D3;
    for (int i = 0; i < 8; ++i)
      if (AA.D4[i] != AB.D4[i]) return AA.D4[i] < AB.D4[i];
    return false;
  }
};
static_assert(sizeof(TGUID) == 16, "TGUID must be 16 bytes");

namespace detail {
constexpr int HexDigit(char AC) {
  return (AC >= '0' && AC <= '9') ? AC - '0'
         : (AC >= 'a' && AC <= 'f') ? AC - 'a' + 10
         : (AC >= 'A' && AC <= 'F') ? AC - 'A' + 10
                                  : throw "TGUID literal: not a hexadecimal digit";
}
constexpr uint32_t HexField(const char* AS, int APos, int ACount) {
  uint32_t v = 0;
  for (int i = 0; i < ACount; ++i) v = (v << 4) | static_cast<uint32_t>(HexDigit(AS[APos + i]));
  return v;
}
}  // namespace detail

/// A GUID from its registry text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" at compile time.
/// A malformed literal is a compile-time error when used in a constant expression.
template <size_t N>
constexpr TGUID GuidOf(const char (&AS)[N]) {
  static_assert(N == 39, "a GUID literal has 38 characters with its braces");
  if (AS[0] != '{' || AS[9] != '-' || AS[14] != '-' || AS[19] != '-' || AS[24] != '-' || AS[37] != '}')
    throw "TGUID literal: malformed";
  TGUID g;
  g.D1 = detail::HexField(AS, 1, 8);
  g.D2 = static_cast<uint16_t>(detail::HexField(AS, 10, 4));
  g.D3 = static_cast<uint16_t>(detail::HexField(AS, 15, 4));
  g.D4[0] = static_cast<uint8_t>(detail::HexField(AS, 20, 2));
  g.D4[1] = static_cast<uint8_t>(detail::HexField(AS, 22, 2));
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<uint8_t>(detail::HexField(AS, 25 + 2 * i, 2));
  return g;
}

inline constexpr TGUID GUID_NULL{};

/// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case hexadecimal digits.
String GUIDToString(const TGUID& AGuid);

/// The GUID of a registry-form text: exactly 38 characters, braces at both ends, hyphens at the
/// 1-based positions 10, 15, 20 and 25 and hexadecimal digits (either case) everywhere else.
/// Raises EConvertError "'<text>' is not a valid GUID value" for any other text.
TGUID StringToGUID(StringView AText);

/// A new random GUID (version 4, variant 1) from the operating system's random source.
/// Raises EOSError when the source fails.
TGUID CreateGUID();

/// True when the 16 bytes of both GUIDs are equal.
inline constexpr bool IsEqualGUID(const TGUID& AA, const TGUID& AB) { return AA == AB; }

}  // namespace vcl

template <>
struct std::hash<vcl::TGUID> {
  size_t operator()(const vcl::TGUID& AG) const noexcept {
    uint64_t a, b;
    std::memcpy(&a, &AG, 8);
    std::memcpy(&b, reinterpret_cast<const char*>(&AG) + 8, 8);
    return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ULL ^ b);
  }
};
