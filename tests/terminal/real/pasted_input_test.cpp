// Whole dialogues pasted into a real terminal at once: every entry answers
// its own prompt, none is lost or doubled, also while the window changes
// size and when the paste comes before the program has started.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ostream>
#include <string>

#include "support/case_name.hpp"
#include "terminal/real/dialogue_screen.hpp"
#include "terminal/real/real_terminal_fixture.hpp"

namespace terminal {
namespace {

// One valuation and the closing "N".
Dialogue oneValuation() {
  Dialogue dialogue;
  dialogue.value(kOneStep);
  dialogue.answer("N");
  dialogue.end();
  return dialogue;
}

struct EnterCase {
  const char* name;
  std::string enter;
};

void PrintTo(const EnterCase& test, std::ostream* out) {
  *out << test.name;
}

// Columns: the case's name and the bytes that end each pasted line: a
// terminal's Enter, a text copied from a Unix file, and one from a DOS file
// (its CR LF is one Enter, else an empty entry would follow each line).
const EnterCase kEnters[] = {
    {"CarriageReturns", "\r"},
    {"LineFeeds", "\n"},
    {"CarriageReturnLineFeeds", "\r\n"},
};

class PastedValuationTest : public RealTerminalTest,
                            public testing::WithParamInterface<EnterCase> {};

TEST_P(PastedValuationTest, AnswersEachPromptInTurn) {
  start(80);
  expectLine(8, "?");
  const Dialogue dialogue = oneValuation();
  pane_->paste(dialogue.typed(GetParam().enter));
  expectScreen(dialogue.screen());
  EXPECT_EQ(endStatus(), "0");
  expectCursor("24;1");
  expectTerminalPutBack();
}

INSTANTIATE_TEST_SUITE_P(LineEnds, PastedValuationTest, testing::ValuesIn(kEnters),
                         testing_support::CaseName());

TEST_F(RealTerminalTest, KeepsWhatWasPastedBeforeItStarted) {
  startWhenSignalled(80);
  const Dialogue dialogue = oneValuation();
  pane_->paste(dialogue.typed("\r"));
  // The terminal, not yet in the program's hands, echoes each line.
  expectLine(static_cast<int>(dialogue.entries().size()), "N");
  pane_->signal("start");
  expectScreen(dialogue.screen());
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

struct WindowSize {
  int columns;
  int lines;
};

// Narrower than 80 columns, and shorter than the 24 lines that scroll; the
// last is the size at the start.
constexpr std::array<WindowSize, 5> kSizes{
    {{40, kPaneLines}, {80, 20}, {30, kPaneLines}, {100, 30}, {80, kPaneLines}}};

TEST_F(RealTerminalTest, GoesOnThroughManyPastedValuationsWhileTheWindowIsResized) {
  start(80);
  expectLine(8, "?");
  // More than the 4096 bytes the terminal holds for the program at a time,
  // so mid-way the program goes back to the terminal for the rest and draws
  // the screen again there, at whatever size the window has then (on 20
  // lines it draws it all again at every line end). Only the last valuation
  // has one step, so its closing question shows once.
  Dialogue dialogue;
  for (int round = 0; round < 53; ++round) {
    for (const Valuation& valuation : {kHundredFiftySteps, kTwoSteps, kTwoAndAHalfSteps}) {
      dialogue.value(valuation);
      dialogue.answer("Y");
    }
  }
  dialogue.value(kOneStep);
  pane_->paste(dialogue.typed("\r"));
  // Resized over and over until the program, through with the paste, shows
  // the closing question at the size of the start.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    for (const WindowSize size : kSizes) {
      pane_->resize(size.columns, size.lines);
    }
  } while (!shows(dialogue.screen()) && std::chrono::steady_clock::now() < deadline);
  // The last answer ends the program: it must have been told of the size
  // first, or what it writes last is laid out for an earlier one.
  expectTerminalSize(80, kPaneLines);
  expectScreen(dialogue.screen());

  answerNoAndExpectTheEnd(dialogue);
  expectTerminalPutBack();
}

}  // namespace
}  // namespace terminal
