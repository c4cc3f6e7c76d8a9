#pragma once

#include <poll.h>
#include <signal.h>

#include <deque>
#include <functional>
#include <optional>

#include "console/key_source.hpp"
#include "terminal/break_signal.hpp"
#include "terminal/key_decoder.hpp"

namespace terminal {

// A second descriptor watched while a key is awaited (the signal handlers'
// self-pipe): when it becomes readable it is drained and onWake runs, once
// for a burst of wake-ups (a storm of resizes), and the wait goes on.
struct KeyWake {
  // Wake-ups closer together than this are one burst.
  static constexpr int kBurstGapMs = 40;

  int fd = -1;
  std::function<void()> onWake;
};

// How the source tells a lone ESC from the start of a sequence.
enum class EscapeTiming {
  // A terminal: a lone ESC is the Esc key after kLoneEscapeMs without a byte;
  // inside a sequence each byte may take up to kSequenceByteMs.
  Timed,
  // A pipe or a file: only the bytes decide, however long they take to come;
  // what follows an ESC is awaited, and an ESC at the end of the input is Esc.
  Untimed,
};

// Keys from a file descriptor: a terminal in raw mode, a pipe or a file.
// Bytes read past a key stay queued for the next one (typeahead, a pasted or
// piped block of lines). A terminal is read one byte at a time, so that what
// is typed after the program's last key stays with the terminal for the
// shell. Whether an ESC stands alone is decided by the bytes
// and, when timed, by polling the descriptor, never by how a read happened to
// split the bytes.
class FdKeySource final : public console::KeySource {
 public:
  // Each byte of a key's sequence may lag the one before it by this much, on
  // a slow link too.
  static constexpr int kSequenceByteMs = 500;
  // An ESC with no byte behind it for this long is the Esc key. A key that
  // follows an ESC is a key of its own, so the wait costs only the time an Esc
  // pressed last takes to show; it is no shorter than the wait inside a
  // sequence, so an arrow whose ESC and "[" a slow link sets apart is still
  // the arrow.
  static constexpr int kLoneEscapeMs = kSequenceByteMs;

  // breakWait, when given, is the break's part in a wait: a raised flag ends
  // the wait before it starts, and its mask is in force while waiting, every
  // signal held back from the flag's test to the wait, so that one arriving
  // in between still ends it. Keys queued already are handed out without a
  // test: the editor tests the flag before each key.
  // beforeBlocking, when given, runs each time the source is about to wait
  // for a byte with nothing queued and no time limit: what the program shows
  // must be out by then.
  FdKeySource(int fd, std::optional<BreakWait> breakWait, KeyWake wake = {},
              std::function<void()> beforeBlocking = {}, EscapeTiming timing = EscapeTiming::Timed);

  // The next key; Interrupted when a signal ended the wait; EndOfInput, for
  // good, once the descriptor is at its end or fails. A last line cut short
  // by the end of the input gives at least one key, whatever its bytes: an
  // unfinished sequence is a refused key.
  console::Key nextKey() override;

  // Whether bytes or keys are queued, so that the next key comes without a
  // read.
  [[nodiscard]] bool hasQueued() const { return !ready_.empty() || !queued_.empty(); }

  // Reads until a terminal's answer to the cursor position query, ESC [ row ;
  // column R, has come, or for timeoutMs; the bytes around it stay queued as
  // keys. The row, when it came. An answer that comes after its time is
  // taken out of the keys when it comes, and is no answer to a later query.
  std::optional<int> awaitCursorReport(int timeoutMs);
  // Sees to a wake-up that has come and not yet been seen to, now.
  void takeWake();
  [[nodiscard]] bool wakePending() const;

 private:
  enum class WaitResult { Ready, TimedOut, Interrupted, Woken };

  WaitResult wait(int timeoutMs);
  // ppoll's result; none when the break was raised before the wait began.
  // Every signal is held back from the flag's test to the wait, which lets
  // the break in, and the mask is put back before anything is done about
  // what woke it: the screen drawn again after a wake-up must run with the
  // program's own mask, or a process continued in the background would not
  // be stopped (SIGTTOU) as it takes the terminal and would draw over the
  // shell's lines.
  std::optional<int> pollUnlessBroken(pollfd* fds, nfds_t count, int timeoutMs);
  // Drains the wake descriptor and waits for the burst to end; then onWake.
  void woken();
  // Feeds the next queued byte to the decoder (or takes a late cursor report
  // out of the queue); the keys it completes are ready.
  void decodeQueued();
  // How long to wait for the next byte of a sequence begun; -1: no limit.
  [[nodiscard]] int escapeWaitMs() const;
  // The byte as typed, on a terminal that swaps CR and LF.
  [[nodiscard]] unsigned char asTyped(unsigned char byte) const;
  // Takes a cursor position report out of the queue.
  std::optional<int> takeCursorReport();
  // Reads what is there into the queue; false at the end of the input.
  bool readMore();

  int fd_;
  std::optional<BreakWait> breakWait_;
  KeyWake wake_;
  std::function<void()> beforeBlocking_;
  EscapeTiming timing_;
  std::size_t readSize_;
  bool lineEndsSwapped_;
  KeyDecoder decoder_;
  // Bytes fed to the decoder since it last gave a key.
  bool bytesWithoutKey_ = false;
  // Answers to cursor position queries that are still to come, too late.
  int lateReports_ = 0;
  std::deque<unsigned char> queued_;
  // Decoded but not yet handed out: the key behind a lone ESC.
  std::deque<console::Key> ready_;
  bool ended_ = false;
};

}  // namespace terminal
