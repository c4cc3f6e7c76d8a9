#include "batch/csv_reader.hpp"

#include <csv.h>

#include <array>
#include <cstring>
#include <ios>
#include <string>
#include <string_view>
#include <utility>

namespace batch {

struct CsvReader::Parser {
  csv_parser state{};
  Record current;
  std::size_t currentBytes = 0;
  bool currentTooLong = false;
  std::deque<Record> complete;
  std::size_t recordsDone = 0;

  static void onField(void* field, std::size_t length, void* data) {
    auto& parser = *static_cast<Parser*>(data);
    // A field costs its bytes and its string, so a record of many empty
    // fields is bounded too.
    parser.currentBytes += length + sizeof(std::string);
    if (parser.currentBytes > kMaxRecordBytes) {
      parser.currentTooLong = true;
      return;
    }
    parser.current.emplace_back(length == 0 ? "" : static_cast<const char*>(field), length);
  }

  static void onRecord(int /*terminator*/, void* data) {
    auto& parser = *static_cast<Parser*>(data);
    if (parser.currentTooLong) {
      return;
    }
    parser.complete.push_back(std::move(parser.current));
    parser.current.clear();
    parser.currentBytes = 0;
    ++parser.recordsDone;
  }

  // Blanks are part of a field (RFC 4180); libcsv would trim them.
  static int noBlanks(unsigned char /*character*/) { return 0; }

  [[noreturn]] void fail(const std::string& what) const { throw ReadError(recordsDone, what); }

  void checkBounds() {
    if (currentTooLong || csv_get_buffer_size(&state) > kMaxRecordBytes) {
      fail("a record longer than " + std::to_string(kMaxRecordBytes >> 20) + " MiB");
    }
  }
};

CsvReader::CsvReader(std::istream& input) : input_(input), parser_(std::make_unique<Parser>()) {
  if (csv_init(&parser_->state, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    throw std::bad_alloc();
  }
  csv_set_space_func(&parser_->state, &Parser::noBlanks);
}

CsvReader::~CsvReader() {
  csv_free(&parser_->state);
}

std::optional<Record> CsvReader::next() {
  // The records read before a fault come out first; the fault then.
  while (parser_->complete.empty() && !ended_ && !fault_) {
    try {
      readBlock();
    } catch (const ReadError& error) {
      fault_ = error;
    }
  }
  if (parser_->complete.empty()) {
    if (fault_) {
      throw *fault_;
    }
    return std::nullopt;
  }
  Record record = std::move(parser_->complete.front());
  parser_->complete.pop_front();
  return record;
}

int CsvReader::peekByte() {
  // The stream buffer itself, unlike the stream, reports a failed read (a
  // directory, an I/O error) by throwing.
  try {
    return input_.rdbuf()->sgetc();
  } catch (const std::ios_base::failure& failure) {
    parser_->fail("the input cannot be read: " + failure.code().message());
  }
}

std::size_t CsvReader::dropByteOrderMark(char* block) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::size_t matched = 0;
  while (matched < kByteOrderMark.size() &&
         peekByte() == std::char_traits<char>::to_int_type(kByteOrderMark[matched])) {
    input_.rdbuf()->sbumpc();
    ++matched;
  }
  if (matched == kByteOrderMark.size()) {
    return 0;
  }
  kByteOrderMark.copy(block, matched);
  return matched;
}

void CsvReader::readBlock() {
  // Small blocks keep a record's growth checked as it is read. A block is
  // whatever the input has at hand, at least one byte, so a record is handed
  // on as soon as its line has come, however slowly a pipe delivers.
  std::array<char, 16384> block{};
  std::size_t length = 0;
  if (!started_) {
    started_ = true;
    length = dropByteOrderMark(block.data());
  }
  if (length == 0 && peekByte() != std::char_traits<char>::eof()) {
    length = static_cast<std::size_t>(input_.readsome(block.data(), block.size()));
  }
  if (input_.bad()) {
    parser_->fail("the input cannot be read");
  }
  if (length == 0) {
    ended_ = true;
    if (csv_fini(&parser_->state, &Parser::onField, &Parser::onRecord, parser_.get()) != 0) {
      parser_->fail("a quoted field is not closed at the end of the input");
    }
    parser_->checkBounds();
    return;
  }
  if (!lineEndSeen_) {
    if (const void* end = std::memchr(block.data(), '\n', length)) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(end) - block.data());
      lineEndSeen_ = true;
      crlfLines_ = at > 0 && block.at(at - 1) == '\r';
    }
  }
  const std::size_t parsed = csv_parse(&parser_->state, block.data(), length, &Parser::onField,
                                       &Parser::onRecord, parser_.get());
  if (parsed != length) {
    parser_->fail(csv_error(&parser_->state) == CSV_EPARSE
                      ? "a double quote inside a field that is not quoted, or after a quoted one"
                      : "out of memory");
  }
  parser_->checkBounds();
}

}  // namespace batch
