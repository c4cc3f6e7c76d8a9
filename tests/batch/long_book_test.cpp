// A book long enough that its rows' memory is filled again by the rows after
// them: each row's result and message are what the row gives alone, whatever
// the rows before it were.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>

#include "batch/batch_run.hpp"
#include "console/exit_status.hpp"

namespace batch {
namespace {

constexpr std::string_view kHeader =
    "id,iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma,dividend_yield,"
    "dividend_days\n";

// Rows of every kind, each after each: valued, unreadable, of the wrong width,
// failing in the engine, with long and quoted fields and dividends.
constexpr std::array<std::string_view, 8> kRows = {
    ",2,100,100,365,1.05,.2,0,\n",
    ",150,100,90,365,1.05,.2,.0125,45 100 190 280\n",
    ",2,100,100,365,1.05,abc,0,\n",
    ",2,100,100\n",
    ",0,100,100,365,1.05,.2,0,\n",
    " and a tag longer than a short string,3,120,100,200,1.04,.3,,\n",
    ",\"2\",\"1,00\",100,365,1.05,.2,0,\n",
    ",4,100,100,365,1.05,,0,\n",
};

struct BatchRun {
  int status = 0;
  std::string results;
  std::string errors;
};

BatchRun runOn(const std::string& book, int jobs) {
  std::istringstream input(book);
  std::ostringstream output;
  std::ostringstream errors;
  BatchOptions options;
  options.jobs = jobs;
  BatchRun run;
  run.status = runBatch(input, output, errors, options);
  run.results = output.str();
  run.errors = errors.str();
  return run;
}

TEST(LongBook, EachRowIsWhatItGivesAlone) {
  constexpr std::size_t kRowCount = 1000;
  std::string book(kHeader);
  std::string expectedResults;
  std::string expectedErrors;
  for (std::size_t row = 0; row < kRowCount; ++row) {
    // The kinds in an order that puts every kind after every other.
    std::string line = std::to_string(row);
    line += kRows[(row * row / 3 + row) % kRows.size()];
    book += line;
    const BatchRun alone = runOn(std::string(kHeader) + line, 1);
    expectedResults += alone.results.substr(alone.results.find('\n') + 1);
    if (!alone.errors.empty()) {
      // Its message, with the line it stands on in the whole book.
      const std::string lineTwo = "callvalue: line 2";
      ASSERT_EQ(alone.errors.rfind(lineTwo, 0), 0U) << alone.errors;
      expectedErrors +=
          "callvalue: line " + std::to_string(row + 2) + alone.errors.substr(lineTwo.size());
    }
  }
  ASSERT_FALSE(expectedErrors.empty());
  for (const int jobs : {1, 4}) {
    const BatchRun whole = runOn(book, jobs);
    EXPECT_EQ(whole.status, console::kExitFailure) << jobs << " jobs";
    const std::size_t headerEnd = whole.results.find('\n') + 1;
    EXPECT_EQ(whole.results.substr(headerEnd), expectedResults) << jobs << " jobs";
    EXPECT_EQ(whole.errors, expectedErrors) << jobs << " jobs";
  }
}

}  // namespace
}  // namespace batch
