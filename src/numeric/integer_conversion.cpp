#include <cmath>
#include <cstdint>
#include <limits>

#include "numeric/real_math.hpp"

namespace numeric {
namespace {

// The nearest whole number to x, halves away from zero, as an Integer;
// Overflow when it lies outside Integer's range. The rounding is exact in
// double for every Real.
template <typename Integer>
Integer roundWithin(Real x) {
  const double whole = std::round(x.toDouble());
  if (whole < std::numeric_limits<Integer>::min() || whole > std::numeric_limits<Integer>::max()) {
    raiseFailure(FailureCode::Overflow);
  }
  return static_cast<Integer>(whole);
}

}  // namespace

Real toReal(std::int16_t value) {
  return Real(static_cast<float>(value));
}

std::int16_t roundToInteger(Real x) {
  return roundWithin<std::int16_t>(x);
}

Real integerQuotient(Real dividend, Real divisor) {
  const auto wholeDivisor = roundWithin<std::int32_t>(divisor);
  const auto wholeDividend = roundWithin<std::int32_t>(dividend);
  if (wholeDivisor == 0 ||
      (wholeDividend == std::numeric_limits<std::int32_t>::min() && wholeDivisor == -1)) {
    raiseFailure(FailureCode::DivisionByZero);
  }
  // Every 32-bit quotient is far below 2^127, so there always is a nearest Real.
  const std::int32_t quotient = wholeDividend / wholeDivisor;
  return *Real::nearest(static_cast<double>(quotient));
}

}  // namespace numeric
