#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "terminal/signal_scope.hpp"

namespace batch {

// The progress line on a terminal's error stream: rows done, rows per second
// and, with the input's size known, the time left. Redrawn in place a few
// times a second; erased by clear(), before any other message, and when a
// signal ends the batch (its handlers in place while the line may be shown);
// replaced at the end by a summary line. One at a time.
class Progress {
 public:
  // A disabled progress draws nothing and touches no signal.
  Progress(std::ostream& errors, bool enabled, std::optional<std::uintmax_t> inputBytes);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  // The rows written so far, and the input's bytes they took.
  void update(std::size_t rows, std::size_t bytesRead);
  // The line erased, if it is shown: before any other message.
  void clear();
  // The line, shown or not, replaced by the summary of the whole batch
  // ("callvalue: 1,000 rows: 998 valued, 2 failed, in 13.8 s").
  void finish(std::size_t valued, std::size_t failed);

 private:
  using Clock = std::chrono::steady_clock;

  std::ostream& errors_;
  bool enabled_;
  std::optional<std::uintmax_t> inputBytes_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDrawn_ = start_;
  bool shown_ = false;
  // The handlers that erase the line, one per signal that ends the batch.
  std::vector<terminal::SignalScope> erasedOnSignal_;
};

}  // namespace batch
