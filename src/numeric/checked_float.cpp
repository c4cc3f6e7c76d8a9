#include "numeric/checked_float.hpp"

#include <cfenv>

namespace numeric {

// volatile, so that the compiler cannot fold the two operations with its own
// rounding: they must run on the hardware as configured now.
bool floatHardwareAsAssumed() {
  volatile float smallestNormal = 0x1p-126F;
  volatile float half = 0.5F;
  const float subnormal = smallestNormal * half;  // 0 when results are flushed
  volatile float kept = subnormal;
  const float doubled = kept + kept;  // 0 when subnormal operands read as zero
  return std::fegetround() == FE_TONEAREST && subnormal == 0x1p-127F && doubled == 0x1p-126F;
}

}  // namespace numeric
