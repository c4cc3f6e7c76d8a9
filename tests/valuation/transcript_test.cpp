#include "transcript.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/case_name.hpp"
#include "support/program_test.hpp"

namespace valuation {
namespace {

using testing_support::readTranscripts;
using ::testing_support::runProgram;
using testing_support::Transcript;

// The transcripts beside this file: whole runs in piped mode, each with the
// lines typed, the complete expected output and the exit status. Each
// transcript's comment says how its numbers were worked out.
std::filesystem::path transcriptFolder() {
  return std::filesystem::path(__FILE__).parent_path() / "transcripts";
}

class Transcripts : public ::testing_support::ProgramTest<testing::TestWithParam<Transcript>> {};

TEST_P(Transcripts, RunAsWritten) {
  const Transcript& transcript = GetParam();

  const auto run = runProgram(program(), transcript.input);

  EXPECT_EQ(run.output, transcript.output);
  EXPECT_EQ(run.status, transcript.status) << "standard error: " << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Piped, Transcripts, testing::ValuesIn(readTranscripts(transcriptFolder())),
                         ::testing_support::CaseName());

}  // namespace
}  // namespace valuation
