#pragma once

// The statements of the tree's nodes (540 to 560 and 570 to 650), written
// once over a Tree that says how its numbers are held and computed: the
// engine runs them over the ProgramState in Real, and over rows of checked
// hardware floats where those give the same results (float_tree.hpp).
//
// A Tree has a Number type (the values) and a Count type (counters, exponents
// and indexes), both built from an int; the fields and counters of the
// ProgramState that the statements use, under their own names; nodeValue(c),
// nextNodeValue(c) and dividendsPaid(c), the elements of the arrays;
// upPower(c) and downPower(c), upFactor and downFactor raised to c;
// dividendPower(d), (1 - dividendYield) raised to d, an element of
// dividendsPaid; and mark(n), which marks statement n as running.
namespace valuation {

// a when a > b, otherwise b (when the two are equal, the same number). For a
// Real; a Tree's Number may have its own.
template <typename Number>
Number greaterOf(Number a, Number b) {
  return a > b ? a : b;
}

// Statements 540 to 560: every node at expiration is worth what exercising
// it brings, or nothing.
template <typename Tree>
void expirationNodes(Tree& t) {
  using Count = typename Tree::Count;
  using Number = typename Tree::Number;
  const Count one(1);
  // clang-format off
  t.mark(540); const Count expirationNodes = t.iterations + one;
  for (t.loopJ = one; t.loopJ <= expirationNodes; t.loopJ = t.loopJ + one) {
    t.mark(545); t.terminalMultiplier = t.upPower(t.loopJ - one) * t.downPower((t.iterations - t.loopJ) + one);
    t.mark(550); t.terminalDividendFactor = t.dividendPower(t.dividendsPaid(t.iterations));
    t.mark(555); t.exerciseValue = ((t.terminalMultiplier * t.terminalDividendFactor) * t.stockPrice) - t.strikePrice;
    t.mark(557); t.nodeValue(t.loopJ) = greaterOf(t.exerciseValue, Number(0));
  }  // 560
  // clang-format on
}

// Statements 570 to 625: the nodes of the step that pass loopJ builds, each
// exercised early where that pays more than holding on.
template <typename Tree>
void backwardNodes(Tree& t) {
  using Count = typename Tree::Count;
  using Number = typename Tree::Number;
  const Count one(1);
  // clang-format off
  t.mark(570); const Count stepNodes = (t.iterations - t.loopJ) + one;
  for (t.loopI = one; t.loopI <= stepNodes; t.loopI = t.loopI + one) {
    t.mark(580); t.nodeMultiplier = t.upPower(t.loopI - one) * t.downPower(((t.iterations - t.loopJ) - t.loopI) + one);
    t.mark(590); t.nodeDividendFactor = t.dividendPower(t.dividendsPaid(t.iterations - t.loopJ));
    t.mark(600); t.exerciseValue = ((t.nodeMultiplier * t.nodeDividendFactor) * t.stockPrice) - t.strikePrice;
    t.mark(610); t.continuationValue = (((Number(1) - t.upProbability) * t.nodeValue(t.loopI)) + (t.nodeValue(t.loopI + one) * t.upProbability)) / t.stepGrowth;
    t.mark(620); t.nextNodeValue(t.loopI) = greaterOf(t.exerciseValue, t.continuationValue);
  }  // 625
  // clang-format on
}

// Statements 630 to 650: the step just built becomes the step last completed.
template <typename Tree>
void copyBack(Tree& t) {
  using Count = typename Tree::Count;
  const Count one(1);
  // clang-format off
  t.mark(630); const Count copyLimit = (t.iterations - t.loopJ) + one;
  for (t.loopK = one; t.loopK <= copyLimit; t.loopK = t.loopK + one) {
    t.mark(640); t.nodeValue(t.loopK) = t.nextNodeValue(t.loopK);
  }  // 650
  // clang-format on
}

}  // namespace valuation
