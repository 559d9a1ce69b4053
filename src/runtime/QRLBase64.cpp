// QRLBase64: Base64 encoding and decoding.
#include "runtime/QRLBase64.h"

#include <array>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "runtime/QRLStream.h"

namespace qrl {

using vcl::String;
using vcl::TBytes;

namespace {

constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The alphabet's values are 0 to 63, so 64 cannot be mistaken for one of them.
constexpr uint8_t kNotBase64 = 64;

// The value of every character code 0-127, kNotBase64 for characters outside the alphabet.
constexpr std::array<uint8_t, 128> MakeDecodeTable() {
  std::array<uint8_t, 128> t{};
  for (auto& v : t) v = kNotBase64;
  for (uint8_t i = 0; i < 64; ++i) t[kAlphabet[i]] = i;
  return t;
}
constexpr std::array<uint8_t, 128> kDecode = MakeDecodeTable();

String Encode(const uint8_t* AData, size_t AN) {
  String r;
  // Each started group of three bytes takes four characters: 4 bytes give 4 * (6 / 3) = 8. The
  // writes below rely on this size and fill it exactly.
  r.resize(4 * ((AN + 2) / 3));
  size_t o = 0, i = 0;
  for (; i + 3 <= AN; i += 3) {
    const uint32_t v = (uint32_t{AData[i]} << 16) | (uint32_t{AData[i + 1]} << 8) | AData[i + 2];
    r[o++] = kAlphabet[v >> 18];
    r[o++] = kAlphabet[(v >> 12) & 63];
    r[o++] = kAlphabet[(v >> 6) & 63];
    r[o++] = kAlphabet[v & 63];
  }
  // The missing bytes count as zero bits. For 61 62, v is 0x616200, whose 6-bit pieces 24, 22 and
  // 8 give "YWI", then one pad.
  if (AN - i == 2) {
    const uint32_t v = (uint32_t{AData[i]} << 16) | (uint32_t{AData[i + 1]} << 8);
    r[o++] = kAlphabet[v >> 18];
    r[o++] = kAlphabet[(v >> 12) & 63];
    r[o++] = kAlphabet[(v >> 6) & 63];
    r[o++] = u'=';
  } else if (AN - i == 1) {
    const uint32_t v = uint32_t{AData[i]} << 16;
    r[o++] = kAlphabet[v >> 18];
    r[o++] = kAlphabet[(v >> 12) & 63];
    r[o++] = u'=';
    r[o++] = u'=';
  }
  return r;
}

}  // namespace

String QRLBase64::EncodeBase64(const TBytes& AData) { return Encode(AData.data(), AData.size()); }

String QRLBase64::EncodeBase64(vcl::TStream* AStream) {
  VCL_ASSERT(AStream != nullptr);
  // From its start to its end (a stream that knows its size only once read, to where it ends),
  // the position restored.
  const TBytes data = QRLStream::ReadBytes(AStream);
  return Encode(data.data(), data.size());
}

TBytes QRLBase64::DecodeBase64(vcl::StringView AText) {
  TBytes r;
  r.reserve(AText.size() / 4 * 3 + 2);
  uint32_t acc = 0;
  int have = 0;
  for (char16_t c : AText) {
    // Keeps the index inside the 128 entries of kDecode.
    if (c >= 128) continue;
    const uint8_t v = kDecode[c];
    if (v == kNotBase64) continue;
    // Each character adds six bits at the low end; four of them make the 24 bits of three bytes.
    acc = (acc << 6) | v;
    if (++have == 4) {
      r.push_back(static_cast<uint8_t>(acc >> 16));
      r.push_back(static_cast<uint8_t>(acc >> 8));
      r.push_back(static_cast<uint8_t>(acc));
      acc = 0;
      have = 0;
    }
  }
  // Three characters hold 18 bits: two bytes and two spare low bits, which the shifts by 10 and 2
  // drop.
  if (have == 3) {
    r.push_back(static_cast<uint8_t>(acc >> 10));
    r.push_back(static_cast<uint8_t>(acc >> 2));
  } else if (have == 2) {
    // Two characters hold 12 bits, so four are spare. A single left-over character has too few
    // bits for a byte and adds nothing.
    r.push_back(static_cast<uint8_t>(acc >> 4));
  }
  return r;
}

}  // namespace qrl
