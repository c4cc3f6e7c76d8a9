#pragma once

#include <string>
#include <string_view>

#include "numeric/real.hpp"

namespace console {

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

// A picture text such as "####.##": integer positions, point, fraction positions.
struct NumberPicture {
  int integerPositions = 0;
  bool hasPoint = false;
  int fractionPositions = 0;

  static NumberPicture parse(std::string_view picture);
};

// Free format without the trailing blank: " 2", "-3.25", " 1.234568E+07".
std::string freeFormat(numeric::Real value);

// The whole field of a picture, overflow forms included: "   3.14", "%12345.68".
std::string pictureFormat(const NumberPicture& picture, numeric::Real value);

}  // namespace console
