// The numbers of a result row as other tools read them: strtof, as Python
// and pandas read a float32, gets back the very number, from the fewest
// digits that do.
#include "batch/result_row.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "numeric/real.hpp"

namespace batch {
namespace {

using numeric::Real;

int significantDigits(const std::string& text) {
  const std::string mantissa = text.substr(0, text.find('e'));
  const std::size_t first = mantissa.find_first_of("123456789");
  std::string digits;
  for (const char c : mantissa.substr(first == std::string::npos ? 0 : first)) {
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      digits += c;
    }
  }
  // Trailing zeros of a whole number count only as places.
  while (digits.size() > 1 && digits.back() == '0' && mantissa.find('.') == std::string::npos) {
    digits.pop_back();
  }
  return static_cast<int>(digits.size());
}

// The fewest significant digits from which strtof reads the float back.
int fewestDigits(float value) {
  for (int digits = 1;; ++digits) {
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%.*e", digits - 1, static_cast<double>(value));
    if (std::bit_cast<std::uint32_t>(std::strtof(text.data(), nullptr)) ==
        std::bit_cast<std::uint32_t>(value)) {
      return digits;
    }
  }
}

TEST(FloatDecimal, ReadsBackByStrtofFromTheFewestDigitsAtEveryExponent) {
  std::mt19937 random(11);
  // Every float exponent, from the smallest normal float to the largest.
  for (std::uint32_t exponent = 1; exponent <= 254; ++exponent) {
    for (int sample = 0; sample < 300; ++sample) {
      const std::uint32_t sign = (random() & 1U) << 31;
      const std::uint32_t fraction = random() & 0x7FFFFFU;
      const auto value = std::bit_cast<float>(sign | exponent << 23 | fraction);
      const std::string text = floatDecimal(Real(value));
      const float read = std::strtof(text.c_str(), nullptr);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(value))
          << text << " for " << std::hexfloat << value;
      // The fewest digits, or a whole number as short as the fewest digits
      // with an exponent.
      const int fewest = fewestDigits(value);
      if (text.find_first_of(".e") != std::string::npos) {
        ASSERT_EQ(significantDigits(text), fewest) << text;
      } else {
        std::array<char, 48> exponential{};
        std::snprintf(exponential.data(), exponential.size(), "%.*e", fewest - 1,
                      static_cast<double>(value));
        ASSERT_LE(text.size(), std::string(exponential.data()).size()) << text;
      }
    }
  }
}

TEST(FloatDecimal, BelowFloatsNormalRangeRoundsBackToTheReal) {
  std::mt19937 random(12);
  for (int sample = 0; sample < 2000; ++sample) {
    // From 2^-128 to below 2^-126, with the bits no float has there.
    const double scale = std::ldexp(1.0, -128 + static_cast<int>(random() % 2));
    const std::optional<Real> value =
        Real::nearest(scale * (1.0 + std::ldexp(static_cast<double>(random() & 0x7FFFFFU), -23)));
    ASSERT_TRUE(value);
    const std::string text = floatDecimal(*value);
    // A Real that a float below the normal range holds reads back as that
    // float; the others round to the Real again.
    const auto single = static_cast<float>(value->toDouble());
    if (static_cast<double>(single) == value->toDouble()) {
      EXPECT_EQ(std::strtof(text.c_str(), nullptr), single) << text;
    } else {
      EXPECT_EQ(Real::nearest(std::strtod(text.c_str(), nullptr)), value) << text;
    }
    EXPECT_LE(significantDigits(text), 9) << text;
  }
}

TEST(FloatDecimal, KnownValues) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0F, "0"},
      {1.05F, "1.05"},
      {0.2F, "0.2"},
      {-100.0F, "-100"},
      {1e-5F, "1e-05"},
      {0.0001F, "1e-04"},
      {1.5e-7F, "1.5e-07"},
      {16777216.0F, "16777216"},
      // Fixed where it is shorter, however large: the float nearest to
      // 299999900 is 299999904, as short as 299999900 and nearer.
      {299999900.0F, "299999904"},
      {1e10F, "1e+10"},
      {1.7e38F, "1.7e+38"},
      {0.1F, "0.1"},
      // Seven digits, 5.866056e+34, read back one unit off by strtof.
      {0x1.69860ap+115F, "5.8660556e+34"},
  };
  for (const auto& known : cases) {
    EXPECT_EQ(floatDecimal(Real(known.value)), known.text);
  }
}

}  // namespace
}  // namespace batch
