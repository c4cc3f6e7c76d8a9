/*
 * Runs the program under a small shell script in a tmux pane and checks it from outside. SetUp
 * puts the script in a fresh temporary folder, a start method opens the pane on it, and the script
 * leaves the terminal modes, process id and exit status there as files. Script and test run at
 * their own pace, so most checks poll through eventually, keeping the last value seen for the
 * failure message. The script pauses at named tmux signals, which lets a test inspect the screen
 * before the script draws over it.
 */
#include "terminal/real/real_terminal_fixture.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace terminal {
namespace {

namespace fs = std::filesystem;

// $1 the run's folder, $2 the program, $3 (if given) wait for "start".
// Job control gives the program a process group of its own, so Ctrl+C and
// Ctrl+Z reach it alone, and the shell sees it stop. Unlike an interactive
// shell, this one never sets the terminal's mode itself, so what it records
// is what the program left. Its error reports stay off the screen; the line
// it writes while the program is stopped stands for a shell's notice.
constexpr const char* kRunScript = R"(set -m
# A quit leaves no core file behind.
ulimit -c 0
exec 2> "$1/errors"
stty -g > "$1/before"
if [ -n "$3" ]; then tmux -S "$1/tmux" wait-for start; fi
sh -c 'echo $$ > "$1/pid"; exec "$2"' sh "$1" "$2"
status=$?
# 128 + SIGTSTP: stopped.
if [ $status -eq 148 ]; then
  stty -g > "$1/stopped"
  echo "Stopped"
  tmux -S "$1/tmux" wait-for continue
  fg > /dev/null
  status=$?
fi
echo $status > "$1/status"
stty -g > "$1/after"
tmux -S "$1/tmux" wait-for numbers
seq 40
exec sleep 600
)";

// A file that does not exist yet reads as an empty string, which written() takes as "not there
// yet".
std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes screens comparable whatever number of lines they came with: short ones gain blank lines,
// and lines past the 25th are dropped.
Screen padded(Screen screen) {
  screen.resize(kPaneLines);
  return screen;
}

}  // namespace

void RealTerminalTest::SetUp() {
  if (!TmuxPane::available()) {
    GTEST_SKIP() << "tmux is not installed; the real-terminal tests need it (apt-get install "
                    "tmux)";
  }
  ProgramTest::SetUp();
  if (!ready()) {
    return;
  }
  std::string pattern = (fs::temp_directory_path() / "callvalue-terminal-XXXXXX").string();
  // mkdtemp fills in the X's within the string itself. dir_ is set only after it succeeds, so
  // TearDown removes nothing but a folder made here.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  std::ofstream(dir_ / "run.sh") << kRunScript;
}

void RealTerminalTest::TearDown() {
  // The pane goes first, because its socket and the files its script writes lie in the folder
  // removed next.
  pane_.reset();
  if (!dir_.empty()) {
    fs::remove_all(dir_);
  }
}

void RealTerminalTest::start(int columns) {
  startScript(columns, "");
}

void RealTerminalTest::startWhenSignalled(int columns) {
  startScript(columns, "gate");
}

void RealTerminalTest::startScript(int columns, const std::string& gate) {
  std::string command = "sh " + shellQuoted((dir_ / "run.sh").string()) + " " +
                        shellQuoted(dir_.string()) + " " + shellQuoted(program());
  // The script only tests whether its third argument is empty; the word passed has no meaning of
  // its own.
  if (!gate.empty()) {
    command += " " + gate;
  }
  pane_ = std::make_unique<TmuxPane>((dir_ / "tmux").string(), columns, kPaneLines, command);
}

void RealTerminalTest::resize(int columns, int lines) {
  pane_->resize(columns, lines);
  expectTerminalSize(columns, lines);
}

void RealTerminalTest::expectTerminalSize(int columns, int lines) {
  const std::string device = pane_->format("#{pane_tty}");
  winsize size{};
  EXPECT_TRUE(eventually([&] {
    // Opened without becoming anybody's controlling terminal.
    const int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A failed open counts as "not yet" and is tried again until the wait runs out.
    if (fd < 0) {
      return false;
    }
    const bool known = ioctl(fd, TIOCGWINSZ, &size) == 0;
    close(fd);
    return known && size.ws_col == columns && size.ws_row == lines;
  })) << device
      << " is " << size.ws_col << "x" << size.ws_row << ", expected " << columns << "x" << lines;
}

bool RealTerminalTest::shows(const Screen& expected) const {
  return padded(pane_->screen()) == padded(expected);
}

void RealTerminalTest::expectScreen(const Screen& expected) {
  Screen shown;
  EXPECT_TRUE(eventually([&] {
    shown = padded(pane_->screen());
    return shown == padded(expected);
  })) << "expected:\n"
      << dump(padded(expected)) << "shown:\n"
      << dump(shown);
}

void RealTerminalTest::expectLine(int line, const std::string& text) {
  std::string shown;
  EXPECT_TRUE(eventually([&] {
    // Padding makes every line from 1 to 25 a valid index, even when the pane returned fewer.
    shown = padded(pane_->screen())[static_cast<std::size_t>(line - 1)];
    return shown == text;
  })) << "line "
      << line << " shows \"" << shown << "\", expected \"" << text << "\"";
}

void RealTerminalTest::expectCursor(const std::string& position) {
  std::string shown;
  EXPECT_TRUE(eventually([&] {
    // tmux counts from 0 and gives the column first: "2 7" becomes "8;3".
    std::istringstream in(pane_->format("#{cursor_x} #{cursor_y}"));
    int x = 0;
    int y = 0;
    in >> x >> y;
    shown = std::to_string(y + 1) + ";" + std::to_string(x + 1);
    return shown == position;
  })) << "the cursor stands at "
      << shown << ", expected " << position;
}

void RealTerminalTest::expectFormat(const std::string& format, const std::string& expected) {
  std::string shown;
  // The pane may not have read the program's last bytes yet.
  EXPECT_TRUE(eventually([&] {
    shown = pane_->format(format);
    return shown == expected;
  })) << format
      << " is \"" << shown << "\", expected \"" << expected << "\"";
}

std::string RealTerminalTest::written(const std::string& name) {
  std::string text;
  EXPECT_TRUE(eventually([&] {
    text = readFile(dir_ / name);
    // The shell creates the file empty before the command writes to it, so only the final newline
    // shows that the line is complete.
    return !text.empty() && text.back() == '\n';
  })) << "nothing written to "
      << name;
  return text;
}

std::string RealTerminalTest::endStatus() {
  // The script writes "after" behind "status", so the final mode is on record too once this
  // returns. For a program killed by SIGTERM the result is "143", 128 + 15.
  written("after");
  const std::string status = written("status");
  return status.substr(0, status.find('\n'));
}

void RealTerminalTest::answerNoAndExpectTheEnd(Dialogue& dialogue) {
  pane_->type("N");
  pane_->key("Enter");
  dialogue.answer("N");
  dialogue.end();
  expectScreen(dialogue.screen());
  EXPECT_EQ(endStatus(), "0");
}

// The inner sh writes its own id and then becomes the program by exec, which keeps the id. The
// file can appear just before that exec, so wait for the program's output before signalling it.
pid_t RealTerminalTest::programPid() {
  return static_cast<pid_t>(std::stol(written("pid")));
}

void RealTerminalTest::expectModePutBack(const std::string& modeFile) {
  // "before" needs no wait: the script writes it ahead of starting the program.
  EXPECT_EQ(written(modeFile), readFile(dir_ / "before")) << "the mode in " << modeFile;
  expectFormat("#{cursor_flag}", "1");
  // Rows count from 0 here, so a region covering the whole window is "0 24".
  expectFormat("#{scroll_region_upper} #{scroll_region_lower}",
               "0 " + std::to_string(kPaneLines - 1));
}

void RealTerminalTest::expectTerminalPutBack() {
  expectModePutBack("after");
  pane_->signal("numbers");
  Screen numbers;
  for (int number = 40 - (kPaneLines - 2); number <= 40; ++number) {
    numbers.push_back(std::to_string(number));
  }
  expectScreen(numbers);
}

}  // namespace terminal
