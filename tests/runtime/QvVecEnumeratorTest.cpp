/*
 * Checks an enumerator over a shared vector, where MoveNext has to succeed before GetCurrent may
 * be read and both look at the vector as it is at that moment.
 */
#include "runtime/QvVecEnumerator.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"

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
  // Calling again past the end stays false and must not move the position off the last item.
  EXPECT_FALSE(e.MoveNext());
  EXPECT_EQ(e.GetCurrent(), 40);  // stays on the last item
}

TEST(QvVecEnumerator, EmptyOrMissingArrayEndsAtOnce) {
  EXPECT_FALSE(TVecEnumerator<int>(std::make_shared<std::vector<int>>()).MoveNext());
  // A null array pointer counts as an empty array.
  EXPECT_FALSE(TVecEnumerator<int>(nullptr).MoveNext());
}

TEST(QvVecEnumerator, ACurrentItemTheArrayNoLongerHoldsRaises) {
  auto items = std::make_shared<std::vector<int>>(std::vector<int>{3, 4});
  TVecEnumerator<int> e(items);
  EXPECT_THROW(e.GetCurrent(), vcl::EArgumentOutOfRangeException) << "before the first MoveNext";
  ASSERT_TRUE(e.MoveNext());
  ASSERT_TRUE(e.MoveNext());
  items->clear();  // the array is shared: its owner may empty it
  // Two moves reached the second item, but the vector now holds none, so the read has to raise.
  EXPECT_THROW(e.GetCurrent(), vcl::EArgumentOutOfRangeException);
  EXPECT_FALSE(e.MoveNext());
  TVecEnumerator<int> none(nullptr);
  EXPECT_FALSE(none.MoveNext());
  EXPECT_THROW(none.GetCurrent(), vcl::EArgumentOutOfRangeException);
}

}  // namespace
