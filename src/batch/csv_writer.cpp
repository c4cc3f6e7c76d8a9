#include "batch/csv_writer.hpp"

#include <csv.h>

#include <array>
#include <string>

namespace batch {

void appendField(std::string& text, std::string_view field, char delimiter) {
  const std::array<char, 4> needingQuotes{delimiter, '"', '\r', '\n'};
  if (field.find_first_of(std::string_view(needingQuotes.data(), needingQuotes.size())) ==
      std::string_view::npos) {
    text += field;
    return;
  }
  // Every character doubled at worst, and the two quotes.
  const std::size_t start = text.size();
  text.resize(start + 2 * field.size() + 2);
  text.resize(start +
              csv_write(text.data() + start, text.size() - start, field.data(), field.size()));
}

void writeRecord(std::ostream& output, const Record& record, std::string_view lineEnd,
                 char delimiter) {
  std::string text;
  for (const std::string& field : record) {
    if (&field != record.data()) {
      text += delimiter;
    }
    appendField(text, field, delimiter);
  }
  text += lineEnd;
  output.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace batch
