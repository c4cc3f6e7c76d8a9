/*
 * Keeps a copy of the text and cursor that the display shows, so that characters already in place
 * and cursor settings already in force are not sent again. Text goes from writeText through put,
 * which updates the copy and the display together, and then the cursor moves on or the line ends.
 * Lines and columns count from 1, while the stored strings count from 0.
 */
#include "console/screen.hpp"

#include <algorithm>

namespace console {
namespace {

// Each byte fills one column: those outside 0x20 to 0x7E become the substitute, so stored lengths
// and columns stay in step.
char shownAs(char character) {
  const auto byte = static_cast<unsigned char>(character);
  return byte >= 0x20 && byte < 0x7F ? character : Screen::kSubstitute;
}

}  // namespace

Screen::Screen(Display& display, int lineWidth, int scrollHeight)
    : display_(display), lineWidth_(lineWidth), scrollHeight_(scrollHeight), text_(scrollHeight) {
  // These calls go straight to the display, because the setters below would drop a value equal to
  // the stored one.
  display_.clear();
  // Whatever the display showed before, the run starts from a known cursor.
  display_.setCursorVisible(false);
  display_.setCursorShape(CursorShape::Normal);
}

void Screen::writeChar(char character) {
  writeText(std::string_view(&character, 1));
}

void Screen::writeText(std::string_view text) {
  while (!text.empty()) {
    // The cursor's own column counts as free: at column 78 of 80, room is 80 - 78 + 1 = 3.
    const int room = lineWidth_ - cursorColumn_ + 1;
    const std::string_view run = text.substr(0, static_cast<std::size_t>(room));
    put(cursorLine_, cursorColumn_, run);
    text.remove_prefix(run.size());
    // A run that fills the line ends it at once, so the cursor does not come to rest beyond the
    // last column.
    if (run.size() == static_cast<std::size_t>(room)) {
      endLine();
    } else {
      moveCursor(cursorLine_, cursorColumn_ + static_cast<int>(run.size()));
    }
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
  // Copy and display must scroll together, or put would compare new text with the wrong line.
  text_.scrollUp();
  display_.scrollUp();
}

void Screen::put(int line, int column, char character) {
  put(line, column, std::string_view(&character, 1));
}

void Screen::put(int line, int column, std::string_view characters) {
  if (characters.empty()) {
    return;
  }
  std::string& text = text_[line];
  const std::size_t written = text.size();
  const auto start = static_cast<std::size_t>(column - 1);
  const std::size_t end = start + characters.size();
  if (start >= written) {
    // Nothing there yet, so every character is a change: the usual case, a
    // line written from left to right.
    text.resize(end, ' ');
    std::transform(characters.begin(), characters.end(), text.begin() + column - 1, shownAs);
    // A gap before the start is blank in the copy but not sent: with "AB" stored, an X at column 5
    // stores "AB  X" and sends the X alone.
    display_.putText(line, column, std::string_view(text).substr(start));
    return;
  }
  if (written < end) {
    text.resize(end, ' ');
  }
  // Each run of positions that change goes to the display in one piece.
  std::size_t changeStart = end;
  // A changeStart equal to end means that no run is open. Putting "AXYD" over "ABCD" opens one at
  // index 1 and reports it at index 3, as "XY" from column 2.
  const auto report = [&](std::size_t changeEnd) {
    display_.putText(line, static_cast<int>(changeStart) + 1,
                     std::string_view(text).substr(changeStart, changeEnd - changeStart));
    changeStart = end;
  };
  for (std::size_t index = start; index < end; ++index) {
    const char shown = shownAs(characters[index - start]);
    // Positions from written on hold blanks just added by the resize, so they count as changes
    // even when a blank is put there.
    if (index < written && text[index] == shown) {
      if (changeStart != end) {
        report(index);
      }
      continue;
    }
    text[index] = shown;
    if (changeStart == end) {
      changeStart = index;
    }
  }
  if (changeStart != end) {
    report(end);
  }
}

void Screen::erase(int line, int column) {
  std::string& text = text_[line];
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
