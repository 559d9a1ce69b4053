// Quantities tested against and rounded to the indivisible quantity of their unit.
#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "business/IndivisibleQuantity.h"

namespace {

using business::CFxIndivisibleQuantity;

struct TFitCase {
  double quantity, indivisible, rate;
  bool fits;
};

TEST(IndivisibleQuantity, Fits) {
  const TFitCase cases[] = {
      {2.5, 0.5, 1, true},    {2.4, 0.5, 1, false},  {7, 0, 1, true},        {7, 0.5, 0, true},
      {24, 12, 1, true},      {30, 12, 1, false},    {6, 0.5, 12, true},     {0.1 + 0.2, 0.1, 1, true},
  };
  for (const TFitCase& c : cases)
    EXPECT_EQ(CFxIndivisibleQuantity::TestForIndivisibleQuantity(c.quantity, c.indivisible, c.rate), c.fits)
        << c.quantity << " / " << c.indivisible << " x " << c.rate;
  // A step that rounds to no millionths cannot be divided by: a clear error instead.
  try {
    CFxIndivisibleQuantity::TestForIndivisibleQuantity(1.0000003, 0.0006, 0.0006);
    ADD_FAILURE() << "no error";
  } catch (const vcl::EArgumentOutOfRangeException& E) {
    EXPECT_EQ(E.Message(), u"Nedělitelné množství 0,0006 při koeficientu jednotky 0,0006 je menší než jedna miliontina.");
  }
}

struct TRoundCase {
  double quantity, indivisible, rate;
  qrl::TQvRoundTypes type;
  double expected;
};

TEST(IndivisibleQuantity, Rounds) {
  const TRoundCase cases[] = {
      {2.4, 0.5, 1, qrl::ctUp, 2.5},         {2.4, 0.5, 1, qrl::ctDown, 2.0},
      {2.4, 0.5, 1, qrl::ctArithmetic, 2.5}, {2.1, 0.5, 1, qrl::ctArithmetic, 2.0},
      {2.25, 0.5, 1, qrl::ctArithmetic, 2.5}, {2.5, 0.5, 1, qrl::ctUp, 2.5},
      {2.4, 0.5, 1, qrl::ctNone, 2.4},       {2.4, 0, 1, qrl::ctUp, 2.4},
      {-2.4, 0.5, 1, qrl::ctUp, -2.4},       {13, 12, 1, qrl::ctUp, 24},
  };
  for (const TRoundCase& c : cases)
    EXPECT_DOUBLE_EQ(CFxIndivisibleQuantity::RoundForIndivisibleQuantity(c.quantity, c.indivisible, c.rate, c.type),
                     c.expected)
        << c.quantity << " type " << int(c.type);
  EXPECT_THROW(CFxIndivisibleQuantity::RoundForIndivisibleQuantity(2.4, 0.5, 1, qrl::ctArithmeticSK),
               vcl::EAssertionFailed);
  EXPECT_THROW(CFxIndivisibleQuantity::RoundForIndivisibleQuantity(1.0000003, 0.0006, 0.0006, qrl::ctUp),
               vcl::EArgumentOutOfRangeException);
}

// A quantity or step of more millionths than a 64-bit integer holds is an invalid operation, as the
// class library's Trunc reports it, not an undefined conversion.
TEST(IndivisibleQuantity, AQuantityBeyondTheMillionthsIsAnInvalidOperation) {
  EXPECT_THROW(CFxIndivisibleQuantity::TestForIndivisibleQuantity(1e13, 0.5, 1), vcl::EInvalidOp);
  EXPECT_THROW(CFxIndivisibleQuantity::TestForIndivisibleQuantity(7, 1e13, 1), vcl::EInvalidOp);
  EXPECT_THROW(CFxIndivisibleQuantity::RoundForIndivisibleQuantity(1e13, 0.5, 1, qrl::ctUp), vcl::EInvalidOp);
  EXPECT_TRUE(CFxIndivisibleQuantity::TestForIndivisibleQuantity(1e12, 0.5, 1)) << "the largest still counted";
}

// A step of one millionth either way divides every quantity, the lowest one a 64-bit integer holds
// included (whose remainder by minus one is no integer operation the processor survives).
TEST(IndivisibleQuantity, AStepOfOneMillionthDividesEveryQuantity) {
  const double lowest = -9223372036854.775808;  // -2^63 millionths
  for (const double rate : {0.001, -0.001}) {
    EXPECT_TRUE(CFxIndivisibleQuantity::TestForIndivisibleQuantity(lowest, 0.001, rate)) << rate;
    EXPECT_EQ(CFxIndivisibleQuantity::RoundForIndivisibleQuantity(lowest, 0.001, rate, qrl::ctUp), lowest) << rate;
  }
}

}  // namespace
