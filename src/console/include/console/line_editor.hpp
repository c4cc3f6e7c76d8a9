#pragma once

#include <string>
#include <string_view>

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
class LineEditor {
 public:
  static constexpr int kMaxLength = number_text::kMaxEntryLength;

  // Applies one key; screenColumn is the screen column of the cursor.
  EditOutcome apply(Key key, int screenColumn);

  const std::string& text() const { return text_; }
  int length() const { return static_cast<int>(text_.size()); }
  // Index in the entry, from 0 to length().
  int cursor() const { return cursor_; }
  bool insertMode() const { return insertMode_; }

 private:
  // Enters the characters at the cursor as typed, all of them or, when the
  // entry would grow beyond longestAllowed, none.
  bool enter(std::string_view characters, int longestAllowed);

  std::string text_;
  int cursor_ = 0;
  bool insertMode_ = false;
};

}  // namespace console
