#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "console/key_source.hpp"

namespace terminal {

// Turns the bytes a terminal (or a pipe) sends into the editor's keys, one
// byte at a time. It never reads and never waits: when a byte may still be
// followed by more of its sequence, pending() says how long the caller should
// wait for the next byte, and expire() tells the decoder that it did not come
// (on a terminal, after a time; from a pipe, only at the end of the input).
// The keys depend only on the bytes and on where expire() falls, never on how
// reads split the bytes.
//
// Every byte and sequence it takes, and the key each gives (m is any
// modifier parameter; "5" is Ctrl's):
//
//   CR, LF, CR LF             Enter (the LF of a CR LF pair is part of it)
//   DEL (0x7F), BS (0x08)     Backspace
//   HT (0x09)                 Tab
//   ETX (0x03, Ctrl+C)        the break
//   ESC, then nothing in time Esc
//   ESC and any byte but [ O and ESC
//                             Esc, then that byte handled afresh: a key typed
//                             right after Esc is never lost, and an Alt
//                             combination (which a terminal sends the same
//                             way) is Esc and the key
//   ESC ESC                   the first ESC gives way to the second: Esc
//                             pressed twice erases once, and rxvt's Alt with
//                             a sequence key (ESC ESC [ C) is that key
//   ESC [ C, ESC [ 1 ; m C    Right; also ESC O C and rxvt's ESC [ c, ESC O c
//   ESC [ D, ESC [ 1 ; m D    Left; also ESC O D and rxvt's ESC [ d, ESC O d
//   ESC [ F, ESC O F          End; ESC [ 1 ; 5 F and ESC O 5 F are Ctrl+End
//   ESC [ 2 ~, ESC [ 2 ; m ~  Ins (rxvt: ESC [ 2 $, ESC [ 2 ^, ESC [ 2 @)
//   ESC [ 3 ~, ESC [ 3 ; m ~  Del (rxvt: ESC [ 3 $, ESC [ 3 ^, ESC [ 3 @)
//   ESC [ 4 ~, ESC [ 8 ~      End (VT220 Select, rxvt End); with ; 5 ~ or
//                             rxvt's ^ in place of ~: Ctrl+End
//   ESC O M                   Enter (the keypad's)
//   ESC [ 200 ~, ESC [ 201 ~  nothing (bracketed-paste marks)
//   ESC [ [ and a byte        refused (the Linux console's F1..F5)
//   ESC [ or ESC O, then nothing in time
//                             refused (Alt+[ and Alt+O)
//   any other ESC [ or ESC O sequence
//                             refused (Home, the vertical arrows, the
//                             function keys and the like)
//   any other byte            a character key, as it is
//
// Sequences are CSI (ESC [ parameters intermediates final) and SS3 (ESC O, an
// optional number, a final). A sequence broken by a control byte is dropped
// and the byte handled afresh; one longer than kMaxSequence bytes is dropped
// whole; one cut short by the wait is dropped. No byte of a sequence ever
// becomes a character key.
class KeyDecoder {
 public:
  static constexpr int kMaxSequence = 32;

  enum class Wait {
    None,          // nothing held back; wait for the next key as long as it takes
    LoneEscape,    // an ESC alone so far: it is the Esc key unless more follows soon
    SequenceByte,  // inside a sequence: its next byte should follow soon
  };

  // The keys one byte completes, in order: none, one, or two when the byte
  // shows that an ESC before it stood alone (Esc, then the byte's own key).
  class Keys {
   public:
    Keys() = default;
    Keys(std::optional<console::Key> key);
    void push(std::optional<console::Key> key);
    [[nodiscard]] const console::Key* begin() const { return keys_.data(); }
    [[nodiscard]] const console::Key* end() const { return keys_.data() + count_; }
    [[nodiscard]] bool empty() const { return count_ == 0; }

   private:
    std::array<console::Key, 2> keys_{};
    std::size_t count_ = 0;
  };

  Keys feed(unsigned char byte);
  // The wait of pending() ran out: a lone ESC is the Esc key, a partial
  // sequence is dropped.
  std::optional<console::Key> expire();
  [[nodiscard]] Wait pending() const;

 private:
  enum class State { Ground, Escape, Csi, Ss3, LinuxFunction, Overlong };

  std::optional<console::Key> ground(unsigned char byte);
  std::optional<console::Key> sequenceByte(unsigned char byte);
  std::optional<console::Key> afresh(unsigned char byte);
  std::optional<console::Key> finish(unsigned char final);
  void reset();

  State state_ = State::Ground;
  bool afterCarriageReturn_ = false;
  int length_ = 0;          // bytes of the sequence so far, ESC included
  std::string parameters_;  // 0x30..0x3F
  bool intermediates_ = false;
};

}  // namespace terminal
