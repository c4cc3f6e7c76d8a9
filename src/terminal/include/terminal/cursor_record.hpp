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
  // The window's size at that flush: after a resize the display has not yet
  // drawn for, the rows above are of no use.
  std::atomic<int> lines{0};
  std::atomic<int> columns{0};
  // The display's last flush left the cursor shown where line and column
  // say. The display never sets a scrolling region (it resets any at its
  // start and at every redraw), so the program's own end, which flushes the
  // cursor shown, needs nothing of that sent again.
  std::atomic<bool> shown{false};
  // The terminal shows the insert shape the display sent: the ways out put
  // the terminal's own shape back only then.
  std::atomic<bool> insertShape{false};
};

}  // namespace terminal
