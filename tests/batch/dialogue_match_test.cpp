// The batch against the piped dialogue: for each option of the table, the
// dialogue is run with the same answers and its value line, delta line or
// failure report must be what the batch writes in shown_value, shown_delta
// and failure. The table covers the typed rate, the bill's rate, dividends,
// and every failure the engine, the bill's rate and the dividend schedule
// can raise from a batch row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "option_cells.hpp"
#include "support/case_name.hpp"
#include "support/program_test.hpp"

namespace batch {
namespace {

using testing_support::csvRecords;
using testing_support::csvText;
using testing_support::dialogueAnswers;
using testing_support::kOptionHeader;
using testing_support::OptionCells;
using testing_support::optionRecord;
using testing_support::ProgramRun;
using testing_support::programUnderTest;
using testing_support::runProgram;

// Prices every option of the table both ways and compares the text. The suite's setup writes all
// cases into one CSV, runs it as a single batch and keeps the parsed rows in static members. Each
// parameterized test then finds its row by case name, pipes the same cells to the program as typed
// answers, and picks the shown lines out of what the dialogue prints. Rows are matched to cases by
// position, so the setup must have run first and the results must come back in the table's order.
struct DialogueCase {
  // Also the key resultOf looks the row up by, so it must be unique: a repeated name would be
  // compared with the first row that bears it.
  const char* name;
  // The one source for both runs: optionRecord turns it into a CSV row, dialogueAnswers into the
  // typed lines.
  OptionCells cells;
  // "" for a valued option; else the report the dialogue ends with.
  const char* failure;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the struct's bytes.
void PrintTo(const DialogueCase& option, std::ostream* stream) {
  *stream << option.name;
}

// OptionCells: iterations, stock, strike, days, one plus rate, bill days,
// bid, asked, sigma, dividend yield, dividend dates.
const DialogueCase kCases[] = {
    {"TypedRateTwoSteps", {"2", "100", "100", "365", "1.05", "", "", "", ".2"}, ""},
    {"TypedRate150Steps", {"150", "100", "100", "365", "1.05", "", "", "", ".2"}, ""},
    {"OneStep", {"1", "100", "100", "365", "1.05", "", "", "", ".2"}, ""},
    {"FractionalSteps", {"2.5", "100", "100", "365", "1.05", "", "", "", ".2"}, ""},
    {"MostSteps", {"224", "47.5", "50", "200", "1.0725", "", "", "", ".35"}, ""},
    {"DeepInTheMoney", {"60", "1000", "10", "30", "1.05", "", "", "", ".2"}, ""},
    {"EntryForms", {" 1 5 0 ", "1E2", "&H64", "365!", "1.05#", "", "", "", "2D-1"}, ""},
    {"EmptyStrikeIsZero", {"20", "100", "", "365", "1.05", "", "", "", ".2"}, ""},
    {"BillRate", {"150", "100", "100", "90", "", "90", "14.61", "14.55", ".2"}, ""},
    {"BillRateNegativeDays", {"50", "100", "95", "120", "", "-90", "14.61", "14.55", ".3"}, ""},
    {"NegativeBillRateInTheEngine",
     {"30", "100", "100", "365", "", "365", "100", "100", ".2"},
     "Illegal function call in line 520"},
    {"OneDividend", {"4", "100", "90", "365", "1.05", "", "", "", ".2", ".05", {"100"}}, ""},
    {"TwoDividends",
     {"10", "100", "100", "100", "1.05", "", "", "", ".25", ".0125", {"30", "60"}},
     ""},
    {"DividendsOnOneStepAndOutOfOrder",
     {"10", "100", "100", "100", "1.05", "", "", "", ".25", ".02", {"60", "30", "35", "5"}},
     ""},
    {"DividendYieldWithoutDates", {"40", "100", "100", "200", "1.05", "", "", "", ".2", ".03"}, ""},
    {"NegativeDividendYield",
     {"40", "100", "100", "200", "1.05", "", "", "", ".2", "-.03", {"50"}},
     ""},
    {"DatesIgnoredAtZeroYield",
     {"40", "100", "100", "200", "1.05", "", "", "", ".2", "0", {"50", "20"}},
     ""},
    {"UnreadableDatesIgnoredAtZeroYield",
     {"40", "100", "100", "200", "1.05", "", "", "", ".2", "0", {"6O", "&", "1E39"}},
     ""},
    {"ZeroSteps",
     {"0", "100", "100", "365", "1.05", "", "", "", ".2"},
     "Division by zero in line 490"},
    {"NegativeDays",
     {"10", "100", "100", "-365", "1.05", "", "", "", ".2"},
     "Illegal function call in line 490"},
    {"HugeSigma", {"10", "100", "100", "365", "1.05", "", "", "", "1E30"}, "Overflow in line 500"},
    {"NegativeRateFractionalExponent",
     {"10", "100", "100", "365", "-1.05", "", "", "", ".2"},
     "Illegal function call in line 520"},
    {"ZeroSigma",
     {"10", "100", "100", "365", "1.05", "", "", "", "0"},
     "Division by zero in line 530"},
    {"ZeroDays",
     {"10", "100", "100", "0", "1.05", "", "", "", ".2"},
     "Division by zero in line 530"},
    {"UpFactorPowerOverflows",
     {"200", "100", "100", "36500", "1.05", "", "", "", "8"},
     "Overflow in line 545"},
    {"ExerciseValueOverflows",
     {"10", "1.7E38", "100", "365", "1.05", "", "", "", "1"},
     "Overflow in line 555"},
    {"EarlyExerciseValueOverflows",
     {"3", "1.6E38", "0", "365", "1.05", "", "", "", ".2", ".99", {"300"}},
     "Overflow in line 600"},
    {"ContinuationValueOverflows",
     {"1", "1E20", "0", "365", "1E-30", "", "", "", ".2"},
     "Overflow in line 610"},
    {"ZeroRate",
     {"10", "100", "100", "365", "0", "", "", "", ".2"},
     "Division by zero in line 610"},
    {"ZeroStockPrice",
     {"10", "0", "100", "365", "1.05", "", "", "", ".2"},
     "Division by zero in line 60060"},
    {"TooManySteps",
     {"225", "100", "100", "365", "1.05", "", "", "", ".2"},
     "Subscript out of range in line 557"},
    {"BillDaysZero",
     {"10", "100", "100", "365", "", "0", "14.61", "14.55", ".2"},
     "Division by zero in line 10170"},
    {"BillPriceZero",
     {"10", "100", "100", "365", "", "360", "100", "100", ".2"},
     "Division by zero in line 10170"},
    {"BillPriceNegative",
     {"10", "100", "100", "365", "", "360", "200", "200", ".2"},
     "Illegal function call in line 10170"},
    {"BillPowerUnderflows",
     {"10", "100", "100", "365", "", "1", "18000", "18000", ".2"},
     "Division by zero in line 10170"},
    {"BillPowerOverflows",
     {"10", "100", "100", "365", "", "-1", "36000", "36000", ".2"},
     "Overflow in line 10170"},
    {"BillDiscountsOverflow",
     {"10", "100", "100", "365", "", "90", "1E38", "1E38", ".2"},
     "Overflow in line 10140"},
    {"DividendDateOverflows",
     {"150", "100", "100", "365", "1.05", "", "", "", ".2", ".01", {"1E8"}},
     "Overflow in line 50110"},
    {"DividendDaysToMaturityUnderHalf",
     {"10", "100", "100", ".3", "1.05", "", "", "", ".2", ".01", {"1"}},
     "Division by zero in line 50110"},
};

// What the piped dialogue shows for a valuation: the value and delta lines
// without their leading blanks, or its failure report.
struct Shown {
  // Empty when the heading is not in the output, which then has to match an empty batch cell.
  std::string value;
  std::string delta;
  std::string failure;
};

// The heading must be the whole line, and the first match wins. Leading blanks are cut, so "
// 10.38" gives "10.38". The bound at + 1 < size keeps the following line in range and holds for an
// empty list too.
std::string lineAfter(const std::vector<std::string>& lines, const std::string& heading) {
  for (std::size_t at = 0; at + 1 < lines.size(); ++at) {
    if (lines[at] == heading) {
      return lines[at + 1].substr(lines[at + 1].find_first_not_of(' '));
    }
  }
  return "";
}

// Judges the run by its output alone; the exit status is not looked at here.
Shown dialogueShows(const std::string& program, const OptionCells& cells) {
  const ProgramRun run = runProgram(program, dialogueAnswers(cells));
  std::vector<std::string> lines;
  std::istringstream output(run.output);
  for (std::string line; std::getline(output, line);) {
    lines.push_back(line);
  }
  Shown shown;
  shown.value = lineAfter(lines, "THE VALUE OF THE AMERICAN CALL OPTION IS");
  shown.delta = lineAfter(lines, "THE CALL OPTION DELTA IS");
  // The report: a message, " in line " and the statement's number.
  constexpr std::string_view kInLine = " in line ";
  // No break, so the last line that reads as a report is kept.
  for (const std::string& line : lines) {
    const std::size_t at = line.find(kInLine);
    const std::string number = at == std::string::npos ? "" : line.substr(at + kInLine.size());
    // The emptiness check is needed because all_of is true of an empty range; the digits check
    // passes over prose that merely contains the phrase.
    if (!number.empty() && std::all_of(number.begin(), number.end(), ::isdigit)) {
      shown.failure = line;
    }
  }
  return shown;
}

class DialogueMatch : public ::testing_support::ProgramTest<testing::TestWithParam<DialogueCase>> {
 protected:
  static void SetUpTestSuite() {
    const std::string program = programUnderTest();
    // With no program to run, the status stays -1 and the rows stay empty.
    if (program.empty()) {
      return;
    }
    // One batch of every case of the table, its rows in the table's order.
    std::vector<Record> records = {kOptionHeader};
    // The header is record 0, so the case at index i becomes record i + 1; resultOf counts on
    // this.
    for (const DialogueCase& option : kCases) {
      records.push_back(optionRecord(option.cells));
    }
    // Four jobs, so the lookup by position also requires that rows valued in parallel are written
    // in input order.
    const ProgramRun run = runProgram(program, csvText(records), {"--batch", "--jobs", "4"});
    batchStatus_ = run.status;
    results_ = csvRecords(run.output);
  }

  // The batch's result row of a case, by name.
  static Record resultOf(const char* name) {
    for (std::size_t row = 0; row < std::size(kCases); ++row) {
      // The second condition guards against output with too few rows; such a case gets the empty
      // record below, which the test reports as "no result row".
      if (std::string(kCases[row].name) == name && row + 1 < results_.size()) {
        return results_[row + 1];
      }
    }
    return {};
  }

  // Starts at a value the exit status test does not accept, so a batch that never ran cannot pass
  // it.
  static inline int batchStatus_ = -1;
  static inline std::vector<Record> results_;
};

TEST_P(DialogueMatch, ShowsWhatTheDialogueShows) {
  const DialogueCase& option = GetParam();
  const Record result = resultOf(option.name);
  // A result row is the 11 input columns followed by 7 results, 18 in all. Stopping here on any
  // other width keeps the indexing below in range.
  ASSERT_EQ(result.size(), kOptionHeader.size() + 7) << "no result row";
  // The results begin with value and delta at offsets 0 and 1; shown_value is at 2, shown_delta at
  // 3 and failure last at 6.
  const std::string& shownValue = result[kOptionHeader.size() + 2];
  const std::string& shownDelta = result[kOptionHeader.size() + 3];
  const std::string& failure = result[kOptionHeader.size() + 6];

  const Shown dialogue = dialogueShows(program(), option.cells);
  // Checked against the table as well as the dialogue, since the two runs could agree while both
  // miss the path the case was written for.
  EXPECT_EQ(failure, option.failure) << "the case is meant to take this path";
  EXPECT_EQ(failure, dialogue.failure);
  EXPECT_EQ(shownValue, dialogue.value);
  EXPECT_EQ(shownDelta, dialogue.delta);
  // Without this, a case where neither run showed a value would pass, as two empty strings are
  // equal.
  if (failure.empty()) {
    EXPECT_FALSE(shownValue.empty());
  }
}

// Status 1 depends on the table holding at least one failing case. The test must not call
// GetParam, as a TEST_F has no parameter.
TEST_F(DialogueMatch, ExitStatusSaysSomeRowsFailed) {
  EXPECT_EQ(batchStatus_, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, DialogueMatch, testing::ValuesIn(kCases),
                         ::testing_support::CaseName{});

}  // namespace
}  // namespace batch
