#include "estimators/estimators.hpp"
#include "numeric/real_math.hpp"
#include "numeric/statement.hpp"

namespace estimators {
namespace {

using numeric::kHalf;
using numeric::kMinusOne;
using numeric::kOne;
using numeric::kTwo;
using numeric::kZero;
using numeric::Real;
using numeric::realLog;
using numeric::realPow;
using numeric::statement;

}  // namespace

void estimateSigma(program_state::ProgramState& s, console::Console& console) {
  // clang-format off
  statement(20020); console.writeLine("ENTER THE NUMBER OF PERIODS TO BE USED");
  statement(20030); console.writeLine("TO ESTIMATE THE VARIANCE.");
  statement(20040); s.periodCount = console.readNumbers(1).front();
  statement(20050); console.writeLine("DO YOU WANT TO ENTER PRICE DATA OR");
  statement(20060); console.writeLine("HOLDING PERIOD YIELD DATA?");
  statement(20070); console.writeLine("ENTER PRICE OR HPY");
  statement(20080); s.answer = console.readText();
  statement(20090); if (s.answer == "HPY") { enterYieldData(s, console); } else { enterPriceData(s, console); }

  // The sample variance of the yields' logarithms, the mean built from each
  // logarithm already divided by the count.
  statement(20130); s.meanLogYield = kZero;
  statement(20140); s.sumSquaredLogYield = kZero;
  statement(20150); const Real periodLimit = s.periodCount;
  for (s.loopI = kOne; s.loopI <= periodLimit; s.loopI = s.loopI + kOne) {
    statement(20160); s.sumSquaredLogYield = realPow(realLog(s.holdingYield.at(s.loopI)), kTwo) + s.sumSquaredLogYield;
    statement(20170); s.meanLogYield = (realLog(s.holdingYield.at(s.loopI)) / s.periodCount) + s.meanLogYield;
  }  // 20180
  // The sum of squares can fall short of the squared mean times the count
  // only by rounding (equal yields), so such a shortfall is no variance.
  statement(20190); const Real spread = s.sumSquaredLogYield - (realPow(s.meanLogYield, kTwo) * s.periodCount); s.variance = (spread < kZero ? kZero : spread) / (s.periodCount + kMinusOne);
  statement(20200); console.writeLine("IF DATA IS DAILY ENTER 252.");
  statement(20205); console.writeLine("IF DATA IS WEEKLY ENTER 52.");
  statement(20210); console.writeLine("IF DATA IS MONTHLY ENTER 12.");
  statement(20220); s.periodsPerYear = console.readNumbers(1).front();
  statement(20240); s.variance = s.variance * s.periodsPerYear;
  statement(20250); s.sigma = realPow(s.variance, kHalf);
  statement(20260); console.writeLine("THE VARIANCE IS");
  statement(20270); console.writePictureLine("###.###", s.variance);
  statement(20280); console.writeLine("THE STANDARD DEVIATION IS");
  statement(20290); console.writePictureLine("###.###", s.sigma);
  // clang-format on
}

}  // namespace estimators
