/*
 * Turns the bytes of a descriptor into keys. Bytes wait in queued_, pass one at a time through the
 * decoder, and the keys they give leave through ready_; nextKey uses these up before it waits for
 * input, a wake, a break or the end of an escape timeout. awaitCursorReport reads into the same
 * queue and cuts the terminal's answer out of it, so keys typed meanwhile stay for nextKey. The
 * two share lateReports_, the number of answers given up on that must be dropped if they still
 * come.
 */
#include "terminal/fd_key_source.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <utility>

#include "terminal/terminal_mode.hpp"

namespace terminal {
namespace {

using console::Key;
using console::KeyKind;

constexpr std::size_t kReadSize = 4096;
constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kLineFeed = 0x0a;
constexpr unsigned char kCarriageReturn = 0x0d;

timespec milliseconds(int ms) {
  return timespec{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
}

bool isDigit(unsigned char byte) {
  return byte >= '0' && byte <= '9';
}

// Whether anything can be read from fd within timeoutMs.
bool readable(int fd, int timeoutMs) {
  pollfd watched{fd, POLLIN, 0};
  int ready = 0;
  while ((ready = poll(&watched, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  return ready > 0;
}

// Reads until nothing is left, which needs a non-blocking descriptor: on a blocking one the last
// read would wait.
void drain(int fd) {
  std::array<char, 64> drained{};
  while (read(fd, drained.data(), drained.size()) > 0) {
  }
}

}  // namespace

FdKeySource::FdKeySource(int fd, std::optional<BreakWait> breakWait, KeyWake wake,
                         std::function<void()> beforeBlocking, EscapeTiming timing)
    : fd_(fd),
      breakWait_(breakWait),
      wake_(std::move(wake)),
      beforeBlocking_(std::move(beforeBlocking)),
      timing_(timing),
      readSize_(isatty(fd) == 1 ? 1 : kReadSize),
      lineEndsSwapped_(swapsLineEnds(fd)) {}

Key FdKeySource::nextKey() {
  for (;;) {
    if (hasQueued()) {
      if (ready_.empty()) {
        // One byte may give no key, one or several, so the loop looks at the queues again.
        decodeQueued();
        continue;
      }
      const Key key = ready_.front();
      ready_.pop_front();
      return key;
    }
    if (ended_) {
      // An ESC as the last byte of the input is still the Esc key; a sequence
      // the input cut short, or one that names no key, is a key refused.
      const auto key = decoder_.expire();
      const bool cutShort = std::exchange(bytesWithoutKey_, false);
      if (key) {
        return *key;
      }
      return Key{cutShort ? KeyKind::Refused : KeyKind::EndOfInput};
    }
    const int timeoutMs = escapeWaitMs();
    // A negative timeout means a wait without limit; a timed wait for the rest of an escape
    // sequence skips the hook.
    if (timeoutMs < 0 && beforeBlocking_) {
      beforeBlocking_();
    }
    switch (wait(timeoutMs)) {
      case WaitResult::Interrupted:
        return Key{KeyKind::Interrupted};
      case WaitResult::TimedOut:
        // The sequence ended by time, not by the end of input, so its bytes must not turn into a
        // refused key later.
        bytesWithoutKey_ = false;
        if (const auto key = decoder_.expire()) {
          return *key;
        }
        break;
      case WaitResult::Ready:
        ended_ = !readMore();
        break;
      case WaitResult::Woken:
        break;
    }
  }
}

void FdKeySource::decodeQueued() {
  // A late report has to go before its bytes reach the decoder, which would take them for typed
  // input. Removing it can empty the queue, so the function returns instead of going on to
  // front().
  if (lateReports_ > 0 && takeCursorReport()) {
    --lateReports_;
    return;
  }
  // Taken before feed() changes the state: the last byte of a sequence that names no key leaves
  // nothing pending, yet still counts as bytes without a key.
  const bool inSequence = decoder_.pending() != KeyDecoder::Wait::None;
  const KeyDecoder::Keys keys = decoder_.feed(asTyped(queued_.front()));
  queued_.pop_front();
  // The LF of a CR LF pair gives no key either, but is no sequence.
  bytesWithoutKey_ = keys.empty() && (bytesWithoutKey_ || inSequence ||
                                      decoder_.pending() != KeyDecoder::Wait::None);
  for (const Key& key : keys) {
    ready_.push_back(key);
  }
}

int FdKeySource::escapeWaitMs() const {
  if (timing_ == EscapeTiming::Untimed) {
    return -1;
  }
  switch (decoder_.pending()) {
    case KeyDecoder::Wait::None:
      break;
    case KeyDecoder::Wait::LoneEscape:
      return kLoneEscapeMs;
    case KeyDecoder::Wait::SequenceByte:
      return kSequenceByteMs;
  }
  return -1;
}

std::optional<int> FdKeySource::awaitCursorReport(int timeoutMs) {
  timespec end{};
  // A fixed deadline, so that typed bytes arriving one by one do not extend the wait. tv_nsec may
  // pass a full second, since it is only subtracted: from 0.9 s with 200 ms it is 1100000000, and
  // at 1.0 s that leaves -1000 + 1100 = 100 ms.
  clock_gettime(CLOCK_MONOTONIC, &end);
  end.tv_sec += timeoutMs / 1000;
  end.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  for (;;) {
    // The queue is searched before the clock is checked, so a report already read is found even
    // with no time left.
    if (const std::optional<int> row = takeCursorReport()) {
      if (lateReports_ == 0) {
        return row;
      }
      // The answer to an earlier question, which came too late.
      --lateReports_;
      continue;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long leftMs = (end.tv_sec - now.tv_sec) * 1000L + (end.tv_nsec - now.tv_nsec) / 1000000L;
    if (ended_ || leftMs <= 0 || !readable(fd_, static_cast<int>(leftMs))) {
      // The answer may still arrive; counting it lets decodeQueued or the next call here discard
      // it.
      ++lateReports_;
      return std::nullopt;
    }
    ended_ = !readMore();
  }
}

std::optional<int> FdKeySource::takeCursorReport() {
  // ESC [ digits ; digits R, anywhere in what is queued.
  for (auto start = std::find(queued_.begin(), queued_.end(), kEscape); start != queued_.end();
       start = std::find(start + 1, queued_.end(), kEscape)) {
    auto at = start + 1;
    if (at == queued_.end() || *at != '[') {
      continue;
    }
    int row = 0;
    bool rowDigits = false;
    for (++at; at != queued_.end() && isDigit(*at); ++at) {
      // The cap keeps a long run of digits from overflowing: the largest value formed is 100000 *
      // 10 + 9.
      row = std::min(row * 10 + (*at - '0'), 100000);
      rowDigits = true;
    }
    if (!rowDigits || at == queued_.end() || *at != ';') {
      continue;
    }
    bool columnDigits = false;
    for (++at; at != queued_.end() && isDigit(*at); ++at) {
      columnDigits = true;
    }
    if (!columnDigits || at == queued_.end() || *at != 'R') {
      continue;
    }
    // Only the report goes; bytes before and after it keep their order.
    queued_.erase(start, at + 1);
    return row;
  }
  return std::nullopt;
}

FdKeySource::WaitResult FdKeySource::wait(int timeoutMs) {
  std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{wake_.fd, POLLIN, 0}};
  const nfds_t count = wake_.fd >= 0 ? 2 : 1;
  const std::optional<int> ready = pollUnlessBroken(fds.data(), count, timeoutMs);
  // No result means the flag was already raised and no poll took place.
  if (!ready) {
    return WaitResult::Interrupted;
  }
  if (*ready < 0) {
    if (errno != EINTR) {
      // Any other failure shows up again in the read, which ends the input.
      return WaitResult::Ready;
    }
    // A resize or a continue interrupts the wait as well as waking it: it is
    // seen to here, once.
    if (count == 2 && readable(wake_.fd, 0)) {
      woken();
    }
    return WaitResult::Interrupted;
  }
  if (*ready == 0) {
    return WaitResult::TimedOut;
  }
  // A wake goes ahead of input that is ready too; the unread input makes the next wait return at
  // once.
  if (count == 2 && fds[1].revents != 0) {
    woken();
    return WaitResult::Woken;
  }
  return WaitResult::Ready;
}

std::optional<int> FdKeySource::pollUnlessBroken(pollfd* fds, nfds_t count, int timeoutMs) {
  const timespec timeout = milliseconds(timeoutMs);
  const timespec* limit = timeoutMs < 0 ? nullptr : &timeout;
  if (!breakWait_) {
    return ppoll(fds, count, limit, nullptr);
  }
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  // Signals are held back before the flag is tested, and ppoll swaps in the waiting mask
  // atomically. A SIGINT landing between test and wait stays pending and interrupts ppoll, instead
  // of being missed until the next key.
  pthread_sigmask(SIG_BLOCK, &all, &before);
  std::optional<int> ready;
  int pollErrno = 0;
  if (!breakWait_->flag->isRaised()) {
    ready = ppoll(fds, count, limit, &breakWait_->mask);
    // Restoring the mask can run handlers that change errno, which wait() still has to read.
    pollErrno = errno;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = pollErrno;
  return ready;
}

void FdKeySource::takeWake() {
  if (wake_.fd >= 0 && readable(wake_.fd, 0)) {
    woken();
  }
}

bool FdKeySource::wakePending() const {
  return wake_.fd >= 0 && readable(wake_.fd, 0);
}

// NOLINTNEXTLINE(readability-make-member-function-const): onWake draws the screen again
void FdKeySource::woken() {
  // Wakes close together count as one: draining repeats until the descriptor stays quiet for
  // kBurstGapMs, and onWake runs once.
  do {
    drain(wake_.fd);
  } while (readable(wake_.fd, KeyWake::kBurstGapMs));
  wake_.onWake();
}

unsigned char FdKeySource::asTyped(unsigned char byte) const {
  if (lineEndsSwapped_ && (byte == kLineFeed || byte == kCarriageReturn)) {
    return byte == kLineFeed ? kCarriageReturn : kLineFeed;
  }
  return byte;
}

bool FdKeySource::readMore() {
  std::array<unsigned char, kReadSize> buffer{};
  const ssize_t count = read(fd_, buffer.data(), readSize_);
  if (count > 0) {
    queued_.insert(queued_.end(), buffer.begin(), buffer.begin() + count);
    return true;
  }
  // An interrupted or empty read keeps the input open with nothing queued, so callers wait again;
  // a count of 0 or another error ends it.
  return count < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace terminal
