#pragma once

#include <string>
#include <string_view>

#include "console/display.hpp"
#include "console/screen_rows.hpp"

namespace console {

// The screen as the program has written it: 25 lines of lineWidth columns,
// the cursor, its visibility and its shape. Lines 1..scrollHeight form the
// scrolling area; the lines below it are never written. Every change is
// reported to the Display, in order, and nothing that leaves the screen as it
// was is reported.
class Screen {
 public:
  static constexpr int kLines = ScreenRows::kLines;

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
  // The characters at the cursor, as writeChar would write them one by one;
  // the display learns of them a line's run at a time, and of the cursor
  // only where each run leaves it.
  void writeText(std::string_view text);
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
  // The characters from a position on. Contract: they end on its line.
  void put(int line, int column, std::string_view characters);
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
  Display& display_;
  int lineWidth_;
  int scrollHeight_;
  // The written characters of each line, from column 1; positions behind
  // them are unwritten.
  ScreenRows text_;
  int cursorLine_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = false;
  CursorShape cursorShape_ = CursorShape::Normal;
};

}  // namespace console
