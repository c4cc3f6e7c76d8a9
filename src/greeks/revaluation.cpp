#include "greeks/revaluation.hpp"

#include "valuation/valuation.hpp"

namespace greeks {

using numeric::kOne;
using numeric::kZero;

std::optional<Real> meaningfulValue(ProgramState prepared) {
  const std::optional<bool> valued = unlessFailing([&prepared] {
    valuation::valueOption(prepared);
    return true;
  });
  // An up-probability within 0..1 also means a step growth above 0: it lies
  // between the down and the up factor.
  const bool meaningful =
      valued && prepared.upProbability >= kZero && prepared.upProbability <= kOne;
  if (!meaningful) {
    return std::nullopt;
  }
  return prepared.nodeValue.at(kOne);
}

}  // namespace greeks
