#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "numeric/failure.hpp"
#include "program_state/program_state.hpp"
#include "support/console_rig.hpp"
#include "support/failure_of.hpp"
#include "support/real.hpp"
#include "support/repeated.hpp"
#include "valuation/valuation.hpp"

namespace valuation {
namespace {

using console::ConsoleRig;
using console::shownLines;
using numeric::FailureCode;
using numeric::RunFailure;
using ::testing_support::failureOf;
using ::testing_support::real;
using ::testing_support::repeated;

ProgramState termsOf(double iterations, double daysToMaturity) {
  ProgramState state;
  state.iterations = real(iterations);
  state.daysToMaturity = real(daysToMaturity);
  return state;
}

std::vector<double> paidBySteps(const ProgramState& state, int lastStep) {
  std::vector<double> paid;
  for (int step = 1; step <= lastStep; ++step) {
    paid.push_back(state.dividendsPaid.at(real(step)).toDouble());
  }
  return paid;
}

// One payment counted from the given step on, over steps 1..lastStep.
std::vector<double> onePaymentFrom(int step, int lastStep) {
  std::vector<double> paid(static_cast<std::size_t>(lastStep), 1.0);
  std::fill(paid.begin(), paid.begin() + (step - 1), 0.0);
  return paid;
}

// Columns: the entries (payment count, then the dates), the tree's steps and
// days, and the payments made by each step 1..N. Every date d falls on step
// d x N / T (truncated); each payment counts from its own step on, also when
// it shares a step with another, comes before the one typed ahead of it or
// falls before step 1, and at expiration all of them count.
struct WalkCase {
  std::string entries;
  double iterations;
  double daysToMaturity;
  std::vector<double> paid;
};

TEST(DividendSchedule, CountsEveryPaymentFromItsOwnStep) {
  const std::vector<WalkCase> cases = {
      {"2\n30\n60\n", 10, 100, {0, 0, 1, 1, 1, 2, 2, 2, 2, 2}},
      {"2\n60\n30\n", 10, 100, {0, 0, 1, 1, 1, 2, 2, 2, 2, 2}},
      {"2\n30\n35\n", 10, 100, {0, 0, 2, 2, 2, 2, 2, 2, 2, 2}},
      {"3\n30\n35\n60\n", 10, 100, {0, 0, 2, 2, 2, 3, 3, 3, 3, 3}},
      {"2\n5\n50\n", 10, 100, {1, 1, 1, 1, 2, 2, 2, 2, 2, 2}},
      {"2\n50\n100\n", 10, 100, {0, 0, 0, 0, 1, 1, 1, 1, 1, 2}},
      {"2\n50\n120\n", 10, 100, {0, 0, 0, 0, 1, 1, 1, 1, 1, 2}},
      {"1\n45\n", 10, 100, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
      {"1\n-20\n", 4, 100, {1, 1, 1, 1}},
      {"0\n", 4, 100, {0, 0, 0, 0}},
      // 220 x 150 = 33000 is past 16 bits; the step is 33000 / 365 = 90.
      {"1\n220\n", 150, 365, onePaymentFrom(90, 150)},
  };
  for (const WalkCase& c : cases) {
    ConsoleRig rig;
    rig.keys.then(c.entries);
    ProgramState state = termsOf(c.iterations, c.daysToMaturity);
    buildDividendSchedule(state, rig.console);
    EXPECT_EQ(paidBySteps(state, static_cast<int>(c.iterations)), c.paid)
        << "entries \"" << c.entries << "\" with N = " << c.iterations
        << ", T = " << c.daysToMaturity;
  }
}

TEST(DividendSchedule, AFractionalTreeCountsAllPaymentsAtItsRoundedLastStep) {
  // N = 2.5: the walk covers steps 1 and 2, and the element at 2.5 rounded,
  // which the engine reads at expiration, holds every payment.
  ConsoleRig rig;
  rig.keys.then("2\n150\n300\n");
  ProgramState state = termsOf(2.5, 365);
  state.dividendsPaid.at(real(3)) = real(7);
  buildDividendSchedule(state, rig.console);
  EXPECT_EQ(paidBySteps(state, 3), (std::vector<double>{1, 2, 2}));
  EXPECT_EQ(state.dividendStep.at(real(3)).toDouble(), 2.5) << "the end marker";
}

TEST(DividendSchedule, ATreeOfLessThanHalfAStepLeavesStepZeroUncounted) {
  ConsoleRig rig;
  rig.keys.then("1\n10\n");
  ProgramState state = termsOf(0.3, 365);
  buildDividendSchedule(state, rig.console);
  EXPECT_EQ(state.dividendsPaid.at(real(0)).toDouble(), 0.0);
}

TEST(DividendSchedule, AsksForEachDateByItsNumber) {
  ConsoleRig rig;
  rig.keys.then("2\n30\n60\n");
  ProgramState state = termsOf(10, 100);
  buildDividendSchedule(state, rig.console);
  EXPECT_EQ(shownLines(rig.display), (std::vector<std::string>{
                                         "ENTER THE NUMBER OF DIVIDEND PAYMENTS",
                                         "REMAINING OVER THE LIFE OF THE OPTION",
                                         "? 2",
                                         "ENTER THE DATES ON WHICH DIVIDEND PAYMENTS ",
                                         "WILL BE MADE .",
                                         "ENTER THE PAYMENT DATE FOR DIVIDEND",
                                         "  1",
                                         "? 30",
                                         "ENTER THE PAYMENT DATE FOR DIVIDEND",
                                         "  2",
                                         "? 60",
                                     }));
}

// Columns: the entries, the tree's steps and days, the failing statement and
// the failure: days that round to 0, and the end marker behind 50 payments,
// which dividendStep (0..50) has no room for.
struct FailureCase {
  std::string entries;
  double iterations;
  double daysToMaturity;
  numeric::StatementNumber statement;
  FailureCode code;
};

TEST(DividendSchedule, FailsInTheStatementThatFails) {
  const std::string fiftyDates = "50\n" + repeated("1\n", 50);
  const std::vector<FailureCase> cases = {
      {"1\n1\n", 2, 0.3, 50110, FailureCode::DivisionByZero},
      {fiftyDates, 10, 100, 50125, FailureCode::SubscriptOutOfRange},
      {"0\n", 300, 100, 50150, FailureCode::SubscriptOutOfRange},
  };
  for (const FailureCase& c : cases) {
    ConsoleRig rig;
    rig.keys.then(c.entries);
    ProgramState state = termsOf(c.iterations, c.daysToMaturity);
    const std::optional<RunFailure> failure =
        failureOf([&] { buildDividendSchedule(state, rig.console); });
    ASSERT_TRUE(failure.has_value()) << "entries \"" << c.entries << "\"";
    EXPECT_EQ(failure->statement(), c.statement) << "entries \"" << c.entries << "\"";
    EXPECT_EQ(failure->code(), c.code) << "entries \"" << c.entries << "\"";
  }
}

}  // namespace
}  // namespace valuation
