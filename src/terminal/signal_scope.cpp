/*
 * Installs a signal handler for the lifetime of an object and puts the previous action back
 * afterwards; a separate function raises a signal with its default action.
 */
#include "terminal/signal_scope.hpp"

namespace terminal {

SignalScope::SignalScope(int signal, void (*handler)(int), int flags,
                         const sigset_t* blockedWhileHandling)
    : signal_(signal) {
  // An ignored signal stays ignored, and installed_ stays false, so the destructor changes
  // nothing.
  if (sigaction(signal, nullptr, &previous_) != 0 || previous_.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  if (blockedWhileHandling != nullptr) {
    action.sa_mask = *blockedWhileHandling;
  } else {
    sigemptyset(&action.sa_mask);
  }
  action.sa_flags = flags;
  installed_ = sigaction(signal, &action, nullptr) == 0;
}

SignalScope::~SignalScope() {
  if (installed_) {
    sigaction(signal_, &previous_, nullptr);
  }
}

SignalScope::SignalScope(SignalScope&& other) noexcept
    : signal_(other.signal_), installed_(other.installed_), previous_(other.previous_) {
  // Only the new object may restore the previous action.
  other.installed_ = false;
}

void raiseWithDefaultAction(int signal) noexcept {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // While blocked, as inside its own handler by default, the raised signal would only stay
  // pending.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

}  // namespace terminal
