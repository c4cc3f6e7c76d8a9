/*
 * Connects SIGINT to the break flag through a process-wide pointer, which is set before the
 * handler is installed and cleared after the handler's scope ends.
 */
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
  // With a null set this only reads the current mask, and SIGINT is removed from that copy.
  sigprocmask(SIG_SETMASK, nullptr, &waitMask_);
  sigdelset(&waitMask_, SIGINT);
  handlerFlag.store(&breakFlag);
  scope_.emplace(SIGINT, onBreak, SA_RESTART);
}

BreakSignal::~BreakSignal() {
  scope_.reset();
  handlerFlag.store(nullptr);
}

}  // namespace terminal
