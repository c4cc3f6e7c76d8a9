#include "console/line_editor.hpp"

#include <algorithm>
#include <string>

namespace console {
namespace {

constexpr int kTabStop = 8;

// The bytes after the first of a UTF-8 character, 0x80 to 0xBF, narrower for
// the one right behind some first bytes, which rules out overlong forms,
// surrogates and values beyond U+10FFFF.
constexpr unsigned char kContinuationLowest = 0x80;
constexpr unsigned char kContinuationHighest = 0xBF;

struct Lead {
  int missing = 0;  // 0: the byte starts no character of several bytes
  unsigned char lowest = kContinuationLowest;
  unsigned char highest = kContinuationHighest;
};

Lead leadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) {
    return {1};
  }
  if (byte == 0xE0) {
    return {2, 0xA0};
  }
  if (byte == 0xED) {
    return {2, kContinuationLowest, 0x9F};
  }
  if (byte >= 0xE1 && byte <= 0xEF) {
    return {2};
  }
  if (byte == 0xF0) {
    return {3, 0x90};
  }
  if (byte >= 0xF1 && byte <= 0xF3) {
    return {3};
  }
  if (byte == 0xF4) {
    return {3, kContinuationLowest, 0x8F};
  }
  return {};
}

bool endsInsertMode(KeyKind kind) {
  return kind == KeyKind::Enter || kind == KeyKind::Escape || kind == KeyKind::End ||
         kind == KeyKind::CtrlEnd || kind == KeyKind::Left || kind == KeyKind::Right ||
         kind == KeyKind::Break;
}

EditOutcome editedIf(bool done) {
  return done ? EditOutcome::Edited : EditOutcome::Refused;
}

}  // namespace

void LineEditor::restart() {
  characters_.clear();
  cursor_ = 0;
  insertMode_ = false;
  missingBytes_ = 0;
  nextLowest_ = 0;
  nextHighest_ = 0;
}

std::string LineEditor::text() const {
  std::string bytes;
  for (const std::string& character : characters_) {
    bytes += character;
  }
  return bytes;
}

std::string LineEditor::shown() const {
  std::string screen;
  for (const std::string& character : characters_) {
    screen += character.front();
  }
  return screen;
}

EditOutcome LineEditor::apply(Key key, int screenColumn) {
  if (key.kind == KeyKind::Character && continued(key.character)) {
    return EditOutcome::Edited;
  }
  if (key.kind != KeyKind::Interrupted) {
    endCharacter();
  }
  if (endsInsertMode(key.kind)) {
    insertMode_ = false;
  }
  const auto at = static_cast<std::size_t>(cursor_);
  const auto iterator = characters_.begin() + cursor_;
  switch (key.kind) {
    case KeyKind::Character: {
      if (!enter(std::string_view(&key.character, 1), kMaxLength)) {
        return EditOutcome::Refused;
      }
      const Lead lead = leadOf(static_cast<unsigned char>(key.character));
      missingBytes_ = lead.missing;
      nextLowest_ = lead.lowest;
      nextHighest_ = lead.highest;
      return EditOutcome::Edited;
    }
    case KeyKind::Tab: {
      // Blanks through the next column that is a multiple of 8. A tab may
      // not bring the entry to its full length, where a typed character may.
      const int blanks = kTabStop - (screenColumn - 1) % kTabStop;
      return editedIf(enter(std::string(static_cast<std::size_t>(blanks), ' '), kMaxLength - 1));
    }
    case KeyKind::Backspace:
      if (cursor_ > 0) {
        characters_.erase(iterator - 1);
        --cursor_;
      }
      break;
    case KeyKind::Delete:
      if (cursor_ < length()) {
        characters_.erase(iterator);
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
      characters_.resize(at);
      break;
    case KeyKind::Escape:
      characters_.clear();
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
  for (const char character : characters) {
    if (cursor_ == length()) {
      characters_.emplace_back(1, character);
    } else if (insertMode_) {
      characters_.insert(characters_.begin() + cursor_, std::string(1, character));
    } else {
      characters_[static_cast<std::size_t>(cursor_)] = std::string(1, character);
    }
    ++cursor_;
  }
  return true;
}

bool LineEditor::continued(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  if (missingBytes_ == 0 || value < nextLowest_ || value > nextHighest_) {
    return false;
  }
  characters_[static_cast<std::size_t>(cursor_ - 1)] += byte;
  --missingBytes_;
  nextLowest_ = kContinuationLowest;
  nextHighest_ = kContinuationHighest;
  return true;
}

void LineEditor::endCharacter() {
  if (missingBytes_ == 0) {
    return;
  }
  missingBytes_ = 0;
  // Cut short: each of its bytes is a character of its own, typed after the
  // first, if there is room for them.
  std::string& character = characters_[static_cast<std::size_t>(cursor_ - 1)];
  const std::string rest = character.substr(1);
  character.resize(1);
  enter(rest, kMaxLength);
}

}  // namespace console
