// Variants copied across threads: a long text and an 8-bit text are shared by the copies of a
// Variant through a counted block, so copies made and dropped on several threads at once must
// count it safely (the ThreadSanitizer run of this program sees a count that is not).
#include "base/Variant.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using vcl::String;
using vcl::Variant;

TEST(VariantThreads, CopiesOfSharedTextsMadeAndDroppedOnManyThreadsKeepTheirValue) {
  const String longText(1000, u'q');
  const Variant samples[] = {Variant(longText), Variant::FromAnsi(std::string(300, 'b'), 65001),
                             Variant::FromOleStr(u"an OLE text long enough to be shared"), Variant(u"short")};
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<Variant> kept;
      for (int i = 0; i < 2000; ++i) {
        const Variant& from = samples[(i + t) % 4];
        kept.push_back(from);
        Variant copy = kept.back();
        if (copy.AsString() != from.AsString()) ++wrong[t];
        if (kept.size() > 16) kept.erase(kept.begin(), kept.begin() + 8);  // drops copies while others copy
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  EXPECT_EQ(samples[0].AsString(), longText);
  EXPECT_EQ(samples[1].AnsiBytes(), std::string(300, 'b'));
}

}  // namespace
