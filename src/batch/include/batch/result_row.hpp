#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv_reader.hpp"
#include "batch/row_valuation.hpp"
#include "numeric/real.hpp"

namespace batch {

// A column the batch adds to each row, after the input's own: its name in
// the header, and its field from what the row's valuation left.
struct ResultColumn {
  std::string_view name;
  std::string (*field)(const RowResult& result);
};

// Which of the result columns that not every batch adds it adds.
struct ResultLayout {
  // gamma, theta, vega and rho (--greeks).
  bool greeks = false;
  // implied_sigma and implied_failure (a market_price column in the input).
  bool impliedSigma = false;
};

// The result columns in their order: value, delta, [gamma, theta, vega,
// rho,] shown_value, shown_delta, one_plus_rate_used, sigma_used, failure
// [, implied_sigma, implied_failure].
std::vector<ResultColumn> resultColumns(const ResultLayout& layout);

// The shortest decimal that every correctly rounding reader of
// single-precision numbers (strtof, Python's and pandas' float32) reads back
// as the same number, in fixed or exponent form, whichever is shorter
// ("0.1", "1.1625159", "1.5e-07", "299999900"); below float's normal range,
// where a Real has bits no float has, the fewest digits that round to it
// again. The dialogue's own reader, which rounds twice far from 1, may read
// another number back from some of them.
std::string floatDecimal(numeric::Real value);

// Their names, in their order.
std::vector<std::string_view> resultColumnNames(const ResultLayout& layout);

// Appends a row's result row as CSV text, as writeRecord writes a record:
// the row's fields as wide as the header's `width` (the missing ones empty),
// byte for byte, then a field per result column, then the line end.
void appendResultRow(std::string& text, const Record& fields, std::size_t width,
                     const RowResult& result, const std::vector<ResultColumn>& columns,
                     std::string_view lineEnd, char delimiter);

}  // namespace batch
