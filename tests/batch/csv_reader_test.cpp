// The CSV reader: where each record stands in the input (its line, its
// bytes), what it skips, its delimiter, a byte order mark, and the limits
// beyond which a record is handed on without its fields.
#include "batch/csv_reader.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "batch/csv_writer.hpp"
#include "repeated_runs.hpp"
#include "support/case_name.hpp"

namespace batch {
namespace {

using testing_support::RepeatedRuns;

// Hands its text out one byte per read, as the slowest pipe does.
class OneByteAtATime : public std::streambuf {
 public:
  explicit OneByteAtATime(std::string text) : text_(std::move(text)) {}

 protected:
  // Exposes a single byte as the whole get area, so a CR and its LF, or the bytes of a byte order
  // mark, arrive in separate calls. It relies on being called only when that byte is used up, as
  // the stream buffer's own functions do.
  int_type underflow() override {
    if (next_ == text_.size()) {
      return traits_type::eof();
    }
    char* byte = text_.data() + next_++;
    setg(byte, byte, byte + 1);
    return traits_type::to_int_type(*byte);
  }

 private:
  std::string text_;
  std::size_t next_ = 0;
};

// A record as a test shows it: "line:bytes:field|field".
std::string shown(const InputRecord& record) {
  std::string text = std::to_string(record.line) + ":" + std::to_string(record.bytes) + ":";
  // An empty last field shows as a closing bar: the record "c," becomes "c|".
  for (std::size_t at = 0; at < record.fields.size(); ++at) {
    text += (at == 0 ? "" : "|") + record.fields[at];
  }
  // beyondLimit is empty for a record within the limits. For one beyond them the fields are empty,
  // so the reason follows the second colon.
  return text + record.beyondLimit;
}

// Reads until next() gives no record. A ReadError is not caught here and would fail the calling
// test.
std::vector<std::string> readAll(std::istream& input, char delimiter = ',') {
  CsvReader reader(input, delimiter);
  std::vector<std::string> records;
  while (const std::optional<InputRecord> record = reader.next()) {
    records.push_back(shown(*record));
  }
  return records;
}

struct LayoutCase {
  const char* name;
  std::string text;
  std::vector<std::string> records;
};

void PrintTo(const LayoutCase& layout, std::ostream* stream) {
  *stream << layout.name;
}

const LayoutCase kLayouts[] = {
    {"LinesEndedByLf", "a,b\nc,d\n", {"1:4:a|b", "2:4:c|d"}},
    {"LinesEndedByCrLf", "a,b\r\nc,d\r\n", {"1:4:a|b", "2:5:c|d"}},
    {"LinesEndedByCr", "a,b\rc,d\r", {"1:4:a|b", "2:4:c|d"}},
    {"NoLastLineEnd", "a,b\nc,", {"1:4:a|b", "2:2:c|"}},
    {"BlankLinesCount", "\n\r\na\n\n\nb\n", {"3:5:a", "6:4:b"}},
    {"BlankRecordsAreSkipped", "a\n,,\n \t,\"\"\n\" \"\nb\n", {"1:2:a", "5:15:b"}},
    {"QuotedLineBreaksCount", "\"a\nb\",\"c\r\nd\"\ne\n", {"1:13:a\nb|c\r\nd", "4:2:e"}},
    {"QuotesDoubledAndDelimitersQuoted", "\"a\"\"b\",\"c,d\",\"\"\n", {"1:16:a\"b|c,d|"}},
    {"BlanksAndBytesKept", " a ,\xE9\xFF\x01\n", {"1:8: a |\xE9\xFF\x01"}},
    {"ByteOrderMarkTakenOff", "\xEF\xBB\xBF\"a\",b\n", {"1:9:a|b"}},
    {"PartOfAByteOrderMarkKept",
     "\xEF\xBB"
     "a,b\n",
     {"1:6:\xEF\xBB"
      "a|b"}},
    {"AByteOrderMarkOnly", "\xEF\xBB\xBF", {}},
};

class Layouts : public testing::TestWithParam<LayoutCase> {};

// Both passes expect the same records, so neither a line number nor a byte count may depend on
// where one read ends and the next begins.
TEST_P(Layouts, GiveEachRecordItsLineAndBytesWhateverTheBlocks) {
  std::istringstream whole(GetParam().text);
  EXPECT_EQ(readAll(whole), GetParam().records);
  OneByteAtATime slowly(GetParam().text);
  std::istream bytes(&slowly);
  EXPECT_EQ(readAll(bytes), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(Table, Layouts, testing::ValuesIn(kLayouts),
                         ::testing_support::CaseName{});

TEST(CsvReader, TellsTheLineEndAndByteOrderMarkOfTheFirstRecord) {
  for (const bool marked : {false, true}) {
    for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
      const std::string text =
          (marked ? "\xEF\xBB\xBF" : "") + std::string("a,b") + lineEnd + "c\n";
      OneByteAtATime slowly(text);
      std::istream input(&slowly);
      CsvReader reader(input);
      // The line end and the mark are asked for only after a record has been read. The second line
      // ends in a plain LF whatever the first has, so an answer taken from it would fail the CRLF
      // case.
      ASSERT_TRUE(reader.next());
      EXPECT_EQ(reader.crlfLines(), lineEnd == "\r\n");
      EXPECT_EQ(reader.byteOrderMark(), marked);
    }
  }
}

TEST(CsvReader, ReadsAndWritesWithTheDelimiterGiven) {
  // The comma, the tab and the semicolon each appear in a field, so the writer has to quote a
  // different field as the delimiter changes. The quotes around g must be doubled each time, and
  // the empty last field must survive as a field.
  const Record record = {"a,b", "c\td", "e;f", "\"g\"", ""};
  for (const char delimiter : {',', '\t', ';', '|'}) {
    std::ostringstream written;
    writeRecord(written, record, "\n", delimiter);
    std::istringstream input(written.str());
    CsvReader reader(input, delimiter);
    const std::optional<InputRecord> read = reader.next();
    ASSERT_TRUE(read) << written.str();
    EXPECT_EQ(read->fields, record) << written.str();
  }
  std::ostringstream tabs;
  writeRecord(tabs, {"a,b", "c d", "e\tf"}, "\n", '\t');
  EXPECT_EQ(tabs.str(), "a,b\tc d\t\"e\tf\"\n") << "only what the delimiter needs is quoted";
}

TEST(CsvWriter, QuotesAFieldWithALineEndOrAQuote) {
  std::ostringstream written;
  // A lone CR or LF is enough for quotes, whichever line end the writer is given. A blank inside a
  // field or an empty field gets none.
  writeRecord(written, {"a\rb", "c\nd", "e\"f", "g h", ""}, "\r\n");
  EXPECT_EQ(written.str(), "\"a\rb\",\"c\nd\",\"e\"\"f\",g h,\r\n");
}

TEST(CsvReader, HandsOnARecordBeyondTheLimitsWithoutItsFieldsAndGoesOn) {
  // The two quotes count towards the limit, so this many characters between them make a record of
  // exactly kMaxRecordBytes, its line end left out.
  const std::size_t longest = CsvReader::kMaxRecordBytes - 2;
  // The pieces run across the records: "\"\n\"" closes one, ends its line and opens the next. A
  // run of n commas makes n + 1 fields, so kMaxFields - 1 commas reach the limit and kMaxFields
  // commas pass it by one.
  RepeatedRuns text({{"\"", 1},
                     {"x", longest},
                     {"\"\n\"", 1},
                     {"x", longest + 1},
                     {"\"\na,b\ny", 1},
                     {",", CsvReader::kMaxFields - 1},
                     {"\nz", 1},
                     {",", CsvReader::kMaxFields},
                     {"\nc\n", 1}});
  std::istream input(&text);
  CsvReader reader(input);
  const std::optional<InputRecord> atLimit = reader.next();
  ASSERT_TRUE(atLimit);
  EXPECT_EQ(atLimit->fields, Record{std::string(longest, 'x')});
  EXPECT_EQ(atLimit->beyondLimit, "");
  const std::optional<InputRecord> overLimit = reader.next();
  ASSERT_TRUE(overLimit);
  EXPECT_EQ(overLimit->line, 2U);
  // One character over the longest, with two quotes, is kMaxRecordBytes + 1, and the line end
  // makes it + 2. The whole record is counted although its fields are dropped.
  EXPECT_EQ(overLimit->bytes, CsvReader::kMaxRecordBytes + 2);
  EXPECT_TRUE(overLimit->fields.empty());
  EXPECT_EQ(overLimit->beyondLimit, "a record longer than the limit of 64 MiB");
  const std::optional<InputRecord> after = reader.next();
  ASSERT_TRUE(after);
  // Reading resumes exactly at the next line, with its own line number and only its own 4 bytes.
  EXPECT_EQ(shown(*after), "3:4:a|b");
  const std::optional<InputRecord> mostFields = reader.next();
  ASSERT_TRUE(mostFields);
  EXPECT_EQ(mostFields->fields.size(), CsvReader::kMaxFields);
  const std::optional<InputRecord> tooManyFields = reader.next();
  ASSERT_TRUE(tooManyFields);
  EXPECT_TRUE(tooManyFields->fields.empty());
  EXPECT_EQ(tooManyFields->beyondLimit, "a record of more than 65536 fields, the limit");
  const std::optional<InputRecord> last = reader.next();
  ASSERT_TRUE(last);
  EXPECT_EQ(shown(*last), "6:2:c");
}

struct FaultCase {
  const char* name;
  std::string text;
  std::size_t records;  // handed on before the fault
  // Where the faulty record begins, which may come before the line of the fault itself.
  std::size_t line;
  std::string message;
};

void PrintTo(const FaultCase& fault, std::ostream* stream) {
  *stream << fault.name;
}

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, EndTheInputAtTheLineOfTheirRecord) {
  std::istringstream input(GetParam().text);
  CsvReader reader(input);
  // Declared outside the try block so that the count is still there after the exception.
  std::size_t records = 0;
  try {
    while (reader.next()) {
      ++records;
    }
    // Reached only if next() comes to the end without throwing.
    ADD_FAILURE() << "no fault";
  } catch (const ReadError& error) {
    EXPECT_EQ(error.line(), GetParam().line);
    EXPECT_EQ(error.what(), GetParam().message);
  }
  EXPECT_EQ(records, GetParam().records);
}

const char* const kStrayQuote =
    "a double quote inside a field that is not quoted, or after a quoted one";

INSTANTIATE_TEST_SUITE_P(
    Table, Faults,
    testing::Values(FaultCase{"QuoteOpenAtTheEnd", "a\n\n\"b\nc\n", 1, 3,
                              "a quoted field is not closed at the end of the input"},
                    FaultCase{"QuoteInAField", "a\nb\"c\n", 1, 2, kStrayQuote},
                    FaultCase{"TextAfterAQuotedField", "a\n\"b\nc\"d\n", 1, 2, kStrayQuote},
                    FaultCase{"BlankBeforeAQuotedField", "a, \"b\"\n", 0, 1, kStrayQuote}),
    ::testing_support::CaseName{});

// Fields handed back are filled again by the records after them, which
// come out as they would without: nothing of the old fields left, however
// wide either is.
TEST(CsvReader, FillsFieldsHandedBackAsNew) {
  // The widths go 3, 1, 4, 2, 1, 5, so reused fields both shrink and grow, and the long string is
  // followed by short ones in the same place.
  const std::vector<Record> records = {
      {"a", "b", "c"}, {"d"}, {"a field longer than a short string keeps", "e", "f", "g"},
      {"h", "i"},      {"j"}, {"k", "l", "m", "n", "o"},
  };
  std::ostringstream text;
  for (const Record& record : records) {
    writeRecord(text, record, "\n");
  }
  std::istringstream input(text.str());
  CsvReader reader(input);
  // The first fields handed back need not come from the reader. They are two where the first
  // record has three, and neither text may show up in it.
  reader.reuse(Record{"left", "over"});
  for (const Record& expected : records) {
    std::optional<InputRecord> read = reader.next();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fields, expected);
    // The fields are moved out only after the comparison, and the next record may then be built in
    // them.
    reader.reuse(std::move(read->fields));
  }
  // Handing back the last record's fields must not bring out one more record.
  EXPECT_FALSE(reader.next());
}

}  // namespace
}  // namespace batch
