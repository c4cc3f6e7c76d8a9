#include "console/screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_display.hpp"

namespace console {
namespace {

void writeChars(Screen& screen, std::string_view text) {
  for (const char character : text) {
    if (character == '\n') {
      screen.endLine();
    } else {
      screen.writeChar(character);
    }
  }
}

TEST(Screen, StartsClearWithTheCursorHiddenAtTheTopLeft) {
  FakeDisplay display;
  display.putChar(3, 5, 'X');
  display.moveCursor(3, 6);
  display.setCursorShape(CursorShape::Insert);

  const Screen screen(display, 80, 24);

  EXPECT_EQ(display.lines(), screenOf({}));
  EXPECT_EQ(display.cursorLine(), 1);
  EXPECT_EQ(display.cursorColumn(), 1);
  EXPECT_FALSE(display.cursorVisible());
  EXPECT_EQ(display.cursorShape(), CursorShape::Normal);
  EXPECT_EQ(screen.cursorLine(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, CharactersWrapPastTheLastColumn) {
  FakeDisplay display(40);
  Screen screen(display, 40, 24);

  writeChars(screen, std::string(41, 'A'));

  EXPECT_EQ(display.lines(), screenOf({std::string(40, 'A'), "A"}));
  EXPECT_EQ(screen.cursorLine(), 2);
  EXPECT_EQ(screen.cursorColumn(), 2);
  EXPECT_EQ(display.cursorLine(), 2);
  EXPECT_EQ(display.cursorColumn(), 2);
}

TEST(Screen, LineEndOnTheLastLineScrollsOnlyTheScrollingArea) {
  FakeDisplay display(80, 3);
  Screen screen(display, 80, 3);

  writeChars(screen, "A\nB\nC\nD\nE");

  EXPECT_EQ(display.lines(), screenOf({"C", "D", "E"}));
  EXPECT_EQ(screen.cursorLine(), 3);
  EXPECT_EQ(screen.cursorColumn(), 2);
}

TEST(Screen, ShowsUnprintableBytesAsTheSubstitute) {
  FakeDisplay display;
  Screen screen(display, 80, 24);

  writeChars(screen, std::string("a\x01\x1b\x7f\x80\xff~", 7));

  EXPECT_EQ(display.line(1), "a?????~");
}

// A text written as one run leaves the screen and the cursor as the same
// characters written one at a time: wrapping at the last column, scrolling
// on the last line of the area (many times over, so the rows turn more than
// once), substitutes for unprintable bytes.
TEST(Screen, ARunOfTextIsWrittenAsItsCharactersOneByOne) {
  struct Case {
    int lineWidth;
    int scrollHeight;
    std::string text;
  };
  const Case cases[] = {
      {10, 3, "ABC"},
      {10, 3, std::string(10, 'A')},
      {10, 3, std::string(11, 'B')},
      {10, 3, std::string(95, 'C') + "D"},
      {40, 24, std::string("a\x01\x1b\x7f\x80\xff~", 7)},
      {40, 24, std::string(24 * 40 * 3 + 17, 'E') + "FGH"},
  };
  for (const Case& each : cases) {
    FakeDisplay byChar(each.lineWidth, each.scrollHeight);
    Screen oneByOne(byChar, each.lineWidth, each.scrollHeight);
    FakeDisplay byRun(each.lineWidth, each.scrollHeight);
    Screen asRun(byRun, each.lineWidth, each.scrollHeight);
    // A line written first, so that the text starts inside a line.
    writeChars(oneByOne, "xy");
    writeChars(asRun, "xy");

    writeChars(oneByOne, each.text);
    asRun.writeText(each.text);

    SCOPED_TRACE(testing::Message()
                 << each.lineWidth << " columns, " << each.text.size() << " characters");
    EXPECT_EQ(byRun.lines(), byChar.lines());
    EXPECT_EQ(asRun.cursorLine(), oneByOne.cursorLine());
    EXPECT_EQ(asRun.cursorColumn(), oneByOne.cursorColumn());
    EXPECT_EQ(byRun.cursorLine(), byChar.cursorLine());
    EXPECT_EQ(byRun.cursorColumn(), byChar.cursorColumn());
  }
}

// Lines written one after another on a short area, scrolled more often than
// it has lines: each keeps its place in the order, and the line below the
// area is never touched.
TEST(Screen, ScrollingManyTimesKeepsTheOrderOfTheLines) {
  FakeDisplay display(80, 3);
  Screen screen(display, 80, 3);
  screen.put(4, 1, 'Z');

  for (int line = 1; line <= 10; ++line) {
    screen.writeText("L");
    screen.writeText(std::to_string(line));
    screen.endLine();
  }
  screen.put(2, 4, 'X');

  EXPECT_EQ(display.lines(), screenOf({"L9", "L10X", "", "Z"}));
}

TEST(Screen, EraseLeavesThePositionUnwritten) {
  FakeDisplay display;
  Screen screen(display, 80, 24);
  writeChars(screen, "AB ");

  screen.erase(1, 3);
  screen.erase(1, 2);
  screen.erase(1, 7);

  EXPECT_EQ(display.line(1), "A");
}

// Records every report as a word, to see what reaches a display.
class CallLog final : public Display {
 public:
  std::vector<std::string> calls;

  void clear() override { calls.emplace_back("clear"); }
  void putChar(int /*line*/, int /*column*/, char character) override {
    calls.push_back(std::string("put ") + character);
  }
  void eraseChar(int /*line*/, int /*column*/) override { calls.emplace_back("erase"); }
  void scrollUp() override { calls.emplace_back("scroll"); }
  void moveCursor(int line, int column) override {
    calls.push_back("move " + std::to_string(line) + "," + std::to_string(column));
  }
  void setCursorVisible(bool visible) override { calls.emplace_back(visible ? "show" : "hide"); }
  void setCursorShape(CursorShape shape) override {
    calls.emplace_back(shape == CursorShape::Insert ? "insert shape" : "normal shape");
  }
  void bell() override { calls.emplace_back("bell"); }
  void flush() override { calls.emplace_back("flush"); }
};

TEST(Screen, ReportsChangesOnly) {
  CallLog log;
  Screen screen(log, 80, 24);
  log.calls.clear();

  screen.writeChar('A');
  screen.put(1, 1, 'A');
  screen.moveCursor(1, 2);
  screen.setCursorVisible(false);
  screen.setCursorShape(CursorShape::Normal);
  screen.erase(1, 2);
  screen.setCursorVisible(true);
  screen.setCursorVisible(true);

  EXPECT_EQ(log.calls, (std::vector<std::string>{"put A", "move 1,2", "show"}));
}

TEST(Screen, ARunReportsOnlyThePositionsItChanges) {
  CallLog log;
  Screen screen(log, 80, 24);
  screen.writeText("ABCD");
  log.calls.clear();

  // B and D stay; the blank at column 6 is new, so it is a change too.
  screen.put(1, 1, std::string_view("XBYD F"));

  EXPECT_EQ(log.calls, (std::vector<std::string>{"put X", "put Y", "put  ", "put F"}));
}

}  // namespace
}  // namespace console
