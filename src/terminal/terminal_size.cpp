/*
 * Asks the terminal driver for the window's lines and columns, with defaults where it gives none.
 */
#include "terminal/terminal_size.hpp"

#include <sys/ioctl.h>

#include "console/screen.hpp"

namespace terminal {
namespace {

constexpr int kDefaultLines = console::Screen::kLines;
constexpr int kDefaultColumns = 80;

}  // namespace

TerminalSize querySize(int fd) noexcept {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) {
    return TerminalSize{kDefaultLines, kDefaultColumns};
  }
  // Each dimension falls back alone: 0 rows and 132 columns give kDefaultLines by 132.
  return TerminalSize{size.ws_row > 0 ? size.ws_row : kDefaultLines,
                      size.ws_col > 0 ? size.ws_col : kDefaultColumns};
}

}  // namespace terminal
