// The positional block list under data collections, checked against a plain vector under random
// insertions and deletions that split and drop blocks many times over, with and without keys.
#include "business/DataItemSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

TEST(DataItemSequence, RandomInsertionsAndDeletionsMatchAVector) {
  struct TRow {
    unsigned Seed;
    int Operations;
    int InsertPercent;  // the rest are deletions
  } rows[] = {{1, 20000, 70}, {2, 20000, 50}, {3, 5000, 95}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Seed);
    std::mt19937 rng(row.Seed);
    std::vector<int> values(row.Operations);
    business::TQvPtrSequence<int> seq;
    std::vector<int*> model;
    for (int op = 0; op < row.Operations; ++op) {
      if (model.empty() || static_cast<int>(rng() % 100) < row.InsertPercent) {
        const size_t at = rng() % (model.size() + 1);
        seq.Insert(at, &values[static_cast<size_t>(op)]);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), &values[static_cast<size_t>(op)]);
      } else {
        const size_t at = rng() % model.size();
        ASSERT_EQ(seq.Erase(at), model[at]);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
      }
      ASSERT_EQ(seq.Size(), model.size());
    }
    ASSERT_EQ(seq.ToVector(), model);
    for (size_t i = 0; i < model.size(); i += 97) {
      EXPECT_EQ(seq.Get(i), model[i]);
      EXPECT_EQ(seq.IndexOf(model[i]), static_cast<std::ptrdiff_t>(i));
    }
    seq.Assign(model);
    EXPECT_EQ(seq.ToVector(), model);
    while (!model.empty()) {
      ASSERT_EQ(seq.Erase(0), model.front());
      model.erase(model.begin());
    }
    EXPECT_TRUE(seq.Empty());
    seq.PushBack(&values[0]);
    EXPECT_EQ(seq.Get(0), &values[0]);
  }
}

// Keyed: insertions at the key bound and deletions at random positions, against a vector of (key,
// value) kept in order; every insertion's position, the keys and the bounds of probes must agree.
TEST(DataItemSequence, KeyedInsertionsKeepKeysBesideTheirElements) {
  struct TRow {
    unsigned Seed;
    int Operations;
    int InsertPercent;
    int KeyRange;  // small ranges give long runs of equal keys
  } rows[] = {{4, 20000, 70, 1000000}, {5, 20000, 55, 7}, {6, 3000, 100, 50}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Seed);
    std::mt19937 rng(row.Seed);
    std::vector<int> values(row.Operations);
    business::TQvPtrSequence<int, int> seq;
    seq.AssignKeyed({}, {});
    ASSERT_TRUE(seq.Keyed());
    std::vector<std::pair<int, int*>> model;
    const auto bound = [&](int AKey) {
      return static_cast<size_t>(
          std::partition_point(model.begin(), model.end(), [&](const auto& E) { return E.first < AKey; }) -
          model.begin());
    };
    for (int op = 0; op < row.Operations; ++op) {
      int* value = &values[static_cast<size_t>(op)];
      if (model.empty() || static_cast<int>(rng() % 100) < row.InsertPercent) {
        const int key = static_cast<int>(rng() % static_cast<unsigned>(row.KeyRange));
        const size_t at = bound(key);
        ASSERT_EQ(seq.InsertKeyed(value, key, [&](int K) { return K < key; }), at);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), {key, value});
      } else {
        const size_t at = rng() % model.size();
        ASSERT_EQ(seq.Erase(at), model[at].second);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
      }
      ASSERT_EQ(seq.Size(), model.size());
      const int probe = static_cast<int>(rng() % static_cast<unsigned>(row.KeyRange + 1)) - 1;
      ASSERT_EQ(seq.LowerBound([&](int K) { return K < probe; }), bound(probe));
    }
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(seq.Get(i), model[i].second);
      ASSERT_EQ(seq.KeyAt(i), model[i].first);
    }
    // A positional insertion cannot know a key: the sequence stops holding keys.
    seq.Insert(0, &values[0]);
    EXPECT_FALSE(seq.Keyed());
    EXPECT_EQ(seq.Get(0), &values[0]);
  }
}

TEST(DataItemSequence, AssignKeyedSplitsItsKeysWithItsElements) {
  std::vector<int> values(1000);
  std::vector<int*> items;
  std::vector<int> keys;
  for (int i = 0; i < 1000; ++i) {
    items.push_back(&values[static_cast<size_t>(i)]);
    keys.push_back(i * 2);
  }
  business::TQvPtrSequence<int, int> seq;
  seq.AssignKeyed(items, keys);
  for (int probe : {-1, 0, 1, 255, 256, 1997, 1998, 1999, 5000})
    EXPECT_EQ(seq.LowerBound([&](int K) { return K < probe; }),
              static_cast<size_t>(std::lower_bound(keys.begin(), keys.end(), probe) - keys.begin()))
        << probe;
  EXPECT_EQ(seq.KeyAt(999), 1998);
  seq.DropKeys();
  EXPECT_FALSE(seq.Keyed());
  EXPECT_EQ(seq.ToVector(), items);
}

}  // namespace
