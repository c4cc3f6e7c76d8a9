// One batch row's valuation alone, at the largest tree (224 steps), read from
// its cells as the batch reads them: the rate that `callvalue --batch
// --jobs 1` is measured against by bench/batch_throughput.sh, on a book of
// this same row.
#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "batch/option_row.hpp"
#include "batch/row_valuation.hpp"

namespace {

void batchRowValuation224(benchmark::State& state) {
  const batch::Record header = {"iterations",       "stock_price",   "strike_price",
                                "days_to_maturity", "one_plus_rate", "sigma"};
  const batch::OptionColumns columns(header, {}, {});
  const batch::Record row = {"224", "100", "100", "365", "1.05", ".2"};
  for (auto _ : state) {
    const batch::RowReading reading = columns.read(row);
    benchmark::DoNotOptimize(batch::valueRow(*reading.option));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(batchRowValuation224);

}  // namespace
