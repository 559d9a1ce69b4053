// The arithmetic of indivisible quantities: a store card may say that a unit is sold only in
// multiples of some quantity (0.5 kg, a box of 12). Quantities are compared as whole millionths.
//
//   CFxIndivisibleQuantity::TestForIndivisibleQuantity(2.5, 0.5, 1);                // true
//   CFxIndivisibleQuantity::RoundForIndivisibleQuantity(2.4, 0.5, 1, qrl::ctUp);    // 2.5
#pragma once

#include "qrl/QRLFloat.h"
#include "vcl/Types.h"

namespace business {

class CFxIndivisibleQuantity {
 public:
  CFxIndivisibleQuantity() = delete;
  /// Whether AQuantity is a whole multiple of AIndivisibleQuantity × AUnitRate. True when either is
  /// zero at three decimal places, and when their product is below half a millionth (no restriction
  /// can be told apart there).
  static bool TestForIndivisibleQuantity(double AQuantity, double AIndivisibleQuantity, double AUnitRate);
  /// AQuantity moved to a multiple of AIndivisibleQuantity × AUnitRate: ctUp to the next one, ctDown
  /// to the previous one, ctArithmetic to the nearer one (a half goes up); the result rounded to six
  /// decimal places. Unchanged for ctNone, for a zero indivisible quantity or unit rate (at three
  /// places), for a product below half a millionth, and for a quantity that already fits or is not
  /// positive. ctArithmeticSK is not a rounding for quantities: EAssertionFailed.
  static double RoundForIndivisibleQuantity(double AQuantity, double AIndivisibleQuantity, double AUnitRate,
                                            qrl::TQvRoundTypes AType);
};

}  // namespace business
