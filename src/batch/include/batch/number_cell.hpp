#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "numeric/real.hpp"

namespace batch {

// A cell that cannot be read as the dialogue would read the same answer;
// the reason starts with the cell's column.
class UnreadableCell : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

// Whether a cell is empty or blanks only.
bool isBlank(std::string_view cell);

// A cell as a message shows it: in double quotes, bytes that are not
// printable ASCII as \xNN, cut after a few dozen characters.
std::string quotedCell(std::string_view cell);

// One number as typed at the dialogue's prompt: the entry parser's value,
// with its forms ("1 5 0", "&H64", "1E2", "2D-1", "365!", "1.05#"). Throws
// UnreadableCell where the prompt would ask again, for a cell longer than
// an entry, and for a trailing "%", which the prompt passes over but a
// spreadsheet means as a percentage ('sigma: "20%" is a percentage; write
// 0.2').
numeric::Real readNumberCell(std::string_view column, std::string_view cell);

}  // namespace batch
