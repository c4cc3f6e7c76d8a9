#include "batch/batch_run.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/csv_reader.hpp"
#include "batch/csv_writer.hpp"
#include "batch/option_row.hpp"
#include "batch/row_valuation.hpp"
#include "valuation/valuation.hpp"

namespace batch {
namespace {

// One row on its way through: read, valued (or found unreadable), written.
struct Row {
  std::size_t number = 0;  // 1 for the row after the header
  std::size_t bytes = 0;   // about what the row took of the input
  Record fields;           // the input's fields, as the output carries them
  std::optional<OptionRow> option;
  std::string problem;  // why the row cannot be valued
  RowResult result;
  bool done = false;  // guarded by the valuers' mutex once submitted
};

// Threads that value submitted rows, in any order.
class Valuers {
 public:
  explicit Valuers(int jobs) {
    for (int job = 0; job < jobs; ++job) {
      threads_.emplace_back([this] { work(); });
    }
  }
  ~Valuers() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    work_.notify_all();
  }
  Valuers(const Valuers&) = delete;
  Valuers& operator=(const Valuers&) = delete;

  void submit(Row& row) {
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back(&row);
    }
    work_.notify_one();
  }

  void awaitDone(const Row& row) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&row] { return row.done; });
  }

 private:
  void work() {
    for (;;) {
      Row* row = nullptr;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return closed_ || !queue_.empty(); });
        if (queue_.empty()) {
          return;
        }
        row = queue_.front();
        queue_.pop_front();
      }
      RowResult result = valueRow(*row->option);
      {
        const std::lock_guard lock(mutex_);
        row->result = std::move(result);
        row->done = true;
      }
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<Row*> queue_;
  bool closed_ = false;
  // Last, so that the threads are joined before the rest goes.
  std::vector<std::jthread> threads_;
};

// The progress line on a terminal's error stream, redrawn in place a few
// times a second and erased before any other message and at the end.
class Progress {
 public:
  Progress(std::ostream& errors, const BatchOptions& options)
      : errors_(errors), enabled_(options.progress), inputBytes_(options.inputBytes) {}
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress() { clear(); }

  void update(std::size_t rows, std::size_t bytes) {
    const Clock::time_point now = Clock::now();
    if (!enabled_ || now - lastDrawn_ < kInterval) {
      return;
    }
    lastDrawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::string line = "callvalue: " + std::to_string(rows) + " rows, " +
                       std::to_string(static_cast<long long>(static_cast<double>(rows) / seconds)) +
                       " rows/s";
    if (inputBytes_ && bytes > 0 && *inputBytes_ >= bytes) {
      const auto left = static_cast<long long>(static_cast<double>(*inputBytes_ - bytes) /
                                               (static_cast<double>(bytes) / seconds));
      line += ", " + std::to_string(left / 60) + ":" + (left % 60 < 10 ? "0" : "") +
              std::to_string(left % 60) + " left";
    }
    // Carriage return, the line, then erase to the end of the line (EL).
    errors_ << '\r' << line << "\x1b[K" << std::flush;
    shown_ = true;
  }

  void clear() {
    if (shown_) {
      errors_ << "\r\x1b[K" << std::flush;
      shown_ = false;
    }
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{250};

  std::ostream& errors_;
  bool enabled_;
  std::optional<std::uintmax_t> inputBytes_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDrawn_ = start_;
  bool shown_ = false;
};

const std::vector<std::string_view> kResultColumns = {
    kValue, kDelta, kShownValue, kShownDelta, kOnePlusRateUsed, kSigmaUsed, kFailure};

// A record's fields and separators, which is what it took of the input but
// for the quotes.
std::size_t recordBytes(const Record& record) {
  std::size_t bytes = 0;
  for (const std::string& field : record) {
    bytes += field.size() + 1;
  }
  return bytes;
}

std::unique_ptr<Row> readRow(std::size_t number, Record record, const OptionColumns& columns) {
  auto row = std::make_unique<Row>();
  row->number = number;
  row->bytes = recordBytes(record);
  RowReading reading = columns.read(record);
  row->option = std::move(reading.option);
  row->problem = std::move(reading.problem);
  row->fields = std::move(record);
  row->fields.resize(columns.width());
  for (std::string& field : row->fields) {
    field = repairUtf8(field);
  }
  return row;
}

Record resultRecord(Row& row) {
  const auto number = [](const std::optional<numeric::Real>& value) {
    return value ? shortestDecimal(*value) : std::string();
  };
  const RowResult& result = row.result;
  Record record = std::move(row.fields);
  record.push_back(number(result.value));
  record.push_back(number(result.delta));
  record.push_back(result.value ? shownNumber(valuation::kValuePicture, *result.value) : "");
  record.push_back(result.delta ? shownNumber(valuation::kDeltaPicture, *result.delta) : "");
  record.push_back(number(result.onePlusRate));
  record.push_back(number(result.sigma));
  record.push_back(row.problem.empty() ? result.failure : row.problem);
  return record;
}

std::string where(const ReadError& error) {
  return (error.record() == 0 ? std::string("the header row")
                              : "row " + std::to_string(error.record())) +
         ": " + error.what();
}

}  // namespace

int runBatch(std::istream& input, std::ostream& output, std::ostream& errors,
             const BatchOptions& options) {
  Progress progress(errors, options);
  const auto note = [&progress, &errors](const std::string& message) {
    progress.clear();
    errors << "callvalue: " << message << '\n';
  };

  CsvReader reader(input);
  std::optional<Record> header;
  std::optional<OptionColumns> columns;
  try {
    header = reader.next();
    if (!header) {
      note("the input is empty: no header row");
      return kExitUnreadable;
    }
    // A byte order mark, as some spreadsheets write, is not part of the name.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (!header->empty() && header->front().starts_with(kByteOrderMark)) {
      header->front().erase(0, kByteOrderMark.size());
    }
    columns.emplace(*header, kResultColumns);
  } catch (const ReadError& error) {
    note(where(error));
    return kExitUnreadable;
  } catch (const HeaderError& error) {
    note(error.what());
    return kExitUnreadable;
  }
  const std::string_view lineEnd = reader.crlfLines() ? "\r\n" : "\n";
  std::size_t bytesWritten = recordBytes(*header);
  header->insert(header->end(), kResultColumns.begin(), kResultColumns.end());
  writeRecord(output, *header, lineEnd);

  // A few rows per job in flight keeps every job busy while the oldest row,
  // the next to be written, is still being valued.
  const std::size_t inFlight = 4 * static_cast<std::size_t>(options.jobs);
  // The rows outlive the valuers, whose threads are joined first whichever
  // way this function is left.
  std::deque<std::unique_ptr<Row>> window;
  Valuers valuers(options.jobs);
  std::size_t rowsRead = 0;
  std::size_t rowsWritten = 0;
  bool anyFailed = false;
  bool moreRows = true;
  std::optional<std::string> readFailure;
  for (;;) {
    while (moreRows && window.size() < inFlight) {
      std::optional<Record> record;
      try {
        record = reader.next();
      } catch (const ReadError& error) {
        readFailure = where(error);
      }
      if (!record) {
        moreRows = false;
        break;
      }
      window.push_back(readRow(++rowsRead, std::move(*record), *columns));
      Row& row = *window.back();
      if (row.option) {
        valuers.submit(row);
      } else {
        row.done = true;
      }
    }
    if (window.empty()) {
      break;
    }
    Row& oldest = *window.front();
    valuers.awaitDone(oldest);
    if (!oldest.problem.empty()) {
      note("row " + std::to_string(oldest.number) + ": " + oldest.problem);
    }
    anyFailed = anyFailed || !oldest.problem.empty() || !oldest.result.failure.empty();
    bytesWritten += oldest.bytes;
    writeRecord(output, resultRecord(oldest), lineEnd);
    window.pop_front();
    progress.update(++rowsWritten, bytesWritten);
  }
  progress.clear();
  if (readFailure) {
    note(*readFailure);
    return kExitUnreadable;
  }
  output.flush();
  if (!output) {
    note("the results cannot be written");
    return kExitUnreadable;
  }
  return anyFailed ? kExitRowFailed : kExitAllValued;
}

}  // namespace batch
