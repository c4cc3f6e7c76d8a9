/*
 * Turns one CSV cell into a Real, or throws UnreadableCell with a message that starts with the
 * column's name. A cell has to pass a length limit, then the number_text parser, then a last check
 * that refuses percentages. Refusals after the length check show the cell through quotedCell,
 * which keeps the message short and printable. asFraction only helps to word the percentage
 * refusal; its text is not read back as a value.
 */
#include "batch/number_cell.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "number_text/entry_parser.hpp"

namespace batch {
namespace {

bool isBlankByte(char byte) {
  return byte == ' ' || byte == '\t';
}

// A percentage written as a plain decimal ("20", "-1.25", ".5"), as the
// fraction it stands for ("0.2", "-0.0125", "0.005"); nothing for other
// forms.
std::optional<std::string> asFraction(std::string_view percentage) {
  std::string text;
  std::copy_if(percentage.begin(), percentage.end(), std::back_inserter(text),
               [](char byte) { return !isBlankByte(byte); });
  std::string sign;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    sign = text.front() == '-' ? "-" : "";
    text.erase(0, 1);
  }
  // Without a point, find gives npos and the text's length stands in, so "20" splits into "20" and
  // nothing. The work is done on digits, not on a binary number, so no rounding gets into the
  // result.
  const std::size_t point = std::min(text.find('.'), text.size());
  std::string digits = text.substr(0, point) + text.substr(std::min(point + 1, text.size()));
  // A second point or an exponent is still among the digits here, and ends the attempt.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char byte) {
        return std::isdigit(static_cast<unsigned char>(byte)) != 0;
      })) {
    return std::nullopt;
  }
  // The point two places further left.
  const auto wholeDigits = static_cast<std::ptrdiff_t>(point) - 2;
  // Zeros make up for digits missing before the point: "1.25" has its point at 1, so wholeDigits
  // is -1, "125" becomes "0125" and the result is "0.0125".
  if (wholeDigits <= 0) {
    digits.insert(0, static_cast<std::size_t>(-wholeDigits), '0');
  }
  const auto at = static_cast<std::size_t>(std::max<std::ptrdiff_t>(wholeDigits, 0));
  std::string whole = digits.substr(0, at);
  std::string fraction = digits.substr(at);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  // For a fraction of zeros alone, npos + 1 wraps to 0 and all of it goes. "150" arrives as "1"
  // and "50" and leaves as "1.5".
  fraction.erase(std::min(fraction.find_last_not_of('0') + 1, fraction.size()));
  // Zero loses its sign here: "-0" gives "0".
  if (whole.empty() && fraction.empty()) {
    return "0";
  }
  return sign + (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
}

}  // namespace

bool isBlank(std::string_view cell) {
  // An empty cell counts as blank too, since all_of holds for an empty range.
  return std::all_of(cell.begin(), cell.end(), isBlankByte);
}

std::string quotedCell(std::string_view cell) {
  constexpr std::size_t kShown = 32;
  std::string shown = "\"";
  for (const char character : cell.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += character;
    } else {
      // Four characters, such as \x09 for a tab, and the terminating null.
      std::array<char, 5> escape{};
      std::snprintf(escape.data(), escape.size(), "\\x%02X", byte);
      shown += escape.data();
    }
  }
  return shown + (cell.size() > kShown ? "...\"" : "\"");
}

numeric::Real readNumberCell(std::string_view column, std::string_view cell) {
  // Formed only for a cell refused: most cells are read.
  const auto where = [column] { return std::string(column) + ": "; };
  constexpr auto kLongest = static_cast<std::size_t>(number_text::kMaxEntryLength);
  if (cell.size() > kLongest) {
    throw UnreadableCell(where() + "longer than the " + std::to_string(kLongest) +
                         " characters of an entry");
  }
  const number_text::NumberEntry entry = number_text::parseNumber(cell);
  switch (entry.verdict) {
    case number_text::EntryVerdict::Accepted:
      break;
    case number_text::EntryVerdict::Overflow:
      throw UnreadableCell(where() + quotedCell(cell) + " is too large for a number");
    case number_text::EntryVerdict::Redo:
      throw UnreadableCell(where() + quotedCell(cell) + " is not a number");
  }
  // Reached only with a cell the parser accepted. A blank cell has no last character and passes on
  // to the return.
  const std::size_t last = cell.find_last_not_of(" \t");
  if (last != std::string_view::npos && cell[last] == '%') {
    const std::optional<std::string> fraction = asFraction(cell.substr(0, last));
    throw UnreadableCell(where() + quotedCell(cell) + " is a percentage; write " +
                         fraction.value_or("the fraction"));
  }
  return entry.value;
}

}  // namespace batch
