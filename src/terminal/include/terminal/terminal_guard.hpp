#pragma once

#include <signal.h>
#include <termios.h>

#include <vector>

#include "terminal/cursor_record.hpp"
#include "terminal/signal_scope.hpp"

namespace terminal {

// The interactive run's hold on the terminal. From construction to
// destruction the terminal is in raw mode, except while the process is
// stopped or running in the background; every way out puts it back: the
// scrolling region reset, the cursor shown, the terminal's own cursor shape
// again if the display changed it, and the saved mode restored. The cursor
// is left where the display has it after the program's own end; after a
// signal (an ending one or a stop) at column 1 of the row below the lowest
// written one, with every row below it erased, so the shell's lines follow
// what the program wrote.
// - The destructor: the normal end, the break, the end of input, a failure.
//   Where the display's last flush left the cursor shown (the program's own
//   end shows it), only what that flush has not put back is sent: the
//   terminal's own shape, if the display had changed it.
// - Every signal whose default action ends the process (SIGTERM, SIGHUP,
//   SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, the real-time signals and the like;
//   SIGABRT, where an escaping exception ends; the crashes SIGSEGV, SIGBUS,
//   SIGFPE, SIGILL, SIGSYS, a stack overflow included): put back, then the
//   signal again with its default action. Only while the program holds the
//   terminal: stopped or in the background it writes nothing.
// - SIGTSTP: put back, then stopped; on continuing in the foreground raw
//   mode again. Continued in the background, the terminal stays the
//   shell's until hold().
// - SIGCONT and SIGWINCH: wakeFd() becomes readable, so the waiting editor
//   can draw the screen again; takeContinued() tells a continue apart.
// A signal the program was started with ignored stays ignored.
// The handlers do only async-signal-safe work. One guard at a time,
// which the process takes only in the foreground (waitForForeground).
class TerminalGuard {
 public:
  // saved: the mode to put back; raw: the mode of the run.
  TerminalGuard(int inFd, int outFd, const termios& saved, const termios& raw);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // Readable (non-blocking; drain it) after the terminal was resized or the
  // process continued after a stop.
  [[nodiscard]] int wakeFd() const { return wakeRead_; }
  enum class Hold {
    Kept,      // held all along
    Regained,  // taken back after a stop: the screen must be drawn again
    Lost,      // never again (an orphaned process group): leave it alone
  };
  // Keeps the terminal, or takes it back after a stop, in raw mode, waiting
  // stopped (SIGTTOU) while the process is in the background.
  Hold hold();
  // Whether the process has continued after a stop since the last call: the
  // terminal may show anything now.
  bool takeContinued();
  // Where the display keeps the cursor and the lowest written row, in the
  // window, for the ways out.
  CursorRecord& cursorRecord();

 private:
  int wakeRead_ = -1;
  std::vector<SignalScope> scopes_;
  bool ownStack_ = false;
};

}  // namespace terminal
