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

#include "program_state/program_state.hpp"
#include "valuation/valuation.hpp"

namespace {

constexpr int kSteps = 224;
constexpr float kDaysToMaturity = 365.0F;
constexpr float kOnePlusRate = 1.05F;
constexpr float kSigma = 0.2F;
constexpr float kPaymentYield = 0.0125F;

struct Case {
  int steps;
  float stockPrice;
  float strike;
  bool withDividends;

  [[nodiscard]] float dividendYield() const { return withDividends ? kPaymentYield : 0.0F; }
  // Four payments, one a quarter: the count of those paid by each step.
  [[nodiscard]] int paidByStep(int step) const {
    return withDividends ? (step * 4) / (steps + 1) : 0;
  }
};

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

// The yardstick: the same tree in plain float, the engine's order of
// operations, no check, the row updated in place, the whole powers formed
// once per valuation by repeated multiplication.
struct PlainTables {
  std::array<float, kSteps + 1> up;
  std::array<float, kSteps + 1> down;
  std::array<float, kSteps + 1> dividendFactor;
};

inline float plainTreeValueOf(const Case& option, PlainTables& tables) {
  const auto n = static_cast<float>(option.steps);
  const float years = kDaysToMaturity / 365.0F;
  const float rootStep = std::sqrt(years / n);
  const float up = std::exp(kSigma * rootStep);
  const float down = std::exp(-kSigma * rootStep);
  const float growth = std::pow(kOnePlusRate, years / n);
  const float upProbability = (growth - down) / (up - down);
  const float dividendBase = 1.0F - option.dividendYield();
  tables.up[0] = 1.0F;
  tables.down[0] = 1.0F;
  for (int e = 1; e <= option.steps; ++e) {
    tables.up[e] = tables.up[e - 1] * up;
    tables.down[e] = tables.down[e - 1] * down;
  }
  for (int step = 0; step <= option.steps; ++step) {
    float factor = 1.0F;
    for (int paid = option.paidByStep(step); paid > 0; --paid) {
      factor *= dividendBase;
    }
    tables.dividendFactor[step] = factor;
  }
  std::array<float, kSteps + 2> value{};
  for (int j = 1; j <= option.steps + 1; ++j) {
    const float multiplier = tables.up[j - 1] * tables.down[option.steps - j + 1];
    const float exercise =
        ((multiplier * tables.dividendFactor[option.steps]) * option.stockPrice) - option.strike;
    value[j] = exercise > 0.0F ? exercise : 0.0F;
  }
  for (int j = 1; j <= option.steps; ++j) {
    const int nodes = option.steps - j + 1;
    const float factor = tables.dividendFactor[option.steps - j];
    for (int i = 1; i <= nodes; ++i) {
      const float multiplier = tables.up[i - 1] * tables.down[option.steps - j - i + 1];
      const float exercise = ((multiplier * factor) * option.stockPrice) - option.strike;
      const float hold =
          (((1.0F - upProbability) * value[i]) + (value[i + 1] * upProbability)) / growth;
      value[i] = exercise > hold ? exercise : hold;
    }
  }
  return value[1];
}

[[gnu::noinline]] float plainTreeValue(const Case& option, PlainTables& tables) {
  return plainTreeValueOf(option, tables);
}

[[gnu::noinline, gnu::target("avx2"), gnu::flatten]] float plainTreeValueAvx2(const Case& option,
                                                                              PlainTables& tables) {
  return plainTreeValueOf(option, tables);
}

void plainFloat(benchmark::State& bench, Case option) {
  PlainTables tables{};
  for (auto _ : bench) {
    benchmark::DoNotOptimize(plainTreeValue(option, tables));
  }
}

void plainFloatAvx2(benchmark::State& bench, Case option) {
  if (!__builtin_cpu_supports("avx2")) {
    bench.SkipWithError("no AVX2");
    return;
  }
  PlainTables tables{};
  for (auto _ : bench) {
    benchmark::DoNotOptimize(plainTreeValueAvx2(option, tables));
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
