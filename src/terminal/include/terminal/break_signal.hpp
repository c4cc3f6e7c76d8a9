#pragma once

#include <signal.h>

#include <optional>

#include "console/break_flag.hpp"
#include "terminal/signal_scope.hpp"

namespace terminal {

// While it lives, SIGINT raises the break flag and does nothing else. The
// signal is blocked except while a key is awaited with waitMask(), so it never
// interrupts output, and one that arrives just before a wait still ends that
// wait. A SIGINT the program was started with ignored stays ignored.
class BreakSignal {
 public:
  explicit BreakSignal(console::BreakFlag& breakFlag);
  ~BreakSignal();
  BreakSignal(const BreakSignal&) = delete;
  BreakSignal& operator=(const BreakSignal&) = delete;

  [[nodiscard]] const sigset_t& waitMask() const { return waitMask_; }
  // False when SIGINT stays ignored.
  [[nodiscard]] bool catchesSignal() const { return scope_->installed(); }

 private:
  sigset_t previousMask_{};
  std::optional<SignalScope> scope_;
  sigset_t waitMask_{};
};

}  // namespace terminal
