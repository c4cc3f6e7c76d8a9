#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "numeric/real.hpp"

namespace numeric {

// base raised to count by repeated squaring from the lowest bit up: the power
// starts at 1; for each bit, when it is 1 the power becomes base times the
// power, and the base is squared while a 1 bit remains above it. Every product
// is a Real product, so it fails with Overflow, or becomes 0, at the step that
// leaves the range, and a negative base keeps its sign through them.
Real wholePowerBySquaring(Real base, unsigned count);

// The same chain of products in native float, when float provably gives the
// same Real at every step; nothing otherwise. Never fails. Inline, as it is
// most of the valuation's work.
//
// A float product of float operands is the Real product whenever the exact
// product lies from 2^-126 up to (not including) 2^127: there a Real is a
// float normal, and both round the exact value once, to nearest, ties to even.
// Every square feeds the result: a base is squared only while a 1 bit remains
// above it, and the last square is multiplied into the power. With |base| >= 1
// every factor is at least 1 in magnitude, so no rounded product is smaller
// than either factor and every intermediate lies between 1 and the result;
// with |base| <= 1 every intermediate lies between the result and 1. A result
// above 2^-126 and below 2^127 thus proves that every step stayed where float
// and Real agree (an intermediate of exactly 2^-126 could be a rounding from
// below, so that bound is excluded). A base below 2^-126, which float cannot
// hold, ends below 2^-126 too and is left to the Real chain. Multiplying by 1
// where a bit is 0 is exact, and a mask chooses the factor, since the bits of
// a count follow no pattern that a branch predictor could learn.
inline std::optional<Real> wholePowerInFloat(Real base, unsigned count) {
  constexpr std::uint32_t kOneBits = std::bit_cast<std::uint32_t>(1.0F);
  constexpr std::uint32_t kSmallestNormalBits = std::bit_cast<std::uint32_t>(0x1p-126F);
  constexpr std::uint32_t kRealLimitBits = std::bit_cast<std::uint32_t>(0x1p127F);
  constexpr std::uint32_t kMagnitude = 0x7FFFFFFF;
  auto square = static_cast<float>(base.toDouble());
  float power = 1.0F;
  for (;;) {
    const std::uint32_t keep = 0U - (count & 1U);
    const std::uint32_t factor = (std::bit_cast<std::uint32_t>(square) & keep) | (kOneBits & ~keep);
    power = std::bit_cast<float>(factor) * power;
    count >>= 1U;
    if (count == 0) {
      break;
    }
    square = square * square;
  }
  const std::uint32_t size = std::bit_cast<std::uint32_t>(power) & kMagnitude;
  if (size > kSmallestNormalBits && size < kRealLimitBits) {
    return Real(power);
  }
  return std::nullopt;
}

// wholePowerBySquaring, by way of wholePowerInFloat where that has the result.
inline Real wholePower(Real base, unsigned count) {
  if (const std::optional<Real> power = wholePowerInFloat(base, count)) {
    return *power;
  }
  return wholePowerBySquaring(base, count);
}

}  // namespace numeric
