#include "numeric/whole_power.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "numeric/failure.hpp"
#include "numeric/real_math.hpp"
#include "numeric/real_printer.hpp"
#include "support/case_name.hpp"
#include "support/failure_of.hpp"

namespace numeric {
namespace {

using testing_support::failureCodeOf;

// The Real chain's result, or the failure it raised.
struct Outcome {
  std::optional<Real> value;
  FailureCode failure{};
};

template <typename Power>
Outcome outcomeOf(Power power) {
  Outcome outcome;
  outcome.failure = failureCodeOf([&] { outcome.value = power(); }).value_or(FailureCode{});
  return outcome;
}

// Where float and Real products agree: above 2^-126, below 2^127.
bool inFloatAgreement(Real value) {
  const double size = std::fabs(value.toDouble());
  return size > 0x1p-126 && size < 0x1p127;
}

// A Real with a random sign and significand, and a power-of-two exponent from
// low to high (2^low <= |x| < 2^(high + 1)); below -126 it lies in the band
// under float's normal range, which only a Real holds with 24 bits.
Real randomBase(std::mt19937_64& rng, int low, int high) {
  const int exponent = std::uniform_int_distribution(low, high)(rng);
  const auto fraction = static_cast<std::uint32_t>(rng()) & 0x7FFFFFU;
  const auto significand = std::bit_cast<float>((127U << 23) | fraction);  // in [1, 2)
  const double value = std::ldexp(static_cast<double>(significand), exponent);
  return *Real::nearest((rng() & 1U) != 0 ? -value : value);
}

// A family of bases and counts. When aimAt is set, the count is chosen so
// that the power lands within a few binades of 2^aimAt, on either side.
struct Family {
  const char* name;
  int lowExponent;
  int highExponent;
  unsigned maxCount;
  std::optional<int> aimAt;
};

void PrintTo(const Family& family, std::ostream* os) {
  *os << family.name;
}

unsigned randomCount(std::mt19937_64& rng, const Family& family, Real base) {
  if (!family.aimAt) {
    return std::uniform_int_distribution(0U, family.maxCount)(rng);
  }
  const double binades = std::log2(std::fabs(base.toDouble()));
  const double aimed = (*family.aimAt + std::uniform_real_distribution(-3.0, 3.0)(rng)) / binades;
  return static_cast<unsigned>(std::fmin(std::round(std::fabs(aimed)), family.maxCount));
}

// The float chain against the Real chain for one base and count: it must
// give exactly the Real chain's result whenever that result lies where float
// and Real agree (then the Real chain cannot have failed), and nothing
// otherwise, so that the Real chain raises its own failures and forms its
// own zeros and band values. Reports a mismatch; tells whether the float
// chain had the result.
bool agreesWithTheRealChain(Real base, unsigned count, int& mismatches) {
  const std::optional<Real> fast = wholePowerInFloat(base, count);
  const Outcome exact = outcomeOf([&] { return wholePowerBySquaring(base, count); });
  const bool expectFast = exact.value && inFloatAgreement(*exact.value);
  if (fast.has_value() != expectFast || (fast && *fast != *exact.value)) {
    ++mismatches;
    ADD_FAILURE() << testing::PrintToString(base) << " ^ " << count << ": float "
                  << (fast ? testing::PrintToString(*fast) : "nothing") << ", Real "
                  << (exact.value ? testing::PrintToString(*exact.value) : "a failure");
  }
  return expectFast;
}

class WholePowerInFloat : public testing::TestWithParam<Family> {};

// Random bases and counts from a fixed seed, a family at a time.
TEST_P(WholePowerInFloat, GivesTheRealChainsResultOrNothing) {
  constexpr int kCases = 50'000;
  const Family& family = GetParam();
  std::mt19937_64 rng(20240607);
  int mismatches = 0;
  int inFloat = 0;
  for (int i = 0; i < kCases && mismatches < 10; ++i) {
    const Real base = randomBase(rng, family.lowExponent, family.highExponent);
    inFloat += agreesWithTheRealChain(base, randomCount(rng, family, base), mismatches) ? 1 : 0;
  }
  // A family aimed at a bound must reach both of its sides.
  if (family.aimAt) {
    EXPECT_GT(inFloat, kCases / 10) << "too few results in float's range";
    EXPECT_LT(inFloat, kCases * 9 / 10) << "too few results beyond float's range";
  }
}

// Columns: name, lowest and highest exponent of the base, largest count, the
// binade the power is aimed at (none: counts drawn evenly).
const Family kFamilies[] = {
    {"TreeFactors", -1, 0, 300, std::nullopt},          // up and down moves near 1
    {"NearOneLongCounts", -1, 0, 65535, std::nullopt},  // overflow and underflow too
    {"AnyNormalBase", -126, 126, 70, std::nullopt},
    {"BandBases", -128, -127, 40, std::nullopt},  // below float's normal range: always Real
    {"OverflowEdge", 0, 20, 65535, 127},
    {"UnderflowEdge", -20, -1, 65535, -126},
};

INSTANTIATE_TEST_SUITE_P(Families, WholePowerInFloat, testing::ValuesIn(kFamilies),
                         testing_support::CaseName());

// Powers within a few units in the last place of 2^-126 and of 2^127, where
// the last rounding decides: just below 2^-126 float holds fewer bits than
// the band, a float result of exactly 2^-126 may be a rounding from below,
// and float still holds values from 2^127 on, which overflow as Reals. The
// base is the count-th root of the bound, moved by up to 4 units per factor.
TEST(WholePowerInFloat, AgreesAtTheEdgesOfFloatsRange) {
  constexpr int kCases = 100'000;
  std::mt19937_64 rng(5);
  int mismatches = 0;
  for (const int bound : {-126, 127}) {
    int inFloat = 0;
    for (int i = 0; i < kCases && mismatches < 10; ++i) {
      const unsigned count = std::uniform_int_distribution(2U, 12U)(rng);
      const double spread = std::uniform_real_distribution(-4.0, 4.0)(rng) * count * 0x1p-24;
      const double root = std::exp2(static_cast<double>(bound) / count) * (1.0 + spread);
      const Real base = *Real::nearest((rng() & 1U) != 0 ? -root : root);
      inFloat += agreesWithTheRealChain(base, count, mismatches) ? 1 : 0;
    }
    EXPECT_GT(inFloat, kCases / 10) << bound;
    EXPECT_LT(inFloat, kCases * 9 / 10) << bound;
  }
}

// realPow with a whole exponent below 65536 in magnitude, which takes an
// inline way through the float chain, against its definition by the Real
// chain: the power itself, or 1 divided by it, with the same failures.
TEST(RealPowWholeExponent, EqualsTheRealChain) {
  constexpr int kCases = 100'000;
  std::mt19937_64 rng(11);
  int mismatches = 0;
  for (int i = 0; i < kCases && mismatches < 10; ++i) {
    const Real base = randomBase(rng, -40, 40);
    const int exponent = std::uniform_int_distribution(-300, 300)(rng);
    const auto count = static_cast<unsigned>(std::abs(exponent));
    const Real y(static_cast<float>(exponent));
    const Outcome actual = outcomeOf([&] { return realPow(base, y); });
    const Outcome expected = outcomeOf([&] {
      const Real power = wholePowerBySquaring(base, count);
      return exponent < 0 ? Real(1.0F) / power : power;
    });
    if (actual.value != expected.value || actual.failure != expected.failure) {
      ++mismatches;
      ADD_FAILURE() << testing::PrintToString(base) << " ^ " << exponent << ": failure "
                    << static_cast<int>(actual.failure) << " against "
                    << static_cast<int>(expected.failure);
    }
  }
}

}  // namespace
}  // namespace numeric
