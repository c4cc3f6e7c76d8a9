// callvalue: values an American call option on a binomial tree, through a
// dialogue on the terminal or, when piped, on standard input and output; or
// a CSV file of options at once (--batch).
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "batch/batch_run.hpp"
#include "console/break_flag.hpp"
#include "console/console.hpp"
#include "console/run_end.hpp"
#include "numeric/failure.hpp"
#include "program_state/program_state.hpp"
#include "terminal/session.hpp"
#include "valuation/valuation.hpp"

namespace {

constexpr int kExitUsage = 2;
// An error in the program itself rather than in the run (sysexits' EX_SOFTWARE).
constexpr int kExitInternal = 70;

constexpr std::string_view kSynopsis =
    "usage: callvalue [--help | --version]\n"
    "       callvalue --batch [FILE] [--output FILE] [--jobs N]\n";
constexpr std::string_view kDescription =
    "Values an American call option on a stock that may pay dividends.\n"
    "Answer each question behind the prompt \"? \". When standard input or\n"
    "output is not a terminal, the answers are read one per line from\n"
    "standard input and the dialogue is written as plain text.\n"
    "\n"
    "  --batch [FILE]   value every option of a CSV file (standard input when\n"
    "                   FILE is - or not given) and write one CSV row of\n"
    "                   results per option to standard output\n"
    "  --output FILE    write the results to FILE instead\n"
    "  --jobs N         value N rows at once (default: the cores available)\n"
    "  --help           show this text\n"
    "  --version        show the program's version\n"
    "\n"
    "The batch file has a header row naming its columns, in any order:\n"
    "iterations, stock_price, strike_price, days_to_maturity; one_plus_rate,\n"
    "or the bill's quotes bill_days, bill_bid_discount, bill_asked_discount;\n"
    "sigma; dividend_yield and dividend_days (payment dates in days from now,\n"
    "separated by blanks), both optional. Other columns are carried through.\n"
    "Each number is read as the dialogue reads an answer. The results add\n"
    "value, delta, shown_value, shown_delta (as the dialogue shows them),\n"
    "one_plus_rate_used, sigma_used and failure (the dialogue's report).\n"
    "Exit status of a batch: 0 when every row was valued, 1 when a row failed\n"
    "or could not be read, 2 when the command line or the file is unusable.\n";

// The dialogue from the banner to the end of the run; returns the exit status.
int runSession(terminal::Session& session, console::BreakFlag& breakFlag) {
  console::Console console(session.display(), session.keys(), breakFlag, session.lineWidth(),
                           session.scrollHeight());
  program_state::ProgramState state;
  try {
    valuation::runDialogue(state, console);
  } catch (const numeric::RunFailure& failure) {
    return console::reportFailure(console, failure);
  } catch (const console::RunStop& stop) {
    if (stop.reason == console::RunStop::Reason::Break) {
      return console::endRun(console, console::kExitNormal);
    }
    std::cerr << "callvalue: end of input at a prompt\n";
    return console::endRun(console, console::kExitFailure);
  }
  return console::endRun(console, console::kExitNormal);
}

// The cores this process may run on.
int coresAvailable() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof(cores), &cores) == 0) {
    return std::max(1, CPU_COUNT(&cores));
  }
  return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

// The size of a regular file behind a descriptor, for the time left.
std::optional<std::uintmax_t> regularFileSize(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    return static_cast<std::uintmax_t>(status.st_size);
  }
  return std::nullopt;
}

int runBatchCommand(const std::string& inputName, const std::optional<std::string>& outputName,
                    int jobs) {
  std::ios::sync_with_stdio(false);
  batch::BatchOptions options;
  options.jobs = jobs;
  options.progress = isatty(STDERR_FILENO) == 1;
  std::ifstream file;
  std::istream* input = &std::cin;
  if (inputName.empty() || inputName == "-") {
    options.inputBytes = regularFileSize(STDIN_FILENO);
  } else {
    file.open(inputName, std::ios::binary);
    if (!file) {
      std::cerr << "callvalue: cannot read " << inputName << ": " << std::strerror(errno) << '\n';
      return batch::kExitUnreadable;
    }
    std::error_code error;
    if (const std::uintmax_t size = std::filesystem::file_size(inputName, error); !error) {
      options.inputBytes = size;
    }
    input = &file;
  }
  std::ofstream results;
  std::ostream* output = &std::cout;
  if (outputName && *outputName != "-") {
    std::error_code error;
    if (input == &file && std::filesystem::equivalent(inputName, *outputName, error)) {
      std::cerr << "callvalue: the output " << *outputName << " would overwrite the input\n";
      return batch::kExitUnreadable;
    }
    results.open(*outputName, std::ios::binary | std::ios::trunc);
    if (!results) {
      std::cerr << "callvalue: cannot write " << *outputName << ": " << std::strerror(errno)
                << '\n';
      return batch::kExitUnreadable;
    }
    output = &results;
  }
  return batch::runBatch(*input, *output, std::cerr, options);
}

int run(int argc, char** argv) {
  CLI::App app;
  // The usage text below is the help; CLI11's own would differ from it.
  app.set_help_flag();
  bool help = false;
  bool version = false;
  std::string batchInput = "-";
  std::optional<std::string> outputName;
  int jobs = coresAvailable();
  CLI::Option* helpFlag = app.add_flag("--help", help);
  CLI::Option* versionFlag = app.add_flag("--version", version);
  CLI::Option* batchOption = app.add_option("--batch", batchInput)->expected(0, 1);
  app.add_option("--output", outputName)->needs(batchOption);
  app.add_option("--jobs", jobs)->check(CLI::Range(1, 4096))->needs(batchOption);
  helpFlag->excludes(versionFlag)->excludes(batchOption);
  versionFlag->excludes(batchOption);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    std::cerr << kSynopsis << "callvalue: " << error.what() << " (see callvalue --help)\n";
    return kExitUsage;
  }
  if (help) {
    std::cout << kSynopsis << kDescription;
    return 0;
  }
  if (version) {
    std::cout << "callvalue " CALLVALUE_VERSION "\n";
    return 0;
  }

  try {
    if (batchOption->count() > 0) {
      return runBatchCommand(batchInput, outputName, jobs);
    }
  } catch (const std::exception& error) {
    std::cerr << "callvalue: " << error.what() << '\n';
    return kExitInternal;
  }

  console::BreakFlag breakFlag;
  try {
    // The session outlives the console, so the terminal is put back only
    // after the console has closed, and also when anything else escapes.
    const auto session = terminal::Session::open(breakFlag);
    return runSession(*session, breakFlag);
  } catch (const std::exception& error) {
    std::cerr << "callvalue: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "callvalue: unexpected failure\n";
  }
  return kExitInternal;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing escapes: what the command-line library or the standard library
  // throws outside run's own handlers is an error of the program itself.
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "callvalue: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "callvalue: unexpected failure\n";
  }
  return kExitInternal;
}
