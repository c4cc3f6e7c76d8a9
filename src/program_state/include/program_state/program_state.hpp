#pragma once

#include <string>

#include "numeric/real.hpp"
#include "numeric/real_array.hpp"

namespace program_state {

using numeric::Real;
using numeric::RealArray;

// Every variable and array of the program. Created once with every field
// zero and the answer empty; no valuation resets it.
struct ProgramState {
  // The valuation's inputs.
  Real iterations;
  Real stockPrice;
  Real strikePrice;
  Real daysToMaturity;
  std::string answer;
  Real onePlusRate;
  Real sigma;
  Real dividendYield;

  // Loop counters.
  Real loopI;
  Real loopJ;
  Real loopK;

  // The tree.
  Real yearsToMaturity;
  Real rootStepYears;
  Real upFactor;
  Real downFactor;
  Real stepGrowth;
  Real upProbability;
  Real terminalMultiplier;
  Real terminalDividendFactor;
  Real exerciseValue;
  Real nodeMultiplier;
  Real nodeDividendFactor;
  Real continuationValue;
  Real delta;
  Real valueSpread;
  Real priceSpread;
  // The option's values two steps after now, at the nodes below, between and
  // above (nodeValue(1..3) just before the pass that builds step one), kept
  // for the greeks that come from the tree.
  Real stepTwoDownValue;
  Real stepTwoMiddleValue;
  Real stepTwoUpValue;

  // Treasury bill quotes and results.
  Real billDays;
  Real billBidDiscount;
  Real billAskedDiscount;
  Real averageDiscount;
  Real billPrice;
  Real ratePercent;

  // The variance estimate and its data.
  Real periodCount;
  Real meanLogYield;
  Real sumSquaredLogYield;
  Real variance;
  Real periodsPerYear;
  Real previousPrice;
  Real firstDividend;
  Real periodPrice;
  Real periodDividend;

  // The dividend schedule.
  Real dividendCount;

  RealArray<50> dividendStep;
  RealArray<225> holdingYield;
  RealArray<225> dividendsPaid;
  RealArray<225> nodeValue;
  RealArray<225> nextNodeValue;
};

}  // namespace program_state
