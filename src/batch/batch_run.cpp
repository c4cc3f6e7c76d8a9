#include "batch/batch_run.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/csv_reader.hpp"
#include "batch/csv_writer.hpp"
#include "batch/hand_back.hpp"
#include "batch/option_row.hpp"
#include "batch/ordered_pipeline.hpp"
#include "batch/progress.hpp"
#include "batch/result_row.hpp"
#include "batch/row_valuation.hpp"
#include "console/exit_status.hpp"

namespace batch {
namespace {

// One row on its way through: read, then valued (or found unreadable) and
// turned into its result row's text, then written.
struct Row {
  std::size_t line = 0;     // the input's line the row starts on
  std::size_t bytes = 0;    // what the row took of the input
  Record fields;            // the input's fields
  std::string beyondLimit;  // why the reader kept no fields
  // What the valuation gave, or why there is none, where the writing thread
  // writes the text: apart, as a Row's size is what its moves and hand-backs
  // cost, and kept with the row for those after it.
  std::unique_ptr<RowResult> valuation;
  std::string result;   // the result row as CSV, its line end included
  std::string problem;  // why the row cannot be valued, with its line
  bool failed = false;  // unreadable, or its valuation failed
};

// What a row may hold at once: rows in flight by their number for each job,
// and by their memory in all, so that a window of long records stays
// within bounds too (a single row heavier than that goes alone).
constexpr std::size_t kRowsInFlightPerJob = 256;
constexpr std::size_t kBytesInFlight = std::size_t{32} << 20;
// Rows written go back to the reading thread in bundles of this many, and
// only those whose result row's text is no longer than this.
constexpr std::size_t kRowsHandedBackAtOnce = 64;
constexpr std::size_t kLongestSpareResult = std::size_t{64} << 10;
// The longest a result written waits in the buffer while the jobs work.
constexpr std::chrono::milliseconds kMostUnflushed{100};

// The memory a row's fields take, their bookkeeping included.
std::size_t rowWeight(const Row& row) {
  std::size_t bytes = sizeof(Row);
  for (const std::string& field : row.fields) {
    bytes += sizeof(std::string) + field.capacity();
  }
  return bytes;
}

std::string where(const ReadError& error) {
  return "line " + std::to_string(error.line()) + ": " + error.what();
}

// The input's header and where the option's columns stand in it, or why the
// input cannot serve.
struct Header {
  Record names;
  std::size_t bytes = 0;
  std::optional<OptionColumns> columns;
  std::string problem;
};

Header readHeader(CsvReader& reader, char delimiter, bool greeks) {
  Header header;
  std::size_t line = 0;
  try {
    std::optional<InputRecord> record = reader.next();
    if (!record) {
      header.problem = "the input is empty: no header row";
      return header;
    }
    line = record->line;
    if (!record->beyondLimit.empty()) {
      header.problem = "line " + std::to_string(line) + ": the header is " + record->beyondLimit;
      return header;
    }
    header.names = std::move(record->fields);
    header.bytes = record->bytes;
    // The implied sigma's columns come with a market price's.
    header.columns.emplace(header.names, resultColumnNames({.greeks = greeks}),
                           resultColumnNames({.greeks = greeks, .impliedSigma = true}), delimiter);
  } catch (const ReadError& error) {
    header.problem = where(error);
  } catch (const HeaderError& error) {
    header.problem = "line " + std::to_string(line) + ": " + error.what();
  }
  return header;
}

// The rows after the header, one at a time, read as they are needed, in
// the rows written before them (spares) once there are such.
class RowSource {
 public:
  RowSource(CsvReader& reader, HandBack<Row>& spares) : reader_(reader), spares_(spares) {}

  // The next row; nothing at the end of the input or where it cannot be
  // read on (fault() then says why).
  std::optional<Row> next() {
    Row row = spares_.take().value_or(Row());
    reader_.reuse(std::move(row.fields));
    row.result.clear();
    row.problem.clear();
    std::optional<InputRecord> record;
    try {
      record = reader_.next();
    } catch (const ReadError& error) {
      fault_ = where(error);
    }
    if (!record) {
      return std::nullopt;
    }
    row.line = record->line;
    row.bytes = record->bytes;
    row.fields = std::move(record->fields);
    row.beyondLimit = std::move(record->beyondLimit);
    return row;
  }

  [[nodiscard]] const std::optional<std::string>& fault() const { return fault_; }

 private:
  CsvReader& reader_;
  HandBack<Row>& spares_;
  std::optional<std::string> fault_;
};

// Whether a row written is worth keeping for another: not one of a record
// so long that most rows would never need its memory.
bool worthKeeping(const Row& row) {
  return row.result.capacity() <= kLongestSpareResult;
}

// How the result rows are written.
struct ResultsFormat {
  std::vector<ResultColumn> columns;  // the columns the batch adds
  std::string_view lineEnd;
  char delimiter = ',';
};

// Reads a row's option and values it, or finds it unreadable.
RowResult value(Row& row, const OptionColumns& columns, bool greeks) {
  RowReading reading = row.beyondLimit.empty() ? columns.read(row.fields)
                                               : RowReading{std::nullopt, row.beyondLimit, false};
  RowResult result;
  if (reading.option) {
    result = valueRow(*reading.option, greeks);
  } else {
    row.problem = locatedProblem(row.line, reading);
    result.failure = std::move(reading.problem);
  }
  row.failed = !result.failure.empty();
  return result;
}

// The valued row's result row, as text.
void writeText(Row& row, const RowResult& result, const OptionColumns& columns,
               const ResultsFormat& format) {
  appendResultRow(row.result, row.fields, columns.width(), result, format.columns, format.lineEnd,
                  format.delimiter);
}

// What is done with a row on a job's thread and on the writing thread. With
// one job the writing thread, which waits for that job, writes the rows'
// text; with more the jobs do, so that the writing thread keeps up with them.
struct RowWork {
  const OptionColumns& columns;
  const ResultsFormat& format;
  bool greeks;
  bool jobsWriteText;

  void onJob(Row& row) const {
    RowResult result = value(row, columns, greeks);
    if (jobsWriteText) {
      writeText(row, result, columns, format);
    } else {
      if (!row.valuation) {
        row.valuation = std::make_unique<RowResult>();
      }
      *row.valuation = std::move(result);
    }
  }
  void beforeWriting(Row& row) const {
    if (!jobsWriteText) {
      writeText(row, *row.valuation, columns, format);
    }
  }
};

}  // namespace

int runBatch(std::istream& input, ResultsOutput& output, std::ostream& errors,
             const BatchOptions& options) {
  Progress progress(errors, options.progress && !options.quiet, options.inputBytes);
  const auto note = [&progress, &errors](const std::string& message) {
    progress.clear();
    errors << "callvalue: " << message << '\n';
  };

  // The input is read on a thread of its own: tied to the output, as
  // std::cin is to std::cout, it would flush the output from there.
  input.tie(nullptr);
  CsvReader reader(input, options.delimiter);
  Header header = readHeader(reader, options.delimiter, options.greeks);
  if (!header.columns) {
    note(header.problem);
    return console::kExitUnusable;
  }
  const std::string_view lineEnd = reader.crlfLines() ? "\r\n" : "\n";
  std::size_t bytesRead = header.bytes;
  const ResultsFormat format{
      resultColumns({.greeks = options.greeks, .impliedSigma = header.columns->hasMarketPrice()}),
      lineEnd, options.delimiter};
  for (const ResultColumn& column : format.columns) {
    header.names.emplace_back(column.name);
  }
  // Opened, and the header written, only with the first result or at the end
  // of the rows: an input that cannot be read on at its first row leaves a
  // file as it was.
  std::ostream* results = nullptr;
  const auto openResults = [&output, &results, &header, &reader, lineEnd, &options] {
    if (results == nullptr) {
      results = &output.open();
      // A spreadsheet takes the mark as the sign of UTF-8, for the results too.
      if (reader.byteOrderMark()) {
        *results << kByteOrderMark;
      }
      writeRecord(*results, header.names, lineEnd, options.delimiter);
    }
    return results;
  };

  // All the work but the CSV itself, which is a small part, is done on the
  // jobs' threads, but for one job the result rows' text (RowWork). Many
  // rows per job in flight keep every job busy while the oldest row, the
  // next to be written, is still being valued, also by a job the machine
  // has set aside for a while.
  HandBack<Row> spares(kRowsHandedBackAtOnce);
  RowSource rows(reader, spares);
  std::size_t valued = 0;
  std::size_t failed = 0;
  try {
    const RowWork work{.columns = *header.columns,
                       .format = format,
                       .greeks = options.greeks,
                       .jobsWriteText = options.jobs > 1};
    OrderedPipeline<Row> pipeline(
        [&rows] { return rows.next(); }, [&work](Row& row) { work.onJob(row); }, options.jobs,
        kRowsInFlightPerJob * static_cast<std::size_t>(options.jobs), rowWeight, kBytesInFlight);
    auto lastFlush = std::chrono::steady_clock::now();
    for (;;) {
      // What is written goes out before a wait for the input, so that a
      // program on the other end of a pipe has each result as soon as it is
      // valued, and before a long wait for the jobs; not at every wait, which
      // with rows of a few microseconds would be a write for each.
      if (results != nullptr && !pipeline.nextIsReady() &&
          (pipeline.waitsForTheSource() ||
           std::chrono::steady_clock::now() - lastFlush > kMostUnflushed)) {
        results->flush();
        lastFlush = std::chrono::steady_clock::now();
      }
      std::optional<Row> row = pipeline.next();
      if (!row) {
        break;
      }
      work.beforeWriting(*row);
      if (!row->problem.empty() && !options.quiet) {
        note(row->problem);
      }
      (row->failed ? failed : valued) += 1;
      bytesRead += row->bytes;
      openResults()->write(row->result.data(), static_cast<std::streamsize>(row->result.size()));
      if (worthKeeping(*row)) {
        spares.give(std::move(*row));
      }
      // Once the results cannot be written (a full disk, a reader gone that
      // SIGPIPE does not end us for), valuing the rest is wasted.
      if (!*results) {
        break;
      }
      progress.update(valued + failed, bytesRead);
    }
    if (!rows.fault()) {
      openResults();
    }
  } catch (const OutputUnusable& unusable) {
    note(unusable.what());
    return console::kExitUnusable;
  }
  if (results != nullptr && *results) {
    results->flush();
  }
  if (results != nullptr && !*results) {
    note(output.failure());
    return console::kExitUnusable;
  }
  progress.finish(valued, failed);
  if (rows.fault()) {
    note(*rows.fault());
    return console::kExitUnusable;
  }
  return failed > 0 ? console::kExitFailure : console::kExitSuccess;
}

int runBatch(std::istream& input, std::ostream& output, std::ostream& errors,
             const BatchOptions& options) {
  StreamOutput stream(output);
  return runBatch(input, stream, errors, options);
}

}  // namespace batch
