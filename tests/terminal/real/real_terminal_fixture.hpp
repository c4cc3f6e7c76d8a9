#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/program_test.hpp"
#include "terminal/real/dialogue_screen.hpp"
#include "terminal/real/tmux_pane.hpp"

namespace terminal {

// The height of every pane: the program's 25 lines.
inline constexpr int kPaneLines = 25;

// The program run by a shell script in a tmux pane of its own, 25 lines
// high. The script records the terminal's mode before and after the program,
// the program's process id and how it ended. A program stopped by Ctrl+Z is
// brought back with fg when the test signals "continue"; after the end the
// script prints the numbers 1 to 40, one a line, when the test signals
// "numbers", and then keeps the pane open.
class RealTerminalTest : public ::testing_support::ProgramTest<> {
 protected:
  void SetUp() override;
  void TearDown() override;

  void start(int columns);
  // The program starts only when the test signals "start"; until then the
  // terminal is in the shell's mode and keeps what is typed.
  void startWhenSignalled(int columns);

  // Resizes the pane and waits until the program has been told: tmux holds
  // back a resize that follows another one closely, for a quarter second,
  // while its window already shows the new size.
  void resize(int columns, int lines);
  // Waits until the pane's terminal has this size, which is when the
  // program is sent SIGWINCH and finds the size at its next look.
  void expectTerminalSize(int columns, int lines);

  // Whether the pane shows exactly these lines now (the rest blank).
  bool shows(const Screen& expected) const;
  // Waits until the pane shows exactly these lines (the rest blank).
  void expectScreen(const Screen& expected);
  // Waits until the line (counted from 1) reads so.
  void expectLine(int line, const std::string& text);
  // Waits until the cursor stands at "line;column", counted from 1.
  void expectCursor(const std::string& position);

  // Waits until a file of the run has its line; returns it.
  std::string written(const std::string& name);
  // Waits for the program to end; its status as sh reports it.
  std::string endStatus();
  // Answers "N" to the closing question: the program ends with the
  // dialogue's last screen and status 0.
  void answerNoAndExpectTheEnd(Dialogue& dialogue);
  pid_t programPid();

  // The terminal as the program found it: the mode recorded in the file
  // equals the one before the run, the cursor is shown, and no scrolling
  // region is left.
  void expectModePutBack(const std::string& modeFile);
  // After the end: the mode put back, and the shell's 40 lines scroll the
  // whole window, line 25 included. Draws over the screen, so it comes last.
  void expectTerminalPutBack();

  std::filesystem::path dir_;
  std::unique_ptr<TmuxPane> pane_;

 private:
  void startScript(int columns, const std::string& gate);
  void expectFormat(const std::string& format, const std::string& expected);
};

}  // namespace terminal
