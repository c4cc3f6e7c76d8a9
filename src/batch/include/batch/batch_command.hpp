#pragma once

#include <optional>
#include <string>

namespace batch {

// A batch as the command line asks for it.
struct BatchCommand {
  std::string inputName = "-";            // "-" or empty: standard input
  std::optional<std::string> outputName;  // none or "-": standard output
  int jobs = 1;                           // at least 1
  bool greeks = false;                    // gamma, theta, vega, rho too
  bool quiet = false;                     // no per-row messages, no progress
  char delimiter = ',';                   // between the fields
};

// The cores this process may run on, the jobs a batch runs by default.
int coresAvailable();

// Runs the batch on the files named or the standard streams, its messages on
// standard error. Refuses (kExitUnusable, with a message) a file that
// cannot be opened, a closed standard output, and an output that is the
// input file, however named; creates or empties an output file only once
// the input's header has been accepted; shows the progress only where standard error
// is a terminal the results do not go to. Returns the batch's exit status.
int runBatchCommand(const BatchCommand& command);

}  // namespace batch
