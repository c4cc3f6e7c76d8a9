/*
 * Keeps the screen's rows in memory and turns them into plain text for a descriptor. A marker
 * divides what has gone into out_ from what has not, and the take functions move it on as rows are
 * finished. From an entry's first key until Enter, Break or end of input, the marker waits at the
 * entry's start, so edits still change the row before it goes out; a scroll that pushes the row
 * off the top ends that wait. PipeEntryKeys reports each key to the display on its way to the
 * reader.
 */
#include "terminal/pipe_display.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "terminal/fd_output.hpp"

namespace terminal {
namespace {

constexpr char kUnwritten = '\0';

}  // namespace

PipeDisplay::PipeDisplay(int outFd, int scrollHeight, Entries entries,
                         std::function<bool()> inputQueued)
    : outFd_(outFd),
      scrollHeight_(scrollHeight),
      entries_(entries),
      inputQueued_(std::move(inputQueued)),
      rows_(scrollHeight) {}

void PipeDisplay::clear() {
  // What the screen showed is not lost: it goes out before the rows are blanked.
  entryHeld_ = false;
  takeFinishedRows();
  takeMarkerRow();
  // A row that has gone out in part still needs its line end, or the next screen would continue
  // it.
  if (markerColumn_ > 0) {
    out_ += '\n';
  }
  rows_.clear();
  cursorLine_ = 1;
  cursorColumn_ = 1;
  markerLine_ = 1;
  markerColumn_ = 0;
}

void PipeDisplay::putChar(int line, int column, char character) {
  putText(line, column, std::string_view(&character, 1));
}

void PipeDisplay::putText(int line, int column, std::string_view characters) {
  std::string& text = rows_[line];
  const auto start = static_cast<std::size_t>(column - 1);
  // The gap before the text is filled with kUnwritten: "X" at column 5 of an empty row gives four
  // fill characters, then "X".
  if (text.size() <= start) {
    text.resize(start, kUnwritten);
    text.append(characters);
    return;
  }
  if (text.size() < start + characters.size()) {
    text.resize(start + characters.size(), kUnwritten);
  }
  characters.copy(text.data() + start, characters.size());
}

void PipeDisplay::eraseChar(int line, int column) {
  std::string& text = rows_[line];
  const auto index = static_cast<std::size_t>(column - 1);
  if (index < text.size()) {
    text[index] = kUnwritten;
  }
  // Trailing unwritten positions are dropped, so the row's size stays the column of its last
  // written character.
  while (!text.empty() && text.back() == kUnwritten) {
    text.pop_back();
  }
}

void PipeDisplay::scrollUp() {
  if (markerLine_ == 1) {
    // The top row is about to leave the screen unwritten; it can change no
    // more, even when it holds part of an entry.
    takeRowFrom(1, markerColumn_);
    // Row 1 is done, so the marker goes to row 2, which the decrement below turns back into row 1.
    markerLine_ = 2;
    markerColumn_ = 0;
  }
  rows_.scrollUp();
  --markerLine_;
  if (entryHeld_) {
    if (entryLine_ > 1) {
      --entryLine_;
    } else {
      // The entry's first row has left the screen; what remains of the entry starts at the
      // beginning of row 1.
      entryColumn_ = 0;
    }
  }
}

void PipeDisplay::moveCursor(int line, int column) {
  cursorLine_ = line;
  cursorColumn_ = column;
}

void PipeDisplay::setCursorVisible(bool /*visible*/) {}

void PipeDisplay::setCursorShape(console::CursorShape /*shape*/) {}

void PipeDisplay::bell() {}

void PipeDisplay::flush() {
  takeFinishedRows();
  // With input already queued, the bytes stay in out_ for a later write.
  if (!inputQueued_ || !inputQueued_()) {
    writeOrThrow();
  }
}

void PipeDisplay::showAll() {
  takeFinishedRows();
  takeMarkerRow();
  writeOrThrow();
}

void PipeDisplay::finish() {
  entryHeld_ = false;
  takeFinishedRows();
  takeMarkerRow();
  writeOrThrow();
}

void PipeDisplay::keyTaken(console::KeyKind kind) {
  if (kind == console::KeyKind::Interrupted) {
    return;  // nothing was read
  }
  if (!entryHeld_) {
    entryHeld_ = true;
    entryLine_ = cursorLine_;
    // Counts the characters before the entry: with the cursor at column 3, behind "? ", it is 2.
    entryColumn_ = static_cast<std::size_t>(cursorColumn_ - 1);
  }
  if (kind == console::KeyKind::Enter || kind == console::KeyKind::Break ||
      kind == console::KeyKind::EndOfInput) {
    // This comes before entryHeld_ is cleared, because the take functions must still stop at the
    // entry's start.
    if (entries_ == Entries::EchoedByTheTerminal) {
      skipEchoedEntry(kind == console::KeyKind::Enter);
    }
    entryHeld_ = false;
  }
}

void PipeDisplay::skipEchoedEntry(bool lineEnded) {
  // Everything before the entry goes out first (the prompt is out already,
  // written before the terminal was read).
  takeFinishedRows();
  takeMarkerRow();
  // Nothing is written below an entry while it is edited: the lowest row
  // that holds anything is its last.
  int lastRow = entryLine_;
  for (int line = entryLine_ + 1; line <= scrollHeight_; ++line) {
    if (!rows_[line].empty()) {
      lastRow = line;
    }
  }
  // Enter was echoed too, so the marker passes the whole row and no second "\n" is written.
  if (lineEnded) {
    markerLine_ = lastRow + 1;
    markerColumn_ = 0;
  } else {
    markerLine_ = lastRow;
    markerColumn_ = std::max(rows_[lastRow].size(), lastRow == entryLine_ ? entryColumn_ : 0);
  }
}

void PipeDisplay::takeFinishedRows() {
  const int limit = entryHeld_ ? entryLine_ : cursorLine_;
  for (; markerLine_ < limit; ++markerLine_) {
    takeRowFrom(markerLine_, markerColumn_);
    markerColumn_ = 0;
  }
}

void PipeDisplay::takeMarkerRow() {
  const int line = entryHeld_ ? entryLine_ : cursorLine_;
  if (markerLine_ == line) {
    // During an entry only the text before it is taken, such as the prompt.
    markerColumn_ = takeText(line, markerColumn_, entryHeld_ ? entryColumn_ : std::string::npos);
  }
}

void PipeDisplay::takeRowFrom(int line, std::size_t column) {
  takeText(line, column, std::string::npos);
  out_ += '\n';
}

std::size_t PipeDisplay::takeText(int line, std::size_t column, std::size_t end) {
  const std::string& text = rows_[line];
  const std::size_t stop = std::min(text.size(), end);
  // Nothing new, perhaps because the row was shortened: the marker keeps its column and never
  // moves back.
  if (column >= stop) {
    return column;
  }
  // Positions never written go out as blanks.
  const auto taken = static_cast<std::ptrdiff_t>(out_.size());
  out_.resize(out_.size() + (stop - column));
  std::transform(text.begin() + static_cast<std::ptrdiff_t>(column),
                 text.begin() + static_cast<std::ptrdiff_t>(stop), out_.begin() + taken,
                 [](char character) { return character == kUnwritten ? ' ' : character; });
  return stop;
}

bool PipeDisplay::writeOut() {
  const bool written = writeAll(outFd_, out_);
  // Emptied even after a failure, so a later finish() does not send the same bytes again.
  out_.clear();
  return written;
}

void PipeDisplay::writeOrThrow() {
  if (!writeOut()) {
    throw OutputFailure(errno, std::generic_category(), "the output could not be written");
  }
}

PipeEntryKeys::PipeEntryKeys(console::KeySource& keys, PipeDisplay& display)
    : keys_(keys), display_(display) {}

console::Key PipeEntryKeys::nextKey() {
  const console::Key key = keys_.nextKey();
  display_.keyTaken(key.kind);
  return key;
}

}  // namespace terminal
