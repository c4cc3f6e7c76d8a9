#include "batch/csv_writer.hpp"

#include <csv.h>

#include <algorithm>
#include <string>

namespace batch {

void appendField(std::string& text, std::string_view field, char delimiter) {
  // One pass over the field: find_first_of would search the four bytes for
  // each of its bytes.
  const bool quoted = std::any_of(field.begin(), field.end(), [delimiter](char byte) {
    return byte == delimiter || byte == '"' || byte == '\r' || byte == '\n';
  });
  if (!quoted) {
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
  RecordText fields(text, delimiter);
  for (const std::string& field : record) {
    fields.add(field);
  }
  fields.end(lineEnd);
  output.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace batch
