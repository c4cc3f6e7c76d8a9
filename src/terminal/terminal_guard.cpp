#include "terminal/terminal_guard.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/control_sequences.hpp"
#include "terminal/fd_output.hpp"
#include "terminal/signal_scope.hpp"
#include "terminal/terminal_mode.hpp"
#include "terminal/terminal_size.hpp"

namespace terminal {
namespace {

// Everything the handlers need of the terminal that is held.
struct HeldTerminal {
  std::atomic<bool> active{false};
  // In raw mode and showing the program's screen; the ways out put it back
  // only then. Not so while stopped, or continued in the background.
  std::atomic<bool> holding{false};
  // Continued after a stop since the display last drew.
  std::atomic<bool> continued{false};
  int inFd = -1;
  int outFd = -1;
  int wakeWrite = -1;
  termios saved{};
  termios raw{};
  CursorRecord cursor;
};

HeldTerminal held;

// The bytes of every way out, composed without allocating.
class RestoreBytes {
 public:
  void add(std::string_view part) noexcept {
    const std::size_t room = bytes_.size() - size_;
    const std::size_t count = std::min(part.size(), room);
    std::copy_n(part.data(), count, bytes_.data() + size_);
    size_ += count;
  }
  [[nodiscard]] std::string_view view() const noexcept { return {bytes_.data(), size_}; }

 private:
  std::array<char, 64> bytes_{};
  std::size_t size_ = 0;
};

// Where the cursor is left: where the screen has it after the program's own
// end, which has ended its line; after a signal, on a line of its own below
// everything written, so what the shell writes next spoils nothing. The rows
// below it are erased: a window resized since the display last drew may
// still show rows of its earlier layout there.
enum class Leave { AtCursor, BelowScreen };

void putBack(Leave leave) noexcept {
  RestoreBytes bytes;
  bytes.add(sequences::kResetScrollRegion);
  sequences::NumberedSequence position{};
  if (leave == Leave::AtCursor) {
    bytes.add({position.data(), sequences::cursorPosition(held.cursor.line.load(),
                                                          held.cursor.column.load(), position)});
  } else if (const TerminalSize now = querySize(held.outFd);
             now.lines != held.cursor.lines.load() || now.columns != held.cursor.columns.load()) {
    // Resized since the display drew: its rows may be anywhere, and below
    // the window's last row is below all of them.
    bytes.add({position.data(), sequences::cursorPosition(now.lines, 1, position)});
    bytes.add(sequences::kLineFeed);
    bytes.add(sequences::kCarriageReturn);
  } else if (const int last = held.cursor.lastWrittenRow.load(); last > 0) {
    // The line feed scrolls when that line is the terminal's last.
    bytes.add({position.data(), sequences::cursorPosition(last, 1, position)});
    bytes.add(sequences::kLineFeed);
    bytes.add(sequences::kCarriageReturn);
    bytes.add(sequences::kEraseBelow);
  } else {
    bytes.add({position.data(), sequences::cursorPosition(1, 1, position)});
    bytes.add(sequences::kEraseBelow);
  }
  bytes.add(sequences::kShowCursor);
  if (held.cursor.insertShape.exchange(false)) {
    bytes.add(sequences::kNormalCursorShape);
  }
  writeAll(held.outFd, bytes.view());
  applyMode(held.inFd, held.saved);
  // What the terminal shows now is no longer what the display sent.
  held.cursor.shown.store(false);
}

// The program's own end, after the display's last flush: what it has put
// back already is not sent again.
void putBackAfterDisplay() noexcept {
  if (!held.cursor.shown.load()) {
    putBack(Leave::AtCursor);
    return;
  }
  if (held.cursor.insertShape.exchange(false)) {
    writeAll(held.outFd, sequences::kNormalCursorShape);
  }
  applyMode(held.inFd, held.saved);
}

void wake() noexcept {
  const char byte = 'w';
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t written = write(held.wakeWrite, &byte, 1);
}

// Raw mode again and the screen drawn again; a process continued in the
// background leaves the terminal to the shell until it is brought back.
void resume() noexcept {
  held.continued.store(true);
  if (tcgetpgrp(held.inFd) == getpgrp()) {
    applyMode(held.inFd, held.raw);
    held.holding.store(true);
  } else {
    // Stopped by SIGSTOP, which no handler sees, the terminal went to the
    // shell all the same.
    held.holding.store(false);
  }
  wake();
}

void onFatal(int signal) {
  if (held.active.exchange(false) && held.holding.exchange(false)) {
    putBack(Leave::BelowScreen);
  }
  raiseWithDefaultAction(signal);
}

void onStop(int signal) {
  const int savedErrno = errno;
  if (held.active.load() && held.holding.exchange(false)) {
    // The shell's notice comes on a line of its own, whatever the shell.
    putBack(Leave::BelowScreen);
  }
  struct sigaction ours {};
  sigaction(signal, nullptr, &ours);
  raiseWithDefaultAction(signal);
  // Continued (or never stopped, in an orphaned process group).
  sigaction(signal, &ours, nullptr);
  if (held.active.load()) {
    resume();
  }
  errno = savedErrno;
}

void onContinue(int /*signal*/) {
  const int savedErrno = errno;
  if (held.active.load()) {
    resume();
  }
  errno = savedErrno;
}

void onResize(int /*signal*/) {
  const int savedErrno = errno;
  wake();
  errno = savedErrno;
}

using Handler = void (*)(int);

// The signals whose default action ends the process; the real-time signals
// come on top.
constexpr auto kEnding = std::to_array<int>({
    SIGTERM,   SIGHUP,  SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
    SIGXFSZ,   SIGPIPE, SIGPOLL, SIGTRAP, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGSYS,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
});

std::vector<std::pair<int, Handler>> handlers() {
  std::vector<std::pair<int, Handler>> all{
      {SIGTSTP, onStop}, {SIGCONT, onContinue}, {SIGWINCH, onResize}};
  for (const int signal : kEnding) {
    all.emplace_back(signal, onFatal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    all.emplace_back(signal, onFatal);
  }
  return all;
}

// A stack overflow leaves no stack for the handler: the crash signals run on
// one of their own.
bool isCrash(int signal) {
  return signal == SIGSEGV || signal == SIGBUS;
}

alignas(16) std::array<char, std::size_t{64} * 1024> crashStack;

bool useCrashStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) {
    // The program already has one (a sanitizer's, say).
    return false;
  }
  stack_t own{};
  own.ss_sp = crashStack.data();
  own.ss_size = crashStack.size();
  return sigaltstack(&own, nullptr) == 0;
}

void makeNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

TerminalGuard::TerminalGuard(int inFd, int outFd, const termios& saved, const termios& raw) {
  std::array<int, 2> wakePipe{-1, -1};
  if (pipe(wakePipe.data()) == 0) {
    makeNonBlocking(wakePipe[0]);
    makeNonBlocking(wakePipe[1]);
  }
  wakeRead_ = wakePipe[0];
  held.inFd = inFd;
  held.outFd = outFd;
  held.wakeWrite = wakePipe[1];
  held.saved = saved;
  held.raw = raw;
  held.cursor.line.store(1);
  held.cursor.column.store(1);
  held.cursor.lastWrittenRow.store(0);
  held.cursor.shown.store(false);
  held.cursor.insertShape.store(false);
  held.active.store(true);
  held.holding.store(true);

  ownStack_ = useCrashStack();
  sigset_t all;
  sigfillset(&all);
  for (const auto& [signal, handler] : handlers()) {
    // Output interrupted by a resize or a continue goes on by itself.
    const int flags = SA_RESTART | (isCrash(signal) ? SA_ONSTACK : 0);
    // Nothing else runs while the terminal is put back: a second ending
    // signal waits, and a restore from the background cannot be stopped.
    scopes_.emplace_back(signal, handler, flags, handler == onFatal ? &all : nullptr);
  }
  applyMode(inFd, held.raw);
}

TerminalGuard::~TerminalGuard() {
  if (held.active.exchange(false) && held.holding.exchange(false)) {
    putBackAfterDisplay();
  }
  scopes_.clear();
  if (ownStack_) {
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
  }
  if (wakeRead_ >= 0) {
    close(wakeRead_);
    close(held.wakeWrite);
  }
  held.wakeWrite = -1;
}

// NOLINTNEXTLINE(readability-make-member-function-const): holding changes the terminal
TerminalGuard::Hold TerminalGuard::hold() {
  if (held.holding.load()) {
    return Hold::Kept;
  }
  if (!waitForForeground(held.inFd)) {
    return Hold::Lost;
  }
  // Continued in the foreground, the handler has done this already.
  if (!held.holding.exchange(true)) {
    applyMode(held.inFd, held.raw);
  }
  // Those wake-ups came while the terminal was not ours; the caller draws
  // the screen now.
  std::array<char, 64> drained{};
  while (read(wakeRead_, drained.data(), drained.size()) > 0) {
  }
  return Hold::Regained;
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): only a guard knows
bool TerminalGuard::takeContinued() {
  return held.continued.exchange(false);
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): only a guard hands it out
CursorRecord& TerminalGuard::cursorRecord() {
  return held.cursor;
}

}  // namespace terminal
