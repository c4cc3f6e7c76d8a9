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
  sigaction(SIGINT, nullptr, &previousAction_);
  if (previousAction_.sa_handler == SIG_IGN) {
    return;
  }
  handlerFlag.store(&breakFlag);
  struct sigaction action {};
  action.sa_handler = onBreak;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  installed_ = true;

  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, nullptr);
  sigdelset(&waitMask_, SIGINT);
}

BreakSignal::~BreakSignal() {
  if (!installed_) {
    return;
  }
  // A SIGINT still pending reaches our handler here, not the default action.
  sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  sigaction(SIGINT, &previousAction_, nullptr);
  handlerFlag.store(nullptr);
}

}  // namespace terminal
