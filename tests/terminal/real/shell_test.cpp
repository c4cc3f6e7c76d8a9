// The program under an interactive shell: started in the background,
// suspended and sent to the background, brought back with fg, killed with
// the shell's notice behind it. The shell is bash, as a user would have it,
// in a tmux pane of 80x25.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "terminal/real/dialogue_screen.hpp"
#include "terminal/real/real_terminal_fixture.hpp"

namespace terminal {
namespace {

// The program's first screen at 80 columns with this entry behind the prompt.
Screen firstScreenWith(const std::string& entry) {
  Screen lines = Dialogue().screen();
  lines.resize(5);
  lines.insert(lines.end(), {"ENTER THE NUMBER OF ITERATIONS DESIRED", "EXAMPLE: 150",
                             entry.empty() ? "?" : "? " + entry});
  return lines;
}

class ShellTest : public RealTerminalTest {
 protected:
  void SetUp() override {
    RealTerminalTest::SetUp();
    if (IsSkipped()) {
      return;
    }
    std::filesystem::create_symlink(binary_, dir_ / "callvalue");
    // In the run's folder, so the command lines are short; no start files,
    // no history written, a prompt of two characters.
    pane_ = std::make_unique<TmuxPane>(
        (dir_ / "tmux").string(), 80, kPaneLines,
        "cd " + shellQuoted(dir_.string()) +
            " && exec env PS1='$ ' HISTFILE= bash --norc --noprofile -i");
    expectLine(1, "$");
  }

  // Waits until some line of the pane reads so.
  void expectShown(const std::string& text) {
    EXPECT_TRUE(eventually([&] {
      const Screen shown = pane_->screen();
      return std::find(shown.begin(), shown.end(), text) != shown.end();
    })) << "no line shows \""
        << text << "\"; shown:\n"
        << dump(pane_->screen());
  }

  // A command line typed at the shell's prompt, and Enter.
  void run(const std::string& command) const { pane_->paste(command + "\r"); }

  // The program as a command that leaves its process id in the file "pid".
  static std::string program() { return "sh -c 'echo $$ > pid; exec ./callvalue'"; }

  // Waits until the program is stopped (by the terminal, by Ctrl+Z).
  void expectStopped() {
    const std::string stat = "/proc/" + std::to_string(programPid()) + "/stat";
    char state = '?';
    EXPECT_TRUE(eventually([&] {
      std::ifstream in(stat);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::size_t close = text.rfind(')');
      state = close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
      return state == 'T';
    })) << "the program's state is "
        << state;
  }

  // The mode the shell gives its commands, now, recorded in the file.
  void recordMode(const std::string& name) const { run("stty -g > " + name); }
};

TEST_F(ShellTest, StartedInTheBackgroundWaitsForTheForeground) {
  recordMode("before");
  run(program() + " &");
  // The terminal stops the program before it changes anything.
  expectStopped();
  recordMode("during");
  EXPECT_EQ(written("during"), written("before"));
  // The shell's foreground command has the terminal as it was: it echoes.
  run("cat");
  pane_->type("echoed");
  expectShown("echoed");
  pane_->key("C-c");
  // Nothing of the program shows until it is in the foreground, and then
  // it draws its screen at once.
  EXPECT_EQ(pane_->screen().front(), "$ stty -g > before");
  run("fg");
  expectScreen(firstScreenWith(""));
  expectCursor("8;3");
  pane_->type("5");
  expectLine(8, "? 5");
  pane_->key("C-c");
  expectLine(9, "*Break*");
  recordMode("after");
  EXPECT_EQ(written("after"), written("before"));
}

TEST_F(ShellTest, SuspendedAndSentToTheBackgroundLeavesTheShellAlone) {
  run(program());
  expectLine(8, "?");
  pane_->type("12");
  expectLine(8, "? 12");
  pane_->key("C-z");
  expectStopped();
  run("bg");
  expectShown("$ bg");
  // Continued in the background, the program stops again as soon as it
  // would touch the terminal, having drawn nothing over the shell.
  expectStopped();
  const Screen shown = pane_->screen();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "$ bg"), shown.end()) << dump(shown);
  EXPECT_EQ(shown.at(7), "? 12") << dump(shown);

  // Brought back, it draws its screen at once, without waiting for a key.
  run("fg");
  expectScreen(firstScreenWith("12"));
  expectCursor("8;5");
  pane_->key("BSpace");
  expectLine(8, "? 1");
  pane_->key("C-c");
  expectLine(9, "*Break*");
}

TEST_F(ShellTest, LeavesTheShellsNoticeOfAnEndingSignalBelowTheScreen) {
  run(program());
  expectLine(8, "?");
  // An entry over two lines, the cursor back on the first.
  const std::string entry(100, '1');
  pane_->paste(entry);
  for (int left = 0; left < 30; ++left) {
    pane_->key("Left");
  }
  expectCursor("8;73");
  ASSERT_EQ(kill(programPid(), SIGTERM), 0);
  expectLine(10, "Terminated");
  Screen lines = firstScreenWith(entry.substr(0, 78));
  lines.insert(lines.end(), {entry.substr(78), "Terminated", "$"});
  expectScreen(lines);
}

}  // namespace
}  // namespace terminal
