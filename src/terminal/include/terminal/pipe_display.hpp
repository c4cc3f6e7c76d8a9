#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/display.hpp"
#include "console/key_source.hpp"
#include "console/screen_rows.hpp"

namespace terminal {

// The screen as plain text for a pipe or a file: each row once, in order,
// ended by "\n", with no control sequences and no bell. It mirrors the rows
// and a marker of what it has already written; a row about to be scrolled
// away unwritten is written first. The rows of an entry being edited are held
// back from the entry's first key until it ends (Enter, the break, the end of
// the input), so an entry appears only as the screen shows it then, however
// the piped bytes edit it and however they arrive. The cursor's row is
// written up to the end of its text (up to the entry's start while an entry is
// held) only by showAll(), which the key source calls when it is about to
// wait for input that is not there yet: so the prompt "? " reaches a program
// on the other end before it answers. Erased positions are not written.
// While input is queued (inputQueued says so), the next key needs no read and
// flush() writes nothing: the output goes out in one piece before the next
// read, or at the end.
//
// On a terminal in its own line mode (one that cannot move the cursor) the
// terminal has shown each entry as it was typed, and its line end after
// Enter: the entries are left out, and so is the line end behind an entry
// ended by Enter.
class PipeDisplay final : public console::Display {
 public:
  enum class Entries { Written, EchoedByTheTerminal };

  PipeDisplay(int outFd, int scrollHeight, Entries entries = Entries::Written,
              std::function<bool()> inputQueued = {});

  void clear() override;
  void putChar(int line, int column, char character) override;
  void putText(int line, int column, std::string_view characters) override;
  void eraseChar(int line, int column) override;
  void scrollUp() override;
  void moveCursor(int line, int column) override;
  void setCursorVisible(bool visible) override;
  void setCursorShape(console::CursorShape shape) override;
  void bell() override;
  // Writes the rows above the cursor's, or above a held entry's first row,
  // unless input is queued. Throws OutputFailure when it cannot.
  void flush() override;

  // Writes everything still unwritten, the cursor's row included, but
  // nothing of a held entry: input is awaited.
  void showAll();
  // Writes everything still unwritten, a held entry included: the run ends.
  // Throws OutputFailure when it cannot.
  void finish();

  // A key is on its way to the editor: the first of an entry starts holding
  // the entry back from the cursor on; Enter, the break and the end of the
  // input end the entry, whose rows are then written like any others.
  void keyTaken(console::KeyKind kind);

 private:
  // Rows above the cursor's (or the held entry's) are finished: the rest of
  // each, then "\n".
  void takeFinishedRows();
  // The row at the marker up to the cursor's row's end, or up to a held
  // entry's start.
  void takeMarkerRow();
  void takeRowFrom(int line, std::size_t column);
  // Appends a row's text from a column on, up to but not including the
  // column end; returns the column behind what it appended.
  std::size_t takeText(int line, std::size_t column, std::size_t end);
  // Writes what was taken; says whether all of it was written.
  bool writeOut();
  // Writes what was taken, or throws OutputFailure.
  void writeOrThrow();
  // The entry ends and the terminal has shown it: what is written next
  // follows it, after its line end if it ended by Enter.
  void skipEchoedEntry(bool lineEnded);

  int outFd_;
  int scrollHeight_;
  Entries entries_;
  std::function<bool()> inputQueued_;
  // Characters by column; kUnwritten where nothing was written (or it was
  // erased). A row's text ends at its last written character.
  console::ScreenRows rows_;
  int cursorLine_ = 1;
  int cursorColumn_ = 1;
  // Everything before this point is written: the rows above markerLine_, and
  // markerColumn_ characters of that row.
  int markerLine_ = 1;
  std::size_t markerColumn_ = 0;
  // The entry being edited, held back from its start on (entryColumn_
  // characters of entryLine_ are not part of it).
  bool entryHeld_ = false;
  int entryLine_ = 1;
  std::size_t entryColumn_ = 0;
  std::string out_;
};

// The keys of a piped run on their way to the editor, unchanged; each is
// reported to the display first, which learns so where an entry begins and
// when it ends.
class PipeEntryKeys final : public console::KeySource {
 public:
  PipeEntryKeys(console::KeySource& keys, PipeDisplay& display);

  console::Key nextKey() override;

 private:
  console::KeySource& keys_;
  PipeDisplay& display_;
};

}  // namespace terminal
