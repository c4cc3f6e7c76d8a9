#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "batch/option_row.hpp"
#include "number_text/number_format.hpp"
#include "numeric/real.hpp"

namespace batch {

// What a row's valuation leaves: the results when it ran to the end, the
// rate and sigma when it got that far, and otherwise the failure as the
// dialogue reports it ("Division by zero in line 490").
struct RowResult {
  std::optional<numeric::Real> value;
  std::optional<numeric::Real> delta;
  // With the greeks asked for, those that could be had (greeks.hpp): none
  // when the value failed.
  std::optional<numeric::Real> gamma;
  std::optional<numeric::Real> theta;
  std::optional<numeric::Real> vega;
  std::optional<numeric::Real> rho;
  std::optional<numeric::Real> onePlusRate;
  std::optional<numeric::Real> sigma;
  std::string failure;
  // With a market price, its implied sigma, or why it has none.
  std::optional<numeric::Real> impliedSigma;
  std::string impliedFailure;
};

// Values the option as the first valuation of a fresh run of the dialogue
// given the same answers would: a fresh ProgramState, the bill's rate by the
// estimators, the dividend schedule or the cleared counts, the engine. With
// a market price, also its implied sigma, which is the sigma valued at when
// the row gives none; with withGreeks, also gamma, theta, vega and rho.
// Safe to call from several threads at once.
RowResult valueRow(const OptionRow& row, bool withGreeks = false);

// A number through one of the dialogue's pictures, without the field's
// leading blanks: "10.37", "0.634", "%-7300.03".
std::string shownNumber(std::string_view picture, numeric::Real value);
// The same through a picture read once.
std::string shownNumber(const number_text::NumberPicture& picture, numeric::Real value);

}  // namespace batch
