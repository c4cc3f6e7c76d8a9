#pragma once

#include <array>
#include <string>

#include "console/display.hpp"

namespace console {

// The screen as the program has written it: 25 lines of lineWidth columns,
// the cursor, its visibility and its shape. Lines 1..scrollHeight form the
// scrolling area; the lines below it are never written. Every change is
// reported to the Display, in order, and nothing that leaves the screen as it
// was is reported.
class Screen {
 public:
  static constexpr int kLines = 25;

  // Contract: lineWidth >= 1 and 1 <= scrollHeight < kLines. Clears the
  // display, hides the cursor and puts it at line 1, column 1.
  Screen(Display& display, int lineWidth, int scrollHeight);

  int lineWidth() const { return lineWidth_; }
  int scrollHeight() const { return scrollHeight_; }
  int cursorLine() const { return cursorLine_; }
  int cursorColumn() const { return cursorColumn_; }

  // A character at the cursor, which moves one column right; past the last
  // column it moves on as endLine does.
  void writeChar(char character);
  // Column 1 of the next line; on the last line of the scrolling area the
  // area scrolls instead.
  void endLine();
  // The scrolling area moves up by one line and its last line becomes blank;
  // the cursor keeps its place on the screen.
  void scrollUp();

  // A character at a position of the scrolling area; the cursor stays. A byte
  // that is not printable is shown as kSubstitute, so the display never
  // receives a control byte.
  void put(int line, int column, char character);
  // The position becomes unwritten. Contract: no later position of its line
  // is written.
  void erase(int line, int column);

  void moveCursor(int line, int column);
  void setCursorVisible(bool visible);
  void setCursorShape(CursorShape shape);
  void bell();
  void flush();

  static constexpr char kSubstitute = '?';

 private:
  std::string& textOf(int line) { return text_.at(static_cast<std::size_t>(line - 1)); }

  Display& display_;
  int lineWidth_;
  int scrollHeight_;
  // The written characters of each line, from column 1; positions behind
  // them are unwritten.
  std::array<std::string, kLines> text_;
  int cursorLine_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = false;
  CursorShape cursorShape_ = CursorShape::Normal;
};

}  // namespace console
