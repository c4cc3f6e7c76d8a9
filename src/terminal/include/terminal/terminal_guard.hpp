#pragma once

#include <signal.h>
#include <termios.h>

#include <array>

#include "terminal/cursor_record.hpp"

namespace terminal {

// The interactive run's hold on the terminal. From construction to
// destruction the terminal is in raw mode; every way out puts it back: the
// scrolling region reset, the cursor where the screen model has it, shown, in
// its normal shape, and the saved mode restored.
// - The destructor: the normal end, the break, the end of input, a failure.
// - SIGTERM, SIGHUP, SIGQUIT and SIGABRT (an escaping exception ends in
//   abort): put back, then the signal again with its default action.
// - SIGTSTP: put back, then stopped; on continuing raw mode again.
// - SIGCONT and SIGWINCH: wakeFd() becomes readable, so the waiting editor
//   can draw the screen again.
// The handlers do only async-signal-safe work. One guard at a time.
class TerminalGuard {
 public:
  TerminalGuard(int inFd, int outFd, const termios& saved);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // Readable (non-blocking; drain it) after the terminal was resized or the
  // process continued after a stop.
  [[nodiscard]] int wakeFd() const { return wakeRead_; }
  // Where the display keeps the model's cursor for the ways out.
  CursorRecord& cursorRecord();

 private:
  static constexpr std::array kHandled{SIGTERM, SIGHUP,  SIGQUIT, SIGABRT,
                                       SIGTSTP, SIGCONT, SIGWINCH};

  int wakeRead_ = -1;
  std::array<struct sigaction, kHandled.size()> previous_{};
  std::array<bool, kHandled.size()> installed_{};
};

}  // namespace terminal
