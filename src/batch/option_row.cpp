#include "batch/option_row.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "batch/number_cell.hpp"

namespace batch {
namespace {

using numeric::Real;

// A required number: a blank cell is no answer here, where the dialogue
// would take it as 0.
Real requiredNumber(std::string_view column, std::string_view cell) {
  if (isBlank(cell)) {
    throw UnreadableCell(std::string(column) + " is empty");
  }
  return readNumberCell(column, cell);
}

void readDates(std::string_view cell, OptionRow& option) {
  std::size_t start = 0;
  while (start < cell.size()) {
    const std::size_t end = std::min(cell.find_first_of(" \t", start), cell.size());
    if (end > start) {
      const Real date = readNumberCell(kDividendDays, cell.substr(start, end - start));
      if (option.dividendDates.size() < kDividendDatesKept) {
        option.dividendDates.push_back(date);
      }
      ++option.dividendCount;
    }
    start = end + 1;
  }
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

bool equalIgnoringCase(std::string_view one, std::string_view other) {
  return std::equal(one.begin(), one.end(), other.begin(), other.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t at = 0; at < items.size(); ++at) {
    text += (at == 0 ? "" : at + 1 == items.size() ? " and " : ", ") + items[at];
  }
  return text;
}

// The header's names, and the columns it lacks as they are looked for.
class HeaderNames {
 public:
  explicit HeaderNames(const Record& header) : header_(header) {}

  // The index of a column in the header, if it is there; HeaderError if twice.
  [[nodiscard]] std::optional<std::size_t> find(std::string_view name) const {
    const auto named = [name](const std::string& field) { return withoutBlanks(field) == name; };
    const auto first = std::find_if(header_.begin(), header_.end(), named);
    if (first == header_.end()) {
      return std::nullopt;
    }
    if (std::find_if(first + 1, header_.end(), named) != header_.end()) {
      throw HeaderError("the header names the column " + quotedCell(name) + " twice");
    }
    return static_cast<std::size_t>(first - header_.begin());
  }

  // A required column's index; a missing one is noted, and 0 stands in.
  std::size_t require(std::string_view name) {
    const std::optional<std::size_t> column = find(name);
    if (!column) {
      missing_.push_back(described(name));
    }
    return column.value_or(0);
  }

  void requireEither(std::string_view name, const std::vector<std::string_view>& instead) {
    std::vector<std::string> others;
    others.reserve(instead.size());
    for (const std::string_view other : instead) {
      others.push_back(described(other));
    }
    missing_.push_back(described(name) + " (or the bill's quotes " + listed(others) + ")");
  }

  // Throws HeaderError naming every column found missing.
  void checkNoneMissing(char delimiter) const {
    if (missing_.empty()) {
      return;
    }
    if (header_.size() == 1) {
      checkOtherDelimiter(delimiter);
    }
    throw HeaderError(std::string("the header has no column") + (missing_.size() > 1 ? "s " : " ") +
                      listed(missing_));
  }

 private:
  // The name in quotes, and the header's name that differs only in case.
  [[nodiscard]] std::string described(std::string_view name) const {
    const auto similar = std::find_if(header_.begin(), header_.end(), [name](const auto& field) {
      return equalIgnoringCase(withoutBlanks(field), name);
    });
    if (similar == header_.end()) {
      return quotedCell(name);
    }
    return quotedCell(name) + " (the header has " + quotedCell(withoutBlanks(*similar)) +
           ": names go by case)";
  }

  // A file separated by semicolons or tabs, as spreadsheets export it in
  // much of Europe, comes as one field.
  void checkOtherDelimiter(char delimiter) const {
    const std::string& only = header_.front();
    for (const char other : {';', '\t', ','}) {
      if (other == delimiter || only.find(other) == std::string::npos) {
        continue;
      }
      const bool tab = other == '\t';
      const std::string shown = tab ? "a tab" : quotedCell(std::string_view(&other, 1));
      const std::string option = tab ? "\\t" : std::string(1, other);
      std::string message = "the header is one field, " + quotedCell(only);
      message += ", holding " + shown;
      message += ": a file separated by ";
      message += tab ? "tabs" : shown;
      message += " needs --delimiter '" + option + "'";
      throw HeaderError(message);
    }
  }

  const Record& header_;
  std::vector<std::string> missing_;
};

}  // namespace

std::string locatedProblem(std::size_t line, const RowReading& reading) {
  return "line " + std::to_string(line) + (reading.namesColumn ? ", " : ": ") + reading.problem;
}

OptionColumns::OptionColumns(const Record& header, const std::vector<std::string_view>& taken,
                             const std::vector<std::string_view>& takenWithMarketPrice,
                             char delimiter)
    : width_(header.size()) {
  HeaderNames names(header);
  marketPrice_ = names.find(kMarketPrice);
  for (const std::string_view name : marketPrice_ ? takenWithMarketPrice : taken) {
    if (names.find(name)) {
      throw HeaderError("the header names the column " + quotedCell(name) +
                        ", which the results add");
    }
  }
  iterations_ = names.require(kIterations);
  stockPrice_ = names.require(kStockPrice);
  strikePrice_ = names.require(kStrikePrice);
  daysToMaturity_ = names.require(kDaysToMaturity);
  // A market price can stand in for sigma.
  sigma_ = marketPrice_ ? names.find(kSigma) : std::optional(names.require(kSigma));
  dividendYield_ = names.find(kDividendYield);
  dividendDays_ = names.find(kDividendDays);
  onePlusRate_ = names.find(kOnePlusRate);
  billDays_ = names.find(kBillDays);
  billBidDiscount_ = names.find(kBillBidDiscount);
  billAskedDiscount_ = names.find(kBillAskedDiscount);
  // The bill's quotes come all three or not at all; without them the rate
  // is typed.
  if (billDays_ || billBidDiscount_ || billAskedDiscount_) {
    billDays_ = names.require(kBillDays);
    billBidDiscount_ = names.require(kBillBidDiscount);
    billAskedDiscount_ = names.require(kBillAskedDiscount);
  } else if (!onePlusRate_) {
    names.requireEither(kOnePlusRate, {kBillDays, kBillBidDiscount, kBillAskedDiscount});
  }
  names.checkNoneMissing(delimiter);
}

RowReading OptionColumns::read(const Record& row) const {
  if (row.size() != width_) {
    return {std::nullopt,
            "a row of " + std::to_string(row.size()) + " fields where the header has " +
                std::to_string(width_),
            false};
  }
  const auto required = [&row](std::size_t column, std::string_view name) {
    return requiredNumber(name, row[column]);
  };
  try {
    OptionRow option;
    option.iterations = required(iterations_, kIterations);
    option.stockPrice = required(stockPrice_, kStockPrice);
    option.strikePrice = required(strikePrice_, kStrikePrice);
    option.daysToMaturity = required(daysToMaturity_, kDaysToMaturity);
    const bool typedRate = onePlusRate_ && !isBlank(row[*onePlusRate_]);
    const bool anyQuote =
        billDays_ && (!isBlank(row[*billDays_]) || !isBlank(row[*billBidDiscount_]) ||
                      !isBlank(row[*billAskedDiscount_]));
    if (typedRate && anyQuote) {
      throw UnreadableCell("one_plus_rate and the bill's quotes are both given");
    }
    if (billDays_ && !typedRate) {
      if (onePlusRate_ && !anyQuote) {
        throw UnreadableCell("one_plus_rate is empty, and so are the bill's quotes");
      }
      option.rate =
          BillQuotes{required(*billDays_, kBillDays), required(*billBidDiscount_, kBillBidDiscount),
                     required(*billAskedDiscount_, kBillAskedDiscount)};
    } else {
      option.rate = required(*onePlusRate_, kOnePlusRate);
    }
    const bool priced = marketPrice_ && !isBlank(row[*marketPrice_]);
    if (priced) {
      option.marketPrice = readNumberCell(kMarketPrice, row[*marketPrice_]);
    }
    // A market price stands in for a sigma that is missing or blank; without
    // one, sigma is required (and market_price, where it is the only one).
    if (!priced || (sigma_ && !isBlank(row[*sigma_]))) {
      option.sigma = sigma_ ? required(*sigma_, kSigma) : required(*marketPrice_, kMarketPrice);
    }
    if (dividendYield_) {
      option.dividendYield = readNumberCell(kDividendYield, row[*dividendYield_]);
    }
    // The dialogue asks for the dates only after a yield other than zero.
    if (dividendDays_ && !option.dividendYield.isZero()) {
      readDates(row[*dividendDays_], option);
    }
    return {std::move(option), "", false};
  } catch (const UnreadableCell& cell) {
    return {std::nullopt, cell.what(), true};
  }
}

}  // namespace batch
