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
#include <optional>
#include <string>
#include <thread>

#include "batch/batch_run.hpp"
#include "batch/results_output.hpp"
#include "console/exit_status.hpp"

namespace batch {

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
  options.quiet = command.quiet;
  options.delimiter = command.delimiter;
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
  // A file named for the results is checked against the input now, and
  // again when the batch opens it, which only then creates or empties it.
  std::optional<std::string> outputName;
  if (!resultsToStandardOutput) {
    outputName = *command.outputName;
    struct stat outputStatus {};
    if (inputKnown && stat(outputName->c_str(), &outputStatus) == 0 &&
        sameRegularFile(inputStatus, outputStatus)) {
      std::cerr << "callvalue: the output " << *outputName << " would overwrite the input\n";
      return console::kExitUnusable;
    }
  } else if (struct stat outputStatus{}; inputKnown && fstat(STDOUT_FILENO, &outputStatus) == 0 &&
                                         sameRegularFile(inputStatus, outputStatus)) {
    std::cerr << "callvalue: the standard output is the input file\n";
    return console::kExitUnusable;
  }
  DescriptorOutput output(outputName, inputKnown ? std::optional(inputStatus) : std::nullopt);
  return runBatch(*input, output, std::cerr, options);
}

}  // namespace batch
