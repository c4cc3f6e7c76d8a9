#include "batch/result_row.hpp"

#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "batch/option_row.hpp"
#include "valuation/valuation.hpp"

namespace batch {
namespace {

std::string decimal(const std::optional<numeric::Real>& number) {
  return number ? floatDecimal(*number) : std::string();
}

std::string shown(std::string_view picture, const std::optional<numeric::Real>& number) {
  return number ? shownNumber(picture, *number) : std::string();
}

constexpr std::array<ResultColumn, 7> kColumns = {{
    {"value", [](const RowResult& result) { return decimal(result.value); }},
    {"delta", [](const RowResult& result) { return decimal(result.delta); }},
    {"shown_value",
     [](const RowResult& result) { return shown(valuation::kValuePicture, result.value); }},
    {"shown_delta",
     [](const RowResult& result) { return shown(valuation::kDeltaPicture, result.delta); }},
    {"one_plus_rate_used", [](const RowResult& result) { return decimal(result.onePlusRate); }},
    {"sigma_used", [](const RowResult& result) { return decimal(result.sigma); }},
    {"failure", [](const RowResult& result) { return result.failure; }},
}};

}  // namespace

std::string floatDecimal(numeric::Real value) {
  std::array<char, 32> text{};
  const double exact = value.toDouble();
  const auto single = static_cast<float>(exact);
  if (static_cast<double>(single) == exact) {
    const auto written = std::to_chars(text.begin(), text.end(), single);
    return {text.begin(), written.ptr};
  }
  // Below float's normal range a Real keeps bits that no float has: the
  // fewest digits that round to it again.
  for (int digits = 1;; ++digits) {
    const auto written =
        std::to_chars(text.begin(), text.end(), exact, std::chars_format::scientific, digits - 1);
    std::string decimal(text.begin(), written.ptr);
    if (numeric::Real::nearest(std::strtod(decimal.c_str(), nullptr)) == value) {
      return decimal;
    }
  }
}

std::span<const ResultColumn> resultColumns() {
  return kColumns;
}

std::vector<std::string_view> resultColumnNames() {
  std::vector<std::string_view> names;
  names.reserve(kColumns.size());
  for (const ResultColumn& column : kColumns) {
    names.push_back(column.name);
  }
  return names;
}

void makeResultRow(Record& fields, std::size_t width, const RowResult& result) {
  // Grown once: allocations are shared among the threads, and costly.
  fields.reserve(width + kColumns.size());
  fields.resize(width);
  for (std::string& field : fields) {
    field = repairUtf8(field);
  }
  for (const ResultColumn& column : kColumns) {
    fields.push_back(column.field(result));
  }
}

}  // namespace batch
