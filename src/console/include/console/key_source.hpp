#pragma once

namespace console {

enum class KeyKind {
  Character,  // a character key; Key::character holds the byte as typed
  Enter,
  Backspace,
  Delete,
  Left,
  Right,
  End,
  CtrlEnd,
  Escape,
  Tab,
  Insert,
  Break,        // Ctrl+C typed (or sent through a pipe)
  Refused,      // any other key: refused with the warning sound
  Interrupted,  // the wait was interrupted by a signal; nothing was read
  EndOfInput,   // no more input will ever come
};

struct Key {
  KeyKind kind = KeyKind::EndOfInput;
  char character = '\0';

  friend bool operator==(const Key&, const Key&) = default;
};

// Where the editor takes its keys from. nextKey blocks until a key is there,
// the input has ended, or a signal interrupts the wait.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual Key nextKey() = 0;
};

}  // namespace console
