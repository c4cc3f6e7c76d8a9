#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "black_scholes.hpp"
#include "greeks/greeks.hpp"
#include "prepared_option.hpp"
#include "support/case_name.hpp"

namespace greeks {
namespace {

// Rho within 1 %; vega within 1 % at the money and within 8 % away from it,
// where the strike falls between nodes that move with sigma and the tree's
// value moves unevenly in sigma.
TEST(BumpedGreeks, MatchBlackScholesWithoutDividends) {
  for (const OptionTerms& terms : dividendFreeBook()) {
    SCOPED_TRACE(testing::Message() << terms);
    const ProgramState s = prepared(terms);
    const BlackScholesCall call = blackScholesOf(terms);
    const std::optional<Real> vegaOfTree = vega(s);
    const std::optional<Real> rhoOfTree = rho(s);
    ASSERT_TRUE(vegaOfTree && rhoOfTree);
    const double vegaTolerance = terms.stockPrice == terms.strikePrice ? 0.01 : 0.08;
    EXPECT_NEAR(vegaOfTree->toDouble(), call.vega(), vegaTolerance * call.vega());
    EXPECT_NEAR(rhoOfTree->toDouble(), call.rho(), 0.01 * call.rho());
  }
}

// One step has no step two, but its value moves with sigma and the rate
// like any other: S U - X at the up node, with U = e^sigma, and the
// discount 1 / R, so at S = X = 100, R = 1.05, sigma = 0.2, value
// (P (100 U - 100)) / R with P = (R - D) / (U - D).
TEST(BumpedGreeks, NeedNoStepTwo) {
  const ProgramState s = prepared({.iterations = 1});
  const auto valueAt = [](double sigma, double onePlusRate) {
    const double up = std::exp(sigma);
    const double down = std::exp(-sigma);
    return (onePlusRate - down) / (up - down) * (100 * up - 100) / onePlusRate;
  };
  const double h = 1e-4;
  const double vegaByHand = (valueAt(0.2 + h, 1.05) - valueAt(0.2 - h, 1.05)) / (2 * h);
  const double rhoByHand =
      (valueAt(0.2, 1.05 * std::exp(h)) - valueAt(0.2, 1.05 * std::exp(-h))) / (2 * h);
  // The bumps of 0.005 see the curvature: a few parts in ten thousand.
  EXPECT_NEAR(vega(s)->toDouble(), vegaByHand, 1e-3 * vegaByHand);
  EXPECT_NEAR(rho(s)->toDouble(), rhoByHand, 1e-3 * rhoByHand);
}

// Terms whose bumped valuations fail or mean nothing (table: name, terms,
// whether vega and rho exist).
struct EmptyCase {
  std::string name;
  OptionTerms terms;
  bool hasVega;
  bool hasRho;
};

void PrintTo(const EmptyCase& c, std::ostream* out) {
  *out << c.name;
}

class BumpedGreeksEmpty : public testing::TestWithParam<EmptyCase> {};

TEST_P(BumpedGreeksEmpty, WhereAValuationFailsOrMeansNothing) {
  const EmptyCase& c = GetParam();
  const ProgramState s = prepared(c.terms);
  EXPECT_EQ(vega(s).has_value(), c.hasVega);
  EXPECT_EQ(rho(s).has_value(), c.hasRho);
}

INSTANTIATE_TEST_SUITE_P(Cases, BumpedGreeksEmpty,
                         testing::ValuesIn(std::vector<EmptyCase>{
                             // Division by zero in line 490, whatever is bumped.
                             {"NoSteps", {.iterations = 0}, false, false},
                             // sigma - 0.005 is below 0, where the up-probability leaves 0..1;
                             // the rate moved either way keeps it inside.
                             {"SigmaAtTheEdge", {.sigma = 0.004}, false, true},
                             // One plus the rate 0: no rate r, and Division by zero in line 610.
                             {"NoGrowth", {.onePlusRate = 0}, false, false},
                             // Overflow in line 555 at sigma + 0.005, the stock price at the
                             // top node at expiration, from a sigma of about 5.575; not at sigma.
                             {"SigmaAtTheTop", {.sigma = 5.572}, false, true},
                         }),
                         testing_support::CaseName());

}  // namespace
}  // namespace greeks
