// The program on a pseudo-terminal of the test's own, for what tmux cannot
// arrange: a terminal that stops reading, so the program's writes block, and
// a program started with signals blocked.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <string>

#include "support/case_name.hpp"
#include "support/program_test.hpp"
#include "terminal/real/dialogue_screen.hpp"
#include "terminal/real/real_terminal_fixture.hpp"
#include "terminal/real/tmux_pane.hpp"

namespace terminal {
namespace {

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// The program with a pseudo-terminal of 80x25 as its controlling terminal,
// standard input and output; the test holds the other end.
class PtyProgramTest : public ::testing_support::ProgramTest<> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (!ready()) {
      return;
    }
    long number = -1;
    if (!(std::ifstream("/proc/self/syscall") >> number)) {
      GTEST_SKIP() << "no /proc/<pid>/syscall here; these tests watch the program's system calls";
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    const winsize size{kPaneLines, 80, 0, 0};
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    // The mode of the terminal side, as the program finds it.
    ASSERT_EQ(tcgetattr(master_, &before_), 0);
  }

  void TearDown() override {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) {
      close(master_);
    }
  }

  // Starts the program with these signals blocked, and SIGINT ignored or not;
  // TERM is set to term, or unset when term is null.
  void start(const sigset_t& blocked, bool interruptIgnored = false, const char* term = "xterm") {
    const std::string slaveName = ptsname(master_);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setsid();
      const int slave = open(slaveName.c_str(), O_RDWR);
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      sigprocmask(SIG_SETMASK, &blocked, nullptr);
      if (interruptIgnored) {
        signal(SIGINT, SIG_IGN);
      }
      if (term != nullptr) {
        setenv("TERM", term, 1);
      } else {
        unsetenv("TERM");
      }
      execl(program().c_str(), program().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // The system call the program is in (its number), or -1 when it runs.
  long systemCall() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
    long number = -1;
    in >> number;
    return number;
  }

  // Waits until the program is in this system call.
  void expectInSystemCall(long number) const {
    long now = -1;
    EXPECT_TRUE(eventually([&] {
      now = systemCall();
      return now == number;
    })) << "the program is in system call "
        << now << ", expected " << number;
  }

  // Reads what the program writes until it has ended and closed the
  // terminal.
  std::string readToEnd() const {
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 10000) <= 0) {
        ADD_FAILURE() << "the program went silent without ending";
        kill(pid_, SIGKILL);
        return text;
      }
      const ssize_t count = read(master_, buffer.data(), buffer.size());
      if (count <= 0) {
        // EIO: no process has the terminal open any more.
        return text;
      }
      text.append(buffer.data(), static_cast<std::size_t>(count));
    }
  }

  // Reads what the program writes until the text so far ends so.
  std::string readUntil(const std::string& ending) const {
    std::string text;
    std::array<char, 4096> buffer{};
    while (!text.ends_with(ending)) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 10000) <= 0) {
        ADD_FAILURE() << "no \"" << ending << "\" after " << testing::PrintToString(text);
        return text;
      }
      const ssize_t count = read(master_, buffer.data(), buffer.size());
      if (count <= 0) {
        return text;
      }
      text.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return text;
  }

  void send(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int waitForEnd() {
    int status = 0;
    EXPECT_EQ(waitpid(pid_, &status, 0), pid_);
    waited_ = true;
    return status;
  }

  termios modeNow() const {
    termios mode{};
    EXPECT_EQ(tcgetattr(master_, &mode), 0);
    return mode;
  }

  int master_ = -1;
  termios before_{};
  pid_t pid_ = -1;
  bool waited_ = false;
};

sigset_t noSignals() {
  sigset_t none;
  sigemptyset(&none);
  return none;
}

TEST_F(PtyProgramTest, PutsTheTerminalBackWhenKilledWhileItsOutputIsBlocked) {
  start(noSignals());
  // Valuations answered in advance, far more output than the terminal holds
  // unread: the program ends up blocked in a write.
  Dialogue dialogue;
  for (int valuation = 0; valuation < 60; ++valuation) {
    dialogue.value(kOneStep);
    dialogue.answer("Y");
  }
  const std::string typed = dialogue.typed("\r");
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  std::size_t sent = 0;
  while (sent < typed.size()) {
    const ssize_t count = write(master_, typed.data() + sent, typed.size() - sent);
    if (count <= 0) {
      break;
    }
    sent += static_cast<std::size_t>(count);
  }
  expectInSystemCall(SYS_write);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) & ~O_NONBLOCK);

  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  const std::string written = readToEnd();
  const int status = waitForEnd();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // Behind whatever part of its last write got out: the scrolling region
  // reset, the cursor to column 1 below the screen's last written line (the
  // terminal turns the line feed into CR LF), the rows below erased, the
  // cursor shown (its shape was never changed); then nothing.
  const std::string reset = "\x1b[r\x1b[";
  const std::size_t start = written.rfind(reset);
  ASSERT_NE(start, std::string::npos);
  const std::string tail = written.substr(start);
  const std::string line = tail.substr(reset.size(), tail.find(';') - reset.size());
  EXPECT_EQ(tail, reset + line + ";1H\r\n\r\x1b[J\x1b[?25h");
  EXPECT_GE(std::atoi(line.c_str()), 1);
  EXPECT_TRUE(sameMode(modeNow(), before_));
}

struct InterruptCase {
  const char* name;
  bool blocked;
  bool ignored;
};

void PrintTo(const InterruptCase& test, std::ostream* out) {
  *out << test.name;
}

// Columns: the case's name, and how the program's parent left SIGINT: blocked
// (the mask is inherited), ignored (so is that; the signal then stays
// ignored, and the key comes as a byte instead).
const InterruptCase kInterrupts[] = {
    {"Blocked", true, false},
    {"Ignored", false, true},
};

class InterruptTest : public PtyProgramTest, public testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptTest, BreaksOnCtrlC) {
  sigset_t blocked;
  sigemptyset(&blocked);
  if (GetParam().blocked) {
    sigaddset(&blocked, SIGINT);
  }
  start(blocked, GetParam().ignored);
  // Waiting for the first key.
  expectInSystemCall(SYS_ppoll);
  const char ctrlC = 0x03;
  ASSERT_EQ(write(master_, &ctrlC, 1), 1);
  const std::string written = readToEnd();
  const int status = waitForEnd();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(written.find("*Break*"), std::string::npos);
  EXPECT_TRUE(sameMode(modeNow(), before_));
}

INSTANTIATE_TEST_SUITE_P(StartedWithTheInterrupt, InterruptTest, testing::ValuesIn(kInterrupts),
                         testing_support::CaseName());

// The terminal's own line ends, CR LF, as the line ends of a text.
std::string withoutReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

struct LineModeCase {
  const char* name;
  const char* term;  // null: unset
};

void PrintTo(const LineModeCase& test, std::ostream* out) {
  *out << test.name;
}

// Columns: the case's name and the terminal's name in TERM: the terminals
// that cannot move their cursor.
const LineModeCase kLineModes[] = {
    {"Unset", nullptr},
    {"Empty", ""},
    {"Dumb", "dumb"},
};

class LineModeTest : public PtyProgramTest, public testing::WithParamInterface<LineModeCase> {};

TEST_P(LineModeTest, WritesPlainLinesAndLeavesTheEchoToTheTerminal) {
  start(noSignals(), false, GetParam().term);
  // Each answer typed only once its prompt is out, as a user would: what
  // the terminal shows is what a piped run writes, the entries included.
  Dialogue dialogue;
  dialogue.value(kOneStep);
  dialogue.answer("N");
  std::string shown;
  for (const std::string& entry : dialogue.entries()) {
    shown += readUntil("? ");
    send(entry + "\r");
  }
  shown += readToEnd();
  const int status = waitForEnd();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << testing::PrintToString(shown);
  std::string answers;
  for (const std::string& entry : dialogue.entries()) {
    answers += entry + "\n";
  }
  const std::string piped =
      shellOutput("printf '%s' " + shellQuoted(answers) + " | " + shellQuoted(program()));
  EXPECT_EQ(withoutReturns(shown), piped);
  // The terminal was never changed.
  EXPECT_TRUE(sameMode(modeNow(), before_));
}

TEST_P(LineModeTest, CtrlCIsTheBreakBehindTheTerminalsEcho) {
  start(noSignals(), false, GetParam().term);
  readUntil("? ");
  send("12");
  readUntil("12");
  send("\x03");
  const std::string shown = readToEnd();
  const int status = waitForEnd();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The terminal shows Ctrl+C as ^C behind the 12 it echoed; the program's
  // line end follows.
  EXPECT_EQ(withoutReturns(shown), "^C\n*Break*\n");
}

INSTANTIATE_TEST_SUITE_P(Terms, LineModeTest, testing::ValuesIn(kLineModes),
                         testing_support::CaseName());

TEST_F(PtyProgramTest, DrawsTheScreenOnceForAResizeAndNoCursorShapeUnasked) {
  start(noSignals());
  const std::string start = readUntil("\x1b[?25h");
  const std::string banner = "THIS PROGRAM CALCULATES AMERICAN CALL";
  const winsize narrower{kPaneLines, 40, 0, 0};
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &narrower), 0);
  // Asked where its cursor is, the terminal answers: nothing was pulled
  // back from its history.
  const std::string asked = readUntil("\x1b[6n");
  send("\x1b[8;3R");
  const std::string redrawn = readUntil("\x1b[?25h");
  const std::string resize = asked + redrawn;
  std::cout << "bytes of the start: " << start.size()
            << ", of a redraw at 40 columns: " << resize.size() << "\n";
  EXPECT_EQ(resize.find(banner), resize.rfind(banner)) << testing::PrintToString(resize);
  EXPECT_NE(resize.find(banner), std::string::npos);
  EXPECT_EQ((start + resize).find(" q"), std::string::npos) << "a cursor shape was sent";
  send("\x03");
  const std::string end = readToEnd();
  waitForEnd();
  EXPECT_EQ(end.find(" q"), std::string::npos) << testing::PrintToString(end);
}

}  // namespace
}  // namespace terminal
