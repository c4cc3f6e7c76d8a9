#include "batch/option_row.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "number_text/entry_parser.hpp"

namespace batch {
namespace {

using numeric::Real;

// A cell that cannot be read as the dialogue would read it.
class UnreadableCell : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

// A cell as a message shows it: in double quotes, bytes that are not
// printable ASCII as \xNN, cut after a few dozen characters.
std::string quotedCell(std::string_view cell) {
  constexpr std::size_t kShown = 32;
  std::string shown = "\"";
  for (const char character : cell.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += character;
    } else {
      std::array<char, 5> escape{};
      std::snprintf(escape.data(), escape.size(), "\\x%02X", byte);
      shown += escape.data();
    }
  }
  return shown + (cell.size() > kShown ? "...\"" : "\"");
}

bool isBlank(std::string_view cell) {
  return std::all_of(cell.begin(), cell.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// One number as typed at the dialogue's prompt: the entry parser's value, or
// the reason the prompt would have asked again.
Real readNumber(std::string_view column, std::string_view cell) {
  const std::string where = std::string(column) + ": ";
  constexpr auto kLongest = static_cast<std::size_t>(number_text::kMaxEntryLength);
  if (cell.size() > kLongest) {
    throw UnreadableCell(where + "longer than the " + std::to_string(kLongest) +
                         " characters of an entry");
  }
  const number_text::NumbersEntry entry = number_text::parseNumbers(cell, 1);
  switch (entry.verdict) {
    case number_text::EntryVerdict::Accepted:
      return entry.values.front();
    case number_text::EntryVerdict::Overflow:
      throw UnreadableCell(where + quotedCell(cell) + " is too large for a number");
    case number_text::EntryVerdict::Redo:
      break;
  }
  throw UnreadableCell(where + quotedCell(cell) + " is not a number");
}

std::vector<Real> readDates(std::string_view cell) {
  std::vector<Real> dates;
  std::size_t start = 0;
  while (start < cell.size()) {
    const std::size_t end = std::min(cell.find_first_of(" \t", start), cell.size());
    if (end > start) {
      if (dates.size() == kMaxDividendDates) {
        throw UnreadableCell(std::string(kDividendDays) + ": more than " +
                             std::to_string(kMaxDividendDates) + " dates");
      }
      dates.push_back(readNumber(kDividendDays, cell.substr(start, end - start)));
    }
    start = end + 1;
  }
  return dates;
}

// A header name without the blanks around it, which a file written by hand
// ("iterations, stock_price") puts there as readily as around its numbers.
std::string_view withoutBlanks(std::string_view name) {
  const std::size_t start = name.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    return {};
  }
  return name.substr(start, name.find_last_not_of(" \t") - start + 1);
}

// The index of a column in the header, if it is there; HeaderError if twice.
std::optional<std::size_t> findColumn(const Record& header, std::string_view name) {
  const auto named = [name](const std::string& field) { return withoutBlanks(field) == name; };
  const auto first = std::find_if(header.begin(), header.end(), named);
  if (first == header.end()) {
    return std::nullopt;
  }
  if (std::find_if(first + 1, header.end(), named) != header.end()) {
    throw HeaderError("the header names the column \"" + std::string(name) + "\" twice");
  }
  return static_cast<std::size_t>(first - header.begin());
}

std::size_t requireColumn(const Record& header, std::string_view name) {
  const std::optional<std::size_t> column = findColumn(header, name);
  if (!column) {
    throw HeaderError("the header has no column \"" + std::string(name) + "\"");
  }
  return *column;
}

}  // namespace

OptionColumns::OptionColumns(const Record& header, const std::vector<std::string_view>& taken,
                             const std::vector<std::string_view>& takenWithMarketPrice)
    : width_(header.size()) {
  for (const std::string& name : header) {
    if (!isValidUtf8(name)) {
      throw HeaderError("the header is not valid UTF-8");
    }
  }
  marketPrice_ = findColumn(header, kMarketPrice);
  for (const std::string_view name : marketPrice_ ? takenWithMarketPrice : taken) {
    if (findColumn(header, name)) {
      throw HeaderError("the header names the column \"" + std::string(name) +
                        "\", which the results add");
    }
  }
  iterations_ = requireColumn(header, kIterations);
  stockPrice_ = requireColumn(header, kStockPrice);
  strikePrice_ = requireColumn(header, kStrikePrice);
  daysToMaturity_ = requireColumn(header, kDaysToMaturity);
  sigma_ = marketPrice_ ? findColumn(header, kSigma) : requireColumn(header, kSigma);
  dividendYield_ = findColumn(header, kDividendYield);
  dividendDays_ = findColumn(header, kDividendDays);
  onePlusRate_ = findColumn(header, kOnePlusRate);
  billDays_ = findColumn(header, kBillDays);
  billBidDiscount_ = findColumn(header, kBillBidDiscount);
  billAskedDiscount_ = findColumn(header, kBillAskedDiscount);
  // The bill's quotes come all three or not at all; without them the rate
  // is typed.
  const bool anyQuote = billDays_ || billBidDiscount_ || billAskedDiscount_;
  if (!onePlusRate_ && !anyQuote) {
    throw HeaderError("the header has no column \"" + std::string(kOnePlusRate) +
                      "\", nor the bill's quotes \"" + std::string(kBillDays) + "\", \"" +
                      std::string(kBillBidDiscount) + "\" and \"" +
                      std::string(kBillAskedDiscount) + "\"");
  }
  if (anyQuote) {
    requireColumn(header, kBillDays);
    requireColumn(header, kBillBidDiscount);
    requireColumn(header, kBillAskedDiscount);
  }
}

RowReading OptionColumns::read(const Record& row) const {
  if (row.size() != width_) {
    return {std::nullopt, "a row of " + std::to_string(row.size()) +
                              " fields where the header has " + std::to_string(width_)};
  }
  for (std::size_t field = 0; field < row.size(); ++field) {
    if (!isValidUtf8(row[field])) {
      return {std::nullopt, "field " + std::to_string(field + 1) + " is not valid UTF-8"};
    }
  }
  const auto number = [&row](std::size_t column, std::string_view name) {
    return readNumber(name, row[column]);
  };
  try {
    OptionRow option;
    option.iterations = number(iterations_, kIterations);
    option.stockPrice = number(stockPrice_, kStockPrice);
    option.strikePrice = number(strikePrice_, kStrikePrice);
    option.daysToMaturity = number(daysToMaturity_, kDaysToMaturity);
    if (onePlusRate_ && !isBlank(row[*onePlusRate_])) {
      if (billDays_ && !(isBlank(row[*billDays_]) && isBlank(row[*billBidDiscount_]) &&
                         isBlank(row[*billAskedDiscount_]))) {
        throw UnreadableCell("both one_plus_rate and the bill's quotes given");
      }
      option.rate = number(*onePlusRate_, kOnePlusRate);
    } else if (billDays_) {
      option.rate =
          BillQuotes{number(*billDays_, kBillDays), number(*billBidDiscount_, kBillBidDiscount),
                     number(*billAskedDiscount_, kBillAskedDiscount)};
    } else {
      option.rate = number(*onePlusRate_, kOnePlusRate);
    }
    const bool priced = marketPrice_ && !isBlank(row[*marketPrice_]);
    if (priced) {
      option.marketPrice = number(*marketPrice_, kMarketPrice);
    }
    if (sigma_ && !(priced && isBlank(row[*sigma_]))) {
      option.sigma = number(*sigma_, kSigma);
    } else if (!priced) {
      option.sigma = Real();
    }
    if (dividendYield_) {
      option.dividendYield = number(*dividendYield_, kDividendYield);
    }
    // The dialogue asks for the dates only after a yield other than zero.
    if (dividendDays_ && !option.dividendYield.isZero()) {
      option.dividendDates = readDates(row[*dividendDays_]);
    }
    return {option, ""};
  } catch (const UnreadableCell& cell) {
    return {std::nullopt, cell.what()};
  }
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of text, or 0.
std::size_t sequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t at = 2; at < length; ++at) {
    if (byte(at) < 0x80 || byte(at) > 0xBF) {
      return 0;
    }
  }
  return length;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = sequenceLength(text);
    if (length == 0) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

std::string repairUtf8(std::string_view text) {
  std::string repaired;
  while (!text.empty()) {
    const std::size_t length = sequenceLength(text);
    repaired += length == 0 ? std::string_view("\xEF\xBF\xBD") : text.substr(0, length);
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return repaired;
}

}  // namespace batch
