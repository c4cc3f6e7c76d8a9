#pragma once

#include <memory>

#include "console/break_flag.hpp"
#include "console/display.hpp"
#include "console/key_source.hpp"

namespace terminal {

// The program's connection to the outside world. Interactive when standard
// input and standard output are both terminals: raw mode, screen drawing,
// decoded keys, signals. On a terminal that cannot move its cursor (TERM
// unset, empty or "dumb") the line mode: the terminal keeps its own mode,
// echo and line editing, and the dialogue goes out as plain lines without
// the entries the terminal already shows. Otherwise the piped mode: plain
// text lines out, input bytes in, no control sequences. Destroying the
// session puts the terminal back as it was found, on every way out.
class Session {
 public:
  // Opens the session for this process; SIGINT (and Ctrl+C) raise breakFlag.
  static std::unique_ptr<Session> open(console::BreakFlag& breakFlag);
  // The piped session on these descriptors, whatever they are: what open()
  // gives when standard input or output is no terminal.
  static std::unique_ptr<Session> openPiped(console::BreakFlag& breakFlag, int inFd, int outFd);

  virtual ~Session() = default;

  virtual int lineWidth() const = 0;
  virtual int scrollHeight() const = 0;
  virtual console::Display& display() = 0;
  virtual console::KeySource& keys() = 0;
  // Writes out whatever the display still holds, once the console has
  // closed; throws OutputFailure when that fails.
  virtual void finish() = 0;
};

}  // namespace terminal
