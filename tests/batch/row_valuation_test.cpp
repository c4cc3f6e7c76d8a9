#include "batch/row_valuation.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "batch/option_row.hpp"
#include "number_text/entry_parser.hpp"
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
  std::string failure;
};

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
  std::string decimal(double low, double high, int places) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.*f", places,
                  std::uniform_real_distribution(low, high)(random_));
    return text.data();
  }

  std::mt19937 random_{20261222};
};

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

// Random Reals from their bits: every magnitude, the band below float's
// normal range included.
std::vector<Real> randomReals(int count) {
  std::mt19937_64 random(7);
  std::vector<Real> reals;
  while (static_cast<int>(reals.size()) < count) {
    const auto candidate = std::bit_cast<double>(random() & ~(std::uint64_t{1} << 62));
    if (const std::optional<Real> real = Real::nearest(candidate * (random() % 2 != 0 ? 1 : -1))) {
      if (!real->isZero()) {
        reals.push_back(*real);
      }
    }
  }
  return reals;
}

bool parserReadsBack(const std::string& text, Real value) {
  const number_text::NumbersEntry entry = number_text::parseNumbers(text, 1);
  return entry.verdict == number_text::EntryVerdict::Accepted && entry.values.front() == value;
}

bool nearestReadsBack(const std::string& text, Real value) {
  return Real::nearest(std::strtod(text.c_str(), nullptr)) == value;
}

int significantDigits(const std::string& text) {
  const std::string mantissa = text.substr(0, text.find('e'));
  const std::size_t first = mantissa.find_first_of("123456789");
  std::string digits;
  for (const char c : mantissa.substr(first == std::string::npos ? 0 : first)) {
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      digits += c;
    }
  }
  // Trailing zeros of a whole number count only as places.
  while (digits.size() > 1 && digits.back() == '0' && mantissa.find('.') == std::string::npos) {
    digits.pop_back();
  }
  return static_cast<int>(digits.size());
}

TEST(ShortestDecimal, ReadsBackAsTheSameRealWithNoShorterForm) {
  int byNearestOnly = 0;
  for (const Real value : randomReals(20000)) {
    const std::string text = shortestDecimal(value);
    const bool byParser = parserReadsBack(text, value);
    ASSERT_TRUE(byParser || nearestReadsBack(text, value)) << text << " for " << value.toDouble();
    const int digits = significantDigits(text);
    ASSERT_LE(digits, 9) << text;
    byNearestOnly += byParser ? 0 : 1;
    // No form with fewer digits (written without padding zeros, which the
    // parser would read differently) would read back the same way.
    for (int fewer = 1; fewer < digits; ++fewer) {
      std::array<char, 32> shorter{};
      std::snprintf(shorter.data(), shorter.size(), "%.*e", fewer - 1, value.toDouble());
      std::string form = shorter.data();
      const std::size_t mark = form.find('e');
      std::size_t last = form.find_last_not_of('0', mark - 1);
      last -= form[last] == '.' ? 1 : 0;
      form.erase(last + 1, mark - last - 1);
      ASSERT_FALSE(byParser ? parserReadsBack(form, value) : nearestReadsBack(form, value))
          << form << " would do for " << text;
    }
  }
  // The parser's double rounding is rare: almost every Real comes out as the
  // program itself reads it.
  EXPECT_LT(byNearestOnly, 200);
}

TEST(ShortestDecimal, KnownValues) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.0F, "0"},
               {1.05F, "1.05"},
               {0.2F, "0.2"},
               {-100.0F, "-100"},
               {1e-5F, "0.00001"},
               {1.5e-7F, "1.5e-07"},
               {16777216.0F, "16777216"},
               {1.7e38F, "1.7e+38"},
               {0.1F, "0.1"}};
  for (const auto& known : cases) {
    EXPECT_EQ(shortestDecimal(Real(known.value)), known.text);
  }
}

TEST(ShownNumber, IsThePictureWithoutItsLeadingBlanks) {
  EXPECT_EQ(shownNumber(valuation::kValuePicture, Real(10.373123F)), "10.37");
  EXPECT_EQ(shownNumber(valuation::kDeltaPicture, Real(0.6343544F)), "0.634");
  EXPECT_EQ(shownNumber(valuation::kValuePicture, Real(-7300.03F)), "%-7300.03");
  EXPECT_EQ(shownNumber(valuation::kDeltaPicture, Real(0.0F)), "0.000");
}

}  // namespace
}  // namespace batch
