#include "numeric/real_math.hpp"
#include "numeric/statement.hpp"
#include "valuation/valuation.hpp"

namespace valuation {
namespace {

using numeric::kHalf;
using numeric::kOne;
using numeric::kZero;
using numeric::Real;
using numeric::realExp;
using numeric::realPow;
using numeric::statement;

constexpr Real kTwo{2.0F};
constexpr Real kDaysPerYear{365.0F};

}  // namespace

void clearDividendsPaid(ProgramState& s) {
  // clang-format off
  statement(450); const Real stepLimit = s.iterations;
  for (s.loopI = kOne; s.loopI <= stepLimit; s.loopI = s.loopI + kOne) {
    statement(460); s.dividendsPaid.at(s.loopI) = kZero;
  }  // 470
  // clang-format on
}

void valueOption(ProgramState& s) {
  // clang-format off
  statement(480); s.yearsToMaturity = s.daysToMaturity / kDaysPerYear;
  statement(490); s.rootStepYears = realPow(s.yearsToMaturity / s.iterations, kHalf);
  statement(500); s.upFactor = realExp(s.sigma * s.rootStepYears);
  statement(510); s.downFactor = realExp((-s.sigma) * s.rootStepYears);
  statement(520); s.stepGrowth = realPow(s.onePlusRate, s.yearsToMaturity / s.iterations);
  statement(530); s.upProbability = (s.stepGrowth - s.downFactor) / (s.upFactor - s.downFactor);

  // Expiration: every node is worth what exercising it brings, or nothing.
  statement(540); const Real expirationNodes = s.iterations + kOne;
  for (s.loopJ = kOne; s.loopJ <= expirationNodes; s.loopJ = s.loopJ + kOne) {
    statement(545); s.terminalMultiplier = realPow(s.upFactor, s.loopJ - kOne) * realPow(s.downFactor, (s.iterations - s.loopJ) + kOne);
    statement(550); s.terminalDividendFactor = realPow(kOne - s.dividendYield, s.dividendsPaid.at(s.iterations));
    statement(555); s.exerciseValue = ((s.terminalMultiplier * s.terminalDividendFactor) * s.stockPrice) - s.strikePrice;
    statement(557); s.nodeValue.at(s.loopJ) = s.exerciseValue > kZero ? s.exerciseValue : kZero;
  }  // 560

  // Back to the present, one step per pass, exercising early where that pays
  // more than holding on. The delta is taken from the step one after now,
  // which nodeValue holds just before the last pass; a tree too short for any
  // pass has no delta of its own, so none of an earlier valuation shows.
  statement(565); const Real passLimit = s.iterations; s.delta = kZero;
  for (s.loopJ = kOne; s.loopJ <= passLimit; s.loopJ = s.loopJ + kOne) {
    statement(626); if (s.loopJ + kOne > passLimit) { computeDelta(s); }
    statement(570); const Real stepNodes = (s.iterations - s.loopJ) + kOne;
    for (s.loopI = kOne; s.loopI <= stepNodes; s.loopI = s.loopI + kOne) {
      statement(580); s.nodeMultiplier = realPow(s.upFactor, s.loopI - kOne) * realPow(s.downFactor, ((s.iterations - s.loopJ) - s.loopI) + kOne);
      statement(590); s.nodeDividendFactor = realPow(kOne - s.dividendYield, s.dividendsPaid.at(s.iterations - s.loopJ));
      statement(600); s.exerciseValue = ((s.nodeMultiplier * s.nodeDividendFactor) * s.stockPrice) - s.strikePrice;
      statement(610); s.continuationValue = (((kOne - s.upProbability) * s.nodeValue.at(s.loopI)) + (s.nodeValue.at(s.loopI + kOne) * s.upProbability)) / s.stepGrowth;
      statement(620); s.nextNodeValue.at(s.loopI) = s.exerciseValue > s.continuationValue ? s.exerciseValue : s.continuationValue;
    }  // 625
    statement(630); const Real copyLimit = (s.iterations - s.loopJ) + kOne;
    for (s.loopK = kOne; s.loopK <= copyLimit; s.loopK = s.loopK + kOne) {
      statement(640); s.nodeValue.at(s.loopK) = s.nextNodeValue.at(s.loopK);
    }  // 650
  }  // 660
  // clang-format on
}

void computeDelta(ProgramState& s) {
  // clang-format off
  statement(60040); s.valueSpread = s.nodeValue.at(kTwo) - s.nodeValue.at(kOne);
  statement(60050); s.priceSpread = (s.upFactor - s.downFactor) * s.stockPrice;
  statement(60060); s.delta = s.valueSpread / s.priceSpread;
  // clang-format on
}

}  // namespace valuation
