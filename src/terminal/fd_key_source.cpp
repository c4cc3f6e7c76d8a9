#include "terminal/fd_key_source.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <utility>

namespace terminal {
namespace {

using console::Key;
using console::KeyKind;

constexpr std::size_t kReadSize = 4096;

timespec milliseconds(int ms) {
  return timespec{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
}

}  // namespace

FdKeySource::FdKeySource(int fd, std::optional<BreakWait> breakWait, KeyWake wake,
                         std::function<void()> beforeBlocking, EscapeTiming timing)
    : fd_(fd),
      breakWait_(breakWait),
      wake_(std::move(wake)),
      beforeBlocking_(std::move(beforeBlocking)),
      timing_(timing) {}

Key FdKeySource::nextKey() {
  for (;;) {
    if (hasQueued()) {
      if (ready_.empty()) {
        const KeyDecoder::Keys keys = decoder_.feed(queued_.front());
        queued_.pop_front();
        ready_.insert(ready_.end(), keys.begin(), keys.end());
        continue;
      }
      const Key key = ready_.front();
      ready_.pop_front();
      return key;
    }
    if (ended_) {
      // An ESC as the last byte of the input is still the Esc key.
      const auto key = decoder_.expire();
      return key ? *key : Key{KeyKind::EndOfInput};
    }
    int timeoutMs = -1;
    if (timing_ == EscapeTiming::Timed) {
      switch (decoder_.pending()) {
        case KeyDecoder::Wait::None:
          break;
        case KeyDecoder::Wait::LoneEscape:
          timeoutMs = kLoneEscapeMs;
          break;
        case KeyDecoder::Wait::SequenceByte:
          timeoutMs = kSequenceByteMs;
          break;
      }
    }
    if (timeoutMs < 0 && beforeBlocking_) {
      beforeBlocking_();
    }
    switch (wait(timeoutMs)) {
      case WaitResult::Interrupted:
        return Key{KeyKind::Interrupted};
      case WaitResult::TimedOut:
        if (const auto key = decoder_.expire()) {
          return *key;
        }
        break;
      case WaitResult::Ready:
        ended_ = !readMore();
        break;
    }
  }
}

FdKeySource::WaitResult FdKeySource::wait(int timeoutMs) {
  if (!breakWait_) {
    return waitForReady(timeoutMs);
  }
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  const WaitResult result =
      breakWait_->flag->isRaised() ? WaitResult::Interrupted : waitForReady(timeoutMs);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return result;
}

FdKeySource::WaitResult FdKeySource::waitForReady(int timeoutMs) {
  std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{wake_.fd, POLLIN, 0}};
  const nfds_t count = wake_.fd >= 0 ? 2 : 1;
  const timespec timeout = milliseconds(timeoutMs);
  for (;;) {
    const int ready = ppoll(fds.data(), count, timeoutMs < 0 ? nullptr : &timeout,
                            breakWait_ ? &breakWait_->mask : nullptr);
    if (ready < 0) {
      // Any other failure shows up again in the read, which ends the input.
      return errno == EINTR ? WaitResult::Interrupted : WaitResult::Ready;
    }
    if (ready == 0) {
      return WaitResult::TimedOut;
    }
    if (count == 2 && fds[1].revents != 0) {
      std::array<char, 64> drained{};
      while (read(wake_.fd, drained.data(), drained.size()) > 0) {
      }
      wake_.onWake();
      if (fds[0].revents == 0) {
        continue;
      }
    }
    return WaitResult::Ready;
  }
}

bool FdKeySource::readMore() {
  std::array<unsigned char, kReadSize> buffer{};
  const ssize_t count = read(fd_, buffer.data(), buffer.size());
  if (count > 0) {
    queued_.insert(queued_.end(), buffer.begin(), buffer.begin() + count);
    return true;
  }
  return count < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace terminal
