/*
 * Checks valuing a row against a second route to the same numbers: random option cells are turned
 * both into a record, read and valued as a row, and into the answers typed at a simulated console.
 * Each trial must end the same way on both routes, with equal failure text or with bit-identical
 * results. A separate test pins how numbers are shown as text.
 */
#include "batch/row_valuation.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "batch/option_row.hpp"
#include "numeric/failure.hpp"
#include "option_cells.hpp"
#include "program_state/program_state.hpp"
#include "support/console_rig.hpp"
#include "support/failure_of.hpp"
#include "valuation/valuation.hpp"

namespace batch {
namespace {

using numeric::Real;
using testing_support::dialogueAnswers;
using testing_support::kOptionHeader;
using testing_support::OptionCells;
using testing_support::optionRecord;

// What the dialogue's own run leaves for the same answers: its state after
// the first valuation, or its failure report.
struct DialogueRun {
  program_state::ProgramState state;
  // Empty when the dialogue ran without a failure; the row test takes its valued or failed path by
  // this.
  std::string failure;
};

// The answers are queued before the dialogue starts, as it reads them from the rig's keys. The
// state is filled in place.
DialogueRun runDialogue(const OptionCells& cells) {
  DialogueRun run;
  console::ConsoleRig rig;
  rig.keys.then(dialogueAnswers(cells));
  if (const std::optional<numeric::RunFailure> failure =
          ::testing_support::failureOf([&] { valuation::runDialogue(run.state, rig.console); })) {
    run.failure = numeric::failureReport(*failure);
  }
  return run;
}

// Random options over the whole of the row's paths: typed and bill rates,
// dividends or none, whole and fractional steps, and inputs that fail.
class RandomOptions {
 public:
  OptionCells next() {
    const bool bill = chance(0.3);
    OptionCells cells(whole(1, 40), decimal(0, 200, 2), decimal(0, 200, 2),
                      chance(0.05) ? decimal(-30, 30, 1) : whole(1, 730),
                      chance(0.05) ? decimal(-1, 1, 2) : decimal(0.95, 1.2, 4),
                      bill ? whole(-20, 400) : "", bill ? decimal(0, 20, 2) : "",
                      bill ? decimal(0, 20, 2) : "", chance(0.05) ? "0" : decimal(0, 1.5, 3));
    if (chance(0.1)) {
      cells.iterations = decimal(0, 12, 1);
    }
    // Zero dates can be drawn, leaving a yield with no dividends. Dates come unsorted and may be
    // negative or lie past maturity, which is 730 days at most.
    if (chance(0.4)) {
      cells.dividendYield = decimal(-0.05, 0.2, 4);
      const int count = std::uniform_int_distribution(0, 6)(random_);
      for (int date = 0; date < count; ++date) {
        cells.dividendDates.push_back(decimal(-10, 800, 1));
      }
    }
    return cells;
  }

 private:
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  std::string whole(int low, int high) {
    return std::to_string(std::uniform_int_distribution(low, high)(random_));
  }
  // Rounding to the given places can reach the upper bound: 199.996 at two places becomes
  // "200.00".
  std::string decimal(double low, double high, int places) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.*f", places,
                  std::uniform_real_distribution(low, high)(random_));
    return text.data();
  }

  // A fixed seed, so that a failing trial comes up again when the same build is rerun.
  std::mt19937 random_{20261222};
};

// Compares representations, not values: 0.0 and -0.0 are equal as numbers but differ here.
std::string bits(const std::optional<Real>& value) {
  return value ? std::to_string(std::bit_cast<std::uint64_t>(value->toDouble())) : "none";
}

TEST(RowValuation, EqualsTheDialoguesOwnStateBitForBit) {
  const OptionColumns columns(kOptionHeader, {}, {});
  RandomOptions options;
  int valued = 0;
  int failed = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const OptionCells cells = options.next();
    const RowReading reading = columns.read(optionRecord(cells));
    ASSERT_TRUE(reading.option) << reading.problem;
    const RowResult result = valueRow(*reading.option);
    const DialogueRun dialogue = runDialogue(cells);
    SCOPED_TRACE(dialogueAnswers(cells));
    // Must come before the branch below: once the texts are equal, an empty one means that both
    // routes succeeded.
    ASSERT_EQ(result.failure, dialogue.failure);
    if (!dialogue.failure.empty()) {
      ++failed;
      EXPECT_FALSE(result.value);
      continue;
    }
    ++valued;
    ASSERT_EQ(bits(result.value), bits(dialogue.state.nodeValue.at(numeric::kOne)));
    ASSERT_EQ(bits(result.delta), bits(dialogue.state.delta));
    ASSERT_EQ(bits(result.onePlusRate), bits(dialogue.state.onePlusRate));
    ASSERT_EQ(bits(result.sigma), bits(dialogue.state.sigma));
  }
  // The options take both ways, so neither is left untested.
  EXPECT_GT(valued, 1000);
  EXPECT_GT(failed, 50);
}

TEST(ShownNumber, IsThePictureWithoutItsLeadingBlanks) {
  EXPECT_EQ(shownNumber(valuation::kValuePicture, Real(10.373123F)), "10.37");
  EXPECT_EQ(shownNumber(valuation::kDeltaPicture, Real(0.6343544F)), "0.634");
  // The percent sign marks a number too wide for its picture; it is no blank, so it stays.
  EXPECT_EQ(shownNumber(valuation::kValuePicture, Real(-7300.03F)), "%-7300.03");
  EXPECT_EQ(shownNumber(valuation::kDeltaPicture, Real(0.0F)), "0.000");
}

}  // namespace
}  // namespace batch
