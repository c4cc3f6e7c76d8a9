#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

// The byte order mark of UTF-8, with which some spreadsheets start a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One record of a CSV file: its fields, unquoted, their bytes as they came.
using Record = std::vector<std::string>;

// A record as the reader hands it on, with where it stood in the input.
struct InputRecord {
  Record fields;  // none when the record is beyond the reader's limits
  // The input's line the record starts on: 1 for the first, blank lines
  // counted, a line break inside quotes too.
  std::size_t line = 0;
  // The bytes it took of the input since the record before: blank lines and
  // a byte order mark before it, its quotes, separators and line end.
  std::size_t bytes = 0;
  // Why its fields were not kept ("a record longer than the limit of 64
  // MiB"); empty for a record within the limits.
  std::string beyondLimit;
};

// The input cannot be read on: a quote that RFC 4180 does not allow, a quoted
// field left open at the end, a read error. `line` is the line of the record
// where it happened.
class ReadError : public std::runtime_error {
 public:
  ReadError(std::size_t line, const std::string& what) : runtime_error(what), line_(line) {}
  [[nodiscard]] std::size_t line() const { return line_; }

 private:
  std::size_t line_;
};

// Reads RFC 4180 CSV from a stream one record at a time: fields separated by
// the delimiter byte given (not a double quote, CR or LF), quoted fields
// with delimiters, quotes and line breaks; CR LF, LF or CR line ends; a last
// record without a line end. A record whose every field is empty or blanks
// (an empty line, a spreadsheet's ",,,,") is skipped. A byte order mark at
// the start, as some spreadsheets write, is taken off before the fields and
// reported by byteOrderMark(). Fields keep their blanks and every byte.
//
// Memory stays bounded whatever the input: a record longer than
// kMaxRecordBytes (from its first byte to its line end) or of more than
// kMaxFields fields is read to its end without its fields being kept, and
// handed on with beyondLimit saying which limit it broke; the input is read
// in small blocks.
class CsvReader {
 public:
  static constexpr std::size_t kMaxRecordBytes = std::size_t{64} << 20;
  static constexpr std::size_t kMaxFields = 65536;

  explicit CsvReader(std::istream& input, char delimiter = ',');
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record; nothing at the end of the input. Throws ReadError.
  std::optional<InputRecord> next();

  // A record's fields handed back once done with, to be filled again by a
  // record to come, so that the records of a long input take no memory from
  // the allocator each. Emptied here, on the reader's thread, which took
  // their memory. The reader keeps a bounded number of them.
  void reuse(Record&& fields);

  // Whether the first record ended in CR LF (known once it is read).
  [[nodiscard]] bool crlfLines() const;

  // Whether the input started with a byte order mark (known once a record
  // is read).
  [[nodiscard]] bool byteOrderMark() const { return byteOrderMark_; }

  // The state of the fields and records being read.
  class Parser;

 private:
  void readBlock();
  // The next byte without taking it, or EOF; throws ReadError.
  int peekByte();
  // Takes a byte order mark off the input; what it took of one that was not
  // goes to block, and its length is returned.
  std::size_t dropByteOrderMark(char* block);

  std::istream& input_;
  std::unique_ptr<Parser> parser_;
  bool started_ = false;
  bool byteOrderMark_ = false;
  bool ended_ = false;
  std::optional<ReadError> fault_;
};

}  // namespace batch
