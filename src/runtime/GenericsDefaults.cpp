// Out-of-line parts of the generic building blocks: the byte hash, type names and the class
// library's generic-collection errors.
#include "runtime/GenericsDefaults.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace qrl {

namespace {

constexpr uint64_t kP0 = 0xA0761D6478BD642FULL;
constexpr uint64_t kP1 = 0xE7037ED1A0B428DBULL;
constexpr uint64_t kP2 = 0x8EBC6AF09C88C6E3ULL;

inline uint64_t Load64(const uint8_t* AP) noexcept {
  uint64_t v;
  std::memcpy(&v, AP, 8);
  return v;
}

inline uint64_t Load32(const uint8_t* AP) noexcept {
  uint32_t v;
  std::memcpy(&v, AP, 4);
  return v;
}

/// Multiplies to 128 bits and folds the halves together.
inline uint64_t MulFold(uint64_t AA, uint64_t AB) noexcept {
  const unsigned __int128 r = static_cast<unsigned __int128>(AA) * AB;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

}  // namespace

uint64_t QvHashBytes(const void* AData, size_t ALength) noexcept {
  const uint8_t* p = static_cast<const uint8_t*>(AData);
  size_t n = ALength;
  uint64_t h = kP0 ^ (static_cast<uint64_t>(ALength) * kP1);
  while (n > 16) {
    h = MulFold(Load64(p) ^ kP1, Load64(p + 8) ^ h ^ kP2);
    p += 16;
    n -= 16;
  }
  // The last 0..16 bytes, read as two (possibly overlapping) words.
  uint64_t a = 0, b = 0;
  if (n >= 8) {
    a = Load64(p);
    b = Load64(p + n - 8);
  } else if (n >= 4) {
    a = Load32(p);
    b = Load32(p + n - 4);
  } else if (n > 0) {
    a = (static_cast<uint64_t>(p[0]) << 16) | (static_cast<uint64_t>(p[n >> 1]) << 8) | p[n - 1];
  }
  h = MulFold(a ^ kP1, b ^ h ^ kP2);
  return detail::Mix64(h);
}

void RaiseArgumentOutOfRange() { throw vcl::EArgumentOutOfRangeException(u"Argument out of range"); }

namespace detail {

vcl::String DemangledTypeName(const char* AMangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(AMangled, nullptr, nullptr, &status),
                                              std::free);
  std::string text = (status == 0 && name) ? name.get() : AMangled;
  // The platform's text type reads as the class library names it.
  static const std::string kString =
      "std::__cxx11::basic_string<char16_t, std::char_traits<char16_t>, std::allocator<char16_t> >";
  for (size_t at; (at = text.find(kString)) != std::string::npos;) text.replace(at, kString.size(), "string");
  // Drop namespaces: "qrl::TPair<vcl::TGUID, int>" reads "TPair<TGUID, int>".
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool sep = i == text.size() || !(std::isalnum(static_cast<unsigned char>(text[i])) ||
                                           text[i] == '_' || text[i] == ':');
    if (!sep) continue;
    std::string word = text.substr(start, i - start);
    const size_t colon = word.rfind("::");
    out += colon == std::string::npos ? word : word.substr(colon + 2);
    if (i < text.size()) out += text[i];
    start = i + 1;
  }
  return vcl::Utf8ToString(out);
}

}  // namespace detail

}  // namespace qrl
