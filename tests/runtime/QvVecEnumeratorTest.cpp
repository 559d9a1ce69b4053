#include "runtime/QvVecEnumerator.h"

#include <gtest/gtest.h>

using namespace qrl;

namespace {

TEST(QvVecEnumerator, WalksSharedArrayOnce) {
  auto items = std::make_shared<std::vector<int>>(std::vector<int>{3, 4});
  TVecEnumerator<int> e(items);
  (*items)[1] = 40;  // shared, not copied
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.GetCurrent(), 3);
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.GetCurrent(), 40);
  EXPECT_FALSE(e.MoveNext());
  EXPECT_FALSE(e.MoveNext());
  EXPECT_EQ(e.GetCurrent(), 40);  // stays on the last item
}

TEST(QvVecEnumerator, EmptyOrMissingArrayEndsAtOnce) {
  EXPECT_FALSE(TVecEnumerator<int>(std::make_shared<std::vector<int>>()).MoveNext());
  EXPECT_FALSE(TVecEnumerator<int>(nullptr).MoveNext());
}

}  // namespace
