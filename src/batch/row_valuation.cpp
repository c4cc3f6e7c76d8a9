#include "batch/row_valuation.hpp"

#include <algorithm>

#include "estimators/estimators.hpp"
#include "number_text/number_format.hpp"
#include "numeric/failure.hpp"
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
  s.sigma = row.sigma;
  result.sigma = s.sigma;
  s.dividendYield = row.dividendYield;
  if (s.dividendYield == kZero) {
    valuation::clearDividendsPaid(s);
    return;
  }
  s.dividendCount = Real(static_cast<float>(row.dividendDates.size()));
  std::size_t next = 0;
  valuation::scheduleDividends(s, [&row, &next] { return row.dividendDates.at(next++); });
}

}  // namespace

RowResult valueRow(const OptionRow& row) {
  RowResult result;
  ProgramState state;
  // Each row is a run of its own: its failure ends it and nothing else.
  try {
    enterAnswers(row, state, result);
    valuation::valueOption(state);
  } catch (const numeric::RunFailure& failure) {
    result.failure = numeric::failureReport(failure);
    return result;
  }
  result.value = state.nodeValue.at(kOne);
  result.delta = state.delta;
  return result;
}

std::string shownNumber(std::string_view picture, Real value) {
  const std::string field =
      number_text::pictureFormat(number_text::NumberPicture::parse(picture), value);
  return field.substr(std::min(field.find_first_not_of(' '), field.size()));
}

}  // namespace batch
