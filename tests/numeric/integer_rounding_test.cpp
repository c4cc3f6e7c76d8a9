#include "numeric/integer_rounding.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>

#include "numeric/real_printer.hpp"
#include "support/failure_of.hpp"

namespace numeric {
namespace {

using testing_support::failureCodeOf;

TEST(ToReal, HoldsEverySixteenBitIntegerExactly) {
  for (int value = std::numeric_limits<std::int16_t>::min();
       value <= std::numeric_limits<std::int16_t>::max(); ++value) {
    ASSERT_EQ(toReal(static_cast<std::int16_t>(value)).toDouble(), value);
  }
}

TEST(RoundToInteger, RoundsHalvesAwayFromZero) {
  // Columns: Real, whole number. Halves either side of zero, their
  // neighbours, and the two ends of the accepted range.
  struct Case {
    float value;
    int expected;
  };
  const Case cases[] = {
      {2.5F, 3},          {-2.5F, -3},          {0.5F, 1},     {-0.5F, -1},
      {0.49999997F, 0},   {-0.49999997F, 0},    {150.5F, 151}, {2.4F, 2},
      {32767.49F, 32767}, {-32768.49F, -32768}, {0.0F, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roundToInteger(Real(c.value)), c.expected) << c.value;
  }
}

// Against std::round, which shares nothing with the half added before
// truncating: every 1024th float bit pattern of both signs below 32768, and
// every half from -32767.5 to 32766.5 with the four Reals on each side. (The
// float patterns below 2^-128 other than zero are no Reals.)
TEST(RoundToInteger, AgreesWithTheLibraryRoundingOverItsRange) {
  int mismatches = 0;
  const auto check = [&mismatches](float value) {
    const auto expected = static_cast<int>(std::round(static_cast<double>(value)));
    if (mismatches < 10 && roundToInteger(Real(value)) != expected) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << value;
    }
  };
  for (std::uint32_t bits = 0; bits < std::bit_cast<std::uint32_t>(32768.0F); bits += 1024) {
    if (bits != 0 && bits < std::bit_cast<std::uint32_t>(0x1p-128F)) {
      continue;
    }
    check(std::bit_cast<float>(bits));
    check(-std::bit_cast<float>(bits));
  }
  for (int whole = -32768; whole < 32767; ++whole) {
    float below = static_cast<float>(whole) + 0.5F;
    float above = below;
    check(below);
    for (int step = 0; step < 4; ++step) {
      below = std::nextafter(below, -40000.0F);
      above = std::nextafter(above, 40000.0F);
      check(below);
      check(above);
    }
  }
}

TEST(RoundToInteger, FailsOutsideSixteenBits) {
  for (const float value : {32767.5F, -32768.5F, 1e10F, -1e10F}) {
    EXPECT_EQ(failureCodeOf([&] { roundToInteger(Real(value)); }), FailureCode::Overflow) << value;
  }
}

TEST(IntegerQuotient, TruncatesTheQuotientOfTheRoundedOperands) {
  // Columns: dividend, divisor, quotient. Operands are rounded halves away
  // from zero, the quotient truncated toward zero and returned as the nearest
  // Real (the last row: 153391707 rounds to 153391712 at 24 bits).
  struct Case {
    float dividend;
    float divisor;
    double expected;
  };
  const Case cases[] = {
      {33000.0F, 365.0F, 90.0},
      {7.0F, 2.0F, 3.0},
      {-7.0F, 2.0F, -3.0},
      {7.5F, 2.0F, 4.0},
      {7.0F, 1.5F, 3.0},
      {7.0F, -1.5F, -3.0},
      {-32768.0F, -1.0F, 32768.0},
      {2147483520.0F, 1.0F, 2147483520.0},
      {1073741952.0F, 7.0F, 153391712.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(integerQuotient(Real(c.dividend), Real(c.divisor)).toDouble(), c.expected)
        << c.dividend << " / " << c.divisor;
  }
}

TEST(IntegerQuotient, FailsOnZeroDivisorAndOutsideThirtyTwoBits) {
  // Columns: dividend, divisor, failure code.
  struct Case {
    float dividend;
    float divisor;
    FailureCode expected;
  };
  const Case cases[] = {
      {7.0F, 0.4F, FailureCode::DivisionByZero},  // 0.4 rounds to 0
      {7.0F, 0.0F, FailureCode::DivisionByZero},
      {-2147483648.0F, -1.0F, FailureCode::DivisionByZero},
      {2147483648.0F, 1.0F, FailureCode::Overflow},
      {7.0F, -2147483904.0F, FailureCode::Overflow},
      {2147483648.0F, 0.0F, FailureCode::Overflow},  // both operands are rounded first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureCodeOf([&] { integerQuotient(Real(c.dividend), Real(c.divisor)); }),
              c.expected)
        << c.dividend << " / " << c.divisor;
  }
}

}  // namespace
}  // namespace numeric
