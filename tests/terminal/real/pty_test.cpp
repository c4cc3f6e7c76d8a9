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
#include <iterator>
#include <ostream>
#include <string>

#include "support/case_name.hpp"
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
class PtyProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("CALLVALUE_BINARY");
    if (binary == nullptr || *binary == '\0') {
      GTEST_SKIP() << "CALLVALUE_BINARY is not set; run these tests through ctest";
    }
    binary_ = binary;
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

  // Starts the program with these signals blocked, and SIGINT ignored or not.
  void start(const sigset_t& blocked, bool interruptIgnored = false) {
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
      execl(binary_.c_str(), binary_.c_str(), static_cast<char*>(nullptr));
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

  std::string binary_;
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

}  // namespace
}  // namespace terminal
