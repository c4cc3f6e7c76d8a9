#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "estimators/estimators.hpp"
#include "numeric/failure.hpp"
#include "program_state/program_state.hpp"
#include "support/case_name.hpp"
#include "support/console_rig.hpp"
#include "support/failure_of.hpp"
#include "support/repeated.hpp"

namespace estimators {
namespace {

using console::ConsoleRig;
using console::shownLines;
using numeric::FailureCode;
using numeric::RunFailure;
using numeric::StatementNumber;
using testing_support::failureOf;
using testing_support::repeated;

// Columns: the entries (period count, data kind, data, periods per year),
// then the annual variance and standard deviation and the two lines that
// show them. The values are the unbiased variance of the yields'
// logarithms, (sum of squares - n x mean^2) / (n - 1), times the periods per
// year, worked in single precision.
struct EstimateCase {
  std::string name;
  std::string entries;
  double variance;
  double sigma;
  std::string shownVariance;
  std::string shownSigma;
};

// Test listings show the case's name, not its bytes.
void PrintTo(const EstimateCase& test, std::ostream* out) {
  *out << test.name;
}

class Estimates : public testing::TestWithParam<EstimateCase> {};

TEST_P(Estimates, AnnualiseTheVarianceOfTheLogYields) {
  const EstimateCase& c = GetParam();
  ConsoleRig rig;
  rig.keys.then(c.entries);
  program_state::ProgramState state;
  estimateSigma(state, rig.console);
  EXPECT_NEAR(state.variance.toDouble(), c.variance, 1e-5);
  EXPECT_NEAR(state.sigma.toDouble(), c.sigma, 1e-5);
  const std::vector<std::string> lines = shownLines(rig.display);
  ASSERT_GE(lines.size(), 4U);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"THE VARIANCE IS", c.shownVariance,
                                      "THE STANDARD DEVIATION IS", c.shownSigma}));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Estimates,
    testing::ValuesIn(std::vector<EstimateCase>{
        {"MonthlyYields", "3\nHPY\n1.1\n1.2\n.9\n12\n", 0.26120, 0.51108, "  0.261", "  0.511"},
        {"MonthlyPrices", "4\nPRICE\n30.60,1.75\n31.00,0\n29.50,0.50\n32.00,0\n12\n", 0.03959,
         0.19897, "  0.040", "  0.199"},
        {"YieldsOfOne", "3\nHPY\n1\n1\n1\n252\n", 0, 0, "  0.000", "  0.000"},
        {"EqualYields", "12\nHPY\n" + repeated("1.022\n", 12) + "12\n", 0, 0, "  0.000", "  0.000"},
        {"NoYields", "0\nHPY\n12\n", 0, 0, "  0.000", "  0.000"},
        {"OnePrice", "1\nPRICE\n30,1\n12\n", 0, 0, "  0.000", "  0.000"},
        // 3.5 periods: three yields, each logarithm divided by 3.5, the sum
        // of squares less 3.5 mean^2 divided by 2.5.
        {"FractionalCount", "3.5\nHPY\n1.1\n1.2\n.9\n12\n", 0.21574, 0.46448, "  0.216", "  0.464"},
    }),
    testing_support::CaseName());

TEST(EstimateShortfall, ASumOfSquaresShortOfTheMeanByRoundingIsNoVariance) {
  // Three yields of 1.1: the sum of the squared logarithms and the mean are
  // rounded step by step, and the sum comes out below 3 mean^2.
  ConsoleRig rig;
  rig.keys.then("3\nHPY\n1.1\n1.1\n1.1\n12\n");
  program_state::ProgramState state;
  estimateSigma(state, rig.console);
  const numeric::Real shortfall =
      state.sumSquaredLogYield - (state.meanLogYield * state.meanLogYield * state.periodCount);
  ASSERT_LT(shortfall.toDouble(), 0.0) << "these yields no longer fall short";
  EXPECT_EQ(state.variance.toDouble(), 0.0);
  EXPECT_EQ(state.sigma.toDouble(), 0.0);
}

TEST(EstimateKinds, OnlyHpyInCapitalsSelectsTheYields) {
  for (const std::string answer : {"hpy", "PRICE", "", "HPY."}) {
    ConsoleRig rig;
    rig.keys.then("3\n" + answer + "\n30,0\n31,0\n32,0\n12\n");
    program_state::ProgramState state;
    estimateSigma(state, rig.console);
    EXPECT_EQ(state.periodCount.toDouble(), 2.0) << "answer \"" << answer << "\"";
  }
}

// Columns: the entries, the failing statement and the failure: a yield that
// is not positive; one period left after the entry (one yield, or two
// prices); and a negative number of periods per year.
struct FailureCase {
  std::string entries;
  StatementNumber statement;
  FailureCode code;
};

TEST(EstimateFailures, NameTheFailingStatement) {
  const std::vector<FailureCase> cases = {
      {"3\nHPY\n1.1\n0\n.9\n", 20160, FailureCode::IllegalFunctionCall},
      {"1\nHPY\n1.1\n", 20190, FailureCode::DivisionByZero},
      {"2\nPRICE\n30,0\n31,0\n", 20190, FailureCode::DivisionByZero},
      {"3\nHPY\n1.1\n1.2\n.9\n-12\n", 20250, FailureCode::IllegalFunctionCall},
  };
  for (const FailureCase& c : cases) {
    ConsoleRig rig;
    rig.keys.then(c.entries);
    program_state::ProgramState state;
    const std::optional<RunFailure> failure = failureOf([&] { estimateSigma(state, rig.console); });
    ASSERT_TRUE(failure.has_value()) << c.entries;
    EXPECT_EQ(failure->statement(), c.statement) << c.entries;
    EXPECT_EQ(failure->code(), c.code) << c.entries;
    EXPECT_EQ(rig.keys.keysLeft(), 0) << "every entry is taken first: " << c.entries;
  }
}

}  // namespace
}  // namespace estimators
