#pragma once

#include <filesystem>
#include <ostream>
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

// A failing case shows its file's name, not the bytes of the record.
inline void PrintTo(const Transcript& transcript, std::ostream* stream) {
  *stream << transcript.name;
}

// Reads a transcript file; throws std::runtime_error when it is malformed.
Transcript readTranscript(const std::filesystem::path& file);

// Every transcript of a folder, in the order of their file names.
std::vector<Transcript> readTranscripts(const std::filesystem::path& folder);

}  // namespace valuation::testing_support
