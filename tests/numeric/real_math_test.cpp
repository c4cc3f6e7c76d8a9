#include "numeric/real_math.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "numeric/real_printer.hpp"
#include "support/failure_of.hpp"

namespace numeric {
namespace {

using testing_support::failureCodeOf;

using Function = Real (*)(Real, Real);

// The operations under test, each taking (x, y) and ignoring y when unary.
Real exp2Of(Real x, Real /*unused*/) {
  return realExp2(x);
}
Real log2Of(Real x, Real /*unused*/) {
  return realLog2(x);
}
Real expOf(Real x, Real /*unused*/) {
  return realExp(x);
}
Real logOf(Real x, Real /*unused*/) {
  return realLog(x);
}
Real powOf(Real x, Real y) {
  return realPow(x, y);
}

// The number of Real values from a to b: 0 when equal, 1 for neighbours.
// Contract: a and b are Reals of one sign or zero. Values in the band below
// 2^-126 are lifted into float's normal range first, exactly, so that the
// float bit patterns count the steps.
std::int64_t stepsBetween(double a, double b) {
  if (std::fabs(a) < 0x1p-100 && std::fabs(b) < 0x1p-100) {
    a *= 0x1p64;
    b *= 0x1p64;
  }
  const auto bitsA =
      static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(std::fabs(static_cast<float>(a))));
  const auto bitsB =
      static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(std::fabs(static_cast<float>(b))));
  return std::llabs(bitsA - bitsB);
}

// The Real nearest to an exact value given in long double.
double correctlyRounded(long double exact) {
  return Real::nearest(static_cast<double>(exact))->toDouble();
}

struct Case {
  const char* name;
  Function function;
  float x;
  float y;
};

TEST(RealMath, GivesExactResultsWhereTheRulesFixThem) {
  // Columns: operation, x, y, exact result. Powers by repeated squaring,
  // the logarithm just below 16 losing its small part to the
  // exponent-difference rule, and powers of two, whose logarithms and square
  // roots come out exact.
  struct ExactCase {
    Case operation;
    double expected;
  };
  const ExactCase cases[] = {
      {{"exp", expOf, 0.0F, 0.0F}, 1.0},
      {{"exp", expOf, 0.000000001F, 0.0F}, 1.0},
      {{"exp", expOf, -88.7228394F, 0.0F}, 0.0},
      {{"log", logOf, 1.0F, 0.0F}, 0.0},
      {{"log", logOf, 0x1.fffffep3F, 0.0F}, 0x1.62e43p+1},
      {{"log", logOf, 2.0F, 0.0F}, 0x1.62e43p-1},
      {{"log2", log2Of, 0x1.fffffep3F, 0.0F}, 4.0},
      {{"log2", log2Of, 0.5F, 0.0F}, -1.0},
      {{"log2", log2Of, 0x1p-100F, 0.0F}, -100.0},
      {{"log2", log2Of, 0x1p126F, 0.0F}, 126.0},
      {{"exp2", exp2Of, -128.0F, 0.0F}, 0.0},
      {{"exp2", exp2Of, -127.0F, 0.0F}, 0x1p-127},
      {{"exp2", exp2Of, 126.0F, 0.0F}, 0x1p126},
      {{"exp2", exp2Of, -0x1p-26F, 0.0F}, 1.0},
      {{"exp2", exp2Of, 0x1.fffffep-27F, 0.0F}, 1.0},
      {{"pow", powOf, 0.0F, 0.0F}, 1.0},
      {{"pow", powOf, 0.0F, 2.0F}, 0.0},
      {{"pow", powOf, 0.0F, 0.5F}, 0.0},
      {{"pow", powOf, 0.1F, 2.0F}, 0x1.47ae16p-7},  // 0.1 * 0.1: 0.0100000007
      {{"pow", powOf, -2.0F, 3.0F}, -8.0},
      {{"pow", powOf, -2.0F, -3.0F}, -0.125},
      {{"pow", powOf, -0.5F, -3.0F}, -8.0},
      {{"pow", powOf, 1.5F, 100.0F}, 0x1.69194cp+58},
      {{"pow", powOf, 7.0F, 1.0F}, 7.0},
      {{"pow", powOf, 1e30F, 1.0F}, 1e30F},  // no square beyond the highest bit
      {{"pow", powOf, 4.0F, 0.5F}, 2.0},
      {{"pow", powOf, 2.0F, -1.0F}, 0.5},
      {{"pow", powOf, -1.0F, 65537.0F}, -1.0},
      {{"pow", powOf, -1.0F, 65536.0F}, 1.0},
      {{"pow", powOf, 0.5F, 200.0F}, 0.0},  // 2^-200 underflows
  };
  for (const ExactCase& c : cases) {
    const Case& o = c.operation;
    EXPECT_EQ(o.function(Real(o.x), Real(o.y)), *Real::nearest(c.expected))
        << o.name << '(' << std::hexfloat << o.x << ", " << o.y << ')';
  }
}

TEST(RealMath, ComposesTheBaseTwoPrimitives) {
  // Each operation as its chain of Real operations: the product
  // rounded on its own, then the primitive.
  for (const float x : {1.0F, 10.0F, -3.5F, 88.0296860F, -88.7228317F}) {
    EXPECT_EQ(realExp(Real(x)), realExp2(Real(x) * kLog2OfE)) << x;
  }
  for (const float x : {2.0F, 10.0F, 0.3F, 1e30F}) {
    EXPECT_EQ(realLog(Real(x)), realLog2(Real(x)) * kLnOfTwo) << x;
  }
  const Real seven(7.0F);
  EXPECT_EQ(realPow(seven, Real(-2.5F)), realExp2(Real(-0.5F) * realLog2(seven)) / (seven * seven));
  EXPECT_EQ(realPow(seven, Real(2.25F)), realExp2(Real(0.25F) * realLog2(seven)) * (seven * seven));
  EXPECT_EQ(realPow(Real(9.0F), Real(0.5F)), realExp2(Real(0.5F) * realLog2(Real(9.0F))));
  const Real nearOne(1.0001F);
  EXPECT_EQ(realPow(nearOne, Real(100000.0F)), realExp2(Real(100000.0F) * realLog2(nearOne)));
  EXPECT_EQ(realPow(-nearOne, Real(65537.0F)), -realExp2(Real(65537.0F) * realLog2(nearOne)));
  EXPECT_EQ(realPow(-nearOne, Real(65538.0F)), realExp2(Real(65538.0F) * realLog2(nearOne)));
}

TEST(RealMath, AgreesWithTheKnownDecimals) {
  // Columns: operation, x, y, the mathematical value to the digits given, one
  // unit of its last digit (exp 1 is about 2.718282); the result must lie
  // within one unit of the last digit.
  struct ApproximateCase {
    Case operation;
    double decimal;
    double lastDigit;
  };
  const ApproximateCase cases[] = {
      {{"exp", expOf, 1.0F, 0.0F}, 2.718282, 1e-6},
      {{"exp", expOf, 10.0F, 0.0F}, 22026.47, 1e-2},
      {{"exp", expOf, 88.0296860F, 0.0F}, 1.7014e38, 1e34},
      {{"exp", expOf, -88.7228317F, 0.0F}, 2.9388e-39, 1e-43},
      {{"log", logOf, 2.0F, 0.0F}, 0.693147, 1e-6},
      {{"log", logOf, 10.0F, 0.0F}, 2.302585, 1e-6},
      {{"pow", powOf, 2.0F, 0.5F}, 1.414214, 1e-6},
      {{"pow", powOf, 9.0F, 0.5F}, 3.0, 0x1p-22},  // one unit below 3 is as good as 3
      {{"pow", powOf, 7.0F, -2.5F}, 0.0077136, 1e-7},
      {{"pow", powOf, 2.0F, 126.5F}, 1.2031e38, 1e34},
  };
  for (const ApproximateCase& c : cases) {
    const Case& o = c.operation;
    EXPECT_NEAR(o.function(Real(o.x), Real(o.y)).toDouble(), c.decimal, c.lastDigit)
        << o.name << '(' << o.x << ", " << o.y << ')';
  }
}

TEST(RealMath, FailsWhereTheRulesSay) {
  // Columns: operation, x, y, failure code. Each operation's limits.
  struct FailureCase {
    Case operation;
    FailureCode expected;
  };
  const FailureCase cases[] = {
      {{"log", logOf, 0.0F, 0.0F}, FailureCode::IllegalFunctionCall},
      {{"log", logOf, -1.0F, 0.0F}, FailureCode::IllegalFunctionCall},
      {{"exp", expOf, 88.0296936F, 0.0F}, FailureCode::Overflow},
      {{"exp2", exp2Of, 127.0F, 0.0F}, FailureCode::Overflow},
      {{"exp2", exp2Of, 128.0F, 0.0F}, FailureCode::Overflow},
      {{"pow", powOf, 0.0F, -2.0F}, FailureCode::DivisionByZero},
      {{"pow", powOf, 2.0F, 127.0F}, FailureCode::Overflow},
      {{"pow", powOf, 10.0F, -39.0F}, FailureCode::Overflow},
      {{"pow", powOf, 0.5F, -365.0F}, FailureCode::DivisionByZero},
      {{"pow", powOf, -8.0F, 1.0F / 3.0F}, FailureCode::IllegalFunctionCall},
      {{"pow", powOf, -2.0F, 0.5F}, FailureCode::IllegalFunctionCall},
      {{"pow", powOf, -2.0F, 65536.0F}, FailureCode::Overflow},
      {{"pow", powOf, -2.0F, 70000.5F}, FailureCode::IllegalFunctionCall},
      {{"pow", powOf, -2.0F, 16777216.0F}, FailureCode::IllegalFunctionCall},
      {{"pow", powOf, 2.0F, 1e30F}, FailureCode::Overflow},
  };
  for (const FailureCase& c : cases) {
    const Case& o = c.operation;
    EXPECT_EQ(failureCodeOf([&] { o.function(Real(o.x), Real(o.y)); }), c.expected)
        << o.name << '(' << o.x << ", " << o.y << ')';
  }
}

// realExp2 over its whole domain: every 512th float bit pattern with a
// magnitude from 2^-30 up to 128, both signs, 1.2 million points, against the
// correctly rounded 2^t (from exp2l). Within one step of it everywhere but
// for -1/2 <= t < 0, where the fraction t - (-1) is itself rounded to 24
// bits, which adds up to 0.35 units: there within two. (Every Real t of the
// domain was checked once the same way: at most 1.64 units from 2^t.)
TEST(RealExp2, StaysNextToTheCorrectlyRoundedPowerOverItsDomain) {
  constexpr std::uint32_t kFrom = 0x30800000;  // 2^-30
  constexpr std::uint32_t kTo = 0x43000000;    // 128
  constexpr std::uint32_t kStride = 512;
  int reported = 0;
  for (const std::uint32_t sign : {0U, 0x80000000U}) {
    for (std::uint32_t bits = kFrom; bits < kTo && reported < 10; bits += kStride) {
      const auto t = std::bit_cast<float>(bits | sign);
      if (t >= 127.0F) {
        EXPECT_EQ(failureCodeOf([&] { realExp2(Real(t)); }), FailureCode::Overflow) << t;
        continue;
      }
      const double actual = realExp2(Real(t)).toDouble();
      const double expected = correctlyRounded(std::exp2l(static_cast<long double>(t)));
      const std::int64_t allowed = (t >= -0.5F && t < 0.0F) ? 2 : 1;
      if (stepsBetween(actual, expected) > allowed) {
        ++reported;
        ADD_FAILURE() << "exp2(" << std::hexfloat << t << ") = " << actual << ", nearest "
                      << expected;
      }
    }
  }
}

// realLog2 over its whole domain: every 2048th float bit pattern from 2^-126
// up to the largest Real (1 million points), every Real of the band below
// 2^-126 with one in 4096 significands, and the 4096 Reals on each side of 1,
// against log2l. The rational part's own rounding (up to 4.4 x 2^-24, from
// its thirteen Real operations) sets the bounds: the result is within one
// step of the correctly rounded value for x < 1/16 and x >= 16, within three
// from there to 1/2 and 2, and between 1/2 and 2, where the result nears 0,
// within 4.5 x 2^-24 of the exact value with the right sign. (Every positive
// float was checked once the same way.)
class RealLog2Sweep : public testing::Test {
 protected:
  void check(float x) { check(Real(x)); }
  void check(Real x) {
    if (reported_ >= 10) {
      return;
    }
    const double actual = realLog2(x).toDouble();
    const long double exact = std::log2l(static_cast<long double>(x.toDouble()));
    const double magnitude = x.toDouble();
    bool good = false;
    if (magnitude >= 0.5 && magnitude < 2.0) {
      const bool rightSign = (exact < 0) == (actual < 0) || actual == 0.0;
      good = rightSign && std::fabs(static_cast<double>((actual - exact) / 0x1p-24L)) <= 4.5;
    } else {
      const std::int64_t allowed = (magnitude < 0.0625 || magnitude >= 16.0) ? 1 : 3;
      good = stepsBetween(actual, correctlyRounded(exact)) <= allowed;
    }
    if (!good) {
      ++reported_;
      ADD_FAILURE() << "log2(" << std::hexfloat << magnitude << ") = " << actual << ", exact "
                    << static_cast<double>(exact);
    }
  }

 private:
  int reported_ = 0;
};

TEST_F(RealLog2Sweep, StaysNearTheExactLogarithmOverItsDomain) {
  for (std::uint32_t bits = 0x00800000; bits < 0x7F000000; bits += 2048) {
    check(std::bit_cast<float>(bits));
  }
  for (std::uint32_t fraction = 0; fraction < 0x800000; fraction += 4096) {
    const auto lifted = std::bit_cast<float>((63U << 23) | fraction);  // in [2^-64, 2^-63)
    check(Real(lifted) * Real(0x1p-64F));
    check(Real(lifted) * Real(0x1p-63F));
  }
  float below = 1.0F;
  float above = 1.0F;
  while (below > 1.0F - 0x1p-12F) {
    below = std::nextafter(below, 0.0F);
    above = std::nextafter(above, 2.0F);
    check(below);
    check(above);
  }
}

}  // namespace
}  // namespace numeric
