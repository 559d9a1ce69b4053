// Bob Jenkins' lookup3 hashlittle, read byte by byte so that it gives the same value on any
// alignment and byte order.
#include "base/Hash.h"

namespace vcl {

namespace {

constexpr uint32_t Rot(uint32_t AX, int AK) { return (AX << AK) | (AX >> (32 - AK)); }

inline void Mix(uint32_t& AA, uint32_t& AB, uint32_t& AC) {
  AA -= AC; AA ^= Rot(AC, 4);  AC += AB;
  AB -= AA; AB ^= Rot(AA, 6);  AA += AC;
  AC -= AB; AC ^= Rot(AB, 8);  AB += AA;
  AA -= AC; AA ^= Rot(AC, 16); AC += AB;
  AB -= AA; AB ^= Rot(AA, 19); AA += AC;
  AC -= AB; AC ^= Rot(AB, 4);  AB += AA;
}

inline void Final(uint32_t& AA, uint32_t& AB, uint32_t& AC) {
  AC ^= AB; AC -= Rot(AB, 14);
  AA ^= AC; AA -= Rot(AC, 11);
  AB ^= AA; AB -= Rot(AA, 25);
  AC ^= AB; AC -= Rot(AB, 16);
  AA ^= AC; AA -= Rot(AC, 4);
  AB ^= AA; AB -= Rot(AA, 14);
  AC ^= AB; AC -= Rot(AB, 24);
}

/// Up to four bytes at p as a little-endian word (missing bytes are 0).
inline uint32_t LeWord(const uint8_t* AP, size_t AN) {
  uint32_t w = 0;
  for (size_t i = 0; i < AN && i < 4; ++i) w |= static_cast<uint32_t>(AP[i]) << (8 * i);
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
