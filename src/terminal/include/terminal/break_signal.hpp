#pragma once

#include <signal.h>

#include <optional>

#include "console/break_flag.hpp"
#include "terminal/signal_scope.hpp"

namespace terminal {

// What a wait for a key needs to know of the break: the signal mask in force
// while waiting, which lets SIGINT in, and the flag its handler raises.
struct BreakWait {
  sigset_t mask;
  const console::BreakFlag* flag;
};

// While it lives, SIGINT raises the break flag and does nothing else: the
// editor tests the flag before each key, without a system call. Output that
// the signal interrupts goes on (SA_RESTART, and writes resume where they
// stopped); a wait for a key tests the flag with the signal held back and
// then lets it in (breakWait()), so one that arrives just before a wait still
// ends that wait. A SIGINT the program was started with ignored stays
// ignored.
class BreakSignal {
 public:
  explicit BreakSignal(console::BreakFlag& breakFlag);
  ~BreakSignal();
  BreakSignal(const BreakSignal&) = delete;
  BreakSignal& operator=(const BreakSignal&) = delete;

  [[nodiscard]] BreakWait breakWait() const { return {waitMask_, flag_}; }
  // False when SIGINT stays ignored.
  [[nodiscard]] bool catchesSignal() const { return scope_->installed(); }

 private:
  const console::BreakFlag* flag_;
  std::optional<SignalScope> scope_;
  sigset_t waitMask_{};
};

}  // namespace terminal
