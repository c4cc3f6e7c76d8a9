#include "terminal/pipe_display.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "terminal/test_pipe.hpp"

namespace terminal {
namespace {

constexpr int kScrollHeight = 24;

// Reports to the display as the console does: characters at the cursor,
// line ends, scrolling at the last line of the scrolling area. showAll() is
// called where the key source would call it, before waiting for input.
class PipeDisplayTest : public testing::Test {
 protected:
  PipeDisplayTest() { display_.clear(); }

  void type(std::string_view text) {
    for (const char c : text) {
      display_.putChar(line_, column_, c);
      display_.moveCursor(line_, ++column_);
    }
  }
  void endLine() {
    if (line_ == kScrollHeight) {
      display_.scrollUp();
    } else {
      ++line_;
    }
    column_ = 1;
    display_.moveCursor(line_, column_);
  }
  void backspace() {
    --column_;
    display_.eraseChar(line_, column_);
    display_.moveCursor(line_, column_);
  }

  // The editor's keys reach the display before the editor acts on them.
  void key(console::KeyKind kind = console::KeyKind::Character) { display_.keyTaken(kind); }
  void enter() {
    key(console::KeyKind::Enter);
    endLine();
  }

  TestPipe out_;
  // Whether the key source has input queued, as the display asks it.
  bool inputQueued_ = false;
  PipeDisplay display_{out_.writeEnd(), kScrollHeight, PipeDisplay::Entries::Written,
                       [this] { return inputQueued_; }};
  int line_ = 1;
  int column_ = 1;
};

TEST_F(PipeDisplayTest, ThePromptIsOutBeforeInputIsAwaited) {
  type("A");
  endLine();
  endLine();
  type("? ");
  display_.flush();
  EXPECT_EQ(out_.drain(), "A\n\n");
  display_.showAll();
  EXPECT_EQ(out_.drain(), "? ");
  type("150");
  display_.showAll();
  EXPECT_EQ(out_.drain(), "150");
  endLine();
  display_.flush();
  EXPECT_EQ(out_.drain(), "\n");
}

// While the next key needs no read, the lines wait: they go out in one
// piece before the next read, or with a flush once nothing is queued.
TEST_F(PipeDisplayTest, AFlushWithInputQueuedWritesNothingYet) {
  inputQueued_ = true;
  type("A");
  endLine();
  display_.flush();
  type("? ");
  key();
  type("1");
  enter();
  display_.flush();
  EXPECT_EQ(out_.drain(), "");
  type("B");
  endLine();
  display_.showAll();
  EXPECT_EQ(out_.drain(), "A\n? 1\nB\n");
  type("C");
  endLine();
  display_.flush();
  inputQueued_ = false;
  display_.flush();
  EXPECT_EQ(out_.drain(), "C\n");
}

TEST_F(PipeDisplayTest, WritesNothingTwice) {
  type("? ");
  display_.showAll();
  display_.showAll();
  type("1");
  display_.flush();
  endLine();
  display_.flush();
  display_.showAll();
  EXPECT_EQ(out_.drain(), "? 1\n");
}

TEST_F(PipeDisplayTest, AFlushHoldsTheEntryBackUntilItsLineIsDone) {
  type("? ");
  display_.flush();
  type("12");
  display_.flush();
  backspace();
  type("5");
  display_.flush();
  EXPECT_EQ(out_.drain(), "");
  endLine();
  display_.flush();
  EXPECT_EQ(out_.drain(), "? 15\n");
}

TEST_F(PipeDisplayTest, ErasedPositionsAreNotWritten) {
  type("? 123");
  backspace();
  backspace();
  display_.showAll();
  EXPECT_EQ(out_.drain(), "? 1");
}

TEST_F(PipeDisplayTest, PositionsNeverWrittenAreWrittenAsBlanks) {
  display_.putChar(1, 3, 'A');
  display_.putText(1, 6, "BC");
  display_.moveCursor(1, 8);
  endLine();
  display_.flush();
  EXPECT_EQ(out_.drain(), "  A  BC\n");
}

TEST_F(PipeDisplayTest, InputEndingAtAPromptEndsWithThePromptAndAnEmptyLine) {
  type("? ");
  display_.showAll();
  endLine();
  endLine();
  display_.flush();
  EXPECT_EQ(out_.drain(), "? \n\n");
}

TEST_F(PipeDisplayTest, RowsScrolledAwayUnwrittenAreWrittenFirst) {
  // 30 numbered lines without a flush: lines 1..7 leave the screen on the way.
  std::string expected;
  for (int n = 1; n <= 30; ++n) {
    type("LINE " + std::to_string(n));
    endLine();
    expected += "LINE " + std::to_string(n) + "\n";
  }
  type("? ");
  display_.showAll();
  EXPECT_EQ(out_.drain(), expected + "? ");
}

TEST_F(PipeDisplayTest, RowsWrittenBeforeScrollingAreNotWrittenAgain) {
  std::string expected;
  for (int n = 1; n <= 30; ++n) {
    type("? " + std::to_string(n));
    display_.showAll();
    endLine();
    expected += "? " + std::to_string(n) + "\n";
  }
  display_.flush();
  EXPECT_EQ(out_.drain(), expected);
}

TEST_F(PipeDisplayTest, ScrollingKeepsAPartlyWrittenRowWhole) {
  for (int n = 1; n < kScrollHeight; ++n) {
    endLine();
  }
  type("? ");
  display_.showAll();
  type("7");
  endLine();  // scrolls: the entry's row moves up, half of it written
  display_.flush();
  EXPECT_EQ(out_.drain(), std::string(kScrollHeight - 1, '\n') + "? 7\n");
}

TEST_F(PipeDisplayTest, AnEntryIsHeldBackUntilItsEnterEvenWhileInputIsAwaited) {
  type("? ");
  display_.showAll();
  EXPECT_EQ(out_.drain(), "? ");
  key();
  type("12");
  display_.flush();
  display_.showAll();
  EXPECT_EQ(out_.drain(), "");
  key(console::KeyKind::Backspace);
  backspace();
  key();
  type("3");
  display_.showAll();
  EXPECT_EQ(out_.drain(), "");
  enter();
  type("NEXT");
  endLine();
  type("? ");
  display_.showAll();
  EXPECT_EQ(out_.drain(), "13\nNEXT\n? ");
}

TEST_F(PipeDisplayTest, AnEntryOverTwoRowsIsWrittenAsTheScreenShowsItAtItsEnd) {
  type("? ");
  display_.flush();
  key();
  type(std::string(78, '1'));
  // The 79th character of the entry starts the next row ...
  display_.putChar(2, 1, '9');
  display_.moveCursor(2, 2);
  display_.flush();
  display_.showAll();
  EXPECT_EQ(out_.drain(), "? ");
  // ... and Backspace takes it back to the first.
  key(console::KeyKind::Backspace);
  display_.eraseChar(2, 1);
  display_.moveCursor(2, 1);
  key(console::KeyKind::Enter);
  display_.moveCursor(3, 1);
  display_.flush();
  EXPECT_EQ(out_.drain(), std::string(78, '1') + "\n\n");
}

TEST_F(PipeDisplayTest, AHeldEntryMovesUpWithTheScreen) {
  for (int n = 1; n < kScrollHeight; ++n) {
    endLine();
  }
  type("? ");
  display_.showAll();
  key();
  type("45");
  endLine();  // as if the entry ran on to the next row: the screen scrolls
  display_.flush();
  display_.showAll();
  EXPECT_EQ(out_.drain(), std::string(kScrollHeight - 1, '\n') + "? ");
  key(console::KeyKind::Enter);
  display_.flush();
  EXPECT_EQ(out_.drain(), "45\n");
}

TEST_F(PipeDisplayTest, TheEndOfTheRunWritesAHeldEntry) {
  type("? ");
  key();
  type("7");
  display_.flush();
  EXPECT_EQ(out_.drain(), "");
  display_.finish();
  EXPECT_EQ(out_.drain(), "? 7");
}

TEST_F(PipeDisplayTest, AWaitEndedBySignalStartsNoEntry) {
  type("? ");
  key(console::KeyKind::Interrupted);
  display_.showAll();
  EXPECT_EQ(out_.drain(), "? ");
  type("*");
  display_.showAll();
  EXPECT_EQ(out_.drain(), "*");
}

}  // namespace
}  // namespace terminal
