#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace terminal {

// A program running in a pane of a private tmux server, for tests that need
// a real terminal. The server's socket is a file in a folder of the test's
// own, so it goes when the folder does. The pane's command is run by sh.
class TmuxPane {
 public:
  static bool available();

  TmuxPane(std::string socketPath, int columns, int lines, const std::string& command);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // One key in tmux's names: "Enter", "Escape", "Left", "IC", "C-End", "C-c".
  void key(const std::string& name) const;
  // Each character as a key of its own.
  void type(const std::string& text) const;
  // The bytes in one go, as a terminal delivers a paste; no byte is changed
  // (an LF stays an LF).
  void paste(const std::string& bytes) const;
  // Wakes whatever in the pane waits with "tmux wait-for" on the channel, or
  // the next one to wait there.
  void signal(const std::string& channel) const;

  // The pane's lines, trailing blanks removed.
  std::vector<std::string> screen() const;
  // The lines that scrolled out of the pane into its history, oldest first,
  // then the pane's lines; trailing blanks removed.
  std::vector<std::string> historyAndScreen() const;
  // A tmux format of the pane, such as "#{cursor_flag}".
  std::string format(const std::string& text) const;
  void resize(int columns, int lines) const;

 private:
  std::string tmux(const std::string& arguments) const;

  std::string socket_;
};

// Polls until the condition holds or the time is up; returns the last result.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs a shell command; returns what it wrote to standard output.
std::string shellOutput(const std::string& command);

// The text in single quotes for sh.
std::string shellQuoted(const std::string& text);

}  // namespace terminal
