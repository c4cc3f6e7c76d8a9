// A row's cells as the batch reads them: numbers as the dialogue reads the
// same answers, but blanks in required columns and percentages refused with
// their reasons; more dividend dates than the schedule holds still read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/number_cell.hpp"
#include "batch/option_row.hpp"
#include "option_cells.hpp"

namespace batch {
namespace {

using numeric::Real;
using testing_support::kOptionHeader;
using testing_support::OptionCells;
using testing_support::optionRecord;

// A cell and what it reads as: its value, or the reason it is refused.
struct CellCase {
  const char* cell;
  // Empty for a refused cell; reason is then the full message, and is "" for a cell that reads.
  std::optional<float> value;
  const char* reason;
};

// Turns the exception into a string that a table can hold, with "" for a cell that reads. An
// exception of another type passes through and fails the test.
std::string reasonFor(const char* cell) {
  try {
    readNumberCell("sigma", cell);
  } catch (const UnreadableCell& refused) {
    return refused.what();
  }
  return "";
}

TEST(NumberCell, ReadsTheDialoguesFormsAndRefusesPercentages) {
  // &H64 is hexadecimal, 6 * 16 + 4 = 100, and D marks an exponent as E does, so 2D-1 is 0.2.
  // Blanks inside a number drop out. The advice for a percentage moves the point two places and
  // drops trailing zeros: 1 234.50% gives 12.345. An empty cell reads as zero here; refusing
  // blanks is left to OptionColumns.
  const CellCase cases[] = {
      {"0.2", 0.2F, ""},
      {"&H64", 100.0F, ""},
      {"1E2", 100.0F, ""},
      {"2D-1", 0.2F, ""},
      {"365!", 365.0F, ""},
      {"1.05#", 1.05F, ""},
      {" 1 5 0 ", 150.0F, ""},
      {"", 0.0F, ""},
      {"20%", std::nullopt, "sigma: \"20%\" is a percentage; write 0.2"},
      {"1.25%", std::nullopt, "sigma: \"1.25%\" is a percentage; write 0.0125"},
      {"150 % ", std::nullopt, "sigma: \"150 % \" is a percentage; write 1.5"},
      {"100%", std::nullopt, "sigma: \"100%\" is a percentage; write 1"},
      {"-5%", std::nullopt, "sigma: \"-5%\" is a percentage; write -0.05"},
      {"+.5%", std::nullopt, "sigma: \"+.5%\" is a percentage; write 0.005"},
      {"1 234.50%", std::nullopt, "sigma: \"1 234.50%\" is a percentage; write 12.345"},
      {"0%", std::nullopt, "sigma: \"0%\" is a percentage; write 0"},
      {"&H14%", std::nullopt, "sigma: \"&H14%\" is a percentage; write the fraction"},
      {"20 %x", std::nullopt, "sigma: \"20 %x\" is not a number"},
      {"1,5", std::nullopt, "sigma: \"1,5\" is not a number"},
      {"1E39", std::nullopt, "sigma: \"1E39\" is too large for a number"},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(reasonFor(c.cell), c.reason);
    // A refused cell has no value to compare, and reading it again here would throw outside
    // reasonFor.
    if (c.value) {
      // The expected value goes through Real::nearest from a float, so 0.2 is compared as its
      // nearest float and not as an exact decimal.
      EXPECT_EQ(readNumberCell("sigma", c.cell), Real::nearest(*c.value).value());
    }
  }
}

TEST(NumberCell, TakesAnEntrysLengthAndNoMore) {
  // 252 blanks and the 3 characters of 0.2 make 255, the limit. One more blank makes 256 and is
  // refused, so blanks count towards the length though they add nothing to the number.
  const std::string longest = std::string(252, ' ') + "0.2";
  EXPECT_EQ(readNumberCell("sigma", longest), Real::nearest(0.2).value());
  EXPECT_EQ(reasonFor((" " + longest).c_str()),
            "sigma: longer than the 255 characters of an entry");
}

// Also checks the rule that a reading holds either an option or a problem: an option with a
// message, or neither of them, fails here. Returns "" for a row that reads.
std::string problemOf(const OptionColumns& columns, const Record& row) {
  const RowReading reading = columns.read(row);
  EXPECT_EQ(reading.option.has_value(), reading.problem.empty()) << reading.problem;
  return reading.problem;
}

// The two ways to give the rate. kTypedRate fills column 4 and leaves the bill's quotes, columns 5
// to 7, blank; kBillRate does the reverse and leaves out the yield and the dates.
const OptionCells kTypedRate{"2", "100", "100", "365", "1.05", "", "", "", ".2", ".01", {"30"}};
const OptionCells kBillRate{"2", "100", "100", "365", "", "90", "14.61", "14.55", ".2"};

TEST(OptionRow, ABlankRequiredCellIsNoAnswer) {
  const OptionColumns columns(kOptionHeader, {}, {});
  // The columns of kOptionHeader, and the rows whose cell there is blanked.
  const struct {
    std::size_t column;
    const OptionCells& cells;
  } required[] = {{0, kTypedRate}, {1, kTypedRate}, {2, kTypedRate},
                  {3, kTypedRate}, {4, kTypedRate}, {5, kBillRate},
                  {6, kBillRate},  {7, kBillRate},  {8, kTypedRate}};
  // Each column is blanked in a row that depends on it. The quotes need kBillRate, since they are
  // blank in kTypedRate already and that row reads well.
  for (const auto& [column, cells] : required) {
    for (const char* blank : {"", " ", " \t "}) {
      Record row = optionRecord(cells);
      row[column] = blank;
      // This header has the bill's quotes as well, all blank in the row.
      EXPECT_EQ(problemOf(columns, row),
                kOptionHeader[column] +
                    (column == 4 ? " is empty, and so are the bill's quotes" : " is empty"));
    }
  }
}

TEST(OptionRow, ABlankYieldIsZeroAndBlankDatesAreNone) {
  const OptionColumns columns(kOptionHeader, {}, {});
  Record row = optionRecord(kTypedRate);
  row[9].assign(1, ' ');
  const RowReading noYield = columns.read(row);
  ASSERT_TRUE(noYield.option) << noYield.problem;
  EXPECT_TRUE(noYield.option->dividendYield.isZero());
  // The row still has its date of 30, so the count is zero because of the yield.
  EXPECT_EQ(noYield.option->dividendCount, 0U) << "no dates at a zero yield";
  // A fresh row brings the yield of .01 back, so that the blank dates alone account for the count
  // below.
  row = optionRecord(kTypedRate);
  row[10] = "  ";
  const RowReading noDates = columns.read(row);
  ASSERT_TRUE(noDates.option) << noDates.problem;
  EXPECT_EQ(noDates.option->dividendCount, 0U);
}

TEST(OptionRow, KeepsTheDatesTheScheduleCanReachAndCountsAll) {
  const OptionColumns columns(kOptionHeader, {}, {});
  Record row = optionRecord(kTypedRate);
  row[10].clear();
  // Two blanks follow each date, so a run of blanks has to separate dates without making an empty
  // one.
  for (int date = 1; date <= 70; ++date) {
    row[10] += std::to_string(date) + "  ";
  }
  const RowReading reading = columns.read(row);
  ASSERT_TRUE(reading.option) << reading.problem;
  EXPECT_EQ(reading.option->dividendCount, 70U);
  ASSERT_EQ(reading.option->dividendDates.size(), kDividendDatesKept);
  // The dates are 1 to 70 in order, so a last kept date of 51 shows that the later ones are
  // counted but not stored.
  EXPECT_EQ(reading.option->dividendDates.back(), Real::nearest(51.0).value());
  // The text ends in blanks, so the x stands as a 71st entry. It is refused although it lies past
  // the dates kept, so those beyond the limit are still checked.
  row[10] += "x";
  EXPECT_EQ(problemOf(columns, row), "dividend_days: \"x\" is not a number");
}

TEST(OptionRow, TheRateIsTypedOrTheBillsNeverBoth) {
  const OptionColumns columns(kOptionHeader, {}, {});
  // One quote beside a typed rate is enough for the conflict, even with the other two blank.
  for (const std::size_t quote : {5, 6, 7}) {
    Record row = optionRecord(kTypedRate);
    row[quote] = optionRecord(kBillRate)[quote];
    EXPECT_EQ(problemOf(columns, row), "one_plus_rate and the bill's quotes are both given");
  }
  EXPECT_EQ(problemOf(columns, optionRecord(kBillRate)), "");
  EXPECT_EQ(problemOf(columns, optionRecord(kTypedRate)), "");
}

TEST(OptionRow, AProblemsMessageNamesItsLineAndColumn) {
  // The last member tells whether the problem begins with a column's name: true joins it to the
  // line with a comma, false with a colon.
  EXPECT_EQ(locatedProblem(4, {std::nullopt, "sigma: \"abc\" is not a number", true}),
            "line 4, sigma: \"abc\" is not a number");
  EXPECT_EQ(locatedProblem(12, {std::nullopt, "a row of 3 fields where the header has 7", false}),
            "line 12: a row of 3 fields where the header has 7");
}

}  // namespace
}  // namespace batch
