#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace valuation::testing_support {

// One whole run of the program in piped mode, as kept in a transcript file:
//
//   # what the run shows (any number of comment lines)
//   <<< input
//   the lines typed, one entry a line
//   >>> output
//   the complete standard output, line by line
//   >>> status 0
//
// Every input and output line stands for its text followed by "\n", so
// trailing blanks and empty lines count.
struct Transcript {
  std::string name;
  std::string input;
  std::string output;
  int status = 0;
};

// Reads a transcript file; throws std::runtime_error when it is malformed.
Transcript readTranscript(const std::filesystem::path& file);

// Every transcript of a folder, in the order of their file names.
std::vector<Transcript> readTranscripts(const std::filesystem::path& folder);

struct ProgramRun {
  std::string output;
  std::string errors;
  int status = 0;
};

// Runs the program with the given standard input (a file, so that the
// program sees no terminal) and collects its standard output, its standard
// error and its exit status.
ProgramRun runProgram(const std::filesystem::path& program, const std::string& input);

}  // namespace valuation::testing_support
