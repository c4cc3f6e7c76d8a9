#include "batch/result_row.hpp"

#include <array>
#include <optional>

#include "batch/option_row.hpp"
#include "valuation/valuation.hpp"

namespace batch {
namespace {

std::string decimal(const std::optional<numeric::Real>& number) {
  return number ? shortestDecimal(*number) : std::string();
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
  fields.resize(width);
  for (std::string& field : fields) {
    field = repairUtf8(field);
  }
  for (const ResultColumn& column : kColumns) {
    fields.push_back(column.field(result));
  }
}

}  // namespace batch
