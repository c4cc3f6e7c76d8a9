// The guard's ways out seen from outside: a child process holds a guard on a
// pipe and ends by a signal; the test reads every byte the guard wrote.

#include "terminal/terminal_guard.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <string>

#include "support/case_name.hpp"
#include "terminal/terminal_display.hpp"
#include "terminal/test_pipe.hpp"

namespace terminal {
namespace {

// The child's status when the signal did not end it.
constexpr int kNotEnded = 99;

// Deep enough to run out of any stack; the limit only keeps the compiler
// from seeing an endless recursion.
volatile int recursionLimit = INT_MAX;

int overflowStack(int depth) {
  std::array<volatile char, 1024> frame{};
  frame[0] = static_cast<char>(depth);
  return depth < recursionLimit ? overflowStack(depth + 1) + frame[0] : 0;
}

void raiseIt(int signal) {
  raise(signal);
}

void writeToProtectedPage(int /*signal*/) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* const locked = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(locked) = 1;
}

void overflow(int /*signal*/) {
  overflowStack(0);
}

struct EndingCase {
  const char* name;
  int signal;
  void (*end)(int signal);
};

void PrintTo(const EndingCase& test, std::ostream* out) {
  *out << test.name;
}

// Columns: the case's name, the signal that ends the child, and how it comes:
// sent (raised) or caused by a fault of the program itself.
const EndingCase kEndings[] = {
    {"Term", SIGTERM, raiseIt},
    {"Hup", SIGHUP, raiseIt},
    {"Quit", SIGQUIT, raiseIt},
    {"Abrt", SIGABRT, raiseIt},
    {"Usr1", SIGUSR1, raiseIt},
    {"Usr2", SIGUSR2, raiseIt},
    {"Alrm", SIGALRM, raiseIt},
    {"Vtalrm", SIGVTALRM, raiseIt},
    {"Prof", SIGPROF, raiseIt},
    {"Xcpu", SIGXCPU, raiseIt},
    {"Xfsz", SIGXFSZ, raiseIt},
    {"Pipe", SIGPIPE, raiseIt},
    {"Poll", SIGPOLL, raiseIt},
    {"Trap", SIGTRAP, raiseIt},
    {"Segv", SIGSEGV, raiseIt},
    {"Bus", SIGBUS, raiseIt},
    {"Fpe", SIGFPE, raiseIt},
    {"Ill", SIGILL, raiseIt},
    {"Sys", SIGSYS, raiseIt},
    {"RealTimeFirst", SIGRTMIN, raiseIt},
    {"RealTimeLast", SIGRTMAX, raiseIt},
    {"WriteToProtectedPage", SIGSEGV, writeToProtectedPage},
    {"StackOverflow", SIGSEGV, overflow},
};

// The cursor at line 8, column 5 (an entry being edited), and the screen
// written down to the row given, drawn for a window of 25x80 (what a pipe
// counts as its size) or, when resized, for another one.
void recordScreen(TerminalGuard& guard, int lastWrittenRow, bool resized = false) {
  guard.cursorRecord().line.store(8);
  guard.cursorRecord().column.store(5);
  guard.cursorRecord().lastWrittenRow.store(lastWrittenRow);
  guard.cursorRecord().lines.store(resized ? 10 : 25);
  guard.cursorRecord().columns.store(80);
}

// How the screen stands when the signal comes.
struct Shown {
  int lastWrittenRow = 8;
  bool resized = false;
  bool insertShape = false;
};

[[noreturn]] void runGuarded(int outFd, const EndingCase& test, Shown shown) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // No terminal behind the pipe: the mode changes fail and change nothing.
  const termios saved{};
  TerminalGuard guard(outFd, outFd, saved, saved);
  recordScreen(guard, shown.lastWrittenRow, shown.resized);
  guard.cursorRecord().insertShape.store(shown.insertShape);
  test.end(test.signal);
  _exit(kNotEnded);
}

std::string readToEnd(int fd) {
  std::string text;
  std::array<char, 4096> buffer{};
  for (ssize_t count; (count = read(fd, buffer.data(), buffer.size())) > 0;) {
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  return text;
}

// What the guard writes when the test ends as given.
std::string writtenWhenEnded(const EndingCase& test, Shown shown = {}) {
  TestPipe output;
  const pid_t pid = fork();
  if (pid == 0) {
    runGuarded(output.writeEnd(), test, shown);
  }
  output.closeWriteEnd();
  std::string written = readToEnd(output.readEnd());
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), test.signal);
  return written;
}

class GuardEndingTest : public testing::TestWithParam<EndingCase> {};

TEST_P(GuardEndingTest, PutsTheTerminalBackThenDiesOfTheSignal) {
  // The whole screen scrolls again, the cursor goes to column 1 of the line
  // below the last one written, shown, and the rows below are erased; the
  // shape was never changed, so it is not sent; nothing else is written.
  EXPECT_EQ(writtenWhenEnded(GetParam()), "\x1b[r\x1b[8;1H\n\r\x1b[J\x1b[?25h");
}

INSTANTIATE_TEST_SUITE_P(Signals, GuardEndingTest, testing::ValuesIn(kEndings),
                         testing_support::CaseName());

TEST(GuardEndTest, LeavesTheCursorHomeWhenNothingIsWritten) {
  EXPECT_EQ(writtenWhenEnded({"Term", SIGTERM, raiseIt}, {.lastWrittenRow = 0}),
            "\x1b[r\x1b[1;1H\x1b[J\x1b[?25h");
}

TEST(GuardEndTest, PutsTheInsertShapeBackOnlyWhenTheDisplaySentIt) {
  EXPECT_EQ(writtenWhenEnded({"Term", SIGTERM, raiseIt}, {.insertShape = true}),
            "\x1b[r\x1b[8;1H\n\r\x1b[J\x1b[?25h\x1b[0 q");
}

TEST(GuardEndTest, LeavesTheCursorBelowTheWindowsLastRowWhenResizedSinceTheLastDraw) {
  // The rows drawn for the window's earlier size may be anywhere now: the
  // last row of the window (25 lines, a pipe's size) is below all of them.
  EXPECT_EQ(writtenWhenEnded({"Term", SIGTERM, raiseIt}, {.resized = true}),
            "\x1b[r\x1b[25;1H\n\r\x1b[?25h");
}

TEST(GuardEndTest, LeavesTheCursorWhereTheScreenHasItAtTheProgramsOwnEnd) {
  TestPipe output;
  {
    const termios saved{};
    TerminalGuard guard(output.writeEnd(), output.writeEnd(), saved, saved);
    recordScreen(guard, 8);
  }
  // The program's end has already ended the line the cursor was on.
  EXPECT_EQ(output.drain(), "\x1b[r\x1b[8;5H\x1b[?25h");
}

// The program's own end on a pipe: the display's last flush shows the cursor
// below the last line, in the shape given, and the guard ends the run.
struct NormalEndCase {
  const char* name;
  // The editor's shape before the end, and at the end.
  console::CursorShape shapeBefore;
  console::CursorShape shapeAtEnd;
  // What the guard writes behind the display.
  const char* guardWrites;
};

void PrintTo(const NormalEndCase& test, std::ostream* out) {
  *out << test.name;
}

const NormalEndCase kNormalEnds[] = {
    // The shape was never changed: the terminal keeps the user's own.
    {"ShapeNeverChanged", console::CursorShape::Normal, console::CursorShape::Normal, ""},
    {"InsertPutBackByTheDisplay", console::CursorShape::Insert, console::CursorShape::Normal, ""},
    {"InsertLeftShown", console::CursorShape::Normal, console::CursorShape::Insert, "\x1b[0 q"},
};

class GuardNormalEndTest : public testing::TestWithParam<NormalEndCase> {};

TEST_P(GuardNormalEndTest, SendsOnlyWhatTheDisplayHasNotPutBack) {
  TestPipe output;
  std::string fromDisplay;
  {
    const termios saved{};
    TerminalGuard guard(output.writeEnd(), output.writeEnd(), saved, saved);
    TerminalDisplay display(output.writeEnd(), 80, 24, {25, 80}, guard.cursorRecord());
    display.clear();
    display.setCursorVisible(false);
    display.setCursorShape(GetParam().shapeBefore);
    display.putChar(7, 1, 'x');
    display.flush();
    display.moveCursor(8, 1);
    display.setCursorShape(GetParam().shapeAtEnd);
    display.setCursorVisible(true);
    display.flush();
    fromDisplay = output.drain();
  }
  // The display has shown the cursor where it stands, and no scrolling
  // region was ever set: neither is sent again.
  EXPECT_TRUE(fromDisplay.ends_with("\x1b[?25h")) << testing::PrintToString(fromDisplay);
  EXPECT_EQ(output.drain(), GetParam().guardWrites);
}

INSTANTIATE_TEST_SUITE_P(Shapes, GuardNormalEndTest, testing::ValuesIn(kNormalEnds),
                         testing_support::CaseName());

TEST(GuardEndTest, PutsEverythingBackWhenTheDisplayLeftTheCursorHidden) {
  // An end that did not get to show the cursor (a failure of the program
  // itself): the display's bytes say nothing of the cursor.
  TestPipe output;
  {
    const termios saved{};
    TerminalGuard guard(output.writeEnd(), output.writeEnd(), saved, saved);
    TerminalDisplay display(output.writeEnd(), 80, 24, {25, 80}, guard.cursorRecord());
    display.clear();
    display.setCursorVisible(false);
    display.putChar(7, 1, 'x');
    display.moveCursor(8, 1);
    display.flush();
    output.drain();
  }
  EXPECT_EQ(output.drain(), "\x1b[r\x1b[8;1H\x1b[?25h");
}

TEST(GuardEndTest, ASignalIgnoredAtTheStartStaysIgnored) {
  // Started under nohup: the hangup that comes is ignored, as before the
  // guard, and nothing is written.
  TestPipe output;
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGHUP, SIG_IGN);
    const termios saved{};
    TerminalGuard guard(output.writeEnd(), output.writeEnd(), saved, saved);
    recordScreen(guard, 8);
    raise(SIGHUP);
    _exit(kNotEnded);
  }
  output.closeWriteEnd();
  const std::string written = readToEnd(output.readEnd());
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kNotEnded);
  // The child leaves by _exit, past the guard's own end: nothing at all.
  EXPECT_EQ(written, "");
}

}  // namespace
}  // namespace terminal
