#include "terminal/key_decoder.hpp"

#include <algorithm>

namespace terminal {
namespace {

using console::Key;
using console::KeyKind;

constexpr unsigned char kBreak = 0x03;
constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kDelete = 0x7F;

// xterm's modifier parameter for Ctrl alone; every other modifier leaves the
// key as it is.
constexpr int kCtrlModifier = 5;
// Bracketed-paste markers; the program never asks for them, so a stray one is
// swallowed.
constexpr int kPasteStart = 200;
constexpr int kPasteEnd = 201;
// Larger parameters name no key; capping them keeps the parse in range.
constexpr int kParameterCap = 100000;

bool isControl(unsigned char byte) {
  return byte < 0x20 || byte == kDelete;
}
bool isParameter(unsigned char byte) {
  return byte >= 0x30 && byte <= 0x3F;
}
bool isIntermediate(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x2F;
}
bool isFinal(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

Key key(KeyKind kind) {
  return Key{kind, '\0'};
}

// The numbers of a parameter string such as "1;5". Missing numbers are 1.
// Private markers (< = > ?) and sub-parameters (:) name no key of ours.
struct Parameters {
  bool plain = true;
  int count = 0;
  int first = 1;
  int second = 1;
};

Parameters parse(const std::string& text) {
  Parameters result;
  if (text.empty()) {
    return result;
  }
  int index = 0;
  int value = 0;
  bool digits = false;
  const auto store = [&] {
    if (digits && index == 0) {
      result.first = value;
    } else if (digits && index == 1) {
      result.second = value;
    }
    ++index;
    value = 0;
    digits = false;
  };
  for (const char c : text) {
    if (c == ';') {
      store();
    } else if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), kParameterCap);
      digits = true;
    } else {
      result.plain = false;
    }
  }
  store();
  result.count = index;
  return result;
}

bool onlyNumbers(const std::string& text) {
  return !text.empty() && parse(text).plain;
}

// The keys behind ESC [ n ~ (VT220, xterm, Linux console, tmux, screen) and
// rxvt's ESC [ n $ (Shift), ESC [ n ^ (Ctrl) and ESC [ n @ (Ctrl+Shift).
Key numberedKey(int number, bool ctrl) {
  switch (number) {
    case 2:
      return key(KeyKind::Insert);
    case 3:
      return key(KeyKind::Delete);
    case 4:
    case 8:
      return key(ctrl ? KeyKind::CtrlEnd : KeyKind::End);
    default:
      return key(KeyKind::Refused);
  }
}

// Cursor keys, shared by CSI and SS3: lower-case finals are rxvt's Shift and
// Ctrl arrows.
Key cursorKey(unsigned char final, int modifier) {
  switch (final) {
    case 'C':
    case 'c':
      return key(KeyKind::Right);
    case 'D':
    case 'd':
      return key(KeyKind::Left);
    case 'F':
      return key(modifier == kCtrlModifier ? KeyKind::CtrlEnd : KeyKind::End);
    default:
      return key(KeyKind::Refused);
  }
}

}  // namespace

KeyDecoder::Keys::Keys(std::optional<Key> key) {
  push(key);
}

void KeyDecoder::Keys::push(std::optional<Key> key) {
  if (key) {
    keys_.at(count_++) = *key;
  }
}

KeyDecoder::Keys KeyDecoder::feed(unsigned char byte) {
  switch (state_) {
    case State::Ground:
      return ground(byte);
    case State::Escape: {
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::Csi : State::Ss3;
        length_ = 2;
        return {};
      }
      if (byte == kEscape) {
        return {};
      }
      reset();
      Keys keys(key(KeyKind::Escape));
      keys.push(ground(byte));
      return keys;
    }
    case State::LinuxFunction:
      if (isControl(byte)) {
        return afresh(byte);
      }
      reset();
      return std::optional(key(KeyKind::Refused));  // F1..F5 on the Linux console
    case State::Csi:
    case State::Ss3:
    case State::Overlong:
      return sequenceByte(byte);
  }
  return {};
}

std::optional<Key> KeyDecoder::expire() {
  const State was = state_;
  const bool introducerOnly = length_ == 2;
  reset();
  switch (was) {
    case State::Escape:
      return key(KeyKind::Escape);
    case State::Csi:
    case State::Ss3:
      // ESC [ or ESC O with nothing behind: Alt+[ or Alt+O.
      return introducerOnly ? std::optional(key(KeyKind::Refused)) : std::nullopt;
    default:
      return std::nullopt;
  }
}

KeyDecoder::Wait KeyDecoder::pending() const {
  switch (state_) {
    case State::Ground:
      return Wait::None;
    case State::Escape:
      return Wait::LoneEscape;
    default:
      return Wait::SequenceByte;
  }
}

std::optional<Key> KeyDecoder::ground(unsigned char byte) {
  const bool afterCarriageReturn = afterCarriageReturn_;
  afterCarriageReturn_ = byte == kCarriageReturn;
  switch (byte) {
    case kCarriageReturn:
      return key(KeyKind::Enter);
    case kLineFeed:
      // The LF of a CR LF pair belongs to the Enter already given.
      return afterCarriageReturn ? std::nullopt : std::optional(key(KeyKind::Enter));
    case kBreak:
      return key(KeyKind::Break);
    case kBackspace:
    case kDelete:
      return key(KeyKind::Backspace);
    case kTab:
      return key(KeyKind::Tab);
    case kEscape:
      state_ = State::Escape;
      length_ = 1;
      return std::nullopt;
    default:
      return Key{KeyKind::Character, static_cast<char>(byte)};
  }
}

std::optional<Key> KeyDecoder::sequenceByte(unsigned char byte) {
  if (isControl(byte) || byte > 0x7E) {
    return afresh(byte);
  }
  if (state_ == State::Overlong || ++length_ > kMaxSequence) {
    // Too long to be a key: swallowed up to its final byte.
    if (isFinal(byte)) {
      reset();
    } else {
      state_ = State::Overlong;
    }
    return std::nullopt;
  }
  if (state_ == State::Csi && length_ == 3 && byte == '[') {
    state_ = State::LinuxFunction;
    return std::nullopt;
  }
  if (isParameter(byte)) {
    parameters_.push_back(static_cast<char>(byte));
    return std::nullopt;
  }
  if (state_ == State::Csi && isIntermediate(byte)) {
    // rxvt ends Shift forms with '$' right behind a number.
    if (byte == '$' && !intermediates_ && onlyNumbers(parameters_)) {
      return finish(byte);
    }
    intermediates_ = true;
    return std::nullopt;
  }
  return finish(byte);
}

std::optional<Key> KeyDecoder::afresh(unsigned char byte) {
  reset();
  return ground(byte);
}

std::optional<Key> KeyDecoder::finish(unsigned char final) {
  const bool csi = state_ == State::Csi;
  const bool intermediates = intermediates_;
  const Parameters numbers = parse(parameters_);
  reset();
  if (intermediates || !numbers.plain) {
    return key(KeyKind::Refused);
  }
  if (!csi) {
    // SS3 carries a modifier only in old xterm's ESC O 5 F form.
    if (final == 'M') {
      return key(KeyKind::Enter);
    }
    return cursorKey(final, numbers.count == 2 ? numbers.second : numbers.first);
  }
  switch (final) {
    case '~':
      if (numbers.first == kPasteStart || numbers.first == kPasteEnd) {
        return std::nullopt;
      }
      return numberedKey(numbers.first, numbers.second == kCtrlModifier);
    case '$':
    case '@':
      return numberedKey(numbers.first, false);
    case '^':
      return numberedKey(numbers.first, true);
    default:
      return cursorKey(final, numbers.second);
  }
}

void KeyDecoder::reset() {
  state_ = State::Ground;
  length_ = 0;
  parameters_.clear();
  intermediates_ = false;
}

}  // namespace terminal
