#include "number_text/decimal_conversion.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "number_text/wide_integer.hpp"

namespace number_text {
namespace {

constexpr int kLargestDecimalExponent = 38;
constexpr int kSmallestDecimalExponent = -55;
static_assert(-kSmallestDecimalExponent <= kLargestPowerOfFive);

constexpr int kRealBits = 24;
constexpr int kDoubleBits = 53;
constexpr std::uint64_t kExactWholeLimit = std::uint64_t{1} << kRealBits;

// 10^n rounded once to `bits` significant bits, ties to even. A double 10^n is
// itself rounded beyond 10^22, so rounding that again to 24 bits could land on
// the wrong side of a tie; 5^n is rounded exactly instead and the power of two
// added afterwards.
double roundedPowerOfTen(int n, int bits) {
  const Uint128 power = powerOfFive(n);
  const int dropped = std::max(bitWidth(power) - bits, 0);
  return std::ldexp(static_cast<double>(shiftRightNearest(power, dropped)), dropped + n);
}

}  // namespace

std::optional<numeric::Real> toNearestReal(const DecimalNumber& number) {
  if (number.exponent > kLargestDecimalExponent) {
    return std::nullopt;
  }
  if (number.exponent < kSmallestDecimalExponent) {
    return numeric::Real();
  }
  const int places = std::abs(number.exponent);
  double whole = 0.0;
  double power = 0.0;
  if (number.whole < kExactWholeLimit) {
    // One Real multiplication or division by the nearest Real to 10^places.
    // Below 10^-38 a Real divides M / 2^128 by that power / 2^128 instead,
    // which leaves the quotient as it is. The double product of two 24-bit
    // numbers is exact and a double quotient rounds to the same 24 bits as the
    // exact one, so the one rounding happens in Real::nearest.
    whole = static_cast<double>(number.whole);
    power = roundedPowerOfTen(places, kRealBits);
  } else {
    // Long entries are scaled in double. The lowest bit of M stands for the
    // digits that did not fit, so that the conversion of M to double does not
    // mistake a value above a halfway point for the halfway point itself.
    whole = static_cast<double>(number.whole | (number.droppedNonzero ? 1U : 0U));
    power = roundedPowerOfTen(places, kDoubleBits);
  }
  const double magnitude = number.exponent >= 0 ? whole * power : whole / power;
  return numeric::Real::nearest(number.negative ? -magnitude : magnitude);
}

}  // namespace number_text
