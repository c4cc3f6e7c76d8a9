#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

namespace terminal {

// A pipe(2) for the tests: the code under test reads or writes one end, the
// test the other. Both ends close with it.
class TestPipe {
 public:
  // Neither end is inherited by a program the test starts, unless it is
  // made that program's standard input or output.
  TestPipe() {
    if (pipe(fds_.data()) != 0) {
      fds_ = {-1, -1};
    }
    for (const int fd : fds_) {
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  ~TestPipe() {
    closeWriteEnd();
    if (fds_[0] >= 0) {
      close(fds_[0]);
    }
  }
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;

  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }

  void send(std::string_view bytes) const {
    [[maybe_unused]] const ssize_t written = write(fds_[1], bytes.data(), bytes.size());
  }
  void closeWriteEnd() {
    if (fds_[1] >= 0) {
      close(fds_[1]);
      fds_[1] = -1;
    }
  }

  // Everything written so far, without waiting for more.
  std::string drain() const {
    fcntl(fds_[0], F_SETFL, fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
    std::string text;
    std::array<char, 4096> buffer{};
    for (ssize_t count; (count = read(fds_[0], buffer.data(), buffer.size())) > 0;) {
      text.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return text;
  }

 private:
  std::array<int, 2> fds_{-1, -1};
};

}  // namespace terminal
