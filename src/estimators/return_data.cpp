/*
 * Fills holdingYield from position 1 on, either with yields worked out from prices and dividends
 * or with yields typed in. Both ways need periodCount set beforehand and leave it equal to the
 * number of yields stored. They count in the state's loopI, against a limit copied before the
 * loop.
 */
#include "estimators/estimators.hpp"
#include "numeric/statement.hpp"

namespace estimators {
namespace {

using numeric::kMinusOne;
using numeric::kOne;
using numeric::kTwo;
using numeric::Real;
using numeric::statement;

}  // namespace

void enterPriceData(program_state::ProgramState& s, console::Console& console) {
  // clang-format off
  statement(30020); console.writeLine("ENTER PRICE THEN DIVIDEND.");
  statement(30030); console.writeLine("EXAMPLE: 30.60,1.75");
  statement(30040); console.writeLine("PERIOD 1");
  // The first period has no earlier price, so its dividend earns nothing.
  statement(30050); const auto first = console.readNumbers(2); s.previousPrice = first[0]; s.firstDividend = first[1];
  statement(30060); const Real periodLimit = s.periodCount;
  for (s.loopI = kTwo; s.loopI <= periodLimit; s.loopI = s.loopI + kOne) {
    statement(30070); console.writeText("PERIOD"); console.writeNumberLine(s.loopI);
    // A yield is one plus the return: after a price of 40, a price of 42 with a dividend of 2
    // gives 44 / 40 = 1.1.
    statement(30080); const auto period = console.readNumbers(2); s.periodPrice = period[0]; s.periodDividend = period[1];
    // The position is formed before the yield, as the statement reads.
    statement(30090); Real& yield = s.holdingYield.at(s.loopI + kMinusOne); yield = (s.periodPrice + s.periodDividend) / s.previousPrice;
    // This must follow the division, which still needs the earlier period's price.
    statement(30100); s.previousPrice = s.periodPrice;
    statement(30110); console.writeLine("THE HOLDING PERIOD YIELD IS");
    statement(30120); console.writePictureLine("##.###", s.holdingYield.at(s.loopI + kMinusOne));
  }  // 30130
  // N prices give N - 1 yields, so the count drops by one; a single period leaves 0 and no yield.
  statement(30140); s.periodCount = s.periodCount + kMinusOne;
  // clang-format on
}

void enterYieldData(program_state::ProgramState& s, console::Console& console) {
  // clang-format off
  statement(40020); console.writeLine("ENTER HOLDING PERIOD YIELDS.");
  statement(40030); console.writeLine("EXAMPLE: 1.432");
  statement(40040); const Real periodLimit = s.periodCount;
  for (s.loopI = kOne; s.loopI <= periodLimit; s.loopI = s.loopI + kOne) {
    statement(40050); console.writePictureLine("###", s.loopI);
    // The right side of an assignment runs first, so the number is read before the position is
    // looked up.
    statement(40070); s.holdingYield.at(s.loopI) = console.readNumbers(1).front();
  }  // 40080
  // clang-format on
}

}  // namespace estimators
