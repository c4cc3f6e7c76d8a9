#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "numeric/failure.hpp"
#include "numeric/integer_rounding.hpp"
#include "numeric/real.hpp"

namespace numeric {

// An array of Real with the indexes 0..kLastIndex. A statement's way in is
// at(): the index is a Real rounded by roundToInteger (Overflow outside
// -32768..32767), and an index outside the array is SubscriptOutOfRange, so
// nothing is ever read or written outside it. Code that walks the whole
// array by int indexes takes elements(), a span of fixed extent.
template <int kLastIndex>
class RealArray {
 public:
  // The number of elements, index 0 included.
  static constexpr int kSize = kLastIndex + 1;

  Real& at(Real index) { return elements_[checkedIndex(index)]; }
  const Real& at(Real index) const { return elements_[checkedIndex(index)]; }
  std::span<Real, kSize> elements() { return elements_; }
  std::span<const Real, kSize> elements() const { return elements_; }

 private:
  static std::size_t checkedIndex(Real index) {
    // An index that rounds into the array needs one test and one addition:
    // from -1/2 up, a Real plus 1/2 truncates to its rounding (as in
    // roundToWhole, which says why a Real, unlike a wider double, never
    // rounds wrong that way). Everything else takes the full way, failures
    // included.
    constexpr double kAbove = kLastIndex + 0.5;
    const double value = index.toDouble();
    if (value > -0.5 && value < kAbove) [[likely]] {
      // NOLINTNEXTLINE(bugprone-incorrect-roundings)
      return static_cast<std::size_t>(static_cast<int>(value + 0.5));
    }
    const int rounded = roundToInteger(index);
    if (rounded < 0 || rounded > kLastIndex) {
      raiseFailure(FailureCode::SubscriptOutOfRange);
    }
    return static_cast<std::size_t>(rounded);
  }

  std::array<Real, kLastIndex + 1> elements_{};
};

}  // namespace numeric
