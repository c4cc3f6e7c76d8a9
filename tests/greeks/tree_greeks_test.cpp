#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "black_scholes.hpp"
#include "greeks/greeks.hpp"
#include "prepared_option.hpp"
#include "support/case_name.hpp"
#include "support/real.hpp"

namespace greeks {
namespace {

using testing_support::real;

double valueOf(const ProgramState& valuedState) {
  return valuedState.nodeValue.at(real(1)).toDouble();
}

TEST(TreeGreeks, MatchBlackScholesWithinOnePerCentWithoutDividends) {
  for (const OptionTerms& terms : dividendFreeBook()) {
    SCOPED_TRACE(testing::Message() << terms);
    const ProgramState s = valued(terms);
    const BlackScholesCall call = blackScholesOf(terms);
    const std::optional<Real> gamma = treeGamma(s);
    const std::optional<Real> theta = treeTheta(s);
    ASSERT_TRUE(gamma && theta);
    EXPECT_NEAR(gamma->toDouble(), call.gamma(), 0.01 * call.gamma());
    EXPECT_NEAR(theta->toDouble(), call.theta(), 0.01 * -call.theta());
  }
}

// The smallest tree with a step two: its nodes are those at expiration,
// worth S U^2 - X, S U D - X (about 0) and nothing, their stock prices S U^2,
// S U D and S D^2; the two steps take the whole year.
TEST(TreeGreeks, TwoStepsTakeThemAtExpiration) {
  const ProgramState s = valued({.iterations = 2});
  const double up = std::exp(0.2 * std::sqrt(0.5));
  const double down = std::exp(-0.2 * std::sqrt(0.5));
  const double above = 100 * up * up;
  const double middle = 100 * up * down;
  const double below = 100 * down * down;
  const double middleValue = std::max(middle - 100, 0.0);
  const double deltaAbove = ((above - 100) - middleValue) / (above - middle);
  const double deltaBelow = middleValue / (middle - below);
  const double gamma = (deltaAbove - deltaBelow) / ((above - below) / 2);
  EXPECT_NEAR(treeGamma(s)->toDouble(), gamma, 1e-5 * gamma);
  EXPECT_NEAR(treeTheta(s)->toDouble(), (middleValue - valueOf(s)) / 1.0, 1e-4);
  EXPECT_NEAR(valueOf(s), 9.4768, 1e-3) << "the value that theta starts from";
}

// Trees without a step two steps' time from now have neither.
TEST(TreeGreeks, NeedTwoWholeSteps) {
  for (const double iterations : {1.0, 2.5, 3.5}) {
    SCOPED_TRACE(testing::Message() << "N " << iterations);
    const ProgramState s = valued({.iterations = iterations});
    EXPECT_FALSE(treeGamma(s));
    EXPECT_FALSE(treeTheta(s));
  }
}

// With dividends, and early exercise before them, against differences of
// the tree's own value in the stock price and in time (table: name, terms).
// The value is piecewise linear in the stock price, with a kink wherever a
// node at expiration crosses the strike, so the stock price moves by one
// node's spacing, over which the kinks repeat. Time moves by 10 steps of 2
// days either way: trees of 190 and 210 steps over 380 and 420 days, every
// payment 20 days nearer or farther, each falling into the same step of the
// same length as before (payment days are odd, halfway through a step), and
// none into the first two. The tree takes gamma and theta two steps from
// now, the differences about now: gamma within 1.5 %, theta within 0.5 %.
struct DividendCase {
  std::string name;
  OptionTerms terms;
};

void PrintTo(const DividendCase& c, std::ostream* out) {
  *out << c.name;
}

class TreeGreeksWithDividends : public testing::TestWithParam<DividendCase> {};

TEST_P(TreeGreeksWithDividends, FollowTheValueInStockPriceAndTime) {
  const OptionTerms& terms = GetParam().terms;
  const ProgramState s = valued(terms);
  // One node's spacing up and down, S U^2 and S D^2: the value's kinks lie
  // alike around each of the three prices.
  const double spacing =
      std::exp(2 * terms.sigma * std::sqrt(terms.daysToMaturity / 365 / terms.iterations));
  OptionTerms higher = terms;
  OptionTerms lower = terms;
  higher.stockPrice *= spacing;
  lower.stockPrice /= spacing;
  const double priceAbove = real(higher.stockPrice).toDouble();
  const double price = real(terms.stockPrice).toDouble();
  const double priceBelow = real(lower.stockPrice).toDouble();
  const double slopeAbove = (valueOf(valued(higher)) - valueOf(s)) / (priceAbove - price);
  const double slopeBelow = (valueOf(s) - valueOf(valued(lower))) / (price - priceBelow);
  const double byPrice = (slopeAbove - slopeBelow) / ((priceAbove - priceBelow) / 2);

  constexpr int kSteps = 10;
  const double stepDays = terms.daysToMaturity / terms.iterations;
  OptionTerms later = terms;
  OptionTerms earlier = terms;
  later.iterations -= kSteps;
  later.daysToMaturity -= kSteps * stepDays;
  earlier.iterations += kSteps;
  earlier.daysToMaturity += kSteps * stepDays;
  for (double& day : later.dividendDays) {
    day -= kSteps * stepDays;
  }
  for (double& day : earlier.dividendDays) {
    day += kSteps * stepDays;
  }
  const double byTime =
      (valueOf(valued(later)) - valueOf(valued(earlier))) / (2 * kSteps * stepDays / 365);

  EXPECT_NEAR(treeGamma(s)->toDouble(), byPrice, 0.015 * byPrice);
  EXPECT_NEAR(treeTheta(s)->toDouble(), byTime, 0.005 * -byTime);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeGreeksWithDividends,
    testing::ValuesIn(std::vector<DividendCase>{
        {"QuarterlyAtTheMoney",
         {.iterations = 200,
          .daysToMaturity = 400,
          .sigma = 0.3,
          .dividendYield = 0.01,
          .dividendDays = {91, 183, 275, 367}}},
        {"DeepInTheMoneyBeforeALargeOne",
         {.iterations = 200,
          .stockPrice = 130,
          .daysToMaturity = 400,
          .dividendYield = 0.06,
          .dividendDays = {201}}},
        {"InTheMoneyTwoPayments",
         {.iterations = 200,
          .stockPrice = 110,
          .daysToMaturity = 400,
          .onePlusRate = 1.08,
          .sigma = 0.25,
          .dividendYield = 0.04,
          .dividendDays = {61, 251}}},
        {"OutOfTheMoneyMonthly",
         {.iterations = 200,
          .stockPrice = 90,
          .daysToMaturity = 400,
          .onePlusRate = 1.03,
          .sigma = 0.4,
          .dividendYield = 0.005,
          .dividendDays = {31, 61, 91, 121, 151, 181, 211, 241, 271, 301, 331, 361}}},
    }),
    testing_support::CaseName());

}  // namespace
}  // namespace greeks
