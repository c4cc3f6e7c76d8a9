#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/key_source.hpp"
#include "number_text/entry_parser.hpp"

namespace console {

enum class EditOutcome {
  Edited,      // the entry, its cursor or the insert mode may have changed
  Refused,     // nothing changed; the warning sound is due
  Accepted,    // Enter: the entry is complete
  Break,       // the break key
  InputEnded,  // no key will ever come
};

// The entry being typed and what each key does to it. It knows the screen
// only through the column at which its cursor stands, which Tab needs.
//
// The entry is a sequence of characters, each one byte as typed, except
// that the bytes of a well-formed UTF-8 character (two to four bytes, which
// come as one character key each) make one character: one column on the
// screen, taken out whole by one Backspace or Del, counted once toward the
// length. A byte of 128 or more that starts no well-formed character, or
// whose character is cut short, stays a character of its own.
class LineEditor {
 public:
  static constexpr int kMaxLength = number_text::kMaxEntryLength;

  // A new entry: empty, insert mode off. The storage of the last one is
  // kept for it.
  void restart();

  // Applies one key; screenColumn is the screen column of the cursor.
  EditOutcome apply(Key key, int screenColumn);

  // The bytes of the entry as typed.
  [[nodiscard]] std::string text() const;
  // The entry as the screen shows it: one byte per character, the first of
  // its bytes.
  [[nodiscard]] std::string shown() const;
  // In characters.
  [[nodiscard]] int length() const { return static_cast<int>(characters_.size()); }
  // Index in the entry, in characters, from 0 to length().
  [[nodiscard]] int cursor() const { return cursor_; }
  [[nodiscard]] bool insertMode() const { return insertMode_; }

 private:
  // Enters the characters at the cursor as typed, all of them or, when the
  // entry would grow beyond longestAllowed, none.
  bool enter(std::string_view characters, int longestAllowed);
  // A byte typed while the character before the cursor awaits the rest of
  // its UTF-8 bytes: whether it was one of them (and is now part of it).
  bool continued(char byte);
  // The character before the cursor will have no more bytes: if it is not
  // a whole UTF-8 character, its bytes become characters of their own.
  void endCharacter();

  std::vector<std::string> characters_;
  int cursor_ = 0;
  bool insertMode_ = false;
  // The bytes still missing from the UTF-8 character before the cursor, and
  // the range the next of them must be in.
  int missingBytes_ = 0;
  unsigned char nextLowest_ = 0;
  unsigned char nextHighest_ = 0;
};

}  // namespace console
