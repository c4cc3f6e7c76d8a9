/*
 * Measures how the option's value responds to sigma and to the rate by valuing two bumped copies
 * of the prepared state, which itself stays unchanged. A step that fails, or a valuation without
 * meaning, yields nothing instead of a number.
 */
#include <utility>

#include "greeks/greeks.hpp"
#include "greeks/revaluation.hpp"
#include "numeric/real_math.hpp"

namespace greeks {
namespace {

using numeric::kZero;
using numeric::realExp;

constexpr Real kTwo{2.0F};

// (value at upper - value at lower) / spread, when both valuations mean
// something.
std::optional<Real> centralDifference(ProgramState upper, ProgramState lower, Real spread) {
  // The upper state is valued first; if it means nothing, the lower valuation is skipped.
  const std::optional<Real> above = meaningfulValue(std::move(upper));
  if (!above) {
    return std::nullopt;
  }
  const std::optional<Real> below = meaningfulValue(std::move(lower));
  if (!below) {
    return std::nullopt;
  }
  return unlessFailing([&] { return (*above - *below) / spread; });
}

}  // namespace

std::optional<Real> vega(const ProgramState& prepared) {
  ProgramState upper = prepared;
  ProgramState lower = prepared;
  const std::optional<Real> spread = unlessFailing([&] {
    upper.sigma = prepared.sigma + kSigmaBump;
    lower.sigma = prepared.sigma - kSigmaBump;
    // Taken from the bumped sigmas rather than as twice the bump, so the divisor includes the
    // rounding of both sums.
    return upper.sigma - lower.sigma;
  });
  if (!spread) {
    return std::nullopt;
  }
  return centralDifference(std::move(upper), std::move(lower), *spread);
}

std::optional<Real> rho(const ProgramState& prepared) {
  if (prepared.onePlusRate <= kZero) {
    return std::nullopt;
  }
  ProgramState upper = prepared;
  ProgramState lower = prepared;
  const std::optional<Real> spread = unlessFailing([&] {
    upper.onePlusRate = prepared.onePlusRate * realExp(kRateBump);
    lower.onePlusRate = prepared.onePlusRate * realExp(-kRateBump);
    // The logarithms of the two rates lie 0.005 * 2 = 0.01 apart, whatever the rate itself is.
    return kRateBump * kTwo;
  });
  if (!spread) {
    return std::nullopt;
  }
  return centralDifference(std::move(upper), std::move(lower), *spread);
}

}  // namespace greeks
