#pragma once

#include <string>
#include <vector>

#include "console/display.hpp"

namespace terminal {

// The screen as plain text for a pipe or a file: each row once, in order,
// ended by "\n", with no control sequences and no bell. It mirrors the rows
// and a marker of what it has already written; a row about to be scrolled
// away unwritten is written first. The cursor's row is written up to the end
// of its text only by showAll(), which the key source calls when it is about
// to wait for input that is not there yet: so the prompt "? " reaches a
// program on the other end before it answers, while an entry that the piped
// bytes edit appears only as the editor left it. Erased positions are not
// written.
class PipeDisplay final : public console::Display {
 public:
  PipeDisplay(int outFd, int scrollHeight);

  void clear() override;
  void putChar(int line, int column, char character) override;
  void eraseChar(int line, int column) override;
  void scrollUp() override;
  void moveCursor(int line, int column) override;
  void setCursorVisible(bool visible) override;
  void setCursorShape(console::CursorShape shape) override;
  void bell() override;
  // Writes the rows above the cursor's.
  void flush() override;

  // Writes everything still unwritten, the cursor's row included: input is
  // awaited, or the run ends.
  void showAll();

 private:
  // Rows above the cursor's are finished: the rest of each, then "\n".
  void takeFinishedRows();
  void takeCursorRow();
  void takeRowFrom(int line, std::size_t column);
  // Appends a row's text from a column on; returns the column behind it.
  std::size_t takeText(int line, std::size_t column);
  void writeOut();
  std::string& row(int line);

  int outFd_;
  int scrollHeight_;
  // Characters by column; kUnwritten where nothing was written (or it was
  // erased). A row's text ends at its last written character.
  std::vector<std::string> rows_;
  int cursorLine_ = 1;
  // Everything before this point is written: the rows above markerLine_, and
  // markerColumn_ characters of that row.
  int markerLine_ = 1;
  std::size_t markerColumn_ = 0;
  std::string out_;
};

}  // namespace terminal
