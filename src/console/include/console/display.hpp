#pragma once

#include <string_view>

namespace console {

enum class CursorShape { Normal, Insert };

// Where the console's screen model reports every change, in order. The model
// is the truth; a display only shows it (a real terminal, a pipe, a test fake).
// Lines and columns count from 1. Only printable characters (0x20..0x7E) are
// ever put.
class Display {
 public:
  virtual ~Display() = default;

  // All lines blank; the cursor at line 1, column 1.
  virtual void clear() = 0;
  // A character at a position. The cursor is not moved by this.
  virtual void putChar(int line, int column, char character) = 0;
  // Characters from a position on, all on its line: what putChar would do
  // for each in turn, which is what a display that does not say otherwise
  // does.
  virtual void putText(int line, int column, std::string_view characters) {
    for (const char character : characters) {
      putChar(line, column++, character);
    }
  }
  // The position becomes blank and unwritten again (the editor closing up an
  // entry); it is always at or after the last written position of its line.
  virtual void eraseChar(int line, int column) = 0;
  // Lines 1..scrollHeight move up by one; line scrollHeight becomes blank.
  // Lines below the scrolling area are untouched.
  virtual void scrollUp() = 0;
  virtual void moveCursor(int line, int column) = 0;
  virtual void setCursorVisible(bool visible) = 0;
  virtual void setCursorShape(CursorShape shape) = 0;
  // The warning sound.
  virtual void bell() = 0;
  // Everything reported so far must be shown now: a key is about to be
  // awaited, or the run ends.
  virtual void flush() = 0;
};

}  // namespace console
