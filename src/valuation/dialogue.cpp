/*
 * Runs the question-and-answer session around the option valuation: each round fills one
 * ProgramState from the console, has the tree valued on it and prints value and delta from the
 * same state. The steps mark their statement numbers as they go. Because the state outlives a
 * round, whatever a round does not overwrite is still there in the next.
 */
#include "estimators/estimators.hpp"
#include "numeric/statement.hpp"
#include "valuation/valuation.hpp"

namespace valuation {
namespace {

using numeric::kOne;
using numeric::kZero;
using numeric::statement;

void writeBanner(console::Console& console) {
  // clang-format off
  statement(40); console.writeLine("THIS PROGRAM CALCULATES AMERICAN CALL");
  statement(50); console.writeLine("OPTION VALUES NUMERICALLY VIA A BINOMIAL");
  statement(60); console.writeLine("APPROXIMATION.");
  statement(70); console.writeLine("");
  statement(80); console.writeLine("");
  // clang-format on
}

// These come before the dividends, whose schedule is built from them: with 150 iterations and 90
// days, a payment on day 30 falls on step 30 * 150 / 90 = 50.
void enterOptionTerms(ProgramState& s, console::Console& console) {
  // clang-format off
  statement(100); console.writeLine("ENTER THE NUMBER OF ITERATIONS DESIRED");
  statement(110); console.writeLine("EXAMPLE: 150");
  statement(120); s.iterations = console.readNumbers(1).front();
  statement(130); console.writeLine("ENTER THE UNDERLYING STOCK PRICE");
  statement(140); s.stockPrice = console.readNumbers(1).front();
  statement(150); console.writeLine("ENTER THE STRIKE PRICE");
  statement(160); s.strikePrice = console.readNumbers(1).front();
  statement(170); console.writeLine("ENTER THE DAYS TO MATURITY");
  statement(180); s.daysToMaturity = console.readNumbers(1).front();
  // clang-format on
}

void enterRate(ProgramState& s, console::Console& console) {
  // clang-format off
  statement(190); console.writeLine(" DO YOU WANT TO HAVE THE INTEREST RATE");
  statement(200); console.writeLine("CALCULATED? (TYPE Y OR N)");
  statement(210); s.answer = console.readText();
  // The match is exact: any text but "Y" leads to the manual entry below.
  statement(220); if (s.answer == "Y") {
    statement(280); estimators::computeRateFromBill(s, console);
    return;
  }
  statement(230); console.writeLine("ENTER ONE PLUS THE INTEREST RATE ON THE U.S. TBILL");
  statement(240); console.writeLine("WITH CLOSEST MATURITY DATE TO THE OPTION'S");
  statement(250); console.writeLine("EXPIRATION DATE. EXAMPLE: 1.05 ");
  // Kept with the one included, as growth per year: valueOption raises it to years / iterations
  // for the growth of one step.
  statement(260); s.onePlusRate = console.readNumbers(1).front();
  // clang-format on
}

void enterSigma(ProgramState& s, console::Console& console) {
  // clang-format off
  statement(290); console.writeLine("DO YOU WISH TO HAVE THE STANDARD DEVIATION OF");
  statement(300); console.writeLine("THE UNDERLYING STOCK CALCULATED? (TYPE Y OR N)");
  statement(310); s.answer = console.readText();
  statement(320); if (s.answer == "Y") {
    statement(360); estimators::estimateSigma(s, console);
    return;
  }
  statement(330); console.writeLine("ENTER THE STANDARD DEVIATION. EXAMPLE: .20");
  // A yearly figure: .20 with steps of .01 year gives an up factor of exp(.20 * .1), about 1.0202.
  statement(340); s.sigma = console.readNumbers(1).front();
  // clang-format on
}

void enterDividends(ProgramState& s, console::Console& console) {
  // clang-format off
  statement(370); console.writeLine("ENTER THE DIVIDEND YIELD AS A PERCENT.");
  statement(380); console.writeLine("NOTE: IF NO MORE DIVIDENDS ARE TO BE PAID");
  statement(390); console.writeLine("ON THIS OPTION BEFORE EXPIRATION ENTER");
  statement(400); console.writeLine("ZERO. EXAMPLE: .0125 OR 0.");
  // Used as a fraction: .0125 leaves a factor of .9875 for each payment made.
  statement(410); s.dividendYield = console.readNumbers(1).front();
  // Zero skips the schedule's questions, but the counts for steps 1 to iterations still need
  // clearing, or those of an earlier round would remain.
  statement(420); if (s.dividendYield == kZero) {
    clearDividendsPaid(s);  // 450 to 470
    return;
  }
  statement(430); buildDividendSchedule(s, console);
  // clang-format on
}

void writeResults(ProgramState& s, console::Console& console) {
  // clang-format off
  statement(700); console.writeLine("THE VALUE OF THE AMERICAN CALL OPTION IS");
  // The last backward pass leaves the present value in element 1.
  statement(710); console.writePictureLine(kValuePicture, s.nodeValue.at(kOne));
  statement(720); console.writeLine("THE CALL OPTION DELTA IS");
  // Stays zero when iterations is below 1, as no pass then runs to compute it.
  statement(730); console.writePictureLine(kDeltaPicture, s.delta);
  // clang-format on
}

bool wantsAnother(ProgramState& s, console::Console& console) {
  // clang-format off
  statement(740); console.writeLine("WOULD YOU LIKE TO VALUE ANOTHER");
  statement(750); console.writeLine("CALL OPTION? (ENTER Y OR N).");
  statement(760); s.answer = console.readText();
  statement(770); return s.answer == "Y";
  // clang-format on
}

}  // namespace

void runDialogue(ProgramState& s, console::Console& console) {
  writeBanner(console);
  do {
    enterOptionTerms(s, console);
    enterRate(s, console);
    enterSigma(s, console);
    enterDividends(s, console);
    // Needs every entry above, the dividend counts included, since the tree reads them at its
    // nodes.
    valueOption(s);  // 480 to 660
    writeResults(s, console);
  } while (wantsAnother(s, console));
  // 780: any other answer ends the program normally.
}

}  // namespace valuation
