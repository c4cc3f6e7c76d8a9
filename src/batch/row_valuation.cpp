#include "batch/row_valuation.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "estimators/estimators.hpp"
#include "greeks/greeks.hpp"
#include "greeks/implied_sigma.hpp"
#include "number_text/entry_parser.hpp"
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

// Nine significant digits tell every Real from its neighbours.
constexpr int kMaxDigits = 9;

// A value rounded to a number of significant digits, written as a plain
// decimal ("0.000015", "16777216"; when its exponent is from -5 to 8) and
// with an exponent ("1.5e-05", "1.7e+38").
struct DecimalForms {
  std::string fixed;
  std::string exponential;
};

DecimalForms decimalForms(Real value, int digits) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.*e", digits - 1, value.toDouble());
  const std::string scientific = text.data();
  const std::size_t mark = scientific.find('e');
  const bool negative = scientific.front() == '-';
  std::string mantissa = scientific.substr(negative ? 1 : 0, mark - (negative ? 1 : 0));
  const int exponent = std::stoi(scientific.substr(mark + 1));
  mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
  while (mantissa.size() > 1 && mantissa.back() == '0') {
    mantissa.pop_back();
  }
  const std::string sign = negative ? "-" : "";
  DecimalForms forms;
  std::snprintf(text.data(), text.size(), "%s%c%s%se%+03d", sign.c_str(), mantissa.front(),
                mantissa.size() > 1 ? "." : "", mantissa.substr(1).c_str(), exponent);
  forms.exponential = text.data();
  constexpr int kLowestFixed = -5;
  constexpr int kHighestFixed = 8;
  if (exponent < kLowestFixed || exponent > kHighestFixed) {
    return forms;
  }
  const auto integerDigits = static_cast<std::size_t>(std::max(exponent + 1, 0));
  if (exponent < 0) {
    forms.fixed =
        sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
  } else if (mantissa.size() <= integerDigits) {
    forms.fixed = sign + mantissa + std::string(integerDigits - mantissa.size(), '0');
  } else {
    forms.fixed = sign + mantissa.substr(0, integerDigits) + "." + mantissa.substr(integerDigits);
  }
  return forms;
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

std::string shortestDecimal(Real value) {
  // The entry parser reads most decimals as the nearest Real, but rounds
  // twice for some far from 1 (a 9-digit mantissa, a large decimal
  // exponent), so where no form it reads back exists, the correctly rounded
  // reading of other tools decides.
  const auto byParser = [value](const std::string& text) {
    const number_text::NumbersEntry entry = number_text::parseNumbers(text, 1);
    return entry.verdict == number_text::EntryVerdict::Accepted && entry.values.front() == value;
  };
  const auto byNearest = [value](const std::string& text) {
    return Real::nearest(std::strtod(text.c_str(), nullptr)) == value;
  };
  for (const auto& readsBack : {std::function<bool(const std::string&)>(byParser),
                                std::function<bool(const std::string&)>(byNearest)}) {
    for (int digits = 1; digits <= kMaxDigits; ++digits) {
      const DecimalForms forms = decimalForms(value, digits);
      if (!forms.fixed.empty() && readsBack(forms.fixed)) {
        return forms.fixed;
      }
      if (readsBack(forms.exponential)) {
        return forms.exponential;
      }
    }
  }
  return decimalForms(value, kMaxDigits).exponential;
}

std::string shownNumber(std::string_view picture, Real value) {
  const std::string field =
      number_text::pictureFormat(number_text::NumberPicture::parse(picture), value);
  return field.substr(std::min(field.find_first_not_of(' '), field.size()));
}

}  // namespace batch
