#pragma once

namespace terminal {

struct TerminalSize {
  int lines = 0;
  int columns = 0;
};

// The terminal's size as it reports it now; lines or columns it reports as 0
// (or a descriptor that is no terminal) count as 25 lines and 80 columns.
TerminalSize querySize(int fd) noexcept;

}  // namespace terminal
