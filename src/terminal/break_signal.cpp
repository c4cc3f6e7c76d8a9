#include "terminal/break_signal.hpp"

#include <atomic>

namespace terminal {
namespace {

// The handler's only way to the flag.
std::atomic<console::BreakFlag*> handlerFlag{nullptr};

void onBreak(int /*signal*/) {
  if (console::BreakFlag* flag = handlerFlag.load()) {
    flag->raise();
  }
}

}  // namespace

BreakSignal::BreakSignal(console::BreakFlag& breakFlag) {
  sigprocmask(SIG_SETMASK, nullptr, &previousMask_);
  waitMask_ = previousMask_;
  handlerFlag.store(&breakFlag);
  scope_.emplace(SIGINT, onBreak);
  if (!scope_->installed()) {
    return;
  }
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, nullptr);
  sigdelset(&waitMask_, SIGINT);
}

BreakSignal::~BreakSignal() {
  if (scope_->installed()) {
    // A SIGINT still pending reaches our handler here, not the default action.
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  scope_.reset();
  handlerFlag.store(nullptr);
}

}  // namespace terminal
