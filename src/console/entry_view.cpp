#include "console/entry_view.hpp"

#include <algorithm>

namespace console {

EntryView::EntryView(Screen& screen)
    : screen_(screen), startLine_(screen.cursorLine()), startColumn_(screen.cursorColumn()) {}

int EntryView::columnOf(int index) const {
  return positionOf(index).column;
}

EntryView::Position EntryView::positionOf(int index) const {
  const int width = screen_.lineWidth();
  const int offset = startColumn_ - 1 + index;
  return {startLine_ + offset / width, offset % width + 1};
}

void EntryView::show(std::string_view entry, int cursor) {
  const int length = static_cast<int>(entry.size());
  while (positionOf(length).line > screen_.scrollHeight()) {
    screen_.scrollUp();
    --startLine_;
  }
  // A line's part of the entry at a time.
  for (int index = 0; index < length;) {
    const Position at = positionOf(index);
    const int run = std::min(length - index, screen_.lineWidth() - at.column + 1);
    if (at.line >= 1) {
      screen_.put(at.line, at.column,
                  entry.substr(static_cast<std::size_t>(index), static_cast<std::size_t>(run)));
    }
    index += run;
  }
  // From the old end back, so that no erased position has a written one
  // behind it on its line.
  for (int index = shownLength_ - 1; index >= length; --index) {
    const Position at = positionOf(index);
    if (at.line >= 1) {
      screen_.erase(at.line, at.column);
    }
  }
  shownLength_ = length;
  const Position at = positionOf(cursor);
  screen_.moveCursor(std::max(at.line, 1), at.column);
}

}  // namespace console
