#pragma once

#include "console/console.hpp"
#include "numeric/failure.hpp"

namespace console {

// Exit status of a run that ended normally or by the break.
inline constexpr int kExitNormal = 0;
// Exit status after a failure report, and when the input ended at a prompt.
inline constexpr int kExitFailure = 1;

// The failure report: a line end, the message, " in line ", the statement
// number, a line end; then endRun. Returns kExitFailure.
int reportFailure(Console& console, const numeric::RunFailure& failure);

// The end of every run: a line end, then the console closed. Returns the
// exit status given.
int endRun(Console& console, int exitStatus);

}  // namespace console
