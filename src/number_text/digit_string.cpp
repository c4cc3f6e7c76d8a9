#include "number_text/digit_string.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "number_text/wide_integer.hpp"

namespace number_text {
namespace {

constexpr int kSignificandBits = 24;
constexpr double kLog10Of2 = 0.30102999566398120;
constexpr Uint128 kLow64Bits = ~std::uint64_t{0};

// The smallest k with 2^binaryExponent * 10^k >= 2^24, i.e. the ceiling of
// (24 - binaryExponent) * log10 2. For the exponents of a Real that product is
// never within 0.004 of a whole number (except at 0, where it is exact), so the
// double computation cannot fall on the wrong side of the ceiling.
int decimalShift(int binaryExponent) {
  return static_cast<int>(std::ceil((kSignificandBits - binaryExponent) * kLog10Of2));
}

// The whole number nearest to significand * 2^scale * 10^k, ties to even,
// computed exactly. With k from decimalShift the result is below 20 * 2^24,
// which bounds the intermediate products below.
Uint128 nearestScaledWhole(std::uint32_t significand, int scale, int k) {
  if (k < 0) {
    // Only magnitudes of 2^28 and more need k < 0, and for them scale + k >= 0.
    return divideNearest(Uint128{significand} << (scale + k), powerOfFive(-k));
  }
  const int shift = -(scale + k);
  const Uint128 power = powerOfFive(k);
  if (shift <= 0) {
    return (significand * power) << -shift;
  }
  // With the result below 2^29 the product is below 2^93 here.
  if (shift <= 64) {
    return shiftRightNearest(significand * power, shift);
  }
  // Magnitudes near 2^-128 need 5^46, whose product with a 24-bit significand
  // exceeds 128 bits: take it in two parts, the bits from 64 up and the low 64
  // bits, which only matter as a sign that something nonzero was dropped.
  const Uint128 lowProduct = significand * (power & kLow64Bits);
  const Uint128 highProduct = significand * (power >> 64) + (lowProduct >> 64);
  return shiftRightNearest(highProduct, shift - 64, (lowProduct & kLow64Bits) != 0);
}

}  // namespace

DigitString digitString(numeric::Real value) {
  if (value.isZero()) {
    return {"0", 0};
  }
  int frexpExponent = 0;
  const double fraction = std::frexp(std::fabs(value.toDouble()), &frexpExponent);
  const auto significand = static_cast<std::uint32_t>(std::ldexp(fraction, kSignificandBits));
  const int scale = frexpExponent - kSignificandBits;  // |value| = significand * 2^scale
  const int k = decimalShift(frexpExponent - 1);
  const auto whole = static_cast<std::uint64_t>(nearestScaledWhole(significand, scale, k));
  return {std::to_string(whole), -k};
}

DigitString roundDigits(DigitString value, int digits) {
  std::string& text = value.digits;
  const int length = static_cast<int>(text.size());
  if (length > digits) {
    const bool roundUp = text[digits] >= '5';
    const int placeAboveFirst = value.exponent + length;
    text.resize(digits);
    value.exponent += length - digits;
    if (roundUp) {
      int position = digits - 1;
      for (; position >= 0 && text[position] == '9'; --position) {
        text[position] = '0';
      }
      if (position < 0) {
        return {"1", placeAboveFirst};
      }
      ++text[position];
    } else if (digits == 0) {
      return {"0", 0};
    }
  }
  while (text.size() > 1 && text.back() == '0') {
    text.pop_back();
    ++value.exponent;
  }
  return value;
}

}  // namespace number_text
