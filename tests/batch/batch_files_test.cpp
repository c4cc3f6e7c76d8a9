// The batch as a user runs it: whole files through the program, broken ones
// included, and the command line around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_run.hpp"
#include "option_cells.hpp"
#include "support/case_name.hpp"
#include "support/program_test.hpp"

namespace batch {
namespace {

using testing_support::csvRecords;
using testing_support::ProgramRun;
using testing_support::runProgram;

// Runs the program as a child process, on CSV text given as standard input or on files named on
// its command line, and compares its exit status, standard error and output with exact
// expectations. One test also calls runBatch directly, on string streams. Three statuses recur: 0
// when the rows were valued, 1 when some row failed but the batch went on, 2 when the command line
// or the file was refused or the batch broke off. The fixture's helpers differ in who supplies the
// arguments: one puts --batch in front, one passes them as given, and one goes through a shell for
// redirections. Tests that need files make a folder of their own and delete it at the end.
class BatchProgram : public ::testing_support::ProgramTest<> {
 protected:
  ProgramRun batch(const std::string& input, std::vector<std::string> arguments = {}) const {
    // With no file among the arguments the batch reads its standard input, so the callers pass
    // just the further options: {"--jobs", "1"} becomes --batch --jobs 1.
    arguments.insert(arguments.begin(), "--batch");
    return runProgram(program(), input, arguments);
  }
  // Adds no --batch and gives an empty standard input: for command lines that name their file, and
  // for those that must be rejected.
  ProgramRun run(const std::vector<std::string>& arguments) const {
    return runProgram(program(), "", arguments);
  }
  // A shell command line, with the program as $1 and the file as $2.
  ProgramRun shell(const std::string& command, const std::string& file) const {
    // After -c and the command, sh takes the next argument as $0. The word "sh" fills that place,
    // so that the program becomes $1 and the file $2.
    return runProgram("/bin/sh", "", {"-c", command, "sh", program(), file});
  }
};

// Seven columns, the number that the messages "where the header has 7" count, and the line end is
// part of the string. The tests build a whole input by appending rows to it.
const std::string kHeader =
    "id,iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma\n";
// The input's seven columns, then the seven that the batch adds. In a record of this shape index 7
// is the value, 9 the shown value and 13, the last, the failure.
const std::string kResultHeader =
    "id,iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma,value,delta,"
    "shown_value,shown_delta,one_plus_rate_used,sigma_used,failure\n";

// The user's cells come back as text: sigma stays ".2" in its own column while sigma_used, written
// from the number, is "0.2". The id with a comma keeps its quotes. 9.476842 is shown as 9.48 and
// 0.6202191 as 0.620, the two and three decimals of the dialogue's pictures. The comma at the end
// of each row is an empty failure.
TEST_F(BatchProgram, ValuesEachRowAndCarriesTheUsersColumns) {
  const ProgramRun result = batch(kHeader + "first,2,100,100,365,1.05,.2\n" +
                                  "\"second, quoted\",150,100,100,365,1.05,.2\n");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, kResultHeader +
                               "first,2,100,100,365,1.05,.2,9.476842,0.6202191,9.48,0.620,1.05,"
                               "0.2,\n"
                               "\"second, quoted\",150,100,100,365,1.05,.2,10.373123,0.6343544,"
                               "10.37,0.634,1.05,0.2,\n");
}

TEST_F(BatchProgram, ColumnsInAnyOrderWithTheBillsRateAndDividends) {
  const ProgramRun result = batch(
      "dividend_days,sigma,bill_asked_discount,note,bill_days,dividend_yield,days_to_maturity,"
      "bill_bid_discount,strike_price,stock_price,iterations\n"
      "30 60,.25,14.55,x,90,.0125,100,14.61,100,100,10\n");
  EXPECT_EQ(result.status, 0) << result.errors;
  const std::vector<Record> records = csvRecords(result.output);
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0].back(), "failure");
  // The column "note" means nothing to the batch and is carried in its place, index 3.
  EXPECT_EQ(records[1][3], "x");
  // One plus the rate as the bill's quotes give it (about 1.16252).
  EXPECT_EQ(records[1][records[1].size() - 3].substr(0, 6), "1.1625");
}

TEST_F(BatchProgram, HeaderNamesMayHaveBlanksAroundThemAndKeepThem) {
  // The names are matched without their blanks or tabs but written back with them. The numbers in
  // the row have blanks in front too, and are read and carried in the same way.
  const std::string header =
      "id, iterations , stock_price,\tstrike_price,days_to_maturity , one_plus_rate, sigma";
  const ProgramRun result = batch(header + "\nfirst, 2, 100, 100, 365, 1.05, .2\n");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, header +
                               ",value,delta,shown_value,shown_delta,one_plus_rate_used,sigma_used,"
                               "failure\nfirst, 2, 100, 100, 365, 1.05, .2,9.476842,0.6202191,"
                               "9.48,0.620,1.05,0.2,\n");
}

TEST_F(BatchProgram, AFailingOrUnreadableRowLeavesTheOthersValued) {
  // Two kinds of failure. Row b can be read, but its 0 iterations fail in the valuation; row c has
  // a cell that is not a number and is never valued.
  const ProgramRun result =
      batch(kHeader + "a,2,100,100,365,1.05,.2\n" + "b,0,100,100,365,1.05,.2\n" +
            "c,2,100,100,365,1.05,abc\n" + "d,2,100,100,365,1.05,.2\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "callvalue: line 4, sigma: \"abc\" is not a number\n");
  const std::vector<Record> records = csvRecords(result.output);
  ASSERT_EQ(records.size(), 5U);
  EXPECT_EQ(records[1].back(), "");
  EXPECT_EQ(records[2].back(), "Division by zero in line 490");
  // The same text as on standard error, without the program's name and the line number.
  EXPECT_EQ(records[3].back(), "sigma: \"abc\" is not a number");
  EXPECT_EQ(records[3][7], "") << "no value for a row not read";
  // Row d repeats row a, so the same shown value after two failures means that they left nothing
  // behind that changes a later valuation.
  EXPECT_EQ(records[4][9], "9.48");
}

// A broken file: what the batch says about it, with which status, and
// whether any result row still comes out.
struct BrokenFile {
  // Names the case in PrintTo's output.
  const char* name;
  // The whole standard input, byte for byte; a few cases run to a megabyte or more.
  std::string input;
  // 2 when the batch is refused or breaks off, 1 when it goes on past a bad row, 0 when nothing
  // failed.
  int status;
  // Empty demands an empty standard error. With a line end as its last character it must be the
  // whole of standard error, not just the start.
  std::string message;  // the start of standard error's first line
  std::size_t records;  // records written, the header included (none when
                        // the batch ends before its first row)
};

// GoogleTest finds this function by its name and the argument's type when it prints a parameter.
// Without it the report of a failure could show the members' raw bytes, megabytes of them in some
// cases.
void PrintTo(const BrokenFile& file, std::ostream* stream) {
  *stream << file.name;
}

// Has no line end, so that a case can append one, add a further field, or leave the last line of a
// file unfinished.
const std::string kRow = "r,2,100,100,365,1.05,.2";

const std::string kRateAndBillHeader =
    "iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma,bill_days,"
    "bill_bid_discount,bill_asked_discount\n";

// The dates 1 to count, each followed by a blank: dates(3) is "1 2 3 ".
std::string dates(int count) {
  std::string text;
  for (int date = 1; date <= count; ++date) {
    text += std::to_string(date) + " ";
  }
  return text;
}

const BrokenFile kBrokenFiles[] = {
    {"EmptyFile", "", 2, "callvalue: the input is empty: no header row", 0},
    {"OnlyBlankLines", "\n\n\r\n", 2, "callvalue: the input is empty: no header row", 0},
    {"OnlyBlankRecords", ",,,\n \t, \n\"\",\" \"\n", 2,
     "callvalue: the input is empty: no header row", 0},
    {"NoHeader", kRow + "\n" + kRow + "\n", 2,
     "callvalue: line 1: the header has no columns \"iterations\", \"stock_price\", "
     "\"strike_price\", \"days_to_maturity\", \"sigma\" and \"one_plus_rate\" (or the bill's "
     "quotes \"bill_days\", \"bill_bid_discount\" and \"bill_asked_discount\")\n",
     0},
    {"MissingColumn", "id,iterations,stock_price,strike_price,days_to_maturity,one_plus_rate\n", 2,
     "callvalue: line 1: the header has no column \"sigma\"\n", 0},
    {"MissingColumnsAfterBlankLines", "\n\r\n,,\nid,iterations,stock_price,one_plus_rate\n", 2,
     "callvalue: line 4: the header has no columns \"strike_price\", \"days_to_maturity\" and "
     "\"sigma\"\n",
     0},
    {"ColumnsDifferingInCase",
     "Iterations,stock_price,Strike_Price,days_to_maturity,one_plus_rate\n", 2,
     "callvalue: line 1: the header has no columns \"iterations\" (the header has \"Iterations\": "
     "names go by case), \"strike_price\" (the header has \"Strike_Price\": names go by case) "
     "and \"sigma\"\n",
     0},
    {"NoRate", "iterations,stock_price,strike_price,days_to_maturity,sigma\n", 2,
     "callvalue: line 1: the header has no column \"one_plus_rate\" (or the bill's quotes "
     "\"bill_days\", \"bill_bid_discount\" and \"bill_asked_discount\")\n",
     0},
    {"PartOfTheBillsQuotes",
     "iterations,stock_price,strike_price,days_to_maturity,sigma,bill_days\n", 2,
     "callvalue: line 1: the header has no columns \"bill_bid_discount\" and "
     "\"bill_asked_discount\"\n",
     0},
    {"NoBillAskedDiscount",
     "iterations,stock_price,strike_price,days_to_maturity,sigma,bill_days,bill_bid_discount\n"
     "2,100,100,365,.2,90,14.61\n",
     2, "callvalue: line 1: the header has no column \"bill_asked_discount\"\n", 0},
    {"SeparatedBySemicolons",
     "iterations;stock_price;strike_price;days_to_maturity;one_plus_rate;sigma\n"
     "2;100;100;365;1.05;.2\n",
     2,
     "callvalue: line 1: the header is one field, \"iterations;stock_price;strike_pr...\", "
     "holding \";\": a file separated by \";\" needs --delimiter ';'\n",
     0},
    {"SeparatedByTabs", "iterations\tstock_price\tstrike_price\tdays_to_maturity\n", 2,
     "callvalue: line 1: the header is one field, \"iterations\\x09stock_price\\x09strike_pr...\", "
     "holding a tab: a file separated by tabs needs --delimiter '\\t'\n",
     0},
    {"ColumnTwice", "sigma," + kHeader, 2,
     "callvalue: line 1: the header names the column \"sigma\" twice", 0},
    {"ColumnTwiceOnceWithBlanks", " sigma ," + kHeader, 2,
     "callvalue: line 1: the header names the column \"sigma\" twice", 0},
    {"ResultColumnInTheInput", "value," + kHeader, 2,
     "callvalue: line 1: the header names the column \"value\", which the results add", 0},
    // EF BB BF is the mark; the first two bytes of it are a name's bytes.
    {"PartOfAByteOrderMark",
     "\xEF\xBBiterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma\n"
     "2,100,100,365,1.05,.2\n",
     2, "callvalue: line 1: the header has no column \"iterations\"\n", 0},
    {"HeaderNotUtf8IsCarried", "\xC3(," + kHeader + "\xE9,x,2,100,100,365,1.05,.2\n", 0, "", 2},
    {"QuotedFieldWithALineBreak", kHeader + "\"two\nlines\",2,100,100,365,1.05,.2\n" + kRow + "\n",
     0, "", 3},
    {"LineBreakInANumber", kHeader + "a,\"2\n\",100,100,365,1.05,.2\n" + kRow + "\n", 1,
     R"(callvalue: line 2, iterations: "2\x0A" is not a number)", 3},
    {"NotANumber", kHeader + kRow + "\nr,2,1OO,100,365,1.05,.2\n", 1,
     "callvalue: line 3, stock_price: \"1OO\" is not a number\n", 3},
    {"LineAfterBlankLinesAndQuotedLineBreaks",
     kHeader + "\n\"a\nb\",2,100,100,365,1.05,.2\n\r\n,,,,,,\n\"c\r\nd\",2,100,100,365,1.05,x\n", 1,
     "callvalue: line 7, sigma: \"x\" is not a number\n", 3},
    {"NumberTooLarge", kHeader + "r,2,1E39,100,365,1.05,.2\n", 1,
     "callvalue: line 2, stock_price: \"1E39\" is too large for a number", 2},
    {"NumberOfAnEntrysLength", kHeader + "r,2," + std::string(252, ' ') + "100,100,365,1.05,.2\n",
     0, "", 2},
    {"NumberLongerThanAnEntry", kHeader + "r,2," + std::string(253, ' ') + "100,100,365,1.05,.2\n",
     1, "callvalue: line 2, stock_price: longer than the 255 characters of an entry\n", 2},
    {"Percentage", kHeader + "r,2,100,100,365,1.05,20%\n", 1,
     "callvalue: line 2, sigma: \"20%\" is a percentage; write 0.2\n", 2},
    {"PercentageYield",
     "iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma,dividend_yield\n"
     "2,100,100,365,1.05,.2, 1.25 % \n",
     1, "callvalue: line 2, dividend_yield: \" 1.25 % \" is a percentage; write 0.0125\n", 2},
    {"BlankStrike", kHeader + "r,2,100,,365,1.05,.2\n", 1,
     "callvalue: line 2, strike_price is empty\n", 2},
    {"BlankRate", kHeader + "r,2,100,100,365, ,.2\n", 1,
     "callvalue: line 2, one_plus_rate is empty\n", 2},
    {"BlankRateAndQuotes", kRateAndBillHeader + "2,100,100,365,,.2,,,\n", 1,
     "callvalue: line 2, one_plus_rate is empty, and so are the bill's quotes\n", 2},
    {"BlankQuote", kRateAndBillHeader + "2,100,100,365,,.2,90,14.61,\n", 1,
     "callvalue: line 2, bill_asked_discount is empty\n", 2},
    {"BlankRecordsAreSkipped", kHeader + ",,,,,,\n" + kRow + "\n,,,,,,\n\" \",,,,,,\n", 0, "", 2},
    {"LongField", kHeader + kRow + "\n\"" + std::string(3 << 20, 'x') + "\",2\n" + kRow + "\n", 1,
     "callvalue: line 3: a row of 2 fields where the header has 7\n", 4},
    {"TooManyFields", kHeader + "x" + std::string(1 << 20, ',') + "\n" + kRow + "\n", 1,
     "callvalue: line 2: a record of more than 65536 fields, the limit\n", 3},
    {"HeaderOfTooManyFields", "x" + std::string(1 << 16, ',') + "\n" + kRow + "\n", 2,
     "callvalue: line 1: the header is a record of more than 65536 fields, the limit\n", 0},
    {"UnquotedBytesOfAnyEncoding", kHeader + "\xFF\xFE,2,100,100,365,1.05,.2\n", 0, "", 2},
    {"TruncatedLastLine", kHeader + kRow + "\n" + kRow, 0, "", 3},
    {"LastLineShort", kHeader + kRow + "\nr,2,100", 1,
     "callvalue: line 3: a row of 3 fields where the header has 7\n", 3},
    {"RowLongerThanTheHeader", kHeader + kRow + ",\n", 1,
     "callvalue: line 2: a row of 8 fields where the header has 7\n", 2},
    {"LastQuoteOpen", kHeader + kRow + "\n\"r,2,100,100,365,1.05,.2\n", 2,
     "callvalue: line 3: a quoted field is not closed at the end of the input", 2},
    {"QuoteInsideAField", kHeader + "a\"b,2,100,100,365,1.05,.2\n", 2,
     "callvalue: line 2: a double quote inside a field that is not quoted", 0},
    {"TextAfterAQuotedField", kHeader + "\"a\"b,2,100,100,365,1.05,.2\n", 2,
     "callvalue: line 2: a double quote inside a field that is not quoted", 0},
    {"MoreDividendDatesThanTheScheduleHolds",
     "iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma,dividend_yield,"
     "dividend_days\n2,100,100,365,1.05,.2,.01," +
         dates(50) + "\n",
     1, "", 2},
    {"BadDividendDate",
     "iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma,dividend_yield,"
     "dividend_days\n2,100,100,365,1.05,.2,.01,30 6O\n",
     1, "callvalue: line 2, dividend_days: \"6O\" is not a number", 2},
    {"RateAndBillBoth", kRateAndBillHeader + "2,100,100,365,1.05,.2,90,14.61,14.55\n", 1,
     "callvalue: line 2, one_plus_rate and the bill's quotes are both given\n", 2},
    {"RateAndBillDays", kRateAndBillHeader + "2,100,100,365,1.05,.2,90,,\n", 1,
     "callvalue: line 2, one_plus_rate and the bill's quotes are both given\n", 2},
    {"RateAndBidDiscount", kRateAndBillHeader + "2,100,100,365,1.05,.2,,14.61,\n", 1,
     "callvalue: line 2, one_plus_rate and the bill's quotes are both given\n", 2},
    {"RateAndAskedDiscount", kRateAndBillHeader + "2,100,100,365,1.05,.2,,,14.55\n", 1,
     "callvalue: line 2, one_plus_rate and the bill's quotes are both given\n", 2},
};

// Joins the fixture's helpers to a parameter, so that each entry of the table runs, and fails, as
// a test of its own.
class BrokenFiles : public BatchProgram, public testing::WithParamInterface<BrokenFile> {};

TEST_P(BrokenFiles, SayWhatIsWrongAndValueWhatCanBe) {
  const BrokenFile& file = GetParam();
  // No options: the input is taken as separated by commas and is valued with the default number of
  // jobs.
  const ProgramRun result = batch(file.input);
  EXPECT_EQ(result.status, file.status) << result.errors;
  EXPECT_TRUE(result.errors.starts_with(file.message)) << result.errors;
  // Without a line end the message is just a beginning, and whatever follows it on standard error
  // is left open.
  if (file.message.ends_with('\n')) {
    EXPECT_EQ(result.errors, file.message) << "one message";
  }
  // starts_with is true of an empty message whatever the batch wrote, so this line is what makes
  // an empty message demand silence.
  EXPECT_EQ(result.errors.empty(), file.message.empty()) << result.errors;
  // The inputs with a field of 3 MiB or a million commas would go far past this bound if a message
  // quoted them whole.
  EXPECT_LT(result.errors.size(), 400U) << "a short message, not the input";
  const std::vector<Record> records = csvRecords(result.output);
  // A row that cannot be read still gives a record, with its failure. A fault in the quoting ends
  // the batch: after one good row (LastQuoteOpen) the header and that row are already out, 2
  // records; in the first row (QuoteInsideAField) nothing is, 0 records.
  EXPECT_EQ(records.size(), file.records);
  for (const Record& record : records) {
    // front() is evaluated inside the loop only, so an output without records does not reach it.
    // The rows that failed are held to the full width too.
    EXPECT_EQ(record.size(), records.front().size()) << "every row as wide as the header";
  }
}

// The last argument gives the tests their names in place of a running number. GoogleTest wants
// such names unique and made of letters, digits and underscores, which a new entry's name must
// respect.
INSTANTIATE_TEST_SUITE_P(Table, BrokenFiles, testing::ValuesIn(kBrokenFiles),
                         ::testing_support::CaseName{});

// A Western spreadsheet's export: Windows-1252, CR LF, a blank row at the
// end, every carried byte written back as it came.
TEST_F(BatchProgram, CarriesCellsOfAnyEncodingByteForByte) {
  // Eight columns, the first and the last unknown to the batch. The bytes above 7F here are not
  // valid UTF-8.
  const std::string header =
      "Soci\xE9t\xE9;iterations;stock_price;strike_price;days_to_maturity;"
      "one_plus_rate;sigma;Bemerkung\r\n";
  // The literal is cut after \xE9 because a hexadecimal escape takes in as many hexadecimal digits
  // as follow, and the "d" of the next letters is one. The last cell holds the delimiter, so it
  // needs its quotes and must keep them.
  const std::string first =
      "Cr\xE9"
      "dit Agricole;2;100;100;365;1.05;.2;\"\x80 5; \xBD\"\r\n";
  // Cut before "ck" for the same reason, "c" being a hexadecimal digit. Its sigma is not a number,
  // so the row is carried with a failure and no values.
  const std::string second =
      "M\xFC"
      "nchener R\xFC"
      "ck;2;100;100;365;1.05;x;\xFF\xFE\x01\x7F\r\n";
  // The seven semicolons are eight empty fields, a blank record as wide as the header.
  const std::string book = header + first + second + ";;;;;;;\r\n";
  const ProgramRun result = batch(book);
  // Read with commas, the header is a single field, so the batch is refused before it writes
  // anything.
  EXPECT_EQ(result.status, 2) << "a comma-separated book by default";
  EXPECT_EQ(result.output, "");
  BatchOptions options;
  // From here the batch runs inside the test, on string streams, with the delimiter set directly
  // instead of by a command-line option.
  options.delimiter = ';';
  std::istringstream input(book);
  std::ostringstream output;
  std::ostringstream errors;
  // What runBatch returns is the same 1 that the program ends with when a row fails.
  EXPECT_EQ(runBatch(input, output, errors, options), 1);
  EXPECT_EQ(errors.str(), "callvalue: line 3, sigma: \"x\" is not a number\n");
  const std::string results = output.str();
  // The last two characters of the header, CR and LF, are left out because the added names come
  // before the line end, joined by the input's own delimiter.
  EXPECT_TRUE(results.starts_with(header.substr(0, header.size() - 2) + ";value;delta;"))
      << results;
  // The start of the first row of results, just past the header's line end.
  const std::size_t firstAt = results.find("\r\n") + 2;
  // Compared without the line end: in the results the added columns follow at that point.
  EXPECT_EQ(results.substr(firstAt, first.size() - 2), first.substr(0, first.size() - 2));
  // The search starts inside the first row and stops at its line end, which works because none of
  // the row's cells holds a CR LF.
  const std::size_t secondAt = results.find("\r\n", firstAt) + 2;
  EXPECT_EQ(results.substr(secondAt, second.size() - 2), second.substr(0, second.size() - 2));
  // Seven delimiters lead to six empty results and then the failure, which is quoted, with its own
  // quotes doubled, because it contains them. As the output ends here, the blank record at the end
  // of the input has left no row.
  EXPECT_TRUE(results.ends_with("\x7F;;;;;;;\"sigma: \"\"x\"\" is not a number\"\r\n")) << results;
}

TEST_F(BatchProgram, KeepsTheInputsLineEndsAndByteOrderMark) {
  // The three bytes of the mark stand directly before the first name. The batch must set them
  // aside to read the header and write them again ahead of its own.
  const ProgramRun crlf = batch(
      "\xEF\xBB\xBFid,iterations,stock_price,strike_price,"
      "days_to_maturity,one_plus_rate,sigma\r\n" +
      kRow + "\r\n");
  EXPECT_EQ(crlf.status, 0) << crlf.errors;
  EXPECT_TRUE(crlf.output.starts_with("\xEF\xBB\xBFid,iterations,")) << crlf.output;
  EXPECT_TRUE(crlf.output.ends_with(",0.2,\r\n")) << crlf.output;
  // One line for the header and one for the row: no line is added at the end.
  EXPECT_EQ(std::count(crlf.output.begin(), crlf.output.end(), '\n'), 2);
  // As a spreadsheet writes it with every field quoted.
  const ProgramRun quoted = batch(
      "\xEF\xBB\xBF\"id\",\"iterations\",\"stock_price\",\"strike_price\","
      "\"days_to_maturity\",\"one_plus_rate\",\"sigma\"\r\n"
      "\"r\",\"2\",\"100\",\"100\",\"365\",\"1.05\",\".2\"\r\n");
  EXPECT_EQ(quoted.status, 0) << quoted.errors;
  // The quotes around cells that do not need them are not carried: the result is the same, byte
  // for byte, as for the file without them.
  EXPECT_EQ(quoted.output, crlf.output);
  const ProgramRun unmarked = batch(kHeader + kRow + "\n");
  // An input without the mark gets none in the results.
  EXPECT_TRUE(unmarked.output.starts_with("id,")) << unmarked.output;
}

// Rows whose valuations take very different times, so that with several
// jobs they finish out of order; failures among them name their own
// statements, whatever the other threads run meanwhile.
std::string mixedBook(int rows) {
  // The header goes first, so that the string is a complete input even with no rows.
  std::string book = kHeader;
  for (int row = 0; row < rows; ++row) {
    // Six kinds of row in turn. The first, with 224 iterations, is the largest tree and comes
    // right before a tree of 3, which can finish long before it. The third fails for its 0
    // iterations, the fourth for a stock price of 0, the fifth for a rate of 0, which makes
    // stepGrowth, the divisor in statement 610, zero.
    const char* steps[] = {"224", "3", "0", "60", "10", "150"};
    const char* stock[] = {"100", "100", "100", "0", "100", "90"};
    const char* rate[] = {"1.05", "1.07", "1.05", "1.05", "0", "1.03"};
    // The days to maturity run from 30 to 429 and then start again, so that rows of one kind
    // differ in their values and a row written in another's place would show.
    book += std::to_string(row) + "," + steps[row % 6] + "," + stock[row % 6] + ",100," +
            std::to_string(30 + row % 400) + "," + rate[row % 6] + ",.3\n";
  }
  return book;
}

TEST_F(BatchProgram, SeveralJobsWriteWhatOneJobWritesInTheInputsOrder) {
  // A hundred rounds of the six kinds, half of the rows failing.
  const std::string book = mixedBook(600);
  const ProgramRun one = batch(book, {"--jobs", "1"});
  const ProgramRun many = batch(book, {"--jobs", "8"});
  // The failing rows alone decide the status; the number of jobs does not change it.
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(many.status, 1);
  // Equality of the whole text covers both the values and the order of the rows.
  EXPECT_EQ(many.output, one.output);
  const std::vector<Record> records = csvRecords(one.output);
  ASSERT_EQ(records.size(), 601U);
  for (std::size_t row = 1; row < records.size(); ++row) {
    // By the kind of row, in the order of mixedBook. Statement 60060 belongs to computeDelta, 610
    // to the backward pass.
    const std::string expected[] = {"",
                                    "",
                                    "Division by zero in line 490",
                                    "Division by zero in line 60060",
                                    "Division by zero in line 610",
                                    ""};
    // The ids are the row numbers from 0, while record 0 is the header, hence row - 1. ASSERT ends
    // the test at the first wrong row instead of reporting hundreds.
    ASSERT_EQ(records[row].front(), std::to_string(row - 1));
    ASSERT_EQ(records[row].back(), expected[(row - 1) % 6]) << "row " << row;
  }
}

TEST_F(BatchProgram, ReadsAFileAndWritesTheOutputFile) {
  // The process id keeps test programs that run at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("callvalue_batch_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  { std::ofstream(folder / "book.csv") << kHeader << kRow << "\n"; }
  const ProgramRun result = run({"--batch", (folder / "book.csv").string(), "--output",
                                 (folder / "results.csv").string(), "--jobs", "2"});
  EXPECT_EQ(result.status, 0) << result.errors;
  // With an output file named, nothing goes to standard output.
  EXPECT_EQ(result.output, "");
  std::ifstream written(folder / "results.csv");
  const std::string text((std::istreambuf_iterator<char>(written)), {});
  EXPECT_EQ(csvRecords(text).size(), 2U) << text;

  const ProgramRun missing = run({"--batch", (folder / "none.csv").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.errors.starts_with("callvalue: cannot read ")) << missing.errors;
  // The folder "no" does not exist, so the output file cannot be created.
  const ProgramRun unwritable =
      run({"--batch", (folder / "book.csv").string(), "--output", (folder / "no/x.csv").string()});
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_TRUE(unwritable.errors.starts_with("callvalue: cannot write ")) << unwritable.errors;
  // The input under another spelling: the "." stays in the path, so a comparison of the two names
  // as text would take them for different files.
  const ProgramRun overwriting = run({"--batch", (folder / "book.csv").string(), "--output",
                                      (folder / "." / "book.csv").string()});
  EXPECT_EQ(overwriting.status, 2);
  EXPECT_TRUE(overwriting.errors.ends_with("would overwrite the input\n")) << overwriting.errors;
  // The refusal has to come before the output is opened for writing, since that would empty the
  // file.
  std::ifstream kept(folder / "book.csv");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), kHeader + kRow + "\n");
  std::filesystem::remove_all(folder);
}

TEST_F(BatchProgram, NeverWritesIntoTheFileItReads) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("callvalue_same_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string book = (folder / "book.csv").string();
  // Truncated before it is read, fed its own results without end, or opened
  // as the standard output that was closed.
  const std::pair<const char*, const char*> kCommands[] = {
      {R"("$1" --batch - --output "$2" <"$2")", "the output "},
      {R"("$1" --batch - --output "$2" <"$2.link")", "the output "},
      {R"("$1" --batch "$2" >>"$2")", "the standard output is the input file"},
      {R"("$1" --batch - <"$2" >>"$2")", "the standard output is the input file"},
      {R"("$1" --batch "$2" >&-)", "the standard output is closed"}};
  for (const auto& [command, message] : kCommands) {
    { std::ofstream(book) << kHeader << kRow << "\n"; }
    // create_symlink fails when the name is taken, so the link of the round before goes first.
    // Removing a link leaves its target alone.
    std::filesystem::remove(book + ".link");
    // Gives the second command a way to open the same file under another name.
    std::filesystem::create_symlink(book, book + ".link");
    const ProgramRun refused = shell(command, book);
    EXPECT_EQ(refused.status, 2) << command;
    EXPECT_TRUE(refused.errors.starts_with(std::string("callvalue: ") + message)) << refused.errors;
    // The file must still hold just its header and row: truncation would empty it, and the
    // appending redirections would let results grow at its end.
    std::ifstream kept(book);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), kHeader + kRow + "\n")
        << command;
  }
  std::filesystem::remove_all(folder);
}

TEST_F(BatchProgram, BadCommandLinesAreUsageErrors) {
  // Options without a batch, values out of range, options given twice, options that must stand
  // alone, and a name that is unknown.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--jobs", "2"},
                                             {"--output", "x.csv"},
                                             {"--batch", "a.csv", "b.csv"},
                                             {"--batch", "--jobs", "0"},
                                             {"--batch", "--jobs", "many"},
                                             {"--batch", "--help"},
                                             {"--version", "--batch"},
                                             {"--help", "--help"},
                                             {"--batch", "--jobs", "2", "--jobs", "3"},
                                             {"--greeks"},
                                             {"--"}}) {
    const ProgramRun rejected = run(arguments);
    EXPECT_EQ(rejected.status, 2) << arguments.back();
    // The usage goes to standard error, so that a pipe reading the results gets nothing.
    EXPECT_EQ(rejected.output, "");
    EXPECT_TRUE(rejected.errors.starts_with("usage: callvalue")) << rejected.errors;
  }
}

// Each with the usage first, then the fault in a sentence of the program's own.
TEST_F(BatchProgram, BadCommandLinesSayWhatIsWrong) {
  // Some forms matter here. In "-qd" the letters are two options and the second lacks its value.
  // After "--" a word such as "-x" is a file name, so it is one file too many and not an unknown
  // option. An option without a value, such as --help, is unknown when written with "=".
  const std::pair<std::vector<std::string>, const char*> kCases[] = {
      {{"--batch", "--jobs", "abc"}, "--jobs: \"abc\" is not a whole number from 1 to 4096"},
      {{"--batch", "-j", "0"}, "--jobs: \"0\" is not a whole number from 1 to 4096"},
      {{"--batch", "-j4097"}, "--jobs: \"4097\" is not a whole number from 1 to 4096"},
      {{"--batch", "-j", "0x10"}, "--jobs: \"0x10\" is not a whole number from 1 to 4096"},
      {{"--batch", "--jobs"}, "--jobs needs a number"},
      {{"--batch", "-o"}, "--output needs a file name"},
      {{"--batch", "-qd"}, "--delimiter needs a character"},
      {{"-o", "x.csv"}, "--output is for a batch (--batch)"},
      {{"--version", "--output", "x.csv"}, "--version goes alone"},
      {{"-h", "-V"}, "--help goes alone"},
      {{"--batch", "-q", "--quiet"}, "--quiet given twice"},
      {{"--quiet"}, "--quiet is for a batch (--batch)"},
      {{"--batch", "a.csv", "b.csv"}, "\"b.csv\" is not expected: a batch reads one file"},
      {{"--batch=a.csv", "b.csv"}, "\"b.csv\" is not expected: a batch reads one file"},
      {{"--batch", "--", "a.csv", "-x"}, "\"-x\" is not expected: a batch reads one file"},
      {{"x.csv"}, "\"x.csv\" is not expected: the dialogue takes no arguments"},
      {{"--frobnicate"}, "unknown option \"--frobnicate\""},
      {{"--batch", "-x"}, "unknown option \"-x\""},
      {{"--help=yes"}, "unknown option \"--help=yes\""},
      {{"--greeks=no", "--batch"}, "unknown option \"--greeks=no\""},
      {{"--batch", "-d", "ab"}, R"(--delimiter: "ab" is not one character (\t for a tab))"},
      {{"--batch", "-d", "\""}, "--delimiter: a double quote or a line end cannot separate fields"},
      {{"--"}, "the dialogue takes no arguments"},
  };
  for (const auto& [arguments, fault] : kCases) {
    const ProgramRun rejected = run(arguments);
    EXPECT_EQ(rejected.status, 2) << fault;
    EXPECT_EQ(rejected.output, "");
    // The whole of standard error is compared, so a change to the usage text must be made here
    // too.
    EXPECT_EQ(rejected.errors,
              "usage: callvalue [-h | --help | -V | --version]\n"
              "       callvalue --batch [FILE] [-o FILE] [-j N] [-d C] [-q] [--greeks]\n"
              "callvalue: " +
                  std::string(fault) + " (see callvalue --help)\n");
  }
}

TEST_F(BatchProgram, ShortOptionsAndOptionValuesInEveryForm) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("callvalue_short_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string book = (folder / "book.csv").string();
  const std::string results = (folder / "results.csv").string();
  { std::ofstream(book) << kHeader << kRow << "\n"; }
  // The results on standard output, against which each form's output file is compared.
  const ProgramRun whole = run({"--batch", book});
  // Values apart from their option, joined by "=", and joined directly to a short one; the file
  // before, after or attached to --batch. "08" is read as the decimal 8, although it would not be
  // a valid octal number.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--batch", book, "-o", results, "-j", "2"},
           {"--batch=" + book, "--output=" + results, "--jobs=2"},
           {"-o" + results, "-j2", "--batch", book},
           {"-q", "--batch", "-o", results, "--", book},
           {"--jobs=08", "--batch", book, "-o", results},
       }) {
    // Otherwise a form that wrote nothing could pass on the file left by the form before it.
    std::filesystem::remove(results);
    const ProgramRun result = run(arguments);
    EXPECT_EQ(result.status, 0) << arguments.front() << ": " << result.errors;
    std::ifstream written(results);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(written)), {}), whole.output)
        << arguments.front();
  }
  // "-" as the output stands for standard output, not for a file of that name.
  const ProgramRun toStandardOutput = run({"--batch", book, "-o", "-"});
  EXPECT_EQ(toStandardOutput.output, whole.output);
  EXPECT_EQ(run({"-V"}).output, run({"--version"}).output);
  EXPECT_EQ(run({"-h"}).output, run({"--help"}).output);
  std::filesystem::remove_all(folder);
}

// The one delimiter between the input's fields and the results', in each
// form of the option; a tab written as \t.
TEST_F(BatchProgram, TheDelimiterSeparatesTheInputAndTheResults) {
  const std::string book = kHeader + kRow + "\n";
  const std::string withCommas = batch(book).output;
  // The last form gives "-" as the value of -d, which must be taken as the delimiter although it
  // begins like an option.
  const std::pair<std::vector<std::string>, char> kForms[] = {
      {{"-d", "\\t"}, '\t'}, {{"--delimiter=;"}, ';'}, {{"-d|"}, '|'}, {{"-d", "-"}, '-'}};
  for (const auto& [arguments, delimiter] : kForms) {
    std::string input = book;
    std::string expected = withCommas;
    // Replacing the commas gives a correct input and expected result because no cell here contains
    // a comma, and none contains one of the four new delimiters, which would need quotes.
    std::replace(input.begin(), input.end(), ',', delimiter);
    std::replace(expected.begin(), expected.end(), ',', delimiter);
    const ProgramRun result = batch(input, arguments);
    EXPECT_EQ(result.status, 0) << arguments.front() << ": " << result.errors;
    EXPECT_EQ(result.output, expected) << arguments.front();
  }
}

// A batch refused at its header, or before its first row, has not created
// the output file nor emptied the one there was.
TEST_F(BatchProgram, AnOutputFileIsTouchedOnlyOnceTheHeaderIsAccepted) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("callvalue_untouched_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string book = (folder / "book.csv").string();
  const std::string results = (folder / "results.csv").string();
  const std::string earlier = "the results of an earlier run\n";
  // Three points of refusal: no header at all, a header without sigma, and a good header whose
  // first row has a quote that is never closed. The last shows that an accepted header alone is
  // not enough to open the output.
  const std::pair<const char*, std::string> kRefused[] = {
      {"Empty", ""},
      {"MissingColumn", "id,iterations,stock_price,strike_price,days_to_maturity,one_plus_rate\n"},
      {"FirstRowUnreadable", kHeader + "\"r,2,100,100,365,1.05,.2\n"},
  };
  for (const auto& [name, input] : kRefused) {
    { std::ofstream(book) << input; }
    { std::ofstream(results) << earlier; }
    // Each input runs twice, once over a file that exists and once towards a name that does not,
    // because keeping the old file and creating no new one are separate promises.
    const std::string missing = (folder / "missing.csv").string();
    EXPECT_EQ(run({"--batch", book, "--output", results}).status, 2) << name;
    EXPECT_EQ(run({"--batch", book, "--output", missing}).status, 2) << name;
    std::ifstream kept(results);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), earlier) << name;
    EXPECT_FALSE(std::filesystem::exists(missing)) << name;
  }
  // A header alone is a batch of no rows: the file holds the results' header.
  { std::ofstream(book) << kHeader; }
  { std::ofstream(results) << earlier; }
  // Here the input ends without a fault, so the earlier contents are replaced although there is no
  // row to write.
  EXPECT_EQ(run({"--batch", book, "--output", results}).status, 0);
  std::ifstream headerOnly(results);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(headerOnly)), {}), kResultHeader);
  std::filesystem::remove_all(folder);
}

TEST_F(BatchProgram, AWriteThatFailsNamesTheFileAndTheReason) {
  // On Linux /dev/full can be opened for writing but fails each write as a full disk does, so the
  // fault comes after the opening has succeeded. The test depends on that device.
  const ProgramRun full = batch(kHeader + kRow + "\n", {"--output", "/dev/full"});
  EXPECT_EQ(full.status, 2);
  // The reason is the system's own text for the error.
  EXPECT_EQ(full.errors, "callvalue: cannot write /dev/full: No space left on device\n");
}

TEST_F(BatchProgram, HelpDocumentsTheBatch) {
  const ProgramRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  // Just the presence of each name is checked, so the help can be reworded freely as long as these
  // options and columns stay in it.
  for (const char* mentioned : {"--batch [FILE]", "--output FILE", "--jobs N", "--greeks",
                                "one_plus_rate", "bill_days", "dividend_days", "shown_value",
                                "failure", "market_price", "implied_sigma", "implied_failure"}) {
    EXPECT_NE(help.output.find(mentioned), std::string::npos) << mentioned;
  }
}

}  // namespace
}  // namespace batch
