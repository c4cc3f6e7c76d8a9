#pragma once

#include <string>
#include <string_view>

#include "number_text/digit_string.hpp"
#include "numeric/real.hpp"

namespace number_text {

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

}  // namespace number_text
