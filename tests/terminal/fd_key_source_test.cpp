#include "terminal/fd_key_source.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "terminal/break_signal.hpp"
#include "terminal/key_printer.hpp"
#include "terminal/test_pipe.hpp"

namespace terminal {
namespace {

using console::Key;
using console::KeyKind;
using std::chrono::milliseconds;

Key character(char c) {
  return Key{KeyKind::Character, c};
}

// The key source reads the pipe's read end; the test types into its write end.
template <EscapeTiming kTiming>
class KeySourceTest : public testing::Test {
 protected:
  std::vector<Key> keys(std::size_t count) {
    std::vector<Key> result;
    while (result.size() < count) {
      result.push_back(source_.nextKey());
    }
    return result;
  }
  // Bytes that arrive after a pause, while the key source is waiting.
  void sendLater(milliseconds pause, const std::string& bytes) { sendInPieces({{pause, bytes}}); }
  // Each piece after its pause.
  void sendInPieces(std::vector<std::pair<milliseconds, std::string>> pieces) {
    writer_ = std::thread([this, pieces = std::move(pieces)] {
      for (const auto& [pause, bytes] : pieces) {
        std::this_thread::sleep_for(pause);
        input_.send(bytes);
      }
    });
  }
  void TearDown() override {
    if (writer_.joinable()) {
      writer_.join();
    }
  }

  TestPipe input_;
  FdKeySource source_{input_.readEnd(), std::nullopt, {}, {}, kTiming};
  std::thread writer_;
};

// A terminal's bytes.
using FdKeySourceTest = KeySourceTest<EscapeTiming::Timed>;
// Piped bytes: an ESC is decided by what follows it, however late.
using UntimedKeySourceTest = KeySourceTest<EscapeTiming::Untimed>;

TEST_F(FdKeySourceTest, KeepsTypeaheadForTheNextEntries) {
  input_.send("12\r\n34\n\x1b[D");
  EXPECT_EQ(keys(7),
            (std::vector<Key>{character('1'), character('2'), Key{KeyKind::Enter}, character('3'),
                              character('4'), Key{KeyKind::Enter}, Key{KeyKind::Left}}));
}

TEST_F(FdKeySourceTest, AnEscapeFollowedByNothingIsTheEscKey) {
  input_.send("\x1b");
  sendLater(milliseconds(FdKeySource::kLoneEscapeMs + 300), "[D");
  EXPECT_EQ(keys(3), (std::vector<Key>{Key{KeyKind::Escape}, character('['), character('D')}));
}

TEST_F(FdKeySourceTest, AnArrowWhoseBytesComeApartIsStillTheArrow) {
  sendInPieces({{milliseconds(0), "\x1b"}, {milliseconds(200), "["}, {milliseconds(200), "D"}});
  EXPECT_EQ(source_.nextKey(), Key{KeyKind::Left});
}

TEST_F(FdKeySourceTest, ASequenceMayArriveInPieces) {
  input_.send("\x1b[");
  sendLater(milliseconds(200), "3~");
  EXPECT_EQ(source_.nextKey(), Key{KeyKind::Delete});
}

TEST_F(FdKeySourceTest, ASequenceCutShortIsDroppedAfterItsTimeOut) {
  input_.send("\x1b[1;5");
  sendLater(milliseconds(800), "x");
  EXPECT_EQ(source_.nextKey(), character('x'));
}

TEST_F(FdKeySourceTest, TheEndOfInputStaysTheEnd) {
  input_.send("7");
  input_.closeWriteEnd();
  EXPECT_EQ(keys(3),
            (std::vector<Key>{character('7'), Key{KeyKind::EndOfInput}, Key{KeyKind::EndOfInput}}));
}

TEST_F(FdKeySourceTest, AnEscapeAtTheEndOfInputIsStillTheEscKey) {
  input_.send("\x1b");
  input_.closeWriteEnd();
  EXPECT_EQ(keys(2), (std::vector<Key>{Key{KeyKind::Escape}, Key{KeyKind::EndOfInput}}));
}

TEST_F(FdKeySourceTest, AKeyRightBehindAnEscapeIsNotLost) {
  input_.send(
      "\x1b"
      "4");
  EXPECT_EQ(keys(2), (std::vector<Key>{Key{KeyKind::Escape}, character('4')}));
}

TEST_F(UntimedKeySourceTest, ASequenceWaitsForItsBytesAsLongAsTheyTake) {
  // Pauses longer than both waits of a terminal.
  sendInPieces({{milliseconds(0), "\x1b"}, {milliseconds(700), "["}, {milliseconds(700), "D"}});
  EXPECT_EQ(source_.nextKey(), Key{KeyKind::Left});
}

TEST_F(UntimedKeySourceTest, AnEscapeBeforeAnyOtherByteIsTheEscKeyAndTheByteCounts) {
  sendInPieces(
      {{milliseconds(0), "\x1b"}, {milliseconds(200), "5\x1b"}, {milliseconds(200), "\r"}});
  EXPECT_EQ(source_.nextKey(), Key{KeyKind::Escape});
  EXPECT_EQ(source_.nextKey(), character('5'));
  EXPECT_EQ(source_.nextKey(), Key{KeyKind::Escape});
  EXPECT_EQ(source_.nextKey(), Key{KeyKind::Enter});
}

TEST_F(UntimedKeySourceTest, AnEscapeAtTheEndOfInputIsTheEscKey) {
  input_.send("1\x1b");
  input_.closeWriteEnd();
  EXPECT_EQ(source_.nextKey(), character('1'));
  EXPECT_EQ(source_.nextKey(), Key{KeyKind::Escape});
  EXPECT_EQ(source_.nextKey(), Key{KeyKind::EndOfInput});
}

TEST(UntimedKeySourceBlocking, ShowsWhatIsDueBeforeWaitingBehindAnEscape) {
  TestPipe input;
  int warnings = 0;
  FdKeySource source(
      input.readEnd(), std::nullopt, {}, [&] { ++warnings; }, EscapeTiming::Untimed);
  input.send("\x1b");
  std::thread later([&] {
    std::this_thread::sleep_for(milliseconds(100));
    input.send("[3~");
  });
  EXPECT_EQ(source.nextKey(), Key{KeyKind::Delete});
  later.join();
  // Before the first read, and again before waiting behind the ESC.
  EXPECT_EQ(warnings, 2);
}

TEST(FdKeySourceBlocking, WarnsOnlyBeforeAWaitWithoutEnd) {
  TestPipe input;
  int warnings = 0;
  FdKeySource source(input.readEnd(), std::nullopt, {}, [&] { ++warnings; });
  input.send("12\x1b");
  // One warning before the first read; none for the queued keys or for the
  // short wait behind the ESC.
  EXPECT_EQ(source.nextKey(), character('1'));
  EXPECT_EQ(source.nextKey(), character('2'));
  EXPECT_EQ(source.nextKey(), Key{KeyKind::Escape});
  EXPECT_EQ(warnings, 1);
  input.send("\r");
  EXPECT_EQ(source.nextKey(), Key{KeyKind::Enter});
  EXPECT_EQ(warnings, 2);
}

TEST(FdKeySourceWake, RunsTheWakeHandlerAndGoesOnWaitingForAKey) {
  TestPipe input;
  TestPipe wake;
  int wakes = 0;
  FdKeySource source(input.readEnd(), std::nullopt, KeyWake{wake.readEnd(), [&] { ++wakes; }});
  fcntl(wake.readEnd(), F_SETFL, O_NONBLOCK);
  wake.send("ww");
  std::thread later([&] {
    std::this_thread::sleep_for(milliseconds(100));
    input.send("x");
  });
  EXPECT_EQ(source.nextKey(), character('x'));
  later.join();
  EXPECT_EQ(wakes, 1);
}

// SIGINT is sent to this test process itself.
class BreakSignalTest : public testing::Test {
 protected:
  console::BreakFlag flag_;
  TestPipe input_;
};

TEST_F(BreakSignalTest, ABreakBeforeTheWaitEndsTheWait) {
  BreakSignal breakSignal(flag_);
  FdKeySource source(input_.readEnd(), breakSignal.breakWait());
  std::raise(SIGINT);
  // The flag is up at once; the wait does not start, and leaves it up.
  EXPECT_EQ(source.nextKey(), Key{KeyKind::Interrupted});
  EXPECT_TRUE(flag_.takeIfRaised());
}

// The editor tests the flag before each key: the source hands out what is
// queued without a system call for the break.
TEST_F(BreakSignalTest, TypeaheadStaysQueuedBehindABreak) {
  BreakSignal breakSignal(flag_);
  FdKeySource source(input_.readEnd(), breakSignal.breakWait());
  input_.send("ab");
  EXPECT_EQ(source.nextKey(), character('a'));
  std::raise(SIGINT);
  EXPECT_TRUE(flag_.takeIfRaised());
  EXPECT_EQ(source.nextKey(), character('b'));
}

TEST_F(BreakSignalTest, ABreakDuringTheWaitEndsIt) {
  BreakSignal breakSignal(flag_);
  FdKeySource source(input_.readEnd(), breakSignal.breakWait());
  const pthread_t waiting = pthread_self();
  std::thread later([waiting] {
    std::this_thread::sleep_for(milliseconds(100));
    pthread_kill(waiting, SIGINT);
  });
  EXPECT_EQ(source.nextKey(), Key{KeyKind::Interrupted});
  later.join();
  EXPECT_TRUE(flag_.takeIfRaised());
}

// The wake handler draws the screen again: a process continued in the
// background must be stopped (SIGTTOU) there, not let through by a mask
// left over from the wait.
TEST_F(BreakSignalTest, TheWakeHandlerRunsWithTheProgramsOwnSignalMask) {
  BreakSignal breakSignal(flag_);
  TestPipe wake;
  fcntl(wake.readEnd(), F_SETFL, O_NONBLOCK);
  sigset_t outside;
  sigprocmask(SIG_SETMASK, nullptr, &outside);
  std::vector<int> blockedInHandler;
  FdKeySource source(input_.readEnd(), breakSignal.breakWait(),
                     KeyWake{wake.readEnd(), [&] {
                               sigset_t now;
                               sigprocmask(SIG_SETMASK, nullptr, &now);
                               for (const int signal : {SIGTTOU, SIGTTIN, SIGTSTP, SIGWINCH}) {
                                 if (sigismember(&now, signal) != sigismember(&outside, signal)) {
                                   blockedInHandler.push_back(signal);
                                 }
                               }
                               input_.send("x");
                             }});
  wake.send("w");
  EXPECT_EQ(source.nextKey(), character('x'));
  EXPECT_TRUE(blockedInHandler.empty()) << "signal " << blockedInHandler.front();
}

TEST_F(BreakSignalTest, PutsSigintBackAsItWas) {
  {
    BreakSignal breakSignal(flag_);
    std::raise(SIGINT);  // still pending when the break signal ends
  }
  EXPECT_TRUE(flag_.takeIfRaised());
  struct sigaction action {};
  sigaction(SIGINT, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGINT), 0);
}

TEST_F(FdKeySourceTest, TakesTheCursorReportOutOfTheKeysAroundIt) {
  input_.send("1\x1b[12;40R2");
  EXPECT_EQ(source_.awaitCursorReport(1000), 12);
  EXPECT_EQ(keys(2), (std::vector<Key>{character('1'), character('2')}));
}

TEST_F(FdKeySourceTest, AReportThatComesTooLateAnswersNoLaterQuestion) {
  EXPECT_EQ(source_.awaitCursorReport(10), std::nullopt);
  // The late answer, then the next question's own.
  input_.send("\x1b[25;3R\x1b[10;3R");
  EXPECT_EQ(source_.awaitCursorReport(1000), 10);
  EXPECT_EQ(source_.awaitCursorReport(10), std::nullopt);
  // Late again: it comes among the keys and is none of them.
  input_.send("7\x1b[24;3R8");
  EXPECT_EQ(keys(2), (std::vector<Key>{character('7'), character('8')}));
}

}  // namespace
}  // namespace terminal
