#pragma once

// A display and a key source for the fuzz targets: the display stops the
// process on anything a display must never receive, the key source feeds the
// input's bytes through the terminal's key decoder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>

#include "console/display.hpp"
#include "console/key_source.hpp"
#include "terminal/key_decoder.hpp"

namespace fuzzing {

class CheckingDisplay final : public console::Display {
 public:
  static constexpr int kLines = 25;

  CheckingDisplay(int lineWidth, int scrollHeight)
      : lineWidth_(lineWidth), scrollHeight_(scrollHeight) {}

  // Where the cursor was last put.
  int cursorLine() const { return cursorLine_; }
  int cursorColumn() const { return cursorColumn_; }

  void clear() override {
    cursorLine_ = 1;
    cursorColumn_ = 1;
  }
  void putChar(int line, int column, char character) override {
    check(line, column);
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 0x20 || byte > 0x7E) {
      std::abort();
    }
    // Line 25 is never written.
    if (line > scrollHeight_) {
      std::abort();
    }
  }
  void eraseChar(int line, int column) override { check(line, column); }
  void scrollUp() override {}
  void moveCursor(int line, int column) override {
    check(line, column);
    cursorLine_ = line;
    cursorColumn_ = column;
  }
  void setCursorVisible(bool /*visible*/) override {}
  void setCursorShape(console::CursorShape /*shape*/) override {}
  void bell() override {}
  void flush() override {}

 private:
  void check(int line, int column) const {
    if (line < 1 || line > kLines || column < 1 || column > lineWidth_) {
      std::abort();
    }
  }

  int lineWidth_;
  int scrollHeight_;
  int cursorLine_ = 1;
  int cursorColumn_ = 1;
};

// The bytes as a terminal would send them, through the key decoder; a
// sequence still open at the end is settled as if its wait ran out.
class DecodedBytes final : public console::KeySource {
 public:
  DecodedBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  console::Key nextKey() override {
    while (decoded_.empty() && next_ < size_) {
      for (const console::Key& key : decoder_.feed(data_[next_++])) {
        decoded_.push_back(key);
      }
    }
    if (decoded_.empty() && decoder_.pending() != terminal::KeyDecoder::Wait::None) {
      if (const std::optional<console::Key> key = decoder_.expire()) {
        decoded_.push_back(*key);
      }
    }
    if (decoded_.empty()) {
      return console::Key{console::KeyKind::EndOfInput};
    }
    const console::Key key = decoded_.front();
    decoded_.pop_front();
    return key;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
  terminal::KeyDecoder decoder_;
  std::deque<console::Key> decoded_;  // one byte can complete two keys
};

}  // namespace fuzzing
