/*
 * Drives a tmux server by building one shell command line per operation: tmux() adds the private
 * socket, shellOutput() runs the line and collects what it prints. The constructor's new-session
 * starts the server and the destructor kills it. Failures raise nothing and come back as empty
 * output, so tests poll the screen through eventually().
 */
#include "terminal/real/tmux_pane.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <utility>

namespace terminal {

bool TmuxPane::available() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

TmuxPane::TmuxPane(std::string socketPath, int columns, int lines, const std::string& command)
    : socket_(std::move(socketPath)) {
  tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(lines) + " " +
       shellQuoted(command));
}

TmuxPane::~TmuxPane() {
  tmux("kill-server");
}

void TmuxPane::key(const std::string& name) const {
  tmux("send-keys " + shellQuoted(name));
}

void TmuxPane::type(const std::string& text) const {
  for (const char c : text) {
    // A lone ";" would separate tmux commands.
    tmux("send-keys -l " + shellQuoted(c == ';' ? std::string("\\;") : std::string(1, c)));
  }
}

void TmuxPane::paste(const std::string& bytes) const {
  // The "--" lets the bytes begin with a dash without being read as an option.
  tmux("set-buffer -b paste -- " + shellQuoted(bytes));
  // -r keeps tmux from turning each LF into a CR, and -d deletes the buffer once pasted.
  tmux("paste-buffer -d -r -b paste");
}

void TmuxPane::signal(const std::string& channel) const {
  tmux("wait-for -S " + shellQuoted(channel));
}

namespace {

std::vector<std::string> trimmedLines(const std::string& captured) {
  std::istringstream text(captured);
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    // On a blank line the search gives npos, and adding 1 wraps it to 0, so the line becomes
    // empty; "?   " becomes "?".
    lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return lines;
}

}  // namespace

std::vector<std::string> TmuxPane::screen() const {
  return trimmedLines(tmux("capture-pane -p"));
}

std::vector<std::string> TmuxPane::historyAndScreen() const {
  return trimmedLines(tmux("capture-pane -p -S -"));
}

std::string TmuxPane::format(const std::string& text) const {
  std::string value = tmux("display-message -p " + shellQuoted(text));
  while (!value.empty() && value.back() == '\n') {
    value.pop_back();
  }
  return value;
}

void TmuxPane::resize(int columns, int lines) const {
  tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(lines));
}

std::string TmuxPane::tmux(const std::string& arguments) const {
  // With /dev/null as configuration, a user's own tmux settings cannot change the results.
  return shellOutput("tmux -S " + shellQuoted(socket_) + " -f /dev/null " + arguments +
                     " 2>/dev/null");
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) {
      // One last check after the deadline, so a condition met during the final sleep still counts.
      return condition();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string shellOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return output;
  }
  std::array<char, 4096> buffer{};
  for (std::size_t count; (count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    output.append(buffer.data(), count);
  }
  // Waits for the command to exit; its status is dropped.
  pclose(pipe);
  return output;
}

std::string shellQuoted(const std::string& text) {
  std::string result = "'";
  for (const char c : text) {
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and reopens them: it's becomes 'it'\''s'.
    result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return result + "'";
}

}  // namespace terminal
