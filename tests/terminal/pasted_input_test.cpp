// Whole dialogues pasted into a real terminal at once: every entry answers
// its own prompt, none is lost or doubled, also when the paste comes before
// the program has started.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "terminal/dialogue_screen.hpp"
#include "terminal/real_terminal_fixture.hpp"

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
                         [](const testing::TestParamInfo<EnterCase>& info) {
                           return std::string(info.param.name);
                         });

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

}  // namespace
}  // namespace terminal
