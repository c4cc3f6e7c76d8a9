#pragma once

#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

#include "prepared_option.hpp"
#include "support/real.hpp"

namespace greeks {

// The Black-Scholes value and greeks of a European call on a stock without
// dividends, in double: the reference that the tree approaches as its steps
// grow, for an American call on such a stock is worth the European one.
// Time in years, rate continuously compounded (r = ln of one plus the
// annual rate), theta per year.
struct BlackScholesCall {
  double stock;
  double strike;
  double years;
  double rate;
  double sigma;

  [[nodiscard]] double d1() const {
    return (std::log(stock / strike) + (rate + sigma * sigma / 2) * years) /
           (sigma * std::sqrt(years));
  }
  [[nodiscard]] double d2() const { return d1() - sigma * std::sqrt(years); }
  [[nodiscard]] double discountedStrike() const { return strike * std::exp(-rate * years); }

  static double normal(double x) { return std::erfc(-x / std::numbers::sqrt2) / 2; }
  static double density(double x) { return std::exp(-x * x / 2) / std::sqrt(2 * std::numbers::pi); }

  [[nodiscard]] double value() const {
    return stock * normal(d1()) - discountedStrike() * normal(d2());
  }
  [[nodiscard]] double gamma() const { return density(d1()) / (stock * sigma * std::sqrt(years)); }
  [[nodiscard]] double theta() const {
    return -stock * density(d1()) * sigma / (2 * std::sqrt(years)) -
           rate * discountedStrike() * normal(d2());
  }
  [[nodiscard]] double vega() const { return stock * density(d1()) * std::sqrt(years); }
  [[nodiscard]] double rho() const { return years * discountedStrike() * normal(d2()); }
};

// The sigma at which the Black-Scholes value is `value`, by bisection (the
// value rises with sigma).
inline double blackScholesImpliedSigma(BlackScholesCall call, double value) {
  double low = 1e-4;
  double high = 10;
  for (int halving = 0; halving < 200; ++halving) {
    call.sigma = (low + high) / 2;
    (call.value() < value ? low : high) = call.sigma;
  }
  return (low + high) / 2;
}

// The call of an option's terms, each as the Real that the program reads.
inline BlackScholesCall blackScholesOf(const OptionTerms& terms) {
  using testing_support::real;
  return {.stock = real(terms.stockPrice).toDouble(),
          .strike = real(terms.strikePrice).toDouble(),
          .years = real(terms.daysToMaturity).toDouble() / 365,
          .rate = std::log(real(terms.onePlusRate).toDouble()),
          .sigma = real(terms.sigma).toDouble()};
}

// Calls on a stock without dividends at N = 224, where the tree and
// Black-Scholes agree on the greeks: every combination of the moneyness S / X
// (0.9, 1, 1.1), the days to maturity (30, 91, 365, 730), sigma (0.2, 0.4)
// and one plus the rate (1.01, 1.05, 1.1). At a sigma of 0.1 and a month to
// maturity, away from the money, the greeks themselves are tiny and the
// tree's lie several per cent from them.
inline std::vector<OptionTerms> dividendFreeBook() {
  std::vector<OptionTerms> book;
  for (const double stock : {90.0, 100.0, 110.0}) {
    for (const double days : {30.0, 91.0, 365.0, 730.0}) {
      for (const double sigma : {0.2, 0.4}) {
        for (const double onePlusRate : {1.01, 1.05, 1.1}) {
          book.push_back({.stockPrice = stock,
                          .daysToMaturity = days,
                          .onePlusRate = onePlusRate,
                          .sigma = sigma});
        }
      }
    }
  }
  return book;
}

inline std::ostream& operator<<(std::ostream& out, const OptionTerms& terms) {
  out << "N " << terms.iterations << ", S " << terms.stockPrice << ", X " << terms.strikePrice
      << ", T " << terms.daysToMaturity << ", R " << terms.onePlusRate << ", sigma " << terms.sigma;
  if (terms.dividendYield != 0) {
    out << ", DY " << terms.dividendYield << " on days";
    for (const double day : terms.dividendDays) {
      out << ' ' << day;
    }
  }
  return out;
}

}  // namespace greeks
