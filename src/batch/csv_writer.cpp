#include "batch/csv_writer.hpp"

#include <csv.h>

#include <string>

namespace batch {

void writeRecord(std::ostream& output, const Record& record, std::string_view lineEnd) {
  std::string quoted;
  bool first = true;
  for (const std::string& field : record) {
    if (!first) {
      output << ',';
    }
    first = false;
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      output << field;
      continue;
    }
    // Every character doubled at worst, and the two quotes.
    quoted.resize(2 * field.size() + 2);
    quoted.resize(csv_write(quoted.data(), quoted.size(), field.data(), field.size()));
    output << quoted;
  }
  output << lineEnd;
}

}  // namespace batch
