// The batch on pipes, as a program that sends one row and waits for its
// result before it sends the next: each result comes as soon as its row has
// come, long before the input ends. And a batch whose results cannot be
// written stops reading its input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>

#include "option_cells.hpp"
#include "support/program_test.hpp"

namespace batch {
namespace {

// Reads from a descriptor until the text holds `lines` line ends; false when
// nothing comes for half a minute, or the other end closes first.
bool readLines(int descriptor, std::string& text, int lines) {
  constexpr int kPatience = 30000;
  std::array<char, 4096> buffer{};
  while (std::count(text.begin(), text.end(), '\n') < lines) {
    pollfd ready{descriptor, POLLIN, 0};
    if (poll(&ready, 1, kPatience) != 1) {
      return false;
    }
    const ssize_t count = read(descriptor, buffer.data(), buffer.size());
    if (count <= 0) {
      return false;
    }
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  return true;
}

void send(int descriptor, const std::string& text) {
  ASSERT_EQ(write(descriptor, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// The program as `--batch --jobs N` with the file actions given (then
// destroyed); its process id, or 0 when it cannot start.
pid_t spawnBatch(const std::string& program, posix_spawn_file_actions_t& actions,
                 const std::string& jobs) {
  std::array<std::string, 4> arguments = {program, "--batch", "--jobs", jobs};
  std::array<char*, 5> argv = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                               arguments[3].data(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    child = 0;
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

class Streaming : public ::testing_support::ProgramTest<> {};

TEST_F(Streaming, EachRowsResultComesBeforeTheNextRowIsSent) {
  std::array<int, 2> toProgram{};
  std::array<int, 2> fromProgram{};
  ASSERT_EQ(pipe2(toProgram.data(), O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(fromProgram.data(), O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toProgram[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromProgram[1], STDOUT_FILENO);
  const pid_t child = spawnBatch(program(), actions, "4");
  ASSERT_GT(child, 0);
  close(toProgram[0]);
  close(fromProgram[1]);

  std::string results;
  send(toProgram[1],
       "id,iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma\n");
  send(toProgram[1], "first,2,100,100,365,1.05,.2\n");
  const bool first = readLines(fromProgram[0], results, 2);
  send(toProgram[1], "second,150,100,100,365,1.05,.2\n");
  const bool second = first && readLines(fromProgram[0], results, 3);
  close(toProgram[1]);
  if (!second) {
    kill(child, SIGKILL);
  }
  std::string rest;
  readLines(fromProgram[0], rest, 1);
  close(fromProgram[0]);
  int status = 0;
  waitpid(child, &status, 0);

  EXPECT_TRUE(first) << "no result for the first row while the input stays open";
  EXPECT_TRUE(second) << results;
  EXPECT_NE(results.find("\nfirst,2,100,100,365,1.05,.2,9.476842,"), std::string::npos) << results;
  EXPECT_NE(results.find("\nsecond,150,"), std::string::npos) << results;
  EXPECT_EQ(rest, "") << "nothing more once the input ends";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Streaming, AnOutputThatCannotBeWrittenEndsTheBatchBeforeTheInputEnds) {
  const std::string errorsPath =
      ::testing::TempDir() + "callvalue_full_" + std::to_string(getpid());
  std::array<int, 2> toProgram{};
  ASSERT_EQ(pipe2(toProgram.data(), O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toProgram[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t child = spawnBatch(program(), actions, "2");
  ASSERT_GT(child, 0);
  close(toProgram[0]);

  // Rows go on until the program has gone and the pipe is broken; a program
  // that read on past the write error would take them all.
  const auto oldHandler = std::signal(SIGPIPE, SIG_IGN);
  const std::string header =
      "id,iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma\n";
  bool broken = write(toProgram[1], header.data(), header.size()) < 0 && errno == EPIPE;
  constexpr int kRows = 2000000;
  std::string block;
  for (int row = 0; row < 100; ++row) {
    block += "r,1,100,100,365,1.05,.2\n";
  }
  for (int blocks = 0; blocks < kRows / 100 && !broken; ++blocks) {
    broken = write(toProgram[1], block.data(), block.size()) < 0 && errno == EPIPE;
  }
  close(toProgram[1]);
  std::signal(SIGPIPE, oldHandler);
  int status = 0;
  waitpid(child, &status, 0);
  std::ifstream errorsFile(errorsPath);
  const std::string errors((std::istreambuf_iterator<char>(errorsFile)), {});
  std::remove(errorsPath.c_str());

  EXPECT_TRUE(broken) << "the program read all " << kRows << " rows";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_EQ(errors, "callvalue: cannot write the standard output: No space left on device\n");
}

}  // namespace
}  // namespace batch
