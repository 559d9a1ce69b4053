/*
 * Tests the table beneath the collections at the level of hashes and positions, where the caller
 * looks a key up with IndexOf before it adds or removes. A random run compares the table with a
 * standard map, and a constant hash makes all keys collide.
 */
#include "runtime/QvHashTable.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

using namespace qrl;

namespace {

/// Random adds and removes against a reference map, with key ranges that force long probe runs,
/// wrap-around and growth; after each step the table must agree with the reference.
class QvHashTableRandom : public testing::TestWithParam<int> {};

TEST_P(QvHashTableRandom, AgreesWithReferenceMap) {
  const int keyRange = GetParam();
  // The seed is fixed for each key range, so a failing step can be repeated.
  std::mt19937 rng(1234 + keyRange);
  TQvHashTable<int, int> table;
  std::unordered_map<int, int> reference;
  for (int step = 0; step < 20000; ++step) {
    const int key = static_cast<int>(rng() % keyRange);
    const Integer at = table.IndexOf(key);
    ASSERT_EQ(at >= 0, reference.count(key) == 1) << "step " << step;
    // About one step in three removes; the others add, and only when IndexOf has found the key
    // absent.
    if (rng() % 3 == 0) {
      if (at >= 0) {
        EXPECT_EQ(table.RemoveAt(at).Value, reference[key]);
        reference.erase(key);
      }
    } else if (at < 0) {
      table.AddNew(table.Hash(key), key, step);
      reference[key] = step;
    }
    // Trimming now and then mixes shrinking into the run.
    if (step % 997 == 0) table.TrimExcess();
    ASSERT_EQ(table.Count(), static_cast<Integer>(reference.size()));
  }
  for (const auto& [key, value] : reference) {
    const auto* item = table.Find(key);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Value, value);
  }
}

INSTANTIATE_TEST_SUITE_P(KeyRanges, QvHashTableRandom, testing::Values(7, 64, 1000, 50000));

TEST(QvHashTable, ConstantHashStillFindsEveryKey) {
  auto same = TEqualityComparer<int>::Construct([](const int& AA, const int& AB) { return AA == AB; },
                                                [](const int&) { return 42; });
  TQvHashTable<int, int> table(same, 0);
  for (int i = 0; i < 100; ++i) table.AddNew(table.Hash(i), i, i * 2);
  // Removing every second key among colliding ones must not cut the odd keys off from look-up.
  for (int i = 0; i < 100; i += 2) table.RemoveAt(table.IndexOf(i));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(table.IndexOf(i) >= 0, i % 2 == 1) << i;
}

TEST(QvHashTable, NegativeCapacityIsRefused) {
  EXPECT_THROW((TQvHashTable<int, int>(nullptr, -1)), vcl::EArgumentOutOfRangeException);
}

}  // namespace
