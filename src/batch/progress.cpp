#include "batch/progress.hpp"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "terminal/control_sequences.hpp"
#include "terminal/signal_scope.hpp"

namespace batch {
namespace {

using terminal::sequences::kCarriageReturn;
using terminal::sequences::kEraseLineEnd;

constexpr std::chrono::milliseconds kInterval{250};

// Whether the progress line is on the terminal, for a signal that ends the
// batch to erase it on its way: the shell's prompt then starts on a clean line.
std::atomic<bool> progressShown{false};

void eraseProgressAndEnd(int signal) {
  if (progressShown.load()) {
    [[maybe_unused]] const ssize_t returned =
        write(STDERR_FILENO, kCarriageReturn.data(), kCarriageReturn.size());
    [[maybe_unused]] const ssize_t erased =
        write(STDERR_FILENO, kEraseLineEnd.data(), kEraseLineEnd.size());
  }
  // The signal's own end, so that the caller sees the batch ended by it.
  terminal::raiseWithDefaultAction(signal);
}

// A count with its thousands marked: "1,000,000".
std::string withThousands(std::size_t count) {
  const std::string digits = std::to_string(count);
  std::string marked;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) {
      marked.push_back(',');
    }
    marked.push_back(digits[at]);
  }
  return marked;
}

}  // namespace

Progress::Progress(std::ostream& errors, bool enabled, std::optional<std::uintmax_t> inputBytes)
    : errors_(errors), enabled_(enabled), inputBytes_(inputBytes) {
  // The signals that end a batch (a user's Ctrl+C, a hangup, kill, a reader
  // of the results gone), while the progress line may be shown; those
  // ignored (nohup, a background job) stay ignored.
  if (enabled_) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
      erasedOnSignal_.emplace_back(signal, eraseProgressAndEnd);
    }
  }
}

Progress::~Progress() {
  clear();
}

void Progress::update(std::size_t rows, std::size_t bytesRead) {
  const Clock::time_point now = Clock::now();
  if (!enabled_ || now - lastDrawn_ < kInterval) {
    return;
  }
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = "callvalue: " + std::to_string(rows) + " rows, " +
                     std::to_string(static_cast<long long>(static_cast<double>(rows) / seconds)) +
                     " rows/s";
  if (inputBytes_ && bytesRead > 0 && *inputBytes_ >= bytesRead) {
    const auto left = static_cast<long long>(static_cast<double>(*inputBytes_ - bytesRead) /
                                             (static_cast<double>(bytesRead) / seconds));
    line += ", " + std::to_string(left / 60) + ":" + (left % 60 < 10 ? "0" : "") +
            std::to_string(left % 60) + " left";
  }
  // Marked shown before it is written: a signal that comes in between then
  // erases a line not yet there, which does no harm, rather than leave one.
  shown_ = true;
  progressShown = true;
  // Written over the old line, then what is left of that erased.
  errors_ << kCarriageReturn << line << kEraseLineEnd << std::flush;
}

void Progress::clear() {
  if (shown_) {
    errors_ << kCarriageReturn << kEraseLineEnd << std::flush;
    // Only once it is erased, for the same reason.
    progressShown = false;
    shown_ = false;
  }
}

void Progress::finish(std::size_t valued, std::size_t failed) {
  if (!enabled_) {
    return;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  std::array<char, 32> tenths{};
  std::snprintf(tenths.data(), tenths.size(), "%.1f", seconds);
  errors_ << kCarriageReturn << "callvalue: " << withThousands(valued + failed)
          << " rows: " << withThousands(valued) << " valued, " << withThousands(failed)
          << " failed, in " << tenths.data() << " s" << kEraseLineEnd << '\n'
          << std::flush;
  progressShown = false;
  shown_ = false;
}

}  // namespace batch
