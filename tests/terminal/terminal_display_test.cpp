#include "terminal/terminal_display.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "terminal/test_pipe.hpp"

namespace terminal {
namespace {

using console::CursorShape;

// The bytes of a redraw's rows: each of the terminal's lines from column 1,
// what it holds, then erased to its end.
std::string rewrittenLines(int lines, const std::map<int, std::string>& texts) {
  std::string bytes;
  for (int line = 1; line <= lines; ++line) {
    const auto text = texts.find(line);
    bytes += "\x1b[" + std::to_string(line) + ";1H" + (text == texts.end() ? "" : text->second) +
             "\x1b[K";
  }
  return bytes;
}

// The display draws into a pipe; the tests read the exact bytes.
class TerminalDisplayTest : public testing::Test {
 protected:
  explicit TerminalDisplayTest(TerminalSize size = {25, 80}, int lineWidth = 80,
                               int scrollHeight = 24)
      : display_(out_.writeEnd(), lineWidth, scrollHeight, size, record_) {
    display_.clear();
    display_.setCursorVisible(false);
    display_.flush();
    out_.drain();
  }

  void put(int line, int column, std::string_view text) {
    for (const char c : text) {
      display_.putChar(line, column++, c);
    }
  }

  TestPipe out_;
  CursorRecord record_;
  TerminalDisplay display_;
};

TEST_F(TerminalDisplayTest, StartsWithClearAndHiddenCursor) {
  TestPipe out;
  CursorRecord record;
  TerminalDisplay display(out.writeEnd(), 80, 24, {25, 80}, record);
  display.clear();
  display.setCursorVisible(false);
  display.flush();
  EXPECT_EQ(out.drain(), "\x1b[H\x1b[2J\x1b[?25l");
}

TEST_F(TerminalDisplayTest, NothingReachesTheTerminalBeforeTheFlush) {
  put(1, 1, "? 1");
  display_.bell();
  EXPECT_EQ(out_.drain(), "");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[1;1H? 1\a");
}

TEST_F(TerminalDisplayTest, PositionsEveryCharacterThatDoesNotFollowTheLastOne) {
  put(3, 5, "ab");
  put(4, 1, "c");
  put(4, 3, "d");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[3;5Hab\x1b[4;1Hc\x1b[4;3Hd");
}

TEST_F(TerminalDisplayTest, NeverReliesOnTheTerminalsWrapAtItsLastColumn) {
  put(2, 79, "xy");
  put(3, 1, "z");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[2;79Hxy\x1b[3;1Hz");
}

TEST_F(TerminalDisplayTest, ErasingDrawsABlank) {
  put(1, 1, "12");
  display_.eraseChar(1, 2);
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[1;1H12\x1b[1;2H ");
}

TEST_F(TerminalDisplayTest, ShowsTheCursorWhereTheModelHasItOnlyAtTheFlush) {
  put(5, 1, "? ");
  display_.moveCursor(5, 3);
  display_.setCursorVisible(true);
  EXPECT_EQ(out_.drain(), "");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[5;1H? \x1b[?25h");
  // While the key was awaited the terminal may have moved its cursor (a
  // resize reflows its lines before the program hears of it), so the
  // echo is positioned afresh.
  display_.setCursorVisible(false);
  put(5, 3, "7");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[?25l\x1b[5;3H7");
  EXPECT_EQ(record_.line.load(), 5);
  EXPECT_EQ(record_.column.load(), 3);
}

TEST_F(TerminalDisplayTest, ScrollsOnlyTheScrollingArea) {
  display_.scrollUp();
  put(24, 1, "x");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[1;24r\x1b[24;1H\n\x1b[r\x1b[24;1Hx");
}

TEST_F(TerminalDisplayTest, InsertModeChangesTheCursorShape) {
  display_.setCursorShape(CursorShape::Insert);
  display_.setCursorShape(CursorShape::Insert);
  display_.setCursorShape(CursorShape::Normal);
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[6 q\x1b[0 q");
}

TEST_F(TerminalDisplayTest, RedrawPaintsTheMirroredScreenAgain) {
  put(1, 1, "BANNER");
  display_.scrollUp();
  put(24, 1, "? 5");
  display_.moveCursor(24, 4);
  display_.setCursorVisible(true);
  display_.flush();
  out_.drain();
  display_.redraw({25, 80});
  // Line 1 scrolled away; only the entry's line remains. Every line is
  // rewritten in place, none cleared with the whole window.
  EXPECT_EQ(out_.drain(),
            "\x1b[?25l\x1b[0 q" + rewrittenLines(25, {{24, "? 5"}}) + "\x1b[24;4H\x1b[?25h");
}

// A terminal of 30 columns and 20 lines shows the 40-column screen clipped.
class ShortNarrowTerminalTest : public TerminalDisplayTest {
 protected:
  ShortNarrowTerminalTest() : TerminalDisplayTest({20, 30}, 40, 20) {}
};

TEST_F(ShortNarrowTerminalTest, ScrollsTheTerminalsLinesAndClipsItsColumns) {
  put(20, 29, "abc");
  display_.scrollUp();
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[20;29Hab\x1b[1;20r\x1b[20;1H\n\x1b[r");
}

TEST_F(ShortNarrowTerminalTest, RedrawAfterWideningShowsWhatWasClipped) {
  put(2, 29, "abc");
  display_.flush();
  out_.drain();
  display_.redraw({25, 80});
  EXPECT_EQ(out_.drain(),
            "\x1b[?25l\x1b[0 q" + rewrittenLines(25, {{2, std::string(28, ' ') + "abc"}}));
}

}  // namespace
}  // namespace terminal
