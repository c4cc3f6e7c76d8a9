#pragma once

#include <cstdint>
#include <optional>

#include "numeric/real.hpp"

namespace number_text {

// A typed decimal number before conversion: +-M * 10^c, with the digits that
// fit kept in M and the rest only counted in c.
struct DecimalNumber {
  bool negative = false;
  std::uint64_t whole = 0;      // M: at most about 19 significant digits
  int exponent = 0;             // c: the point, the dropped digits and the exponent part
  bool droppedNonzero = false;  // a nonzero digit did not fit into M
};

// The Real of a typed number: nothing when it is too large for a Real (also
// whenever c > 38), 0 when it is below the smallest Real (also whenever c < -55).
std::optional<numeric::Real> toNearestReal(const DecimalNumber& number);

}  // namespace number_text
