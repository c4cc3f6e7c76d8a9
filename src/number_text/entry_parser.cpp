#include "number_text/entry_parser.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "number_text/number_value.hpp"

namespace number_text {
namespace {

std::size_t skipBlanks(std::string_view entry, std::size_t position) {
  while (position < entry.size() && entry[position] == ' ') {
    ++position;
  }
  return position;
}

// After a value only blanks may stand before the comma that leads to the next
// value, or before the end of the entry behind the last one.
bool atEnd(std::string_view entry, std::size_t position) {
  return skipBlanks(entry, position) == entry.size();
}

}  // namespace

NumbersEntry parseNumbers(std::string_view entry, int count) {
  std::vector<numeric::Real> values;
  std::size_t position = 0;
  for (int index = 0; index < count; ++index) {
    if (index > 0) {
      position = skipBlanks(entry, position);
      if (position == entry.size() || entry[position] != ',') {
        return {EntryVerdict::Redo, {}};
      }
      ++position;
    }
    const NumberValue number = readNumberValue(entry, position);
    if (!number.value) {
      return {EntryVerdict::Overflow, {}};
    }
    values.push_back(*number.value);
    position = number.end;
  }
  if (!atEnd(entry, position)) {
    return {EntryVerdict::Redo, {}};
  }
  return {EntryVerdict::Accepted, std::move(values)};
}

NumberEntry parseNumber(std::string_view entry) {
  const NumberValue number = readNumberValue(entry, 0);
  if (!number.value) {
    return {EntryVerdict::Overflow, {}};
  }
  if (!atEnd(entry, number.end)) {
    return {EntryVerdict::Redo, {}};
  }
  return {EntryVerdict::Accepted, *number.value};
}

TextEntry parseText(std::string_view entry) {
  std::size_t position = skipBlanks(entry, 0);
  std::string_view text;
  if (position < entry.size() && entry[position] == '"') {
    // A quoted text keeps its blanks and commas; a missing closing quote lets
    // it run to the end of the entry.
    const std::size_t closing = entry.find('"', position + 1);
    const std::size_t end = closing == std::string_view::npos ? entry.size() : closing;
    text = entry.substr(position + 1, end - position - 1);
    position = closing == std::string_view::npos ? end : closing + 1;
  } else {
    const std::size_t comma = entry.find(',', position);
    const std::size_t end = comma == std::string_view::npos ? entry.size() : comma;
    text = entry.substr(position, end - position);
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    position = end;
  }
  if (!atEnd(entry, position)) {
    return {EntryVerdict::Redo, {}};
  }
  return {EntryVerdict::Accepted, std::string(text)};
}

}  // namespace number_text
