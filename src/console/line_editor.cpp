#include "console/line_editor.hpp"

#include <algorithm>
#include <string>

namespace console {
namespace {

constexpr int kTabStop = 8;

bool endsInsertMode(KeyKind kind) {
  return kind == KeyKind::Enter || kind == KeyKind::Escape || kind == KeyKind::End ||
         kind == KeyKind::CtrlEnd || kind == KeyKind::Left || kind == KeyKind::Right ||
         kind == KeyKind::Break;
}

EditOutcome editedIf(bool done) {
  return done ? EditOutcome::Edited : EditOutcome::Refused;
}

}  // namespace

EditOutcome LineEditor::apply(Key key, int screenColumn) {
  if (endsInsertMode(key.kind)) {
    insertMode_ = false;
  }
  const auto at = static_cast<std::size_t>(cursor_);
  switch (key.kind) {
    case KeyKind::Character:
      return editedIf(enter(std::string_view(&key.character, 1), kMaxLength));
    case KeyKind::Tab: {
      // Blanks through the next column that is a multiple of 8. A tab may
      // not bring the entry to its full length, where a typed character may.
      const int blanks = kTabStop - (screenColumn - 1) % kTabStop;
      return editedIf(enter(std::string(static_cast<std::size_t>(blanks), ' '), kMaxLength - 1));
    }
    case KeyKind::Backspace:
      if (cursor_ > 0) {
        text_.erase(at - 1, 1);
        --cursor_;
      }
      break;
    case KeyKind::Delete:
      if (cursor_ < length()) {
        text_.erase(at, 1);
      }
      break;
    case KeyKind::Left:
      cursor_ = std::max(cursor_ - 1, 0);
      break;
    case KeyKind::Right:
      cursor_ = std::min(cursor_ + 1, length());
      break;
    case KeyKind::End:
      cursor_ = length();
      break;
    case KeyKind::CtrlEnd:
      text_.resize(at);
      break;
    case KeyKind::Escape:
      text_.clear();
      cursor_ = 0;
      break;
    case KeyKind::Insert:
      insertMode_ = !insertMode_;
      break;
    case KeyKind::Interrupted:
      // A wait cut short by a signal carries no key.
      break;
    case KeyKind::Refused:
      return EditOutcome::Refused;
    case KeyKind::Enter:
      return EditOutcome::Accepted;
    case KeyKind::Break:
      return EditOutcome::Break;
    case KeyKind::EndOfInput:
      return EditOutcome::InputEnded;
  }
  return EditOutcome::Edited;
}

bool LineEditor::enter(std::string_view characters, int longestAllowed) {
  const int count = static_cast<int>(characters.size());
  const int grownLength = insertMode_ ? length() + count : std::max(length(), cursor_ + count);
  if (grownLength > longestAllowed) {
    return false;
  }
  const auto at = static_cast<std::size_t>(cursor_);
  if (insertMode_) {
    text_.insert(at, characters);
  } else {
    text_.replace(at, characters.size(), characters);
  }
  cursor_ += count;
  return true;
}

}  // namespace console
