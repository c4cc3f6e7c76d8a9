#pragma once

#include <concepts>

#include "numeric/statement.hpp"

// The statements of the tree's nodes (540 to 560 and 570 to 650), written
// once over a Tree that says how its numbers are held and computed: the
// engine runs them over the ProgramState in Real, and over rows of hardware
// floats where those give the same results (float_tree.hpp).
namespace valuation {

// What the statements ask of a Tree: a Number type (the values) and a Count
// type (counters, exponents and indexes), both built from an int; the fields
// and counters of the ProgramState that the statements use, under their own
// names; nodeValue(c), nextNodeValue(c) and dividendsPaid(c), the elements
// of the arrays; upPower(c) and downPower(c), upFactor and downFactor raised
// to c; dividendPower(d), (1 - dividendYield) raised to d, an element of
// dividendsPaid; and mark(n), which marks statement n as running.
template <typename T>
concept Tree = requires(T t, typename T::Count count, typename T::Number number,
                        numeric::StatementNumber statement) {
  typename T::Number;
  typename T::Count;
  requires std::constructible_from<typename T::Number, int>;
  requires std::constructible_from<typename T::Count, int>;
  { t.iterations } -> std::convertible_to<typename T::Count>;
  t.loopI = count;
  t.loopJ = count;
  t.loopK = count;
  { t.stockPrice } -> std::convertible_to<typename T::Number>;
  { t.strikePrice } -> std::convertible_to<typename T::Number>;
  { t.stepGrowth } -> std::convertible_to<typename T::Number>;
  { t.upProbability } -> std::convertible_to<typename T::Number>;
  t.terminalMultiplier = number;
  t.terminalDividendFactor = number;
  t.exerciseValue = number;
  t.nodeMultiplier = number;
  t.nodeDividendFactor = number;
  t.continuationValue = number;
  { t.nodeValue(count) } -> std::same_as<typename T::Number&>;
  { t.nextNodeValue(count) } -> std::same_as<typename T::Number&>;
  { t.upPower(count) } -> std::convertible_to<typename T::Number>;
  { t.downPower(count) } -> std::convertible_to<typename T::Number>;
  { t.dividendPower(t.dividendsPaid(count)) } -> std::convertible_to<typename T::Number>;
  t.mark(statement);
};

// a when a > b, otherwise b (when the two are equal, the same number). For a
// Real; a Tree's Number may have its own.
template <typename Number>
Number greaterOf(Number a, Number b) {
  return a > b ? a : b;
}

// Statements 540 to 560: every node at expiration is worth what exercising
// it brings, or nothing.
template <Tree T>
void expirationNodes(T& t) {
  using Count = typename T::Count;
  using Number = typename T::Number;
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

// Statements 580 to 620: node loopI of the step that pass loopJ builds,
// exercised early where that pays more than holding on.
template <Tree T>
void backwardNode(T& t) {
  using Count = typename T::Count;
  using Number = typename T::Number;
  const Count one(1);
  // clang-format off
  t.mark(580); t.nodeMultiplier = t.upPower(t.loopI - one) * t.downPower(((t.iterations - t.loopJ) - t.loopI) + one);
  t.mark(590); t.nodeDividendFactor = t.dividendPower(t.dividendsPaid(t.iterations - t.loopJ));
  t.mark(600); t.exerciseValue = ((t.nodeMultiplier * t.nodeDividendFactor) * t.stockPrice) - t.strikePrice;
  t.mark(610); t.continuationValue = (((Number(1) - t.upProbability) * t.nodeValue(t.loopI)) + (t.nodeValue(t.loopI + one) * t.upProbability)) / t.stepGrowth;
  t.mark(620); t.nextNodeValue(t.loopI) = greaterOf(t.exerciseValue, t.continuationValue);
  // clang-format on
}

// Statements 570 to 625: the nodes of the step that pass loopJ builds.
template <Tree T>
void backwardNodes(T& t) {
  using Count = typename T::Count;
  const Count one(1);
  // clang-format off
  t.mark(570); const Count stepNodes = (t.iterations - t.loopJ) + one;
  for (t.loopI = one; t.loopI <= stepNodes; t.loopI = t.loopI + one) {
    backwardNode(t);
  }  // 625
  // clang-format on
}

// Statements 630 to 650: the step just built becomes the step last completed.
template <Tree T>
void copyBack(T& t) {
  using Count = typename T::Count;
  const Count one(1);
  // clang-format off
  t.mark(630); const Count copyLimit = (t.iterations - t.loopJ) + one;
  for (t.loopK = one; t.loopK <= copyLimit; t.loopK = t.loopK + one) {
    t.mark(640); t.nodeValue(t.loopK) = t.nextNodeValue(t.loopK);
  }  // 650
  // clang-format on
}

}  // namespace valuation
