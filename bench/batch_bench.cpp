// The batch beside its yardstick, so that one run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=10
// gives the ratios (bench/batch_ratios.sh works them out):
//
// - batchBook: `callvalue --batch BOOK -o /dev/null -q` in-process, through
//   the command's own entry, on a book of 10,000 rows of one option held in
//   a memory file: at 224 steps with one job, against 10,000 valuations of
//   the same option by the plain-float tree (plainFloatValuations, SSE2 and
//   AVX2) and by the engine alone (engineValuations); at 2 steps, where
//   what a row costs outside the tree shows, with one job and with the
//   default jobs; at 150 steps with the default jobs, the work they are for.
// - batchRowValuation: one row read from its cells and valued, as a job
//   does it, without the CSV and the threads.
//
// Every benchmark here is timed by the wall clock (UseRealTime): the batch
// does its work on threads of its own, and the yardsticks are timed alike so
// that the ratios compare like with like. Each reports us_per_row, the time
// per row (or per valuation).
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_command.hpp"
#include "batch/option_row.hpp"
#include "batch/row_valuation.hpp"
#include "numeric/real.hpp"
#include "plain_float_tree.hpp"
#include "program_state/program_state.hpp"
#include "valuation/valuation.hpp"

namespace {

constexpr int kBookRows = 10000;
constexpr int kDefaultJobs = 0;  // the jobs `callvalue --batch` runs by default

// A book of `rows` rows of the plain-float yardstick's option at `steps`
// steps, in a memory file that the batch opens by its name.
class BookFile {
 public:
  BookFile(int rows, int steps) : descriptor_(memfd_create("book.csv", MFD_CLOEXEC)) {
    if (descriptor_ < 0) {
      throw std::runtime_error("memfd_create failed");
    }
    std::string text =
        "id,iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma,"
        "dividend_yield,dividend_days\n";
    for (int row = 1; row <= rows; ++row) {
      text += std::to_string(row) + "," + std::to_string(steps) + ",100,100,365,1.05,.2,0,\n";
    }
    if (write(descriptor_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("cannot write the book");
    }
  }
  BookFile(const BookFile&) = delete;
  BookFile& operator=(const BookFile&) = delete;
  ~BookFile() { close(descriptor_); }

  [[nodiscard]] std::string name() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

 private:
  int descriptor_;
};

void perRow(benchmark::State& state, int rows) {
  state.counters["us_per_row"] = benchmark::Counter(
      static_cast<double>(rows) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// args: steps, jobs (0: the default).
void batchBook(benchmark::State& state) {
  const BookFile book(kBookRows, static_cast<int>(state.range(0)));
  batch::BatchCommand command;
  command.inputName = book.name();
  command.outputName = "/dev/null";
  command.jobs =
      state.range(1) == kDefaultJobs ? batch::coresAvailable() : static_cast<int>(state.range(1));
  command.quiet = true;
  for (auto _ : state) {
    if (batch::runBatchCommand(command) != 0) {
      state.SkipWithError("the batch failed");
      return;
    }
  }
  perRow(state, kBookRows);
}
BENCHMARK(batchBook)
    ->ArgNames({"steps", "jobs"})
    ->Args({plain_float::kSteps, 1})
    ->Args({2, 1})
    ->Args({2, kDefaultJobs})
    ->Args({150, kDefaultJobs})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const plain_float::Case kBookOption{plain_float::kSteps, 100.0F, 100.0F, false};

// arg: 1 for AVX2, 0 for the baseline (SSE2).
void plainFloatValuations(benchmark::State& state) {
  const bool avx2 = state.range(0) == 1;
  if (avx2 && !__builtin_cpu_supports("avx2")) {
    state.SkipWithError("no AVX2");
    return;
  }
  for (auto _ : state) {
    for (int row = 0; row < kBookRows; ++row) {
      benchmark::DoNotOptimize(avx2 ? plain_float::treeValueAvx2(kBookOption)
                                    : plain_float::treeValue(kBookOption));
    }
  }
  perRow(state, kBookRows);
}
BENCHMARK(plainFloatValuations)
    ->ArgName("avx2")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// arg: steps.
void engineValuations(benchmark::State& state) {
  using numeric::Real;
  program_state::ProgramState option;
  option.iterations = Real(static_cast<float>(state.range(0)));
  option.stockPrice = Real(kBookOption.stockPrice);
  option.strikePrice = Real(kBookOption.strike);
  option.daysToMaturity = Real(plain_float::kDaysToMaturity);
  option.onePlusRate = Real(plain_float::kOnePlusRate);
  option.sigma = Real(plain_float::kSigma);
  for (auto _ : state) {
    for (int row = 0; row < kBookRows; ++row) {
      valuation::valueOption(option);
      benchmark::DoNotOptimize(option.nodeValue.at(numeric::kOne));
    }
  }
  perRow(state, kBookRows);
}
BENCHMARK(engineValuations)
    ->ArgName("steps")
    ->Arg(plain_float::kSteps)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// arg: steps.
void batchRowValuation(benchmark::State& state) {
  const batch::Record header = {"iterations",       "stock_price",   "strike_price",
                                "days_to_maturity", "one_plus_rate", "sigma"};
  const batch::OptionColumns columns(header, {}, {});
  const batch::Record row = {std::to_string(state.range(0)), "100", "100", "365", "1.05", ".2"};
  for (auto _ : state) {
    const batch::RowReading reading = columns.read(row);
    benchmark::DoNotOptimize(batch::valueRow(*reading.option));
  }
  perRow(state, 1);
}
BENCHMARK(batchRowValuation)->ArgName("steps")->Arg(plain_float::kSteps)->Arg(2)->UseRealTime();

}  // namespace
