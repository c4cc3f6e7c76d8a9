#include "numeric/real_math.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

namespace numeric {
namespace {

// 2^f on 0 <= f <= 1, highest power first: a degree-6 polynomial with
// constant 1 and linear coefficient lnOfTwo. The other five come from a
// Remez fit (in double) minimizing the relative error with those two fixed,
// rounded to float, then adjusted by a few units in their last place to
// lower the error of the evaluation in Real arithmetic. Measured over every
// Real f in (2^-26, 1]: the Real-evaluated result is within 1.3 units in the
// last place of 2^f, and never more than one unit from the correctly rounded
// value.
constexpr std::array<Real, 7> kExp2Polynomial = {
    Real(0x1.bcabd4p-13F),
    Real(0x1.4a15ep-10F),
    Real(0x1.3c9572p-7F),
    Real(0x1.c69886p-5F),
    Real(0x1.ebfc7p-3F),
    lnOfTwo,
    Real(1.0F),
};

// log2 m on 0.5 <= m < 1 as P(m) / Q(m), highest power first, Q monic. A
// rational Remez fit (in double) minimizing the absolute error, whose seven
// coefficients were rounded to float one at a time with the rest refitted
// after each (leaving 0.12 units of 2^-24), then adjusted by a few units in
// their last place to lower the error of the evaluation in Real arithmetic.
// Measured over every Real m in [0.5, 1): the Real-evaluated ratio is within
// 4.6 x 2^-24 of log2 m; the rounding of the thirteen operations dominates.
constexpr std::array<Real, 4> kLog2Numerator = {Real(0x1.33ef2cp+2F), Real(0x1.86c63ep+2F),
                                                Real(-0x1.1b9b5ap+3F), Real(-0x1.06fd7p+1F)};
constexpr std::array<Real, 4> kLog2Denominator = {Real(1.0F), Real(0x1.9b61bep+2F),
                                                  Real(0x1.22e3ap+2F), Real(0x1.6a05e6p-2F)};

constexpr Real kOne{1.0F};
constexpr Real kExp2Limit{128.0F};
// Below this magnitude 2^t rounds to 1.
constexpr Real kExp2Negligible{0x1p-25F};
// From here on a whole exponent no longer goes through repeated squaring.
constexpr Real kSquaringLimit{65536.0F};
// Every Real of this magnitude or more is whole and even.
constexpr Real kWholeLimit{0x1p24F};

template <std::size_t kSize>
Real horner(const std::array<Real, kSize>& coefficients, Real x) {
  Real sum = coefficients[0];
  for (std::size_t i = 1; i < kSize; ++i) sum = sum * x + coefficients[i];
  return sum;
}

Real magnitude(Real x) {
  return x.isNegative() ? -x : x;
}

// p * 2^n, exact unless it leaves the range: Overflow at 2^127, 0 below 2^-128.
Real timesPowerOfTwo(Real p, int n) {
  const std::optional<Real> scaled = Real::nearest(std::ldexp(p.toDouble(), n));
  if (!scaled) raiseFailure(FailureCode::Overflow);
  return *scaled;
}

// The whole part of x, truncated toward zero; exact, as every Real of
// magnitude 2^24 or more is whole.
Real wholePart(Real x) {
  return Real(static_cast<float>(std::trunc(x.toDouble())));
}

bool isOddWhole(Real x) {
  return std::fmod(x.toDouble(), 2.0) != 0.0;
}

// base^count by repeated squaring from the lowest bit up; the base is only
// squared while a higher bit remains, so no product is formed that the
// result does not need.
Real wholePower(Real base, unsigned count) {
  Real power = kOne;
  for (;;) {
    if ((count & 1U) != 0) power = base * power;
    count >>= 1U;
    if (count == 0) return power;
    base = base * base;
  }
}

}  // namespace

Real realExp2(Real t) {
  if (magnitude(t) >= kExp2Limit) {
    if (t.isNegative()) return Real();
    raiseFailure(FailureCode::Overflow);
  }
  if (magnitude(t) < kExp2Negligible) return kOne;
  const auto whole = static_cast<int>(std::floor(t.toDouble()));
  const Real fraction = t - toReal(static_cast<std::int16_t>(whole));
  const Real power = fraction.isZero() ? kOne : horner(kExp2Polynomial, fraction);
  return timesPowerOfTwo(power, whole);
}

Real realLog2(Real x) {
  if (x.isZero() || x.isNegative()) raiseFailure(FailureCode::IllegalFunctionCall);
  if (x == kOne) return Real();
  int exponent = 0;
  const Real significand(static_cast<float>(std::frexp(x.toDouble(), &exponent)));
  const Real ratio = horner(kLog2Numerator, significand) / horner(kLog2Denominator, significand);
  return toReal(static_cast<std::int16_t>(exponent)) + ratio;
}

Real realExp(Real x) {
  return realExp2(x * log2OfE);
}

Real realLog(Real x) {
  return realLog2(x) * lnOfTwo;
}

Real realPow(Real base, Real exponent) {
  if (exponent.isZero()) return kOne;
  if (base.isZero()) {
    if (exponent.isNegative()) raiseFailure(FailureCode::DivisionByZero);
    return Real();
  }
  if (magnitude(exponent) >= kSquaringLimit) {
    if (!base.isNegative()) return realExp2(exponent * realLog2(base));
    if (magnitude(exponent) >= kWholeLimit || wholePart(exponent) != exponent) {
      raiseFailure(FailureCode::IllegalFunctionCall);
    }
    const Real power = realExp2(exponent * realLog2(-base));
    return isOddWhole(exponent) ? -power : power;
  }
  const Real whole = wholePart(exponent);
  const Real fraction = exponent - whole;
  const Real fractionPower = fraction.isZero() ? kOne : realExp2(fraction * realLog2(base));
  const auto count = static_cast<unsigned>(magnitude(whole).toDouble());
  if (count == 0) return fractionPower;
  const Real power = wholePower(base, count);
  if (exponent.isNegative()) return fractionPower / power;
  return fraction.isZero() ? power : fractionPower * power;
}

}  // namespace numeric
