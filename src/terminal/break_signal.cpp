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

BreakSignal::BreakSignal(console::BreakFlag& breakFlag) : flag_(&breakFlag) {
  sigprocmask(SIG_SETMASK, nullptr, &waitMask_);
  sigdelset(&waitMask_, SIGINT);
  sigaction(SIGINT, nullptr, &previousAction_);
  if (previousAction_.sa_handler == SIG_IGN) {
    return;
  }
  handlerFlag.store(&breakFlag);
  struct sigaction action {};
  action.sa_handler = onBreak;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  installed_ = true;
}

BreakSignal::~BreakSignal() {
  if (!installed_) {
    return;
  }
  sigaction(SIGINT, &previousAction_, nullptr);
  handlerFlag.store(nullptr);
}

}  // namespace terminal
