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

// The most payment dates the dividend schedule holds: dividendStep(1..count)
// and, after them, the tree's last step (its index 0 unused).
inline constexpr std::size_t kMaxDividendDates =
    decltype(program_state::ProgramState::dividendStep)::kSize - 2;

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
  numeric::Real sigma;
  numeric::Real dividendYield;
  // Days from now of each payment, in the order given; used only when the
  // yield is not zero, as the dialogue asks for dates only then.
  std::vector<numeric::Real> dividendDates;
};

// A row read: the option, or why it cannot be valued.
struct RowReading {
  std::optional<OptionRow> option;
  std::string problem;
};

// The header cannot serve: a column missing, or named twice.
class HeaderError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

// Where the columns of an option stand in a file's header. Any other column
// is the user's own, carried through.
class OptionColumns {
 public:
  // Throws HeaderError for a header that lacks a column the batch needs
  // (the four terms, sigma, and one_plus_rate or all three bill quotes),
  // names a column twice, or names one of the columns the result adds
  // (`taken`).
  OptionColumns(const Record& header, const std::vector<std::string_view>& taken);

  // The header's number of fields, which every row must have.
  [[nodiscard]] std::size_t width() const { return width_; }

  // Reads a row with width() fields. A number column is read by the
  // dialogue's entry parser, as if typed at its prompt; an empty one is 0,
  // as an empty entry is. The rate comes from one_plus_rate unless that
  // column is missing or blank in the row, then from the bill's quotes.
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
  std::size_t sigma_ = 0;
  std::optional<std::size_t> dividendYield_;
  std::optional<std::size_t> dividendDays_;
};

// Whether a text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);
// The text with each ill-formed byte replaced by U+FFFD.
std::string repairUtf8(std::string_view text);

}  // namespace batch
