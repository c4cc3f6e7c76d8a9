#include "numeric/integer_rounding.hpp"

#include <cstdint>
#include <limits>

namespace numeric {

Real toReal(std::int16_t value) {
  return Real(static_cast<float>(value));
}

Real integerQuotient(Real dividend, Real divisor) {
  const auto wholeDivisor = roundToWhole<std::int32_t>(divisor);
  const auto wholeDividend = roundToWhole<std::int32_t>(dividend);
  if (wholeDivisor == 0 ||
      (wholeDividend == std::numeric_limits<std::int32_t>::min() && wholeDivisor == -1)) {
    raiseFailure(FailureCode::DivisionByZero);
  }
  // Every 32-bit quotient is far below 2^127, so there always is a nearest Real.
  const std::int32_t quotient = wholeDividend / wholeDivisor;
  return *Real::nearest(static_cast<double>(quotient));
}

}  // namespace numeric
