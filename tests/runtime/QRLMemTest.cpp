// Tests of the wide-character buffers (QRLMem).
#include "runtime/QRLMem.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"

namespace qrl {
namespace {

// The 5, 3, 1000 and 0 passed below all count char16_t elements, not bytes.
TEST(QRLMemTest, BlocksAreSizedInCharactersAndKeepTheirContent) {
  auto* zero = static_cast<char16_t*>(QRLMem::CharAllocMem(5));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(zero[i], 0);
  QRLMem::CharFreeMem(zero, 5);

  char16_t* p = nullptr;
  QRLMem::CharGetMem(p, 3);
  ASSERT_NE(p, nullptr);
  p[0] = u'a', p[1] = u'b', p[2] = u'c';
  // Growing may move the block, so p is updated in place and the first three characters must
  // survive. Writing p[999] then touches the last element, which would overrun a block sized in
  // bytes.
  QRLMem::CharReallocMem(p, 1000);
  EXPECT_EQ(std::u16string_view(p, 3), u"abc");
  p[999] = u'z';
  QRLMem::CharReallocMem(p, 0);
  EXPECT_EQ(p, nullptr);
  QRLMem::CharFreeMem(p);  // null is allowed
  EXPECT_EQ(QRLMem::CharAllocMem(0), nullptr);
}

TEST(QRLMemTest, AnImpossibleSizeRaisesOutOfMemory) {
  // At two bytes a character this count doubles past what NativeInt holds, so it must be refused
  // rather than wrap to a small block.
  EXPECT_THROW(QRLMem::CharAllocMem(std::numeric_limits<vcl::NativeInt>::max()), vcl::EOutOfMemory);
}

}  // namespace
}  // namespace qrl
