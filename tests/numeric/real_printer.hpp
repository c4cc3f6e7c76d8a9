#pragma once

#include <iomanip>
#include <ios>
#include <limits>
#include <ostream>

#include "numeric/real.hpp"

namespace numeric {

// Shows a Real in failing tests as its exact bits and as a decimal that
// tells it apart from its neighbours: "0x1.555556p-2 (0.333333343)".
inline void PrintTo(Real value, std::ostream* os) {
  const std::ios_base::fmtflags flags = os->flags();
  const std::streamsize precision = os->precision();
  *os << std::hexfloat << value.toDouble() << " (" << std::defaultfloat
      << std::setprecision(std::numeric_limits<float>::max_digits10) << value.toDouble() << ")";
  os->flags(flags);
  os->precision(precision);
}

}  // namespace numeric
