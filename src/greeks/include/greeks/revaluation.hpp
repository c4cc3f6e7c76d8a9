#pragma once

#include <optional>

#include "numeric/failure.hpp"
#include "numeric/real.hpp"
#include "program_state/program_state.hpp"

namespace greeks {

using numeric::Real;
using program_state::ProgramState;

// What operation returns, or nothing when it ends in a RunFailure. The
// greeks and the implied sigma run valuations and arithmetic of their own
// beside the option's valuation; each is a run of its own, whose failure
// empties its one result and stops nothing else, so this is its outermost
// level.
template <typename Operation>
auto unlessFailing(Operation&& operation) -> std::optional<decltype(operation())> {
  try {
    return operation();
  } catch (const numeric::RunFailure&) {
    return std::nullopt;
  }
}

// The option's value by a valuation of its own on a copy of prepared (its
// inputs entered and its dividendsPaid filled, as valueOption reads them),
// or nothing when that valuation fails or means nothing: an up-probability
// outside 0..1 gives a tree whose nodes are no expected values.
std::optional<Real> meaningfulValue(ProgramState prepared);

}  // namespace greeks
