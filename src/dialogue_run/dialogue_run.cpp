#include "dialogue_run/dialogue_run.hpp"

#include <iostream>

#include "console/console.hpp"
#include "console/exit_status.hpp"
#include "console/run_end.hpp"
#include "numeric/failure.hpp"
#include "program_state/program_state.hpp"
#include "terminal/fd_output.hpp"
#include "valuation/valuation.hpp"

namespace dialogue_run {
namespace {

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
      return console::endRun(console, console::kExitSuccess);
    }
    std::cerr << "callvalue: end of input at a prompt\n";
    return console::endRun(console, console::kExitFailure);
  }
  return console::endRun(console, console::kExitSuccess);
}

}  // namespace

// An output that fails ends the run at once, as a failure; so does one that
// fails in the last write, behind the console's close.
int runSession(terminal::Session& session, console::BreakFlag& breakFlag) {
  try {
    const int exitStatus = runDialogueToItsEnd(session, breakFlag);
    session.finish();
    return exitStatus;
  } catch (const terminal::OutputFailure& failure) {
    std::cerr << "callvalue: " << failure.what() << '\n';
    return console::kExitFailure;
  }
}

}  // namespace dialogue_run
