#pragma once

#include <cstddef>
#include <vector>

#include "program_state/program_state.hpp"
#include "support/real.hpp"
#include "valuation/valuation.hpp"

namespace greeks {

// An option's terms as a test writes them.
struct OptionTerms {
  double iterations = 224;
  double stockPrice = 100;
  double strikePrice = 100;
  double daysToMaturity = 365;
  double onePlusRate = 1.05;
  double sigma = 0.2;
  double dividendYield = 0;
  // Days from now of each payment, when the yield is not zero.
  std::vector<double> dividendDays{};
};

// A fresh state with the terms entered and dividendsPaid filled as the
// dialogue fills them: what valueOption is about to value.
inline program_state::ProgramState prepared(const OptionTerms& terms) {
  using testing_support::real;
  program_state::ProgramState s;
  s.iterations = real(terms.iterations);
  s.stockPrice = real(terms.stockPrice);
  s.strikePrice = real(terms.strikePrice);
  s.daysToMaturity = real(terms.daysToMaturity);
  s.onePlusRate = real(terms.onePlusRate);
  s.sigma = real(terms.sigma);
  s.dividendYield = real(terms.dividendYield);
  if (terms.dividendYield == 0) {
    valuation::clearDividendsPaid(s);
    return s;
  }
  s.dividendCount = real(static_cast<double>(terms.dividendDays.size()));
  std::size_t next = 0;
  valuation::scheduleDividends(s, [&terms, &next] { return real(terms.dividendDays.at(next++)); });
  return s;
}

// The same state after valueOption.
inline program_state::ProgramState valued(const OptionTerms& terms) {
  program_state::ProgramState s = prepared(terms);
  valuation::valueOption(s);
  return s;
}

}  // namespace greeks
