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

}  // namespace
}  // namespace console
