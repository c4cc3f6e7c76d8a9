// The batch on pipes, as a program that sends one row and waits for its
// result before it sends the next: each result comes as soon as its row has
// come, long before the input ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <string>

#include "option_cells.hpp"

namespace batch {
namespace {

using testing_support::programUnderTest;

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

TEST(Streaming, EachRowsResultComesBeforeTheNextRowIsSent) {
  const std::string program = programUnderTest();
  if (program.empty()) {
    GTEST_SKIP() << "CALLVALUE_BINARY names no program";
  }
  std::array<int, 2> toProgram{};
  std::array<int, 2> fromProgram{};
  ASSERT_EQ(pipe2(toProgram.data(), O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(fromProgram.data(), O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toProgram[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromProgram[1], STDOUT_FILENO);
  std::array<std::string, 4> arguments = {program, "--batch", "--jobs", "4"};
  std::array<char*, 5> argv = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                               arguments[3].data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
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

}  // namespace
}  // namespace batch
