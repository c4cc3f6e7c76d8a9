#include "numeric/real_math.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "numeric/integer_rounding.hpp"
#include "numeric/whole_power.hpp"

namespace numeric {
namespace {

// 2^f on 0 <= f <= 1, highest power first: a degree-6 polynomial with
// constant 1 and linear coefficient kLnOfTwo. The other five come from a
// Remez fit in double of the relative error with those two fixed (3e-9 after
// rounding the five to float). Measured over every Real f in [2^-26, 1], the
// polynomial evaluated in Real arithmetic is within 1.30 units in the last
// place of 2^f, and so never more than one step from the correctly rounded
// value; for -1/2 <= t < 0 the rounding of f = t + 1 adds up to 0.35 units.
constexpr std::array<Real, 7> kExp2Polynomial = {
    Real(0x1.bcabd4p-13F),
    Real(0x1.4a15ep-10F),
    Real(0x1.3c9572p-7F),
    Real(0x1.c69886p-5F),
    Real(0x1.ebfc7p-3F),
    kLnOfTwo,
    Real(1.0F),
};

// log2 m on 0.5 <= m < 1 as P(m) / Q(m), highest power first, Q monic. A
// rational Remez fit in double of the absolute error (5e-9); its seven
// coefficients were rounded to float one at a time, the rest refitted after
// each (0.12 x 2^-24 left). The thirteen Real operations of the evaluation
// then dominate, so the coefficients were moved by a few units in their last
// place to lower the error measured in Real arithmetic, keeping m = 0.5 at
// exactly -1 (powers of two have exact logarithms) and every m below 1
// negative. Measured over every Real m in [0.5, 1), the ratio evaluated in
// Real arithmetic is within 4.44 x 2^-24 of log2 m.
constexpr std::array<Real, 4> kLog2Numerator = {Real(0x1.33ef34p+2F), Real(0x1.86c642p+2F),
                                                Real(-0x1.1b9b5cp+3F), Real(-0x1.06fd72p+1F)};
constexpr std::array<Real, 4> kLog2Denominator = {Real(1.0F), Real(0x1.9b61b8p+2F),
                                                  Real(0x1.22e3a8p+2F), Real(0x1.6a05cep-2F)};

constexpr Real kExp2Limit{128.0F};
// Below this magnitude 2^t rounds to 1.
constexpr Real kExp2Negligible{0x1p-25F};
// Every Real of this magnitude or more is whole and even.
constexpr Real kWholeLimit{0x1p24F};

template <std::size_t kSize>
Real horner(const std::array<Real, kSize>& coefficients, Real x) {
  Real sum = coefficients[0];
  for (std::size_t i = 1; i < kSize; ++i) {
    sum = sum * x + coefficients[i];
  }
  return sum;
}

Real magnitude(Real x) {
  return x.isNegative() ? -x : x;
}

// p * 2^n. With p a Real this is exact whenever it stays in the range (a
// Real keeps all 24 bits down to 2^-128), so nearest() rounds nothing here: it
// only applies the range, Overflow at 2^127 and 0 below 2^-128.
Real timesPowerOfTwo(Real p, int n) {
  const std::optional<Real> scaled = Real::nearest(std::ldexp(p.toDouble(), n));
  if (!scaled) {
    raiseFailure(FailureCode::Overflow);
  }
  return *scaled;
}

// The whole part of x, truncated toward zero. Contract: |x| < 2^24, where the
// whole part fits a 32-bit integer and is exact as a float.
Real wholePart(Real x) {
  return Real(static_cast<float>(static_cast<std::int32_t>(x.toDouble())));
}

bool isOddWhole(Real x) {
  return std::fmod(x.toDouble(), 2.0) != 0.0;
}

}  // namespace

Real realExp2(Real t) {
  if (magnitude(t) >= kExp2Limit) {
    if (t.isNegative()) {
      return {};
    }
    raiseFailure(FailureCode::Overflow);
  }
  if (magnitude(t) < kExp2Negligible) {
    return kOne;
  }
  const auto whole = static_cast<int>(std::floor(t.toDouble()));
  const Real fraction = t - toReal(static_cast<std::int16_t>(whole));
  const Real power = fraction.isZero() ? kOne : horner(kExp2Polynomial, fraction);
  return timesPowerOfTwo(power, whole);
}

Real realLog2(Real x) {
  if (x.isZero() || x.isNegative()) {
    raiseFailure(FailureCode::IllegalFunctionCall);
  }
  if (x == kOne) {
    return {};
  }
  int exponent = 0;
  const Real significand(static_cast<float>(std::frexp(x.toDouble(), &exponent)));
  const Real ratio = horner(kLog2Numerator, significand) / horner(kLog2Denominator, significand);
  return toReal(static_cast<std::int16_t>(exponent)) + ratio;
}

Real realExp(Real x) {
  return realExp2(x * kLog2OfE);
}

Real realLog(Real x) {
  return realLog2(x) * kLnOfTwo;
}

Real realPowInGeneral(Real base, Real exponent) {
  if (exponent.isZero()) {
    return kOne;
  }
  if (base.isZero()) {
    if (exponent.isNegative()) {
      raiseFailure(FailureCode::DivisionByZero);
    }
    return {};
  }
  if (magnitude(exponent) >= kSquaringLimit) {
    if (!base.isNegative()) {
      return realExp2(exponent * realLog2(base));
    }
    if (magnitude(exponent) >= kWholeLimit || wholePart(exponent) != exponent) {
      raiseFailure(FailureCode::IllegalFunctionCall);
    }
    const Real power = realExp2(exponent * realLog2(-base));
    return isOddWhole(exponent) ? -power : power;
  }
  const Real whole = wholePart(exponent);
  const auto count = static_cast<unsigned>(magnitude(whole).toDouble());
  // A whole exponent has no fraction to raise (its factor is exactly 1), so
  // the power alone is the result, or divides 1. realPow reaches here only
  // when realPowInFloat found the float chain unfit for this base and count,
  // so the Real chain runs at once.
  if (whole == exponent) {
    const Real power = wholePowerBySquaring(base, count);
    return exponent.isNegative() ? kOne / power : power;
  }
  const Real fraction = exponent - whole;
  const Real fractionPower = realExp2(fraction * realLog2(base));
  if (count == 0) {
    return fractionPower;
  }
  const Real power = wholePower(base, count);
  if (exponent.isNegative()) {
    return fractionPower / power;
  }
  return fractionPower * power;
}

}  // namespace numeric
