#pragma once

#include "console/console.hpp"
#include "program_state/program_state.hpp"

namespace estimators {

// Asks for a Treasury bill's quotes, sets onePlusRate and shows the rate.
void computeRateFromBill(program_state::ProgramState& state, console::Console& console);
// Its computation (statements 10140 to 10180), from the quotes in billDays,
// billBidDiscount and billAskedDiscount: sets onePlusRate and ratePercent.
void rateFromBillQuotes(program_state::ProgramState& state);
// Asks for the data, sets sigma and shows the variance and the standard deviation.
void estimateSigma(program_state::ProgramState& state, console::Console& console);
// Fill holdingYield from prices with dividends (periodCount lowered by one) ...
void enterPriceData(program_state::ProgramState& state, console::Console& console);
// ... or from typed yields.
void enterYieldData(program_state::ProgramState& state, console::Console& console);

}  // namespace estimators
