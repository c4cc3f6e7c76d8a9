// The progress line, with standard error on a pseudo-terminal: drawn in
// place, with rows done and rows per second, and erased at the end, also
// when a signal ends the batch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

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
  // With `sameTerminal`, the results go to the terminal too.
  BatchOnATerminal(const std::string& program, const std::filesystem::path& book,
                   const std::vector<std::string>& options = {}, bool sameTerminal = false) {
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) {
      return;
    }
    const std::string side = ptsname(terminal_);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, side.c_str(), O_RDWR | O_NOCTTY, 0);
    if (sameTerminal) {
      posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclose(&actions, terminal_);
    std::vector<std::string> arguments = {program, "--batch", book.string(), "--jobs", "1"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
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

// "callvalue: 1444 rows, 5775 rows/s, 0:01 left", the seconds in two digits.
bool isProgressLine(const std::string& line) {
  std::size_t at = 0;
  const auto literal = [&line, &at](std::string_view text) {
    const bool found = line.compare(at, text.size(), text) == 0;
    at += found ? text.size() : 0;
    return found;
  };
  const auto digits = [&line, &at](std::size_t least, std::size_t most) {
    std::size_t count = 0;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0) {
      ++at;
      ++count;
    }
    return count >= least && count <= most;
  };
  return literal("callvalue: ") && digits(1, 20) && literal(" rows, ") && digits(1, 20) &&
         literal(" rows/s, ") && digits(1, 20) && literal(":") && digits(2, 2) &&
         literal(" left") && at == line.size();
}

class Progress : public ::testing_support::ProgramTest<> {};

TEST_F(Progress, IsDrawnInPlaceAFewTimesASecondAndReplacedByASummary) {
  // Long enough, at one job, for several redraws, a quarter of a second
  // apart (rows at 224 steps take some 10 to 40 microseconds each).
  const std::filesystem::path book = writeBook("progress", 60000);
  const auto start = std::chrono::steady_clock::now();
  BatchOnATerminal batch(program(), book);
  ASSERT_TRUE(batch.started());
  batch.read();
  const int status = batch.wait();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove(book);
  const std::string& written = batch.written;

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Each redraw: a carriage return, the line, an erase to the end of the
  // line; the last, the summary and its line end.
  std::vector<std::string> drawn;
  for (std::size_t at = written.find('\r'); at != std::string::npos && written[at + 1] != '\n';
       at = written.find('\r', at + 1)) {
    const std::size_t end = written.find("\x1b[K", at);
    ASSERT_NE(end, std::string::npos) << written;
    drawn.push_back(written.substr(at + 1, end - at - 1));
    at = end;
  }
  ASSERT_GE(drawn.size(), 2U) << written;
  for (std::size_t line = 0; line + 1 < drawn.size(); ++line) {
    EXPECT_TRUE(isProgressLine(drawn[line])) << drawn[line];
  }
  // A few times a second, not at every row.
  EXPECT_LE(static_cast<double>(drawn.size() - 1), seconds * 4 + 2) << written;
  const std::string& summary = drawn.back();
  EXPECT_TRUE(summary.starts_with("callvalue: 60,000 rows: 60,000 valued, 0 failed, in ") &&
              summary.ends_with(" s"))
      << summary;
  EXPECT_TRUE(written.ends_with(summary + "\x1b[K\r\n")) << written;
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << "the summary's line alone";
}

TEST_F(Progress, IsErasedBeforeARowsMessage) {
  std::filesystem::path book = writeBook("progress_messages", 60000);
  {
    std::ofstream more(book, std::ios::app);
    for (int row = 0; row < 2000; ++row) {
      more << (row % 500 == 0 ? "224,100,100,30,1.05,abc\n" : "224,100,100,30,1.05,.3\n");
    }
  }
  BatchOnATerminal batch(program(), book);
  ASSERT_TRUE(batch.started());
  batch.read();
  const int status = batch.wait();
  std::filesystem::remove(book);
  const std::string& written = batch.written;

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  ASSERT_NE(written.find("rows/s"), std::string::npos) << "drawn before the messages";
  for (std::size_t at = written.find("callvalue: "); at != std::string::npos;
       at = written.find("callvalue: ", at + 1)) {
    const std::string before = written.substr(0, at);
    // A redraw or the summary after its carriage return, or a message after
    // the line's erase or after the message before it.
    EXPECT_TRUE(before.empty() || before.ends_with("\r") || before.ends_with("\r\x1b[K") ||
                before.ends_with("\n"))
        << written.substr(at > 40 ? at - 40 : 0, 80);
  }
  int messages = 0;
  for (std::size_t at = written.find("\"abc\""); at != std::string::npos;
       at = written.find("\"abc\"", at + 1)) {
    ++messages;
  }
  EXPECT_EQ(messages, 4) << written;
  EXPECT_NE(written.find("62,000 rows: 61,996 valued, 4 failed"), std::string::npos) << written;
}

// The results scroll on the terminal: a progress line among them would be
// torn up and glued onto them.
TEST_F(Progress, IsNotShownWhereTheResultsGoToTheSameTerminal) {
  const std::filesystem::path book = writeBook("progress_same", 60000);
  BatchOnATerminal batch(program(), book, {}, true);
  ASSERT_TRUE(batch.started());
  batch.read();
  const int status = batch.wait();
  std::filesystem::remove(book);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(batch.written.find(",0.3,"), std::string::npos) << "the results on the terminal";
  EXPECT_EQ(batch.written.find("rows/s"), std::string::npos);
  EXPECT_EQ(batch.written.find(" rows: "), std::string::npos) << "no summary either";
}

TEST_F(Progress, QuietShowsNeitherTheLineNorTheRowsMessages) {
  std::filesystem::path book = writeBook("progress_quiet", 60000);
  { std::ofstream(book, std::ios::app) << "224,100,100,30,1.05,abc\n"; }
  for (const char* quiet : {"--quiet", "-q"}) {
    BatchOnATerminal batch(program(), book, {quiet});
    ASSERT_TRUE(batch.started());
    batch.read();
    const int status = batch.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << quiet;
    EXPECT_EQ(batch.written, "") << quiet;
  }
  std::filesystem::remove(book);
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
