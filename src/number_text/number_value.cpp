#include "number_text/number_value.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "number_text/decimal_conversion.hpp"

namespace number_text {
namespace {

// Digits are kept while M stays below 10^18, so M holds at most 19 digits.
constexpr std::uint64_t kRetainLimit = 1'000'000'000'000'000'000;
constexpr int kLargestExponentPart = 32767;
constexpr unsigned kPatternLimit = 0x10000;  // a radix number holds 16 bits
constexpr unsigned kNegativePatterns = 0x8000;

// Walks an entry, passing over the blanks and tabs that may stand anywhere in
// a number.
class NumberScanner {
 public:
  NumberScanner(std::string_view entry, std::size_t start) : entry_(entry), position_(start) {}

  void skipBlanks() {
    while (position_ < entry_.size() && (entry_[position_] == ' ' || entry_[position_] == '\t')) {
      ++position_;
    }
  }
  // The next character that counts, or '\0' at the end of the entry.
  char peek() {
    skipBlanks();
    return position_ < entry_.size() ? entry_[position_] : '\0';
  }
  void take() { ++position_; }
  // Passes over the next character when it is one of `choices`.
  bool takeOneOf(std::string_view choices) {
    const char next = peek();
    if (next == '\0' || choices.find(next) == std::string_view::npos) {
      return false;
    }
    take();
    return true;
  }
  std::size_t position() const { return position_; }

 private:
  std::string_view entry_;
  std::size_t position_;
};

// The value of a digit in the radix, or -1 for a character that is none.
int digitValue(char c, unsigned radix) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  }
  return value < static_cast<int>(radix) ? value : -1;
}

void addDigit(DecimalNumber& number, int digit, bool afterPoint) {
  if (number.whole < kRetainLimit) {
    number.whole = number.whole * 10 + static_cast<unsigned>(digit);
    if (afterPoint) {
      --number.exponent;
    }
    return;
  }
  if (!afterPoint) {
    ++number.exponent;
  }
  if (digit != 0) {
    number.droppedNonzero = true;
  }
}

// An optional sign, then digits with at most one point.
void readDecimal(NumberScanner& scanner, DecimalNumber& number) {
  number.negative = scanner.takeOneOf("-");
  if (!number.negative) {
    scanner.takeOneOf("+");
  }
  bool afterPoint = false;
  for (char next = scanner.peek();; next = scanner.peek()) {
    if (next == '.' && !afterPoint) {
      afterPoint = true;
    } else if (const int digit = digitValue(next, 10); digit >= 0) {
      addDigit(number, digit, afterPoint);
    } else {
      return;
    }
    scanner.take();
  }
}

// The digits behind "&": hexadecimal after "H", octal after "O" or directly.
// They give a 16-bit pattern read as a signed number. False when they need
// more than 16 bits.
bool readRadix(NumberScanner& scanner, DecimalNumber& number) {
  unsigned radix = 8;
  if (scanner.takeOneOf("Hh")) {
    radix = 16;
  } else {
    scanner.takeOneOf("Oo");
  }
  unsigned pattern = 0;
  bool fits = true;
  for (int digit = digitValue(scanner.peek(), radix); digit >= 0;
       digit = digitValue(scanner.peek(), radix)) {
    scanner.take();
    pattern = pattern * radix + static_cast<unsigned>(digit);
    if (pattern >= kPatternLimit) {
      // The rest of the digits are still read, to find the number's end.
      fits = false;
      pattern = 0;
    }
  }
  number.negative = pattern >= kNegativePatterns;
  number.whole = number.negative ? kPatternLimit - pattern : pattern;
  return fits;
}

// "E" or "D" with an optional sign and digits, or one of the suffixes, which
// change nothing.
void readExponentOrSuffix(NumberScanner& scanner, DecimalNumber& number) {
  if (scanner.takeOneOf("%#!") || !scanner.takeOneOf("EeDd")) {
    return;
  }
  const bool negative = scanner.takeOneOf("-");
  if (!negative) {
    scanner.takeOneOf("+");
  }
  int exponent = 0;
  for (int digit = digitValue(scanner.peek(), 10); digit >= 0;
       digit = digitValue(scanner.peek(), 10)) {
    scanner.take();
    exponent = std::min(exponent * 10 + digit, kLargestExponentPart);
  }
  number.exponent += negative ? -exponent : exponent;
}

}  // namespace

NumberValue readNumberValue(std::string_view entry, std::size_t start) {
  NumberScanner scanner(entry, start);
  DecimalNumber number;
  bool fits = true;
  if (scanner.takeOneOf("&")) {
    fits = readRadix(scanner, number);
  } else {
    readDecimal(scanner, number);
  }
  readExponentOrSuffix(scanner, number);
  NumberValue result;
  if (fits) {
    result.value = toNearestReal(number);
  }
  scanner.skipBlanks();
  result.end = scanner.position();
  return result;
}

}  // namespace number_text
