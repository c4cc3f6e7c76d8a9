#pragma once

#include <optional>
#include <string>

#include "console/key_source.hpp"

namespace terminal {

// Turns the bytes a terminal (or a pipe) sends into the editor's keys, one
// byte at a time. It never reads and never waits: when a byte may still be
// followed by more of its sequence, pending() says how long the caller should
// wait for the next byte, and expire() tells the decoder that it did not come.
//
// Ground bytes: CR, LF and CR LF are one Enter each; 0x7F and 0x08 are
// Backspace; 0x09 Tab; 0x03 the break; ESC starts a sequence; every other byte
// is a character key. Sequences (CSI: ESC [ parameters intermediates final;
// SS3: ESC O and a final) become the editing keys they name, or Refused when
// they name any other key. A sequence broken by a control byte is dropped and
// the byte handled afresh; one longer than kMaxSequence bytes is dropped
// whole. No byte of a sequence ever becomes a character key.
class KeyDecoder {
 public:
  static constexpr int kMaxSequence = 32;

  enum class Wait {
    None,          // nothing held back; wait for the next key as long as it takes
    LoneEscape,    // an ESC alone so far: it is the Esc key unless more follows soon
    SequenceByte,  // inside a sequence: its next byte should follow soon
  };

  // The key completed by this byte, if any.
  std::optional<console::Key> feed(unsigned char byte);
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
