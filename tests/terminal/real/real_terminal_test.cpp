// The program on a real terminal: tmux panes of 80x25 and 40x25, typed keys,
// screens read back line by line, and the terminal as it is left behind.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/case_name.hpp"
#include "terminal/real/dialogue_screen.hpp"
#include "terminal/real/real_terminal_fixture.hpp"

namespace terminal {
namespace {

struct FirstScreenCase {
  const char* name;
  int columns;
  Screen lines;
  std::string promptCursor;  // line;column while the first entry is awaited
};

void PrintTo(const FirstScreenCase& test, std::ostream* out) {
  *out << test.name;
}

// Columns: the window's width, the screen after the banner and the first
// prompt, and where the cursor waits. The texts are the program's banner and
// first question; on 40 columns the second banner line fills the line
// exactly, so the move past its last column leaves an empty line behind it.
const FirstScreenCase kFirstScreens[] = {
    {"Columns80",
     80,
     {"THIS PROGRAM CALCULATES AMERICAN CALL", "OPTION VALUES NUMERICALLY VIA A BINOMIAL",
      "APPROXIMATION.", "", "", "ENTER THE NUMBER OF ITERATIONS DESIRED", "EXAMPLE: 150", "?"},
     "8;3"},
    {"Columns40",
     40,
     {"THIS PROGRAM CALCULATES AMERICAN CALL", "OPTION VALUES NUMERICALLY VIA A BINOMIAL", "",
      "APPROXIMATION.", "", "", "ENTER THE NUMBER OF ITERATIONS DESIRED", "EXAMPLE: 150", "?"},
     "9;3"},
};

class FirstScreenTest : public RealTerminalTest,
                        public testing::WithParamInterface<FirstScreenCase> {};

TEST_P(FirstScreenTest, ShowsTheBannerAndPromptThenBreaksOnCtrlC) {
  const FirstScreenCase& test = GetParam();
  start(test.columns);
  expectScreen(test.lines);
  expectCursor(test.promptCursor);
  EXPECT_EQ(pane_->format("#{cursor_flag}"), "1");

  pane_->key("C-c");
  Screen broken = test.lines;
  broken.emplace_back("*Break*");
  expectScreen(broken);
  EXPECT_EQ(endStatus(), "0");
  // The cursor stays on the line below "*Break*".
  expectCursor(std::to_string(broken.size() + 1) + ";1");
  expectTerminalPutBack();
}

INSTANTIATE_TEST_SUITE_P(Windows, FirstScreenTest, testing::ValuesIn(kFirstScreens),
                         testing_support::CaseName());

TEST_F(RealTerminalTest, ValuesAnOptionTypedKeyByKeyAndScrolls) {
  start(80);
  expectLine(8, "?");
  Dialogue dialogue;
  dialogue.value(kOneStep);
  for (const std::string& entry : dialogue.entries()) {
    pane_->type(entry);
    pane_->key("Enter");
  }
  expectScreen(dialogue.screen());
  // The dialogue's 40 lines have scrolled lines 1 to 24; line 25 stays blank.
  answerNoAndExpectTheEnd(dialogue);
  expectCursor("24;1");
  expectTerminalPutBack();
}

TEST_F(RealTerminalTest, EditsEntriesWithTheEditingKeys) {
  start(80);
  expectLine(8, "?");
  // Insert mode puts the 0 between the 1 and the 4; without it, it would
  // replace the 4.
  pane_->type("145");
  for (const char* key : {"Left", "Left", "IC"}) {
    pane_->key(key);
  }
  pane_->type("0");
  pane_->key("Enter");
  expectLine(8, "? 1045");

  pane_->type("1234");
  for (const char* key : {"Left", "Left", "DC", "Enter"}) {
    pane_->key(key);
  }
  expectLine(10, "? 124");

  pane_->type("12345");
  for (const char* key : {"Left", "Left", "Left", "C-End", "Enter"}) {
    pane_->key(key);
  }
  expectLine(12, "? 12");

  pane_->type("123");
  for (const char* key : {"Left", "Left", "End"}) {
    pane_->key(key);
  }
  pane_->type("4");
  pane_->key("Enter");
  expectLine(14, "? 1234");

  // Esc stands alone only when nothing follows it at once.
  pane_->type("123");
  pane_->key("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pane_->type("N");
  pane_->key("Enter");
  expectLine(17, "? N");

  // Home is refused: the entry and the cursor stay.
  pane_->type("1.0");
  pane_->key("Home");
  pane_->type("5");
  pane_->key("Enter");
  expectLine(21, "? 1.05");

  expectLine(24, "?");
  pane_->key("C-c");
  expectLine(22, "?");
  expectLine(23, "*Break*");
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

TEST_F(RealTerminalTest, DrawsTheScreenAgainWhenTheWindowIsResizedAtAPrompt) {
  start(80);
  const Screen first = kFirstScreens[0].lines;
  expectScreen(first);
  // At 30 columns the lines longer than that go on in the next rows.
  resize(30, kPaneLines);
  expectScreen(wrapped(first, 30));
  resize(80, kPaneLines);
  expectScreen(first);
  expectCursor("8;3");

  // At the closing question the screen holds lines longer than 40 columns.
  Dialogue dialogue;
  dialogue.value(kOneStep);
  pane_->paste(dialogue.typed("\r"));
  expectScreen(dialogue.screen());
  resize(40, kPaneLines);
  expectScreen(wrapped(dialogue.screen(), 40));
  resize(80, kPaneLines);
  expectScreen(dialogue.screen());
  expectCursor("24;3");

  answerNoAndExpectTheEnd(dialogue);
  expectTerminalPutBack();
}

TEST_F(RealTerminalTest, DrawsAKeyTypedRightAfterAResizeInItsPlace) {
  start(80);
  const Screen first = kFirstScreens[0].lines;
  expectScreen(first);
  resize(30, kPaneLines);
  expectScreen(wrapped(first, 30));
  // Widened again, the terminal reflows its lines at once, which moves its
  // cursor, and tells the program only a moment later: the key comes first,
  // and lands where the program's redraw for the new width shows it.
  pane_->resize(80, kPaneLines);
  pane_->type("7");
  expectLine(8, "? 7");
  expectCursor("8;4");
  // Until the program has been told, what the window shows may be the
  // terminal's own reflow; once told, the program's redraw holds the key
  // in the same place, and what it writes next is laid out for 80 columns.
  expectTerminalSize(80, kPaneLines);
  expectLine(8, "? 7");
  expectCursor("8;4");
  pane_->key("C-c");
  expectLine(9, "*Break*");
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

TEST_F(RealTerminalTest, TakesCtrlBackslashAsAKeyOfTheEntry) {
  start(80);
  expectLine(8, "?");
  pane_->type("12");
  pane_->key("C-\\");
  // A control character in the entry shows as "?"; the program goes on.
  expectLine(8, "? 12?");
  expectCursor("8;6");
  pane_->key("BSpace");
  pane_->key("Enter");
  expectLine(9, "ENTER THE UNDERLYING STOCK PRICE");
  pane_->key("C-c");
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

class FatalSignalTest : public RealTerminalTest, public testing::WithParamInterface<int> {};

TEST_P(FatalSignalTest, PutsTheTerminalBackAndDiesOfTheSignal) {
  start(80);
  expectLine(8, "?");
  pane_->type("12");
  pane_->key("Left");
  expectCursor("8;4");
  ASSERT_EQ(kill(programPid(), GetParam()), 0);
  EXPECT_EQ(endStatus(), std::to_string(128 + GetParam()));
  // Below the entry, as the program's own end leaves it, whatever the
  // editor's cursor was doing.
  expectCursor("9;1");
  // The screen keeps what the program wrote.
  expectScreen(firstScreenWith("12"));
  expectTerminalPutBack();
}

// Every signal whose default action ends the process, the crashes included.
INSTANTIATE_TEST_SUITE_P(AtAPrompt, FatalSignalTest,
                         testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                         SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE, SIGSEGV,
                                         SIGBUS, SIGFPE, SIGILL, SIGSYS),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

TEST_F(RealTerminalTest, SuspendsWithCtrlZAndRedrawsWhenContinued) {
  start(80);
  expectLine(8, "?");
  pane_->type("15");
  expectLine(8, "? 15");

  pane_->key("C-z");
  expectModePutBack("stopped");
  // The shell's notice comes on a line of its own below the screen.
  expectLine(8, "? 15");
  expectLine(9, "Stopped");
  // Resized while stopped: the program learns the new size only from the
  // terminal itself.
  resize(30, kPaneLines);
  pane_->signal("continue");
  // Continued: the whole screen as the program had it, the shell's line gone.
  expectScreen(wrapped(firstScreenWith("15"), 30));
  resize(80, kPaneLines);
  expectScreen(firstScreenWith("15"));
  expectCursor("8;5");

  // Still in raw mode: the program's editor takes the key, not the terminal.
  pane_->key("BSpace");
  expectLine(8, "? 1");
  Dialogue dialogue;
  dialogue.value(kOneStep);
  dialogue.answer("N");
  dialogue.end();
  // The answers after the "1" typed already.
  pane_->paste(dialogue.typed("\r").substr(dialogue.entries().front().size()));
  expectScreen(dialogue.screen());
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

}  // namespace
}  // namespace terminal
