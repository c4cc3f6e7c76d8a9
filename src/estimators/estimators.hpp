#pragma once

#include "console/console.hpp"
#include "valuation/program_state.hpp"

namespace estimators {

// Asks for a Treasury bill's quotes, sets onePlusRate and shows the rate.
void computeRateFromBill(valuation::ProgramState& state, console::Console& console);
// Asks for the data, sets sigma and shows the variance and the standard deviation.
void estimateSigma(valuation::ProgramState& state, console::Console& console);
// Fill holdingYield from prices with dividends (periodCount lowered by one) ...
void enterPriceData(valuation::ProgramState& state, console::Console& console);
// ... or from typed yields.
void enterYieldData(valuation::ProgramState& state, console::Console& console);

}  // namespace estimators
