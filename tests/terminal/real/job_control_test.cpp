// The program under the interactive shells a user may have, bash and dash,
// in a tmux pane of 80x25: what is typed after its last answer, a suspend,
// an ending signal right after the window was resized again and again.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "support/case_name.hpp"
#include "terminal/real/dialogue_screen.hpp"
#include "terminal/real/real_terminal_fixture.hpp"

namespace terminal {
namespace {

struct ShellCase {
  const char* name;
  const char* shell;
  // The interactive shell with a prompt of two characters, no start files
  // and no history written.
  const char* command;
};

void PrintTo(const ShellCase& test, std::ostream* out) {
  *out << test.name;
}

const ShellCase kShells[] = {
    {"Bash", "bash", "env PS1='$ ' HISTFILE= bash --norc --noprofile -i"},
    {"Dash", "dash", "env PS1='$ ' ENV= dash -i"},
};

class JobControlTest : public RealTerminalTest, public testing::WithParamInterface<ShellCase> {
 protected:
  void SetUp() override {
    RealTerminalTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    if (std::system(("command -v " + std::string(GetParam().shell) + " >/dev/null 2>&1").c_str()) !=
        0) {
      GTEST_SKIP() << GetParam().shell << " is not installed";
    }
    std::filesystem::create_symlink(RealTerminalTest::program(), dir_ / "callvalue");
    pane_ = std::make_unique<TmuxPane>(
        (dir_ / "tmux").string(), 80, kPaneLines,
        "cd " + shellQuoted(dir_.string()) + " && exec " + GetParam().command);
    expectLine(1, "$");
  }

  // A command line typed at the shell's prompt, and Enter.
  void run(const std::string& command) const { pane_->paste(command + "\r"); }
  // The program as a command that leaves its process id in the file "pid".
  static std::string programCommand() { return "sh -c 'echo $$ > pid; exec ./callvalue'"; }

  // Waits until a line of the pane reads so; its index, or -1.
  long expectShown(const std::string& text) {
    Screen shown;
    long at = -1;
    EXPECT_TRUE(eventually([&] {
      shown = pane_->screen();
      const auto found = std::find(shown.begin(), shown.end(), text);
      at = found == shown.end() ? -1 : found - shown.begin();
      return at >= 0;
    })) << "no line shows \""
        << text << "\"; shown:\n"
        << dump(shown);
    return at;
  }
  // Waits until a line of the pane holds the text; the line's index, or -1.
  long expectShownWithin(const std::string& text) {
    Screen shown;
    long at = -1;
    EXPECT_TRUE(eventually([&] {
      shown = pane_->screen();
      const auto found = std::find_if(shown.begin(), shown.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
      });
      at = found == shown.end() ? -1 : found - shown.begin();
      return at >= 0;
    })) << "no line holds \""
        << text << "\"; shown:\n"
        << dump(shown);
    return at;
  }
};

TEST_P(JobControlTest, WhatIsTypedAfterTheLastAnswerReachesTheShell) {
  run(programCommand());
  expectLine(8, "?");
  Dialogue dialogue;
  dialogue.value(kOneStep);
  dialogue.answer("N");
  // The answers, the last one, and a command for the shell, all in one go.
  pane_->paste(dialogue.typed("\r") + "echo TYPED-$((6 * 7))\r");
  // Behind the shell's prompt: a shell reading lines does not echo what
  // came before it read.
  expectShownWithin("TYPED-42");
}

TEST_P(JobControlTest, SuspendLeavesTheShellsNoticeOnALineOfItsOwn) {
  run(programCommand());
  expectLine(8, "?");
  pane_->type("10");
  expectLine(8, "? 10");
  pane_->key("C-z");
  const long notice = expectShownWithin("Stopped");
  EXPECT_GT(notice, 7) << dump(pane_->screen());
  EXPECT_EQ(pane_->screen().at(7), "? 10") << dump(pane_->screen());
  run("fg");
  expectScreen(firstScreenWith("10"));
  expectCursor("8;5");
  pane_->key("BSpace");
  expectLine(8, "? 1");
  pane_->key("C-c");
  expectLine(9, "*Break*");
}

TEST_P(JobControlTest, AnEndingSignalRightAfterAStormOfResizesLeavesTheShellBelowTheScreen) {
  run(programCommand());
  expectLine(8, "?");
  pane_->type("12");
  expectLine(8, "? 12");
  // Resizes one after the other, the last back to the size of the start,
  // and the signal at once.
  for (int round = 0; round < 6; ++round) {
    for (const auto& [columns, lines] : {std::pair{40, 12}, {30, 25}, {80, 10}, {100, 30}}) {
      pane_->resize(columns, lines);
    }
  }
  pane_->resize(80, kPaneLines);
  ASSERT_EQ(kill(programPid(), SIGTERM), 0);
  run("echo AFTER");
  const long after = expectShown("AFTER");
  // Below the shell's lines nothing of any layout of the program's screen
  // (above them the program's rows as it drew them last, which the terminal
  // may have reflowed for the size it had then).
  const Screen shown = pane_->screen();
  for (auto line = shown.begin() + after + 1; line != shown.end(); ++line) {
    EXPECT_TRUE(line->empty() || *line == "$") << dump(shown);
  }
  // The shell's notice (bash and dash both write one) below the program's
  // rows.
  const long notice = expectShown("Terminated");
  EXPECT_LT(notice, after);
  for (long line = notice + 1; line < after - 1; ++line) {
    EXPECT_EQ(shown.at(static_cast<std::size_t>(line)), "") << dump(shown);
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, JobControlTest, testing::ValuesIn(kShells),
                         testing_support::CaseName());

}  // namespace
}  // namespace terminal
