#pragma once

#include <cstddef>
#include <deque>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace batch {

// One record of a CSV file: its fields, unquoted.
using Record = std::vector<std::string>;

// The input cannot be read on: a quote that RFC 4180 does not allow, a quoted
// field left open at the end, a record beyond kMaxRecordBytes, a read error.
// `record` is the index of the record where it happened (0: the header).
class ReadError : public std::runtime_error {
 public:
  ReadError(std::size_t record, const std::string& what) : runtime_error(what), record_(record) {}
  [[nodiscard]] std::size_t record() const { return record_; }

 private:
  std::size_t record_;
};

// Reads RFC 4180 CSV from a stream one record at a time, with libcsv in
// strict mode: quoted fields with commas, quotes and line breaks; CR LF or
// LF line ends; a last record without a line end; empty lines skipped; a
// byte order mark at the start, as some spreadsheets write, dropped before
// the parser sees it (a quoted first name after it is still quoted). Fields
// keep their blanks. Memory stays bounded whatever the input: a record
// may take kMaxRecordBytes (each field counted with its bookkeeping), the
// input is read in small blocks.
class CsvReader {
 public:
  static constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

  explicit CsvReader(std::istream& input);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record; nothing at the end of the input. Throws ReadError.
  std::optional<Record> next();

  // Whether the input's first line ended in CR LF (known once a record is read).
  [[nodiscard]] bool crlfLines() const { return crlfLines_; }

  // libcsv's callbacks, which reach the reader through their data pointer.
  struct Parser;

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
  bool lineEndSeen_ = false;
  bool crlfLines_ = false;
  bool ended_ = false;
  std::optional<ReadError> fault_;
};

}  // namespace batch
