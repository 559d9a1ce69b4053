/*
 * Checks the static hash against known results and the incremental object against the static hash.
 * The object keeps a running value that seeds the next Update, and Reset replaces it.
 */
#include "base/Hash.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The published check values of lookup3's hashlittle, and block edges (12, 13 bytes).
TEST(HashBobJenkins, KnownValues) {
  static const struct {
    const char* data;
    uint32_t init;
    uint32_t hash;
  } rows[] = {
      {"", 0, 0xdeadbeefU},
      {"", 0xdeadbeefU, 0xbd5b7ddeU},
      {"Four score and seven years ago", 0, 0x17770551U},
      {"Four score and seven years ago", 1, 0xcd628161U},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.data);
    EXPECT_EQ(vcl::THashBobJenkins::HashLittle(r.data, std::strlen(r.data), r.init), r.hash);
  }
}

TEST(HashBobJenkins, UpdateChainsTheBlocks) {
  vcl::THashBobJenkins h;
  EXPECT_EQ(h.HashValue(), 0);
  h.Update("Four score", 10);
  const uint32_t first = vcl::THashBobJenkins::HashLittle("Four score", 10, 0);
  EXPECT_EQ(static_cast<uint32_t>(h.HashValue()), first);
  h.Update(u"ab");
  const char16_t ab[] = u"ab";
  // The two UTF-16 characters are four bytes, hashed with the previous result as the seed.
  EXPECT_EQ(static_cast<uint32_t>(h.HashValue()), vcl::THashBobJenkins::HashLittle(ab, 4, first));
  // Every byte of a 12- and a 13-byte block counts.
  for (size_t len : {12u, 13u, 24u, 25u}) {
    // Starts from zeros and sets one byte at a time, restoring it afterwards, so each difference
    // comes from that byte alone.
    uint8_t buf[32] = {};
    const uint32_t base = vcl::THashBobJenkins::HashLittle(buf, len, 0);
    for (size_t i = 0; i < len; ++i) {
      buf[i] = 1;
      EXPECT_NE(vcl::THashBobJenkins::HashLittle(buf, len, 0), base) << len << " " << i;
      buf[i] = 0;
    }
  }
  h.Reset(7);
  EXPECT_EQ(h.HashValue(), 7);
}

}  // namespace
