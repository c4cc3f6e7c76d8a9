#pragma once

#include "console/console.hpp"
#include "valuation/program_state.hpp"

namespace valuation {

// The program's driver: the banner, then valuations until the answer is not "Y".
void runDialogue(ProgramState& state, console::Console& console);

// The binomial engine.
void clearDividendsPaid(ProgramState& state);
void valueOption(ProgramState& state);
void computeDelta(ProgramState& state);

// Asks for the dividend payments and fills dividendsPaid(1..iterations).
void buildDividendSchedule(ProgramState& state, console::Console& console);

}  // namespace valuation
