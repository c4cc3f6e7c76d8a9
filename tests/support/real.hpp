#pragma once

#include "numeric/real.hpp"

namespace testing_support {

// A value written in a test as a Real: the double rounded to the nearest
// float, as real(1.05) or real(step).
inline numeric::Real real(double value) {
  return numeric::Real(static_cast<float>(value));
}

}  // namespace testing_support
