// callvalue: values an American call option on a binomial tree, through a
// dialogue on the terminal or, when piped, on standard input and output; or
// a CSV file of options at once (--batch).
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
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
#include "terminal/fd_output.hpp"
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
    "standard input and the dialogue is written as plain text. On a terminal\n"
    "whose TERM is unset, empty or dumb, the dialogue is written as plain\n"
    "lines and the terminal keeps its own line editing.\n"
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
int runDialogueToItsEnd(terminal::Session& session, console::BreakFlag& breakFlag) {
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

// The dialogue; an output that fails ends it at once, as a failure.
int runSession(terminal::Session& session, console::BreakFlag& breakFlag) {
  try {
    return runDialogueToItsEnd(session, breakFlag);
  } catch (const terminal::OutputFailure& failure) {
    std::cerr << "callvalue: " << failure.what() << '\n';
    return console::kExitFailure;
  }
}

// The cores this process may run on.
int coresAvailable() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof(cores), &cores) == 0) {
    return std::max(1, CPU_COUNT(&cores));
  }
  return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

// Whether two files are one regular file, so that writing the one would
// destroy the other while it is read, or feed it without end (">>").
bool sameRegularFile(const struct stat& one, const struct stat& other) {
  return S_ISREG(one.st_mode) && S_ISREG(other.st_mode) && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

// What the command line asks for.
struct Request {
  bool help = false;
  bool version = false;
  bool batch = false;
  std::string batchInput = "-";
  std::optional<std::string> outputName;
  int jobs = 1;
};

// The command line read by CLI11; nothing, after the usage and the fault on
// standard error, for a bad one.
std::optional<Request> readCommandLine(int argc, char** argv) {
  Request request;
  request.jobs = coresAvailable();
  CLI::App app;
  // The usage text above is the help; CLI11's own would differ from it.
  app.set_help_flag();
  CLI::Option* helpFlag = app.add_flag("--help", request.help);
  CLI::Option* versionFlag = app.add_flag("--version", request.version);
  CLI::Option* batchOption = app.add_option("--batch", request.batchInput)->expected(0, 1);
  app.add_option("--output", request.outputName)->needs(batchOption);
  app.add_option("--jobs", request.jobs)->check(CLI::Range(1, 4096))->needs(batchOption);
  helpFlag->excludes(versionFlag)->excludes(batchOption);
  versionFlag->excludes(batchOption);
  for (CLI::Option* option : app.get_options()) {
    option->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    std::cerr << kSynopsis << "callvalue: " << error.what() << " (see callvalue --help)\n";
    return std::nullopt;
  }
  request.batch = batchOption->count() > 0;
  // Only a bare "--" is left to come this far; the dialogue takes no arguments.
  if (argc > 1 && !request.help && !request.version && !request.batch) {
    std::cerr << kSynopsis << "callvalue: the dialogue takes no arguments (see callvalue --help)\n";
    return std::nullopt;
  }
  return request;
}

int runBatchCommand(const Request& request) {
  std::ios::sync_with_stdio(false);
  batch::BatchOptions options;
  options.jobs = request.jobs;
  const bool resultsToStandardOutput = !request.outputName || *request.outputName == "-";
  // A closed standard output would be the descriptor the input file opens
  // as, and the results would be written over it.
  if (resultsToStandardOutput && fcntl(STDOUT_FILENO, F_GETFD) == -1) {
    std::cerr << "callvalue: the standard output is closed\n";
    return batch::kExitUnreadable;
  }
  // Progress only on a terminal, and not on the one the results scroll on.
  const bool resultsOnTerminal = resultsToStandardOutput && isatty(STDOUT_FILENO) == 1;
  options.progress = isatty(STDERR_FILENO) == 1 && !resultsOnTerminal;
  const std::string& inputName = request.batchInput;
  std::ifstream file;
  std::istream* input = &std::cin;
  if (!inputName.empty() && inputName != "-") {
    file.open(inputName, std::ios::binary);
    if (!file) {
      std::cerr << "callvalue: cannot read " << inputName << ": " << std::strerror(errno) << '\n';
      return batch::kExitUnreadable;
    }
    input = &file;
  }
  struct stat inputStatus {};
  const bool inputKnown = input == &file ? stat(inputName.c_str(), &inputStatus) == 0
                                         : fstat(STDIN_FILENO, &inputStatus) == 0;
  // The size of a regular file, for the time left.
  if (inputKnown && S_ISREG(inputStatus.st_mode)) {
    options.inputBytes = static_cast<std::uintmax_t>(inputStatus.st_size);
  }
  std::ofstream results;
  std::ostream* output = &std::cout;
  if (request.outputName && *request.outputName != "-") {
    const std::string& outputName = *request.outputName;
    struct stat outputStatus {};
    if (inputKnown && stat(outputName.c_str(), &outputStatus) == 0 &&
        sameRegularFile(inputStatus, outputStatus)) {
      std::cerr << "callvalue: the output " << outputName << " would overwrite the input\n";
      return batch::kExitUnreadable;
    }
    results.open(outputName, std::ios::binary | std::ios::trunc);
    if (!results) {
      std::cerr << "callvalue: cannot write " << outputName << ": " << std::strerror(errno) << '\n';
      return batch::kExitUnreadable;
    }
    output = &results;
  } else if (struct stat outputStatus{}; inputKnown && fstat(STDOUT_FILENO, &outputStatus) == 0 &&
                                         sameRegularFile(inputStatus, outputStatus)) {
    std::cerr << "callvalue: the standard output is the input file\n";
    return batch::kExitUnreadable;
  }
  return batch::runBatch(*input, *output, std::cerr, options);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::optional<Request> request = readCommandLine(argc, argv);
    if (!request) {
      return kExitUsage;
    }
    if (request->help) {
      std::cout << kSynopsis << kDescription;
      return 0;
    }
    if (request->version) {
      std::cout << "callvalue " CALLVALUE_VERSION "\n";
      return 0;
    }
    if (request->batch) {
      return runBatchCommand(*request);
    }
    console::BreakFlag breakFlag;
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
