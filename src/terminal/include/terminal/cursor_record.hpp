#pragma once

#include <atomic>

namespace terminal {

// Where the terminal shows the screen model's cursor as of the display's last
// flush, in the window's rows and columns (on a smaller window they are not
// the screen's), kept where the ways out that cannot ask the display (the
// signal handlers) can read it.
struct CursorRecord {
  static_assert(std::atomic<int>::is_always_lock_free);
  std::atomic<int> line{1};
  std::atomic<int> column{1};
  // The lowest row of the window that shows a character (0 for none): an
  // ending signal leaves the cursor on the row below it.
  std::atomic<int> lastWrittenRow{0};
};

}  // namespace terminal
