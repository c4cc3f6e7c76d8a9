// The progress line, with standard error on a pseudo-terminal: drawn in
// place, with rows done and rows per second, and erased at the end, also
// when a signal ends the batch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "option_cells.hpp"
#include "support/program_test.hpp"

namespace batch {
namespace {

// A book of options at 224 steps, each a few hundred microseconds at one job.
std::filesystem::path writeBook(const std::string& name, int rows) {
  std::filesystem::path book = std::filesystem::temp_directory_path() /
                               ("callvalue_" + name + "_" + std::to_string(getpid()));
  std::ofstream file(book);
  file << "iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma\n";
  for (int row = 0; row < rows; ++row) {
    file << "224,100,100," << 30 + row % 300 << ",1.05,.3\n";
  }
  return book;
}

// The program valuing a book at one job, its results to /dev/null and its
// error stream on a pseudo-terminal, read here.
class BatchOnATerminal {
 public:
  BatchOnATerminal(const std::string& program, const std::filesystem::path& book) {
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) {
      return;
    }
    const std::string side = ptsname(terminal_);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, side.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_addclose(&actions, terminal_);
    std::array<std::string, 5> arguments = {program, "--batch", book.string(), "--jobs", "1"};
    std::array<char*, 6> argv = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                                 arguments[3].data(), arguments[4].data(), nullptr};
    // The ending signals as a terminal's user has them, whatever runs the tests.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
      sigaddset(&ending, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &ending);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    if (posix_spawn(&child_, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) {
      child_ = 0;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~BatchOnATerminal() {
    if (terminal_ >= 0) {
      close(terminal_);
    }
  }
  BatchOnATerminal(const BatchOnATerminal&) = delete;
  BatchOnATerminal& operator=(const BatchOnATerminal&) = delete;

  [[nodiscard]] bool started() const { return child_ > 0; }
  [[nodiscard]] pid_t child() const { return child_; }

  // What the program writes to the terminal, until the text holds `until`
  // or, with nothing to wait for, until its exit (reads fail once no one
  // holds the other side open).
  void read(const std::string& until = "") {
    std::array<char, 4096> buffer{};
    while (until.empty() || written.find(until) == std::string::npos) {
      const ssize_t count = ::read(terminal_, buffer.data(), buffer.size());
      if (count <= 0) {
        break;
      }
      written.append(buffer.data(), static_cast<std::size_t>(count));
    }
  }

  // The wait status.
  int wait() const {
    int status = 0;
    waitpid(child_, &status, 0);
    return status;
  }

  std::string written;

 private:
  int terminal_ = -1;
  pid_t child_ = 0;
};

class Progress : public ::testing_support::ProgramTest<> {};

TEST_F(Progress, IsDrawnInPlaceOnATerminalAndErasedAtTheEnd) {
  // Long enough, at one job, for several redraws, a quarter of a second
  // apart (rows at 224 steps take some 10 to 40 microseconds each).
  const std::filesystem::path book = writeBook("progress", 60000);
  BatchOnATerminal batch(program(), book);
  ASSERT_TRUE(batch.started());
  batch.read();
  const int status = batch.wait();
  std::filesystem::remove(book);
  const std::string& written = batch.written;

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Each redraw: a carriage return, the line, an erase to the end of the line.
  int lines = 0;
  std::size_t at = 0;
  while ((at = written.find("\rcallvalue: ", at)) != std::string::npos) {
    const std::size_t end = written.find("\x1b[K", at);
    ASSERT_NE(end, std::string::npos) << written;
    const std::string text = written.substr(at + 1, end - at - 1);
    EXPECT_NE(text.find(" rows, "), std::string::npos) << text;
    EXPECT_NE(text.find(" rows/s, "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(" left")) << text;
    ++lines;
    at = end;
  }
  EXPECT_GE(lines, 1) << written;
  EXPECT_TRUE(written.ends_with("\r\x1b[K")) << "erased at the end";
  EXPECT_EQ(written.find('\n'), std::string::npos) << "no line of its own";
}

// Ctrl+C, a hangup, kill or a closed pipe end the batch as they would any
// program, but the shell's next prompt must not start behind a stale
// progress line.
TEST_F(Progress, IsErasedWhenASignalEndsTheBatch) {
  const std::filesystem::path book = writeBook("progress_signal", 200000);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    BatchOnATerminal batch(program(), book);
    ASSERT_TRUE(batch.started());
    batch.read(" left\x1b[K");
    kill(batch.child(), signal);
    batch.read();
    const int status = batch.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_NE(batch.written.find("\rcallvalue: "), std::string::npos) << batch.written;
    EXPECT_TRUE(batch.written.ends_with("\r\x1b[K")) << signal << ": " << batch.written;
  }
  std::filesystem::remove(book);
}

}  // namespace
}  // namespace batch
