// How the program tells Esc from the keys that terminals send as sequences
// beginning with ESC, when the bytes come from a real terminal.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "terminal/real/real_terminal_fixture.hpp"

namespace terminal {
namespace {

using std::chrono::milliseconds;

TEST_F(RealTerminalTest, EscAndArrowsHoldWhateverTheTimingOfTheirBytes) {
  start(80);
  expectLine(8, "?");

  // An arrow whose three bytes come 150 ms apart, as over a slow link, is the
  // arrow: the cursor goes left and the 3 replaces the 2.
  pane_->type("12");
  pane_->key("Escape");
  std::this_thread::sleep_for(milliseconds(150));
  pane_->type("[");
  std::this_thread::sleep_for(milliseconds(150));
  pane_->type("D3");
  pane_->key("Enter");
  expectLine(8, "? 13");

  // Esc with a key right behind it (Alt and the key send the same bytes):
  // the entry is erased and the key is typed, not lost.
  expectLine(10, "?");
  pane_->type("123");
  pane_->key("M-4");
  pane_->type("5");
  pane_->key("Enter");
  expectLine(10, "? 45");

  expectLine(12, "?");
  pane_->key("C-c");
  expectLine(13, "*Break*");
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

}  // namespace
}  // namespace terminal
