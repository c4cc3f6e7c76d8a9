// Windows that change size under the program: shorter and narrower than the
// screen, and back, in tmux panes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "terminal/real/dialogue_screen.hpp"
#include "terminal/real/real_terminal_fixture.hpp"

namespace terminal {
namespace {

// The banner and the first question, with the prompt, at 80 columns.
Screen firstScreen() {
  return {"THIS PROGRAM CALCULATES AMERICAN CALL",
          "OPTION VALUES NUMERICALLY VIA A BINOMIAL",
          "APPROXIMATION.",
          "",
          "",
          "ENTER THE NUMBER OF ITERATIONS DESIRED",
          "EXAMPLE: 150",
          "?"};
}

TEST_F(RealTerminalTest, RedrawsInPlaceSoTheHistoryHoldsTheBannerOnce) {
  start(80);
  const Screen first = firstScreen();
  expectScreen(first);
  pane_->resize(40, kPaneLines);
  expectLine(2, "OPTION VALUES NUMERICALLY VIA A BINOMIAL");
  pane_->resize(80, kPaneLines);
  expectScreen(first);
  // A redraw that cleared the window would have left a copy of the banner
  // in the history for each resize.
  const Screen everything = pane_->historyAndScreen();
  EXPECT_EQ(std::count(everything.begin(), everything.end(), first.front()), 1) << dump(everything);
  pane_->key("C-c");
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

}  // namespace
}  // namespace terminal
