/*
 * Raises a Real to a whole power: count 5 takes base, squares twice, then multiplies base^4 by
 * base.
 */
#include "numeric/whole_power.hpp"

namespace numeric {

Real wholePowerBySquaring(Real base, unsigned count) {
  Real power(1.0F);
  for (;;) {
    if ((count & 1U) != 0) {
      power = base * power;
    }
    count >>= 1U;
    if (count == 0) {
      return power;
    }
    base = base * base;
  }
}

}  // namespace numeric
