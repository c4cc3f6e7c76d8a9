#include "batch/batch_run.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "batch/csv_reader.hpp"
#include "batch/csv_writer.hpp"
#include "batch/option_row.hpp"
#include "batch/ordered_pipeline.hpp"
#include "batch/progress.hpp"
#include "batch/result_row.hpp"
#include "batch/row_valuation.hpp"
#include "console/exit_status.hpp"

namespace batch {
namespace {

// One row on its way through: read, then valued (or found unreadable) and
// turned into its result row, then written.
struct Row {
  std::size_t number = 0;  // 1 for the row after the header
  std::size_t bytes = 0;   // about what the row took of the input
  Record fields;           // the input's fields, then the result row
  std::string problem;     // why the row cannot be valued
  bool failed = false;     // unreadable, or its valuation failed
};

// What a row may hold at once: rows in flight by their number for each job,
// and by their memory in all, so that a window of long records stays
// within bounds too (a single row heavier than that goes alone).
constexpr std::size_t kRowsInFlightPerJob = 64;
constexpr std::size_t kBytesInFlight = std::size_t{32} << 20;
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

// A record's fields and separators, which is what it took of the input but
// for the quotes.
std::size_t recordBytes(const Record& record) {
  std::size_t bytes = 0;
  for (const std::string& field : record) {
    bytes += field.size() + 1;
  }
  return bytes;
}

std::string where(const ReadError& error) {
  return (error.record() == 0 ? std::string("the header row")
                              : "row " + std::to_string(error.record())) +
         ": " + error.what();
}

// The input's header and where the option's columns stand in it, or why the
// input cannot serve.
struct Header {
  Record names;
  std::optional<OptionColumns> columns;
  std::string problem;
};

Header readHeader(CsvReader& reader) {
  Header header;
  try {
    std::optional<Record> names = reader.next();
    if (!names) {
      header.problem = "the input is empty: no header row";
      return header;
    }
    header.names = std::move(*names);
    header.columns.emplace(header.names, resultColumnNames());
  } catch (const ReadError& error) {
    header.problem = where(error);
  } catch (const HeaderError& error) {
    header.problem = error.what();
  }
  return header;
}

// The rows after the header, one at a time, read as they are needed.
class RowSource {
 public:
  explicit RowSource(CsvReader& reader) : reader_(reader) {}

  // The next row; nothing at the end of the input or where it cannot be
  // read on (fault() then says why).
  std::optional<Row> next() {
    std::optional<Record> record;
    try {
      record = reader_.next();
    } catch (const ReadError& error) {
      fault_ = where(error);
    }
    if (!record) {
      return std::nullopt;
    }
    Row row;
    row.number = ++rowsRead_;
    row.bytes = recordBytes(*record);
    row.fields = std::move(*record);
    return row;
  }

  [[nodiscard]] const std::optional<std::string>& fault() const { return fault_; }

 private:
  CsvReader& reader_;
  std::size_t rowsRead_ = 0;
  std::optional<std::string> fault_;
};

// Reads a row's option, values it, and turns the row into its result row.
void valueAndFormat(Row& row, const OptionColumns& columns) {
  RowReading reading = columns.read(row.fields);
  row.problem = std::move(reading.problem);
  RowResult result;
  if (reading.option) {
    result = valueRow(*reading.option);
  } else {
    result.failure = row.problem;
  }
  row.failed = !result.failure.empty();
  makeResultRow(row.fields, columns.width(), result);
}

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
  CsvReader reader(input);
  Header header = readHeader(reader);
  if (!header.columns) {
    note(header.problem);
    return console::kExitUnusable;
  }
  const std::string_view lineEnd = reader.crlfLines() ? "\r\n" : "\n";
  std::size_t bytesRead = recordBytes(header.names);
  for (const std::string_view name : resultColumnNames()) {
    header.names.emplace_back(name);
  }
  // Opened, and the header written, only with the first result or at the end
  // of the rows: an input that cannot be read on at its first row leaves a
  // file as it was.
  std::ostream* results = nullptr;
  const auto openResults = [&output, &results, &header, lineEnd] {
    if (results == nullptr) {
      results = &output.open();
      writeRecord(*results, header.names, lineEnd);
    }
    return results;
  };

  // All the work but the CSV itself, which is a small part, is done on the
  // jobs' threads. Many rows per job in flight keep every job busy while the
  // oldest row, the next to be written, is still being valued, also by a job
  // the machine has set aside for a while.
  RowSource rows(reader);
  std::size_t valued = 0;
  std::size_t failed = 0;
  try {
    const OptionColumns& columns = *header.columns;
    OrderedPipeline<Row> pipeline(
        [&rows] { return rows.next(); }, [&columns](Row& row) { valueAndFormat(row, columns); },
        options.jobs, kRowsInFlightPerJob * static_cast<std::size_t>(options.jobs), rowWeight,
        kBytesInFlight);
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
      const std::optional<Row> row = pipeline.next();
      if (!row) {
        break;
      }
      if (!row->problem.empty() && !options.quiet) {
        note("row " + std::to_string(row->number) + ": " + row->problem);
      }
      (row->failed ? failed : valued) += 1;
      bytesRead += row->bytes;
      writeRecord(*openResults(), row->fields, lineEnd);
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
