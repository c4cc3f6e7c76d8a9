#pragma once

#include <termios.h>

namespace terminal {

// The mode of the whole interactive run: no line editing, echo or flow
// control, one byte at a time; the only input translation swaps CR and LF
// (see swapsLineEnds). Ctrl+C is SIGINT and Ctrl+Z
// suspends, but Ctrl+\ is a key like any other control character.
// interruptByte: Ctrl+C comes as its byte instead, for a program that does
// not get SIGINT (started with it ignored), whose key decoder takes the byte
// as the break.
termios rawMode(const termios& original, bool interruptByte);

// Whether the terminal on fd turns CR into LF and LF into CR, so that its
// bytes must be swapped back to be what was typed.
bool swapsLineEnds(int fd);

// Sets a mode once the pending output is drained (never flushing, so typed
// keys are kept). Async-signal-safe. Called from the background, it stops
// the process (SIGTTOU) as any change of the terminal would.
void applyMode(int fd, const termios& mode) noexcept;

// Returns once the terminal on fd may be used: at once in the foreground;
// in the background the terminal stops the process (SIGTTOU) until the shell
// brings it to the foreground. False when the terminal refuses for good (the
// process group is orphaned, so no shell can bring it back).
bool waitForForeground(int fd) noexcept;

}  // namespace terminal
