// The progress line, with standard error on a pseudo-terminal: drawn in
// place, with rows done and rows per second, and erased at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "option_cells.hpp"

namespace batch {
namespace {

using testing_support::programUnderTest;

TEST(Progress, IsDrawnInPlaceOnATerminalAndErasedAtTheEnd) {
  const std::string program = programUnderTest();
  if (program.empty()) {
    GTEST_SKIP() << "CALLVALUE_BINARY names no program";
  }
  // Long enough, at one job, for several redraws (about a second at 224 steps
  // on the fast path).
  const std::filesystem::path book =
      std::filesystem::temp_directory_path() / ("callvalue_progress_" + std::to_string(getpid()));
  {
    std::ofstream file(book);
    file << "iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma\n";
    for (int row = 0; row < 6000; ++row) {
      file << "224,100,100," << 30 + row % 300 << ",1.05,.3\n";
    }
  }
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string side = ptsname(terminal);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, side.c_str(), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_addclose(&actions, terminal);
  std::array<std::string, 5> arguments = {program, "--batch", book.string(), "--jobs", "1"};
  std::array<char*, 6> argv = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                               arguments[3].data(), arguments[4].data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Everything the program writes to the terminal, up to its exit (reads
  // fail once no one holds the other side open).
  std::string written;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t count = read(terminal, buffer.data(), buffer.size());
    if (count <= 0) {
      break;
    }
    written.append(buffer.data(), static_cast<std::size_t>(count));
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(terminal);
  std::filesystem::remove(book);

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

}  // namespace
}  // namespace batch
