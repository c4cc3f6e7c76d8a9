#pragma once

#include <cstdint>

namespace number_text {

// Unsigned 128-bit integers: wide enough for 5^55 and for a 24-bit significand
// times 5^44, so that decimal conversions of a Real can be done exactly.
__extension__ using Uint128 = unsigned __int128;

// Powers of ten are taken apart as 5^n * 2^n; the power of two is an exact
// scaling, so only 5^n needs integer arithmetic.
inline constexpr int kLargestPowerOfFive = 55;

// 5^n exactly. Contract: 0 <= n <= kLargestPowerOfFive.
constexpr Uint128 powerOfFive(int n) {
  Uint128 power = 1;
  for (int i = 0; i < n; ++i) {
    power *= 5;
  }
  return power;
}

// The number of significant bits of value (0 for 0).
constexpr int bitWidth(Uint128 value) {
  int width = 0;
  for (; value != 0; value >>= 1) {
    ++width;
  }
  return width;
}

// value / 2^shift to the nearest whole number, ties to even. droppedBelow says
// that nonzero bits lying below value's lowest bit were already dropped; it
// breaks a tie upwards. Contract: 0 <= shift <= 127.
constexpr Uint128 shiftRightNearest(Uint128 value, int shift, bool droppedBelow = false) {
  if (shift == 0) {
    return value;
  }
  const Uint128 half = Uint128{1} << (shift - 1);
  const Uint128 rest = value & ((half << 1) - 1);
  const Uint128 kept = value >> shift;
  const bool up = rest > half || (rest == half && (droppedBelow || (kept & 1) != 0));
  return kept + (up ? 1 : 0);
}

// numerator / denominator to the nearest whole number, ties to even.
// Contract: denominator > 0 and below 2^127.
constexpr Uint128 divideNearest(Uint128 numerator, Uint128 denominator) {
  const Uint128 quotient = numerator / denominator;
  const Uint128 twiceRest = (numerator % denominator) * 2;
  const bool up = twiceRest > denominator || (twiceRest == denominator && (quotient & 1) != 0);
  return quotient + (up ? 1 : 0);
}

}  // namespace number_text
