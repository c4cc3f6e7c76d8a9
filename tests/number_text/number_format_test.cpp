#include "number_text/number_format.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "number_text/wide_integer.hpp"
#include "numeric/real.hpp"
#include "numeric/real_printer.hpp"

namespace number_text {
namespace {

using numeric::Real;

Real exactReal(double value) {
  return *Real::nearest(value);
}

// A Real from its parts: significand 2^23..2^24-1, exponent -127..127.
Real realFromParts(bool negative, std::uint32_t significand, int exponent) {
  const double magnitude = std::ldexp(significand, exponent - 24);
  return exactReal(negative ? -magnitude : magnitude);
}

TEST(DigitString, KnownValues) {
  // Columns: value, digits, exponent. Worked out by hand from the value's
  // exact binary form: 2.675 is held just below 2.675, 123456.703125 and the
  // two quarter values are exact, and a quarter times 10 is an exact tie.
  struct Case {
    Real value;
    const char* digits;
    int exponent;
  };
  const Case cases[] = {
      {Real(), "0", 0},
      {Real(1.0F), "100000000", -8},
      {Real(-2.0F), "20000000", -7},
      {Real(2.675F), "26750000", -7},
      {Real(123456.703125F), "123456703", -3},
      {Real(16777215.0F), "167772150", -1},
      {Real(2097152.25F), "20971522", -1},  // tie: down to the even digit
      {Real(2097152.75F), "20971528", -1},  // tie: up to the even digit
      {Real(1e30F), "100000002", 22},
      {exactReal(0x1p-128), "29387359", -46},
      {exactReal(0x1.fffffep126), "170141173", 30},
  };
  for (const Case& c : cases) {
    const DigitString result = digitString(c.value);
    EXPECT_EQ(result.digits, c.digits) << testing::PrintToString(c.value);
    EXPECT_EQ(result.exponent, c.exponent) << testing::PrintToString(c.value);
  }
}

// For a power of two 2^E the scaled number 2^E * 10^k lies in [2^24, 10 * 2^24)
// exactly when k is the smallest with 2^E * 10^k >= 2^24.
TEST(DigitString, PowerOfTenIsTheSmallestReachingTwentyFourBits) {
  for (int exponent = -128; exponent <= 126; ++exponent) {
    const DigitString result = digitString(exactReal(std::ldexp(1.0, exponent)));
    const std::uint64_t whole = std::stoull(result.digits);
    EXPECT_GE(whole, 16777216U) << "2^" << exponent;
    EXPECT_LT(whole, 167772160U) << "2^" << exponent;
  }
}

// The digit string is the exact nearest whole number to |v| * 10^k, checked
// against the C library's exact decimal printing where k >= 0 and against exact
// integer arithmetic where k < 0, over Reals of every magnitude.
TEST(DigitString, IsTheNearestWholeNumberForRandomReals) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<std::uint32_t> significands(1U << 23, (1U << 24) - 1);
  std::uniform_int_distribution<int> exponents(-127, 127);
  for (int trial = 0; trial < 20000; ++trial) {
    const Real value = realFromParts(trial % 2 == 1, significands(random), exponents(random));
    const DigitString result = digitString(value);
    ASSERT_TRUE(result.digits.size() == 8 || result.digits.size() == 9)
        << testing::PrintToString(value);
    const double magnitude = std::fabs(value.toDouble());
    if (result.exponent <= 0) {
      std::array<char, 256> text{};
      std::snprintf(text.data(), text.size(), "%.*f", -result.exponent, magnitude);
      std::string expected;
      for (const char* c = text.data(); *c != '\0'; ++c) {
        if (*c != '.' && !(expected.empty() && *c == '0')) {
          expected += *c;
        }
      }
      ASSERT_EQ(result.digits, expected) << testing::PrintToString(value);
    } else {
      const Uint128 power = powerOfFive(result.exponent) << result.exponent;
      const auto exact = static_cast<Uint128>(magnitude);
      const Uint128 shown = std::stoull(result.digits) * power;
      const Uint128 distance = shown > exact ? shown - exact : exact - shown;
      const bool nearest =
          2 * distance < power || (2 * distance == power && (result.digits.back() - '0') % 2 == 0);
      ASSERT_TRUE(nearest) << testing::PrintToString(value) << " gave " << result.digits;
    }
  }
}

TEST(RoundDigits, CarriesAndStripsZeros) {
  // Columns: digits and exponent before, digit count, digits and exponent
  // after. Worked out by hand from the rounding rule: halves go up, a carry
  // through every digit leaves a 1 one place above the old first digit.
  struct Case {
    const char* digits;
    int exponent;
    int count;
    const char* roundedDigits;
    int roundedExponent;
  };
  const Case cases[] = {
      {"26750000", -7, 3, "268", -2},
      {"12500000", -8, 2, "13", -2},
      {"12449999", -7, 2, "12", -1},
      {"99999512", -5, 5, "1", 3},
      {"999", 0, 2, "1", 3},
      {"5", -3, 0, "1", -2},
      {"49999999", -10, 0, "0", 0},
      {"1000", 0, 7, "1", 3},
      {"0", 0, 7, "0", 0},
      {"167772150", -1, 7, "1677722", 1},
      {"100000002", 22, 7, "1", 30},
  };
  for (const Case& c : cases) {
    const DigitString result = roundDigits({c.digits, c.exponent}, c.count);
    EXPECT_EQ(result.digits, c.roundedDigits) << c.digits << "e" << c.exponent << " to " << c.count;
    EXPECT_EQ(result.exponent, c.roundedExponent)
        << c.digits << "e" << c.exponent << " to " << c.count;
  }
}

TEST(FreeFormat, WritesEachKindOfValue) {
  // Columns: value, text before the trailing blank: zero, whole numbers,
  // fractions with and without a leading digit, seven digits and eight.
  struct Case {
    Real value;
    const char* text;
  };
  const Case cases[] = {
      {Real(), " 0"},
      {Real(2.0F), " 2"},
      {Real(225.0F), " 225"},
      {Real(-3.25F), "-3.25"},
      {Real(0.5F), " .5"},
      {Real(1.0F) / Real(3.0F), " .3333333"},
      {Real(2.0F) / Real(3.0F), " .6666667"},
      {Real(1234567.0F), " 1234567"},
      {Real(16777215.0F), " 1.677722E+07"},
      {Real(-0.000123F), "-.000123"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(freeFormat(c.value), c.text) << testing::PrintToString(c.value);
  }
}

TEST(FreeFormat, ChoosesBetweenPlainAndExponentForm) {
  // Columns: value, text. Values of each layout of the free format, and the
  // limits of the plain form (seven places before the point, seven after it)
  // with their neighbours on the exponent side, worked out by hand.
  struct Case {
    Real value;
    const char* text;
  };
  const Case cases[] = {
      {Real(12345678.0F), " 1.234568E+07"},
      {Real(0.01234567F), " 1.234567E-02"},
      {Real(1.5e-8F), " 1.5E-08"},
      {Real(1e10F), " 1E+10"},
      {Real(100.0F), " 100"},
      {Real(123.456F), " 123.456"},
      {Real(0.001F), " .001"},
      {Real(1e-7F), " .0000001"},
      {Real(1.5e-7F), " 1.5E-07"},
      {Real(9999999.0F), " 9999999"},
      {Real(1e7F), " 1E+07"},
      {Real(-1e-20F), "-1E-20"},
      {exactReal(0x1p-128), " 2.938736E-39"},
      {exactReal(0x1.fffffep126), " 1.701412E+38"},
      // 4.2352934(8)E-22: its 8-digit string 42352935 rounds up again to 7
      // digits (found by the number-output fuzz target).
      {exactReal(0x1.0001fep-71), " 4.235294E-22"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(freeFormat(c.value), c.text) << testing::PrintToString(c.value);
  }
}

TEST(NumberPicture, ReadsPositionsAndPoint) {
  // Columns: picture, integer positions, point, fraction positions; the
  // program's five pictures.
  struct Case {
    const char* picture;
    int integerPositions;
    bool hasPoint;
    int fractionPositions;
  };
  const Case cases[] = {
      {"####.##", 4, true, 2}, {"####.###", 4, true, 3}, {"###.###", 3, true, 3},
      {"##.###", 2, true, 3},  {"###", 3, false, 0},
  };
  for (const Case& c : cases) {
    const NumberPicture picture = NumberPicture::parse(c.picture);
    EXPECT_EQ(picture.integerPositions, c.integerPositions) << c.picture;
    EXPECT_EQ(picture.hasPoint, c.hasPoint) << c.picture;
    EXPECT_EQ(picture.fractionPositions, c.fractionPositions) << c.picture;
  }
}

TEST(PictureFormat, WritesEachValueThroughEachPicture) {
  // Columns: value, then the whole output through each of the five pictures.
  constexpr std::array<const char*, 5> kPictures = {"####.##", "####.###", "###.###", "##.###",
                                                    "###"};
  struct Row {
    Real value;
    std::array<const char*, 5> texts;
  };
  const Row rows[] = {
      {Real(), {"   0.00", "   0.000", "  0.000", " 0.000", "  0"}},
      {Real(3.14159F), {"   3.14", "   3.142", "  3.142", " 3.142", "  3"}},
      {Real(-3.14159F), {"  -3.14", "  -3.142", " -3.142", "-3.142", " -3"}},
      {Real(0.5F), {"   0.50", "   0.500", "  0.500", " 0.500", "  1"}},
      {Real(-0.5F), {"  -0.50", "  -0.500", " -0.500", "-0.500", " -1"}},
      {Real(0.125F), {"   0.13", "   0.125", "  0.125", " 0.125", "  0"}},
      {Real(-0.125F), {"  -0.13", "  -0.125", " -0.125", "-0.125", " -0"}},
      {Real(1.0625F), {"   1.06", "   1.063", "  1.063", " 1.063", "  1"}},
      {Real(2.675F), {"   2.68", "   2.675", "  2.675", " 2.675", "  3"}},
      {Real(99.995F), {" 100.00", "  99.995", " 99.995", "99.995", "100"}},
      {Real(999.9951F), {"1000.00", " 999.995", "999.995", "%999.995", "%1000"}},
      {Real(-999.99F), {"-999.99", "-999.990", "%-999.990", "%-999.990", "%-1000"}},
      {Real(12345.678F), {"%12345.68", "%12345.678", "%12345.678", "%12345.678", "%12346"}},
      {Real(123456.7F), {"%123456.70", "%123456.703", "%123456.703", "%123456.703", "%123457"}},
      {Real(1234567.0F),
       {"%1234567.00", "%1234567.000", "%1234567.000", "% 1.235E+06", "%1234567"}},
      {Real(1e7F), {"%10000000.00", "%10000000.000", "% 10.000E+06", "% 1.000E+07", "% 10E+06"}},
      {Real(1234567890.0F),
       {"% 123.46E+07", "% 123.457E+07", "% 12.346E+08", "% 1.235E+09", "% 12E+08"}},
      {Real(-1234567890.0F),
       {"%-123.46E+07", "%-123.457E+07", "%-12.346E+08", "%-1.235E+09", "%-12E+08"}},
  };
  for (const Row& row : rows) {
    for (std::size_t column = 0; column < kPictures.size(); ++column) {
      EXPECT_EQ(pictureFormat(NumberPicture::parse(kPictures[column]), row.value),
                row.texts[column])
          << testing::PrintToString(row.value) << " through " << kPictures[column];
    }
  }
}

TEST(PictureFormat, SmallValuesSignsAndLargeExponents) {
  // Columns: picture, value, whole output. Worked out by hand: a negative value
  // shown as zero keeps its sign, a value below every shown place shows zeros,
  // a value rounding up into the last place shows it, and the exponent form
  // reaches two-digit exponents at both ends of the range.
  struct Case {
    const char* picture;
    Real value;
    const char* text;
  };
  const Case cases[] = {
      {"####.##", Real(-0.001F), "  -0.00"},
      {"####.##", Real(0.0001F), "   0.00"},
      {"####.##", Real(0.006F), "   0.01"},
      {"###", Real(0.4F), "  0"},
      {"###", Real(999.5F), "%1000"},
      {"##.###", Real(-1e7F), "%-1.000E+07"},
      {"####.##", exactReal(0x1.fffffep126), "% 170.14E+36"},
      {"###", Real(-1e38F), "%-10E+37"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pictureFormat(NumberPicture::parse(c.picture), c.value), c.text)
        << testing::PrintToString(c.value) << " through " << c.picture;
  }
}

}  // namespace
}  // namespace number_text
