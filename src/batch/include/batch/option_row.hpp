#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "batch/csv_reader.hpp"
#include "numeric/real.hpp"
#include "program_state/program_state.hpp"

namespace batch {

// The columns a batch file gives an option in, by header name.
inline constexpr std::string_view kIterations = "iterations";
inline constexpr std::string_view kStockPrice = "stock_price";
inline constexpr std::string_view kStrikePrice = "strike_price";
inline constexpr std::string_view kDaysToMaturity = "days_to_maturity";
inline constexpr std::string_view kOnePlusRate = "one_plus_rate";
inline constexpr std::string_view kBillDays = "bill_days";
inline constexpr std::string_view kBillBidDiscount = "bill_bid_discount";
inline constexpr std::string_view kBillAskedDiscount = "bill_asked_discount";
inline constexpr std::string_view kSigma = "sigma";
inline constexpr std::string_view kDividendYield = "dividend_yield";
inline constexpr std::string_view kDividendDays = "dividend_days";
inline constexpr std::string_view kMarketPrice = "market_price";

// The payment dates a row keeps of those it gives: the schedule holds 50
// (dividendStep 1 to 50) and fails storing the 51st, so no later one is
// ever used.
inline constexpr std::size_t kDividendDatesKept =
    decltype(program_state::ProgramState::dividendStep)::kSize;

// A Treasury bill's quotes, from which the rate is computed as the dialogue
// computes it.
struct BillQuotes {
  numeric::Real days;
  numeric::Real bidDiscount;
  numeric::Real askedDiscount;
};

// One option, its numbers read as the dialogue reads the same answers.
struct OptionRow {
  numeric::Real iterations;
  numeric::Real stockPrice;
  numeric::Real strikePrice;
  numeric::Real daysToMaturity;
  // One plus the rate as typed, or the bill's quotes.
  std::variant<numeric::Real, BillQuotes> rate;
  // Nothing when the row leaves sigma to its market price: a market price
  // given and sigma missing or blank.
  std::optional<numeric::Real> sigma;
  numeric::Real dividendYield;
  // The number of payments, and the days from now of the first
  // kDividendDatesKept, in the order given; read only when the yield is not
  // zero, as the dialogue asks for dates only then.
  std::size_t dividendCount = 0;
  std::vector<numeric::Real> dividendDates;
  // The price the market pays for the option, whose implied sigma the
  // batch adds; nothing when the column is missing or blank.
  std::optional<numeric::Real> marketPrice;
};

// A row read: the option, or why it cannot be valued ("sigma: \"abc\" is
// not a number", "strike_price is empty", "a row of 3 fields where the
// header has 7").
struct RowReading {
  std::optional<OptionRow> option;
  std::string problem;
  // Whether the problem starts with the name of the column it is about.
  bool namesColumn = false;
};

// The problem with the line its row starts on: "line 4, sigma: \"abc\" is
// not a number", "line 4: a row of 3 fields where the header has 7".
std::string locatedProblem(std::size_t line, const RowReading& reading);

// The header cannot serve: columns missing, one named twice, or one field
// where the file is plainly separated by another delimiter.
class HeaderError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

// Where the columns of an option stand in a file's header. Any other column
// is the user's own, carried through.
class OptionColumns {
 public:
  // Throws HeaderError for a header that lacks columns the batch needs
  // (the four terms, sigma or market_price, and one_plus_rate or all three
  // bill quotes; all of them named at once, with the name that differs only
  // in case where the header has one), names a column twice, or names one
  // of the columns the result adds (`taken`, or with a market_price column
  // `takenWithMarketPrice`). A header that is one field holding another
  // delimiter than the file's is said to be one.
  OptionColumns(const Record& header, const std::vector<std::string_view>& taken,
                const std::vector<std::string_view>& takenWithMarketPrice, char delimiter = ',');

  // Whether the header has a market_price column.
  [[nodiscard]] bool hasMarketPrice() const { return marketPrice_.has_value(); }

  // The header's number of fields, which every row must have.
  [[nodiscard]] std::size_t width() const { return width_; }

  // Reads a row with width() fields. A number column is read by the
  // dialogue's entry parser, as if typed at its prompt, but for what a
  // spreadsheet means otherwise: a trailing "%" is refused. A required cell
  // that is empty or blanks is refused; a blank dividend_yield is 0 and a
  // blank dividend_days no dates. The rate comes from one_plus_rate unless
  // that column is missing or blank in the row, then from the bill's quotes.
  // A row with a market price and no sigma (or a blank one) leaves sigma to
  // the price.
  [[nodiscard]] RowReading read(const Record& row) const;

 private:
  std::size_t width_ = 0;
  std::size_t iterations_ = 0;
  std::size_t stockPrice_ = 0;
  std::size_t strikePrice_ = 0;
  std::size_t daysToMaturity_ = 0;
  std::optional<std::size_t> onePlusRate_;
  std::optional<std::size_t> billDays_;
  std::optional<std::size_t> billBidDiscount_;
  std::optional<std::size_t> billAskedDiscount_;
  std::optional<std::size_t> sigma_;
  std::optional<std::size_t> dividendYield_;
  std::optional<std::size_t> dividendDays_;
  std::optional<std::size_t> marketPrice_;
};

}  // namespace batch
