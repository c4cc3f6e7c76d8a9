#include "numeric/checked_float.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>

#include "numeric/failure.hpp"
#include "numeric/operation.hpp"
#include "numeric/real.hpp"
#include "support/failure_of.hpp"

namespace numeric {
namespace {

// The Real operation's result, or nothing when it fails.
std::optional<Real> realResult(Op op, Real a, Real b) {
  std::optional<Real> result;
  if (testing_support::failureOf([&] { result = apply(op, a, b); })) {
    return std::nullopt;
  }
  return result;
}

TEST(FloatHardware, RoundsToNearestAndKeepsSubnormals) {
  EXPECT_TRUE(floatHardwareAsAssumed());
}

TEST(CheckedFloat, GivesTheRealResultOrNone) {
  // Columns: left operand, operation, right operand, the result when it is
  // exact (nothing when float and the Real part, or the Real fails).
  struct Case {
    float a;
    Op op;
    float b;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {0x1.99999ap-4F, Op::Add, 0x1.99999ap-3F, 0x1.333334p-2},  // 0.1 + 0.2
      {2.5F, Op::Subtract, 2.5F, 0.0},                           // an exact zero
      {0x1p-100F, Op::Multiply, 0x1p-60F, 0.0},                  // 2^-160: 0 in both
      {1.0F, Op::Divide, 3.0F, 0x1.555556p-2},
      {16.0F, Op::Subtract, 0x1.8p-21F, std::nullopt},   // the rule gives 16, float less
      {1.0F, Op::Subtract, 0x1.8p-25F, std::nullopt},    // 1 - P for a P that small
      {16.0F, Op::Subtract, 0x1p-20F, std::nullopt},     // all ones: left to Real, though exact
      {0x1p-64F, Op::Multiply, 0x1p-63F, std::nullopt},  // 2^-127: a Real, no float normal
      {0x1.fffffep-1F, Op::Multiply, 0x1p-126F, std::nullopt},  // float rounds up to 2^-126
      {0x1.2ced32p126F, Op::Multiply, 10.0F, std::nullopt},     // overflow, float finite
      {0x1.fffffep126F, Op::Add, 0x1p102F, std::nullopt},       // rounds to 2^127
      {1.0F, Op::Divide, 0.0F, std::nullopt},
      {0.0F, Op::Divide, 0.0F, std::nullopt},
  };
  for (const Case& c : cases) {
    const CheckedFloat result = apply(c.op, CheckedFloat(c.a), CheckedFloat(c.b));
    ASSERT_EQ(result.isExact(), c.expected.has_value())
        << std::hexfloat << c.a << ' ' << static_cast<char>(c.op) << ' ' << c.b;
    if (c.expected) {
      EXPECT_EQ(result.toReal().toDouble(), *c.expected)
          << std::hexfloat << c.a << ' ' << static_cast<char>(c.op) << ' ' << c.b;
      EXPECT_FALSE(std::signbit(result.toReal().toDouble()));
    }
  }
}

TEST(CheckedFloat, KeepsWhatIsNotExact) {
  const CheckedFloat lost = CheckedFloat(0x1p-64F) * CheckedFloat(0x1p-63F);
  const CheckedFloat one(1.0F);
  EXPECT_FALSE((lost + one).isExact());
  EXPECT_FALSE((one * lost).isExact());
  EXPECT_FALSE(greaterOf(lost, one).isExact());
  EXPECT_FALSE(greaterOf(one, lost).isExact());
  EXPECT_FALSE(CheckedFloat::of(*Real::nearest(0x1.000002p-127)).isExact());
  EXPECT_FALSE(CheckedFloat::of(std::nullopt).isExact());
  EXPECT_TRUE(CheckedFloat::of(Real(0x1p-126F)).isExact());
}

// 400000 pairs, fixed seed, in four families: operands anywhere in float's
// normal range; sums of operands up to 30 places apart, half of them with a
// power of two; products and quotients whose results fall around 2^-126; and
// around 2^127. Every exact result must be the Real operation's, which must
// not fail.
TEST(CheckedFloat, AnExactResultIsTheRealOne) {
  std::mt19937_64 rng(20261222);
  const auto randomFloat = [&rng](int lowExponent, int highExponent) {
    const int exponent = std::uniform_int_distribution(lowExponent, highExponent)(rng);
    const float significand = std::uniform_real_distribution<float>(1.0F, 2.0F)(rng);
    return std::ldexp((rng() & 1U) != 0 ? -significand : significand, exponent);
  };
  constexpr Op kOps[] = {Op::Add, Op::Subtract, Op::Multiply, Op::Divide};
  int exact = 0;
  int mismatches = 0;
  for (int i = 0; i < 400'000 && mismatches < 10; ++i) {
    const Op op = kOps[i % 4];
    const bool additive = op == Op::Add || op == Op::Subtract;
    float a = 0;
    float b = 0;
    switch ((i / 4) % 4) {
      case 0:
        a = randomFloat(-126, 126);
        b = randomFloat(-126, 126);
        break;
      case 1:
        a = randomFloat(-90, 100);
        if (i % 8 < 4) {
          a = std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) & ~0x7FFFFFU);
        }
        b = std::ldexp(randomFloat(0, 0),
                       std::ilogb(a) - std::uniform_int_distribution(0, 30)(rng));
        break;
      case 2:
        a = randomFloat(-70, -56);
        b = additive ? randomFloat(-126, -120) : randomFloat(-70, -56);
        if (op == Op::Divide) {
          b = 1 / b;
        }
        if (additive) {
          a = randomFloat(-126, -120);
        }
        break;
      default:
        a = randomFloat(60, 68);
        b = additive ? randomFloat(125, 126) : randomFloat(60, 68);
        if (op == Op::Divide) {
          b = 1 / b;
        }
        if (additive) {
          a = randomFloat(125, 126);
        }
        break;
    }
    const CheckedFloat checked = apply(op, CheckedFloat(a), CheckedFloat(b));
    if (!checked.isExact()) {
      continue;
    }
    ++exact;
    const std::optional<Real> real = realResult(op, Real(a), Real(b));
    if (!real || *real != checked.toReal()) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << a << ' ' << static_cast<char>(op) << ' ' << b << " gave "
                    << checked.toReal().toDouble() << ", the Real "
                    << (real ? real->toDouble() : NAN);
    }
  }
  // Most results are exact: the checks do not refuse everything.
  EXPECT_GT(exact, 250'000) << exact;
}

}  // namespace
}  // namespace numeric
