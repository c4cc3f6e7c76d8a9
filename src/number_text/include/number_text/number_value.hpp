#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "numeric/real.hpp"

namespace number_text {

// One number value of a typed entry and where it ends.
struct NumberValue {
  std::optional<numeric::Real> value;  // nothing when the number overflows
  std::size_t end = 0;                 // behind the number and any blanks that follow it
};

// Reads the number value that starts at `start`: a signed decimal number with
// an optional "E"/"D" exponent or a "%", "#" or "!" suffix, or a "&H", "&O" or
// "&" radix number. Blanks and tabs anywhere inside it are passed over. A value
// without digits is 0. The number ends at the first character that cannot
// continue it; the caller decides whether that character may stand there.
NumberValue readNumberValue(std::string_view entry, std::size_t start);

}  // namespace number_text
