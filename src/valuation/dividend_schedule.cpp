#include <functional>

#include "numeric/integer_rounding.hpp"
#include "numeric/real_math.hpp"
#include "numeric/statement.hpp"
#include "valuation/valuation.hpp"

namespace valuation {
namespace {

using numeric::integerQuotient;
using numeric::kHalf;
using numeric::kOne;
using numeric::kZero;
using numeric::Real;
using numeric::statement;

}  // namespace

void buildDividendSchedule(ProgramState& s, console::Console& console) {
  // clang-format off
  statement(50020); console.writeLine("ENTER THE NUMBER OF DIVIDEND PAYMENTS");
  statement(50030); console.writeLine("REMAINING OVER THE LIFE OF THE OPTION");
  statement(50040); s.dividendCount = console.readNumbers(1).front();
  statement(50050); console.writeLine("ENTER THE DATES ON WHICH DIVIDEND PAYMENTS ");
  statement(50060); console.writeLine("WILL BE MADE .");
  scheduleDividends(s, [&s, &console] {
    statement(50080); console.writeLine("ENTER THE PAYMENT DATE FOR DIVIDEND");
    statement(50090); console.writePictureLine("###", s.loopJ);
    statement(50100); return console.readNumbers(1).front();
  });
  // clang-format on
}

void scheduleDividends(ProgramState& s, const std::function<Real()>& enterDate) {
  // clang-format off
  // Each date, in days from now, becomes the tree step whose span holds it.
  statement(50070); const Real paymentLimit = s.dividendCount;
  for (s.loopJ = kOne; s.loopJ <= paymentLimit; s.loopJ = s.loopJ + kOne) {
    s.dividendStep.at(s.loopJ) = enterDate();  // 50080 to 50100
    statement(50110); s.dividendStep.at(s.loopJ) = integerQuotient(s.dividendStep.at(s.loopJ) * s.iterations, s.daysToMaturity);
  }  // 50120
  statement(50125); s.dividendStep.at(s.dividendCount + kOne) = s.iterations;

  // Every payment counts from its own step on, whatever the order in which
  // the dates were typed and however many share a step.
  statement(50140); const Real stepLimit = s.iterations;
  for (s.loopI = kOne; s.loopI <= stepLimit; s.loopI = s.loopI + kOne) {
    statement(50150); s.dividendsPaid.at(s.loopI) = kZero;
    statement(50155); const Real countLimit = s.dividendCount;
    for (s.loopJ = kOne; s.loopJ <= countLimit; s.loopJ = s.loopJ + kOne) {
      statement(50160); if (s.dividendStep.at(s.loopJ) <= s.loopI) { s.dividendsPaid.at(s.loopI) = s.dividendsPaid.at(s.loopI) + kOne; }
    }  // 50165
  }  // 50180
  // At expiration every payment has been made, also one dated after it. A
  // tree of less than half a step has no step to count them at: the count of
  // step 0 stays zero for the whole run, or every later valuation would lower
  // the stock price now by the dividends of this one.
  statement(50170); if (s.iterations >= kHalf) { s.dividendsPaid.at(s.iterations) = s.dividendCount; }
  // clang-format on
}

}  // namespace valuation
