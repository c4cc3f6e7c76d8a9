#include "batch/csv_reader.hpp"

#include <array>
#include <deque>
#include <ios>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace batch {

class CsvReader::Parser {
 public:
  explicit Parser(char delimiter) : delimiter_(delimiter) {
    if (delimiter == '"' || delimiter == '\r' || delimiter == '\n') {
      throw std::invalid_argument("a CSV delimiter cannot be a double quote or a line end");
    }
  }

  void parse(std::string_view bytes) {
    for (const char byte : bytes) {
      take(byte);
    }
  }

  // The end of the input: the last record may lack its line end.
  void finish() {
    if (state_ == State::Quoted) {
      fail("a quoted field is not closed at the end of the input");
    }
    if (begun_) {
      if (state_ == State::FieldStart) {
        newField();
      }
      endRecord(std::nullopt);
    }
    awaitingLineFeed_ = false;
    lineEndKnown_ = true;
  }

  // Bytes taken before the parser saw them (a byte order mark).
  void count(std::size_t bytes) { pendingBytes_ += bytes; }

  // Fields to fill again; a record of many is not kept, nor more than a
  // window's worth of them.
  void reuse(Record&& fields) {
    if (fields.capacity() <= kWidestSpare && spares_.size() < kMostSpares) {
      fields.clear();
      spares_.push_back(std::move(fields));
    }
  }

  [[nodiscard]] bool lineEndKnown() const { return lineEndKnown_; }
  [[nodiscard]] bool crlf() const { return crlf_; }

  std::deque<InputRecord>& complete() { return complete_; }

  [[noreturn]] void fail(const std::string& what) const {
    throw ReadError(begun_ ? current_.line : line_, what);
  }

 private:
  enum class State : unsigned char {
    FieldStart,     // before a field's first byte
    Unquoted,       // in a field without quotes
    Quoted,         // inside a field's quotes
    QuoteInQuoted,  // after a quote inside quotes: a doubled one, or the end
  };

  void take(char byte) {
    ++pendingBytes_;
    const bool lineEnd = byte == '\n' || byte == '\r';
    const bool secondOfCrLf = byte == '\n' && afterCarriageReturn_;
    afterCarriageReturn_ = byte == '\r';
    if (awaitingLineFeed_) {
      awaitingLineFeed_ = false;
      crlf_ = secondOfCrLf;
      lineEndKnown_ = true;
    }
    const std::size_t lineOfByte = line_;
    if (lineEnd && !secondOfCrLf) {
      ++line_;
    }
    if (state_ == State::FieldStart && !begun_) {
      if (lineEnd) {
        return;  // an empty line, or the LF of a CR LF
      }
      begun_ = true;
      blank_ = true;
      length_ = 0;
      current_.line = lineOfByte;
    }
    const bool endsRecord = lineEnd && state_ != State::Quoted;
    if (!endsRecord && ++length_ > kMaxRecordBytes) {
      refuse("a record longer than the limit of " + std::to_string(kMaxRecordBytes >> 20) + " MiB");
    }
    switch (state_) {
      case State::FieldStart:
        newField();
        if (byte == '"') {
          state_ = State::Quoted;
        } else if (endsRecord) {
          endRecord(byte);
        } else if (byte != delimiter_) {
          append(byte);
          state_ = State::Unquoted;
        }
        break;
      case State::Unquoted:
        if (byte == delimiter_) {
          state_ = State::FieldStart;
        } else if (endsRecord) {
          endRecord(byte);
        } else if (byte == '"') {
          fail(kStrayQuote);
        } else {
          append(byte);
        }
        break;
      case State::Quoted:
        if (byte == '"') {
          state_ = State::QuoteInQuoted;
        } else {
          append(byte);
        }
        break;
      case State::QuoteInQuoted:
        if (byte == '"') {
          append(byte);
          state_ = State::Quoted;
        } else if (byte == delimiter_) {
          state_ = State::FieldStart;
        } else if (endsRecord) {
          endRecord(byte);
        } else {
          fail(kStrayQuote);
        }
        break;
    }
  }

  void newField() {
    if (!current_.beyondLimit.empty()) {
      return;
    }
    if (current_.fields.size() == kMaxFields) {
      refuse("a record of more than " + std::to_string(kMaxFields) + " fields, the limit");
      return;
    }
    current_.fields.emplace_back();
  }

  void append(char byte) {
    blank_ = blank_ && (byte == ' ' || byte == '\t');
    if (current_.beyondLimit.empty()) {
      current_.fields.back() += byte;
    }
  }

  // The record goes on to its end, its fields no longer kept.
  void refuse(std::string why) {
    if (current_.beyondLimit.empty()) {
      current_.beyondLimit = std::move(why);
      Record().swap(current_.fields);
    }
  }

  void endRecord(std::optional<char> lineEnd) {
    state_ = State::FieldStart;
    begun_ = false;
    if (blank_) {
      // Skipped like an empty line; its bytes go with the next record.
      current_.fields.clear();
      current_.beyondLimit.clear();
      return;
    }
    if (!lineEndKnown_) {
      awaitingLineFeed_ = lineEnd == '\r';
      lineEndKnown_ = !awaitingLineFeed_;
    }
    current_.bytes = pendingBytes_;
    pendingBytes_ = 0;
    const std::size_t width = current_.fields.size();
    complete_.push_back(std::move(current_));
    current_ = InputRecord();
    if (!spares_.empty()) {
      current_.fields = std::move(spares_.back());
      spares_.pop_back();
    }
    // The next record is most likely as wide: its fields grown once.
    current_.fields.reserve(width);
  }

  static constexpr const char* kStrayQuote =
      "a double quote inside a field that is not quoted, or after a quoted one";

  char delimiter_;
  State state_ = State::FieldStart;
  InputRecord current_;
  bool begun_ = false;  // a byte of the current record taken
  bool blank_ = true;   // every field of it so far empty or blanks
  std::size_t length_ = 0;
  std::size_t line_ = 1;  // the line of the next byte
  bool afterCarriageReturn_ = false;
  std::size_t pendingBytes_ = 0;
  // The first record's line end: a CR waits for the byte after it.
  bool lineEndKnown_ = false;
  bool awaitingLineFeed_ = false;
  bool crlf_ = false;
  std::deque<InputRecord> complete_;
  static constexpr std::size_t kWidestSpare = 256;
  static constexpr std::size_t kMostSpares = 4096;
  std::vector<Record> spares_;
};

CsvReader::CsvReader(std::istream& input, char delimiter)
    : input_(input), parser_(std::make_unique<Parser>(delimiter)) {}

CsvReader::~CsvReader() = default;

void CsvReader::reuse(Record&& fields) {
  parser_->reuse(std::move(fields));
}

bool CsvReader::crlfLines() const {
  return parser_->crlf();
}

std::optional<InputRecord> CsvReader::next() {
  // The records read before a fault come out first; the fault then. The
  // first record waits for its line end to be known.
  std::deque<InputRecord>& complete = parser_->complete();
  while ((complete.empty() || !parser_->lineEndKnown()) && !ended_ && !fault_) {
    try {
      readBlock();
    } catch (const ReadError& error) {
      fault_ = error;
    }
  }
  if (complete.empty()) {
    if (fault_) {
      throw *fault_;
    }
    return std::nullopt;
  }
  InputRecord record = std::move(complete.front());
  complete.pop_front();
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
  std::size_t matched = 0;
  while (matched < kByteOrderMark.size() &&
         peekByte() == std::char_traits<char>::to_int_type(kByteOrderMark[matched])) {
    input_.rdbuf()->sbumpc();
    ++matched;
  }
  if (matched == kByteOrderMark.size()) {
    byteOrderMark_ = true;
    parser_->count(matched);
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
    parser_->finish();
    return;
  }
  parser_->parse(std::string_view(block.data(), length));
}

}  // namespace batch
