#include "batch/batch_command.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "batch/batch_run.hpp"
#include "console/exit_status.hpp"

namespace batch {
namespace {

// Whether two files are one regular file, so that writing the one would
// destroy the other while it is read, or feed it without end (">>").
bool sameRegularFile(const struct stat& one, const struct stat& other) {
  return S_ISREG(one.st_mode) && S_ISREG(other.st_mode) && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

}  // namespace

int coresAvailable() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof(cores), &cores) == 0) {
    return std::max(1, CPU_COUNT(&cores));
  }
  return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

int runBatchCommand(const BatchCommand& command) {
  std::ios::sync_with_stdio(false);
  BatchOptions options;
  options.jobs = command.jobs;
  options.greeks = command.greeks;
  const bool resultsToStandardOutput = !command.outputName || *command.outputName == "-";
  // A closed standard output would be the descriptor the input file opens
  // as, and the results would be written over it.
  if (resultsToStandardOutput && fcntl(STDOUT_FILENO, F_GETFD) == -1) {
    std::cerr << "callvalue: the standard output is closed\n";
    return console::kExitUnusable;
  }
  // Progress only on a terminal, and not on the one the results scroll on.
  const bool resultsOnTerminal = resultsToStandardOutput && isatty(STDOUT_FILENO) == 1;
  options.progress = isatty(STDERR_FILENO) == 1 && !resultsOnTerminal;
  const std::string& inputName = command.inputName;
  std::ifstream file;
  std::istream* input = &std::cin;
  if (!inputName.empty() && inputName != "-") {
    file.open(inputName, std::ios::binary);
    if (!file) {
      std::cerr << "callvalue: cannot read " << inputName << ": " << std::strerror(errno) << '\n';
      return console::kExitUnusable;
    }
    input = &file;
  }
  struct stat inputStatus {};
  const bool inputKnown = input == &file ? stat(inputName.c_str(), &inputStatus) == 0
                                         : fstat(STDIN_FILENO, &inputStatus) == 0;
  // The size of a regular file, for the time left.
  if (inputKnown && S_ISREG(inputStatus.st_mode)) {
    options.inputBytes = static_cast<std::uintmax_t>(inputStatus.st_size);
  }
  std::ofstream results;
  std::ostream* output = &std::cout;
  if (!resultsToStandardOutput) {
    const std::string& outputName = *command.outputName;
    struct stat outputStatus {};
    if (inputKnown && stat(outputName.c_str(), &outputStatus) == 0 &&
        sameRegularFile(inputStatus, outputStatus)) {
      std::cerr << "callvalue: the output " << outputName << " would overwrite the input\n";
      return console::kExitUnusable;
    }
    results.open(outputName, std::ios::binary | std::ios::trunc);
    if (!results) {
      std::cerr << "callvalue: cannot write " << outputName << ": " << std::strerror(errno) << '\n';
      return console::kExitUnusable;
    }
    output = &results;
  } else if (struct stat outputStatus{}; inputKnown && fstat(STDOUT_FILENO, &outputStatus) == 0 &&
                                         sameRegularFile(inputStatus, outputStatus)) {
    std::cerr << "callvalue: the standard output is the input file\n";
    return console::kExitUnusable;
  }
  return runBatch(*input, *output, std::cerr, options);
}

}  // namespace batch
