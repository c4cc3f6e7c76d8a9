// Windows that change size under the program: shorter and narrower than the
// screen, and back, in tmux panes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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
  resize(40, kPaneLines);
  expectLine(2, "OPTION VALUES NUMERICALLY VIA A BINOMIAL");
  resize(80, kPaneLines);
  expectScreen(first);
  // A redraw that cleared the window would have left a copy of the banner
  // in the history for each resize.
  const Screen everything = pane_->historyAndScreen();
  EXPECT_EQ(std::count(everything.begin(), everything.end(), first.front()), 1) << dump(everything);
  pane_->key("C-c");
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

// Runs on a window of 80x25 whose first valuation and "Y" have scrolled the
// banner off the screen.
class ScrolledTest : public RealTerminalTest {
 protected:
  void SetUp() override {
    RealTerminalTest::SetUp();
    if (!ready()) {
      return;
    }
    start(80);
    expectLine(8, "?");
    dialogue_.value(kOneStep);
    dialogue_.answer("Y");
    pane_->paste(dialogue_.typed("\r"));
    expectLine(24, "?");
  }

  Dialogue dialogue_;
};

TEST_F(ScrolledTest, WhatScrollsOffTheScreenIsInTheHistory) {
  // The banner has scrolled off the screen: the terminal keeps it above,
  // once, as it keeps any output that scrolls.
  const Screen everything = pane_->historyAndScreen();
  EXPECT_EQ(std::count(everything.begin(), everything.end(), firstScreen().front()), 1)
      << dump(everything);
  pane_->key("C-c");
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

// The rows a window of so many lines shows of the screen: its last ones,
// down to line 24, where the cursor and the prompt stand.
Screen bottomRows(const Screen& screen, std::size_t lines) {
  return {screen.begin() + static_cast<std::ptrdiff_t>(24 - lines), screen.begin() + 24};
}

TEST_F(ScrolledTest, AShorterWindowShowsTheBottomOfTheScreenAndGrowsBackToAllOfIt) {
  resize(80, 20);
  expectLine(18, "ENTER THE NUMBER OF ITERATIONS DESIRED");
  expectLine(19, "EXAMPLE: 150");
  expectLine(20, "?");
  expectCursor("20;3");

  // Typed key by key on the short window, line ends scrolling it.
  const std::size_t typedBefore = dialogue_.entries().size();
  dialogue_.value(kTwoSteps);
  for (std::size_t entry = typedBefore; entry < dialogue_.entries().size(); ++entry) {
    pane_->type(dialogue_.entries()[entry]);
    pane_->key("Enter");
  }
  const Screen full = dialogue_.screen();
  Screen shown;
  EXPECT_TRUE(eventually([&] {
    shown = pane_->screen();
    return shown == bottomRows(full, 20);
  })) << dump(shown);
  expectCursor("20;3");

  resize(80, kPaneLines);
  expectScreen(full);
  expectCursor("24;3");
  pane_->type("N");
  pane_->key("Enter");
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

TEST_F(RealTerminalTest, ANarrowerWindowWrapsWhatItCannotHoldAndWidensToTheExactScreen) {
  start(80);
  const Screen first = firstScreen();
  expectScreen(first);
  resize(40, kPaneLines);
  expectScreen(wrapped(first, 40));
  // An entry typed past the window's last column goes on in the next row,
  // the cursor behind it.
  const std::string entry = "1234567890123456789012345678901234567890";
  pane_->type(entry);
  expectLine(8, "? " + entry.substr(0, 38));
  expectLine(9, entry.substr(38));
  expectCursor("9;3");
  resize(80, kPaneLines);
  Screen typed = first;
  typed.back() += " " + entry;
  expectScreen(typed);
  expectCursor("8;43");
  pane_->key("C-c");
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

TEST_F(RealTerminalTest, StartedOnANarrowWindowWrapsTheFortyColumnScreen) {
  start(30);
  // The line width is 40: the lines of 31 to 40 characters take two rows.
  Screen expected = wrapped(
      {"THIS PROGRAM CALCULATES AMERICAN CALL", "OPTION VALUES NUMERICALLY VIA A BINOMIAL", "",
       "APPROXIMATION.", "", "", "ENTER THE NUMBER OF ITERATIONS DESIRED", "EXAMPLE: 150", "?"},
      30);
  expectScreen(expected);
  pane_->type("12345678901234567890123456789");
  expectLine(12, "? 1234567890123456789012345678");
  expectLine(13, "9");
  expectCursor("13;2");
  pane_->key("C-c");
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

TEST_F(RealTerminalTest, AScrollingRegionLeftBehindDoesNotHoldTheDialogue) {
  // Another program's region of lines 1 to 10, left set: a line feed on
  // line 10 would scroll those lines only.
  pane_ = std::make_unique<TmuxPane>(
      (dir_ / "tmux").string(), 80, kPaneLines,
      "printf '\\033[1;10r'; " + shellQuoted(program()) + "; exec sleep 600");
  expectLine(8, "?");
  Dialogue dialogue;
  dialogue.value(kOneStep);
  pane_->paste(dialogue.typed("\r"));
  expectScreen(dialogue.screen());
  expectCursor("24;3");
}

}  // namespace
}  // namespace terminal
