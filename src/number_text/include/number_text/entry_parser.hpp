#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "numeric/real.hpp"

namespace number_text {

// The longest entry: the line editor takes no more characters, and the batch
// reads no longer number.
inline constexpr int kMaxEntryLength = 255;

enum class EntryVerdict {
  Accepted,
  Redo,      // "?Redo from start"
  Overflow,  // "Overflow", then "?Redo from start"
};

struct NumbersEntry {
  EntryVerdict verdict = EntryVerdict::Redo;
  std::vector<numeric::Real> values;  // exactly count values when accepted
};

struct NumberEntry {
  EntryVerdict verdict = EntryVerdict::Redo;
  numeric::Real value;  // when accepted
};

struct TextEntry {
  EntryVerdict verdict = EntryVerdict::Redo;
  std::string text;
};

// Splits and converts a typed line. Never throws.
NumbersEntry parseNumbers(std::string_view entry, int count);
// One number, as parseNumbers(entry, 1) reads it, with no vector to fill.
NumberEntry parseNumber(std::string_view entry);
TextEntry parseText(std::string_view entry);

}  // namespace number_text
