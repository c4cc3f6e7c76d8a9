#include <algorithm>

#include "float_tree.hpp"
#include "numeric/real_math.hpp"
#include "numeric/statement.hpp"
#include "power_table.hpp"
#include "tree_statements.hpp"
#include "valuation/valuation.hpp"

namespace valuation {
namespace {

using numeric::kHalf;
using numeric::kOne;
using numeric::kTwo;
using numeric::kZero;
using numeric::Real;
using numeric::realExp;
using numeric::realPow;
using numeric::statement;
using numeric::StatementNumber;

constexpr Real kThree{3.0F};
constexpr Real kDaysPerYear{365.0F};

// The tree in Real, on the ProgramState itself: the statements as they stand,
// every step a Real operation on the state's own fields.
struct RealTree {
  using Number = Real;
  using Count = Real;

  ProgramState& s;
  const FactorPowers& powers;

  Real& iterations = s.iterations;
  Real& stockPrice = s.stockPrice;
  Real& strikePrice = s.strikePrice;
  Real& stepGrowth = s.stepGrowth;
  Real& upProbability = s.upProbability;
  Real& loopI = s.loopI;
  Real& loopJ = s.loopJ;
  Real& loopK = s.loopK;
  Real& terminalMultiplier = s.terminalMultiplier;
  Real& terminalDividendFactor = s.terminalDividendFactor;
  Real& exerciseValue = s.exerciseValue;
  Real& nodeMultiplier = s.nodeMultiplier;
  Real& nodeDividendFactor = s.nodeDividendFactor;
  Real& continuationValue = s.continuationValue;

  static void mark(StatementNumber number) { statement(number); }
  [[nodiscard]] Real& nodeValue(Real index) const { return s.nodeValue.at(index); }
  [[nodiscard]] Real& nextNodeValue(Real index) const { return s.nextNodeValue.at(index); }
  [[nodiscard]] Real dividendsPaid(Real index) const { return s.dividendsPaid.at(index); }
  [[nodiscard]] Real upPower(Real exponent) const { return powers.up.power(exponent); }
  [[nodiscard]] Real downPower(Real exponent) const { return powers.down.power(exponent); }
  [[nodiscard]] Real dividendPower(Real count) const {
    return realPow(kOne - s.dividendYield, count);
  }
};

// nodeValue(1..3), when it holds the step two after now.
void keepStepTwo(ProgramState& s) {
  s.stepTwoDownValue = s.nodeValue.at(kOne);
  s.stepTwoMiddleValue = s.nodeValue.at(kTwo);
  s.stepTwoUpValue = s.nodeValue.at(kThree);
}

// The float path's widest instructions that this processor has.
FloatPath bestFloatPath() {
  static const bool kHasAvx2 = __builtin_cpu_supports("avx2");
  return kHasAvx2 ? FloatPath::Avx2 : FloatPath::Baseline;
}

// The delta is taken from the step one after now, which nodeValue holds just
// before the last pass; a tree too short for any pass has no delta of its
// own, so none of an earlier valuation shows. The step two after now, which
// nodeValue holds just before the pass before it, is kept for gamma and
// theta; the keeping computes nothing that could fail, so it marks no
// statement.
void realPasses(ProgramState& s, RealTree& tree, Real passLimit) {
  // clang-format off
  for (s.loopJ = kOne; s.loopJ <= passLimit; s.loopJ = s.loopJ + kOne) {
    if (s.loopJ + kTwo > passLimit && s.loopJ + kOne <= passLimit) { keepStepTwo(s); }
    statement(626); if (s.loopJ + kOne > passLimit) { computeDelta(s); }
    backwardNodes(tree); copyBack(tree);
  }  // 660
  // clang-format on
}

// The passes of realPasses with each step in hardware float where that gives
// the Real results, as many at once as the float path runs in one go, up to
// the pass before which the step two after now is kept. Iterations is a
// whole number from 1 to 224 here, so the Real counter takes the whole
// values of an int, each addition exact: the int counts, and loopJ is
// written where Real code reads it, as are the rows, at the end too.
// Statement 626 is marked where something that can fail follows it before
// another mark.
void countedPasses(ProgramState& s, RealTree& tree, FloatTree& fast) {
  const int passLimit = fast.iterations();
  const auto counted = [&s](int loopJ) { s.loopJ = Real(static_cast<float>(loopJ)); };
  // clang-format off
  for (int loopJ = 1; loopJ <= passLimit;) {
    if (loopJ + 2 > passLimit && loopJ + 1 <= passLimit) { fast.store(); keepStepTwo(s); }
    if (loopJ + 1 > passLimit) { counted(loopJ); statement(626); fast.store(); computeDelta(s); }
    const int ran = fast.passes(loopJ, std::max(loopJ, passLimit - 2));
    if (ran == 0) { counted(loopJ); fast.store(); backwardNodes(tree); copyBack(tree); fast.load(); }
    loopJ += std::max(ran, 1);
  }
  // clang-format on
  counted(passLimit + 1);
  fast.store();
}

// Statements 480 to 660, each step of the tree in hardware float first
// unless the path is None.
void valueTree(ProgramState& s, FloatPath path) {
  // clang-format off
  statement(480); s.yearsToMaturity = s.daysToMaturity / kDaysPerYear;
  statement(490); s.rootStepYears = realPow(s.yearsToMaturity / s.iterations, kHalf);
  statement(500); s.upFactor = realExp(s.sigma * s.rootStepYears);
  statement(510); s.downFactor = realExp((-s.sigma) * s.rootStepYears);
  statement(520); s.stepGrowth = realPow(s.onePlusRate, s.yearsToMaturity / s.iterations);
  statement(530); s.upProbability = (s.stepGrowth - s.downFactor) / (s.upFactor - s.downFactor);
  // clang-format on

  // Each step of the tree in hardware float where that gives the Real
  // results (float_tree.hpp), by the Real statements otherwise.
  const FactorPowers powers = factorPowers(s);
  RealTree tree{s, powers};
  FloatTree fast(s, powers, path);
  if (!fast.expiration()) {
    expirationNodes(tree);
    fast.load();
  }

  // Back to the present, one step per pass.
  // clang-format off
  statement(565); const Real passLimit = s.iterations; s.delta = kZero;
  // clang-format on
  if (fast.enabled()) {
    countedPasses(s, tree, fast);
  } else {
    realPasses(s, tree, passLimit);
  }
}

// The valuation with the float path's steps inlined into it, so that the
// tables, the proofs' scans and the rows' write-back are compiled with the
// passes: on the baseline, and with every loop on AVX2 (without FMA: every
// operation still rounds on its own).
[[gnu::flatten]] void valueTreeOnBaseline(ProgramState& s) {
  valueTree(s, FloatPath::Baseline);
}
[[gnu::target("avx2"), gnu::flatten]] void valueTreeOnAvx2(ProgramState& s) {
  valueTree(s, FloatPath::Avx2);
}

}  // namespace

void clearDividendsPaid(ProgramState& s) {
  // clang-format off
  statement(450); const Real stepLimit = s.iterations;
  // clang-format on
  // Up to the array's last index the loop cannot fail: loopI takes the whole
  // values 1 to stepLimit rounded down, each addition exact, and every one
  // is an index of the array. The elements are cleared by int, loopI left
  // as the loop leaves it and 460 marked as its last statement.
  constexpr int kLastIndex = decltype(s.dividendsPaid)::kSize - 1;
  if (stepLimit <= Real(static_cast<float>(kLastIndex))) {
    const int last = stepLimit >= kOne ? static_cast<int>(stepLimit.toDouble()) : 0;
    const auto paid = s.dividendsPaid.elements();
    std::fill(paid.begin() + 1, paid.begin() + 1 + last, kZero);
    if (last >= 1) {
      statement(460);
    }
    s.loopI = Real(static_cast<float>(last + 1));
    return;
  }
  // clang-format off
  for (s.loopI = kOne; s.loopI <= stepLimit; s.loopI = s.loopI + kOne) {
    statement(460); s.dividendsPaid.at(s.loopI) = kZero;
  }  // 470
  // clang-format on
}

void valueOption(ProgramState& s) {
  if (bestFloatPath() == FloatPath::Avx2) {
    valueTreeOnAvx2(s);
  } else {
    valueTreeOnBaseline(s);
  }
}

void valueOptionOnBaseline(ProgramState& s) {
  valueTreeOnBaseline(s);
}

void valueOptionInReal(ProgramState& s) {
  valueTree(s, FloatPath::None);
}

void computeDelta(ProgramState& s) {
  // clang-format off
  statement(60040); s.valueSpread = s.nodeValue.at(kTwo) - s.nodeValue.at(kOne);
  statement(60050); s.priceSpread = (s.upFactor - s.downFactor) * s.stockPrice;
  statement(60060); s.delta = s.valueSpread / s.priceSpread;
  // clang-format on
}

}  // namespace valuation
