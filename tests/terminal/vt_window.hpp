#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// A terminal window of a fixed size that takes the bytes the display sends
// and keeps what they show, as tmux and xterm do: the rows, the cursor and
// its visibility, and the rows that scrolled off the window into the
// history. Output that would rely on the terminal's own
// wrap at its last column, and any sequence the display has no business
// sending, fails the running test. A line feed keeps the column, as on a
// pipe, where no terminal driver adds a carriage return.
class VtWindow {
 public:
  VtWindow(int lines, int columns)
      : lines_(lines),
        columns_(columns),
        rows_(static_cast<std::size_t>(lines),
              std::string(static_cast<std::size_t>(columns), ' ')) {}

  void take(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char byte = bytes[i];
      if (byte == '\x1b') {
        i = sequence(bytes, i);
      } else if (byte == '\r') {
        column_ = 1;
        pendingWrap_ = false;
      } else if (byte == '\n') {
        lineFeed();
      } else if (byte == '\b') {
        column_ = std::max(1, column_ - (pendingWrap_ ? 0 : 1));
        pendingWrap_ = false;
      } else if (byte == '\a') {
        ++bells_;
      } else {
        character(byte);
      }
    }
  }

  // A new size, the rows kept from the top left as far as they fit (no
  // reflow: what the program has to draw again is all of it).
  void resize(int lines, int columns) {
    lines_ = lines;
    columns_ = columns;
    rows_.resize(static_cast<std::size_t>(lines));
    for (std::string& row : rows_) {
      row.resize(static_cast<std::size_t>(columns), ' ');
    }
    line_ = std::min(line_, lines);
    column_ = std::min(column_, columns);
    pendingWrap_ = false;
  }

  // Taller by so many rows, as tmux grows: rows come back from the history
  // into the top, as many as it holds, the rows shown and the cursor moving
  // down with them; blank rows below for the rest.
  void growPullingBack(int lines) {
    const auto pulled = std::min(static_cast<std::size_t>(lines - lines_), history_.size());
    rows_.insert(rows_.begin(), history_.end() - static_cast<std::ptrdiff_t>(pulled),
                 history_.end());
    history_.resize(history_.size() - pulled);
    line_ += static_cast<int>(pulled);
    lines_ = lines;
    rows_.resize(static_cast<std::size_t>(lines),
                 std::string(static_cast<std::size_t>(columns_), ' '));
  }

  // The rows, trailing blanks removed.
  std::vector<std::string> rows() const {
    std::vector<std::string> trimmed;
    for (const std::string& row : rows_) {
      trimmed.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
    return trimmed;
  }
  const std::vector<std::string>& history() const { return history_; }
  int cursorLine() const { return line_; }
  int cursorColumn() const { return column_; }
  bool cursorShown() const { return cursorShown_; }
  int bells() const { return bells_; }
  int clears() const { return clears_; }

 private:
  void character(char byte) {
    if (pendingWrap_) {
      ADD_FAILURE() << "a character relies on the wrap at the last column";
      return;
    }
    rows_[index(line_)][index(column_)] = byte;
    if (column_ == columns_) {
      pendingWrap_ = true;
    } else {
      ++column_;
    }
  }

  void lineFeed() {
    pendingWrap_ = false;
    if (line_ == lines_) {
      history_.push_back(rows_.front());
      std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
      rows_.back() = std::string(static_cast<std::size_t>(columns_), ' ');
    } else {
      ++line_;
    }
  }

  // ESC [ K: to the end of the row; ESC [ J: and every row below.
  void eraseFromCursor(bool rowsBelow) {
    if (pendingWrap_) {
      ADD_FAILURE() << "an erase at the column that waits to wrap";
    }
    std::fill(rows_[index(line_)].begin() + static_cast<std::ptrdiff_t>(column_ - 1),
              rows_[index(line_)].end(), ' ');
    for (std::size_t row = index(line_) + 1; rowsBelow && row < rows_.size(); ++row) {
      std::fill(rows_[row].begin(), rows_[row].end(), ' ');
    }
  }

  std::size_t sequence(std::string_view bytes, std::size_t start) {
    std::size_t i = start + 1;
    if (i >= bytes.size() || bytes[i] != '[') {
      ADD_FAILURE() << "an escape that is no control sequence";
      return i;
    }
    ++i;
    const bool privateMode = i < bytes.size() && bytes[i] == '?';
    if (privateMode) {
      ++i;
    }
    std::vector<int> numbers{0};
    for (; i < bytes.size(); ++i) {
      const char byte = bytes[i];
      if (byte >= '0' && byte <= '9') {
        numbers.back() = numbers.back() * 10 + (byte - '0');
      } else if (byte == ';') {
        numbers.push_back(0);
      } else {
        break;
      }
    }
    if (i >= bytes.size()) {
      ADD_FAILURE() << "a control sequence cut short";
      return i;
    }
    const auto number = [&](std::size_t which) {
      return which < numbers.size() && numbers[which] > 0 ? numbers[which] : 1;
    };
    const char final = bytes[i];
    if (privateMode && numbers.front() == 25 && (final == 'l' || final == 'h')) {
      cursorShown_ = final == 'h';
    } else if (final == ' ' && i + 1 < bytes.size() && bytes[i + 1] == 'q') {
      ++i;  // the cursor's shape
    } else if (final == 'H') {
      line_ = std::min(number(0), lines_);
      column_ = std::min(number(1), columns_);
      pendingWrap_ = false;
    } else if ((final == 'K' || final == 'J') && numbers.front() == 0) {
      eraseFromCursor(final == 'J');
    } else if (final == 'J' && numbers.front() == 2) {
      for (std::string& row : rows_) {
        std::fill(row.begin(), row.end(), ' ');
      }
      ++clears_;
    } else if (final == 'r' && numbers.size() == 1 && numbers.front() == 0) {
      // The scrolling region back to the whole window, which is all this
      // window has: the display never sets one.
      line_ = 1;
      column_ = 1;
      pendingWrap_ = false;
    } else if (final == 'M') {
      // Lines deleted at the cursor; those below move up, blank ones come in.
      const auto from = rows_.begin() + static_cast<std::ptrdiff_t>(line_ - 1);
      const auto count = std::min<std::ptrdiff_t>(number(0), rows_.end() - from);
      std::rotate(from, from + count, rows_.end());
      std::fill(rows_.end() - count, rows_.end(),
                std::string(static_cast<std::size_t>(columns_), ' '));
      pendingWrap_ = false;
    } else {
      ADD_FAILURE() << "an unexpected control sequence ending in " << final;
    }
    return i;
  }

  static std::size_t index(int number) { return static_cast<std::size_t>(number - 1); }

  int lines_;
  int columns_;
  std::vector<std::string> rows_;
  std::vector<std::string> history_;
  int line_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  bool cursorShown_ = true;
  int bells_ = 0;
  int clears_ = 0;
};

}  // namespace terminal
