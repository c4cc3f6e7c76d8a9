#pragma once

#include <cmath>
#include <optional>

#include "numeric/real.hpp"
#include "numeric/whole_power.hpp"

namespace numeric {

// The Real nearest to log2 e.
inline constexpr Real kLog2OfE{0x1.715476p+0F};
// The Real nearest to ln 2.
inline constexpr Real kLnOfTwo{0x1.62e43p-1F};

// From here on a whole exponent no longer goes through repeated squaring.
inline constexpr Real kSquaringLimit{65536.0F};

// 2 raised to t: 0 for t <= -128, Overflow when the result reaches 2^127.
// An approximation evaluated in Real arithmetic, within about a unit in the
// last place.
Real realExp2(Real t);
// Base-2 logarithm: the exponent plus a rational approximation of the
// significand's logarithm, evaluated in Real arithmetic; exactly 0 for 1.
// IllegalFunctionCall for x <= 0.
Real realLog2(Real x);
// e raised to x: realExp2(x * kLog2OfE).
Real realExp(Real x);
// Natural logarithm: realLog2(x) * kLnOfTwo.
Real realLog(Real x);
// base raised to exponent. A whole exponent below 65536 in magnitude is done
// by repeated squaring (a negative one divides into 1), a fraction through
// realExp2 and realLog2. Failures: IllegalFunctionCall for a negative base
// with a fractional exponent, or with one of magnitude 2^24 or more;
// DivisionByZero for 0 to a negative power and for a negative power whose
// positive counterpart became 0; Overflow from any product or from realExp2.
Real realPowInGeneral(Real base, Real exponent);

// realPow's most frequent cases, without failing: the exponent 0, which
// gives 1 for every base, and a whole exponent whose power float can form (a
// negative one divides it into 1, which cannot fail: the power lies above
// 2^-126 and below 2^127). Nothing for every other case, which
// realPowInGeneral decides.
inline std::optional<Real> realPowInFloat(Real base, Real exponent) {
  if (exponent.isZero()) {
    return kOne;
  }
  const double size = std::fabs(exponent.toDouble());
  if (size < kSquaringLimit.toDouble()) {
    const auto count = static_cast<unsigned>(size);
    if (count == size) {
      if (const std::optional<Real> power = wholePowerInFloat(base, count)) {
        return exponent.isNegative() ? kOne / *power : *power;
      }
    }
  }
  return std::nullopt;
}

// realPowInGeneral, with realPowInFloat's cases inline.
inline Real realPow(Real base, Real exponent) {
  if (const std::optional<Real> power = realPowInFloat(base, exponent)) {
    return *power;
  }
  return realPowInGeneral(base, exponent);
}

}  // namespace numeric
