#include "batch/row_valuation.hpp"

#include <algorithm>

#include "estimators/estimators.hpp"
#include "greeks/greeks.hpp"
#include "greeks/implied_sigma.hpp"
#include "number_text/number_format.hpp"
#include "numeric/failure.hpp"
#include "numeric/statement.hpp"
#include "program_state/program_state.hpp"
#include "valuation/valuation.hpp"

namespace batch {
namespace {

using numeric::kOne;
using numeric::kZero;
using numeric::Real;
using program_state::ProgramState;

// The answers in the dialogue's order, up to the engine (statements 120 to
// 470 and what they call).
void enterAnswers(const OptionRow& row, ProgramState& s, RowResult& result) {
  s.iterations = row.iterations;
  s.stockPrice = row.stockPrice;
  s.strikePrice = row.strikePrice;
  s.daysToMaturity = row.daysToMaturity;
  if (const auto* quotes = std::get_if<BillQuotes>(&row.rate)) {
    s.billBidDiscount = quotes->bidDiscount;
    s.billAskedDiscount = quotes->askedDiscount;
    s.billDays = quotes->days;
    estimators::rateFromBillQuotes(s);
  } else {
    s.onePlusRate = std::get<Real>(row.rate);
  }
  result.onePlusRate = s.onePlusRate;
  if (row.sigma) {
    s.sigma = *row.sigma;
    result.sigma = s.sigma;
  }
  s.dividendYield = row.dividendYield;
  if (s.dividendYield == kZero) {
    valuation::clearDividendsPaid(s);
    return;
  }
  s.dividendCount = Real(static_cast<float>(row.dividendCount));
  std::size_t next = 0;
  // The dialogue's entry of a date (statement 50100) stands for the whole
  // of it here, so that a date with no room in the schedule fails there.
  // clang-format off
  valuation::scheduleDividends(s, [&row, &next] {
    numeric::statement(50100); return row.dividendDates.at(next++);
  });
  // clang-format on
}

}  // namespace

RowResult valueRow(const OptionRow& row, bool withGreeks) {
  RowResult result;
  ProgramState state;
  // What the bumped valuations of vega and rho start from.
  std::optional<ProgramState> prepared;
  // Each row is a run of its own: its failure ends it and nothing else.
  try {
    enterAnswers(row, state, result);
    if (row.marketPrice) {
      const greeks::ImpliedSigma implied = greeks::impliedSigma(state, *row.marketPrice);
      result.impliedSigma = implied.sigma;
      result.impliedFailure = implied.failure;
      if (!row.sigma) {
        if (!implied.sigma) {
          result.failure = "no sigma given and none implied: " + std::string(implied.failure);
          return result;
        }
        state.sigma = *implied.sigma;
        result.sigma = state.sigma;
      }
    }
    if (withGreeks) {
      prepared = state;
    }
    valuation::valueOption(state);
  } catch (const numeric::RunFailure& failure) {
    result.failure = numeric::failureReport(failure);
    return result;
  }
  result.value = state.nodeValue.at(kOne);
  result.delta = state.delta;
  if (prepared) {
    result.gamma = greeks::treeGamma(state);
    result.theta = greeks::treeTheta(state);
    result.vega = greeks::vega(*prepared);
    result.rho = greeks::rho(*prepared);
  }
  return result;
}

std::string shownNumber(std::string_view picture, Real value) {
  return shownNumber(number_text::NumberPicture::parse(picture), value);
}

std::string shownNumber(const number_text::NumberPicture& picture, Real value) {
  const std::string field = number_text::pictureFormat(picture, value);
  return field.substr(std::min(field.find_first_not_of(' '), field.size()));
}

}  // namespace batch
