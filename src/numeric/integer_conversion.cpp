#include <cmath>
#include <cstdint>
#include <limits>

#include "numeric/real_math.hpp"

namespace numeric {
namespace {

// The nearest whole number to x, halves away from zero, as a 64-bit value
// (every Real below 2^63 in magnitude converts exactly).
double roundHalfAway(Real x) { return std::round(x.toDouble()); }

std::int32_t roundTo32Bits(Real x) {
  const double whole = roundHalfAway(x);
  if (whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max()) {
    raiseFailure(FailureCode::Overflow);
  }
  return static_cast<std::int32_t>(whole);
}

}  // namespace

Real toReal(std::int16_t value) { return Real(static_cast<float>(value)); }

std::int16_t roundToInteger(Real x) {
  const double whole = roundHalfAway(x);
  if (whole < std::numeric_limits<std::int16_t>::min() ||
      whole > std::numeric_limits<std::int16_t>::max()) {
    raiseFailure(FailureCode::Overflow);
  }
  return static_cast<std::int16_t>(whole);
}

Real integerQuotient(Real dividend, Real divisor) {
  const std::int32_t wholeDivisor = roundTo32Bits(divisor);
  const std::int32_t wholeDividend = roundTo32Bits(dividend);
  if (wholeDivisor == 0 ||
      (wholeDividend == std::numeric_limits<std::int32_t>::min() && wholeDivisor == -1)) {
    raiseFailure(FailureCode::DivisionByZero);
  }
  // Every 32-bit quotient is finite and far below 2^127.
  return *Real::nearest(static_cast<double>(wholeDividend / wholeDivisor));
}

}  // namespace numeric
