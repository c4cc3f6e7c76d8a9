#pragma once

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "numeric/failure.hpp"

namespace numeric {

// The program's one number type: zero (unsigned), or a sign, a 24-bit
// significand and an exponent, with magnitudes from 2^-128 to
// (1 - 2^-24) * 2^127. There is no infinity, no NaN and no gradual underflow.
//
// A Real is held as a double whose value is always such a number. An
// operation forms its result in double, then rounds that double to 24 bits
// once; every such rounding is the hardware's conversion of a double to
// float, to nearest with ties to even (roundTo24Bits lifts the band below
// float's normal range into it first). Why the double is as good as the
// exact result:
// - A product of two 24-bit significands has at most 48 bits: exact.
// - A quotient is rounded to 53 bits, which rounds to the same 24 bits as the
//   exact quotient, since 53 >= 2 * 24 + 2.
// - A sum or difference of operands whose exponents are at most 29 apart is
//   exact: from 25 places apart on, the smaller operand is too small to
//   carry into a new top bit, so the result spans at most 24 + 29 = 53 bits.
// - Further apart, double rounds the sum, but to within 2^(e-30) of the
//   larger operand a, e being its exponent (2^(e-1) <= |a| < 2^e): the other
//   operand is below 2^(e-30) in magnitude, and a plus or minus 2^(e-30) is a
//   double, so the monotonic rounding stays between them. a's neighbours
//   among the Reals are at least 2^(e-25) away (the lower one, when a is a
//   power of two), so the conversion to float gives a again, which is also
//   what the exponent-difference rule gives.
// Nothing wider ever leaves this class.
class Real {
 public:
  constexpr Real() = default;

  // The Real of a float constant. Contract, checked in debug builds: the
  // float is zero, or of a magnitude from 2^-128 to below 2^127 (every such
  // float is a Real; NaN and infinity are not); a float literal is then the
  // nearest Real to its decimal text (0.01f is 0x1.47ae14p-7).
  constexpr explicit Real(float value) : value_(withoutZeroSign(value)) {
    assert(isRealValued(value));
  }

  // The nearest Real to a finite double, ties to even (by roundTo24Bits); 0
  // below 2^-128; nothing when the rounded magnitude is 2^127 or more. Never
  // throws.
  static std::optional<Real> nearest(double value) {
    if (roundsToOverflow(value)) {
      return std::nullopt;
    }
    return fromRounded(roundTo24Bits(value));
  }

  // Whether a float that rounds an exact result is also the Real that rounds
  // it: from above 2^-126 to below 2^127, where a Real is a float normal and
  // both round once, to nearest, ties to even. (A float of exactly 2^-126 may
  // be a rounding from below, where a Real keeps more bits; from 2^127 on,
  // which includes infinity, the Real would overflow.)
  static constexpr bool floatRoundsAlike(float rounded) {
    const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(rounded) & kFloatMagnitude;
    return magnitude - kAboveSmallestNormalFloatBits < kFloatAlikeSpan;
  }
  // Whether a float that rounds an exact sum or difference of two Reals is
  // also the Real that the sum gives: floatRoundsAlike, and a significand
  // that is not all ones, the one pattern where the rounding and the
  // exponent-difference rule can part (see operator+).
  static constexpr bool floatSumRoundsAlike(float rounded) {
    // Two tests of the bits, which the compiler can evaluate both, without
    // a branch, so that rows of them vectorize (CheckedFloat).
    const bool alike = floatRoundsAlike(rounded);
    const bool allOnes = (std::bit_cast<std::uint32_t>(rounded) & kFloatFraction) == kFloatFraction;
    return alike && !allOnes;
  }
  // The Real of such a float, which is already rounded: nothing rounds here.
  // Contract: floatRoundsAlike(rounded).
  static constexpr Real fromFloatRounding(float rounded) {
    return fromRounded(static_cast<double>(rounded));
  }

  // The exact value, for output and tests.
  [[nodiscard]] constexpr double toDouble() const { return value_; }

  [[nodiscard]] constexpr bool isZero() const { return value_ == 0.0; }
  [[nodiscard]] constexpr bool isNegative() const { return value_ < 0.0; }

  // Sums and differences whose operands' exponents are more than 24 apart
  // give the larger operand unchanged (16 - 0.0000006 is 16).
  //
  // The rounded sum is that operand too, but for one case: a power of two
  // less an operand 25 places below it that exceeds a quarter of its unit,
  // which rounds to the Real just below the power of two, whose significand
  // is all ones. So the sum is rounded first, and only such a result (or one
  // outside float's normal range) goes by the exponents. An exact zero needs
  // neither: it only comes of operands of one exponent, or of two zeros.
  friend Real operator+(Real a, Real b) { return roundSum(a.value_ + b.value_, a, b, false); }
  // The right operand counts with its sign inverted.
  friend Real operator-(Real a, Real b) { return roundSum(a.value_ - b.value_, a, b, true); }
  // A zero factor gives an exact zero, which rounding keeps (without a sign).
  friend Real operator*(Real a, Real b) { return roundExact(a.value_ * b.value_); }
  // DivisionByZero for a zero divisor, whatever the dividend.
  friend Real operator/(Real a, Real b) {
    if (b.isZero()) {
      raiseFailure(FailureCode::DivisionByZero);
    }
    return roundExact(a.value_ / b.value_);
  }
  friend constexpr Real operator-(Real a) { return fromRounded(0.0 - a.value_); }

  friend constexpr bool operator==(Real a, Real b) { return a.value_ == b.value_; }
  friend constexpr auto operator<=>(Real a, Real b) { return a.value_ <=> b.value_; }

 private:
  static constexpr std::uint64_t kExponentMask = std::uint64_t{0x7FF} << 52;
  // Exponents further apart than this leave the larger operand of a sum. A
  // Real's exponent field stays below 1151 << 52, so no gap overflows with it.
  static constexpr std::int64_t kGapLimit = std::int64_t{24} << 52;
  // Halfway between the largest Real and 2^127: from here on the nearest
  // 24-bit value (a tie going to the even 2^127) is 2^127 or more.
  static constexpr double kOverflowThreshold = 0x1.ffffffp126;
  static constexpr double kSmallestMagnitude = 0x1p-128;
  static constexpr double kSmallestNormalFloat = 0x1p-126;
  // Lifts the band below float's normal range into it, exactly.
  static constexpr double kBandLift = 0x1p64;
  // Float magnitudes above 2^-126 and below 2^127, as a range of bit patterns
  // (floats of one sign order like their bits).
  static constexpr std::uint32_t kFloatMagnitude = 0x7FFFFFFF;
  static constexpr std::uint32_t kFloatFraction = 0x7FFFFF;
  static constexpr std::uint32_t kAboveSmallestNormalFloatBits =
      std::bit_cast<std::uint32_t>(0x1p-126F) + 1;
  static constexpr std::uint32_t kFloatAlikeSpan =
      std::bit_cast<std::uint32_t>(0x1p127F) - kAboveSmallestNormalFloatBits;

  // The float with a zero's sign dropped: the sign bit cleared by
  // arithmetic on the bits, without a branch or a float comparison, so that
  // loops of conversions run as vectors.
  static constexpr double withoutZeroSign(float value) {
    constexpr std::uint32_t kNegativeZeroBits = 0x80000000U;
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const auto isNegativeZero = static_cast<std::uint32_t>(bits == kNegativeZeroBits);
    return std::bit_cast<float>(bits & ~(isNegativeZero << 31U));
  }

  static constexpr Real fromRounded(double rounded) {
    Real r;
    r.value_ = rounded;
    return r;
  }

  // Decided on the exact value, before roundTo24Bits, which must not see a
  // value that rounds beyond float's range.
  static bool roundsToOverflow(double exact) { return std::fabs(exact) >= kOverflowThreshold; }

  // Rounds to a 24-bit significand, ties to even; 0 when the magnitude is
  // below 2^-128. Contract: !roundsToOverflow(exact). The hardware's
  // conversion to float does the rounding; below float's normal range the
  // value is first lifted into it, so the band from 2^-128 to 2^-126 keeps all
  // 24 bits.
  static double roundTo24Bits(double exact) {
    const double magnitude = std::fabs(exact);
    if (magnitude >= kSmallestNormalFloat) {
      return static_cast<double>(static_cast<float>(exact));
    }
    if (magnitude < kSmallestMagnitude) {
      return 0.0;
    }
    return static_cast<double>(static_cast<float>(exact * kBandLift)) / kBandLift;
  }

  // The sum or difference of a and b, formed in double (exact, or as good as
  // exact: see above), as a Real. Rounds by the conversion to float; where
  // the float's bits may be a rounding that the exponent-difference rule
  // overrides, or lie outside float's normal range, sumByExponents decides.
  // The right operand is negated only on the long way, where the rule needs
  // it.
  static Real roundSum(double exact, Real a, Real b, bool subtract) {
    const auto rounded = static_cast<float>(exact);
    if (floatSumRoundsAlike(rounded)) [[likely]] {
      return fromFloatRounding(rounded);
    }
    if (exact == 0.0) {
      return {};
    }
    return sumByExponents(a, subtract ? -b : b);
  }

  // A product's or quotient's double (see above) as a Real; sums also end
  // here once the exponent-difference rule has been ruled out. Most results
  // lie in float's normal range, where the conversion to float and a test of
  // its bits do, and many are an exact zero (the valuation multiplies by
  // many nodes worth nothing); overflow, the band and underflow go the long
  // way, through roundTo24Bits. The conversion may see a value beyond
  // float's range: it then gives infinity or float's largest value (IEEE
  // conversion), both beyond the test.
  static Real roundExact(double exact) {
    const auto rounded = static_cast<float>(exact);
    if (floatRoundsAlike(rounded)) [[likely]] {
      return fromFloatRounding(rounded);
    }
    if (exact == 0.0) {
      return {};
    }
    return roundOutsideFloatNormals(exact);
  }
  [[gnu::noinline]] static Real roundOutsideFloatNormals(double exact) {
    if (roundsToOverflow(exact)) {
      raiseFailure(FailureCode::Overflow);
    }
    return fromRounded(roundTo24Bits(exact));
  }

  // The sum by the rule itself. A zero operand's exponent field is 0, far
  // below every other Real's, so this also gives x + 0 = x and 0 + y = y.
  [[gnu::noinline]] static Real sumByExponents(Real a, Real b) {
    const std::int64_t gap = exponentField(a) - exponentField(b);
    if (static_cast<std::uint64_t>(gap + kGapLimit) > 2 * kGapLimit) {
      return gap > 0 ? a : b;
    }
    return roundExact(a.value_ + b.value_);
  }

  // The double's exponent field in place, which differs from the Real's
  // exponent by a constant, every Real being a normal double.
  static std::int64_t exponentField(Real a) {
    return static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(a.value_) & kExponentMask);
  }

  static constexpr bool isRealValued(float value) {
    const float size = value < 0.0F ? -value : value;
    return value == 0.0F || (size >= 0x1p-128F && size < 0x1p127F);
  }

  double value_ = 0.0;
};

// The small constants the program's statements use again and again.
inline constexpr Real kZero{0.0F};
inline constexpr Real kHalf{0.5F};
inline constexpr Real kOne{1.0F};
inline constexpr Real kTwo{2.0F};
inline constexpr Real kMinusOne{-1.0F};

static_assert(std::is_trivially_copyable_v<Real>);
// The rounding relies on IEEE 754 float and double, and on a conversion beyond
// float's range giving infinity.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);
static_assert(sizeof(Real) == sizeof(double));

}  // namespace numeric
