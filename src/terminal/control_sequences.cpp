/*
 * Builds a cursor-position sequence, ESC [ line ; column H, in the caller's buffer and returns its
 * length; no terminating null is added.
 */
#include "terminal/control_sequences.hpp"

#include <algorithm>

namespace terminal::sequences {
namespace {

// Terminal dimensions fit in five digits; the buffer is sized for that.
constexpr int kLargestNumber = 99999;

std::size_t appendNumber(int value, NumberedSequence& out, std::size_t at) noexcept {
  // A value below 1 becomes 1, so there is always a digit; 120 is stored as 0, 2, 1 and copied out
  // backwards.
  value = std::clamp(value, 1, kLargestNumber);
  std::array<char, 5> reversed{};
  std::size_t count = 0;
  for (; value > 0; value /= 10) {
    reversed[count++] = static_cast<char>('0' + value % 10);
  }
  while (count > 0) {
    out[at++] = reversed[--count];
  }
  return at;
}

std::size_t numbered(int first, int second, char final, NumberedSequence& out) noexcept {
  std::size_t at = 0;
  out[at++] = '\x1b';
  out[at++] = '[';
  at = appendNumber(first, out, at);
  out[at++] = ';';
  at = appendNumber(second, out, at);
  out[at++] = final;
  return at;
}

}  // namespace

std::size_t cursorPosition(int line, int column, NumberedSequence& out) noexcept {
  return numbered(line, column, 'H', out);
}

}  // namespace terminal::sequences
