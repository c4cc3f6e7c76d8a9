#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/display.hpp"
#include "terminal/cursor_record.hpp"
#include "terminal/terminal_size.hpp"

namespace terminal {

// The screen model drawn on a real terminal. Every change is drawn at an
// absolute position (the terminal's own wrap at its last column is never
// relied on); scrolling moves lines 1..scrollHeight only, through a scrolling
// region, so line 25 stays as it is. Output collects in a buffer that goes to
// the terminal in one write at each flush. The display mirrors the screen so
// it can draw it all again after a resize or a suspension; what lies outside
// the terminal's present size is kept but not drawn.
class TerminalDisplay final : public console::Display {
 public:
  TerminalDisplay(int outFd, int lineWidth, int scrollHeight, TerminalSize size,
                  CursorRecord& cursorRecord);

  void clear() override;
  void putChar(int line, int column, char character) override;
  void eraseChar(int line, int column) override;
  void scrollUp() override;
  void moveCursor(int line, int column) override;
  void setCursorVisible(bool visible) override;
  void setCursorShape(console::CursorShape shape) override;
  void bell() override;
  void flush() override;

  // Draws the whole screen again, cursor included, for a terminal of this
  // size that may have lost what it showed: every line of the terminal is
  // rewritten in place, nothing is cleared.
  void redraw(TerminalSize size);

 private:
  struct Position {
    int line = 1;
    int column = 1;
    friend bool operator==(const Position&, const Position&) = default;
  };

  void draw(int line, int column, char character);
  void place(Position position);
  void appendShape();
  void drawRows();

  int outFd_;
  int scrollHeight_;
  TerminalSize size_;
  CursorRecord& cursorRecord_;
  std::vector<std::string> rows_;
  Position cursor_;
  bool cursorVisible_ = true;
  console::CursorShape shape_ = console::CursorShape::Normal;
  // What the terminal is doing now, as far as the sequences sent tell.
  bool cursorShown_ = true;
  std::optional<Position> terminalCursor_;
  std::string out_;
};

}  // namespace terminal
