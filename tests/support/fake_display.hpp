#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/display.hpp"

namespace console {

// A Display that holds the 25 screen lines as text: each line is what has
// been written on it from column 1, unwritten positions at its end left out.
// Anything the Display contract forbids (a control byte, a position off the
// screen, an erase before the end of a line) fails the running test.
class FakeDisplay final : public Display {
 public:
  static constexpr int kLines = 25;

  explicit FakeDisplay(int lineWidth = 80, int scrollHeight = 24)
      : lineWidth_(lineWidth), scrollHeight_(scrollHeight) {}

  std::vector<std::string> lines() const { return {lines_.begin(), lines_.end()}; }
  const std::string& line(int number) const { return lines_.at(index(number)); }
  int cursorLine() const { return cursorLine_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }
  CursorShape cursorShape() const { return cursorShape_; }
  int bells() const { return bells_; }
  int flushes() const { return flushes_; }

  void clear() override {
    lines_ = {};
    cursorLine_ = 1;
    cursorColumn_ = 1;
  }
  void putChar(int line, int column, char character) override {
    if (!onScreen(line, column)) {
      return;
    }
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 0x20 || byte > 0x7E) {
      ADD_FAILURE() << "unprintable byte " << int{byte} << " put";
    }
    std::string& text = lines_[index(line)];
    const auto at = static_cast<std::size_t>(column - 1);
    if (text.size() <= at) {
      text.resize(at + 1, ' ');
    }
    text[at] = character;
  }
  void eraseChar(int line, int column) override {
    if (!onScreen(line, column)) {
      return;
    }
    std::string& text = lines_[index(line)];
    const auto at = static_cast<std::size_t>(column - 1);
    if (at + 1 < text.size()) {
      ADD_FAILURE() << "erase at " << line << "," << column << " before the end of \"" << text
                    << "\"";
    }
    if (at < text.size()) {
      text.resize(at);
    }
  }
  void scrollUp() override {
    for (int line = 1; line < scrollHeight_; ++line) {
      lines_[index(line)] = lines_[index(line + 1)];
    }
    lines_[index(scrollHeight_)].clear();
  }
  void moveCursor(int line, int column) override {
    if (!onScreen(line, column)) {
      return;
    }
    cursorLine_ = line;
    cursorColumn_ = column;
  }
  void setCursorVisible(bool visible) override { cursorVisible_ = visible; }
  void setCursorShape(CursorShape shape) override { cursorShape_ = shape; }
  void bell() override { ++bells_; }
  void flush() override { ++flushes_; }

 private:
  static std::size_t index(int line) { return static_cast<std::size_t>(line - 1); }
  bool onScreen(int line, int column) const {
    const bool inside = line >= 1 && line <= kLines && column >= 1 && column <= lineWidth_;
    if (!inside) {
      ADD_FAILURE() << "position " << line << "," << column << " is off the screen";
    }
    return inside;
  }

  int lineWidth_;
  int scrollHeight_;
  std::array<std::string, kLines> lines_{};
  int cursorLine_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
  CursorShape cursorShape_ = CursorShape::Normal;
  int bells_ = 0;
  int flushes_ = 0;
};

// The 25 lines a test expects: the given ones from line 1, the rest empty.
inline std::vector<std::string> screenOf(std::initializer_list<std::string_view> top) {
  std::vector<std::string> lines(top.begin(), top.end());
  lines.resize(FakeDisplay::kLines);
  return lines;
}

// The screen's lines from the top, up to the last one written.
inline std::vector<std::string> shownLines(const FakeDisplay& display) {
  std::vector<std::string> lines = display.lines();
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

}  // namespace console
