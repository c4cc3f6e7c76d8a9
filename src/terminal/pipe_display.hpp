#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/display.hpp"

namespace terminal {

// The screen as plain text for a pipe or a file: each row once, in order,
// ended by "\n", with no control sequences and no bell. It mirrors the rows
// and a marker of what it has already written. A flush writes every row above
// the cursor's, and the cursor's row up to the end of its text, so the prompt
// "? " reaches a program on the other end before it answers; while the answer
// is already waiting in the input, the cursor's row is held back until it is
// finished, so an entry edited by the piped bytes appears as the editor left it.
// Erased positions that were never written are not written.
class PipeDisplay final : public console::Display {
 public:
  static constexpr int kScreenLines = 25;

  // inputPending tells whether the next key is already there.
  PipeDisplay(int outFd, int scrollHeight, std::function<bool()> inputPending);

  void clear() override;
  void putChar(int line, int column, char character) override;
  void eraseChar(int line, int column) override;
  void scrollUp() override;
  void moveCursor(int line, int column) override;
  void setCursorVisible(bool visible) override;
  void setCursorShape(console::CursorShape shape) override;
  void bell() override;
  void flush() override;

  // Writes everything still unwritten up to the cursor's row: the end of the
  // run, whatever input is left.
  void finish();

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
  std::function<bool()> inputPending_;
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
