#pragma once

#include "console/break_flag.hpp"
#include "terminal/session.hpp"

namespace dialogue_run {

// The dialogue on the session, from the banner to the end of the run, the
// session finished behind it; returns the exit status. A failure report, the
// end of the input at a prompt and an output that fails end it as failures
// (a note on standard error for the last two).
int runSession(terminal::Session& session, console::BreakFlag& breakFlag);

}  // namespace dialogue_run
