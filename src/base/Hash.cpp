// Bob Jenkins' lookup3 hashlittle, read byte by byte so that it gives the same value on any
// alignment and byte order.
#include "base/Hash.h"

namespace vcl {

namespace {

constexpr uint32_t Rot(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= c; a ^= Rot(c, 4);  c += b;
  b -= a; b ^= Rot(a, 6);  a += c;
  c -= b; c ^= Rot(b, 8);  b += a;
  a -= c; a ^= Rot(c, 16); c += b;
  b -= a; b ^= Rot(a, 19); a += c;
  c -= b; c ^= Rot(b, 4);  b += a;
}

inline void Final(uint32_t& a, uint32_t& b, uint32_t& c) {
  c ^= b; c -= Rot(b, 14);
  a ^= c; a -= Rot(c, 11);
  b ^= a; b -= Rot(a, 25);
  c ^= b; c -= Rot(b, 16);
  a ^= c; a -= Rot(c, 4);
  b ^= a; b -= Rot(a, 14);
  c ^= b; c -= Rot(b, 24);
}

/// Up to four bytes at p as a little-endian word (missing bytes are 0).
inline uint32_t LeWord(const uint8_t* p, size_t n) {
  uint32_t w = 0;
  for (size_t i = 0; i < n && i < 4; ++i) w |= static_cast<uint32_t>(p[i]) << (8 * i);
  return w;
}

}  // namespace

uint32_t THashBobJenkins::HashLittle(const void* AData, size_t ALength, uint32_t AInitVal) noexcept {
  const auto* k = static_cast<const uint8_t*>(AData);
  uint32_t a, b, c;
  a = b = c = 0xdeadbeefU + static_cast<uint32_t>(ALength) + AInitVal;
  size_t length = ALength;
  while (length > 12) {
    a += LeWord(k, 4);
    b += LeWord(k + 4, 4);
    c += LeWord(k + 8, 4);
    Mix(a, b, c);
    length -= 12;
    k += 12;
  }
  if (length == 0) return c;
  a += LeWord(k, length);
  if (length > 4) b += LeWord(k + 4, length - 4);
  if (length > 8) c += LeWord(k + 8, length - 8);
  Final(a, b, c);
  return c;
}

void THashBobJenkins::Update(const void* AData, size_t ALength) noexcept {
  FHash = HashLittle(AData, ALength, FHash);
}

}  // namespace vcl
