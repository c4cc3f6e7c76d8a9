#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "numeric/checked_float.hpp"
#include "numeric/integer_rounding.hpp"
#include "numeric/real.hpp"
#include "numeric/real_math.hpp"
#include "program_state/program_state.hpp"

namespace valuation {

// The whole powers 0..lastExponent of one base, formed once per valuation by
// the chain that realPow itself runs first (wholePowerChainInFloat, then
// Real::floatRoundsAlike, as realPowInFloat does): a power of a whole
// exponent is the same value wherever a statement asks for it. A power that
// the chain cannot form is not held: power() then asks realPow at the
// statement that needs it, which fails there if it fails at all, at the
// first node that asks, as without the table.
class PowerTable {
 public:
  // The most exponents a valuation asks for: 0 to 224, for the largest tree
  // whose iterations + 1 nodes nodeValue holds (its index 0 unused).
  static constexpr int kSize = decltype(program_state::ProgramState::nodeValue)::kSize - 1;

  // Contract: 0 <= lastExponent < kSize. Never fails.
  //
  // The chain for every exponent at once. wholePowerChainInFloat multiplies,
  // from the exponent's lowest bit up, the square of the base for each 1 bit
  // (and 1 for a 0 bit, which changes nothing), starting from 1; the
  // exponent 0 gives 1, as realPowInFloat does for every base. Its last
  // product is by the square of the highest bit, and what it multiplies is
  // the chain of the exponent without that bit: so each exponent's chain is
  // one product of a chain formed already, the same operands as one at a
  // time.
  PowerTable(numeric::Real base, int lastExponent) : base_(base), lastExponent_(lastExponent) {
    chain_[0] = 1.0F;
    auto square = static_cast<float>(base.toDouble());
    for (int highBit = 1; highBit <= lastExponent; highBit *= 2) {
      // The exponents whose highest bit is highBit, which read those below
      // it only: a sweep that runs as vectors.
      const int end = std::min(2 * highBit - 1, lastExponent);
      for (int exponent = highBit; exponent <= end; ++exponent) {
        chain_[exponent] = square * chain_[exponent - highBit];
      }
      square = square * square;
    }
  }
  // A table that holds nothing: every power goes to realPow.
  explicit PowerTable(numeric::Real base) : base_(base) {}

  // realPow(base, exponent).
  [[nodiscard]] numeric::Real power(numeric::Real exponent) const {
    const double value = exponent.toDouble();
    if (value >= 0.0 && value <= lastExponent_) {
      const auto whole = static_cast<int>(value);
      if (whole == value && numeric::Real::floatRoundsAlike(chain_[whole])) {
        return numeric::Real::fromFloatRounding(chain_[whole]);
      }
    }
    return numeric::realPow(base_, exponent);
  }

  // The last exponent held (-1 for a table that holds nothing), and the
  // power of an exponent from 0 to it, when the chain formed one.
  [[nodiscard]] int lastExponent() const { return lastExponent_; }
  [[nodiscard]] std::optional<numeric::Real> held(int exponent) const {
    if (numeric::Real::floatRoundsAlike(chain_[exponent])) {
      return numeric::Real::fromFloatRounding(chain_[exponent]);
    }
    return std::nullopt;
  }
  // The same as a checked float: not exact where nothing is held.
  [[nodiscard]] numeric::CheckedFloat checked(int exponent) const {
    return numeric::CheckedFloat::ofRounding(chain_[exponent]);
  }

 private:
  numeric::Real base_;
  int lastExponent_ = -1;
  // Written up to lastExponent_ before read.
  std::array<float, kSize> chain_;
};

// The whole powers of upFactor and downFactor that a valuation asks for, from
// 0 to iterations, when iterations is a whole number that the arrays can hold;
// none otherwise.
struct FactorPowers {
  PowerTable up;
  PowerTable down;
};

inline FactorPowers factorPowers(const program_state::ProgramState& s) {
  const double steps = s.iterations.toDouble();
  if (steps >= 1.0 && steps < PowerTable::kSize && static_cast<int>(steps) == steps) {
    return {PowerTable(s.upFactor, static_cast<int>(steps)),
            PowerTable(s.downFactor, static_cast<int>(steps))};
  }
  return {PowerTable(s.upFactor), PowerTable(s.downFactor)};
}

}  // namespace valuation
