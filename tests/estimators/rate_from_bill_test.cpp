#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "estimators/estimators.hpp"
#include "numeric/failure.hpp"
#include "program_state/program_state.hpp"
#include "support/console_rig.hpp"
#include "support/failure_of.hpp"

namespace estimators {
namespace {

using console::ConsoleRig;
using console::shownLines;
using numeric::FailureCode;
using numeric::RunFailure;
using testing_support::failureOf;

// Columns: the bid discount, the asked discount and the days, then one plus
// the rate and the line shown under "THE INTEREST RATE IS". The numbers are
// the bill's price 10000 (1 - d/100 x t/360) grown to a year of 365 days,
// worked in single precision.
struct RateCase {
  std::string entries;
  double onePlusRate;
  std::string shown;
};

TEST(RateFromBill, PricesTheBillAndShowsTheRate) {
  const std::vector<RateCase> cases = {
      {"14.61\n14.55\n90\n", 1.16252, "  16.25"},
      {"10\n10\n360\n", 1.11274, "  11.27"},
      // The price is negative, the exponent exactly -1.
      {"100\n100\n365\n", -72.0003, "%-7300.03"},
      // Days to maturity counted backwards: the exponent 4.0556 is positive.
      {"14.61\n14.55\n-90\n", 1.15626, "  15.63"},
      // A price of exactly 0 raised to a positive exponent.
      {"-100\n-100\n-360\n", 0, "-100.00"},
  };
  for (const RateCase& c : cases) {
    ConsoleRig rig;
    rig.keys.then(c.entries);
    program_state::ProgramState state;
    computeRateFromBill(state, rig.console);
    EXPECT_NEAR(state.onePlusRate.toDouble(), c.onePlusRate, 1e-4) << c.entries;
    const std::vector<std::string> lines = shownLines(rig.display);
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[lines.size() - 2], "THE INTEREST RATE IS") << c.entries;
    EXPECT_EQ(lines.back(), c.shown) << c.entries;
  }
}

TEST(RateFromBill, AsksForTheThreeQuotes) {
  ConsoleRig rig;
  rig.keys.then("14.61\n14.55\n90\n");
  program_state::ProgramState state;
  computeRateFromBill(state, rig.console);
  EXPECT_EQ(shownLines(rig.display), (std::vector<std::string>{
                                         "THE FOLLOWING INFORMATION SHOULD BE OBTAINED",
                                         "FROM THE US TBILL WITH THE CLOSEST MATURITY",
                                         "DATE TO THE OPTION'S EXPIRATION DATE.",
                                         "",
                                         "ENTER THE BID DISCOUNT EXAMPLE: 14.61.",
                                         "? 14.61",
                                         "ENTER THE ASKED DISCOUNT. EXAMPLE: 14.55.",
                                         "? 14.55",
                                         "ENTER THE NUMBER OF DAYS TO MATURITY FOR THE TBILL.",
                                         "? 90",
                                         "THE INTEREST RATE IS",
                                         "  16.25",
                                     }));
  EXPECT_NEAR(state.billPrice.toDouble(), 9635.5, 0.01);
}

// Columns: the quotes, then the failure at 10170 where the bill's growth is
// formed: no days; a price of exactly 0 (the discount term rounds to 1); a
// negative price to a fractional power; a price of 5000 raised to 365, which
// falls below the smallest number before it divides 1; and 20000 to the 365.
struct FailureCase {
  std::string entries;
  FailureCode code;
};

TEST(RateFromBill, FailsWhereTheGrowthIsFormed) {
  const std::vector<FailureCase> cases = {
      {"14.61\n14.55\n0\n", FailureCode::DivisionByZero},
      {"100\n100\n360\n", FailureCode::DivisionByZero},
      {"200\n200\n360\n", FailureCode::IllegalFunctionCall},
      {"18000\n18000\n1\n", FailureCode::DivisionByZero},
      {"36000\n36000\n-1\n", FailureCode::Overflow},
  };
  for (const FailureCase& c : cases) {
    ConsoleRig rig;
    rig.keys.then(c.entries);
    program_state::ProgramState state;
    const std::optional<RunFailure> failure =
        failureOf([&] { computeRateFromBill(state, rig.console); });
    ASSERT_TRUE(failure.has_value()) << c.entries;
    EXPECT_EQ(failure->statement(), 10170) << c.entries;
    EXPECT_EQ(failure->code(), c.code) << c.entries;
    EXPECT_NE(shownLines(rig.display).back(), "THE INTEREST RATE IS") << c.entries;
  }
}

}  // namespace
}  // namespace estimators
