#include "greeks/implied_sigma.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "black_scholes.hpp"
#include "greeks/revaluation.hpp"
#include "number_text/number_format.hpp"
#include "prepared_option.hpp"
#include "support/case_name.hpp"
#include "support/real.hpp"
#include "valuation/valuation.hpp"

namespace greeks {
namespace {

using testing_support::real;

// A price to the cent, as a market quotes it.
double toTheCent(double price) {
  return std::round(price * 100) / 100;
}

// A value as the dialogue shows it.
std::string shown(Real value) {
  return number_text::pictureFormat(number_text::NumberPicture::parse(valuation::kValuePicture),
                                    value);
}

// The option valued again at the implied sigma shows the market price.
void expectRoundTrip(const OptionTerms& terms, const ImpliedSigma& implied, Real price) {
  ASSERT_TRUE(implied.sigma) << implied.failure;
  ProgramState again = prepared(terms);
  again.sigma = *implied.sigma;
  const std::optional<Real> value = meaningfulValue(again);
  ASSERT_TRUE(value);
  EXPECT_EQ(shown(*value), shown(price)) << "at sigma " << implied.sigma->toDouble();
  EXPECT_LE(implied.valuations, kMaxValuations);
}

// The Black-Scholes values to the cent, whose Black-Scholes implied sigma
// lies near the terms' own: the tree's lies within 0.5 % of it, and values
// the option at the price again.
TEST(ImpliedSigma, MatchesBlackScholesWithoutDividends) {
  for (const OptionTerms& terms : dividendFreeBook()) {
    SCOPED_TRACE(testing::Message() << terms);
    BlackScholesCall call = blackScholesOf(terms);
    const double price = toTheCent(call.value());
    const ImpliedSigma implied = impliedSigma(prepared(terms), real(price));
    ASSERT_TRUE(implied.sigma) << implied.failure;
    const double expected = blackScholesImpliedSigma(call, price);
    EXPECT_NEAR(implied.sigma->toDouble(), expected, 0.005 * expected);
    expectRoundTrip(terms, implied, real(price));
  }
}

// Market prices of options with dividends and early exercise, and near the
// edges of the range (table: name, terms, price).
struct RoundTripCase {
  std::string name;
  OptionTerms terms;
  double price;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
  *out << c.name;
}

class ImpliedSigmaRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ImpliedSigmaRoundTrip, ValuesTheOptionAtThePriceAgain) {
  const RoundTripCase& c = GetParam();
  expectRoundTrip(c.terms, impliedSigma(prepared(c.terms), real(c.price)), real(c.price));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImpliedSigmaRoundTrip,
    testing::ValuesIn(std::vector<RoundTripCase>{
        {"QuarterlyDividends",
         {.sigma = 0, .dividendYield = 0.01, .dividendDays = {91, 182, 273, 364}},
         9.15},
        {"DeepInTheMoneyBeforeALargeDividend",
         {.stockPrice = 130, .sigma = 0, .dividendYield = 0.06, .dividendDays = {200}},
         33.5},
        // The lowest values lie at the lowest sigmas, from about 0.0033, where
        // the stock grows like money: S - X / R = 24.76; the value stays
        // within a cent of it up to a sigma of about 0.08.
        {"NearTheLowestValue", {.stockPrice = 120, .sigma = 0}, 24.77},
        // The highest at about 5.57, beyond which the top node overflows: the
        // search halves its way to the edge.
        {"NearTheHighestValue", {.sigma = 0}, 99.4},
        {"OneStep", {.iterations = 1, .sigma = 0}, 12.11},
        // The sigma given with the terms plays no part.
        {"SigmaGiven", {.sigma = 3}, 10.38},
    }),
    testing_support::CaseName());

// Prices that no sigma reaches, and why (table: name, terms, price, reason).
struct NoRootCase {
  std::string name;
  OptionTerms terms;
  double price;
  std::string_view failure;
};

void PrintTo(const NoRootCase& c, std::ostream* out) {
  *out << c.name;
}

class ImpliedSigmaNone : public testing::TestWithParam<NoRootCase> {};

TEST_P(ImpliedSigmaNone, SaysWhy) {
  const NoRootCase& c = GetParam();
  const ImpliedSigma implied = impliedSigma(prepared(c.terms), real(c.price));
  EXPECT_FALSE(implied.sigma) << implied.sigma->toDouble();
  EXPECT_EQ(implied.failure, c.failure);
  EXPECT_LE(implied.valuations, kMaxValuations);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImpliedSigmaNone,
    testing::ValuesIn(std::vector<NoRootCase>{
        {"BelowExercisingNow", {.stockPrice = 120}, 19.99, kBelowIntrinsicValue},
        {"BelowNothing", {.stockPrice = 80}, -0.01, kBelowIntrinsicValue},
        {"AboveTheStock", {}, 100.01, kAboveStockPrice},
        // Above S - X but below S - X / R, the least a sigma gives.
        {"BelowTheLowestValue", {.stockPrice = 120}, 24.5, kNoSigmaReaches},
        // Above the value at the highest sigma, about 99.46.
        {"AboveTheHighestValue", {}, 99.9, kNoSigmaReaches},
        // Division by zero in line 490 at every sigma.
        {"NoSteps", {.iterations = 0}, 10, kNoSigmaReaches},
    }),
    testing_support::CaseName());

}  // namespace
}  // namespace greeks
