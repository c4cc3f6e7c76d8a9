#pragma once

#include <termios.h>

namespace terminal {

// The mode of the whole interactive run: no line editing, echo, flow control
// or input translation, one byte at a time. Ctrl+C is SIGINT and Ctrl+Z
// suspends, but Ctrl+\ is a key like any other control character.
termios rawMode(const termios& original);

// Sets a mode once the pending output is drained (never flushing, so typed
// keys are kept), with SIGTTOU blocked so the call cannot stop the process.
// Async-signal-safe.
void applyMode(int fd, const termios& mode) noexcept;

}  // namespace terminal
