// The positional block list under data collections, checked against a plain vector under random
// insertions and deletions that split and drop blocks many times over.
#include "business/DataItemSequence.h"

#include <gtest/gtest.h>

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

}  // namespace
