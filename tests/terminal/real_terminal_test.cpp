// The program on a real terminal: tmux panes of 80x25 and 40x25, typed keys,
// screens read back line by line, and the terminal as it is left behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal/tmux_pane.hpp"

namespace terminal {
namespace {

namespace fs = std::filesystem;
using Screen = std::vector<std::string>;

constexpr int kLines = 25;

// Records the terminal's mode before and after the program, the program's
// process id and how it ended; then keeps the pane open. The shell survives
// Ctrl+C (the program gets the default action back on exec) and its reports
// of a killed program stay off the screen.
constexpr const char* kRunScript = R"(trap : INT
exec 2> "$1/errors"
stty -g > "$1/before"
sh -c 'echo $$ > "$1/pid"; exec "$2"' sh "$1" "$2"
echo $? > "$1/status"
stty -g > "$1/after"
exec sleep 600
)";

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string dump(const Screen& screen) {
  std::string text;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    text += std::to_string(i + 1) + "|" + screen[i] + "\n";
  }
  return text;
}

Screen padded(Screen screen) {
  screen.resize(kLines);
  return screen;
}

class RealTerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) {
      GTEST_SKIP() << "tmux is not installed; the real-terminal tests need it (apt-get install "
                      "tmux)";
    }
    const char* binary = std::getenv("CALLVALUE_BINARY");
    if (binary == nullptr || *binary == '\0') {
      GTEST_SKIP() << "CALLVALUE_BINARY is not set; run these tests through ctest";
    }
    binary_ = binary;
    std::string pattern = (fs::temp_directory_path() / "callvalue-terminal-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ / "run.sh") << kRunScript;
  }

  void TearDown() override {
    pane_.reset();
    if (!dir_.empty()) {
      fs::remove_all(dir_);
    }
  }

  void start(int columns) {
    pane_ = std::make_unique<TmuxPane>((dir_ / "tmux").string(), columns, kLines,
                                       "sh " + shellQuoted((dir_ / "run.sh").string()) + " " +
                                           shellQuoted(dir_.string()) + " " + shellQuoted(binary_));
  }

  // Waits until the pane shows exactly these lines (the rest blank).
  void expectScreen(const Screen& expected) {
    Screen shown;
    EXPECT_TRUE(eventually([&] {
      shown = padded(pane_->screen());
      return shown == padded(expected);
    })) << "expected:\n"
        << dump(padded(expected)) << "shown:\n"
        << dump(shown);
  }

  // Waits until the line (counted from 1) reads so.
  void expectLine(int line, const std::string& text) {
    std::string shown;
    EXPECT_TRUE(eventually([&] {
      shown = padded(pane_->screen())[static_cast<std::size_t>(line - 1)];
      return shown == text;
    })) << "line "
        << line << " shows \"" << shown << "\", expected \"" << text << "\"";
  }

  // Column and line of the cursor, counted from 1.
  [[nodiscard]] std::string cursor() const {
    const std::string position = pane_->format("#{cursor_x} #{cursor_y}");
    std::istringstream in(position);
    int x = 0;
    int y = 0;
    in >> x >> y;
    return std::to_string(y + 1) + ";" + std::to_string(x + 1);
  }

  // Waits until a file of the run has its line; returns it.
  std::string written(const std::string& name) {
    std::string text;
    EXPECT_TRUE(eventually([&] {
      text = readFile(dir_ / name);
      return !text.empty() && text.back() == '\n';
    })) << "nothing written to "
        << name;
    return text;
  }

  // Waits for the program to end; its status as sh reports it.
  std::string endStatus() {
    written("after");
    const std::string status = written("status");
    return status.substr(0, status.find('\n'));
  }

  pid_t programPid() { return static_cast<pid_t>(std::stol(written("pid"))); }

  // After the end: the mode as before the run, the cursor shown.
  void expectTerminalPutBack() {
    EXPECT_EQ(readFile(dir_ / "after"), readFile(dir_ / "before"));
    EXPECT_EQ(pane_->format("#{cursor_flag}"), "1");
  }

  std::string binary_;
  fs::path dir_;
  std::unique_ptr<TmuxPane> pane_;
};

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
  EXPECT_EQ(cursor(), test.promptCursor);
  EXPECT_EQ(pane_->format("#{cursor_flag}"), "1");

  pane_->key("C-c");
  Screen broken = test.lines;
  broken.emplace_back("*Break*");
  expectScreen(broken);
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
  // The cursor stays on the line below "*Break*".
  EXPECT_EQ(cursor(), std::to_string(broken.size() + 1) + ";1");
}

INSTANTIATE_TEST_SUITE_P(Windows, FirstScreenTest, testing::ValuesIn(kFirstScreens),
                         [](const testing::TestParamInfo<FirstScreenCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(RealTerminalTest, ValuesAnOptionTypedKeyByKeyAndScrolls) {
  start(80);
  expectLine(8, "?");
  for (const char* entry : {"1", "100", "100", "365", "N", "1.05", "N", ".2", "0"}) {
    pane_->type(entry);
    pane_->key("Enter");
  }
  expectLine(24, "?");
  pane_->type("N");
  pane_->key("Enter");
  // The dialogue's 40 lines have scrolled lines 1 to 24; line 25 stays blank.
  expectScreen({"? N",
                "ENTER ONE PLUS THE INTEREST RATE ON THE U.S. TBILL",
                "WITH CLOSEST MATURITY DATE TO THE OPTION'S",
                "EXPIRATION DATE. EXAMPLE: 1.05",
                "? 1.05",
                "DO YOU WISH TO HAVE THE STANDARD DEVIATION OF",
                "THE UNDERLYING STOCK CALCULATED? (TYPE Y OR N)",
                "? N",
                "ENTER THE STANDARD DEVIATION. EXAMPLE: .20",
                "? .2",
                "ENTER THE DIVIDEND YIELD AS A PERCENT.",
                "NOTE: IF NO MORE DIVIDENDS ARE TO BE PAID",
                "ON THIS OPTION BEFORE EXPIRATION ENTER",
                "ZERO. EXAMPLE: .0125 OR 0.",
                "? 0",
                "THE VALUE OF THE AMERICAN CALL OPTION IS",
                "  12.11",
                "THE CALL OPTION DELTA IS",
                "   0.550",
                "WOULD YOU LIKE TO VALUE ANOTHER",
                "CALL OPTION? (ENTER Y OR N).",
                "? N",
                "",
                ""});
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
  EXPECT_EQ(cursor(), "24;1");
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

TEST_F(RealTerminalTest, DrawsTheScreenAgainWhenTheWindowIsResized) {
  start(80);
  const Screen first = kFirstScreens[0].lines;
  expectScreen(first);
  // At 30 columns the lines are cut, not wrapped as the terminal would wrap
  // them by itself.
  pane_->resize(30, kLines);
  Screen narrow;
  for (const std::string& line : first) {
    const std::string cut = line.substr(0, 30);
    narrow.push_back(cut.substr(0, cut.find_last_not_of(' ') + 1));
  }
  expectScreen(narrow);
  pane_->resize(80, kLines);
  expectScreen(first);
  EXPECT_EQ(cursor(), "8;3");
  pane_->key("C-c");
  EXPECT_EQ(endStatus(), "0");
  expectTerminalPutBack();
}

class FatalSignalTest : public RealTerminalTest, public testing::WithParamInterface<int> {};

TEST_P(FatalSignalTest, PutsTheTerminalBackAndDiesOfTheSignal) {
  start(80);
  expectLine(8, "?");
  pane_->type("12");
  expectLine(8, "? 12");
  ASSERT_EQ(kill(programPid(), GetParam()), 0);
  EXPECT_EQ(endStatus(), std::to_string(128 + GetParam()));
  expectTerminalPutBack();
  EXPECT_EQ(cursor(), "8;5");
  // The screen keeps what the program wrote.
  expectLine(1, "THIS PROGRAM CALCULATES AMERICAN CALL");
}

INSTANTIATE_TEST_SUITE_P(AtAPrompt, FatalSignalTest, testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// Job control needs an interactive shell in the pane.
TEST_F(RealTerminalTest, SuspendsWithCtrlZAndRedrawsWhenContinued) {
  pane_ = std::make_unique<TmuxPane>((dir_ / "tmux").string(), 80, kLines,
                                     "exec bash --norc --noprofile -i");
  const std::string dir = shellQuoted(dir_.string());
  pane_->type("stty -g > " + dir + "/before; " + shellQuoted(binary_) + "; stty -g > " + dir +
              "/after\n");
  expectLine(8, "?");
  pane_->type("7");
  expectLine(8, "? 7");

  pane_->key("C-z");
  EXPECT_TRUE(eventually([&] {
    return dump(pane_->screen()).find("Stopped") != std::string::npos;
  })) << dump(pane_->screen());
  pane_->type("stty -g > " + dir + "/stopped; fg\n");
  // Continued: the whole screen as the program had it, the shell's lines gone.
  expectScreen({"THIS PROGRAM CALCULATES AMERICAN CALL", "OPTION VALUES NUMERICALLY VIA A BINOMIAL",
                "APPROXIMATION.", "", "", "ENTER THE NUMBER OF ITERATIONS DESIRED", "EXAMPLE: 150",
                "? 7"});
  EXPECT_EQ(cursor(), "8;4");
  EXPECT_EQ(written("stopped"), readFile(dir_ / "before"));

  // Still in raw mode: the entry goes on key by key.
  pane_->type("5");
  expectLine(8, "? 75");
  pane_->key("C-c");
  EXPECT_EQ(written("after"), readFile(dir_ / "before"));
}

}  // namespace
}  // namespace terminal
