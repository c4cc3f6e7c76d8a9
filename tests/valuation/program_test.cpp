/*
 * Runs the whole program with given arguments and input text and checks its exit status, standard
 * output and standard error. Each case goes through the fixture's run(). Together they expect
 * status 0 for help, version and a break, 1 for input that ends early and 2 for a usage error.
 */
#include "support/program_test.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace valuation {
namespace {

using ::testing_support::ProgramRun;
using ::testing_support::runProgram;

class Program : public ::testing_support::ProgramTest<> {
 protected:
  ProgramRun run(const std::string& input, const std::vector<std::string>& arguments = {}) const {
    return runProgram(program(), input, arguments);
  }
};

TEST_F(Program, HelpAndVersionAnswerOnStandardOutput) {
  const ProgramRun help = run("", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.output.starts_with("usage: callvalue")) << help.output;
  EXPECT_EQ(help.errors, "");

  const ProgramRun version = run("", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.output.starts_with("callvalue ")) << version.output;
  // The first line end must be the last character. Empty output would pass here, npos against
  // npos, but the prefix check above rejects it.
  EXPECT_EQ(version.output.find('\n'), version.output.size() - 1) << "one line";
}

TEST_F(Program, AnyOtherArgumentIsAUsageError) {
  // The first list names its type so that the bare braces after it can convert. None may be empty,
  // because the failure message calls front().
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"150"}, {"--helpme"}, {"--help", "--version"}}) {
    const ProgramRun rejected = run("", arguments);
    EXPECT_EQ(rejected.status, 2) << arguments.front();
    EXPECT_EQ(rejected.output, "") << "no dialogue starts";
    EXPECT_TRUE(rejected.errors.starts_with("usage: callvalue")) << rejected.errors;
  }
}

TEST_F(Program, InputEndingAtAPromptIsNotedOnStandardError) {
  // The one line typed is used up before the stock price prompt, which then meets the end of
  // input.
  const ProgramRun ended = run("2\n");
  EXPECT_EQ(ended.status, 1);
  EXPECT_TRUE(ended.output.ends_with("ENTER THE UNDERLYING STOCK PRICE\n? \n\n")) << ended.output;
  EXPECT_EQ(ended.errors, "callvalue: end of input at a prompt\n");
}

TEST_F(Program, CtrlCInTheInputIsTheBreak) {
  // The break is taken behind the next prompt: its line end, "*Break*" and
  // the run's own line end; a break is a normal end.
  const ProgramRun broken = run("2\n\x03");
  EXPECT_EQ(broken.status, 0);
  EXPECT_TRUE(broken.output.ends_with("ENTER THE UNDERLYING STOCK PRICE\n? \n*Break*\n"))
      << broken.output;
  EXPECT_EQ(broken.errors, "");
}

}  // namespace
}  // namespace valuation
