#pragma once

#include <signal.h>

namespace terminal {

// One signal's handler for as long as the scope lives. A signal the process
// was started with ignored (under nohup, a background job's SIGINT) stays
// ignored: no handler is installed for it. At the end of the scope the
// action found at its start is put back.
//
// Any part of the program that needs a handler on its way out (the terminal,
// a progress line) makes one scope per signal and, in its handler, ends with
// raiseWithDefaultAction(signal).
class SignalScope {
 public:
  // blockedWhileHandling: the signals held back while the handler runs (the
  // signal itself always is); flags: SA_RESTART, SA_ONSTACK and the like.
  SignalScope(int signal, void (*handler)(int), int flags = 0,
              const sigset_t* blockedWhileHandling = nullptr);
  ~SignalScope();
  SignalScope(SignalScope&& other) noexcept;
  SignalScope& operator=(SignalScope&&) = delete;
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;

  // False when the signal stays ignored (or the handler could not be set).
  [[nodiscard]] bool installed() const { return installed_; }

 private:
  int signal_;
  bool installed_ = false;
  struct sigaction previous_ {};
};

// From inside a handler: the signal again, with its default action (the end
// of the process, or a stop). The handler has the signal blocked while it
// runs, so it is unblocked first: the default action takes effect before
// this returns, which it does only after a stop, once the process continues.
// The handler is not put back. Async-signal-safe.
void raiseWithDefaultAction(int signal) noexcept;

}  // namespace terminal
