#include "terminal/terminal_mode.hpp"

#include <unistd.h>

#include <cerrno>

namespace terminal {

termios rawMode(const termios& original, bool interruptByte) {
  termios raw = original;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IGNCR | ISTRIP);
  // Enter comes as LF, and LF as CR (the key source turns them back): what
  // is typed after the program's last answer waits in the terminal for the
  // shell with the line end that a shell reading lines needs.
  raw.c_iflag |= ICRNL | INLCR;
  // Ctrl+\ is a key for the editor, not a way to kill the program.
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  if (interruptByte) {
    raw.c_cc[VINTR] = _POSIX_VDISABLE;
  }
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool swapsLineEnds(int fd) {
  termios mode{};
  return tcgetattr(fd, &mode) == 0 && (mode.c_iflag & ICRNL) != 0 && (mode.c_iflag & INLCR) != 0;
}

void applyMode(int fd, const termios& mode) noexcept {
  while (tcsetattr(fd, TCSADRAIN, &mode) != 0 && errno == EINTR) {
  }
}

bool waitForForeground(int fd) noexcept {
  while (tcgetpgrp(fd) != getpgrp()) {
    // Changes nothing, but the terminal stops a background caller here.
    const bool drained = tcdrain(fd) == 0;
    if (!drained && errno != EINTR) {
      return false;
    }
    if (drained && tcgetpgrp(fd) != getpgrp()) {
      // SIGTTOU is ignored or blocked, which lets a background job use the
      // terminal.
      return true;
    }
  }
  return true;
}

}  // namespace terminal
