#include "console/entry_view.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_display.hpp"

namespace console {
namespace {

// A narrow, short screen with the prompt written on its given line, so that
// entries run over lines and scroll after a few characters.
class EntryViewTest : public testing::Test {
 protected:
  static constexpr int kWidth = 10;
  static constexpr int kHeight = 3;

  void promptOnLine(int line) {
    while (screen_.cursorLine() < line) {
      screen_.endLine();
    }
    screen_.writeChar('?');
    screen_.writeChar(' ');
  }

  FakeDisplay display_{kWidth, kHeight};
  Screen screen_{display_, kWidth, kHeight};
};

TEST_F(EntryViewTest, RunsOverLinesAndPutsTheCursor) {
  promptOnLine(1);
  EntryView view(screen_);

  view.show("ABCDEFGHIJK", 9);

  EXPECT_EQ(display_.lines(), screenOf({"? ABCDEFGH", "IJK"}));
  EXPECT_EQ(display_.cursorLine(), 2);
  EXPECT_EQ(display_.cursorColumn(), 2);
  EXPECT_EQ(view.columnOf(0), 3);
  EXPECT_EQ(view.columnOf(8), 1);
}

TEST_F(EntryViewTest, ShrinkingErasesFromTheEndBack) {
  promptOnLine(1);
  EntryView view(screen_);
  view.show("ABCDEFGHIJKLMNOPQRS", 19);

  view.show("AB", 2);

  EXPECT_EQ(display_.lines(), screenOf({"? AB"}));
  EXPECT_EQ(display_.cursorLine(), 1);
  EXPECT_EQ(display_.cursorColumn(), 5);
}

TEST_F(EntryViewTest, ScrollsToKeepThePositionBehindTheEndOnTheScreen) {
  // Eight characters fill the prompt's line; the position behind them is on
  // the next line, which the scroll brings up as the character output would.
  promptOnLine(3);
  EntryView view(screen_);

  view.show("ABCDEFGH", 8);
  EXPECT_EQ(display_.lines(), screenOf({"", "? ABCDEFGH", ""}));
  EXPECT_EQ(display_.cursorLine(), 3);
  EXPECT_EQ(display_.cursorColumn(), 1);

  // The entry start moved up with the scroll.
  view.show("ABCDEFGH", 0);
  EXPECT_EQ(display_.cursorLine(), 2);
  EXPECT_EQ(display_.cursorColumn(), 3);
}

TEST_F(EntryViewTest, AnEntryTallerThanTheScreenKeepsItsEndInView) {
  promptOnLine(1);
  EntryView view(screen_);

  view.show("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0);

  EXPECT_EQ(display_.lines(), screenOf({"IJKLMNOPQR", "STUVWXYZ01", "23"}));
  EXPECT_EQ(display_.cursorLine(), 1);
}

}  // namespace
}  // namespace console
