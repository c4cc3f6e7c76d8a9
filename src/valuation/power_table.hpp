#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "numeric/integer_rounding.hpp"
#include "numeric/real.hpp"
#include "numeric/real_math.hpp"
#include "program_state/program_state.hpp"

namespace valuation {

// The whole powers 0..lastExponent of one base, formed once per valuation by
// realPowInFloat, the chain that realPow itself runs first: a power of a
// whole exponent is the same value wherever a statement asks for it. A power
// that realPowInFloat cannot form is not held: power() then asks realPow at
// the statement that needs it, which fails there if it fails at all, at the
// first node that asks, as without the table.
class PowerTable {
 public:
  // The most exponents a valuation asks for: 0 to 224, for the largest tree
  // whose iterations + 1 nodes nodeValue holds (its index 0 unused).
  static constexpr int kSize = decltype(program_state::ProgramState::nodeValue)::kSize - 1;

  // Contract: 0 <= lastExponent < kSize. Never fails.
  PowerTable(numeric::Real base, int lastExponent) : base_(base), lastExponent_(lastExponent) {
    for (int exponent = 0; exponent <= lastExponent; ++exponent) {
      powers_[exponent] =
          numeric::realPowInFloat(base, numeric::toReal(static_cast<std::int16_t>(exponent)));
    }
  }
  // A table that holds nothing: every power goes to realPow.
  explicit PowerTable(numeric::Real base) : base_(base) {}

  // realPow(base, exponent).
  [[nodiscard]] numeric::Real power(numeric::Real exponent) const {
    const double value = exponent.toDouble();
    if (value >= 0.0 && value <= lastExponent_) {
      const auto whole = static_cast<int>(value);
      if (whole == value && powers_[whole]) {
        return *powers_[whole];
      }
    }
    return numeric::realPow(base_, exponent);
  }

  // The last exponent held (-1 for a table that holds nothing), and the
  // power of an exponent from 0 to it, when realPowInFloat formed one.
  [[nodiscard]] int lastExponent() const { return lastExponent_; }
  [[nodiscard]] const std::optional<numeric::Real>& held(int exponent) const {
    return powers_[exponent];
  }

 private:
  numeric::Real base_;
  int lastExponent_ = -1;
  std::array<std::optional<numeric::Real>, kSize> powers_{};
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
