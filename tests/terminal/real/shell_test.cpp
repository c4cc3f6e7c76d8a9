// The program under an interactive shell: started in the background,
// suspended and sent to the background, brought back with fg, killed with
// the shell's notice behind it. The shell is bash, as a user would have it,
// in a tmux pane of 80x25.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "support/case_name.hpp"
#include "terminal/real/dialogue_screen.hpp"
#include "terminal/real/real_terminal_fixture.hpp"

namespace terminal {
namespace {

class ShellTest : public RealTerminalTest {
 protected:
  void SetUp() override {
    RealTerminalTest::SetUp();
    if (!ready()) {
      return;
    }
    if (std::system("command -v bash >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "bash is not installed; these tests need an interactive shell";
    }
    std::filesystem::create_symlink(program(), dir_ / "callvalue");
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
  static std::string programCommand() { return "sh -c 'echo $$ > pid; exec ./callvalue'"; }

  // Waits until the program is stopped (by the terminal, by Ctrl+Z) after
  // it has run since it was last seen stopped; returns how often it had
  // given up the processor by then, which a stop counts up.
  long expectStopped(long switchesWhenLastStopped = -1) {
    const std::string status = "/proc/" + std::to_string(programPid()) + "/status";
    std::string state;
    long switches = -1;
    EXPECT_TRUE(eventually([&] {
      std::ifstream in(status);
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("State:", 0) == 0) {
          state = line.substr(line.find_first_not_of(" \t", 6));
        } else if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
          switches = std::stol(line.substr(24));
        }
      }
      return state.rfind('T', 0) == 0 && switches > switchesWhenLastStopped;
    })) << "the program's state is "
        << state;
    return switches;
  }

  // The mode the shell gives its commands, now, recorded in the file.
  void recordMode(const std::string& name) const { run("stty -g > " + name); }
};

TEST_F(ShellTest, StartedInTheBackgroundWaitsForTheForeground) {
  recordMode("before");
  run(programCommand() + " &");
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

struct StopCase {
  const char* name;
  bool byKey;
};

void PrintTo(const StopCase& test, std::ostream* out) {
  *out << test.name;
}

// Columns: the case's name, and whether the stop is Ctrl+Z (SIGTSTP, which
// the program sees) or else SIGSTOP (which it cannot see).
const StopCase kStops[] = {
    {"CtrlZ", true},
    {"SigStop", false},
};

class SuspendTest : public ShellTest, public testing::WithParamInterface<StopCase> {};

TEST_P(SuspendTest, SentToTheBackgroundLeavesTheShellAlone) {
  run(programCommand());
  expectLine(8, "?");
  pane_->type("12");
  expectLine(8, "? 12");
  if (GetParam().byKey) {
    pane_->key("C-z");
  } else {
    ASSERT_EQ(kill(programPid(), SIGSTOP), 0);
  }
  const long switches = expectStopped();
  run("bg");
  // Continued in the background, the program stops again as soon as it
  // would touch the terminal, having drawn nothing over the shell.
  expectStopped(switches);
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

INSTANTIATE_TEST_SUITE_P(Stops, SuspendTest, testing::ValuesIn(kStops),
                         testing_support::CaseName());

TEST_F(ShellTest, LeavesTheShellsNoticeOfAnEndingSignalBelowTheScreen) {
  run(programCommand());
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

struct LeftBehindCase {
  const char* name;
  // What a command run while the program is stopped leaves on the terminal.
  const char* printed;
};

void PrintTo(const LeftBehindCase& test, std::ostream* out) {
  *out << test.name;
}

// Columns: the case's name and the printf format of what is left behind: a
// scrolling region of lines 3 to 8, a hidden cursor.
const LeftBehindCase kLeftBehind[] = {
    {"ScrollingRegion", "\\033[3;8r"},
    {"HiddenCursor", "\\033[?25l"},
};

class LeftBehindTest : public ShellTest, public testing::WithParamInterface<LeftBehindCase> {};

TEST_P(LeftBehindTest, BroughtBackTheProgramDrawsAsIfNothingHadBeenLeft) {
  run(programCommand());
  expectLine(8, "?");
  pane_->key("C-z");
  expectStopped();
  run(std::string("printf '") + GetParam().printed + "'");
  run("fg");
  expectScreen(firstScreenWith(""));
  // A whole valuation, its line ends scrolling the screen.
  Dialogue dialogue;
  dialogue.value(kOneStep);
  pane_->paste(dialogue.typed("\r"));
  expectScreen(dialogue.screen());
  EXPECT_EQ(pane_->format("#{cursor_flag}"), "1");
}

INSTANTIATE_TEST_SUITE_P(LeftBehind, LeftBehindTest, testing::ValuesIn(kLeftBehind),
                         testing_support::CaseName());

TEST_F(ShellTest, KilledWhileStoppedWritesNothingOverTheShellsLines) {
  run(programCommand());
  expectLine(8, "?");
  pane_->key("C-z");
  expectStopped();
  run("kill %1");
  run("echo AFTER");
  expectShown("AFTER");
  // The shell's lines follow one another: nothing moved its cursor back up
  // into the program's screen.
  const Screen shown = pane_->screen();
  const auto kill = std::find(shown.begin(), shown.end(), "$ kill %1");
  const auto after = std::find(shown.begin(), shown.end(), "$ echo AFTER");
  ASSERT_NE(kill, shown.end()) << dump(shown);
  ASSERT_NE(after, shown.end()) << dump(shown);
  EXPECT_LT(kill, after) << dump(shown);
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "AFTER"), after + 1) << dump(shown);
  for (auto line = shown.begin(); line != kill; ++line) {
    EXPECT_EQ(line->find("Terminated"), std::string::npos) << dump(shown);
  }
}

}  // namespace
}  // namespace terminal
