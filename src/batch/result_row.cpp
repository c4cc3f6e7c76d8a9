/*
 * Defines the columns a batch adds to its rows and writes each row's text from them. Each column
 * pairs a name with a function that takes its field from a RowResult, and resultColumns picks and
 * orders them for a layout. The header's names come from that same list, so a row written with the
 * columns of the same layout lines up with them. Numbers go out either through floatDecimal, to be
 * read back exactly, or through the dialogue's pictures, as shown there.
 */
#include "batch/result_row.hpp"

#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "batch/csv_writer.hpp"
#include "number_text/number_format.hpp"
#include "valuation/valuation.hpp"

namespace batch {
namespace {

// What a result field takes at most but for the longer failure texts: a
// number's shortest decimal and its delimiter.
constexpr std::size_t kRoomPerResult = 16;

// A number the valuation did not leave becomes an empty field, so the columns after it keep their
// places.
std::string decimal(const std::optional<numeric::Real>& number) {
  return number ? floatDecimal(*number) : std::string();
}

std::string shown(const number_text::NumberPicture& picture,
                  const std::optional<numeric::Real>& number) {
  return number ? shownNumber(picture, *number) : std::string();
}

// The dialogue's pictures, read once.
const number_text::NumberPicture kValueShown =
    number_text::NumberPicture::parse(valuation::kValuePicture);
const number_text::NumberPicture kDeltaShown =
    number_text::NumberPicture::parse(valuation::kDeltaPicture);

const ResultColumn kValue = {"value", [](const RowResult& r) { return decimal(r.value); }};
const ResultColumn kDelta = {"delta", [](const RowResult& r) { return decimal(r.delta); }};
const std::array<ResultColumn, 4> kGreeks = {{
    {"gamma", [](const RowResult& r) { return decimal(r.gamma); }},
    {"theta", [](const RowResult& r) { return decimal(r.theta); }},
    {"vega", [](const RowResult& r) { return decimal(r.vega); }},
    {"rho", [](const RowResult& r) { return decimal(r.rho); }},
}};
// The two shown fields format the same numbers as value and delta, so they are empty exactly when
// those are.
const std::array<ResultColumn, 5> kAfterGreeks = {{
    {"shown_value", [](const RowResult& r) { return shown(kValueShown, r.value); }},
    {"shown_delta", [](const RowResult& r) { return shown(kDeltaShown, r.delta); }},
    {"one_plus_rate_used", [](const RowResult& r) { return decimal(r.onePlusRate); }},
    {"sigma_used", [](const RowResult& r) { return decimal(r.sigma); }},
    {"failure", [](const RowResult& r) { return r.failure; }},
}};
const std::array<ResultColumn, 2> kImpliedSigma = {{
    {"implied_sigma", [](const RowResult& r) { return decimal(r.impliedSigma); }},
    {"implied_failure", [](const RowResult& r) { return r.impliedFailure; }},
}};

}  // namespace

std::string floatDecimal(numeric::Real value) {
  std::array<char, 32> text{};
  const double exact = value.toDouble();
  const auto single = static_cast<float>(exact);
  // A Real that survives the trip through float is a float exactly, and to_chars without a
  // precision then gives the shortest text that reads back as it.
  if (static_cast<double>(single) == exact) {
    const auto written = std::to_chars(text.begin(), text.end(), single);
    return {text.begin(), written.ptr};
  }
  // Below float's normal range a Real keeps bits that no float has: the
  // fewest digits that round to it again.
  for (int digits = 1;; ++digits) {
    // The precision counts digits after the point, and scientific form has one before it, hence
    // digits - 1.
    const auto written =
        std::to_chars(text.begin(), text.end(), exact, std::chars_format::scientific, digits - 1);
    std::string decimal(text.begin(), written.ptr);
    // The test rounds to a Real rather than comparing doubles, which would ask for more digits
    // than the Real needs.
    if (numeric::Real::nearest(std::strtod(decimal.c_str(), nullptr)) == value) {
      return decimal;
    }
  }
}

// Gives 7 columns for the default layout and 13 with both options set. The order here is the order
// in the output.
std::vector<ResultColumn> resultColumns(const ResultLayout& layout) {
  std::vector<ResultColumn> columns = {kValue, kDelta};
  if (layout.greeks) {
    columns.insert(columns.end(), kGreeks.begin(), kGreeks.end());
  }
  columns.insert(columns.end(), kAfterGreeks.begin(), kAfterGreeks.end());
  if (layout.impliedSigma) {
    columns.insert(columns.end(), kImpliedSigma.begin(), kImpliedSigma.end());
  }
  return columns;
}

std::vector<std::string_view> resultColumnNames(const ResultLayout& layout) {
  std::vector<std::string_view> names;
  // The names outlive this temporary list because they view string literals.
  for (const ResultColumn& column : resultColumns(layout)) {
    names.push_back(column.name);
  }
  return names;
}

void appendResultRow(std::string& text, const Record& fields, std::size_t width,
                     const RowResult& result, const std::vector<ResultColumn>& columns,
                     std::string_view lineEnd, char delimiter) {
  // Room for the whole row at once: a row's allocations are shared among
  // the threads, and costly.
  std::size_t length = width + columns.size() * kRoomPerResult + lineEnd.size();
  for (std::size_t at = 0; at < width && at < fields.size(); ++at) {
    length += fields[at].size();
  }
  text.reserve(text.size() + length);
  RecordText row(text, delimiter);
  // Goes by width, not by the record's size: a short record is padded and a long one cut, so the
  // results start in the same column on each row.
  for (std::size_t at = 0; at < width; ++at) {
    row.add(at < fields.size() ? std::string_view(fields[at]) : std::string_view());
  }
  for (const ResultColumn& column : columns) {
    row.add(column.field(result));
  }
  row.end(lineEnd);
}

}  // namespace batch
