/*
 * Checks how a control's minimum and maximum sizes adjust each other: the bound set last wins and
 * pulls the opposite one along, and 0 stands for no limit.
 */
#include "vcl/Controls.h"

#include <gtest/gtest.h>

#include <vector>

#include "vcl/Exceptions.h"

namespace {

struct Sizes {
  vcl::Integer minW, minH, maxW, maxH;
  bool operator==(const Sizes&) const = default;
};

Sizes Of(const vcl::TSizeConstraints& c) { return {c.MinWidth(), c.MinHeight(), c.MaxWidth(), c.MaxHeight()}; }

TEST(Controls, SizeConstraintsKeepMinimumAndMaximumInOrder) {
  enum Op { MinW, MinH, MaxW, MaxH };
  struct Step {
    Op op;
    vcl::Integer value;
  };
  struct Row {
    const char* what;
    std::vector<Step> steps;
    Sizes expected;
  };
  const Row rows[] = {
      {"unconstrained", {}, {0, 0, 0, 0}},
      {"minimum without maximum", {{MinW, 900}, {MinH, 550}}, {900, 550, 0, 0}},
      {"minimum raises a smaller maximum", {{MaxW, 500}, {MinW, 900}, {MaxH, 100}, {MinH, 300}}, {900, 300, 900, 300}},
      {"maximum lowers a larger minimum", {{MinW, 900}, {MaxW, 400}, {MinH, 550}, {MaxH, 550}}, {400, 550, 400, 550}},
      {"maximum 0 lifts the limit only", {{MinW, 900}, {MaxW, 1000}, {MaxW, 0}}, {900, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    // Each row starts from fresh constraints and runs its steps in order, since order decides. A
    // maximum of 500 followed by a minimum of 900 ends at 900 for both, while 900 followed by a
    // maximum of 400 ends at 400.
    vcl::TSizeConstraints c;
    for (const Step& s : row.steps) {
      switch (s.op) {
        case MinW: c.SetMinWidth(s.value); break;
        case MinH: c.SetMinHeight(s.value); break;
        case MaxW: c.SetMaxWidth(s.value); break;
        case MaxH: c.SetMaxHeight(s.value); break;
      }
    }
    EXPECT_EQ(Of(c), row.expected) << row.what;
  }
}

TEST(Controls, NegativeSizeIsARangeErrorAndChangesNothing) {
  vcl::TSizeConstraints c;
  c.SetMinWidth(10);
  c.SetMaxHeight(20);
  EXPECT_THROW(c.SetMinWidth(-1), vcl::ERangeError);
  EXPECT_THROW(c.SetMinHeight(-1), vcl::ERangeError);
  EXPECT_THROW(c.SetMaxWidth(-5), vcl::ERangeError);
  EXPECT_THROW(c.SetMaxHeight(-20), vcl::ERangeError);
  // A refused value must be rejected before anything is stored, so 10 and 20 survive and the
  // bounds never set stay 0.
  EXPECT_EQ(Of(c), (Sizes{10, 0, 0, 20}));
}

}  // namespace
