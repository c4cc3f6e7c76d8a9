#pragma once

#include <ostream>
#include <string_view>

#include "batch/csv_reader.hpp"

namespace batch {

// Writes one record as RFC 4180 CSV, its fields separated by the delimiter:
// a field with the delimiter, a double quote or a line break in double
// quotes (its quotes doubled), the others byte for byte as they are; then
// the line end given.
void writeRecord(std::ostream& output, const Record& record, std::string_view lineEnd,
                 char delimiter = ',');

}  // namespace batch
