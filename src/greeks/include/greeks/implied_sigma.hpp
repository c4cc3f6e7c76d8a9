#pragma once

#include <optional>
#include <string_view>

#include "numeric/real.hpp"
#include "program_state/program_state.hpp"

namespace greeks {

using numeric::Real;
using program_state::ProgramState;

// Why a market price has no implied sigma.
inline constexpr std::string_view kBelowIntrinsicValue = "below the option's intrinsic value";
inline constexpr std::string_view kAboveStockPrice = "above the stock price";
inline constexpr std::string_view kNoSigmaReaches = "no sigma in the valid range reaches it";

// The search ends at a sigma whose value lies this near the market price: a
// twentieth of the last digit that the value's picture shows (####.##).
inline constexpr Real kPriceTolerance{0.0005F};
// ... or when the bracket is this narrow, relative to its lower end (a few
// units in the last place of a Real): no sigma between then comes nearer.
inline constexpr Real kSigmaResolution{0x1p-21F};
// The most valuations one search runs; it ends with the nearest sigma
// found.
inline constexpr int kMaxValuations = 30;

struct ImpliedSigma {
  // The sigma whose value comes nearest the market price, when one is found.
  std::optional<Real> sigma;
  // Otherwise why not: one of the reasons above.
  std::string_view failure;
  // How many valuations the search ran.
  int valuations = 0;
};

// The implied sigma of marketPrice for the option of `prepared` (its inputs
// entered and its dividendsPaid filled, as valueOption reads them; its own
// sigma is not used): the sigma whose value, by the program's valuation,
// comes nearest the market price.
//
// The range searched is the sigmas above 0 at which the valuation succeeds
// and means something (meaningfulValue): below about |ln R| * sqrt(T / 365
// / N) the up-probability leaves 0..1, further down the valuation
// overflows; at the top the powers of the up factor overflow (at N = 224
// and a year, from a sigma of about 6). A price below max(S - X, 0), which
// exercising now brings, or above the stock price, which no call is worth,
// is not searched.
//
// The search, every step in Real: from a sigma of 0.25 (or the first of a
// few others that means something) the sigma is doubled while its value
// stays below the price, or divided by 4 while it stays above, until the
// price lies between the values of two sigmas; where the range ends on the
// way, its edge is approached by halving. Between the two, the Illinois
// form of regula falsi (a secant through the two ends, the end kept twice
// in a row weighted by half, the middle wherever the secant would leave the
// bracket) narrows it to kPriceTolerance or kSigmaResolution. The value
// moves in small jumps where sigma moves nodes across the strike, and some
// prices lie inside a jump: the sigma then comes as near as any.
ImpliedSigma impliedSigma(const ProgramState& prepared, Real marketPrice);

}  // namespace greeks
