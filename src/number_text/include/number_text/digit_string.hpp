#pragma once

#include <string>

#include "numeric/real.hpp"

namespace number_text {

// A number's magnitude as decimal digits D and an exponent x, about D * 10^x.
struct DigitString {
  std::string digits;
  int exponent = 0;
};

// 8 or 9 digits of a nonzero value; "0" with exponent 0 for zero.
DigitString digitString(numeric::Real value);

// The digit string rounded to at most `digits` digits (halves away from zero,
// on the magnitude), then stripped of trailing zeros down to one digit. A value
// rounded away entirely comes out as "0" with exponent 0.
DigitString roundDigits(DigitString value, int digits);

}  // namespace number_text
