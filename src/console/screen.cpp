#include "console/screen.hpp"

#include <algorithm>

namespace console {
namespace {

char shownAs(char character) {
  const auto byte = static_cast<unsigned char>(character);
  return byte >= 0x20 && byte < 0x7F ? character : Screen::kSubstitute;
}

}  // namespace

Screen::Screen(Display& display, int lineWidth, int scrollHeight)
    : display_(display), lineWidth_(lineWidth), scrollHeight_(scrollHeight) {
  display_.clear();
  // Whatever the display showed before, the run starts from a known cursor.
  display_.setCursorVisible(false);
  display_.setCursorShape(CursorShape::Normal);
}

void Screen::writeChar(char character) {
  put(cursorLine_, cursorColumn_, character);
  if (cursorColumn_ == lineWidth_) {
    endLine();
  } else {
    moveCursor(cursorLine_, cursorColumn_ + 1);
  }
}

void Screen::endLine() {
  if (cursorLine_ < scrollHeight_) {
    moveCursor(cursorLine_ + 1, 1);
  } else {
    scrollUp();
    moveCursor(cursorLine_, 1);
  }
}

void Screen::scrollUp() {
  std::rotate(text_.begin(), text_.begin() + 1, text_.begin() + scrollHeight_);
  textOf(scrollHeight_).clear();
  display_.scrollUp();
}

void Screen::put(int line, int column, char character) {
  const char shown = shownAs(character);
  std::string& text = textOf(line);
  const auto index = static_cast<std::size_t>(column - 1);
  if (index < text.size() && text[index] == shown) {
    return;
  }
  if (index >= text.size()) {
    text.resize(index + 1, ' ');
  }
  text[index] = shown;
  display_.putChar(line, column, shown);
}

void Screen::erase(int line, int column) {
  std::string& text = textOf(line);
  const auto index = static_cast<std::size_t>(column - 1);
  if (index >= text.size()) {
    return;
  }
  text.resize(index);
  display_.eraseChar(line, column);
}

void Screen::moveCursor(int line, int column) {
  if (line == cursorLine_ && column == cursorColumn_) {
    return;
  }
  cursorLine_ = line;
  cursorColumn_ = column;
  display_.moveCursor(line, column);
}

void Screen::setCursorVisible(bool visible) {
  if (visible == cursorVisible_) {
    return;
  }
  cursorVisible_ = visible;
  display_.setCursorVisible(visible);
}

void Screen::setCursorShape(CursorShape shape) {
  if (shape == cursorShape_) {
    return;
  }
  cursorShape_ = shape;
  display_.setCursorShape(shape);
}

void Screen::bell() {
  display_.bell();
}

void Screen::flush() {
  display_.flush();
}

}  // namespace console
