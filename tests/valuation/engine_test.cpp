/*
 * Checks valueOption and clearDividendsPaid through ProgramState, where both find their inputs and
 * leave their results. The tests fill a state with enter, run one of the two, then read the value
 * at node 1, the delta, the dividend counts or the RunFailure that ended the run. Tables of cases
 * drive the value and failure checks, each case naming just the terms that differ from the
 * defaults. numeric::runningStatement is shared by all states, so a test that compares it has to
 * read it after one run and before the next.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "numeric/failure.hpp"
#include "program_state/program_state.hpp"
#include "support/case_name.hpp"
#include "support/failure_of.hpp"
#include "support/real.hpp"
#include "valuation/valuation.hpp"

namespace valuation {
namespace {

using numeric::FailureCode;
using numeric::RunFailure;
using numeric::StatementNumber;
using ::testing_support::failureOf;
using ::testing_support::real;

// The inputs of one valuation, one step over a year at the money unless a
// case says otherwise: 100, 100, 365 days, 1.05, .2, no dividend.
struct Terms {
  double iterations = 1;
  double stockPrice = 100;
  double strikePrice = 100;
  double daysToMaturity = 365;
  double onePlusRate = 1.05;
  double sigma = 0.2;
  double dividendYield = 0;
  // dividendsPaid(1..iterations); step 0 never pays.
  double paidFromStepOne = 0;
};

// Overwrites the inputs and the dividend counts but no results: delta and nodeValue keep what an
// earlier valuation left, which the test of successive deltas relies on.
void enter(ProgramState& state, const Terms& terms) {
  state.iterations = real(terms.iterations);
  state.stockPrice = real(terms.stockPrice);
  state.strikePrice = real(terms.strikePrice);
  state.daysToMaturity = real(terms.daysToMaturity);
  state.onePlusRate = real(terms.onePlusRate);
  state.sigma = real(terms.sigma);
  state.dividendYield = real(terms.dividendYield);
  // Goes to the array's last index whatever the number of steps, so a smaller tree entered into a
  // used state keeps no older counts, and 226 or 300 steps can be entered without a subscript
  // failure here.
  for (int step = 1; step <= 225; ++step) {
    state.dividendsPaid.at(real(step)) = real(terms.paidFromStepOne);
  }
}

// Nodes count from 1, so the root's value ends up in element 1, not 0.
double valueNow(const ProgramState& state) {
  return state.nodeValue.at(real(1)).toDouble();
}

// Columns: name, the terms, the value now and the delta. The values are
// known to the digits given, the tolerance being a unit of the last one; the
// delta of one step is the one taken from the two expiration values,
// 22.1403 / (100 (U - D)).
struct ValuedCase {
  std::string name;
  Terms terms;
  double value;
  double delta;
  double tolerance;
};

// Test listings show the case's name, not its bytes.
void PrintTo(const ValuedCase& test, std::ostream* out) {
  *out << test.name;
}

class EngineValues : public testing::TestWithParam<ValuedCase> {};

TEST_P(EngineValues, GivesTheValueAndDeltaOfTheTree) {
  const ValuedCase& c = GetParam();
  ProgramState state;
  enter(state, c.terms);
  valueOption(state);
  EXPECT_NEAR(valueNow(state), c.value, c.tolerance);
  // The delta is held ten times closer than the value: for OneStep, 12.1104 may be off by 0.001
  // but 0.54983 by 0.0001.
  EXPECT_NEAR(state.delta.toDouble(), c.delta, c.tolerance / 10);
}

// OneStep by hand: U = e^0.2 = 1.2214 and D = 0.8187, so the upper node is worth 22.1403 and the
// lower 0. P = (1.05 - D) / (U - D) = 0.5743, and 0.5743 x 22.1403 / 1.05 gives 12.110.
INSTANTIATE_TEST_SUITE_P(
    Examples, EngineValues,
    testing::ValuesIn(std::vector<ValuedCase>{
        {"OneStep", {}, 12.1104, 0.54983, 1e-3},
        {"TwoSteps", {.iterations = 2}, 9.4768, 0.62022, 1e-3},
        {"HundredFiftySteps", {.iterations = 150}, 10.37, 0.634, 1e-2},
        {"FourStepsWithDividend",
         {.iterations = 4, .strikePrice = 90, .dividendYield = 0.05, .paidFromStepOne = 1},
         12.93,
         0.679,
         1e-2},
        {"FourStepsWithoutDividend", {.iterations = 4, .strikePrice = 90}, 16.95, 0.793, 1e-2},
        {"FractionalSteps", {.iterations = 2.5}, 5.99, 0.441, 1e-2},
    }),
    testing_support::CaseName());

TEST(EngineDelta, EachValuationShowsItsOwnDelta) {
  ProgramState state;
  enter(state, {.iterations = 2});
  valueOption(state);
  ASSERT_NEAR(state.delta.toDouble(), 0.62022, 1e-4);

  // The same state is used again on purpose: a delta left over from the two steps, 0.62022, would
  // miss 0.54983 by far more than the tolerance.
  enter(state, {.iterations = 1});
  valueOption(state);
  EXPECT_NEAR(state.delta.toDouble(), 0.54983, 1e-4) << "one step after two";

  // The state still holds 0.54983 here, so an exact 0 shows that the valuation sets delta even
  // without a backward step.
  enter(state, {.iterations = 0.5});
  valueOption(state);
  EXPECT_EQ(state.delta.toDouble(), 0.0) << "a tree with no backward step has no delta";
}

TEST(EngineClearing, ClearsTheCountsOfEveryStepAndNoOther) {
  ProgramState state;
  enter(state, {.iterations = 3, .paidFromStepOne = 2});
  clearDividendsPaid(state);
  for (int step = 1; step <= 3; ++step) {
    EXPECT_EQ(state.dividendsPaid.at(real(step)).toDouble(), 0.0) << "step " << step;
  }
  EXPECT_EQ(state.dividendsPaid.at(real(4)).toDouble(), 2.0);
}

// The clearing as its statements stand, every step a Real operation.
void clearLiterally(ProgramState& s) {
  using numeric::kOne;
  numeric::statement(450);
  // The limit is taken once, before the loop, and may be a fraction.
  const numeric::Real stepLimit = s.iterations;
  // loopI ends one past the last step cleared: 2.5 steps clear 1 and 2 and leave 3. With 0.5 the
  // body never runs, leaving loopI at 1 and 450 as the last statement marked.
  for (s.loopI = kOne; s.loopI <= stepLimit; s.loopI = s.loopI + kOne) {
    numeric::statement(460);
    s.dividendsPaid.at(s.loopI) = numeric::kZero;
  }
}

// The counts lie on both sides of 1, where the loop starts to run, and reach 225.25, which still
// clears no element past 225.
TEST(EngineClearing, LeavesWhatItsStatementsLeaveForEveryCount) {
  for (const double iterations : {-3.0, 0.0, 0.5, 1.0, 2.5, 224.0, 224.75, 225.0, 225.25}) {
    ProgramState cleared;
    enter(cleared, {.iterations = iterations, .paidFromStepOne = 2});
    // Copied before the clearing, so that both versions start from the same state.
    ProgramState literal = cleared;
    numeric::runningStatement = 0;
    clearDividendsPaid(cleared);
    // Saved now because clearLiterally marks its own statements in the same variable.
    const StatementNumber clearedLast = numeric::runningStatement;
    clearLiterally(literal);
    EXPECT_EQ(clearedLast, numeric::runningStatement) << iterations << " steps";
    EXPECT_EQ(cleared.loopI, literal.loopI) << iterations << " steps";
    for (int step = 0; step <= 225; ++step) {
      EXPECT_EQ(cleared.dividendsPaid.at(real(step)), literal.dividendsPaid.at(real(step)))
          << iterations << " steps, step " << step;
    }
  }
}

// Columns: name, the terms, the failing statement and the failure. The
// conditions are the ways in which the inputs make a valuation fail, and the
// array bounds: nodeValue ends at 225 and dividendsPaid at 225.
struct FailureCase {
  std::string name;
  Terms terms;
  StatementNumber statement;
  FailureCode code;
};

void PrintTo(const FailureCase& test, std::ostream* out) {
  *out << test.name;
}

class EngineFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(EngineFailures, NameTheFailingStatement) {
  const FailureCase& c = GetParam();
  ProgramState state;
  enter(state, c.terms);
  const std::optional<RunFailure> failure = failureOf([&] { valueOption(state); });
  // Stops the case here if nothing failed, since the lines below dereference the optional.
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->statement(), c.statement);
  EXPECT_EQ(failure->code(), c.code);
}

// Most cases change one term so that one statement fails. With sigma 1000 the up factor e^1000
// overflows; with -1000 the down factor does, one statement later. A rate of -1.05 needs two
// steps, which raise it to the power 0.5. No sigma or no days makes U equal D, so U - D is 0. A
// tree of N steps has N + 1 nodes at expiration, so 225 steps need element 226, while 224 still
// fit.
INSTANTIATE_TEST_SUITE_P(
    Conditions, EngineFailures,
    testing::ValuesIn(std::vector<FailureCase>{
        {"NoSteps", {.iterations = 0}, 490, FailureCode::DivisionByZero},
        {"NegativeDays", {.daysToMaturity = -365}, 490, FailureCode::IllegalFunctionCall},
        {"HugeSigma", {.sigma = 1000}, 500, FailureCode::Overflow},
        {"NegativeHugeSigma", {.sigma = -1000}, 510, FailureCode::Overflow},
        {"NegativeRateFractionalStep",
         {.iterations = 2, .onePlusRate = -1.05},
         520,
         FailureCode::IllegalFunctionCall},
        {"NoSigma", {.sigma = 0}, 530, FailureCode::DivisionByZero},
        {"NoDays", {.daysToMaturity = 0}, 530, FailureCode::DivisionByZero},
        {"WholeYieldNegativeCount",
         {.iterations = 2, .dividendYield = 1, .paidFromStepOne = -1},
         550,
         FailureCode::DivisionByZero},
        {"TooManySteps", {.iterations = 225}, 557, FailureCode::SubscriptOutOfRange},
        {"NoRate", {.onePlusRate = 0}, 610, FailureCode::DivisionByZero},
        {"NoStockPriceTwoSteps",
         {.iterations = 2, .stockPrice = 0},
         60060,
         FailureCode::DivisionByZero},
        {"NoStockPriceOneStep", {.stockPrice = 0}, 60060, FailureCode::DivisionByZero},
    }),
    testing_support::CaseName());

// Clearing has room for one step more than a valuation: it touches one element per step, so 226 is
// the first whole count to fail.
TEST(EngineFailures, ClearingBeyondTheArrayFailsAt460) {
  for (const double iterations : {226.0, 300.0}) {
    ProgramState state;
    enter(state, {.iterations = iterations});
    const std::optional<RunFailure> failure = failureOf([&] { clearDividendsPaid(state); });
    ASSERT_TRUE(failure.has_value()) << iterations << " steps cleared";
    EXPECT_EQ(failure->statement(), 460);
    EXPECT_EQ(failure->code(), FailureCode::SubscriptOutOfRange);
  }
}

}  // namespace
}  // namespace valuation
