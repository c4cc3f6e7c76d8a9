#include "terminal/terminal_display.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/test_pipe.hpp"
#include "terminal/vt_window.hpp"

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
  EXPECT_EQ(out_.drain(), "\a\x1b[1;1H? 1");
}

TEST_F(TerminalDisplayTest, WritesTheChangedPartOfEachRow) {
  put(3, 5, "ab");
  put(4, 1, "c");
  put(4, 3, "d");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[3;5Hab\x1b[4;1Hc d");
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
  EXPECT_EQ(out_.drain(), "\x1b[1;1H12\x1b[1;2H ");
}

TEST_F(TerminalDisplayTest, ShowsTheCursorWhereTheModelHasItOnlyAtTheFlush) {
  put(5, 1, "? ");
  display_.moveCursor(5, 3);
  display_.setCursorVisible(true);
  EXPECT_EQ(out_.drain(), "");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[5;1H?\x1b[5;3H\x1b[?25h");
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

TEST_F(TerminalDisplayTest, ScrollsOnlyTheScrollingAreaWhoseRegionIsSetOnce) {
  put(24, 1, "x");
  display_.scrollUp();
  put(24, 1, "y");
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[1;24r\x1b[24;1H\n\x1b[23;1Hx\x1b[24;1Hy");
  display_.scrollUp();
  display_.flush();
  EXPECT_EQ(out_.drain(), "\x1b[24;1H\n");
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
    display_.redraw(size);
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
  EXPECT_EQ(flush(), "\x1b[20;3H7");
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

}  // namespace
}  // namespace terminal
