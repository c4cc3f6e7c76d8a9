#pragma once

#include <array>
#include <string>

namespace console {

// The text of the screen's 25 lines, one string each, lines counted from 1.
// Lines 1..scrollHeight scroll as a ring: a scroll moves no text, it only
// turns the ring, and each string keeps its storage for the line it holds
// next.
class ScreenRows {
 public:
  static constexpr int kLines = 25;

  // Contract: 1 <= scrollHeight < kLines.
  explicit ScreenRows(int scrollHeight) : scrollHeight_(scrollHeight) {}

  // Contract: 1 <= line <= kLines.
  std::string& operator[](int line) { return rows_.at(indexOf(line)); }
  const std::string& operator[](int line) const { return rows_.at(indexOf(line)); }

  // Lines 2..scrollHeight become lines 1..scrollHeight-1; the last line of
  // the scrolling area is empty.
  void scrollUp() {
    top_ = top_ + 1 == scrollHeight_ ? 0 : top_ + 1;
    (*this)[scrollHeight_].clear();
  }

  // Every line empty.
  void clear() {
    for (std::string& text : rows_) {
      text.clear();
    }
  }

 private:
  [[nodiscard]] std::size_t indexOf(int line) const {
    if (line > scrollHeight_) {
      return static_cast<std::size_t>(line - 1);
    }
    const int turned = top_ + line - 1;
    return static_cast<std::size_t>(turned < scrollHeight_ ? turned : turned - scrollHeight_);
  }

  int scrollHeight_;
  // The ring's index of line 1.
  int top_ = 0;
  std::array<std::string, kLines> rows_{};
};

}  // namespace console
