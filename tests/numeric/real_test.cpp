#include "numeric/real.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>

#include "numeric/failure.hpp"
#include "numeric/operation.hpp"
#include "numeric/real_printer.hpp"
#include "support/failure_of.hpp"

namespace numeric {
namespace {

using testing_support::failureCodeOf;
using testing_support::failureOf;

// Builds a Real outside float's normal range from an exact double.
Real exactly(double value) {
  return *Real::nearest(value);
}

// The value rounded to a 24-bit significand, ties to even, and 0 below
// 2^-128, worked out on the integer significand: a reference that shares
// nothing with Real's use of the float conversion. Contract: value is
// finite and nonzero.
double referenceRound(double value) {
  if (std::fabs(value) < 0x1p-128) {
    return 0.0;
  }
  int exponent = 0;
  const double significand = std::frexp(std::fabs(value), &exponent);
  const auto bits = static_cast<std::uint64_t>(std::ldexp(significand, 53));
  constexpr int kDropped = 53 - 24;
  constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDropped - 1);
  std::uint64_t kept = bits >> kDropped;
  const std::uint64_t rest = bits & ((std::uint64_t{1} << kDropped) - 1);
  if (rest > kHalf || (rest == kHalf && (kept & 1U) != 0)) {
    ++kept;
  }
  return std::copysign(std::ldexp(static_cast<double>(kept), exponent - 24), value);
}

// A float with a random sign and significand and an exponent field drawn from
// [low, high] (1..253 for a Real in float's normal range).
float randomFloat(std::mt19937_64& rng, int low, int high) {
  const auto exponent = static_cast<std::uint32_t>(std::uniform_int_distribution(low, high)(rng));
  const auto fraction = static_cast<std::uint32_t>(rng()) & 0x7FFFFFU;
  const auto sign = static_cast<std::uint32_t>(rng() & 1U) << 31;
  return std::bit_cast<float>(sign | (exponent << 23) | fraction);
}

int exponentField(float value) {
  return static_cast<int>((std::bit_cast<std::uint32_t>(value) >> 23) & 0xFFU);
}

TEST(RealArithmetic, RoundsEachOperationOnItsOwn) {
  // Columns: left operand, operation, right operand, exact result. The first
  // four rows are everyday sums and quotients; the exponent-difference rows sit
  // on either side of its 24-place limit (16 has exponent 5).
  struct Case {
    double a;
    Op op;
    double b;
    double expected;
  };
  const Case cases[] = {
      {1.0, Op::Divide, 3.0, 0x1.555556p-2},
      {0x1.99999ap-4, Op::Add, 0x1.99999ap-3, 0x1.333334p-2},  // 0.1 + 0.2
      {1.0, Op::Add, 0x1.5798eep-27, 1.0},                     // 1 + 0.00000001
      {16.0, Op::Subtract, 0x1.421f6p-21, 16.0},               // 16 - 0.0000006
      {16.0, Op::Subtract, 0x1.8p-21, 16.0},           // places 25 apart: the larger operand
      {-0x1.8p-21, Op::Add, 16.0, 16.0},               // the same, operands swapped
      {16.0, Op::Add, -0x1p-20, 0x1.fffffep3},         // places 24 apart: rounded
      {0x1.fffffep3, Op::Add, 0x1.000002p-21, 16.0},   // rounding up into the next binade
      {1.0, Op::Add, 0x1p-24, 1.0},                    // a tie goes to the even significand
      {0x1.000002p0, Op::Add, 0x1p-24, 0x1.000004p0},  // a tie goes to the even significand
      {2.5, Op::Add, 0.0, 2.5},                        // zero rules
      {0.0, Op::Subtract, 2.5, -2.5},
      {0.0, Op::Multiply, -2.5, 0.0},
      {0.0, Op::Divide, -2.5, 0.0},
      {2.5, Op::Subtract, 2.5, 0.0},
      {0x1p-64, Op::Multiply, 0x1p-65, 0.0},                      // 2^-129: below the smallest Real
      {0x1.fffffep-65, Op::Multiply, 0x1p-64, 0.0},               // 24 bits wide, yet below 2^-128
      {0x1.79ca1p-67, Op::Multiply, 0x1.79ca1p-67, 0.0},          // 1E-20 * 1E-20
      {0x1p-64, Op::Multiply, 0x1p-64, 0x1p-128},                 // the smallest Real
      {0x1.000002p-64, Op::Multiply, 0x1p-63, 0x1.000002p-127},   // the band keeps 24 bits
      {0x1.fffffep126, Op::Add, 0x1.fffffep101, 0x1.fffffep126},  // 25 places apart: no overflow
      // Float rounds these two to 2^-126 (a tie, to its even neighbour); a
      // Real keeps the band's 24 bits and holds them exactly.
      {0x1.fffffep-1, Op::Multiply, 0x1p-126, 0x1.fffffep-127},
      {0x1p-127, Op::Add, 0x1.fffffcp-128, 0x1.fffffep-127},
  };
  for (const Case& c : cases) {
    const Real a = exactly(c.a);
    const Real b = exactly(c.b);
    EXPECT_EQ(apply(c.op, a, b), exactly(c.expected))
        << std::hexfloat << c.a << ' ' << static_cast<char>(c.op) << ' ' << c.b;
  }
}

TEST(RealArithmetic, FailsOnOverflowAndZeroDivisor) {
  // Columns: left operand, operation, right operand, failure code.
  struct Case {
    double a;
    Op op;
    double b;
    FailureCode expected;
  };
  const Case cases[] = {
      {0x1.2ced32p126, Op::Multiply, 10.0, FailureCode::Overflow},  // 1E38 * 10
      {0x1.fffffep126, Op::Add, 0x1p102, FailureCode::Overflow},    // the tie rounds to 2^127
      {-0x1.fffffep126, Op::Subtract, 0x1.fffffep126, FailureCode::Overflow},
      {0x1p100, Op::Divide, 0x1p-100, FailureCode::Overflow},
      {1.0, Op::Divide, 0.0, FailureCode::DivisionByZero},
      {0.0, Op::Divide, 0.0, FailureCode::DivisionByZero},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureCodeOf([&] { apply(c.op, exactly(c.a), exactly(c.b)); }), c.expected)
        << std::hexfloat << c.a << ' ' << static_cast<char>(c.op) << ' ' << c.b;
  }
}

TEST(RealArithmetic, FailureNamesTheRunningStatement) {
  statement(490);
  const std::optional<RunFailure> failure = failureOf([] { (void)(Real(1.0F) / Real()); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code(), FailureCode::DivisionByZero);
  EXPECT_EQ(failure->statement(), 490);
}

// The Real sum or difference of a and b, given the hardware's: the same, but
// for operands more than 24 places apart, where the larger one is the result.
Real expectedSum(Op op, float a, float b, float hardware) {
  if (std::abs(exponentField(a) - exponentField(b)) <= 24) {
    return Real(hardware);
  }
  const float right = op == Op::Add ? b : -b;
  return Real(std::fabs(a) > std::fabs(b) ? a : right);
}

// One million pairs drawn with a fixed seed, a quarter per operation. Sums
// and differences take their second operand within 30 places of the first,
// and half of them a power of two as the first, so that both the
// rounding and the exponent-difference rule are exercised where they differ;
// products and quotients take exponents that keep the result normal.
// The expected values are the hardware's binary32 results.
TEST(RealArithmetic, AgreesWithBinary32InTheNormalRange) {
  constexpr int kPairs = 1'000'000;
  constexpr Op kOps[] = {Op::Add, Op::Subtract, Op::Multiply, Op::Divide};
  std::mt19937_64 rng(20240601);
  int mismatches = 0;
  for (int i = 0; i < kPairs && mismatches < 10; ++i) {
    const Op op = kOps[i % 4];
    const bool additive = op == Op::Add || op == Op::Subtract;
    float a = additive ? randomFloat(rng, 1, 253) : randomFloat(rng, 65, 189);
    if (additive && i % 8 < 2) {
      a = std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) & ~0x7FFFFFU);
    }
    const int near =
        std::clamp(exponentField(a) + std::uniform_int_distribution(-30, 30)(rng), 1, 253);
    const float b = additive ? randomFloat(rng, near, near) : randomFloat(rng, 65, 189);
    const float hardware = apply(op, a, b);
    if (std::fabs(hardware) < 0x1p-126F && hardware != 0.0F) {
      continue;  // the band is tested below
    }
    if (std::fabs(hardware) >= 0x1p127F) {
      continue;  // overflow is tested above
    }
    const Real expected = additive ? expectedSum(op, a, b, hardware) : Real(hardware);
    const Real actual = apply(op, Real(a), Real(b));
    if (actual != expected) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << a << ' ' << static_cast<char>(op) << ' ' << b << " gave "
                    << testing::PrintToString(actual) << ", expected "
                    << testing::PrintToString(expected);
    }
  }
}

// 200000 pairs, fixed seed, whose exact sums and products fall around and
// below 2^-126, checked against the integer reference rounding: the band
// from 2^-128 keeps 24 bits and everything below 2^-128 becomes 0.
TEST(RealArithmetic, KeepsTwentyFourBitsDownTo2ToTheMinus128) {
  std::mt19937_64 rng(7);
  int mismatches = 0;
  for (int i = 0; i < 200'000 && mismatches < 10; ++i) {
    const float a = randomFloat(rng, 60, 68);
    const int exponentA = exponentField(a) - 127;
    const float b = randomFloat(rng, 127 - 130 - exponentA, 127 - 126 - exponentA);
    const double exactProduct = static_cast<double>(a) * static_cast<double>(b);
    const Real product = Real(a) * Real(b);
    const Real expected = exactly(referenceRound(exactProduct));
    if (product != expected) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << a << " * " << b;
    }
    // A second product in the band, added to the first: the sum is exact in
    // double, both being multiples of 2^-153 below 2^-123.
    const Real other = Real(randomFloat(rng, 1, 3)) * Real(0x1p-2F);
    if (product.isZero() || other.isZero()) {
      continue;
    }
    const double exactSum = product.toDouble() + other.toDouble();
    const Real expectedSum = exactSum == 0.0 ? Real() : exactly(referenceRound(exactSum));
    if (product + other != expectedSum) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << product.toDouble() << " + " << other.toDouble();
    }
  }
}

TEST(RealArithmetic, NegationAndComparisonAreExactAndZeroHasNoSign) {
  const Real zero;
  EXPECT_EQ(-zero, zero);
  EXPECT_FALSE((-zero).isNegative());
  EXPECT_FALSE((Real(-2.5F) * Real()).isNegative());
  EXPECT_FALSE(Real(-0.0F).isNegative());
  // A zero's sign goes with the conversion, so no Real prints as "-0".
  EXPECT_FALSE(std::signbit(Real(-0.0F).toDouble()));
  const Real band = exactly(0x1.000002p-127);
  EXPECT_LT(exactly(0x1p-127), band);
  EXPECT_LT(-band, zero);
  EXPECT_EQ(-(-band), band);
  EXPECT_GT(Real(0x1.000002p0F), Real(1.0F));
}

// A float constant that is no Real (below 2^-128 but not zero, 2^127 or more,
// infinity, NaN) stops a debug build where it is made.
TEST(RealFromFloat, RefusesFloatsThatAreNoRealsInDebugBuilds) {
  constexpr float kNoReals[] = {0x1p-129F, -0x1p-140F, 0x1p127F,
                                std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};
  for (const float value : kNoReals) {
    EXPECT_DEBUG_DEATH((void)Real(value), "isRealValued") << std::hexfloat << value;
  }
  EXPECT_EQ(Real(0x1p-128F).toDouble(), 0x1p-128);
  EXPECT_EQ(Real(-0x1.fffffep126F).toDouble(), -0x1.fffffep126);
}

TEST(RealNearest, RoundsWithoutFailing) {
  // Columns: double, nearest Real (nothing at overflow).
  struct Case {
    double value;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {0.01, 0x1.47ae14p-7},
      {0.0001, 0x1.a36e2ep-14},
      {1.0 + 0x1p-24, 1.0},                 // tie to even
      {1.0 + 0x1.8p-23, 0x1.000004p0},      // tie to even, upwards
      {0x1.0000011p-127, 0x1.000002p-127},  // the band, 24 bits
      {0x1.fffffep-129, 0.0},               // below the smallest Real
      {0x1.fffffefffffffp126, 0x1.fffffep126},
      {0x1.ffffffp126, std::nullopt},
      {1e300, std::nullopt},
      {-1e300, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Real> actual = Real::nearest(c.value);
    ASSERT_EQ(actual.has_value(), c.expected.has_value()) << std::hexfloat << c.value;
    if (actual) {
      EXPECT_EQ(actual->toDouble(), *c.expected) << std::hexfloat << c.value;
    }
  }
}

}  // namespace
}  // namespace numeric
