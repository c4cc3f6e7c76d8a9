/*
 * Runs a program to its end with given input and arguments and hands back its output, error text
 * and exit status. The three standard streams go through temporary files, so the parent can wait
 * first and read afterwards without a full pipe ever blocking the child. The files are removed
 * when the run's scope ends, by return or by exception. Two environment lookups tell tests which
 * program to run and whether they run under CI.
 */
#include "support/program_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX has us declare it

namespace testing_support {
namespace {

std::string readWhole(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// A temporary file that is removed with this object.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& contents) {
    // mkstemp overwrites the six X's in place, so the pattern must be a writable string and holds
    // the real name only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "callvalue-XXXXXX").string();
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
      throw std::system_error(errno, std::generic_category(), "mkstemp");
    }
    path_ = pattern;
    const bool written = write(descriptor, contents.data(), contents.size()) ==
                         static_cast<ssize_t>(contents.size());
    close(descriptor);
    if (!written) {
      throw std::runtime_error("cannot write " + path_.string());
    }
  }
  // A copy would remove the same path a second time, and while the other object still uses it.
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { std::filesystem::remove(path_); }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

ProgramRun runProgram(const std::filesystem::path& program, const std::string& input,
                      const std::vector<std::string>& arguments) {
  const TemporaryFile in(input);
  // Created empty up front, because the child opens its output files without O_CREAT.
  const TemporaryFile out("");
  const TemporaryFile errors("");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.path().c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.path().c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.path().c_str(), O_WRONLY, 0);
  std::vector<std::string> words = {program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of words, which must not change or grow until the spawn
  // is done.
  std::vector<char*> argv;
  argv.reserve(words.size());
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  // posix_spawn returns its error number instead of setting errno, and takes the path as given,
  // without a PATH search.
  const int spawned =
      posix_spawn(&child, words.front().c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::system_error(spawned, std::generic_category(), "posix_spawn");
  }

  int waitStatus = 0;
  if (waitpid(child, &waitStatus, 0) != child) {
    throw std::system_error(errno, std::generic_category(), "waitpid");
  }
  ProgramRun run;
  run.output = readWhole(out.path());
  run.errors = readWhole(errors.path());
  // Death by a signal follows the shell's convention: SIGABRT, 6, gives 134.
  run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  return run;
}

std::string programUnderTest() {
  const char* program = std::getenv("CALLVALUE_BINARY");
  return program == nullptr ? std::string() : std::string(program);
}

bool underContinuousIntegration() {
  const char* ci = std::getenv("CI");
  // Only the exact text "true" counts; "1" or "TRUE" gives false.
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace testing_support
