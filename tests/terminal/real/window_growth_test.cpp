// Windows that grow, shrink and grow again under the program, in tmux
// panes: the window and the terminal's history, read top to bottom, must be
// what a fresh run at the final size leaves, whatever the terminal pulled
// back from its history as the window grew.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.hpp"
#include "terminal/real/dialogue_screen.hpp"
#include "terminal/real/real_terminal_fixture.hpp"

namespace terminal {
namespace {

// The answers to the first four questions, up to the rate's.
const std::string kFourAnswers = "1\r100\r100\r365\r";

Screen withoutTrailingBlankLines(Screen lines) {
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

class WindowGrowthTest : public RealTerminalTest {
 protected:
  // The program in a pane of its own, after what the shell command before
  // wrote; the answers pasted once it asks the first question.
  std::unique_ptr<TmuxPane> run(const std::string& name, int columns, int lines,
                                const std::string& before, const std::string& answers) {
    auto pane = std::make_unique<TmuxPane>((dir_ / name).string(), columns, lines,
                                           before + shellQuoted(program()) + "; exec sleep 600");
    EXPECT_TRUE(eventually([&] {
      const Screen shown = withoutTrailingBlankLines(pane->screen());
      return !shown.empty() && shown.back() == "?";
    })) << dump(pane->screen());
    pane->paste(answers);
    return pane;
  }

  // Waits until the pane under test shows what a fresh run at its size
  // shows, in its window and, unless told otherwise, its history.
  void expectAsAFreshRun(const TmuxPane& fresh, bool history = true) {
    Screen shown;
    Screen expected;
    EXPECT_TRUE(eventually([&] {
      shown = pane_->screen();
      expected = fresh.screen();
      return shown == expected;
    })) << "expected:\n"
        << dump(expected) << "shown:\n"
        << dump(shown);
    if (!history) {
      return;
    }
    EXPECT_TRUE(eventually([&] {
      shown = withoutTrailingBlankLines(pane_->historyAndScreen());
      expected = withoutTrailingBlankLines(fresh.historyAndScreen());
      return shown == expected;
    })) << "history and window expected:\n"
        << dump(expected) << "shown:\n"
        << dump(shown);
  }
};

struct GrowthCase {
  const char* name;
  int columns;
  int lines;
  // What a shell wrote before the program started.
  const char* before;
  // Whether the history is the fresh run's too: not when the first screen
  // takes more rows than the window has at the start (its top rows never
  // reach the terminal).
  bool history;
};

void PrintTo(const GrowthCase& test, std::ostream* out) {
  *out << test.name;
}

// Columns: the case's name, the window's size at the start (it grows to 25
// lines), and a command run before the program: with lines above it, the
// terminal pulls some back that are not the program's.
const GrowthCase kGrowths[] = {
    {"From80x10", 80, 10, "", true},
    {"From80x20", 80, 20, "", true},
    {"From40x10", 40, 10, "", true},
    {"From30x12", 30, 12, "", true},
    {"From20x8", 20, 8, "", true},
    {"From5x5", 5, 5, "", true},
    {"From80x10BelowLines", 80, 10, "seq 40; ", true},
    {"From40x10BelowLines", 40, 10, "seq 40; ", true},
};

class GrownWindowTest : public WindowGrowthTest, public testing::WithParamInterface<GrowthCase> {};

TEST_P(GrownWindowTest, ShowsWhatAFreshRunAtTheNewSizeShows) {
  const GrowthCase& test = GetParam();
  pane_ = run("tmux", test.columns, test.lines, test.before, kFourAnswers);
  const auto fresh = run("fresh", test.columns, kPaneLines, test.before, kFourAnswers);
  // Waits for the short window's last answer before it grows.
  EXPECT_TRUE(eventually([&] {
    const Screen shown = withoutTrailingBlankLines(pane_->screen());
    const Screen expected = withoutTrailingBlankLines(fresh->screen());
    return !shown.empty() && !expected.empty() && shown.back() == expected.back() &&
           shown.size() > 1 && expected.size() > 1 &&
           shown[shown.size() - 2] == expected[expected.size() - 2];
  }));
  resize(test.columns, kPaneLines);
  expectAsAFreshRun(*fresh, test.history);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GrownWindowTest, testing::ValuesIn(kGrowths),
                         testing_support::CaseName());

// Two valuations at 80x25, the first scrolled off into the history.
std::string twoValuations() {
  Dialogue dialogue;
  dialogue.value(kOneStep);
  dialogue.answer("Y");
  dialogue.value(kTwoSteps);
  return dialogue.typed("\r");
}

TEST_F(WindowGrowthTest, ShrunkAndGrownBackShowsTheWholeScreenAgain) {
  pane_ = run("tmux", 80, kPaneLines, "", twoValuations());
  const auto fresh = run("fresh", 80, kPaneLines, "", twoValuations());
  expectAsAFreshRun(*fresh);
  // Grown back once the short window is drawn: tmux pulls back from its
  // history more rows than the screen has above the window.
  resize(80, 10);
  expectLine(10, "?");
  expectCursor("10;3");
  resize(80, kPaneLines);
  // The history is not checked: here tmux 3.3a answers the question where
  // its cursor is, asked after the shrink, as if the window still had 25
  // rows, so the grown window's answer comes too late to tell, and a row it
  // pulled back from its history is drawn over.
  expectAsAFreshRun(*fresh, false);
}

TEST_F(WindowGrowthTest, AStormOfResizesAtAPromptEndsWithTheWholeScreen) {
  pane_ = run("tmux", 80, kPaneLines, "", twoValuations());
  const auto fresh = run("fresh", 80, kPaneLines, "", twoValuations());
  expectAsAFreshRun(*fresh);
  for (int round = 0; round < 10; ++round) {
    for (const int lines : {10, 25, 17}) {
      pane_->resize(80, lines);
    }
  }
  resize(80, kPaneLines);
  // The history is not checked, as above.
  expectAsAFreshRun(*fresh, false);
}

TEST_F(WindowGrowthTest, NarrowedAndWidenedBackTheHistoryKeepsEveryLineOnce) {
  pane_ = run("tmux", 80, kPaneLines, "", "");
  const auto fresh = run("fresh", 80, kPaneLines, "", "");
  resize(40, kPaneLines);
  expectLine(2, "OPTION VALUES NUMERICALLY VIA A BINOMIAL");
  resize(80, kPaneLines);
  expectAsAFreshRun(*fresh);
}

}  // namespace
}  // namespace terminal
