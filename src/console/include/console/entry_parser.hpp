#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "numeric/real.hpp"

namespace console {

enum class EntryVerdict {
  Accepted,
  Redo,      // "?Redo from start"
  Overflow,  // "Overflow", then "?Redo from start"
};

struct NumbersEntry {
  EntryVerdict verdict = EntryVerdict::Redo;
  std::vector<numeric::Real> values;  // exactly count values when accepted
};

struct TextEntry {
  EntryVerdict verdict = EntryVerdict::Redo;
  std::string text;
};

// Splits and converts a typed line. Never throws.
NumbersEntry parseNumbers(std::string_view entry, int count);
TextEntry parseText(std::string_view entry);

}  // namespace console
