#include "terminal/terminal_display.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/break_flag.hpp"
#include "console/console.hpp"
#include "console/screen.hpp"
#include "support/case_name.hpp"
#include "support/scripted_keys.hpp"
#include "terminal/test_pipe.hpp"
#include "terminal/vt_window.hpp"

namespace terminal {
namespace {

using console::CursorShape;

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
  EXPECT_EQ(out.drain(), "\x1b[?25l\x1b[r\x1b[H\x1b[2J");
}

TEST_F(TerminalDisplayTest, NothingReachesTheTerminalBeforeTheFlush) {
  put(1, 1, "? 1");
  display_.bell();
  EXPECT_EQ(out_.drain(), "");
  display_.flush();
  // The clear left the terminal's cursor at line 1, column 1.
  EXPECT_EQ(out_.drain(), "\a? 1");
}

TEST_F(TerminalDisplayTest, WritesTheChangedPartOfEachRow) {
  put(3, 5, "ab");
  put(4, 1, "c");
  put(4, 3, "d");
  display_.flush();
  // The gap of one blank costs less written than skipped; the next row is a
  // line feed and a return away.
  EXPECT_EQ(out_.drain(), "\x1b[3;5Hab\n\rc d");
}

TEST_F(TerminalDisplayTest, NeverReliesOnTheTerminalsWrapAtItsLastColumn) {
  put(2, 79, "xy");
  put(3, 1, "z");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[2;79Hxy\x1b[3;1Hz");
}

TEST_F(TerminalDisplayTest, ErasingDrawsABlankAndWhatNeverShowedIsNotSent) {
  put(1, 1, "12");
  display_.flush();
  display_.eraseChar(1, 2);
  put(1, 3, "3");
  display_.eraseChar(1, 3);
  display_.flush();
  EXPECT_EQ(out_.drain(), "12\b ");
}

TEST_F(TerminalDisplayTest, ShowsTheCursorWhereTheModelHasItOnlyAtTheFlush) {
  put(5, 1, "? ");
  display_.moveCursor(5, 3);
  display_.setCursorVisible(true);
  EXPECT_EQ(out_.drain(), "");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[5;1H? \x1b[?25h");
  // The terminal's cursor stays where the flush left it, so the echo needs
  // no position; a cursor that is to stay hidden is hidden first.
  display_.setCursorVisible(false);
  put(5, 3, "7");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[?25l7");
  EXPECT_EQ(record_.line.load(), 5);
  EXPECT_EQ(record_.column.load(), 3);
}

TEST_F(TerminalDisplayTest, AKeyTypedAndALineEndCostWhatTheyShow) {
  put(5, 1, "? ");
  display_.moveCursor(5, 3);
  display_.setCursorVisible(true);
  display_.flush();
  out_.drain();
  // Each key as the console reports it: hidden while handled, shown again.
  const auto key = [&](int column, char character) {
    display_.setCursorVisible(false);
    display_.putChar(5, column, character);
    display_.moveCursor(5, column + 1);
    display_.setCursorVisible(true);
    display_.flush();
    return out_.drain();
  };
  EXPECT_EQ(key(3, '1'), "1");
  EXPECT_EQ(key(4, '5'), "5");
  display_.setCursorVisible(false);
  put(6, 1, "NEXT");
  put(7, 1, "? ");
  display_.moveCursor(7, 3);
  display_.setCursorVisible(true);
  display_.flush();
  EXPECT_EQ(out_.drain(), "\n\rNEXT\n\r? ");
}

TEST_F(TerminalDisplayTest, ScrollsWithoutAScrollingRegionByLineFeedsAtTheLastRow) {
  put(24, 1, "x");
  display_.scrollUp();
  put(24, 1, "y");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[25;1H\n\x1b[23;1Hx\n\ry");
  display_.scrollUp();
  display_.scrollUp();
  display_.flush();
  EXPECT_EQ(out_.drain(), "\n\n\n");
}

TEST_F(TerminalDisplayTest, InsertModeChangesTheCursorShape) {
  display_.setCursorShape(CursorShape::Insert);
  display_.setCursorShape(CursorShape::Insert);
  display_.setCursorShape(CursorShape::Normal);
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[6 q\x1b[0 q");
}

// The window as the terminal shows it, fed with every byte the display sends.
class WindowTest : public testing::Test {
 protected:
  explicit WindowTest(TerminalSize size = {25, 80}, int lineWidth = 80)
      : window_(size.lines, size.columns), display_(out_.writeEnd(), lineWidth, 24, size, record_) {
    display_.clear();
    display_.setCursorVisible(false);
    flush();
  }

  void put(int line, int column, std::string_view text) {
    for (const char c : text) {
      display_.putChar(line, column++, c);
    }
  }
  // Lines "LINE 1" to "LINE 23" and a prompt with the cursor behind it.
  void fillTheScrollingArea() {
    for (int line = 1; line < 24; ++line) {
      put(line, 1, "LINE " + std::to_string(line));
    }
    put(24, 1, "? ");
    display_.moveCursor(24, 3);
    display_.setCursorVisible(true);
    flush();
  }
  // The bytes of the flush.
  std::string flush() {
    display_.flush();
    std::string bytes = out_.drain();
    window_.take(bytes);
    return bytes;
  }
  void resize(TerminalSize size) {
    window_.resize(size.lines, size.columns);
    display_.redraw(size, false);
    window_.take(out_.drain());
  }
  void expectCursor(int line, int column) const {
    EXPECT_EQ(window_.cursorLine(), line);
    EXPECT_EQ(window_.cursorColumn(), column);
    EXPECT_TRUE(window_.cursorShown());
    EXPECT_EQ(record_.line.load(), line);
    EXPECT_EQ(record_.column.load(), column);
  }

  // Lines "LINE from" to "LINE to".
  static std::vector<std::string> numbered(int from, int to) {
    std::vector<std::string> lines;
    for (int line = from; line <= to; ++line) {
      lines.push_back("LINE " + std::to_string(line));
    }
    return lines;
  }
  static std::vector<std::string> joined(std::vector<std::string> lines,
                                         const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  }

  TestPipe out_;
  CursorRecord record_;
  VtWindow window_;
  TerminalDisplay display_;
};

TEST_F(WindowTest, ARedrawRewritesEveryRowInPlace) {
  put(1, 1, "BANNER");
  display_.scrollUp();
  put(24, 1, "? 5");
  display_.moveCursor(24, 4);
  display_.setCursorVisible(true);
  flush();
  // What the terminal shows after a suspension: the shell's lines.
  window_.take("\x1b[5;1Hsomething else\x1b[24;1H$ fg" + std::string(76, 'x'));
  resize({25, 80});
  EXPECT_EQ(window_.rows(), joined(std::vector<std::string>(23), {"? 5", ""}));
  expectCursor(24, 4);
  EXPECT_EQ(window_.clears(), 1);  // the one at the start
}

TEST_F(WindowTest, TheScreenScrollsLines1To24AndLine25StaysBlank) {
  fillTheScrollingArea();
  put(24, 3, "1");
  display_.scrollUp();
  put(24, 1, "? ");
  display_.moveCursor(24, 3);
  flush();
  EXPECT_EQ(window_.rows(), joined(numbered(2, 23), {"? 1", "?", ""}));
  expectCursor(24, 3);
  // What scrolled off line 1 is in the terminal's history, as after any
  // output that scrolls.
  EXPECT_EQ(window_.history(), std::vector<std::string>{"LINE 1" + std::string(74, ' ')});
}

class ShortWindowTest : public WindowTest {
 protected:
  ShortWindowTest() : WindowTest({20, 80}) {}
};

TEST_F(ShortWindowTest, ShowsTheBottomRowsAndScrollsWithoutDrawingAllAgain) {
  fillTheScrollingArea();
  EXPECT_EQ(window_.rows(), joined(numbered(5, 23), {"?"}));
  expectCursor(20, 3);

  // Typing, then a line end that scrolls the screen: the window scrolls by
  // one row and only what changed is written.
  put(24, 3, "7");
  display_.moveCursor(24, 4);
  EXPECT_EQ(flush(), "7");
  display_.scrollUp();
  put(24, 1, "NEXT");
  display_.moveCursor(24, 5);
  const std::string bytes = flush();
  EXPECT_EQ(window_.rows(), joined(numbered(6, 23), {"? 7", "NEXT"}));
  expectCursor(20, 5);
  EXPECT_LT(bytes.size(), 20U) << bytes;
  EXPECT_EQ(window_.clears(), 1);  // the one at the start

  resize({25, 80});
  std::vector<std::string> full = joined(numbered(2, 23), {"? 7", "NEXT", ""});
  EXPECT_EQ(window_.rows(), full);
  expectCursor(24, 5);
}

TEST_F(ShortWindowTest, MovesDownWithTheCursorBeforeTheScreenScrolls) {
  display_.setCursorVisible(true);
  put(1, 1, "TOP");
  for (int line = 2; line <= 21; ++line) {
    display_.moveCursor(line, 1);
    flush();
  }
  put(21, 1, "? ");
  display_.moveCursor(21, 3);
  flush();
  EXPECT_EQ(window_.rows().front(), "");
  EXPECT_EQ(window_.rows().back(), "?");
  expectCursor(20, 3);
  // The first line went where a terminal keeps what scrolls off its window.
  EXPECT_EQ(window_.history(), std::vector<std::string>{"TOP" + std::string(77, ' ')});
  EXPECT_EQ(window_.clears(), 1);
}

TEST_F(WindowTest, AWindowShrunkMidRunKeepsTheRowsAroundTheCursor) {
  fillTheScrollingArea();
  resize({20, 80});
  EXPECT_EQ(window_.rows(), joined(numbered(5, 23), {"?"}));
  expectCursor(20, 3);
  EXPECT_EQ(window_.clears(), 1);
}

class NarrowWindowTest : public WindowTest {
 protected:
  NarrowWindowTest() : WindowTest({25, 40}) {}
};

TEST_F(NarrowWindowTest, ALineWiderThanTheWindowGoesOnInItsNextRow) {
  const std::string question = "ENTER ONE PLUS THE INTEREST RATE ON THE U.S. TBILL";
  put(1, 1, question);
  put(2, 1, "? ");
  display_.moveCursor(2, 3);
  display_.setCursorVisible(true);
  flush();
  EXPECT_EQ(window_.rows(), joined({"ENTER ONE PLUS THE INTEREST RATE ON THE", "U.S. TBILL", "?"},
                                   std::vector<std::string>(22)));
  expectCursor(3, 3);

  // An entry typed past the window's last column: the cursor goes on to
  // the next row with it, and stands where its next character will be.
  const std::string entry(39, '1');
  put(2, 3, entry);
  display_.moveCursor(2, 42);
  flush();
  EXPECT_EQ(window_.rows()[2], "? " + entry.substr(0, 38));
  EXPECT_EQ(window_.rows()[3], "1");
  expectCursor(4, 2);

  resize({25, 80});
  EXPECT_EQ(window_.rows(), joined({question, "? " + entry}, std::vector<std::string>(23)));
  expectCursor(2, 42);
}

TEST_F(NarrowWindowTest, RowsThatDoNotFitLeaveTheTopAsTheScreenScrolls) {
  // Every line of the scrolling area takes two rows: the window holds the
  // last 25, the cursor's at the bottom.
  for (int line = 1; line <= 24; ++line) {
    put(line, 1, std::string(40, static_cast<char>('a' + line % 26)) + std::to_string(line));
  }
  display_.moveCursor(24, 43);
  display_.setCursorVisible(true);
  flush();
  EXPECT_EQ(window_.rows().front(), "12");
  EXPECT_EQ(window_.rows().back(), "24");
  expectCursor(25, 3);
  display_.scrollUp();
  put(24, 1, "NEW");
  display_.moveCursor(24, 4);
  const std::string bytes = flush();
  EXPECT_EQ(window_.rows()[22], std::string(40, 'y'));
  EXPECT_EQ(window_.rows()[23], "24");
  EXPECT_EQ(window_.rows().back(), "NEW");
  expectCursor(25, 4);
  EXPECT_EQ(window_.clears(), 1);
  EXPECT_LT(bytes.size(), 60U) << bytes;
}

struct ChangingWindowCase {
  const char* name;
  int lineWidth;
  TerminalSize start;
  std::vector<TerminalSize> sizes;
};

void PrintTo(const ChangingWindowCase& test, std::ostream* out) {
  *out << test.name;
}

const ChangingWindowCase kChangingWindows[] = {
    {"Wide", 80, {25, 80}, {{20, 80}, {25, 40}, {10, 30}, {43, 132}, {25, 80}}},
    {"Narrow", 40, {25, 30}, {{25, 40}, {12, 30}, {30, 25}, {25, 80}}},
};

class ChangingWindowTest : public testing::TestWithParam<ChangingWindowCase> {};

// A long run of writes, line ends, cursor moves and resizes: after every few
// flushes the window the terminal shows after the changes sent one by one
// is the window a redraw from nothing draws.
TEST_P(ChangingWindowTest, WhatIsSentStepByStepShowsWhatARedrawShows) {
  const ChangingWindowCase& test = GetParam();
  TestPipe out;
  CursorRecord record;
  TerminalSize size = test.start;
  VtWindow window(size.lines, size.columns);
  TerminalDisplay display(out.writeEnd(), test.lineWidth, 24, size, record);
  console::Screen screen(display, test.lineWidth, 24);
  std::mt19937 random(7);
  const auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(1, 100)(random) <= percent;
  };
  int flushes = 0;
  for (int step = 0; step < 6000; ++step) {
    if (chance(8)) {
      screen.endLine();
    } else if (chance(6) && screen.cursorColumn() > 1) {
      screen.moveCursor(screen.cursorLine(), screen.cursorColumn() - 1);
    } else if (chance(2)) {
      screen.scrollUp();
    } else {
      screen.writeChar(static_cast<char>(std::uniform_int_distribution<int>('!', '~')(random)));
    }
    if (chance(25)) {
      screen.setCursorVisible(true);
      screen.flush();
      window.take(out.drain());
      if (++flushes % 7 == 0) {
        display.redraw(size, false);
        VtWindow fresh(size.lines, size.columns);
        fresh.take(out.drain());
        ASSERT_EQ(window.rows(), fresh.rows()) << "step " << step;
        ASSERT_EQ(window.cursorLine(), fresh.cursorLine()) << "step " << step;
        ASSERT_EQ(window.cursorColumn(), fresh.cursorColumn()) << "step " << step;
      }
      screen.setCursorVisible(false);
    }
    if (chance(1)) {
      size = test.sizes[static_cast<std::size_t>(step) % test.sizes.size()];
      window.resize(size.lines, size.columns);
      display.redraw(size, false);
      window.take(out.drain());
    }
  }
  EXPECT_EQ(window.clears(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChangingWindowTest, testing::ValuesIn(kChangingWindows),
                         testing_support::CaseName());

// The console typing into a small window, as a user would, each key drawn
// before the next is read.
class TypedIntoAWindowTest : public testing::Test {
 protected:
  static constexpr int kLineWidth = 40;

  TypedIntoAWindowTest(TerminalSize size)
      : size_(size),
        window_(size.lines, size.columns),
        display_(out_.writeEnd(), kLineWidth, 24, size, record_),
        console_(display_, keys_, breakFlag_, kLineWidth, 24) {
    keys_.beforeEachRead([this] {
      window_.take(out_.drain());
      EXPECT_TRUE(window_.cursorShown());
      shown_ = window_.rows();
      cursor_ = {window_.cursorLine(), window_.cursorColumn()};
    });
  }

  // Types the keys, then the input ends; what the window showed while the
  // last key was awaited.
  void typeAll() { console_.readText(); }

  TerminalSize size_;
  TestPipe out_;
  CursorRecord record_;
  VtWindow window_;
  TerminalDisplay display_;
  console::ScriptedKeys keys_;
  console::BreakFlag breakFlag_;
  console::Console console_;
  std::vector<std::string> shown_;
  std::pair<int, int> cursor_;
};

class ThreeRowWindowTest : public TypedIntoAWindowTest {
 protected:
  ThreeRowWindowTest() : TypedIntoAWindowTest({3, 20}) {}
};

TEST_F(ThreeRowWindowTest, ALongEntryWalkedBackShowsTheCursorsRow) {
  // 70 digits take four rows of 20 columns; walked back 60 characters, the
  // cursor stands on the entry's first row, which the window must show
  // though the rows written below it do not fit.
  const std::string digits(70, '7');
  keys_.then(digits, std::vector<console::Key>(60, console::Key{console::KeyKind::Left}));
  typeAll();
  EXPECT_EQ(cursor_, std::pair(1, 13));
  EXPECT_EQ(shown_.front(), "? " + digits.substr(0, 18));
}

class TwentyColumnWindowTest : public TypedIntoAWindowTest {
 protected:
  TwentyColumnWindowTest() : TypedIntoAWindowTest({25, 20}) {}
};

TEST_F(TwentyColumnWindowTest, ACursorAtTheLastColumnStaysOnItsRow) {
  // "? " and 17 characters: the cursor behind them stands at column 20, on
  // the row of the entry, not on the next.
  keys_.then(std::string(17, '5'));
  typeAll();
  EXPECT_EQ(cursor_, std::pair(1, 20));
  EXPECT_EQ(shown_.front(), "? " + std::string(17, '5'));
}

TEST_F(WindowTest, ARedrawAfterAStopShowsTheCursorThatWasHiddenMeanwhile) {
  put(8, 1, "? ");
  display_.moveCursor(8, 3);
  display_.setCursorVisible(true);
  flush();
  // While stopped, something else hid the cursor.
  window_.take("\x1b[?25l");
  display_.redraw({25, 80}, true);
  window_.take(out_.drain());
  EXPECT_TRUE(window_.cursorShown());
  expectCursor(8, 3);
}

TEST_F(WindowTest, TheInsertShapeIsSetAgainAfterAStopOnlyWhenInUse) {
  display_.setCursorVisible(true);
  display_.redraw({25, 80}, true);
  EXPECT_EQ(out_.drain().find(" q"), std::string::npos);
  display_.setCursorShape(CursorShape::Insert);
  flush();
  display_.redraw({25, 80}, true);
  EXPECT_NE(out_.drain().find("\x1b[6 q"), std::string::npos);
  // A resize leaves the shape as it is.
  display_.redraw({25, 80}, false);
  EXPECT_EQ(out_.drain().find(" q"), std::string::npos);
}

TEST(GrowingWindowTest, RowsPulledBackFromTheHistoryThatAreNotTheScreensGoBackThere) {
  TestPipe out;
  CursorRecord record;
  VtWindow window(20, 80);
  // A line of the shell's, scrolled into the history before the program.
  window.take("OLD" + std::string(20, '\n'));
  TerminalDisplay display(out.writeEnd(), 80, 24, {20, 80}, record);
  display.clear();
  display.setCursorVisible(true);
  // The screen written line by line, as the dialogue writes it: its first
  // rows scroll into the history above the window.
  for (int line = 1; line < 24; ++line) {
    const std::string text = "LINE " + std::to_string(line);
    for (std::size_t column = 0; column < text.size(); ++column) {
      display.putChar(line, static_cast<int>(column) + 1, text[column]);
    }
    display.moveCursor(line + 1, 1);
    display.flush();
  }
  display.putChar(24, 1, '?');
  display.moveCursor(24, 3);
  display.flush();
  window.take(out.drain());
  // Grown to 25 rows, the terminal pulls back the screen's 4 rows above the
  // window and the shell's line: the cursor is a row lower than the screen
  // has it, and tells so when asked.
  window.growPullingBack(25);
  display.redraw({25, 80}, false, window.cursorLine());
  window.take(out.drain());
  std::vector<std::string> expected;
  for (int line = 1; line < 24; ++line) {
    expected.push_back("LINE " + std::to_string(line));
  }
  expected.insert(expected.end(), {"?", ""});
  EXPECT_EQ(window.rows(), expected);
  EXPECT_EQ(window.cursorLine(), 24);
  EXPECT_EQ(window.cursorColumn(), 3);
  ASSERT_EQ(window.history().size(), 1U);
  EXPECT_EQ(window.history().front().substr(0, 4), "OLD ");
}

}  // namespace
}  // namespace terminal
