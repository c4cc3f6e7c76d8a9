#include "number_text/entry_parser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "number_text/number_format.hpp"
#include "numeric/real.hpp"
#include "numeric/real_printer.hpp"

namespace number_text {
namespace {

using numeric::Real;

// The Real nearest to a decimal text, by the C library's correctly rounded
// conversion; valid for texts inside float's normal range.
Real nearestFloat(const std::string& text) {
  return Real(std::strtof(text.c_str(), nullptr));
}

struct NumbersCase {
  const char* entry;
  int count;
  EntryVerdict verdict;
  std::vector<Real> values;
};

void expectNumbers(const NumbersCase& c) {
  const NumbersEntry result = parseNumbers(c.entry, c.count);
  EXPECT_EQ(result.verdict, c.verdict) << '"' << c.entry << "\" count " << c.count;
  if (c.verdict == EntryVerdict::Accepted) {
    EXPECT_EQ(result.values, c.values) << '"' << c.entry << '"';
  } else {
    EXPECT_TRUE(result.values.empty()) << '"' << c.entry << '"';
  }
  // The parser of one number alone reads it alike.
  if (c.count == 1) {
    const NumberEntry single = parseNumber(c.entry);
    EXPECT_EQ(single.verdict, c.verdict) << '"' << c.entry << '"';
    if (c.verdict == EntryVerdict::Accepted) {
      EXPECT_EQ(single.value, c.values.front()) << '"' << c.entry << '"';
    }
  }
}

constexpr auto kAccepted = EntryVerdict::Accepted;
constexpr auto kRedo = EntryVerdict::Redo;
constexpr auto kOverflow = EntryVerdict::Overflow;

TEST(ParseNumbers, FormsOfOneNumber) {
  // Columns: entry, count, verdict, values. Everyday answers and every
  // number form, with the values worked out by hand; decimal values are
  // the float literals, which are the nearest Reals to their texts.
  const NumbersCase cases[] = {
      {"", 1, kAccepted, {Real()}},
      {" 1 5 0 ", 1, kAccepted, {Real(150.0F)}},
      {"\t12\t", 1, kAccepted, {Real(12.0F)}},
      {"- 5", 1, kAccepted, {Real(-5.0F)}},
      {"+5", 1, kAccepted, {Real(5.0F)}},
      {"1.05", 1, kAccepted, {Real(1.05F)}},
      {".20", 1, kAccepted, {Real(0.2F)}},
      {"5.", 1, kAccepted, {Real(5.0F)}},
      {".", 1, kAccepted, {Real()}},
      {"-", 1, kAccepted, {Real()}},
      {"-0", 1, kAccepted, {Real()}},
      {"1E3", 1, kAccepted, {Real(1000.0F)}},
      {"1 E 3", 1, kAccepted, {Real(1000.0F)}},
      {"1e+3", 1, kAccepted, {Real(1000.0F)}},
      {"2.5d-2", 1, kAccepted, {Real(0.025F)}},
      {"2.5D-2", 1, kAccepted, {Real(0.025F)}},
      {"100E-2", 1, kAccepted, {Real(1.0F)}},
      {"1E", 1, kAccepted, {Real(1.0F)}},
      {"1%", 1, kAccepted, {Real(1.0F)}},
      {"1.5#", 1, kAccepted, {Real(1.5F)}},
      {"-7!", 1, kAccepted, {Real(-7.0F)}},
      {"12X", 1, kRedo, {}},
      {"ABC", 1, kRedo, {}},
      {"1,2", 1, kRedo, {}},
      {"1.2.3", 1, kRedo, {}},
      {"--5", 1, kRedo, {}},
      {"5-", 1, kRedo, {}},
      {"1E2#", 1, kRedo, {}},
      {"1%%", 1, kRedo, {}},
  };
  for (const NumbersCase& c : cases) {
    expectNumbers(c);
  }
}

TEST(ParseNumbers, RadixNumbers) {
  // Columns: entry, count, verdict, values. The digits form a 16-bit pattern
  // read as a signed number; the values are the patterns worked out by hand.
  const NumbersCase cases[] = {
      {"&HFFFF", 1, kAccepted, {Real(-1.0F)}},
      {"&hffff", 1, kAccepted, {Real(-1.0F)}},
      {"&H1F", 1, kAccepted, {Real(31.0F)}},
      {"&H7FFF", 1, kAccepted, {Real(32767.0F)}},
      {"&H8000", 1, kAccepted, {Real(-32768.0F)}},
      {"&H0000FFFF", 1, kAccepted, {Real(-1.0F)}},
      {"& H 1 F", 1, kAccepted, {Real(31.0F)}},
      {"&17", 1, kAccepted, {Real(15.0F)}},
      {"&O17", 1, kAccepted, {Real(15.0F)}},
      {"&o177777", 1, kAccepted, {Real(-1.0F)}},
      {"&17E2", 1, kAccepted, {Real(1500.0F)}},
      {"&H1E2", 1, kAccepted, {Real(482.0F)}},  // E is a hexadecimal digit
      {"&H10%", 1, kAccepted, {Real(16.0F)}},
      {"&", 1, kAccepted, {Real()}},
      {"&H10000", 1, kOverflow, {}},
      {"&200000", 1, kOverflow, {}},
      {"&18", 1, kRedo, {}},
      {"&H1G", 1, kRedo, {}},
      {"-&H1", 1, kRedo, {}},
  };
  for (const NumbersCase& c : cases) {
    expectNumbers(c);
  }
}

TEST(ParseNumbers, RangeLimits) {
  // Columns: entry, count, verdict, values. Overflow beyond the largest Real
  // (about 1.7014E38) or for a decimal exponent above 38; 0 below the smallest
  // Real (about 2.9387E-39) or for a decimal exponent below -55. Expected
  // values are the float literals nearest to the texts, or 2^-128 itself.
  const NumbersCase cases[] = {
      {"1.7E38", 1, kAccepted, {Real(1.7e38F)}},
      {"1.701411E38", 1, kAccepted, {Real(1.701411e38F)}},
      {"1.701412E38", 1, kOverflow, {}},  // the largest Real's free format
      {"0.1E39", 1, kAccepted, {Real(1e38F)}},
      {"1E39", 1, kOverflow, {}},
      {"3.4E38", 1, kOverflow, {}},
      {"-3.4E38", 1, kOverflow, {}},
      {"1E99999", 1, kOverflow, {}},
      {"0E39", 1, kOverflow, {}},
      {"1E-45", 1, kAccepted, {Real()}},
      {"1E-60", 1, kAccepted, {Real()}},
      {"1E-99999", 1, kAccepted, {Real()}},
      {"2.93E-39", 1, kAccepted, {Real()}},
      {"2.9387359E-39", 1, kAccepted, {*Real::nearest(0x1p-128)}},
  };
  for (const NumbersCase& c : cases) {
    expectNumbers(c);
  }
}

TEST(ParseNumbers, SplittingIntoSeveralValues) {
  // Columns: entry, count, verdict, values. Price-and-dividend answers to
  // the prompted entry; the first problem in reading order decides the verdict.
  const NumbersCase cases[] = {
      {"30.60,1.75", 2, kAccepted, {Real(30.6F), Real(1.75F)}},
      {" 30.60 , 1.75 ", 2, kAccepted, {Real(30.6F), Real(1.75F)}},
      {",5", 2, kAccepted, {Real(), Real(5.0F)}},
      {",", 2, kAccepted, {Real(), Real()}},
      {"30.60", 2, kRedo, {}},
      {"30.60,1.75,2", 2, kRedo, {}},
      {"30.60;1.75", 2, kRedo, {}},
      {"1E39,X", 2, kOverflow, {}},
      {"1,1E39", 2, kOverflow, {}},
      {"X,1E39", 2, kRedo, {}},
  };
  for (const NumbersCase& c : cases) {
    expectNumbers(c);
  }
}

// Entries of at most seven digits with a decimal exponent from -10 to 10 give
// the Real nearest to the typed decimal number.
TEST(ParseNumbers, ShortEntriesGiveTheNearestReal) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> wholes(0, 9999999);
  std::uniform_int_distribution<int> exponents(-10, 10);
  std::uniform_int_distribution<int> points(0, 7);
  for (int trial = 0; trial < 20000; ++trial) {
    const std::string digits = std::to_string(wholes(random));
    const int point = std::min(points(random), static_cast<int>(digits.size()));
    const int decimalExponent = exponents(random);
    const std::size_t split = digits.size() - static_cast<std::size_t>(point);
    const std::string entry = digits.substr(0, split) + "." + digits.substr(split) + "E" +
                              std::to_string(decimalExponent + point);
    const NumbersEntry result = parseNumbers(entry, 1);
    ASSERT_EQ(result.verdict, kAccepted) << entry;
    ASSERT_EQ(result.values[0], nearestFloat(entry)) << entry;
  }
}

TEST(ParseNumbers, PowersOfTenAreTheNearestReals) {
  for (int n = 0; n <= 38; ++n) {
    const std::string entry = "1E" + std::to_string(n);
    const NumbersEntry result = parseNumbers(entry, 1);
    ASSERT_EQ(result.verdict, kAccepted) << entry;
    EXPECT_EQ(result.values[0], nearestFloat(entry)) << entry;
  }
}

// Below 10^-38 the power of ten is no Real; the quotient is still formed once.
TEST(ParseNumbers, ExponentsBelowMinus38) {
  for (int n = 39; n <= 45; ++n) {
    const std::string entry = "16777215E-" + std::to_string(n);
    const NumbersEntry result = parseNumbers(entry, 1);
    ASSERT_EQ(result.verdict, kAccepted) << entry;
    const double expected = 16777215.0 * std::pow(10.0, -n);
    EXPECT_NEAR(result.values[0].toDouble(), expected, expected * 0x1p-23) << entry;
  }
}

TEST(ParseNumbers, LongEntries) {
  // Columns: entry, count, verdict, values. About 19 digits are kept and the
  // rest only raise the exponent. 2^60 + 2^36 + 2^7 lies just above halfway
  // between the Reals 2^60 and 2^60 + 2^37; its conversion to double lands on
  // that halfway point, which goes to the even 2^60, unless a dropped nonzero
  // digit marks it as lying above. Other expected values are float literals.
  const NumbersCase cases[] = {
      {"16777217", 1, kAccepted, {Real(16777216.0F)}},
      {"16777219", 1, kAccepted, {Real(16777220.0F)}},
      {"123456789012345678901234567890", 1, kAccepted, {Real(1.23456789e29F)}},
      {"0.000000000000000000000000000001234567890123456789", 1, kAccepted, {Real(1.23456789e-30F)}},
      {"100000000000000000000000000000000000000", 1, kAccepted, {Real(1e38F)}},
      {"1000000000000000000000000000000000000000", 1, kOverflow, {}},
      {"1152921573326323840", 1, kAccepted, {Real(0x1p60F)}},
      {"1152921573326323840.1", 1, kAccepted, {Real(0x1.000002p60F)}},
      {"11529215733263238400001E-4", 1, kAccepted, {Real(0x1.000002p60F)}},
  };
  for (const NumbersCase& c : cases) {
    expectNumbers(c);
  }
}

// A Real written in free format and typed back is the same number to the seven
// significant digits that the free format shows: their relative difference is
// below 10^-6. (Neither the value nor its text need come back exactly: seven
// digits cannot tell every pair of neighbouring Reals apart, and the typed
// number's nearest Real can lie on the other side of a digit string ending in
// 5, as 9861.7705078125 shows as 9861.771, whose nearest Real 9861.771484375
// shows as 9861.772.) The largest Reals are shown as 1.701412E+38, which lies
// above the largest Real and is an overflow when typed.
TEST(ParseNumbers, FreeFormatReadsBack) {
  constexpr double kShownAboveLargest = 1.7014115e38;
  std::mt19937_64 random(31);
  std::uniform_int_distribution<std::uint32_t> significands(1U << 23, (1U << 24) - 1);
  std::uniform_int_distribution<int> exponents(-127, 127);
  for (int trial = 0; trial < 20000; ++trial) {
    const double magnitude = std::ldexp(significands(random), exponents(random) - 24);
    const Real value = *Real::nearest(trial % 2 == 1 ? -magnitude : magnitude);
    const std::string text = freeFormat(value);
    const NumbersEntry result = parseNumbers(text, 1);
    if (magnitude >= kShownAboveLargest) {
      ASSERT_EQ(result.verdict, kOverflow) << text;
      continue;
    }
    ASSERT_EQ(result.verdict, kAccepted) << text;
    const double difference = result.values[0].toDouble() - value.toDouble();
    ASSERT_LT(std::fabs(difference), 1e-6 * magnitude) << text;
  }
}

TEST(ParseText, TextValues) {
  // Columns: entry, verdict, text. Answers to the prompted entry.
  struct Case {
    const char* entry;
    EntryVerdict verdict;
    const char* text;
  };
  const Case cases[] = {
      {" Y ", kAccepted, "Y"},
      {"y", kAccepted, "y"},
      {"YES", kAccepted, "YES"},
      {" HPY ", kAccepted, "HPY"},
      {"", kAccepted, ""},
      {"   ", kAccepted, ""},
      {"two words ", kAccepted, "two words"},
      {"a\"b", kAccepted, "a\"b"},
      {"\"Y\"", kAccepted, "Y"},
      {" \"Y\"  ", kAccepted, "Y"},
      {"\"A,B\"", kAccepted, "A,B"},
      {"\" Y \"", kAccepted, " Y "},
      {"\"open", kAccepted, "open"},
      {"\"\"", kAccepted, ""},
      {"Y,N", kRedo, ""},
      {"Y ,", kRedo, ""},
      {"\"Y\"X", kRedo, ""},
      {"\"Y\",", kRedo, ""},
  };
  for (const Case& c : cases) {
    const TextEntry result = parseText(c.entry);
    EXPECT_EQ(result.verdict, c.verdict) << '"' << c.entry << '"';
    EXPECT_EQ(result.text, c.text) << '"' << c.entry << '"';
  }
}

}  // namespace
}  // namespace number_text
