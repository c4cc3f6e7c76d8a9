// The program in piped mode, driven as another program would drive it:
// answering prompt by prompt, editing through the bytes, breaking with SIGINT.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/case_name.hpp"
#include "support/program_test.hpp"
#include "terminal/test_pipe.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX has us declare it

namespace terminal {
namespace {

using std::chrono::milliseconds;

// How long the program may stay silent before a read gives up.
constexpr int kQuietMs = 10000;

class PipedProgramTest : public ::testing_support::ProgramTest<> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (!ready()) {
      return;
    }
    const char* binary = program().c_str();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_.readEnd(), STDIN_FILENO);
    if (outputPath_ == nullptr) {
      posix_spawn_file_actions_adddup2(&actions, output_.writeEnd(), STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath_, O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::array<char*, 2> argv{const_cast<char*>(binary), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, binary, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    output_.closeWriteEnd();
  }

  void TearDown() override {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Reads until the output ends with the text, or nothing came for a while.
  std::string readUntil(const std::string& ending) {
    for (;;) {
      if (outputText_.size() >= ending.size() &&
          outputText_.compare(outputText_.size() - ending.size(), ending.size(), ending) == 0) {
        return outputText_;
      }
      pollfd ready{output_.readEnd(), POLLIN, 0};
      if (poll(&ready, 1, kQuietMs) <= 0) {
        return outputText_;
      }
      std::array<char, 4096> buffer{};
      const ssize_t count = read(output_.readEnd(), buffer.data(), buffer.size());
      if (count <= 0) {
        return outputText_;
      }
      outputText_.append(buffer.data(), static_cast<std::size_t>(count));
    }
  }

  // Everything the program writes until it closes its output.
  std::string readToEnd() {
    std::array<char, 4096> buffer{};
    for (;;) {
      pollfd ready{output_.readEnd(), POLLIN, 0};
      if (poll(&ready, 1, kQuietMs) <= 0) {
        return outputText_;
      }
      const ssize_t count = read(output_.readEnd(), buffer.data(), buffer.size());
      if (count <= 0) {
        return outputText_;
      }
      outputText_.append(buffer.data(), static_cast<std::size_t>(count));
    }
  }

  static void expectEnding(const std::string& text, const std::string& ending) {
    EXPECT_TRUE(text.ends_with(ending)) << "the output so far:\n"
                                        << text << "\ndoes not end with:\n"
                                        << ending;
  }

  // The exit status; -1 for a program that does not end by itself in time.
  int exitStatus() {
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + milliseconds(kQuietMs);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        return -1;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Where standard output goes instead of the pipe read by the test.
  const char* outputPath_ = nullptr;
  TestPipe input_;
  TestPipe output_;
  std::string outputText_;
  pid_t pid_ = 0;
  bool waited_ = false;
};

TEST_F(PipedProgramTest, ShowsEachPromptBeforeItsAnswerIsWritten) {
  EXPECT_EQ(readUntil("? "),
            "THIS PROGRAM CALCULATES AMERICAN CALL\n"
            "OPTION VALUES NUMERICALLY VIA A BINOMIAL\n"
            "APPROXIMATION.\n\n\n"
            "ENTER THE NUMBER OF ITERATIONS DESIRED\n"
            "EXAMPLE: 150\n"
            "? ");
  input_.send("1\r\n");
  expectEnding(readUntil("PRICE\n? "), "? 1\nENTER THE UNDERLYING STOCK PRICE\n? ");
  input_.send("100\r");
  expectEnding(readUntil("STRIKE PRICE\n? "), "? 100\nENTER THE STRIKE PRICE\n? ");
  input_.closeWriteEnd();
  expectEnding(readUntil("? \n\n"), "ENTER THE STRIKE PRICE\n? \n\n");
  EXPECT_EQ(exitStatus(), 1);
}

TEST_F(PipedProgramTest, SigintAtAWaitingPromptIsTheBreak) {
  readUntil("EXAMPLE: 150\n? ");
  kill(pid_, SIGINT);
  expectEnding(readUntil("*Break*\n"), "EXAMPLE: 150\n? \n*Break*\n");
  EXPECT_EQ(exitStatus(), 0);
}

TEST_F(PipedProgramTest, SigintInsideAnEntryShowsTheEntryThenTheBreak) {
  readUntil("EXAMPLE: 150\n? ");
  input_.send("12");
  std::this_thread::sleep_for(milliseconds(200));
  kill(pid_, SIGINT);
  expectEnding(readUntil("*Break*\n"), "EXAMPLE: 150\n? 12\n*Break*\n");
  EXPECT_EQ(exitStatus(), 0);
}

TEST_F(PipedProgramTest, EntriesEditedByTheBytesShowAsTheEditorLeftThem) {
  // Backspace, and Esc followed by nothing for a while, as typed keys would.
  input_.send("25\x7f\x7f");
  input_.send("3\x1b");
  std::this_thread::sleep_for(milliseconds(200));
  input_.send("1\n");
  EXPECT_TRUE(
      readUntil("PRICE\n? ").ends_with("EXAMPLE: 150\n? 1\nENTER THE UNDERLYING STOCK PRICE\n? "));
}

TEST_F(PipedProgramTest, AnEntryOverTwoRowsEchoesAsTheScreenShowsItAtItsEnd) {
  // "1", 76 blanks and "9" fill the prompt's row; Backspace takes the 9 back.
  input_.send("1" + std::string(76, ' ') + "9\x7f\r");
  expectEnding(readUntil("PRICE\n? "), "EXAMPLE: 150\n? 1" + std::string(76, ' ') +
                                           "\nENTER THE UNDERLYING STOCK PRICE\n? ");
}

TEST_F(PipedProgramTest, AnEntryIsEchoedOnlyWhenItEnds) {
  readUntil("EXAMPLE: 150\n? ");
  input_.send("12");
  // The program now waits for more: the prompt is out, the entry is not.
  std::this_thread::sleep_for(milliseconds(300));
  pollfd ready{output_.readEnd(), POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 0);
  input_.send(
      "\x7f"
      "3\r");
  expectEnding(readUntil("PRICE\n? "), "EXAMPLE: 150\n? 13\nENTER THE UNDERLYING STOCK PRICE\n? ");
}

// Answers full of escapes, sent in one go or piece by piece with pauses
// longer than any wait a terminal would allow: the transcript is the same.
class FullOutputTest : public PipedProgramTest {
 protected:
  FullOutputTest() { outputPath_ = "/dev/full"; }
};

TEST_F(FullOutputTest, AnOutputThatCannotBeWrittenEndsTheRunAtOnceAsAFailure) {
  // A whole valuation answered, and the input kept open: the run neither
  // ends as a success nor waits for more.
  input_.send("2\n100\n100\n365\nN\n1.05\nN\n.2\n0\nN\n");
  EXPECT_EQ(exitStatus(), 1);
}

struct Delivery {
  const char* name;
  milliseconds pause;
};

// Test listings show the case's name, not its bytes.
void PrintTo(const Delivery& test, std::ostream* out) {
  *out << test.name;
}

class PipedEscapesTest : public PipedProgramTest, public testing::WithParamInterface<Delivery> {};

TEST_P(PipedEscapesTest, DecodeTheSameHoweverTheBytesArrive) {
  const std::vector<std::string> pieces{
      "123\x1b", "45\r",                    // Esc erases "123": 45
      "10\x1b",  "[",    "D",       "5\r",  // Left, then 5 over the 0: 15
      "Y\x1b",   "\r",                      // Esc erases "Y": the empty entry
      "9\x1bO",  "D",    "1\x1b[5", "~\r",  // SS3 Left, 1 over the 9, Page Up refused
      "Y\x1b",   "\x1b", "\r",              // the empty answer: no bill quotes asked for
  };
  for (const std::string& piece : pieces) {
    std::this_thread::sleep_for(GetParam().pause);
    input_.send(piece);
  }
  input_.closeWriteEnd();
  EXPECT_EQ(readToEnd(),
            "THIS PROGRAM CALCULATES AMERICAN CALL\n"
            "OPTION VALUES NUMERICALLY VIA A BINOMIAL\n"
            "APPROXIMATION.\n\n\n"
            "ENTER THE NUMBER OF ITERATIONS DESIRED\n"
            "EXAMPLE: 150\n"
            "? 45\n"
            "ENTER THE UNDERLYING STOCK PRICE\n"
            "? 15\n"
            "ENTER THE STRIKE PRICE\n"
            "? \n"
            "ENTER THE DAYS TO MATURITY\n"
            "? 1\n"
            " DO YOU WANT TO HAVE THE INTEREST RATE\n"
            "CALCULATED? (TYPE Y OR N)\n"
            "? \n"
            "ENTER ONE PLUS THE INTEREST RATE ON THE U.S. TBILL\n"
            "WITH CLOSEST MATURITY DATE TO THE OPTION'S\n"
            "EXPIRATION DATE. EXAMPLE: 1.05 \n"
            "? \n\n");
  EXPECT_EQ(exitStatus(), 1);
}

INSTANTIATE_TEST_SUITE_P(Deliveries, PipedEscapesTest,
                         testing::Values(Delivery{"InOneGo", milliseconds(0)},
                                         Delivery{"WithPauses", milliseconds(200)}),
                         testing_support::CaseName());

// One valuation answered, up to the closing question.
constexpr const char* kOneValuation = "1\n100\n100\n365\nN\n1.05\nN\n.2\n0\n";

struct LastLineCase {
  const char* name;
  const char* lastLine;
};

void PrintTo(const LastLineCase& test, std::ostream* out) {
  *out << test.name;
}

// Columns: the case's name and the bytes of the input's last line, with no
// line end behind them: each is an answer to the closing question.
const LastLineCase kLastLines[] = {
    {"Letter", "N"},        {"EscapeSequenceCutShort", "\x1b[1"}, {"BareIntroducer", "\x1b["},
    {"LoneEscape", "\x1b"}, {"PasteMark", "\x1b[200~"},
};

class PipedLastLineTest : public PipedProgramTest,
                          public testing::WithParamInterface<LastLineCase> {};

TEST_P(PipedLastLineTest, ALastLineWithoutALineEndIsAnEntry) {
  input_.send(std::string(kOneValuation) + GetParam().lastLine);
  input_.closeWriteEnd();
  const std::string text = readToEnd();
  EXPECT_TRUE(text.find("CALL OPTION? (ENTER Y OR N).\n? ") != std::string::npos) << text;
  EXPECT_EQ(exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(LastLines, PipedLastLineTest, testing::ValuesIn(kLastLines),
                         testing_support::CaseName());

TEST_F(PipedProgramTest, AUtf8CharacterIsEchoedAsOneCharacter) {
  // "é" and "€" at a numeric prompt: one "?" each in the echo, then the
  // line is rejected.
  input_.send("\xc3\xa9\xe2\x82\xac\n");
  expectEnding(readUntil("?Redo from start\n? "), "EXAMPLE: 150\n? ??\n?Redo from start\n? ");
}

// The answers given, the output going to a file that may grow to 1 KiB:
// the exit status, standard error, and "written" when the file is not empty.
// Writing beyond the limit fails (SIGXFSZ ignored), however far the run has
// come.
std::string runWithOutputLimit(const std::string& binary, const std::string& answers) {
  const std::string command = "dir=$(mktemp -d) && cd \"$dir\" && printf '%s' '" + answers +
                              "' > answers && (trap '' XFSZ; ulimit -f 1; exec '" + binary +
                              "' < answers > output 2> errors); echo $?; cat errors; "
                              "test -s output && echo written; rm -r \"$dir\"";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return "popen failed";
  }
  std::string result;
  std::array<char, 256> buffer{};
  for (std::size_t count; (count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    result.append(buffer.data(), count);
  }
  pclose(pipe);
  return result;
}

// Valuations, "Y" between them and "N" behind the last.
std::string valuations(int count) {
  std::string answers;
  for (int valuation = 1; valuation <= count; ++valuation) {
    answers += std::string(kOneValuation) + (valuation < count ? "Y\n" : "N\n");
  }
  return answers;
}

constexpr const char* kTooLarge =
    "1\ncallvalue: the output could not be written: File too large\nwritten\n";

class PipedOutputTest : public ::testing_support::ProgramTest<> {};

TEST_F(PipedOutputTest, AnOutputThatFailsMidRunEndsTheRunAsAFailure) {
  // Three valuations and the last answer: more output than the file may
  // take, which the first prompts still fit in.
  EXPECT_EQ(runWithOutputLimit(program(), valuations(3)), kTooLarge);
}

struct LastWriteCase {
  const char* name;
  const char* unreadInput;
};

class PipedLastWriteTest
    : public ::testing_support::ProgramTest<testing::TestWithParam<LastWriteCase>> {};

// All of the input is read at once, so that the output of two valuations,
// more than the file may take, goes out in the run's last write only, after
// the closing answer; lines left unread behind that answer leave the same
// last write to the session's end.
const LastWriteCase kLastWrites[] = {
    {"NothingLeftUnread", ""},
    {"LinesLeftUnread", "left over\n"},
};

TEST_P(PipedLastWriteTest, ALastWriteThatFailsEndsTheRunAsAFailure) {
  EXPECT_EQ(runWithOutputLimit(program(), valuations(2) + GetParam().unreadInput), kTooLarge);
}

INSTANTIATE_TEST_SUITE_P(LastWrites, PipedLastWriteTest, testing::ValuesIn(kLastWrites),
                         testing_support::CaseName());

}  // namespace
}  // namespace terminal
