#include "batch/batch_run.hpp"

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/csv_reader.hpp"
#include "batch/csv_writer.hpp"
#include "batch/option_row.hpp"
#include "batch/row_valuation.hpp"
#include "valuation/valuation.hpp"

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
  bool done = false;       // guarded by the pipeline's mutex
};

// Carriage return, then erase to the end of the line (EL): the progress line
// gone, the cursor where it started.
constexpr std::string_view kEraseProgress = "\r\x1b[K";

// Whether the progress line is on the terminal, for a signal that ends the
// batch to erase it on its way: the shell's prompt then starts on a clean line.
std::atomic<bool> progressShown{false};

void eraseProgressAndEnd(int signal) {
  if (progressShown.load()) {
    [[maybe_unused]] const ssize_t written =
        write(STDERR_FILENO, kEraseProgress.data(), kEraseProgress.size());
  }
  // The signal's own end, so that the caller sees the batch ended by it.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The signals that end a batch (a user's Ctrl+C, a hangup, kill, a reader of
// the results gone), while the progress line is shown; those ignored
// (nohup, a background job) stay ignored.
class ErasedOnSignal {
 public:
  ErasedOnSignal() {
    struct sigaction erase {};
    erase.sa_handler = eraseProgressAndEnd;
    sigemptyset(&erase.sa_mask);
    for (std::size_t at = 0; at < kSignals.size(); ++at) {
      sigaction(kSignals.at(at), nullptr, &previous_.at(at));
      if (previous_.at(at).sa_handler != SIG_IGN) {
        sigaction(kSignals.at(at), &erase, nullptr);
      }
    }
  }
  ~ErasedOnSignal() {
    for (std::size_t at = 0; at < kSignals.size(); ++at) {
      sigaction(kSignals.at(at), &previous_.at(at), nullptr);
    }
  }
  ErasedOnSignal(const ErasedOnSignal&) = delete;
  ErasedOnSignal& operator=(const ErasedOnSignal&) = delete;

 private:
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  std::array<struct sigaction, kSignals.size()> previous_{};
};

// The progress line on a terminal's error stream, redrawn in place a few
// times a second and erased before any other message, at the end, and when
// a signal ends the batch.
class Progress {
 public:
  Progress(std::ostream& errors, const BatchOptions& options)
      : errors_(errors), enabled_(options.progress), inputBytes_(options.inputBytes) {
    if (enabled_) {
      erasedOnSignal_.emplace();
    }
  }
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
    // Written over the old line, then what is left of that erased (the
    // erase without its carriage return).
    errors_ << '\r' << line << kEraseProgress.substr(1) << std::flush;
    shown_ = true;
    progressShown = true;
  }

  void clear() {
    if (shown_) {
      progressShown = false;
      errors_ << kEraseProgress << std::flush;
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
  std::optional<ErasedOnSignal> erasedOnSignal_;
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
    header.columns.emplace(header.names, kResultColumns);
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
  std::unique_ptr<Row> next() {
    std::optional<Record> record;
    try {
      record = reader_.next();
    } catch (const ReadError& error) {
      fault_ = where(error);
    }
    if (!record) {
      return nullptr;
    }
    auto row = std::make_unique<Row>();
    row->number = ++rowsRead_;
    row->bytes = recordBytes(*record);
    row->fields = std::move(*record);
    return row;
  }

  [[nodiscard]] const std::optional<std::string>& fault() const { return fault_; }

 private:
  CsvReader& reader_;
  std::size_t rowsRead_ = 0;
  std::optional<std::string> fault_;
};

// Reads a row's option, values it, and turns the row into its result row:
// the input's fields as wide as the header (ill-formed UTF-8 replaced), then
// the results.
void processRow(Row& row, const OptionColumns& columns) {
  RowReading reading = columns.read(row.fields);
  row.problem = std::move(reading.problem);
  const RowResult result = reading.option ? valueRow(*reading.option) : RowResult{};
  row.failed = !row.problem.empty() || !result.failure.empty();
  const auto number = [](const std::optional<numeric::Real>& value) {
    return value ? shortestDecimal(*value) : std::string();
  };
  Record& record = row.fields;
  record.resize(columns.width());
  for (std::string& field : record) {
    field = repairUtf8(field);
  }
  record.push_back(number(result.value));
  record.push_back(number(result.delta));
  record.push_back(result.value ? shownNumber(valuation::kValuePicture, *result.value) : "");
  record.push_back(result.delta ? shownNumber(valuation::kDeltaPicture, *result.delta) : "");
  record.push_back(number(result.onePlusRate));
  record.push_back(number(result.sigma));
  record.push_back(row.problem.empty() ? result.failure : row.problem);
}

// The rows from the input to the output: a thread splits the input into
// rows, `jobs` threads read their options, value them and format their
// results in any order (all the work but the CSV itself, which is a small
// part), and the caller takes them in the input's order. At most `inFlight`
// rows are held at once, so however long the input, memory stays bounded;
// and reading goes on while the oldest row is valued, so a row read from a
// pipe comes out as soon as it is valued.
class Pipeline {
 public:
  Pipeline(RowSource& rows, const OptionColumns& columns, int jobs, std::size_t inFlight)
      : rows_(rows), columns_(columns), inFlight_(inFlight) {
    for (int job = 0; job < jobs; ++job) {
      threads_.emplace_back([this] { value(); });
    }
    threads_.emplace_back([this] { read(); });
  }
  ~Pipeline() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    room_.notify_all();
    work_.notify_all();
  }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Whether next() would return at once.
  bool nextIsReady() {
    const std::lock_guard lock(mutex_);
    return isReady();
  }

  // The next row in the input's order, valued or found unreadable; nothing
  // once the input has ended (or could not be read on) and every row is out.
  std::unique_ptr<Row> next() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return isReady(); });
    if (window_.empty()) {
      return nullptr;
    }
    std::unique_ptr<Row> row = std::move(window_.front());
    window_.pop_front();
    lock.unlock();
    room_.notify_one();
    return row;
  }

 private:
  [[nodiscard]] bool isReady() const {
    return window_.empty() ? inputEnded_ : window_.front()->done;
  }

  void read() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return closed_ || window_.size() < inFlight_; });
        if (closed_) {
          return;
        }
      }
      std::unique_ptr<Row> row = rows_.next();
      const bool ended = row == nullptr;
      {
        const std::lock_guard lock(mutex_);
        if (ended) {
          inputEnded_ = true;
        } else {
          unvalued_.push_back(row.get());
          window_.push_back(std::move(row));
        }
      }
      if (ended) {
        ready_.notify_one();
        return;
      }
      work_.notify_one();
    }
  }

  void value() {
    for (;;) {
      Row* row = nullptr;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return closed_ || !unvalued_.empty(); });
        if (unvalued_.empty()) {
          return;
        }
        row = unvalued_.front();
        unvalued_.pop_front();
      }
      processRow(*row, columns_);
      {
        const std::lock_guard lock(mutex_);
        row->done = true;
      }
      ready_.notify_one();
    }
  }

  RowSource& rows_;  // used by the reading thread alone
  const OptionColumns& columns_;
  const std::size_t inFlight_;
  std::mutex mutex_;
  // One waiter each: the reader for room in the window, the valuers for
  // rows to value, the caller for the oldest row's end.
  std::condition_variable room_;
  std::condition_variable work_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<Row>> window_;  // read, in the input's order
  std::deque<Row*> unvalued_;                // of those, the rows still to process
  bool inputEnded_ = false;
  bool closed_ = false;
  // Last, so that the threads are joined before the rest goes.
  std::vector<std::jthread> threads_;
};

}  // namespace

int runBatch(std::istream& input, std::ostream& output, std::ostream& errors,
             const BatchOptions& options) {
  Progress progress(errors, options);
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
    return kExitUnreadable;
  }
  const std::string_view lineEnd = reader.crlfLines() ? "\r\n" : "\n";
  std::size_t bytesWritten = recordBytes(header.names);
  header.names.insert(header.names.end(), kResultColumns.begin(), kResultColumns.end());
  writeRecord(output, header.names, lineEnd);

  // A few rows per job in flight keeps every job busy while the oldest row,
  // the next to be written, is still being valued.
  RowSource rows(reader);
  bool anyFailed = false;
  {
    Pipeline pipeline(rows, *header.columns, options.jobs,
                      4 * static_cast<std::size_t>(options.jobs));
    std::size_t rowsWritten = 0;
    for (;;) {
      // What is written goes out before any wait, so that a program on the
      // other end of a pipe has each result as soon as it is valued.
      if (!pipeline.nextIsReady()) {
        output.flush();
      }
      const std::unique_ptr<Row> row = pipeline.next();
      if (!row) {
        break;
      }
      if (!row->problem.empty()) {
        note("row " + std::to_string(row->number) + ": " + row->problem);
      }
      anyFailed = anyFailed || row->failed;
      bytesWritten += row->bytes;
      writeRecord(output, row->fields, lineEnd);
      // Once the results cannot be written (a full disk, a reader gone that
      // SIGPIPE does not end us for), valuing the rest is wasted.
      if (!output) {
        break;
      }
      progress.update(++rowsWritten, bytesWritten);
    }
  }
  progress.clear();
  if (rows.fault()) {
    note(*rows.fault());
    return kExitUnreadable;
  }
  if (output) {
    output.flush();
  }
  if (!output) {
    note("the results cannot be written");
    return kExitUnreadable;
  }
  return anyFailed ? kExitRowFailed : kExitAllValued;
}

}  // namespace batch
