#pragma once

#include <optional>

#include "numeric/real.hpp"
#include "program_state/program_state.hpp"

namespace greeks {

using numeric::Real;
using program_state::ProgramState;

// The greeks beside the value and the delta, each in Real arithmetic, each
// nothing where it cannot be had: a tree too small for it, a valuation or a
// step of its own arithmetic that fails, or a bumped valuation that means
// nothing (meaningfulValue).

// Gamma and theta come from the valuation itself: `valued` is the state
// that valueOption left, with the values of the tree's step two after now
// (ProgramState's stepTwo fields). Both need a whole number of iterations
// of 2 or more: a fractional tree's steps count down from the fraction at
// expiration, so none lies two steps from now.
//
// Gamma, from the three step-two nodes: their stock prices as the tree
// forms them, S_i = ((U^(i-1) * D^(3-i)) * (1 - DY)^dividendsPaid(2)) * S
// for i = 1 (down, down), 2 (up, down) and 3 (up, up), and their values
// V_1, V_2, V_3:
//   deltaAbove = (V_3 - V_2) / (S_3 - S_2)
//   deltaBelow = (V_2 - V_1) / (S_2 - S_1)
//   gamma      = (deltaAbove - deltaBelow) / ((S_3 - S_1) * 0.5)
std::optional<Real> treeGamma(const ProgramState& valued);

// Theta, per year of 365 days: the middle step-two node, whose stock price
// is S * U * D (about S, less the payments of the first two steps), against
// today's value, two steps later:
//   theta = (V_2 - value) / ((T / 365 / N) * 2)
std::optional<Real> treeTheta(const ProgramState& valued);

// Vega and rho come from two more valuations each, of `prepared`, the state
// that valueOption is about to value (meaningfulValue), with sigma or the
// rate moved by a bump up and down: central differences.

// Vega, per unit of sigma:
//   vega = (value(sigma + h) - value(sigma - h)) / ((sigma + h) - (sigma - h))
// with h = kSigmaBump. Bumps much below 0.001 show the rounding of the
// values; the tree's value moves unevenly in sigma away from the money
// (the strike falls between nodes that move with sigma), which no bump up
// to 0.02 smooths out.
inline constexpr Real kSigmaBump{0.005F};
std::optional<Real> vega(const ProgramState& prepared);

// Rho, per unit of the continuously compounded annual rate r = ln R, R being
// one plus the rate: the rate moved by h either way, R * e^h and R * e^-h,
//   rho = (value(R * e^h) - value(R * e^-h)) / (h * 2)
// with h = kRateBump. The per-step growth R^(T / 365 / N) lies so near 1
// that its rounding swamps bumps of 0.002 or less; from 0.02 on, the
// curvature of the value in r shows where sigma is low. Nothing for R not
// above 0, which has no such rate.
inline constexpr Real kRateBump{0.005F};
std::optional<Real> rho(const ProgramState& prepared);

}  // namespace greeks
