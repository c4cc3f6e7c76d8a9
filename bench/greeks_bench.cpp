// What the greeks and the implied sigma cost beside the valuation they
// extend, at the largest tree (224 steps), with and without dividends: one
// valuation of a fresh copy of the option; the same with gamma, theta, vega
// and rho (at most the time of 5 valuations); the implied sigma of market
// prices from a sigma of 0.1 to 0.8 (at most 30). And the same three as a
// batch row costs them: the row alone, with --greeks, with a market price.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "batch/option_row.hpp"
#include "batch/row_valuation.hpp"
#include "greeks/greeks.hpp"
#include "greeks/implied_sigma.hpp"
#include "numeric/real.hpp"
#include "program_state/program_state.hpp"
#include "valuation/valuation.hpp"

namespace {

using numeric::Real;
using program_state::ProgramState;

// A year at the money, 224 steps, 5 %, sigma 0.2; with dividends four of
// 1.25 %, one a quarter.
ProgramState option(bool withDividends) {
  ProgramState s;
  s.iterations = Real(224.0F);
  s.stockPrice = Real(100.0F);
  s.strikePrice = Real(100.0F);
  s.daysToMaturity = Real(365.0F);
  s.onePlusRate = Real(1.05F);
  s.sigma = Real(0.2F);
  if (!withDividends) {
    valuation::clearDividendsPaid(s);
    return s;
  }
  s.dividendYield = Real(0.0125F);
  s.dividendCount = Real(4.0F);
  constexpr std::array kPaymentDays = {Real(91.0F), Real(182.0F), Real(273.0F), Real(364.0F)};
  std::size_t next = 0;
  valuation::scheduleDividends(s, [&next, &kPaymentDays] { return kPaymentDays.at(next++); });
  return s;
}

void valuationAlone(benchmark::State& bench, bool withDividends) {
  const ProgramState prepared = option(withDividends);
  for (auto _ : bench) {
    ProgramState s = prepared;
    valuation::valueOption(s);
    benchmark::DoNotOptimize(s.nodeValue.at(numeric::kOne));
  }
}

void valuationWithGreeks(benchmark::State& bench, bool withDividends) {
  const ProgramState prepared = option(withDividends);
  for (auto _ : bench) {
    ProgramState s = prepared;
    valuation::valueOption(s);
    benchmark::DoNotOptimize(greeks::treeGamma(s));
    benchmark::DoNotOptimize(greeks::treeTheta(s));
    benchmark::DoNotOptimize(greeks::vega(prepared));
    benchmark::DoNotOptimize(greeks::rho(prepared));
  }
}

// The option's values at sigmas 0.1, 0.2, 0.4 and 0.8, to the cent, taken
// in turn.
void impliedSigma(benchmark::State& bench, bool withDividends) {
  const ProgramState prepared = option(withDividends);
  std::array<Real, 4> prices{};
  const std::array kSigmas = {Real(0.1F), Real(0.2F), Real(0.4F), Real(0.8F)};
  for (std::size_t at = 0; at < prices.size(); ++at) {
    ProgramState s = prepared;
    s.sigma = kSigmas.at(at);
    valuation::valueOption(s);
    const double cents = std::round(s.nodeValue.at(numeric::kOne).toDouble() * 100);
    prices.at(at) = *Real::nearest(cents / 100);
  }
  std::size_t next = 0;
  long valuations = 0;
  for (auto _ : bench) {
    const greeks::ImpliedSigma implied = greeks::impliedSigma(prepared, prices.at(next));
    benchmark::DoNotOptimize(implied.sigma);
    valuations += implied.valuations;
    next = (next + 1) % prices.size();
  }
  bench.counters["valuations"] =
      benchmark::Counter(static_cast<double>(valuations), benchmark::Counter::kAvgIterations);
}

// The option as a batch row: one with a market price (the value at sigma
// 0.4, to the cent) when priced.
batch::OptionRow optionRow(bool withDividends, bool priced) {
  batch::OptionRow row;
  row.iterations = Real(224.0F);
  row.stockPrice = Real(100.0F);
  row.strikePrice = Real(100.0F);
  row.daysToMaturity = Real(365.0F);
  row.rate = Real(1.05F);
  row.sigma = Real(0.2F);
  if (withDividends) {
    row.dividendYield = Real(0.0125F);
    row.dividendDates = {Real(91.0F), Real(182.0F), Real(273.0F), Real(364.0F)};
  }
  if (priced) {
    batch::OptionRow atTheMarket = row;
    atTheMarket.sigma = Real(0.4F);
    const double value = batch::valueRow(atTheMarket).value->toDouble();
    row.marketPrice = *Real::nearest(std::round(value * 100) / 100);
  }
  return row;
}

void row(benchmark::State& bench, bool withDividends, bool greeks, bool priced) {
  const batch::OptionRow option = optionRow(withDividends, priced);
  for (auto _ : bench) {
    benchmark::DoNotOptimize(batch::valueRow(option, greeks));
  }
}

BENCHMARK_CAPTURE(row, alone, false, false, false);
BENCHMARK_CAPTURE(row, greeks, false, true, false);
BENCHMARK_CAPTURE(row, market_price, false, false, true);
BENCHMARK_CAPTURE(row, alone_dividends, true, false, false);
BENCHMARK_CAPTURE(row, greeks_dividends, true, true, false);
BENCHMARK_CAPTURE(row, market_price_dividends, true, false, true);
BENCHMARK_CAPTURE(valuationAlone, no_dividends, false);
BENCHMARK_CAPTURE(valuationWithGreeks, no_dividends, false);
BENCHMARK_CAPTURE(impliedSigma, no_dividends, false);
BENCHMARK_CAPTURE(valuationAlone, dividends, true);
BENCHMARK_CAPTURE(valuationWithGreeks, dividends, true);
BENCHMARK_CAPTURE(impliedSigma, dividends, true);

}  // namespace
