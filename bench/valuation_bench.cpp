// The valuation at the largest tree (224 steps), with and without dividends:
// the program's engine (the checked float path, and the Real statements
// alone), the same algorithm written with native float and std::pow, and
// QuantLib's Cox-Ross-Rubinstein binomial engine on the same option, so one
// run shows the ratios.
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
constexpr float kStockPrice = 100.0F;
constexpr float kStrikePrice = 100.0F;
constexpr float kDaysToMaturity = 365.0F;
constexpr float kOnePlusRate = 1.05F;
constexpr float kSigma = 0.2F;
constexpr float kDividendYield = 0.0125F;

// Four payments, one a quarter: the count of those paid by each step.
int paidByStep(int step) {
  return (step * 4) / (kSteps + 1);
}

program_state::ProgramState inputs(bool withDividends) {
  using numeric::Real;
  program_state::ProgramState state;
  state.iterations = Real(static_cast<float>(kSteps));
  state.stockPrice = Real(kStockPrice);
  state.strikePrice = Real(kStrikePrice);
  state.daysToMaturity = Real(kDaysToMaturity);
  state.onePlusRate = Real(kOnePlusRate);
  state.sigma = Real(kSigma);
  state.dividendYield = Real(withDividends ? kDividendYield : 0.0F);
  for (int step = 0; step <= kSteps; ++step) {
    const Real index(static_cast<float>(step));
    state.dividendsPaid.at(index) =
        Real(withDividends ? static_cast<float>(paidByStep(step)) : 0.0F);
  }
  return state;
}

// The program's valuation, as it runs.
void realValuation(benchmark::State& bench, bool withDividends) {
  program_state::ProgramState state = inputs(withDividends);
  for (auto _ : bench) {
    valuation::valueOption(state);
    benchmark::DoNotOptimize(state.nodeValue.at(numeric::Real(1.0F)));
  }
}

// The same valuation by the Real statements alone, without the float path.
void realStatementsValuation(benchmark::State& bench, bool withDividends) {
  program_state::ProgramState state = inputs(withDividends);
  for (auto _ : bench) {
    valuation::valueOptionInReal(state);
    benchmark::DoNotOptimize(state.nodeValue.at(numeric::Real(1.0F)));
  }
}

// The same tree in native float: same order of operations, std::pow for powers.
float nativeTreeValue(bool withDividends) {
  const auto n = static_cast<float>(kSteps);
  const float dividendYield = withDividends ? kDividendYield : 0.0F;
  std::array<float, kSteps + 2> value{};
  std::array<float, kSteps + 2> next{};
  const float years = kDaysToMaturity / 365.0F;
  const float rootStep = std::pow(years / n, 0.5F);
  const float up = std::exp(kSigma * rootStep);
  const float down = std::exp(-kSigma * rootStep);
  const float growth = std::pow(kOnePlusRate, years / n);
  const float upProbability = (growth - down) / (up - down);
  const auto paid = [&](int step) {
    return withDividends ? static_cast<float>(paidByStep(step)) : 0.0F;
  };
  for (int j = 1; j <= kSteps + 1; ++j) {
    const float multiplier = std::pow(up, static_cast<float>(j - 1)) *
                             std::pow(down, (n - static_cast<float>(j)) + 1.0F);
    const float factor = std::pow(1.0F - dividendYield, paid(kSteps));
    const float exercise = ((multiplier * factor) * kStockPrice) - kStrikePrice;
    value[j] = exercise > 0.0F ? exercise : 0.0F;
  }
  for (int j = 1; j <= kSteps; ++j) {
    const int nodes = kSteps - j + 1;
    for (int i = 1; i <= nodes; ++i) {
      const float multiplier = std::pow(up, static_cast<float>(i - 1)) *
                               std::pow(down, static_cast<float>(kSteps - j - i) + 1.0F);
      const float factor = std::pow(1.0F - dividendYield, paid(kSteps - j));
      const float exercise = ((multiplier * factor) * kStockPrice) - kStrikePrice;
      const float hold =
          (((1.0F - upProbability) * value[i]) + (value[i + 1] * upProbability)) / growth;
      next[i] = exercise > hold ? exercise : hold;
    }
    for (int k = 1; k <= nodes; ++k) {
      value[k] = next[k];
    }
  }
  return value[1];
}

void nativeValuation(benchmark::State& bench, bool withDividends) {
  for (auto _ : bench) {
    benchmark::DoNotOptimize(nativeTreeValue(withDividends));
  }
}

// QuantLib's binomial engine (Cox-Ross-Rubinstein, American exercise, in
// double) on the same option: one year, the continuous rate of 5 % a year,
// and for the dividends their continuous yield, four payments of 1.25 % in
// the year.
void quantLibValuation(benchmark::State& bench, bool withDividends) {
  using namespace QuantLib;
  const Date today(22, December, 2026);
  Settings::instance().evaluationDate() = today;
  const DayCounter dayCounter = Actual365Fixed();
  const Date maturity = today + static_cast<int>(kDaysToMaturity);
  const double dividendRate = withDividends ? -4 * std::log(1 - double{kDividendYield}) : 0.0;
  const auto spot = ext::make_shared<SimpleQuote>(kStockPrice);
  const auto process = ext::make_shared<BlackScholesMertonProcess>(
      Handle<Quote>(spot),
      Handle<YieldTermStructure>(ext::make_shared<FlatForward>(today, dividendRate, dayCounter)),
      Handle<YieldTermStructure>(
          ext::make_shared<FlatForward>(today, std::log(double{kOnePlusRate}), dayCounter)),
      Handle<BlackVolTermStructure>(
          ext::make_shared<BlackConstantVol>(today, NullCalendar(), kSigma, dayCounter)));
  VanillaOption option(ext::make_shared<PlainVanillaPayoff>(Option::Call, kStrikePrice),
                       ext::make_shared<AmericanExercise>(today, maturity));
  option.setPricingEngine(
      ext::make_shared<BinomialVanillaEngine<CoxRossRubinstein>>(process, kSteps));
  for (auto _ : bench) {
    option.recalculate();
    benchmark::DoNotOptimize(option.NPV());
  }
}

BENCHMARK_CAPTURE(realValuation, no_dividends, false);
BENCHMARK_CAPTURE(realStatementsValuation, no_dividends, false);
BENCHMARK_CAPTURE(nativeValuation, no_dividends, false);
BENCHMARK_CAPTURE(quantLibValuation, no_dividends, false);
BENCHMARK_CAPTURE(realValuation, dividends, true);
BENCHMARK_CAPTURE(realStatementsValuation, dividends, true);
BENCHMARK_CAPTURE(nativeValuation, dividends, true);
BENCHMARK_CAPTURE(quantLibValuation, dividends, true);

}  // namespace
