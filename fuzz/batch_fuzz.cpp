// An arbitrary byte string as a batch file: the batch ends with one of its
// three statuses, and what it writes is CSV whose every record is as wide
// as its header, which ends with the result columns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "batch/batch_run.hpp"
#include "batch/csv_reader.hpp"
#include "batch/result_row.hpp"
#include "console/exit_status.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream output;
  std::ostringstream errors;
  batch::BatchOptions options;
  options.jobs = 2;
  const int status = batch::runBatch(input, output, errors, options);
  if (status != console::kExitSuccess && status != console::kExitFailure &&
      status != console::kExitUnusable) {
    std::abort();
  }
  if (status == console::kExitSuccess && !errors.str().empty()) {
    std::abort();  // a message means a row was not valued
  }
  std::istringstream written(output.str());
  batch::CsvReader reader(written);
  std::optional<batch::InputRecord> header;
  try {
    header = reader.next();
    if (!header) {
      return 0;
    }
    // The last result column: failure, or implied_failure after a
    // market_price column.
    if (header->fields.back() != batch::resultColumns({}).back().name &&
        header->fields.back() != batch::resultColumns({.impliedSigma = true}).back().name) {
      std::abort();
    }
    while (const std::optional<batch::InputRecord> record = reader.next()) {
      if (record->fields.size() != header->fields.size()) {
        std::abort();
      }
    }
  } catch (const batch::ReadError&) {
    std::abort();  // the batch wrote CSV that does not read back
  }
  return 0;
}
