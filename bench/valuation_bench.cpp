// The valuation: the program's engine (the float path on the best vector
// instructions, on SSE2 alone, and the Real statements alone) beside its
// yardstick, the same tree in plain float without any check (SSE2, and
// AVX2), and beside QuantLib's Cox-Ross-Rubinstein binomial engine on the
// same option, so one run shows the ratios. The cases: the largest tree
// (224 steps) with and without dividends, 50 steps, and a deep
// out-of-the-money option (strike 300), whose values fall below float's
// normal range on the way back.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <ql/exercise.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/methods/lattices/binomialtree.hpp>
#include <ql/pricingengines/vanilla/binomialengine.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

#include "plain_float_tree.hpp"
#include "program_state/program_state.hpp"
#include "valuation/valuation.hpp"

namespace {

using plain_float::Case;
using plain_float::kDaysToMaturity;
using plain_float::kOnePlusRate;
using plain_float::kPaymentYield;
using plain_float::kSigma;
using plain_float::kSteps;

const Case kLargest{kSteps, 100.0F, 100.0F, false};
const Case kLargestDividends{kSteps, 100.0F, 100.0F, true};
const Case kFifty{50, 100.0F, 100.0F, false};
const Case kDeepOutOfTheMoney{kSteps, 100.0F, 300.0F, false};

program_state::ProgramState inputs(const Case& option) {
  using numeric::Real;
  program_state::ProgramState state;
  state.iterations = Real(static_cast<float>(option.steps));
  state.stockPrice = Real(option.stockPrice);
  state.strikePrice = Real(option.strike);
  state.daysToMaturity = Real(kDaysToMaturity);
  state.onePlusRate = Real(kOnePlusRate);
  state.sigma = Real(kSigma);
  state.dividendYield = Real(option.dividendYield());
  for (int step = 0; step <= option.steps; ++step) {
    state.dividendsPaid.at(Real(static_cast<float>(step))) =
        Real(static_cast<float>(option.paidByStep(step)));
  }
  return state;
}

template <void (*kValue)(program_state::ProgramState&)>
void engine(benchmark::State& bench, Case option) {
  program_state::ProgramState state = inputs(option);
  for (auto _ : bench) {
    kValue(state);
    benchmark::DoNotOptimize(state.nodeValue.at(numeric::Real(1.0F)));
  }
}

void engineValuation(benchmark::State& bench, Case option) {
  engine<valuation::valueOption>(bench, option);
}
void engineOnBaseline(benchmark::State& bench, Case option) {
  engine<valuation::valueOptionOnBaseline>(bench, option);
}
void engineInReal(benchmark::State& bench, Case option) {
  engine<valuation::valueOptionInReal>(bench, option);
}

void plainFloat(benchmark::State& bench, Case option) {
  for (auto _ : bench) {
    benchmark::DoNotOptimize(plain_float::treeValue(option));
  }
}

void plainFloatAvx2(benchmark::State& bench, Case option) {
  if (!__builtin_cpu_supports("avx2")) {
    bench.SkipWithError("no AVX2");
    return;
  }
  for (auto _ : bench) {
    benchmark::DoNotOptimize(plain_float::treeValueAvx2(option));
  }
}

// QuantLib's binomial engine (Cox-Ross-Rubinstein, American exercise, in
// double) on the same option: one year, the continuous rate of 5 % a year,
// and for the dividends their continuous yield, four payments of 1.25 % in
// the year.
void quantLib(benchmark::State& bench, Case inputs) {
  using namespace QuantLib;
  const Date today(22, December, 2026);
  Settings::instance().evaluationDate() = today;
  const DayCounter dayCounter = Actual365Fixed();
  const Date maturity = today + static_cast<int>(kDaysToMaturity);
  const double dividendRate = inputs.withDividends ? -4 * std::log(1 - double{kPaymentYield}) : 0.0;
  const auto spot = ext::make_shared<SimpleQuote>(inputs.stockPrice);
  const auto process = ext::make_shared<BlackScholesMertonProcess>(
      Handle<Quote>(spot),
      Handle<YieldTermStructure>(ext::make_shared<FlatForward>(today, dividendRate, dayCounter)),
      Handle<YieldTermStructure>(
          ext::make_shared<FlatForward>(today, std::log(double{kOnePlusRate}), dayCounter)),
      Handle<BlackVolTermStructure>(
          ext::make_shared<BlackConstantVol>(today, NullCalendar(), kSigma, dayCounter)));
  VanillaOption option(ext::make_shared<PlainVanillaPayoff>(Option::Call, inputs.strike),
                       ext::make_shared<AmericanExercise>(today, maturity));
  option.setPricingEngine(
      ext::make_shared<BinomialVanillaEngine<CoxRossRubinstein>>(process, inputs.steps));
  for (auto _ : bench) {
    option.recalculate();
    benchmark::DoNotOptimize(option.NPV());
  }
}

#define CALLVALUE_VALUATION_CASE(name, option)       \
  BENCHMARK_CAPTURE(engineValuation, name, option);  \
  BENCHMARK_CAPTURE(engineOnBaseline, name, option); \
  BENCHMARK_CAPTURE(plainFloat, name, option);       \
  BENCHMARK_CAPTURE(plainFloatAvx2, name, option);   \
  BENCHMARK_CAPTURE(quantLib, name, option)

CALLVALUE_VALUATION_CASE(n224, kLargest);
CALLVALUE_VALUATION_CASE(n224_dividends, kLargestDividends);
CALLVALUE_VALUATION_CASE(n50, kFifty);
CALLVALUE_VALUATION_CASE(n224_strike300, kDeepOutOfTheMoney);
BENCHMARK_CAPTURE(engineInReal, n224, kLargest);

}  // namespace
