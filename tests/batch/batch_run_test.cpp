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

#include "console/exit_status.hpp"
#include "support/case_name.hpp"

namespace batch {
namespace {

// Hands out its text, then fails the next read as a file's buffer does.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string text) : text_(std::move(text)) {}

 protected:
  // The whole text goes out as one get area. Once it is consumed the next call finds no byte left
  // and handedOut_ set, and throws instead of reporting an end of file.
  int_type underflow() override {
    if (gptr() != nullptr && gptr() < egptr()) {
      return traits_type::to_int_type(*gptr());
    }
    if (handedOut_) {
      throw std::ios_base::failure("read", std::error_code(EIO, std::generic_category()));
    }
    handedOut_ = true;
    // The get area points into text_ itself, so text_ must stay unchanged while the buffer is
    // read.
    setg(text_.data(), text_.data(), text_.data() + text_.size());
    // An empty text leaves nothing at gptr() to return. The second call goes straight to the
    // throw, because handedOut_ is already set, so the recursion is one level deep.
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
  // Counting line ends counts finished lines, the header's among them; the cast is there because
  // std::count returns a signed type.
  EXPECT_EQ(static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n')),
            GetParam().linesWritten)
      << written;
  EXPECT_EQ(errors.str(), GetParam().message);
}

const std::string kText =
    "iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma\n"
    "2,100,100,365,1.05,.2\n";

// With no text the failure comes while the header is read, so no line is written. With kText the
// header and row 1 are complete, which gives two lines, and the failing read is the one for row 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFailures,
    testing::Values(ReadFailureCase{"AtTheStart", "", 0,
                                    "callvalue: the header row: the input cannot be read: "
                                    "Input/output error\n"},
                    ReadFailureCase{
                        "AfterARow", kText, 2,
                        "callvalue: row 2: the input cannot be read: Input/output error\n"}),
    testing_support::CaseName());

}  // namespace
}  // namespace batch
