#pragma once

#include "console/console.hpp"
#include "console/exit_status.hpp"
#include "numeric/failure.hpp"

namespace console {

// The failure report: a line end, the message, " in line ", the statement
// number, a line end; then endRun. Returns kExitFailure.
int reportFailure(Console& console, const numeric::RunFailure& failure);

// The end of every run: a line end, then the console closed. Returns the
// exit status given.
int endRun(Console& console, int exitStatus);

}  // namespace console
