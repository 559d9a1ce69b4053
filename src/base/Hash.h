// The class library's non-cryptographic hashes used for fingerprints of in-memory structures.
//
// THashBobJenkins is Bob Jenkins' lookup3 "hashlittle" over little-endian data; each Update chains
// the block with the hash so far (the hash is the next block's initial value), so feeding a
// structure field by field gives one fingerprint of the whole.
//
//   vcl::THashBobJenkins h;
//   h.Update(u"Name");               // the UTF-16 bytes of the text
//   h.Update(&kind, 1);
//   int32_t fingerprint = h.HashValue();
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Types.h"

namespace vcl {

class THashBobJenkins {
 public:
  /// A hash with the initial value 0.
  THashBobJenkins() = default;

  /// Starts again from AInitialValue.
  void Reset(Integer AInitialValue = 0) noexcept { FHash = static_cast<uint32_t>(AInitialValue); }
  /// Chains ALength bytes at AData into the hash.
  void Update(const void* AData, size_t ALength) noexcept;
  /// Chains the UTF-16LE bytes of AText (2 x length) into the hash.
  void Update(StringView AText) noexcept { Update(AText.data(), AText.size() * 2); }
  /// The hash so far.
  Integer HashValue() const noexcept { return static_cast<Integer>(FHash); }

  /// lookup3's hashlittle of ALength bytes with the initial value AInitVal.
  static uint32_t HashLittle(const void* AData, size_t ALength, uint32_t AInitVal) noexcept;

 private:
  uint32_t FHash = 0;
};

}  // namespace vcl
