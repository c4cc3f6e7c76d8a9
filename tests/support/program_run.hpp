#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
  std::string output;
  std::string errors;
  int status = 0;
};

// Runs the program with the given arguments and standard input (a file, so
// that the program sees no terminal) and collects its standard output, its
// standard error and its exit status.
ProgramRun runProgram(const std::filesystem::path& program, const std::string& input,
                      const std::vector<std::string>& arguments = {});

// The program under test, named by CALLVALUE_BINARY (which ctest sets), or
// empty.
std::string programUnderTest();

// Whether the tests run under CI (CI=true), where a test that cannot run must
// fail rather than pass unseen as skipped.
bool underContinuousIntegration();

}  // namespace testing_support
