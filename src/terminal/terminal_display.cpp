#include "terminal/terminal_display.hpp"

#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "console/screen.hpp"
#include "terminal/control_sequences.hpp"
#include "terminal/fd_output.hpp"

namespace terminal {
namespace {

constexpr char kBlank = ' ';
constexpr auto kLines = static_cast<std::size_t>(console::Screen::kLines);
// A write up to this size reaches the terminal in one piece.
constexpr std::size_t kOnePieceWrite = 512;
// Steps along a row up to this long are made with backspaces or by writing
// again what the row shows.
constexpr std::size_t kShortStep = 4;
// Blanks up to this many are written as blanks; more are erased with
// ESC [ K, which costs three bytes.
constexpr std::size_t kBlanksWorthWriting = 3;

// Whether the terminal driver sends a line feed as carriage return and line
// feed, so that it also moves the cursor to column 1.
bool lineFeedReturns(int fd) {
  termios mode{};
  return tcgetattr(fd, &mode) == 0 && (mode.c_oflag & OPOST) != 0 && (mode.c_oflag & ONLCR) != 0;
}

// Writes the bytes with every signal held back, so that a way out never
// breaks into a write and finds the record of its cursor as of the write.
void writeWhole(int fd, std::string_view bytes) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  writeAll(fd, bytes);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

std::size_t at(int number) {
  return static_cast<std::size_t>(number - 1);
}

}  // namespace

TerminalDisplay::TerminalDisplay(int outFd, int lineWidth, int scrollHeight, TerminalSize size,
                                 CursorRecord& cursorRecord)
    : outFd_(outFd),
      scrollHeight_(scrollHeight),
      size_(size),
      cursorRecord_(cursorRecord),
      lines_(kLines, ScreenLine{std::string(static_cast<std::size_t>(lineWidth), kBlank), 0, 0}),
      followsSize_(isatty(outFd) == 1),
      lineFeedReturns_(lineFeedReturns(outFd)) {
  forgetWindow();
}

void TerminalDisplay::clear() {
  for (ScreenLine& line : lines_) {
    std::fill(line.text.begin(), line.text.end(), kBlank);
    line.reach = 0;
    line.identity = nextIdentity_++;
  }
  // Line feeds move down a row, and scroll only at the window's last row:
  // no scrolling region that something else left may stay.
  out_ += sequences::kResetScrollRegion;
  out_ += sequences::kClear;
  forgetWindow();
  // The clear leaves the window blank and its cursor at the top left.
  terminalCursor_ = Position{};
  shownKnown_ = true;
  windowAtScreenTop_ = true;
  moveCursor(1, 1);
}

void TerminalDisplay::putChar(int line, int column, char character) {
  ScreenLine& written = lines_.at(at(line));
  written.text.at(at(column)) = character;
  written.reach = std::max(written.reach, column);
}

void TerminalDisplay::eraseChar(int line, int column) {
  lines_.at(at(line)).text.at(at(column)) = kBlank;
}

void TerminalDisplay::scrollUp() {
  const auto height = static_cast<std::ptrdiff_t>(scrollHeight_);
  std::rotate(lines_.begin(), lines_.begin() + 1, lines_.begin() + height);
  ScreenLine& last = lines_[at(scrollHeight_)];
  std::fill(last.text.begin(), last.text.end(), kBlank);
  last.reach = 0;
  last.identity = nextIdentity_++;
}

void TerminalDisplay::moveCursor(int line, int column) {
  cursor_ = Position{line, column};
}

void TerminalDisplay::setCursorVisible(bool visible) {
  cursorVisible_ = visible;
}

void TerminalDisplay::setCursorShape(console::CursorShape shape) {
  if (shape != shape_) {
    shape_ = shape;
    appendShape();
  }
}

void TerminalDisplay::bell() {
  out_ += sequences::kBell;
}

void TerminalDisplay::flush() {
  // A resize reaches the program as a signal, which may be seen only after
  // the next key: that key is drawn for the window as it is now.
  if (followsSize_) {
    const TerminalSize now = querySize(outFd_);
    if (now.lines != size_.lines || now.columns != size_.columns) {
      size_ = now;
      forgetWindow();
    }
  }
  if (cursorVisible_) {
    // A line whose cursor has stood past the window's edge keeps the row it
    // went on to, as a terminal's line does.
    ScreenLine& line = lines_[at(cursor_.line)];
    line.reach = std::max(line.reach, cursor_.column);
  }
  const Layout view = layout();
  if (shownKnown_) {
    // Just cleared, the window shows the screen from its top.
    const int moved = windowAtScreenTop_ ? view.top : rowsMovedUp(view);
    if (moved > 0) {
      scrollWindow(view, moved);
    }
  }
  windowAtScreenTop_ = false;
  int lastWrittenRow = 0;
  std::vector<std::string> texts;
  for (int row = 0; row < size_.lines; ++row) {
    texts.push_back(rowText(view, view.top + row));
    if (texts.back().find_first_not_of(kBlank) != std::string::npos) {
      lastWrittenRow = row + 1;
    }
  }
  for (int row = 0; row < size_.lines; ++row) {
    const std::string& text = texts[static_cast<std::size_t>(row)];
    WindowRow& shown = shown_[static_cast<std::size_t>(row)];
    if (!shownKnown_ && row >= lastWrittenRow) {
      // The blank rows below everything written, drawn again: erased at once.
      if (row == lastWrittenRow) {
        moveTo(Position{row + 1, 1});
        out_ += sequences::kEraseBelow;
      }
      shown.text = text;
    } else if (!shownKnown_ || shown.text != text) {
      rewriteRow(row, text);
    }
    const auto index = static_cast<std::size_t>(view.top) + static_cast<std::size_t>(row);
    shown.piece = index < view.pieces.size() ? view.pieces[index] : LinePiece{};
  }
  shownKnown_ = true;
  shownAreaRows_ = std::clamp(view.areaRows - view.top, 0, size_.lines);

  cursorRecord_.line.store(view.cursor.line, std::memory_order_relaxed);
  cursorRecord_.column.store(view.cursor.column, std::memory_order_relaxed);
  cursorRecord_.lastWrittenRow.store(lastWrittenRow, std::memory_order_relaxed);
  cursorRecord_.lines.store(size_.lines, std::memory_order_relaxed);
  cursorRecord_.columns.store(size_.columns, std::memory_order_relaxed);
  if (cursorVisible_) {
    moveTo(view.cursor);
  }
  // What a terminal takes in one piece it shows at once, so the cursor's way
  // through it cannot be seen (an echoed key, a line end and the next
  // question); a longer write may be shown piecemeal, and the cursor is
  // hidden until it stands where it belongs.
  std::string bytes;
  if (cursorShown_ != false && (!cursorVisible_ || out_.size() > kOnePieceWrite)) {
    bytes += sequences::kHideCursor;
    cursorShown_ = false;
  }
  bytes += out_;
  if (cursorVisible_ && cursorShown_ != true) {
    bytes += sequences::kShowCursor;
    cursorShown_ = true;
  }
  cursorRecord_.shown.store(false, std::memory_order_relaxed);
  writeWhole(outFd_, bytes);
  out_.clear();
  cursorRecord_.shown.store(cursorVisible_, std::memory_order_relaxed);
  cursorRecord_.insertShape.store(insertShapeSent_, std::memory_order_relaxed);
}

void TerminalDisplay::redraw(TerminalSize size, bool afterStop, std::optional<int> cursorRow) {
  size_ = size;
  // The terminal may show or hide the cursor now, and whatever ran in the
  // meantime may have left a scrolling region; after a stop, which puts the
  // shape back, the program's own shape is set again.
  cursorShown_.reset();
  out_ += sequences::kResetScrollRegion;
  if (afterStop) {
    // The way out of the stop put the terminal's own shape back.
    insertShapeSent_ = false;
    if (shape_ == console::CursorShape::Insert) {
      appendShape();
    }
  }
  forgetWindow();
  if (cursorRow) {
    const int surplus = rowsAboveTheCursor(*cursorRow);
    if (surplus > 0) {
      // Line feeds at the last row send the surplus back to the history, in
      // the order it came from there.
      sequences::NumberedSequence bytes{};
      out_.append(bytes.data(), sequences::cursorPosition(size_.lines, 1, bytes));
      for (int count = 0; count < surplus; ++count) {
        out_ += sequences::kLineFeed;
      }
    }
  }
  flush();
}

int TerminalDisplay::rowsAboveTheCursor(int cursorRow) const {
  return cursorRow - layout().cursor.line;
}

TerminalDisplay::Layout TerminalDisplay::layout() const {
  Layout view;
  const int columns = size_.columns;
  int lastWritten = -1;
  int cursorRow = 0;
  for (int line = 1; line <= console::Screen::kLines; ++line) {
    const int first = static_cast<int>(view.pieces.size());
    // A line wider than the window goes on in the window's next rows.
    const ScreenLine& screenLine = lines_[at(line)];
    const int pieceCount = std::max(1, (screenLine.reach + columns - 1) / columns);
    for (int index = 0; index < pieceCount; ++index) {
      view.pieces.push_back(LinePiece{screenLine.identity, index});
      view.lineOf.push_back(line);
    }
    if (line == cursor_.line) {
      cursorRow = first + (cursor_.column - 1) / columns;
      view.cursor.column = (cursor_.column - 1) % columns + 1;
    }
    if (line <= scrollHeight_) {
      view.areaRows = static_cast<int>(view.pieces.size());
      if (screenLine.reach > 0) {
        lastWritten = view.areaRows - 1;
      }
    }
  }
  // As a terminal keeps its lines: the last written row and the cursor's at
  // the bottom once they no longer fit.
  view.top = std::max(0, std::max(lastWritten, cursorRow) + 1 - size_.lines);
  view.top = std::min(view.top, cursorRow);
  view.cursor.line = cursorRow - view.top + 1;
  return view;
}

std::string TerminalDisplay::rowText(const Layout& view, int row) const {
  const auto columns = static_cast<std::size_t>(size_.columns);
  std::string text(columns, kBlank);
  const auto index = static_cast<std::size_t>(row);
  if (index < view.pieces.size()) {
    const std::string& line = lines_[at(view.lineOf[index])].text;
    const std::size_t from = static_cast<std::size_t>(view.pieces[index].index) * columns;
    if (from < line.size()) {
      const std::size_t count = std::min(columns, line.size() - from);
      std::copy_n(line.begin() + static_cast<std::ptrdiff_t>(from), count, text.begin());
    }
  }
  return text;
}

int TerminalDisplay::rowsMovedUp(const Layout& view) const {
  for (int row = 0; row < shownAreaRows_; ++row) {
    const LinePiece& piece = shown_[static_cast<std::size_t>(row)].piece;
    if (piece.identity < 0) {
      continue;
    }
    const auto found = std::find(view.pieces.begin(), view.pieces.end(), piece);
    if (found != view.pieces.end()) {
      return row - (static_cast<int>(found - view.pieces.begin()) - view.top);
    }
  }
  return 0;
}

void TerminalDisplay::forgetWindow() {
  shown_.assign(static_cast<std::size_t>(size_.lines),
                WindowRow{std::string(static_cast<std::size_t>(size_.columns), kBlank), {}});
  shownKnown_ = false;
  shownAreaRows_ = 0;
  terminalCursor_.reset();
}

void TerminalDisplay::scrollWindow(const Layout& view, int rows) {
  // No scrolling region is ever set: a terminal drops it whenever its window
  // is resized, which may happen between the program's look at the size and
  // its write. The rows below the area (line 25 and any below the screen)
  // are blank, so moving them up with the area changes nothing they show.
  // Line feeds at the window's last row scroll the whole window, and what
  // leaves its top goes to the terminal's history, as with any output;
  // deleting lines would drop it.
  const int lastRow = size_.lines - 1;
  // The rows about to leave go to the history as the screen has them.
  for (int row = 0; row < std::min(rows, size_.lines); ++row) {
    const int index = view.top - rows + row;
    if (index >= 0) {
      const std::string text = rowText(view, index);
      if (text != shown_[static_cast<std::size_t>(row)].text) {
        rewriteRow(row, text);
      }
    }
  }
  for (int step = 1; step <= rows; ++step) {
    const int column = terminalCursor_ ? terminalCursor_->column : 1;
    moveTo(Position{size_.lines, column});
    out_ += sequences::kLineFeed;
    terminalCursor_ = Position{size_.lines, lineFeedReturns_ ? 1 : column};
    std::rotate(shown_.begin(), shown_.begin() + 1, shown_.end());
    shown_.back() = WindowRow{std::string(static_cast<std::size_t>(size_.columns), kBlank), {}};
    // A row that comes in at the bottom and leaves at the top before the
    // window is drawn, when more rows scroll than the window has: written
    // on its way, so that the history holds it.
    const int index = view.top - rows + lastRow + step;
    if (index < view.top) {
      const std::string text = rowText(view, index);
      if (text != shown_.back().text) {
        rewriteRow(lastRow, text);
      }
    }
  }
}

void TerminalDisplay::rewriteRow(int row, const std::string& text) {
  std::string& old = shown_[static_cast<std::size_t>(row)].text;
  std::size_t from = 0;
  std::size_t to = text.size();
  if (shownKnown_) {
    // The two differ somewhere and have the same width, so both loops stop
    // inside the row.
    assert(old.size() == text.size() && old != text);
    while (text[from] == old[from]) {
      ++from;
    }
    while (text[to - 1] == old[to - 1]) {
      --to;
    }
  }
  const std::size_t end = text.find_last_not_of(kBlank) + 1;
  const std::size_t blanksFrom = std::max(from, end);
  if (blanksFrom < to && (!shownKnown_ || to - blanksFrom > kBlanksWorthWriting)) {
    writeRange(row, text, from, blanksFrom);
    moveTo(Position{row + 1, static_cast<int>(blanksFrom) + 1});
    out_ += sequences::kEraseLineEnd;
    old = text;
    return;
  }
  writeRange(row, text, from, to);
}

void TerminalDisplay::writeRange(int row, const std::string& text, std::size_t from,
                                 std::size_t to) {
  if (from >= to) {
    return;
  }
  moveTo(Position{row + 1, static_cast<int>(from) + 1});
  out_.append(text, from, to - from);
  shown_[static_cast<std::size_t>(row)].text.replace(from, to - from, text, from, to - from);
  // At the window's last column the terminal's cursor waits to wrap; where
  // it goes next is not the same on every terminal.
  if (to < text.size()) {
    terminalCursor_ = Position{row + 1, static_cast<int>(to) + 1};
  } else {
    terminalCursor_.reset();
  }
}

void TerminalDisplay::moveTo(Position position) {
  if (terminalCursor_ == position) {
    return;
  }
  sequences::NumberedSequence bytes{};
  std::string motion(bytes.data(),
                     sequences::cursorPosition(position.line, position.column, bytes));
  if (terminalCursor_) {
    Position from = *terminalCursor_;
    std::string step;
    // A line feed is a move down, except on the window's last row, where it
    // scrolls. Not in a redraw: the window may already have another height
    // than the one it is drawn for (a resize in a burst not yet reported),
    // and rows drawn by their positions only are never scrolled away.
    if (position.line == from.line + 1 && from.line < size_.lines && shownKnown_) {
      step = sequences::kLineFeed;
      from = Position{position.line, lineFeedReturns_ ? 1 : from.column};
    }
    if (from.line == position.line) {
      if (const std::optional<std::string> along = alongTheRow(from, position.column)) {
        step += *along;
        if (step.size() < motion.size()) {
          motion = step;
        }
      }
    }
  }
  out_ += motion;
  terminalCursor_ = position;
}

std::optional<std::string> TerminalDisplay::alongTheRow(Position from, int column) const {
  if (column == from.column) {
    return std::string();
  }
  if (column == 1) {
    return std::string(sequences::kCarriageReturn);
  }
  const auto distance = static_cast<std::size_t>(std::abs(column - from.column));
  if (distance > kShortStep) {
    return std::nullopt;
  }
  if (column < from.column) {
    return std::string(distance, sequences::kBackspace);
  }
  // Forward by writing again what the window shows there.
  return shown_[at(from.line)].text.substr(at(from.column), distance);
}

void TerminalDisplay::appendShape() {
  insertShapeSent_ = shape_ == console::CursorShape::Insert;
  out_ += shape_ == console::CursorShape::Insert ? sequences::kInsertCursorShape
                                                 : sequences::kNormalCursorShape;
}

}  // namespace terminal
