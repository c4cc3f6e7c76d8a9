#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "numeric/failure.hpp"
#include "numeric/real.hpp"

namespace numeric {

// The nearest whole number to x, halves away from zero, as an Integer;
// Overflow when it lies outside Integer's range, so x must lie strictly
// between the range's ends widened by a half.
//
// Adding a half of x's sign and truncating is that rounding: with 24
// significant bits, x plus a half is exact in double from a magnitude of 1/2
// up, and below 1/2 it stays under 1 in magnitude whatever its rounding (the
// largest Real below 1/2 is 1/2 - 2^-25), so it truncates to 0.
template <typename Integer>
Integer roundToWhole(Real x) {
  constexpr double kBelow = static_cast<double>(std::numeric_limits<Integer>::min()) - 0.5;
  constexpr double kAbove = static_cast<double>(std::numeric_limits<Integer>::max()) + 0.5;
  const double value = x.toDouble();
  if (!(value > kBelow && value < kAbove)) {
    raiseFailure(FailureCode::Overflow);
  }
  return static_cast<Integer>(value + std::copysign(0.5, value));
}

// Every 16-bit signed integer exactly.
Real toReal(std::int16_t value);

// The nearest whole number, halves away from zero. Overflow outside
// -32768..32767 (so -32768.5 < x < 32767.5 is accepted). Inline, as every
// array index goes through it.
inline std::int16_t roundToInteger(Real x) {
  return roundToWhole<std::int16_t>(x);
}

// The program's integer division on 32-bit signed integers: divisor and
// dividend rounded to the nearest whole number, halves away from zero
// (Overflow outside the 32-bit range); DivisionByZero for a divisor of 0 and
// for -2147483648 / -1; the quotient truncated toward zero, returned as the
// nearest Real.
Real integerQuotient(Real dividend, Real divisor);

}  // namespace numeric
