#include "batch/csv_writer.hpp"

#include <csv.h>

#include <array>
#include <string>

namespace batch {

void writeRecord(std::ostream& output, const Record& record, std::string_view lineEnd,
                 char delimiter) {
  const std::array<char, 4> needingQuotes{delimiter, '"', '\r', '\n'};
  std::string quotedField;
  bool first = true;
  for (const std::string& field : record) {
    if (!first) {
      output << delimiter;
    }
    first = false;
    if (field.find_first_of(std::string_view(needingQuotes.data(), needingQuotes.size())) ==
        std::string::npos) {
      output << field;
      continue;
    }
    // Every character doubled at worst, and the two quotes.
    quotedField.resize(2 * field.size() + 2);
    quotedField.resize(
        csv_write(quotedField.data(), quotedField.size(), field.data(), field.size()));
    output << quotedField;
  }
  output << lineEnd;
}

}  // namespace batch
