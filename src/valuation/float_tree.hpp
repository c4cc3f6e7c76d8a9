#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "numeric/checked_float.hpp"
#include "numeric/integer_rounding.hpp"
#include "numeric/real.hpp"
#include "numeric/real_math.hpp"
#include "numeric/statement.hpp"
#include "power_table.hpp"
#include "program_state/program_state.hpp"
#include "tree_statements.hpp"

namespace valuation {

// The tree's steps in checked hardware float: the statements of
// tree_statements.hpp, run over rows of CheckedFloat instead of the
// ProgramState's Reals, with the Real statements as the way back.
//
// Why a step done here is the Real statements' step, bit for bit:
// - Every operation of a node is a CheckedFloat operation, which gives the
//   Real operation's result or is not exact (checked_float.hpp says why), and
//   every value of a node flows into its result (nodeValue at expiration,
//   nextNodeValue in a pass): a NaN operand gives NaN, and greaterOf keeps it.
//   A step whose every result is exact thus had every operation exact. Its
//   comparisons (557, 620) compare exact values, so they are the Reals'.
// - None of its statements could have failed. Their failures are: a power
//   that fails (Overflow, DivisionByZero, IllegalFunctionCall), but the
//   powers and factors here are those that realPowInFloat formed, which is
//   exactly when realPow gives that value without failing (and realPow
//   depends on its base and exponent alone, so the power formed once is the
//   one every node would get); an operation that overflows, whose result is
//   2^127 or more and so not exact; the division by a stepGrowth of 0 (610),
//   which gives infinity or NaN, not exact; an index outside the arrays,
//   which no whole iterations from 1 to 224 reaches.
// - Its counters are whole numbers far below 2^24, so the Real additions
//   that count them are exact: the ints here end where the Real counters end.
//   The step leaves them, and its last node's values, in the ProgramState at
//   once (a zero as the Real zero, which has no sign), and its rows of node
//   values when a Real statement next reads them or the valuation ends
//   (store()).
// When any result of a step is not exact, nothing of the step is kept: the
// engine runs the whole step again by the Real statements, from the state the
// step started from, so the first failure in their order arises at its own
// statement and node, as without this path, and the rows are read back after
// it (load()). A Real that float cannot hold (below 2^-126) is read back as
// not exact, and the steps that use it run in Real too.
//
// Statement marks are dropped here, nothing here failing. The statements run
// over a FloatStep, made afresh for each step: its counters and node values
// are the step's own locals, which the compiler keeps in registers, so that
// the nodes of a pass, independent of each other, run as vectors (SSE2 is the
// baseline of every x86-64). The path runs only when iterations is a whole
// number from 1 to 224 (the power tables hold its exponents) and the hardware
// rounds as CheckedFloat needs (floatHardwareAsAssumed).

// The rows a FloatTree keeps for a valuation, indexed like the
// ProgramState's arrays.
struct FloatRows {
  static constexpr int kSize = PowerTable::kSize + 1;
  using Row = std::array<numeric::CheckedFloat, kSize>;

  Row up{};
  // downFactor's powers from the highest exponent down, so that a pass,
  // whose exponent of downFactor falls by one from node to node, reads them
  // upwards.
  Row downFromTop{};
  // (1 - dividendYield) raised to dividendsPaid of each step.
  Row dividendFactor{};
  Row value{};
  Row next{};
};

// One step of the tree in checked float: the Tree that the statements run
// over, with the counters and the node values of the ProgramState under
// their names.
struct FloatStep {
  using Number = numeric::CheckedFloat;
  using Count = int;

  FloatRows& rows;
  int iterations = 0;
  Number stockPrice{};
  Number strikePrice{};
  Number stepGrowth{};
  Number upProbability{};
  int loopI = 0;
  int loopJ = 0;
  int loopK = 0;
  Number terminalMultiplier{};
  Number terminalDividendFactor{};
  Number exerciseValue{};
  Number nodeMultiplier{};
  Number nodeDividendFactor{};
  Number continuationValue{};

  // Nothing here fails, so no statement needs its mark.
  static void mark(numeric::StatementNumber /*number*/) {}
  [[nodiscard]] Number& nodeValue(int index) const { return rows.value[index]; }
  [[nodiscard]] Number& nextNodeValue(int index) const { return rows.next[index]; }
  // A step's count is looked up with its factor: the step stands for it.
  static int dividendsPaid(int step) { return step; }
  [[nodiscard]] Number dividendPower(int step) const { return rows.dividendFactor[step]; }
  [[nodiscard]] Number upPower(int exponent) const { return rows.up[exponent]; }
  [[nodiscard]] Number downPower(int exponent) const {
    return rows.downFromTop[iterations - exponent];
  }
};

// The steps of one valuation in checked float, beside its ProgramState.
class FloatTree {
 public:
  using Number = numeric::CheckedFloat;

  // With allowed false, every step is left to the Real statements.
  FloatTree(program_state::ProgramState& s, const FactorPowers& powers, bool allowed)
      : s_(s),
        enabled_(allowed && powers.up.lastExponent() >= 1 && numeric::floatHardwareAsAssumed()) {
    if (!enabled_) {
      return;
    }
    iterations_ = powers.up.lastExponent();
    const numeric::Real dividendBase = numeric::kOne - s.dividendYield;
    for (int exponent = 0; exponent <= iterations_; ++exponent) {
      rows_.up[exponent] = Number::of(powers.up.held(exponent));
      rows_.downFromTop[iterations_ - exponent] = Number::of(powers.down.held(exponent));
      rows_.dividendFactor[exponent] =
          Number::of(numeric::realPowInFloat(dividendBase, s.dividendsPaid.at(real(exponent))));
    }
  }

  // Statements 540 to 560; false when they have to run in Real.
  [[gnu::flatten]] bool expiration() {
    if (!enabled_) {
      return false;
    }
    FloatStep step = newStep();
    expirationNodes(step);
    if (!allExact(rows_.value, iterations_ + 1)) {
      return false;
    }
    s_.loopJ = real(step.loopJ);
    s_.terminalMultiplier = step.terminalMultiplier.toReal();
    s_.terminalDividendFactor = step.terminalDividendFactor.toReal();
    s_.exerciseValue = step.exerciseValue.toReal();
    nodeValuesAhead_ = iterations_ + 1;
    return true;
  }

  // Statements 570 to 650 of the pass that the ProgramState's loopJ counts;
  // false when they have to run in Real.
  [[gnu::flatten]] bool pass() {
    if (!enabled_) {
      return false;
    }
    FloatStep step = newStep();
    step.loopJ = static_cast<int>(s_.loopJ.toDouble());
    backwardNodes(step);
    const int stepNodes = (iterations_ - step.loopJ) + 1;
    if (!allExact(rows_.next, stepNodes)) {
      return false;
    }
    copyBack(step);
    s_.loopI = real(step.loopI);
    s_.loopK = real(step.loopK);
    s_.nodeMultiplier = step.nodeMultiplier.toReal();
    s_.nodeDividendFactor = step.nodeDividendFactor.toReal();
    s_.exerciseValue = step.exerciseValue.toReal();
    s_.continuationValue = step.continuationValue.toReal();
    nodeValuesAhead_ = std::max(nodeValuesAhead_, stepNodes);
    nextValuesAhead_ = std::max(nextValuesAhead_, stepNodes);
    return true;
  }

  // Writes the elements that steps done here changed to the ProgramState.
  // After a pass, nextNodeValue and nodeValue hold the same values up to the
  // pass's last node (the copy-back), so one row gives both.
  void store() {
    for (int i = 1; i <= nodeValuesAhead_; ++i) {
      s_.nodeValue.at(real(i)) = rows_.value[i].toReal();
    }
    for (int i = 1; i <= nextValuesAhead_; ++i) {
      s_.nextNodeValue.at(real(i)) = rows_.value[i].toReal();
    }
    nodeValuesAhead_ = 0;
    nextValuesAhead_ = 0;
  }

  // Reads the row back after a step run in Real.
  void load() {
    if (!enabled_) {
      return;
    }
    for (int i = 1; i <= iterations_ + 1; ++i) {
      rows_.value[i] = Number::of(s_.nodeValue.at(real(i)));
    }
  }

 private:
  // Every count here lies from 0 to FloatRows::kSize, well inside 16 bits.
  static numeric::Real real(int count) { return numeric::toReal(static_cast<std::int16_t>(count)); }

  // Whether row(1..last) is exact: a test of every element, without a
  // branch.
  static bool allExact(const FloatRows::Row& row, int last) {
    bool exact = true;
    for (int i = 1; i <= last; ++i) {
      exact &= row[i].isExact();
    }
    return exact;
  }

  FloatStep newStep() {
    return {.rows = rows_,
            .iterations = iterations_,
            .stockPrice = Number::of(s_.stockPrice),
            .strikePrice = Number::of(s_.strikePrice),
            .stepGrowth = Number::of(s_.stepGrowth),
            .upProbability = Number::of(s_.upProbability)};
  }

  program_state::ProgramState& s_;
  bool enabled_;
  int iterations_ = 0;
  // How many leading elements of nodeValue and nextNodeValue are behind the
  // row of values.
  int nodeValuesAhead_ = 0;
  int nextValuesAhead_ = 0;
  FloatRows rows_;
};

}  // namespace valuation
