#include "number_text/number_format.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace number_text {
namespace {

constexpr int kFreeFormatDigits = 7;
// A picture whose number needs at most this many more places than it has still
// shows the whole number behind the "%"; beyond it the exponent form is used.
constexpr int kLargestPlainExcess = 4;

int digitCount(const DigitString& value) {
  return static_cast<int>(value.digits.size());
}

// The number of digits before the point: zero or negative below 1.
int placesBeforePoint(const DigitString& value) {
  return value.exponent + digitCount(value);
}

bool isZero(const DigitString& value) {
  return value.digits == "0";
}

// "E", the exponent's sign and at least two digits: "E+07", "E-39".
std::string exponentText(int exponent) {
  std::string text = exponent < 0 ? "E-" : "E+";
  const std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < 2) {
    text += '0';
  }
  return text + digits;
}

// The digits of a picture from its first integer position on: `places` integer
// digits (zeros beyond the digit string), then the point and `fraction` digits
// (the zeros between the point and a small number's first digit, its next
// digits, then zeros).
std::string placeDigits(const DigitString& value, int places, const NumberPicture& picture) {
  std::string text;
  const std::string_view digits = value.digits;
  std::size_t next = 0;
  for (int place = 0; place < places; ++place) {
    text += next < digits.size() ? digits[next++] : '0';
  }
  if (!picture.hasPoint) {
    return text;
  }
  text += '.';
  const int fraction = picture.fractionPositions;
  const int leadingZeros = std::min(std::max(-places, 0), fraction);
  text.append(leadingZeros, '0');
  for (int place = leadingZeros; place < fraction; ++place) {
    text += next < digits.size() ? digits[next++] : '0';
  }
  return text;
}

}  // namespace

NumberPicture NumberPicture::parse(std::string_view picture) {
  NumberPicture parsed;
  for (const char c : picture) {
    if (c == '.') {
      parsed.hasPoint = true;
    } else if (c == '#') {
      ++(parsed.hasPoint ? parsed.fractionPositions : parsed.integerPositions);
    }
  }
  return parsed;
}

std::string freeFormat(numeric::Real value) {
  const DigitString rounded = roundDigits(digitString(value), kFreeFormatDigits);
  const std::string& digits = rounded.digits;
  const int exponent = rounded.exponent;
  const int places = placesBeforePoint(rounded);
  std::string text(1, value.isNegative() ? '-' : ' ');
  if (exponent < -kFreeFormatDigits || places > kFreeFormatDigits) {
    text += digits.front();
    if (digits.size() > 1) {
      text += '.' + digits.substr(1);
    }
    return text + exponentText(places - 1);
  }
  if (exponent >= 0) {
    return text + digits + std::string(exponent, '0');
  }
  if (places > 0) {
    return text + digits.substr(0, places) + '.' + digits.substr(places);
  }
  return text + '.' + std::string(-places, '0') + digits;
}

std::string pictureFormat(const NumberPicture& picture, numeric::Real value) {
  const int integerPositions = picture.integerPositions;
  const int fraction = picture.hasPoint ? picture.fractionPositions : 0;
  const char* const sign = value.isNegative() ? "-" : "";

  DigitString shown = digitString(value);
  int places = placesBeforePoint(shown);
  // When even the first fraction position lies above the first digit, every
  // shown place is zero and there is nothing to round.
  if (places + fraction >= 0) {
    shown = roundDigits(shown, places + fraction);
    places = isZero(shown) ? 0 : placesBeforePoint(shown);
  }
  const int excess = std::max(places, 0) + (value.isNegative() ? 1 : 0) - integerPositions;

  if (excess <= 0) {
    const int fill = -excess;
    const bool zeroBeforePoint = places <= 0 && fill >= 1;
    return std::string(fill - (zeroBeforePoint ? 1 : 0), ' ') + sign +
           (zeroBeforePoint ? "0" : "") + placeDigits(shown, places, picture);
  }
  if (excess <= kLargestPlainExcess) {
    return std::string("%") + sign + placeDigits(shown, places, picture);
  }

  // The exponent form keeps one position for the sign and fills the others.
  const int mantissaPlaces = integerPositions - 1;
  shown = roundDigits(shown, mantissaPlaces + fraction);
  return std::string("%") + (value.isNegative() ? '-' : ' ') +
         placeDigits(shown, mantissaPlaces, picture) +
         exponentText(placesBeforePoint(shown) - mantissaPlaces);
}

}  // namespace number_text
