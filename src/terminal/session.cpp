#include "terminal/session.hpp"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "console/screen.hpp"
#include "terminal/break_signal.hpp"
#include "terminal/control_sequences.hpp"
#include "terminal/fd_key_source.hpp"
#include "terminal/fd_output.hpp"
#include "terminal/pipe_display.hpp"
#include "terminal/terminal_display.hpp"
#include "terminal/terminal_guard.hpp"
#include "terminal/terminal_mode.hpp"
#include "terminal/terminal_size.hpp"

namespace terminal {
namespace {

constexpr int kWideLine = 80;
constexpr int kNarrowLine = 40;
constexpr int kScrollHeight = console::Screen::kLines - 1;

// The terminal display, shown only while the program holds the terminal: a
// program continued in the background writes nothing, and at its next flush
// it waits, stopped, until it is in the foreground again, and then draws the
// whole screen.
class HeldDisplay final : public console::Display {
 public:
  // beforeFlush: sees to a resize or a continue not yet seen to, so that
  // the screen is drawn once for it, and for the window as it is.
  HeldDisplay(TerminalDisplay& display, TerminalGuard& guard, std::function<void()> beforeFlush)
      : display_(display), guard_(guard), beforeFlush_(std::move(beforeFlush)) {}

  void clear() override { display_.clear(); }
  void putChar(int line, int column, char character) override {
    display_.putChar(line, column, character);
  }
  void eraseChar(int line, int column) override { display_.eraseChar(line, column); }
  void scrollUp() override { display_.scrollUp(); }
  void moveCursor(int line, int column) override { display_.moveCursor(line, column); }
  void setCursorVisible(bool visible) override { display_.setCursorVisible(visible); }
  void setCursorShape(console::CursorShape shape) override { display_.setCursorShape(shape); }
  void bell() override { display_.bell(); }
  void flush() override {
    beforeFlush_();
    switch (guard_.hold()) {
      case TerminalGuard::Hold::Kept:
        display_.flush();
        break;
      case TerminalGuard::Hold::Regained:
        guard_.takeContinued();
        display_.redraw(querySize(STDOUT_FILENO), true);
        break;
      case TerminalGuard::Hold::Lost:
        break;
    }
  }

  // After a resize or a continue (or a burst of them). After a resize the
  // terminal is asked where its cursor is now: a window that grew may have
  // pulled rows back from its history.
  void redraw(FdKeySource& keys) {
    const TerminalGuard::Hold hold = guard_.hold();
    if (hold == TerminalGuard::Hold::Lost) {
      return;
    }
    const bool afterStop = guard_.takeContinued() || hold == TerminalGuard::Hold::Regained;
    const TerminalSize size = querySize(STDOUT_FILENO);
    std::optional<int> cursorRow;
    if (!afterStop && writeAll(STDOUT_FILENO, sequences::kCursorPositionQuery)) {
      cursorRow = keys.awaitCursorReport(kCursorReportWaitMs);
      // Resized again meanwhile (the window may take a new size before the
      // terminal tells of it): the answer may be for another size, and the
      // screen is drawn once the terminal has told, with its own answer.
      if (keys.wakePending()) {
        return;
      }
      const TerminalSize now = querySize(STDOUT_FILENO);
      if (now.lines != size.lines || now.columns != size.columns || cursorRow > size.lines) {
        cursorRow.reset();
      }
    }
    display_.redraw(size, afterStop, cursorRow);
  }

 private:
  // A terminal answers at once, even a busy one within this; one that does
  // not answer costs this much delay, once per resize.
  static constexpr int kCursorReportWaitMs = 1000;

  TerminalDisplay& display_;
  TerminalGuard& guard_;
  std::function<void()> beforeFlush_;
};

// Both ends are terminals: raw mode, drawing, signals.
class InteractiveSession final : public Session {
 public:
  InteractiveSession(console::BreakFlag& breakFlag, const termios& saved)
      : breakSignal_(breakFlag),
        size_(querySize(STDOUT_FILENO)),
        // A terminal narrower than 80 columns gets the 40-column screen.
        lineWidth_(size_.columns < kWideLine ? kNarrowLine : kWideLine),
        // On a short terminal too the screen has its 24 lines that scroll: the
        // window shows their last rows, and a window that grows shows more.
        scrollHeight_(kScrollHeight),
        // Without SIGINT, Ctrl+C is still the break, as a key.
        guard_(STDIN_FILENO, STDOUT_FILENO, saved, rawMode(saved, !breakSignal_.catchesSignal())),
        display_(STDOUT_FILENO, lineWidth_, scrollHeight_, size_, guard_.cursorRecord()),
        heldDisplay_(display_, guard_, [this] { keys_.takeWake(); }),
        keys_(STDIN_FILENO, breakSignal_.breakWait(),
              KeyWake{guard_.wakeFd(), [this] { heldDisplay_.redraw(keys_); }}) {}
  InteractiveSession(const InteractiveSession&) = delete;
  InteractiveSession& operator=(const InteractiveSession&) = delete;

  // The guard, destroyed next, puts the terminal back.
  ~InteractiveSession() override { heldDisplay_.flush(); }

  // Nothing is left: the console's close has flushed the display, and a
  // terminal that takes no more output ends nothing (the guard, at the
  // session's end, still puts it back as far as it can).
  void finish() override {}

  int lineWidth() const override { return lineWidth_; }
  int scrollHeight() const override { return scrollHeight_; }
  console::Display& display() override { return heldDisplay_; }
  console::KeySource& keys() override { return keys_; }

 private:
  BreakSignal breakSignal_;
  TerminalSize size_;
  int lineWidth_;
  int scrollHeight_;
  TerminalGuard guard_;
  TerminalDisplay display_;
  HeldDisplay heldDisplay_;
  FdKeySource keys_;
};

// Plain text out, bytes in: standard input or output is a pipe or a file
// (the entries echoed behind their prompts), or a terminal that cannot move
// its cursor (TERM says so), which stays in its own line mode, echoing and
// editing each line itself. Each prompt goes out before its line is read; no
// control sequence is sent; SIGINT (Ctrl+C) is the break.
class PlainSession final : public Session {
 public:
  PlainSession(console::BreakFlag& breakFlag, PipeDisplay::Entries entries, int inFd, int outFd)
      : breakSignal_(breakFlag),
        display_(outFd, kScrollHeight, entries, [this] { return keys_.hasQueued(); }),
        keys_(
            inFd, breakSignal_.breakWait(), {}, [this] { display_.showAll(); },
            EscapeTiming::Untimed) {}
  PlainSession(const PlainSession&) = delete;
  PlainSession& operator=(const PlainSession&) = delete;

  // Closed without finish(), on the way out of a run that has failed
  // already: what is left goes out as far as it can, and a failure to write
  // it has nothing left to tell.
  ~PlainSession() override {
    try {
      display_.finish();
    } catch (const OutputFailure&) {
    }
  }

  void finish() override { display_.finish(); }

  int lineWidth() const override { return kWideLine; }
  int scrollHeight() const override { return kScrollHeight; }
  console::Display& display() override { return display_; }
  console::KeySource& keys() override { return entryKeys_; }

 private:
  BreakSignal breakSignal_;
  PipeDisplay display_;
  FdKeySource keys_;
  PipeEntryKeys entryKeys_{keys_, display_};
};

// TERM unset, empty or "dumb": a terminal that takes no control sequences.
bool cannotMoveTheCursor() {
  const char* const name = std::getenv("TERM");
  return name == nullptr || *name == '\0' || std::string_view(name) == "dumb";
}

}  // namespace

std::unique_ptr<Session> Session::open(console::BreakFlag& breakFlag) {
  const bool onTerminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
  if (onTerminal && cannotMoveTheCursor()) {
    return std::make_unique<PlainSession>(breakFlag, PipeDisplay::Entries::EchoedByTheTerminal,
                                          STDIN_FILENO, STDOUT_FILENO);
  }
  termios saved{};
  // Started in the background, the program takes the terminal (its mode
  // included) only once the shell has brought it to the foreground.
  if (onTerminal && waitForForeground(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0) {
    return std::make_unique<InteractiveSession>(breakFlag, saved);
  }
  return openPiped(breakFlag, STDIN_FILENO, STDOUT_FILENO);
}

std::unique_ptr<Session> Session::openPiped(console::BreakFlag& breakFlag, int inFd, int outFd) {
  return std::make_unique<PlainSession>(breakFlag, PipeDisplay::Entries::Written, inFd, outFd);
}

}  // namespace terminal
