#pragma once

#include <string_view>

#include "console/screen.hpp"

namespace console {

// Draws an entry on the screen, starting where the cursor stood when the view
// was made (right behind the prompt) and running on over as many lines as it
// needs. The position behind the entry's end is kept on the screen by
// scrolling, as the character output would; the entry start moves up with
// each scroll, and characters scrolled off the top are no longer drawn.
class EntryView {
 public:
  explicit EntryView(Screen& screen);

  // The screen column of the entry position index.
  int columnOf(int index) const;

  // Brings the screen in line with the entry and puts the cursor at the
  // entry position cursor (0 to the entry's length).
  void show(std::string_view entry, int cursor);

 private:
  struct Position {
    int line;
    int column;
  };
  Position positionOf(int index) const;

  Screen& screen_;
  int startLine_;
  int startColumn_;
  int shownLength_ = 0;
};

}  // namespace console
