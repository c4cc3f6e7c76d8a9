#pragma once

#include <array>
#include <optional>

#include "numeric/real.hpp"

namespace numeric {

// base raised to count by repeated squaring from the lowest bit up: the power
// starts at 1; for each bit, when it is 1 the power becomes base times the
// power, and the base is squared while a 1 bit remains above it. Every product
// is a Real product, so it fails with Overflow, or becomes 0, at the step that
// leaves the range, and a negative base keeps its sign through them.
Real wholePowerBySquaring(Real base, unsigned count);

// The same chain of products in native float, on a base converted to float,
// for a count below 2^kBits. Its result is the Real chain's whenever
// Real::floatRoundsAlike holds for it; otherwise it means nothing. Inline, as
// it is most of the valuation's work.
//
// Why the result's range proves every step: a float product of two floats is
// the Real product as long as float rounds the exact product alike (above
// 2^-126, below 2^127). Every square up to the count's highest bit feeds the
// result. With |base| >= 1 every factor is at least 1 in magnitude, so no
// rounded product is smaller than either factor, and every intermediate lies
// between 1 and the result; with |base| <= 1 every intermediate lies between
// the result and 1. A result in that range thus has every step in it. A base
// below 2^-126, which float cannot hold, ends below 2^-126 too and is left to
// the Real chain.
//
// The chain has no branch that depends on the count, whose bits follow no
// pattern that a branch predictor could learn: it runs through all kBits bits,
// and the factor of each bit is picked from a pair, 1 or the square. Where a
// bit is 0 the power is multiplied by 1, which is exact, so the squares above
// the highest bit, which the Real chain does not form, never reach the result
// (whether they overflow or vanish).
template <int kBits>
float wholePowerChainInFloat(float base, unsigned count) {
  std::array<float, 2> factors = {1.0F, base};
  float power = factors[count & 1U];
  for (int bit = 1; bit < kBits; ++bit) {
    factors[1] = factors[1] * factors[1];
    count >>= 1U;
    power = factors[count & 1U] * power;
  }
  return power;
}

// The float chain for any count below 65536, in as few bits as will do.
inline float wholePowerChainInFloat(float base, unsigned count) {
  if (count < 16) {
    return wholePowerChainInFloat<4>(base, count);
  }
  if (count < 256) {
    return wholePowerChainInFloat<8>(base, count);
  }
  return wholePowerChainInFloat<16>(base, count);
}

// The float chain's result as a Real, when it is the Real chain's; nothing
// otherwise. Never fails.
inline std::optional<Real> wholePowerInFloat(Real base, unsigned count) {
  const float power = wholePowerChainInFloat(static_cast<float>(base.toDouble()), count);
  if (Real::floatRoundsAlike(power)) {
    return Real::fromFloatRounding(power);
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
