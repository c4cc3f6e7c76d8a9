#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "batch/csv_reader.hpp"

namespace batch {

// Appends one field of a record as RFC 4180 CSV: a field with the
// delimiter, a double quote or a line break in double quotes (its quotes
// doubled), the others byte for byte as they are. The delimiter before it,
// if any, is the caller's.
void appendField(std::string& text, std::string_view field, char delimiter = ',');

// One record appended to a text field by field, each as appendField writes
// it, the delimiter between them; then the line end.
class RecordText {
 public:
  RecordText(std::string& text, char delimiter) : text_(text), delimiter_(delimiter) {}

  void add(std::string_view field) {
    if (!first_) {
      text_ += delimiter_;
    }
    first_ = false;
    appendField(text_, field, delimiter_);
  }
  void end(std::string_view lineEnd) { text_ += lineEnd; }

 private:
  std::string& text_;
  char delimiter_;
  bool first_ = true;
};

// Writes one record, its fields as appendField writes them separated by the
// delimiter, then the line end given.
void writeRecord(std::ostream& output, const Record& record, std::string_view lineEnd,
                 char delimiter = ',');

}  // namespace batch
