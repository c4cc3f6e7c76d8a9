// callvalue: values an American call option on a binomial tree, through a
// dialogue on the terminal or, when piped, on standard input and output.
#include <exception>
#include <iostream>
#include <string_view>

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

constexpr std::string_view kUsage =
    "usage: callvalue [--help | --version]\n"
    "Values an American call option on a stock that may pay dividends.\n"
    "Answer each question behind the prompt \"? \". When standard input or\n"
    "output is not a terminal, the answers are read one per line from\n"
    "standard input and the dialogue is written as plain text.\n";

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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (argc == 2 && argument == "--version") {
      std::cout << "callvalue " CALLVALUE_VERSION "\n";
      return 0;
    }
    std::cerr << kUsage;
    return kExitUsage;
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
