// Arbitrary Real bit patterns through free format and every picture: no
// crash, and the free-format text read back by the entry parser gives the
// same value to 7 significant digits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "number_text/entry_parser.hpp"
#include "number_text/number_format.hpp"
#include "numeric/real.hpp"

namespace {

// A Real from 8 bytes: a 24-bit significand, an exponent within the range, a sign.
std::optional<numeric::Real> realFromBytes(const std::uint8_t* data, std::size_t size) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
  const auto significand = static_cast<double>((bits & 0xFFFFFF) | 0x800000);
  const int exponent = static_cast<int>((bits >> 24) % 255) - 128 - 23;
  const bool negative = ((bits >> 40) & 1) != 0;
  if (((bits >> 41) & 0xF) == 0) {
    return numeric::Real();
  }
  const double value = std::ldexp(negative ? -significand : significand, exponent);
  return numeric::Real::nearest(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<numeric::Real> value = realFromBytes(data, size);
  if (!value) {
    return 0;
  }
  for (const std::string_view text : {"####.##", "####.###", "###.###", "##.###", "###"}) {
    (void)number_text::pictureFormat(number_text::NumberPicture::parse(text), *value);
  }
  const std::string shown = number_text::freeFormat(*value);
  const number_text::NumbersEntry back = number_text::parseNumbers(shown, 1);
  // The largest Reals show as seven digits above the largest Real.
  if (back.verdict == number_text::EntryVerdict::Overflow &&
      std::fabs(value->toDouble()) > 0x1.fffff0p126) {
    return 0;
  }
  if (back.verdict != number_text::EntryVerdict::Accepted || back.values.size() != 1) {
    std::abort();
  }
  const double original = value->toDouble();
  const double read = back.values.front().toDouble();
  if (original == 0.0) {
    if (read != 0.0) {
      std::abort();
    }
    return 0;
  }
  // Seven significant digits, rounded from the 8 or 9 of the digit string (a
  // second rounding that can add a twentieth of a unit), then read back to
  // the nearest Real.
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(original))) - 6);
  if (std::fabs(read - original) > 0.55 * unit + std::fabs(original) * 0x1p-23) {
    std::abort();
  }
  return 0;
}
