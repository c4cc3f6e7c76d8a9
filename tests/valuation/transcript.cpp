/*
 * Parses transcript files into records of input, expected output and status. Reading a file moves
 * one way through four sections, and a marker counts only in the section it closes; any other line
 * is text or an error. The folder reader sorts the paths, then parses each in turn, so one
 * malformed file makes the whole load throw.
 */
#include "transcript.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace valuation::testing_support {
namespace {

constexpr std::string_view kInputMark = "<<< input";
constexpr std::string_view kOutputMark = ">>> output";
constexpr std::string_view kStatusMark = ">>> status ";

[[noreturn]] void malformed(const std::filesystem::path& file, const std::string& why) {
  throw std::runtime_error(file.string() + ": " + why);
}

}  // namespace

Transcript readTranscript(const std::filesystem::path& file) {
  enum class Section { Comment, Input, Output, Done };
  Transcript transcript;
  transcript.name = file.stem().string();
  // "two-calls" becomes "two_calls", so file names that differ only in punctuation give equal
  // names. The cast is needed because isalnum is undefined for negative char values.
  std::replace_if(
      transcript.name.begin(), transcript.name.end(),
      [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');

  // Binary mode keeps carriage returns, so a marker line ending in one doesn't match. A file that
  // can't be opened yields no lines and fails the check after the loop.
  std::ifstream lines(file, std::ios::binary);
  Section section = Section::Comment;
  std::string line;
  while (std::getline(lines, line)) {
    if (line == kInputMark && section == Section::Comment) {
      section = Section::Input;
    } else if (line == kOutputMark && section == Section::Input) {
      section = Section::Output;
    } else if (line.starts_with(kStatusMark) && section == Section::Output) {
      transcript.status = std::stoi(line.substr(kStatusMark.size()));
      section = Section::Done;
    } else if (section == Section::Input) {
      // getline drops the line end, so it is put back, even for a last line that had none.
      transcript.input += line + "\n";
    } else if (section == Section::Output) {
      transcript.output += line + "\n";
    } else if (section == Section::Done || !line.starts_with("#")) {
      // Even an empty line is rejected before the input marker or after the status.
      malformed(file, "unexpected line \"" + line + "\"");
    }
  }
  if (section != Section::Done) {
    malformed(file, "no \">>> status\" line");
  }
  return transcript;
}

std::vector<Transcript> readTranscripts(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".txt") {
      files.push_back(entry.path());
    }
  }
  // Directory iteration has no specified order.
  std::sort(files.begin(), files.end());
  std::vector<Transcript> transcripts;
  transcripts.reserve(files.size());
  for (const auto& file : files) {
    transcripts.push_back(readTranscript(file));
  }
  return transcripts;
}

}  // namespace valuation::testing_support
