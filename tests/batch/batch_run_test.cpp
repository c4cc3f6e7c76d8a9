// The batch on streams whose reads fail (a directory, an I/O error), which a
// stream buffer reports by throwing, also on the thread that reads the rows.
#include "batch/batch_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "batch/csv_reader.hpp"
#include "console/exit_status.hpp"
#include "repeated_runs.hpp"
#include "support/case_name.hpp"

namespace batch {
namespace {

// Hands out its text, then fails the next read as a file's buffer does.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string text) : text_(std::move(text)) {}

 protected:
  int_type underflow() override {
    if (gptr() != nullptr && gptr() < egptr()) {
      return traits_type::to_int_type(*gptr());
    }
    if (handedOut_) {
      throw std::ios_base::failure("read", std::error_code(EIO, std::generic_category()));
    }
    handedOut_ = true;
    setg(text_.data(), text_.data(), text_.data() + text_.size());
    return text_.empty() ? underflow() : traits_type::to_int_type(*gptr());
  }

 private:
  std::string text_;
  bool handedOut_ = false;
};

struct ReadFailureCase {
  const char* name;
  std::string text;
  std::size_t linesWritten;
  std::string message;
};

void PrintTo(const ReadFailureCase& failure, std::ostream* stream) {
  *stream << failure.name;
}

class ReadFailures : public testing::TestWithParam<ReadFailureCase> {};

TEST_P(ReadFailures, EndTheBatchWithTheRowsBeforeWrittenAndSayWhy) {
  FailingBuffer buffer(GetParam().text);
  std::istream input(&buffer);
  std::ostringstream output;
  std::ostringstream errors;
  BatchOptions options;
  options.jobs = 2;
  EXPECT_EQ(runBatch(input, output, errors, options), console::kExitUnusable);
  const std::string written = output.str();
  EXPECT_EQ(static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n')),
            GetParam().linesWritten)
      << written;
  EXPECT_EQ(errors.str(), GetParam().message);
}

const std::string kText =
    "iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma\n"
    "2,100,100,365,1.05,.2\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ReadFailures,
    testing::Values(ReadFailureCase{"AtTheStart", "", 0,
                                    "callvalue: line 1: the input cannot be read: "
                                    "Input/output error\n"},
                    ReadFailureCase{
                        "AfterARow", kText, 2,
                        "callvalue: line 3: the input cannot be read: Input/output error\n"}),
    ::testing_support::CaseName());

// A record as long as the reader keeps is valued and carried; a longer one
// is a row that failed, and the rows after it are valued.
TEST(RecordLimit, ALongerRecordFailsAloneAndTheBatchGoesOn) {
  const std::string terms = ",2,100,100,365,1.05,.2";
  const std::size_t note = CsvReader::kMaxRecordBytes - terms.size();
  testing_support::RepeatedRuns text(
      {{"note,iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma\n", 1},
       {"n", note},
       {terms + "\n", 1},
       {"n", note + 1},
       {terms + "\nlast" + terms + "\n", 1}});
  std::istream input(&text);
  std::ostringstream output;
  std::ostringstream errors;
  BatchOptions options;
  options.jobs = 2;
  EXPECT_EQ(runBatch(input, output, errors, options), console::kExitFailure);
  EXPECT_EQ(errors.str(), "callvalue: line 3: a record longer than the limit of 64 MiB\n");
  const std::string header =
      "note,iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma,value,delta,"
      "shown_value,shown_delta,one_plus_rate_used,sigma_used,failure\n";
  const std::string results = ",9.476842,0.6202191,9.48,0.620,1.05,0.2,\n";
  // Compared whole, but not shown whole where they differ.
  const std::string expected = header + std::string(note, 'n') + terms + results +
                               ",,,,,,,,,,,,,a record longer than the limit of 64 MiB\n" + "last" +
                               terms + results;
  EXPECT_TRUE(output.str() == expected) << output.str().substr(0, 200);
}

// A tab-separated book, as spreadsheets export "text" files: read and
// written with tabs, a comma in a cell just a comma.
TEST(Delimiter, ReadsAndWritesTheBookWithIt) {
  std::istringstream input(
      "id\titerations\tstock_price\tstrike_price\tdays_to_maturity\tone_plus_rate\tsigma\n"
      "a,b\t2\t100\t100\t365\t1.05\t.2\n"
      "\"c\td\"\t2\t100\t100\t365\t1,05\t.2\n");
  std::ostringstream output;
  std::ostringstream errors;
  BatchOptions options;
  options.delimiter = '\t';
  EXPECT_EQ(runBatch(input, output, errors, options), console::kExitFailure);
  EXPECT_EQ(errors.str(), "callvalue: line 3, one_plus_rate: \"1,05\" is not a number\n");
  EXPECT_EQ(
      output.str(),
      "id\titerations\tstock_price\tstrike_price\tdays_to_maturity\tone_plus_rate\tsigma\t"
      "value\tdelta\tshown_value\tshown_delta\tone_plus_rate_used\tsigma_used\tfailure\n"
      "a,b\t2\t100\t100\t365\t1.05\t.2\t9.476842\t0.6202191\t9.48\t0.620\t1.05\t0.2\t\n"
      "\"c\td\"\t2\t100\t100\t365\t1,05\t.2\t\t\t\t\t\t\t\"one_plus_rate: \"\"1,05\"\" is not "
      "a number\"\n");
}

}  // namespace
}  // namespace batch
