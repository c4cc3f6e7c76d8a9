#include "terminal/terminal_display.hpp"

#include <algorithm>

#include "console/screen.hpp"
#include "terminal/control_sequences.hpp"
#include "terminal/fd_output.hpp"

namespace terminal {
namespace {

constexpr char kBlank = ' ';

void appendSequence(std::string& out, const sequences::NumberedSequence& bytes, std::size_t size) {
  out.append(bytes.data(), size);
}

}  // namespace

TerminalDisplay::TerminalDisplay(int outFd, int lineWidth, int scrollHeight, TerminalSize size,
                                 CursorRecord& cursorRecord)
    : outFd_(outFd),
      scrollHeight_(scrollHeight),
      size_(size),
      cursorRecord_(cursorRecord),
      rows_(console::Screen::kLines, std::string(static_cast<std::size_t>(lineWidth), kBlank)) {}

void TerminalDisplay::clear() {
  for (std::string& row : rows_) {
    std::fill(row.begin(), row.end(), kBlank);
  }
  out_ += sequences::kClear;
  terminalCursor_ = Position{};
  moveCursor(1, 1);
}

void TerminalDisplay::putChar(int line, int column, char character) {
  rows_.at(static_cast<std::size_t>(line - 1)).at(static_cast<std::size_t>(column - 1)) = character;
  draw(line, column, character);
}

void TerminalDisplay::eraseChar(int line, int column) {
  putChar(line, column, kBlank);
}

void TerminalDisplay::scrollUp() {
  const auto height = static_cast<std::ptrdiff_t>(scrollHeight_);
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.begin() + height);
  std::string& last = rows_[static_cast<std::size_t>(height - 1)];
  std::fill(last.begin(), last.end(), kBlank);
  if (scrollHeight_ > size_.lines) {
    // The scrolling area no longer fits the terminal; show what does fit.
    out_ += sequences::kClear;
    terminalCursor_ = Position{};
    drawRows();
    return;
  }
  sequences::NumberedSequence bytes{};
  appendSequence(out_, bytes, sequences::scrollRegion(scrollHeight_, bytes));
  terminalCursor_.reset();
  place(Position{scrollHeight_, 1});
  out_ += sequences::kLineFeed;
  out_ += sequences::kResetScrollRegion;
  terminalCursor_.reset();
}

void TerminalDisplay::moveCursor(int line, int column) {
  cursor_ = Position{line, column};
  cursorRecord_.line.store(line, std::memory_order_relaxed);
  cursorRecord_.column.store(column, std::memory_order_relaxed);
}

void TerminalDisplay::setCursorVisible(bool visible) {
  cursorVisible_ = visible;
  // Hidden at once, before anything is drawn; shown only at the flush, once
  // it stands where it belongs.
  if (!visible && cursorShown_) {
    out_ += sequences::kHideCursor;
    cursorShown_ = false;
  }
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
  if (cursorVisible_) {
    place(cursor_);
    if (!cursorShown_) {
      out_ += sequences::kShowCursor;
      cursorShown_ = true;
    }
  }
  writeAll(outFd_, out_);
  out_.clear();
  // While the program waits, the terminal may move its cursor by itself: a
  // resize reflows its lines at once but may be reported only after the next
  // key, which would then be drawn where the reflow left the cursor.
  terminalCursor_.reset();
}

void TerminalDisplay::redraw(TerminalSize size) {
  size_ = size;
  // The terminal may show the cursor and any shape now (a suspension puts
  // both back to normal), so both are set again.
  out_ += sequences::kHideCursor;
  cursorShown_ = false;
  appendShape();
  // Each line rewritten in place: a clear would land in the scrollback of
  // terminals that keep cleared screens there, once for every redraw.
  terminalCursor_.reset();
  for (int line = 1; line <= size_.lines; ++line) {
    place(Position{line, 1});
    if (line <= console::Screen::kLines) {
      const std::string& row = rows_[static_cast<std::size_t>(line - 1)];
      const std::size_t end = row.find_last_not_of(kBlank) + 1;
      for (std::size_t index = 0; index < end; ++index) {
        draw(line, static_cast<int>(index) + 1, row[index]);
      }
    }
    if (terminalCursor_) {
      out_ += sequences::kEraseLineEnd;
    }
  }
  flush();
}

void TerminalDisplay::draw(int line, int column, char character) {
  if (line > size_.lines || column > size_.columns) {
    return;
  }
  place(Position{line, column});
  out_ += character;
  // At the terminal's last column its cursor waits to wrap: position unknown.
  if (column < size_.columns) {
    terminalCursor_ = Position{line, column + 1};
  } else {
    terminalCursor_.reset();
  }
}

void TerminalDisplay::place(Position position) {
  if (terminalCursor_ != position) {
    sequences::NumberedSequence bytes{};
    appendSequence(out_, bytes, sequences::cursorPosition(position.line, position.column, bytes));
    terminalCursor_ = position;
  }
}

void TerminalDisplay::appendShape() {
  out_ += shape_ == console::CursorShape::Insert ? sequences::kInsertCursorShape
                                                 : sequences::kNormalCursorShape;
}

void TerminalDisplay::drawRows() {
  for (int line = 1; line <= console::Screen::kLines; ++line) {
    const std::string& row = rows_[static_cast<std::size_t>(line - 1)];
    const std::size_t first = row.find_first_not_of(kBlank);
    if (first == std::string::npos) {
      continue;
    }
    const std::size_t last = row.find_last_not_of(kBlank);
    for (std::size_t index = first; index <= last; ++index) {
      draw(line, static_cast<int>(index) + 1, row[index]);
    }
  }
}

}  // namespace terminal
