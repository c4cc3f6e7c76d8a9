#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>

#include "batch/results_output.hpp"

namespace batch {

struct BatchOptions {
  // Rows valued at once, each on a thread of its own (at least 1).
  int jobs = 1;
  // gamma, theta, vega and rho after each row's delta.
  bool greeks = false;
  // Progress on the error stream, for a terminal: rows done, rows per
  // second and, with the input's size known, the time left.
  bool progress = false;
  std::optional<std::uintmax_t> inputBytes;
  // No message for each row that failed or could not be read (the failure
  // column still says why), and no progress.
  bool quiet = false;
  // The byte that separates the fields, of the input and of the results
  // (not a double quote, CR or LF).
  char delimiter = ',';
};

// Reads a CSV file of options from input and writes one result row per
// row, in the input's order, to output; messages go to errors ("line 4,
// sigma: \"x\" is not a number"), each line prefixed "callvalue: ". Rows
// are read as they are needed, so memory stays bounded (a few rows per job)
// however long the input; input is read on a thread of its own and so is
// untied from any output stream. Returns console::kExitSuccess when every
// row was valued, kExitFailure when a row failed or could not be read, and
// kExitUnusable when the input or the output failed as a whole. The output
// is opened with its first result row, or at the end of an input that has
// only its header: a batch refused before that has not touched it.
int runBatch(std::istream& input, ResultsOutput& output, std::ostream& errors,
             const BatchOptions& options);
// The same, to a stream that is already open.
int runBatch(std::istream& input, std::ostream& output, std::ostream& errors,
             const BatchOptions& options);

}  // namespace batch
