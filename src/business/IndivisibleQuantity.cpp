#include "business/IndivisibleQuantity.h"

#include <cmath>

#include "vcl/Exceptions.h"

namespace business {

namespace {

using qrl::QRLFloat;

// A value as whole millionths.
vcl::Int64 Millionths(double AValue) {
  return static_cast<vcl::Int64>(std::trunc(QRLFloat::RoundArithmetic(AValue * 1000000.0, 0)));
}

bool NoRestriction(double AIndivisibleQuantity, double AUnitRate) {
  return QRLFloat::IsZero(AIndivisibleQuantity, 3) || QRLFloat::IsZero(AUnitRate, 3);
}

}  // namespace

bool CFxIndivisibleQuantity::TestForIndivisibleQuantity(double AQuantity, double AIndivisibleQuantity,
                                                        double AUnitRate) {
  if (NoRestriction(AIndivisibleQuantity, AUnitRate)) return true;
  const vcl::Int64 step = Millionths(AIndivisibleQuantity * AUnitRate);
  if (step == 0) return true;  // a step of no millionths restricts nothing (and must not divide)
  return Millionths(AQuantity) % step == 0;
}

double CFxIndivisibleQuantity::RoundForIndivisibleQuantity(double AQuantity, double AIndivisibleQuantity,
                                                           double AUnitRate, qrl::TQvRoundTypes AType) {
  if (AType == qrl::ctNone || NoRestriction(AIndivisibleQuantity, AUnitRate)) return AQuantity;
  VCL_ASSERT_MSG(AType != qrl::ctArithmeticSK, u"Unsupported rounding of an indivisible quantity");
  const vcl::Int64 q = static_cast<vcl::Int64>(
      std::trunc(QRLFloat::RoundDown(QRLFloat::RoundArithmetic(AQuantity * 1000000.0, 0), 0)));
  const vcl::Int64 u = static_cast<vcl::Int64>(std::trunc(
      QRLFloat::RoundDown(QRLFloat::RoundArithmetic(AIndivisibleQuantity * AUnitRate, 6) * 1000000.0, 0)));
  if (u == 0) return AQuantity;
  const vcl::Int64 r = q % u;
  if (r <= 0) return AQuantity;
  bool up = AType == qrl::ctUp;
  if (AType == qrl::ctArithmetic) up = QRLFloat::GreaterOrEqual(static_cast<double>(r), u / 2.0, 1);
  const double moved = up ? AQuantity + static_cast<double>(u - r) / 1000000.0
                          : AQuantity - static_cast<double>(r) / 1000000.0;
  return QRLFloat::RoundArithmetic(moved, 6);
}

}  // namespace business
