/*
 * Runs the two ways of entering return data, prices with dividends or ready-made yields, against
 * scripted keys. Each test sets the period count in a fresh program state, lets the entry routine
 * fill the yield table, then checks the screen, the table, the count or the failure. Both routines
 * fill the table from position 1 and fail past position 225. Prices yield one value fewer than
 * there are periods, so their entry lowers the count by one, while yield entry keeps it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "estimators/estimators.hpp"
#include "numeric/failure.hpp"
#include "program_state/program_state.hpp"
#include "support/console_rig.hpp"
#include "support/failure_of.hpp"
#include "support/real.hpp"
#include "support/repeated.hpp"

namespace estimators {
namespace {

using console::ConsoleRig;
using console::shownLines;
using numeric::FailureCode;
using numeric::RunFailure;
using testing_support::failureOf;
using testing_support::real;
using testing_support::repeated;

// The entry routines read the period count from the state and do not ask for it, so it must be set
// before they are called.
program_state::ProgramState withPeriods(double periodCount) {
  program_state::ProgramState state;
  state.periodCount = real(periodCount);
  return state;
}

// Table positions start at 1, so position 1 lands at index 0 of the result. A count of 0 gives an
// empty list without touching the table.
std::vector<double> yields(const program_state::ProgramState& state, int count) {
  std::vector<double> values;
  for (int position = 1; position <= count; ++position) {
    values.push_back(state.holdingYield.at(real(position)).toDouble());
  }
  return values;
}

TEST(PriceData, ShowsEachPeriodsYield) {
  ConsoleRig rig;
  rig.keys.then("30.60,1.75\n31.00,0\n29.50,0.50\n");
  program_state::ProgramState state = withPeriods(3);
  enterPriceData(state, rig.console);
  EXPECT_EQ(shownLines(rig.display), (std::vector<std::string>{
                                         "ENTER PRICE THEN DIVIDEND.",
                                         "EXAMPLE: 30.60,1.75",
                                         "PERIOD 1",
                                         "? 30.60,1.75",
                                         "PERIOD 2 ",
                                         "? 31.00,0",
                                         "THE HOLDING PERIOD YIELD IS",
                                         " 1.013",
                                         "PERIOD 3 ",
                                         "? 29.50,0.50",
                                         "THE HOLDING PERIOD YIELD IS",
                                         " 0.968",
                                     }));
  // Three prices give two yields: (31.00 + 0) / 30.60 = 1.013 and (29.50 + 0.50) / 31.00 = 0.968.
  EXPECT_EQ(state.periodCount.toDouble(), 2.0);
}

// Columns: the period count, the price lines, then the yields left at
// positions 1 up and the period count after the entry: (price + dividend) /
// the previous price, worked in single precision; the first period's
// dividend earns nothing, and a count that is not whole is a limit.
struct PriceCase {
  // With 3.5, periods 1 to 3 are asked for and 4 lies beyond the limit; taking one off leaves 2.5.
  double periodCount;
  std::string entries;
  std::vector<double> yields;
  double periodCountAfter;
};

TEST(PriceData, DerivesTheYieldsFromConsecutivePrices) {
  const std::vector<PriceCase> cases = {
      {4, "30.60,1.75\n31.00,0\n29.50,0.50\n32.00,0\n", {1.01307, 0.96774, 1.08475}, 3},
      {4, "30.60,0\n31.00,0\n29.50,0.50\n32.00,0\n", {1.01307, 0.96774, 1.08475}, 3},
      {3.5, "30.60,1.75\n31.00,0\n29.50,0.50\n", {1.01307, 0.96774}, 2.5},
      {1, "30.60,1.75\n", {}, 0},
      {0, "30.60,1.75\n", {}, -1},
  };
  for (const PriceCase& c : cases) {
    ConsoleRig rig;
    rig.keys.then(c.entries);
    program_state::ProgramState state = withPeriods(c.periodCount);
    enterPriceData(state, rig.console);
    // Sized by the expected yields, so the rows without any check just the count and the keys.
    const std::vector<double> taken = yields(state, static_cast<int>(c.yields.size()));
    for (std::size_t i = 0; i < c.yields.size(); ++i) {
      EXPECT_NEAR(taken[i], c.yields[i], 1e-5) << "yield " << i + 1 << " of " << c.entries;
    }
    EXPECT_EQ(state.periodCount.toDouble(), c.periodCountAfter) << c.entries;
    // Shows that exactly the scripted lines were read. Even a count of 0 takes one price line,
    // since the first period is asked for regardless, and the count then drops to -1.
    EXPECT_EQ(rig.keys.keysLeft(), 0) << c.entries;
  }
}

TEST(PriceData, FillsTheWholeTableAndNoMore) {
  {
    ConsoleRig rig;
    // The first price only serves as a divisor, so 226 prices fill positions 1 to 225, each with
    // 30 / 30 = 1.
    rig.keys.then(repeated("30,0\n", 226));
    program_state::ProgramState state = withPeriods(226);
    enterPriceData(state, rig.console);
    EXPECT_EQ(state.periodCount.toDouble(), 225.0);
    EXPECT_EQ(state.holdingYield.at(real(225)).toDouble(), 1.0);
  }
  ConsoleRig rig;
  // One price more needs position 226, which the table does not have.
  rig.keys.then(repeated("30,0\n", 227));
  program_state::ProgramState state = withPeriods(227);
  const std::optional<RunFailure> failure = failureOf([&] { enterPriceData(state, rig.console); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->statement(), 30090);
  EXPECT_EQ(failure->code(), FailureCode::SubscriptOutOfRange);
}

TEST(PriceData, AZeroPriceFailsWhenTheNextYieldDividesByIt) {
  const std::string thirdPeriod = "32,0\n";
  ConsoleRig rig;
  // The zero price is accepted on entry; the failure comes in period 2, when (31 + 0) is divided
  // by it.
  rig.keys.then("0,0\n31,0\n" + thirdPeriod);
  program_state::ProgramState state = withPeriods(3);
  const std::optional<RunFailure> failure = failureOf([&] { enterPriceData(state, rig.console); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->statement(), 30090);
  EXPECT_EQ(failure->code(), FailureCode::DivisionByZero);
  EXPECT_EQ(rig.keys.keysLeft(), static_cast<int>(thirdPeriod.size()))
      << "the third period is not asked for";
}

TEST(YieldData, NumbersEachYieldRightAligned) {
  ConsoleRig rig;
  rig.keys.then("1.1\n1.2\n.9\n");
  program_state::ProgramState state = withPeriods(3);
  enterYieldData(state, rig.console);
  EXPECT_EQ(shownLines(rig.display),
            (std::vector<std::string>{"ENTER HOLDING PERIOD YIELDS.", "EXAMPLE: 1.432", "  1",
                                      "? 1.1", "  2", "? 1.2", "  3", "? .9"}));
  // Values such as 1.1 have no exact binary form, so the expected ones go through real() too, to
  // be rounded like the entries before the exact comparison.
  EXPECT_EQ(yields(state, 3), (std::vector<double>{real(1.1).toDouble(), real(1.2).toDouble(),
                                                   real(0.9).toDouble()}));
  EXPECT_EQ(state.periodCount.toDouble(), 3.0);
}

// Unlike price entry, a count of 0 reads nothing here: no keys are scripted, and the screen ends
// after the heading.
TEST(YieldData, NoPeriodsAskForNoYield) {
  ConsoleRig rig;
  program_state::ProgramState state = withPeriods(0);
  enterYieldData(state, rig.console);
  EXPECT_EQ(shownLines(rig.display),
            (std::vector<std::string>{"ENTER HOLDING PERIOD YIELDS.", "EXAMPLE: 1.432"}));
}

TEST(YieldData, FillsTheWholeTableAndNoMore) {
  {
    ConsoleRig rig;
    // Each entry is itself a yield, so 225 lines are enough to fill the table, one fewer than with
    // prices.
    rig.keys.then(repeated("1.5\n", 225));
    program_state::ProgramState state = withPeriods(225);
    enterYieldData(state, rig.console);
    EXPECT_EQ(state.holdingYield.at(real(225)).toDouble(), 1.5);
  }
  ConsoleRig rig;
  rig.keys.then(repeated("1.5\n", 226));
  program_state::ProgramState state = withPeriods(226);
  const std::optional<RunFailure> failure = failureOf([&] { enterYieldData(state, rig.console); });
  ASSERT_TRUE(failure.has_value());
  // The failure names the yield entry's own statement, not the 30090 of the price entry.
  EXPECT_EQ(failure->statement(), 40070);
  EXPECT_EQ(failure->code(), FailureCode::SubscriptOutOfRange);
}

}  // namespace
}  // namespace estimators
