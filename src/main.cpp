// callvalue: values an American call option on a binomial tree, through a
// dialogue on the terminal or, when piped, on standard input and output; or
// a CSV file of options at once (--batch).
#include <exception>
#include <iostream>
#include <string_view>
#include <variant>

#include "batch/batch_command.hpp"
#include "command_line.hpp"
#include "console/break_flag.hpp"
#include "console/exit_status.hpp"
#include "dialogue_run/dialogue_run.hpp"
#include "terminal/session.hpp"

namespace {

// Ends in a newline, because both the help text and a command line fault's message are written
// directly behind it.
constexpr std::string_view kSynopsis =
    "usage: callvalue [-h | --help | -V | --version]\n"
    "       callvalue --batch [FILE] [-o FILE] [-j N] [-d C] [-q] [--greeks]\n";
// The doubled backslash before the t prints as a backslash and a t, which is what the user has to
// type, not as a tab.
constexpr std::string_view kDescription =
    "Values an American call option on a stock that may pay dividends.\n"
    "Answer each question behind the prompt \"? \". When standard input or\n"
    "output is not a terminal, the answers are read one per line from\n"
    "standard input and the dialogue is written as plain text. On a terminal\n"
    "whose TERM is unset, empty or dumb, the dialogue is written as plain\n"
    "lines and the terminal keeps its own line editing.\n"
    "\n"
    "  --batch [FILE]       value every option of a CSV file (standard input\n"
    "                       when FILE is - or not given) and write one CSV row\n"
    "                       of results per option to standard output\n"
    "  -o, --output FILE    write the results to FILE instead (- for standard\n"
    "                       output); FILE is created or emptied only once the\n"
    "                       input's header has been accepted\n"
    "  -j, --jobs N         value N rows at once (default: the cores available)\n"
    "  -d, --delimiter C    fields separated by the character C instead of a\n"
    "                       comma, in the input and the results (\\t: a tab)\n"
    "  -q, --quiet          no message for each row that fails, no progress\n"
    "  --greeks             add gamma, theta (per year), vega (per unit of\n"
    "                       sigma) and rho (per unit of r = ln one_plus_rate)\n"
    "                       after delta\n"
    "  -h, --help           show this text\n"
    "  -V, --version        show the program's version\n"
    "\n"
    "The batch file has a header row naming its columns, in any order:\n"
    "iterations, stock_price, strike_price, days_to_maturity; one_plus_rate,\n"
    "or the bill's quotes bill_days, bill_bid_discount, bill_asked_discount;\n"
    "sigma; dividend_yield and dividend_days (payment dates in days from now,\n"
    "separated by blanks), both optional. Other columns are carried through.\n"
    "Each number is read as the dialogue reads an answer. The results add\n"
    "value, delta, shown_value, shown_delta (as the dialogue shows them),\n"
    "one_plus_rate_used, sigma_used and failure (the dialogue's report).\n"
    "An optional market_price column adds implied_sigma, the sigma whose value\n"
    "comes within 0.0005 of the price, and implied_failure, why there is none;\n"
    "a row with a market price and no sigma is valued at its implied sigma.\n"
    "An empty greek could not be had: no value, a tree of fewer than two whole\n"
    "steps (gamma, theta), or a bumped valuation that fails or means nothing.\n"
    "Exit status of a batch: 0 when every row was valued, 1 when a row failed\n"
    "or could not be read, 2 when the command line or the file is unusable;\n"
    "after a signal, 128 and its number (130 for Ctrl+C, 143 for kill).\n";

}  // namespace

// Picks one of five outcomes from the command line: a fault message, the help, the version, a
// batch or a dialogue. Each returns its own exit status from inside the try block, and whatever is
// thrown on the way ends in the handlers below.
int main(int argc, char** argv) {
  // Catching here guarantees that the stack is unwound. With an exception that nothing catches,
  // the language leaves open whether destructors run, and the session's destructor might then not
  // put the terminal back.
  try {
    // The core count is handed in as the number of jobs to use when --jobs is not given.
    const std::variant<Request, CommandLineFault> read =
        readCommandLine(argc, argv, batch::coresAvailable());
    // The fault has to be ruled out first, since std::get below throws when the variant does not
    // hold a Request.
    if (const auto* fault = std::get_if<CommandLineFault>(&read)) {
      // Goes to standard error, so that redirected results never contain it.
      std::cerr << kSynopsis << "callvalue: " << fault->what << " (see callvalue --help)\n";
      return console::kExitUnusable;
    }
    // Points into the variant above, which owns the request until the try block ends.
    const Request* request = &std::get<Request>(read);
    // Help is tested before the version, and both before the batch, so a request with several of
    // them set gets the first in this order.
    if (request->help) {
      std::cout << kSynopsis << kDescription;
      return console::kExitSuccess;
    }
    if (request->version) {
      // The macro must expand to a string literal, as the compiler joins it with its two
      // neighbours.
      std::cout << "callvalue " CALLVALUE_VERSION "\n";
      return console::kExitSuccess;
    }
    // The batch returns before the break flag and the session exist, so it never opens a terminal
    // session.
    if (request->batch) {
      return batch::runBatchCommand(request->batchCommand);
    }
    // Declared ahead of the session that is opened with it, and therefore destroyed after it.
    console::BreakFlag breakFlag;
    // The session outlives the console, so the terminal is put back only
    // after the console has closed, and also when anything else escapes.
    const auto session = terminal::Session::open(breakFlag);
    // The status of the dialogue is returned unchanged as that of the process.
    return dialogue_run::runSession(*session, breakFlag);
  } catch (const std::exception& error) {
    // By now the session has been destroyed by the unwinding, so the message reaches a terminal
    // that is already restored.
    std::cerr << "callvalue: " << error.what() << '\n';
  } catch (...) {
    // Something not derived from std::exception carries no text that could be shown.
    std::cerr << "callvalue: unexpected failure\n";
  }
  // Reached only through one of the two handlers, since every path through the try block returns.
  return console::kExitInternalError;
}
