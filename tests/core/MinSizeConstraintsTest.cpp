// Minimum form sizes by form kind.
#include <gtest/gtest.h>

#include "core/Placeholders.h"
#include "ui/Controls.h"

namespace {

TEST(MinSizeConstraints, KindsSetTheirMinimumSizes) {
  struct Row {
    vcl::Integer kind;
    vcl::Integer minWidth, minHeight;  // expected; 7 and 8 mean "left as they were"
  };
  // Kinds outside 0 to 3 leave the constraints untouched.
  const Row rows[] = {{0, 900, 550}, {1, 400, 300}, {2, 900, 550}, {3, 900, 550},
                      {4, 7, 8},     {-1, 7, 8}};
  for (const Row& row : rows) {
    vcl::TSizeConstraints c;
    // The seeds 7 and 8 match no kind's minimum, so an untouched value can be told from a set one.
    c.SetMinWidth(7);
    c.SetMinHeight(8);
    c.SetMaxWidth(1000);
    core::SetMinSizeConstraints(&c, row.kind);
    EXPECT_EQ(c.MinWidth(), row.minWidth) << row.kind;
    EXPECT_EQ(c.MinHeight(), row.minHeight) << row.kind;
    EXPECT_EQ(c.MaxWidth(), 1000) << row.kind;
    EXPECT_EQ(c.MaxHeight(), 0) << row.kind;
  }
  // Null constraints are accepted and nothing is raised.
  EXPECT_NO_THROW(core::SetMinSizeConstraints(nullptr, 1));
}

}  // namespace
