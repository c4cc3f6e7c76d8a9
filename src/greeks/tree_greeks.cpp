/*
 * Derives gamma and theta from values the valuation left behind in the program state, so neither
 * needs another run. Both first require a whole step two, then do their arithmetic inside
 * unlessFailing, where a RunFailure empties only that one result. The state must already be
 * valued.
 */
#include <cmath>

#include "greeks/greeks.hpp"
#include "greeks/revaluation.hpp"
#include "numeric/real_math.hpp"

namespace greeks {
namespace {

using numeric::kHalf;
using numeric::kOne;
using numeric::realPow;

constexpr Real kTwo{2.0F};
constexpr Real kThree{3.0F};
constexpr Real kDaysPerYear{365.0F};

// Whether the tree has a step two after now that lies two steps' time away.
bool hasStepTwo(const ProgramState& valued) {
  // The step count is a Real and may be fractional: 2.5 passes the first test and fails the
  // second.
  const double steps = valued.iterations.toDouble();
  return steps >= 2.0 && std::floor(steps) == steps;
}

// The stock price at node `node` (1 to 3) of step two, formed as the tree
// forms it.
Real stepTwoPrice(const ProgramState& valued, Real node) {
  // The powers add up to two moves: node 1 takes two down factors, node 2 one of each, node 3 two
  // up factors.
  const Real multiplier =
      realPow(valued.upFactor, node - kOne) * realPow(valued.downFactor, (kTwo - node) + kOne);
  const Real dividendFactor = realPow(kOne - valued.dividendYield, valued.dividendsPaid.at(kTwo));
  return (multiplier * dividendFactor) * valued.stockPrice;
}

}  // namespace

std::optional<Real> treeGamma(const ProgramState& valued) {
  if (!hasStepTwo(valued)) {
    return std::nullopt;
  }
  return unlessFailing([&valued] {
    const Real priceBelow = stepTwoPrice(valued, kOne);
    const Real priceMiddle = stepTwoPrice(valued, kTwo);
    const Real priceAbove = stepTwoPrice(valued, kThree);
    const Real deltaAbove =
        (valued.stepTwoUpValue - valued.stepTwoMiddleValue) / (priceAbove - priceMiddle);
    const Real deltaBelow =
        (valued.stepTwoMiddleValue - valued.stepTwoDownValue) / (priceMiddle - priceBelow);
    // Each slope belongs to the middle of its price interval, and those middles lie half the full
    // span apart: prices 64, 100 and 156.25 give 46.125.
    return (deltaAbove - deltaBelow) / ((priceAbove - priceBelow) * kHalf);
  });
}

std::optional<Real> treeTheta(const ProgramState& valued) {
  if (!hasStepTwo(valued)) {
    return std::nullopt;
  }
  return unlessFailing([&valued] {
    // With 365 days and 100 steps this is 0.01, so the value change is divided by 0.02 years.
    const Real stepYears = (valued.daysToMaturity / kDaysPerYear) / valued.iterations;
    return (valued.stepTwoMiddleValue - valued.nodeValue.at(kOne)) / (stepYears * kTwo);
  });
}

}  // namespace greeks
