#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "numeric/real.hpp"

// The hardware float arithmetic below stands for Real arithmetic only on
// these terms: every float operation is rounded to float on its own (no
// wider evaluation, no fused multiply-add: every preset compiles with
// -ffp-contract=off), infinities and NaNs behave as IEEE 754 says, and at
// run time the rounding is to nearest and subnormal numbers are neither
// flushed nor read as zero (floatHardwareAsAssumed).
static_assert(FLT_EVAL_METHOD == 0, "float operations must round to float");
static_assert(std::numeric_limits<float>::is_iec559 &&
              std::numeric_limits<float>::has_denorm == std::denorm_present);
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the checked float arithmetic needs IEEE 754 float semantics: no -ffast-math"
#endif

namespace numeric {

// Whether the hardware rounds float results to nearest and keeps subnormal
// numbers, as CheckedFloat needs. Reads the current floating-point
// environment, so a caller can decide per use.
bool floatHardwareAsAssumed();

// A hardware float that gives a Real operation's result, or records that it
// cannot: a value that is not exact is NaN, which every later operation keeps
// (a NaN operand gives NaN, which no check passes, and greaterOf keeps it
// too). A computation in CheckedFloat thus either ends exact, and then every
// step of it gave the Real result, or ends NaN, and then it means nothing
// and the Real operations have to run.
//
// Why an exact CheckedFloat result is the Real result. Every operand is a
// Real that float holds exactly: zero, or a float normal of magnitude 2^-126
// or more (below 2^127, as every Real). Hardware float rounds the exact
// result once, to nearest with ties to even on the same 24-bit grid as a Real
// wherever both are normal; the result r is checked:
// - r is zero. For + and -, the exact result is then zero: a nonzero sum of
//   two floats that falls below float's normal range is a subnormal held
//   exactly, never rounded to zero. The Real result is zero. For * and /,
//   the exact value is at most 2^-150 in magnitude (float rounds anything
//   larger to a subnormal), below 2^-128, so the Real result is 0 too.
// - 2^-126 < |r| < 2^127 (Real::floatRoundsAlike). The exact result is then
//   above 2^-126 as well, for float's rounding is monotonic and 2^-126 is a
//   float; from there to 2^127 the Reals and the float normals are the same
//   numbers, both round to nearest with ties to even, and no overflow
//   happens. Below 2^-126 a Real keeps 24 bits where float does not, and a
//   float result of exactly 2^-126 may round a value below it: neither
//   passes. From 2^127 on, infinity included, the Real operation overflows:
//   it does not pass either, and neither does a NaN.
// - For + and -, also a significand that is not all ones
//   (Real::floatSumRoundsAlike). When the operands' exponents are more than
//   24 apart the Real result is the larger operand a, unchanged; the other
//   one is then below half a unit of a's last place, so float's rounding
//   gives a as well, except when a is a power of two and the other operand,
//   of opposite sign, exceeds half a unit of the last place below a: float
//   then gives the float just below a power of two, whose significand is all
//   ones. A result with any other significand is a's, or comes of operands
//   at most 24 places apart, which round correctly in both.
// A division by zero gives infinity or NaN, which do not pass: the Real
// operation has to run, and fails. A comparison of two exact values is the
// comparison of the Reals, and zero's sign, which float keeps and a Real
// does not have, changes no comparison and no magnitude; toReal() drops it.
class CheckedFloat {
 public:
  constexpr CheckedFloat() = default;
  // A float constant. Contract: a Real that float holds (zero, or a normal
  // float below 2^127).
  constexpr explicit CheckedFloat(float value) : value_(value) {}

  // The Real as a float when float holds it; not exact when the Real lies
  // below float's normal range, or when there is none.
  static CheckedFloat of(Real real) {
    const double value = real.toDouble();
    if (value == 0.0 || std::fabs(value) >= kSmallestNormal) {
      return CheckedFloat(static_cast<float>(value));
    }
    return CheckedFloat(kNotExact);
  }
  static CheckedFloat of(const std::optional<Real>& real) {
    return real ? of(*real) : CheckedFloat(kNotExact);
  }
  // A float that rounds the exact result of a Real operation: exact where it
  // is the Real that rounds it too (Real::floatRoundsAlike).
  static CheckedFloat ofRounding(float rounded) {
    return unlessExact(rounded, Real::floatRoundsAlike(rounded));
  }

  // Not NaN, told by the bits, which vectorizes where a float comparison
  // with itself may not.
  [[nodiscard]] bool isExact() const {
    return (std::bit_cast<std::uint32_t>(value_) & kMagnitudeBits) <= kInfinityBits;
  }
  // The Real that this value stands for. Contract: isExact().
  [[nodiscard]] Real toReal() const { return Real(value_); }
  // The hardware float itself: NaN when not exact.
  [[nodiscard]] constexpr float toFloat() const { return value_; }

  friend CheckedFloat operator+(CheckedFloat a, CheckedFloat b) {
    return checkedSum(a.value_ + b.value_);
  }
  friend CheckedFloat operator-(CheckedFloat a, CheckedFloat b) {
    return checkedSum(a.value_ - b.value_);
  }
  friend CheckedFloat operator*(CheckedFloat a, CheckedFloat b) {
    return checkedProduct(a.value_ * b.value_);
  }
  friend CheckedFloat operator/(CheckedFloat a, CheckedFloat b) {
    return checkedProduct(a.value_ / b.value_);
  }
  friend bool operator>(CheckedFloat a, CheckedFloat b) { return a.value_ > b.value_; }

  // a when a > b, otherwise b; not exact when either is not.
  friend CheckedFloat greaterOf(CheckedFloat a, CheckedFloat b) {
    const float greater = a.value_ > b.value_ ? a.value_ : b.value_;
    return CheckedFloat(std::isunordered(a.value_, b.value_) ? kNotExact : greater);
  }

 private:
  static constexpr float kNotExact = std::numeric_limits<float>::quiet_NaN();
  static constexpr std::uint32_t kQuietNaNBits = 0x7FC00000U;
  static constexpr std::uint32_t kMagnitudeBits = 0x7FFFFFFFU;
  static constexpr std::uint32_t kInfinityBits = 0x7F800000U;
  static constexpr double kSmallestNormal = 0x1p-126;

  // Both tests of a result are plain values of its bits, and a result that
  // is not exact becomes NaN by setting bits (exponent all ones, the quiet
  // bit), not by a choice between two floats: the compiler then has no NaN
  // constant to carry into the next operations and branch on, and a row of
  // checked operations vectorizes.
  static CheckedFloat checkedSum(float rounded) {
    const bool zero = rounded == 0.0F;
    const bool alike = Real::floatSumRoundsAlike(rounded);
    return unlessExact(rounded, zero || alike);
  }
  static CheckedFloat checkedProduct(float rounded) {
    const bool zero = rounded == 0.0F;
    const bool alike = Real::floatRoundsAlike(rounded);
    return unlessExact(rounded, zero || alike);
  }
  static CheckedFloat unlessExact(float rounded, bool exact) {
    const std::uint32_t poison = exact ? 0U : kQuietNaNBits;
    return CheckedFloat(std::bit_cast<float>(std::bit_cast<std::uint32_t>(rounded) | poison));
  }

  float value_ = 0.0F;
};

}  // namespace numeric
