#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "numeric/checked_float.hpp"
#include "numeric/real.hpp"
#include "numeric/real_math.hpp"
#include "numeric/statement.hpp"
#include "power_table.hpp"
#include "program_state/program_state.hpp"
#include "tree_statements.hpp"

namespace valuation {

// The tree's steps in hardware float: the statements of tree_statements.hpp,
// run over rows of floats instead of the ProgramState's Reals, with the Real
// statements as the way back. A step runs in one of three ways.
//
// 1. Proven: plain float, no check at all, the row of node values updated in
//    place. Before such steps run, a proof shows that every result they form
//    lies where hardware float and Real give the same number: zero, or a
//    magnitude from 2^-125 up to 2^126, formed as follows.
//    - A product or quotient of two floats whose exact value lies from
//      2^-126 to below 2^127 is rounded once, to nearest with ties to even,
//      on the 24-bit grid that the Reals and the float normals share there:
//      the same number. A factor of zero gives zero in both (zero's sign,
//      which float keeps, changes no comparison and no magnitude; toReal
//      drops it).
//    - A sum of two floats of one sign, or of two whose magnitudes lie less
//      than 2^24 times apart (their exponents at most 24 apart), is rounded
//      alike too when its exact value lies from 2^-126 to below 2^127: the
//      exponent-difference rule keeps the larger operand only for operands
//      further apart, and there a sum of one sign rounds to that operand as
//      well (the other lies below half a unit of its last place). A sum of
//      two floats of magnitude 2^-102 or more is a multiple of 2^-125, so
//      it is zero or at least 2^-125 in magnitude.
//    - A comparison of values that are the Reals compares the Reals.
//    The bounds are formed in double from the tables' and the row's extreme
//    values; each is off by less than 2^-20 of itself (a few roundings of
//    2^-24 each), which kSlack covers with room to spare.
//    The exercise chain (545 to 555, 580 to 600) depends on the node's place
//    alone: the proof runs once per valuation (proveExercise), from the
//    power tables' least and greatest values against the stock price and
//    the strike, and gives the least and greatest exercise value that isn't
//    zero. The continuation chain (610) depends on the row: with 0 < P < 1
//    and RN > 0 every value is 0 or positive, and a node whose two values
//    are each 0 or from smallLimit_ to largeLimit_ forms every result in
//    range, its continuation 0 or from shrink_ times its smaller nonzero
//    value to growth_ times its larger one (proveContinuation). One scan of
//    the row, its smallest nonzero and its largest value, then clears as
//    many passes as those bounds, pass by pass, stay within the limits
//    (passesCleared).
// 2. At the underflow frontier, where some values have fallen below
//    smallLimit_ (deep out of the money, the values shrink towards 0 step
//    by step): the nodes that read such a value run by the Real statements,
//    over a row of Reals; every other node, whose values are 0 or within
//    the limits, runs proven. The Real nodes read values no larger than
//    largeLimit_ (the scan says so, or the pass is checked instead), their
//    exercise chains are proven and they divide by an RN above 0: none of
//    them can fail. Their results that float cannot hold (below 2^-126)
//    stay beside the row, in the scratch rows' band, and every node that
//    reads one is again a Real node.
// 3. Checked, where no proof holds: every operation a CheckedFloat
//    operation, which gives the Real operation's result or is not exact
//    (checked_float.hpp says why); every value of a node flows into its
//    result, a NaN operand gives NaN, and greaterOf keeps it, so a step whose
//    every result is exact had every operation exact. When any result is not
//    exact, nothing of the step is kept: the engine runs the whole step
//    again by the Real statements, from the state the step started from, so
//    the first failure in their order arises at its own statement and node,
//    as without this path, and the row is read back after it (load()).
//
// None of the statements run here could have failed. Their failures are: a
// power that fails (Overflow, DivisionByZero, IllegalFunctionCall), but the
// powers and factors here are those that realPowInFloat formed, which is
// exactly when realPow gives that value without failing (and realPow depends
// on its base and exponent alone, so the power formed once is the one every
// node would get); an operation that overflows, whose result is 2^127 or
// more, outside every proof and not exact; the division by a stepGrowth of 0
// (610), outside every proof and infinity or NaN, not exact; an index outside
// the arrays, which no whole iterations from 1 to 224 reaches. The counters
// are whole numbers far below 2^24, so the Real additions that count them are
// exact: the ints here end where the Real counters end.
//
// The counters and the last node's values, and the rows of node values, go
// to the ProgramState only where Real code reads them: before a step runs in
// Real, before the step two after now is kept and the delta taken, and when
// the valuation ends (store()). Statement
// marks are dropped, nothing here failing. The statements run over a
// FloatStep, made afresh for each step or run of proven passes: its counters
// and node values are the step's own locals, which the compiler keeps in
// registers, so that the nodes of a pass, independent of each other, run as
// vectors: SSE2, the baseline of
// every x86-64, or AVX2 where the processor has it (without FMA: every
// operation rounds on its own). The path runs only when iterations is a whole
// number from 1 to 224 (the power tables hold its exponents) and the hardware
// rounds as assumed (floatHardwareAsAssumed).

// Which instructions the steps in float may use; None leaves every step to
// the Real statements.
enum class FloatPath { None, Baseline, Avx2 };

// Rows indexed like the ProgramState's arrays.
inline constexpr int kRowSize = PowerTable::kSize + 1;
template <typename Number>
using Row = std::array<Number, kRowSize>;

// upFactor's and downFactor's powers and the dividend factors, as checked
// floats: not exact where realPowInFloat formed none, or float cannot hold
// it.
struct FloatTables {
  alignas(64) Row<numeric::CheckedFloat> up;
  // downFactor's powers from the highest exponent down, so that a pass,
  // whose exponent of downFactor falls by one from node to node, reads them
  // upwards.
  alignas(64) Row<numeric::CheckedFloat> downFromTop;
  // (1 - dividendYield) raised to dividendsPaid of each step.
  Row<numeric::CheckedFloat> dividendFactor;
};

// A table entry as a step's Number: a checked float as it is, a plain float
// or a Real as its value (which the proofs have shown exact).
template <typename Number>
Number tableNumber(numeric::CheckedFloat entry) {
  if constexpr (std::is_same_v<Number, numeric::CheckedFloat>) {
    return entry;
  } else if constexpr (std::is_same_v<Number, float>) {
    return entry.toFloat();
  } else {
    return entry.toReal();
  }
}

// One step of the tree over rows of Number: the Tree that the statements run
// over, with the counters and the node values of the ProgramState under
// their names. An in-place step updates one row (node i reads values i and
// i + 1 and then writes value i, which no later node of the pass reads); the
// checked step writes a row of its own, kept only when all of it is exact.
template <typename NumberType, bool kInPlace>
struct FloatStep {
  using Number = NumberType;
  using Count = int;

  const FloatTables& tables;
  Row<Number>& value;
  // The row that the step builds: value itself in place.
  Row<Number>& next;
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
  [[nodiscard]] Number& nodeValue(int index) const { return value[index]; }
  [[nodiscard]] Number& nextNodeValue(int index) const {
    if constexpr (kInPlace) {
      return value[index];
    } else {
      return next[index];
    }
  }
  // A step's count is looked up with its factor: the step stands for it.
  static int dividendsPaid(int step) { return step; }
  [[nodiscard]] Number dividendPower(int step) const {
    return tableNumber<Number>(tables.dividendFactor[step]);
  }
  [[nodiscard]] Number upPower(int exponent) const {
    return tableNumber<Number>(tables.up[exponent]);
  }
  [[nodiscard]] Number downPower(int exponent) const {
    return tableNumber<Number>(tables.downFromTop[iterations - exponent]);
  }
};

using ProvenStep = FloatStep<float, true>;
using CheckedStep = FloatStep<numeric::CheckedFloat, false>;
using RealStep = FloatStep<numeric::Real, true>;

// What one scan of a row finds: the bits of its smallest nonzero magnitude
// (INT32_MAX when every value is 0) and of its largest, and the first and
// last index of a value below the small limit that isn't 0 (INT_MAX and -1
// when there is none). Magnitudes are compared as bits, in which floats of
// one sign order like their values: integer minima and maxima vectorize.
struct RowScan {
  std::int32_t smallestBits = INT32_MAX;
  std::int32_t largestBits = 0;
  int firstSmall = INT_MAX;
  int lastSmall = -1;
};

// The loops of the proven steps, compiled for the baseline and for AVX2.
//
// The loop has no branch and no choice between a value and a constant: the
// tests are unsigned comparisons of the bits less 1 (which takes 0 to the
// largest value) and masks, so that it runs as vectors.
inline RowScan scanRowOf(const Row<float>& row, int last, std::int32_t smallBits) {
  std::uint32_t smallestLessOne = UINT32_MAX;
  std::int32_t largest = 0;
  int firstSmall = INT_MAX;
  int lastSmall = -1;
  const auto smallLessOne = static_cast<std::uint32_t>(smallBits) - 1U;
  for (int i = 1; i <= last; ++i) {
    const std::int32_t bits = std::bit_cast<std::int32_t>(row[i]) & INT32_MAX;
    const std::uint32_t lessOne = static_cast<std::uint32_t>(bits) - 1U;
    smallestLessOne = std::min(smallestLessOne, lessOne);
    largest = std::max(largest, bits);
    // All ones where the value is 0 or not small, no bit where it is.
    const int notSmall = -static_cast<int>(lessOne >= smallLessOne);
    firstSmall = std::min(firstSmall, i | (notSmall & INT_MAX));
    lastSmall = std::max(lastSmall, i | notSmall);
  }
  const auto smallest = static_cast<std::int32_t>(smallestLessOne + 1U);
  return {smallest == 0 ? INT32_MAX : smallest, largest, firstSmall, lastSmall};
}

// The passes from firstLoopJ on, count of them, in one run; compiled into
// each instruction set's function below, which the flatten inlines it into.
// A pass sets every counter and scalar before it reads it, so each starts
// from the step as every pass starts it, and only the last one's counters
// and last node are kept: the others' are dead when their loop ends, and
// the loop carries no value out of its vectors.
inline ProvenStep provenPassesOf(const ProvenStep& start, int firstLoopJ, int count) {
  const int lastLoopJ = firstLoopJ + count - 1;
  for (int loopJ = firstLoopJ; loopJ < lastLoopJ; ++loopJ) {
    ProvenStep step = start;
    step.loopJ = loopJ;
    backwardNodes(step);
  }
  ProvenStep step = start;
  step.loopJ = lastLoopJ;
  backwardNodes(step);
  copyBack(step);
  return step;
}

// Each runs a step of its own, a local whose fields the compiler can keep in
// registers, from the step as every pass starts it, and gives it back.
[[gnu::flatten]] inline ProvenStep provenExpiration(const ProvenStep& start) {
  ProvenStep step = start;
  expirationNodes(step);
  return step;
}
// The passes from firstLoopJ on, count of them, in one run.
[[gnu::flatten]] inline ProvenStep provenPasses(const ProvenStep& start, int firstLoopJ,
                                                int count) {
  return provenPassesOf(start, firstLoopJ, count);
}
[[gnu::flatten]] inline RowScan scanRow(const Row<float>& row, int last, std::int32_t smallBits) {
  return scanRowOf(row, last, smallBits);
}
[[gnu::flatten, gnu::target("avx2")]] inline ProvenStep provenExpirationAvx2(
    const ProvenStep& start) {
  ProvenStep step = start;
  expirationNodes(step);
  return step;
}
[[gnu::flatten, gnu::target("avx2")]] inline ProvenStep provenPassesAvx2(const ProvenStep& start,
                                                                         int firstLoopJ,
                                                                         int count) {
  return provenPassesOf(start, firstLoopJ, count);
}
[[gnu::flatten, gnu::target("avx2")]] inline RowScan scanRowAvx2(const Row<float>& row, int last,
                                                                 std::int32_t smallBits) {
  return scanRowOf(row, last, smallBits);
}

// The rows of a valuation's steps that are not proven, which a FloatTree
// makes on first need: a valuation whose every step is proven neither forms
// nor clears them.
struct ScratchRows {
  Row<numeric::Real> bandValue;
  Row<numeric::Real> frontier;
  Row<numeric::CheckedFloat> checkedValue;
  Row<numeric::CheckedFloat> checkedNext;
  // Where the row's value is one that float cannot hold, in bandValue.
  Row<bool> band{};
};

// The steps of one valuation in hardware float, beside its ProgramState.
class FloatTree {
 public:
  using Checked = numeric::CheckedFloat;
  using Real = numeric::Real;

  FloatTree(program_state::ProgramState& s, const FactorPowers& powers, FloatPath path)
      : s_(s),
        iterations_(powers.up.lastExponent()),
        enabled_(path != FloatPath::None && powers.up.lastExponent() >= 1 &&
                 numeric::floatHardwareAsAssumed()),
        avx2_(path == FloatPath::Avx2),
        provenStart_(newStep<ProvenStep>(value_, value_)) {
    if (!enabled_) {
      return;
    }
    const int last = iterations_;
    for (int exponent = 0; exponent <= last; ++exponent) {
      tables_.up[exponent] = powers.up.checked(exponent);
    }
    for (int index = 0; index <= last; ++index) {
      tables_.downFromTop[index] = powers.down.checked(last - index);
    }
    // The counts change at a few steps only: a factor is formed once per run
    // of steps with one count.
    const Real dividendBase = numeric::kOne - s.dividendYield;
    const auto paid = s.dividendsPaid.elements();
    Checked factor = Checked::of(numeric::realPowInFloat(dividendBase, paid[0]));
    for (int step = 0; step <= last; ++step) {
      if (step > 0 && paid[step] != paid[step - 1]) {
        factor = Checked::of(numeric::realPowInFloat(dividendBase, paid[step]));
      }
      tables_.dividendFactor[step] = factor;
    }
    proven_ = proveExercise() && proveContinuation();
  }

  // Whether steps run here at all, over a tree of iterations() steps.
  [[nodiscard]] bool enabled() const { return enabled_; }
  [[nodiscard]] int iterations() const { return iterations_; }

  // Statements 540 to 560; false when they have to run in Real.
  bool expiration() {
    if (!enabled_) {
      return false;
    }
    if (proven_) {
      keepExpiration(avx2_ ? provenExpirationAvx2(provenStart_) : provenExpiration(provenStart_));
      return true;
    }
    Row<Checked>& checkedValue = scratch().checkedValue;
    auto step = newStep<CheckedStep>(checkedValue, checkedValue);
    expirationNodes(step);
    if (!allExact(checkedValue, iterations_ + 1)) {
      return false;
    }
    fromChecked(iterations_ + 1);
    keepExpiration(step);
    return true;
  }

  // Statements 570 to 650 of passes loopJ to at most lastLoopJ, as many as
  // run here in one go; how many ran, 0 when pass loopJ has to run in Real.
  int passes(int loopJ, int lastLoopJ) {
    if (!enabled_) {
      return 0;
    }
    const int stepNodes = (iterations_ - loopJ) + 1;
    if (!proven_) {
      return checkedPass(loopJ, stepNodes) ? 1 : 0;
    }
    if (passesCleared_ == 0) {
      const RowScan scan = scanNodeValues(stepNodes + 1);
      passesCleared_ = passesCleared(scan, stepNodes);
      if (passesCleared_ == 0) {
        if (std::bit_cast<float>(scan.largestBits) > largeLimit_) {
          return checkedPass(loopJ, stepNodes) ? 1 : 0;
        }
        frontierPass(loopJ, stepNodes, scan);
        return 1;
      }
    }
    const int count = std::min(passesCleared_, (lastLoopJ - loopJ) + 1);
    passesCleared_ -= count;
    provenPasses(loopJ, stepNodes, count);
    return count;
  }

  // Writes what steps done here changed to the ProgramState: the last pass's
  // counters and last node, and the elements of the rows. After a pass,
  // nextNodeValue and nodeValue hold the same values up to the pass's last
  // node (the copy-back), so one row gives both.
  void store() {
    if (scalarsAhead_) {
      s_.loopI = real(last_.loopI);
      s_.loopK = real(last_.loopK);
      s_.nodeMultiplier = Real(last_.nodeMultiplier);
      s_.nodeDividendFactor = Real(last_.nodeDividendFactor);
      s_.exerciseValue = Real(last_.exerciseValue);
      s_.continuationValue = last_.continuationInReal.value_or(Real(last_.continuationValue));
      scalarsAhead_ = false;
    }
    storeRow(s_.nodeValue.elements(), nodeValuesAhead_);
    storeRow(s_.nextNodeValue.elements(), nextValuesAhead_);
    nodeValuesAhead_ = 0;
    nextValuesAhead_ = 0;
  }

  // Reads the row back after a step run in Real.
  void load() {
    if (!enabled_) {
      return;
    }
    for (int i = 1; i <= iterations_ + 1; ++i) {
      putValue(i, s_.nodeValue.elements()[i]);
    }
    passesCleared_ = 0;
  }

 private:
  // The counters and values of a pass's last node, as the ProgramState is to
  // hold them; a continuation value below float's normal range, from a Real
  // node, beside them.
  struct LastNode {
    int loopI = 0;
    int loopK = 0;
    float nodeMultiplier = 0.0F;
    float nodeDividendFactor = 0.0F;
    float exerciseValue = 0.0F;
    float continuationValue = 0.0F;
    std::optional<Real> continuationInReal;
  };

  // Results from 2^-125 up to 2^126 in magnitude are where the proofs place
  // every result of a proven step (2^-126 and 2^127 with a factor of room).
  static constexpr double kLeast = 0x1p-125;
  static constexpr double kGreatest = 0x1p126;
  // Sums of operands at least this large are multiples of 2^-125.
  static constexpr double kLeastSummand = 0x1p-102;
  // Operands of a difference closer than this ratio have exponents at most
  // 24 apart.
  static constexpr double kExponentSpan = 0x1p24;
  static constexpr double kSlack = 1 + 0x1p-16;
  // More passes than any tree has, and the margin taken off a count of
  // passes formed from logarithms.
  static constexpr int kNever = INT_MAX / 2;
  static constexpr double kRoundingMargin = 0x1p-20;

  // Every count here lies from 0 to kRowSize, whole numbers that float holds
  // exactly: the Real of the float is the count's.
  static Real real(int count) { return Real(static_cast<float>(count)); }

  // Whether row(1..last) is exact: a test of every element, without a
  // branch.
  static bool allExact(const Row<Checked>& row, int last) {
    bool exact = true;
    for (int i = 1; i <= last; ++i) {
      exact &= row[i].isExact();
    }
    return exact;
  }

  // The least and greatest magnitude of table(0..last), in double; nothing
  // when an entry is not exact or is zero.
  struct Extremes {
    double least;
    double greatest;
  };
  static std::optional<Extremes> extremes(const Row<Checked>& table, int last) {
    // Magnitudes compared as bits: integer minima and maxima, which
    // vectorize; a NaN's bits lie above infinity's, zero's below every
    // other.
    std::int32_t least = INT32_MAX;
    std::int32_t greatest = 0;
    for (int i = 0; i <= last; ++i) {
      const std::int32_t bits = std::bit_cast<std::int32_t>(table[i].toFloat()) & INT32_MAX;
      least = std::min(least, bits);
      greatest = std::max(greatest, bits);
    }
    constexpr std::int32_t kInfinityBits = 0x7F800000;
    if (least == 0 || greatest >= kInfinityBits) {
      return std::nullopt;
    }
    return Extremes{std::bit_cast<float>(least), std::bit_cast<float>(greatest)};
  }

  // Whether every exercise chain of the valuation is proven, the products
  // (545, 555, 580, 600) from the tables' extremes, the difference with the
  // strike by its operands' ratio and size; sets the least nonzero and the
  // greatest exercise value.
  bool proveExercise() {
    const auto up = extremes(tables_.up, iterations_);
    const auto down = extremes(tables_.downFromTop, iterations_);
    const auto dividend = extremes(tables_.dividendFactor, iterations_);
    const Checked stock = Checked::of(s_.stockPrice);
    const Checked strike = Checked::of(s_.strikePrice);
    if (!up || !down || !dividend || !stock.isExact() || !strike.isExact()) {
      return false;
    }
    const auto inRange = [](double least, double greatest) {
      return least >= kLeast && greatest <= kGreatest;
    };
    const double multiplierLeast = up->least * down->least / kSlack;
    const double multiplierGreatest = up->greatest * down->greatest * kSlack;
    const double factoredLeast = multiplierLeast * dividend->least / kSlack;
    const double factoredGreatest = multiplierGreatest * dividend->greatest * kSlack;
    if (!inRange(multiplierLeast, multiplierGreatest) ||
        !inRange(factoredLeast, factoredGreatest)) {
      return false;
    }
    const double price = std::fabs(static_cast<double>(stock.toFloat()));
    const double strikeSize = std::fabs(static_cast<double>(strike.toFloat()));
    const double pricedLeast = factoredLeast * price / kSlack;
    const double pricedGreatest = factoredGreatest * price * kSlack;
    if (price != 0.0 && !inRange(pricedLeast, pricedGreatest)) {
      return false;
    }
    if (price == 0.0 && strikeSize == 0.0) {
      // Every exercise value is 0, none a node's nonzero value.
      exerciseLeast_ = HUGE_VAL;
      exerciseGreatest_ = 0.0;
      return true;
    }
    if (price == 0.0 || strikeSize == 0.0) {
      // One operand of 555 and 600 is zero: the other is the difference.
      exerciseLeast_ = price == 0.0 ? strikeSize : pricedLeast;
      exerciseGreatest_ = price == 0.0 ? strikeSize : pricedGreatest;
      return inRange(exerciseLeast_, exerciseGreatest_);
    }
    const double operandLeast = std::min(pricedLeast, strikeSize);
    if (pricedGreatest >= kExponentSpan * strikeSize || strikeSize >= kExponentSpan * pricedLeast ||
        operandLeast < kLeastSummand || pricedGreatest + strikeSize > kGreatest) {
      return false;
    }
    // Both operands are multiples of the unit in the last place of the
    // smaller one's least value, at least 2^-24 of it: so is a nonzero
    // difference.
    exerciseLeast_ = operandLeast * 0x1p-25;
    exerciseGreatest_ = (pricedGreatest + strikeSize) * kSlack;
    return true;
  }

  // Whether the continuation chain has a proof at all (0 < P < 1, 1 - P the
  // Real difference, RN > 0), and its limits: a node whose two values are
  // each 0 or from smallLimit_ to largeLimit_ has (1 - P) and P times them at
  // least 2^-125 and at most 2^125, their sum (of one sign) at most 2^126,
  // and the quotient by RN from 2^-125 to 2^125; the continuation is then 0
  // or at least shrink_ times the smaller nonzero value, and at most growth_
  // times the larger one.
  bool proveContinuation() {
    const Checked p = Checked::of(s_.upProbability);
    const Checked oneLessP = Checked(1.0F) - p;
    const Checked growth = Checked::of(s_.stepGrowth);
    if (!p.isExact() || !oneLessP.isExact() || !growth.isExact()) {
      return false;
    }
    const double up = p.toFloat();
    const double down = oneLessP.toFloat();
    const double rn = growth.toFloat();
    if (!(up > 0.0 && down > 0.0 && rn > 0.0)) {
      return false;
    }
    const double weight = std::min(up, down);
    smallLimit_ = static_cast<float>(kLeast * std::max(1.0, rn) / weight * kSlack * kSlack);
    largeLimit_ = static_cast<float>(0x1p125 * std::min(1.0, rn) / (kSlack * kSlack));
    shrink_ = weight / rn / (kSlack * kSlack);
    growth_ = kSlack * kSlack / rn;
    shrinkRate_ = -std::log2(shrink_);
    growthRate_ = std::log2(growth_);
    // The exercise values' bounds, the same for every scan.
    exerciseSmallOutside_ =
        exerciseLeast_ < smallLimit_
            ? 1
            : 1 + firstOutside(std::log2(exerciseLeast_ / smallLimit_), shrinkRate_);
    exerciseLargeOutside_ =
        exerciseGreatest_ > largeLimit_
            ? 1
            : 1 + firstOutside(std::log2(largeLimit_ / exerciseGreatest_), growthRate_);
    return smallLimit_ < largeLimit_;
  }

  // How many passes, from the one that builds stepNodes nodes on, the row's
  // scan clears. Pass by pass, the smallest nonzero value shrinks by at most
  // shrink_ or is an exercise value, and the largest grows by at most
  // growth_ or is one; so after k passes, k >= 1, the smallest is at least
  // smallest * shrink_^k and exerciseLeast_ * min(1, shrink_)^(k - 1), the
  // largest at most largest * growth_^k and exerciseGreatest_ * max(1,
  // growth_)^(k - 1). The passes cleared are those before the first k at
  // which one of these four leaves its limit; each moves the same way pass
  // after pass, so its first k comes from logarithms (firstOutside); a scan
  // takes the row's by their exponents, which count no pass too many.
  [[nodiscard]] int passesCleared(const RowScan& scan, int stepNodes) const {
    const double smallest =
        scan.smallestBits == INT32_MAX ? HUGE_VAL : std::bit_cast<float>(scan.smallestBits);
    const double largest = std::bit_cast<float>(scan.largestBits);
    if (!(smallest >= smallLimit_ && largest <= largeLimit_)) {
      return 0;
    }
    return std::min({stepNodes, exerciseSmallOutside_, exerciseLargeOutside_,
                     firstOutside(binaryExponent(smallest / smallLimit_), shrinkRate_),
                     firstOutside(binaryExponent(largeLimit_ / largest), growthRate_)});
  }

  // The binary logarithm of a ratio of at least 1, rounded down (its
  // exponent, read from its bits): a headroom no larger than the ratio's,
  // which a scan forms without a call of log2. Infinite for infinity.
  static double binaryExponent(double ratio) {
    constexpr int kFractionBits = 52;
    constexpr std::uint64_t kExponentField = 0x7FF;
    constexpr int kBias = 1023;
    const auto field =
        static_cast<int>((std::bit_cast<std::uint64_t>(ratio) >> kFractionBits) & kExponentField);
    return field == kExponentField ? HUGE_VAL : field - kBias;
  }

  // The first k >= 1 at which a bound that starts headroom >= 0 inside its
  // limit and moves rate towards it per pass (both binary logarithms) is
  // outside it: where headroom - k * rate < 0; never (kNever) when rate is
  // not above 0. Only counts up to a tree's 224 passes matter (more are
  // capped at the passes left), and for those the quotient's roundings are
  // below 2^-40, far below kRoundingMargin, which is taken off: no k is
  // counted inside that the bounds' own values would put outside.
  static int firstOutside(double headroom, double rate) {
    if (!(rate > 0.0)) {
      return kNever;
    }
    const double inside = std::floor((headroom / rate) - kRoundingMargin);
    return inside >= kNever ? kNever : static_cast<int>(inside) + 1;
  }

  RowScan scanNodeValues(int last) const {
    const auto smallBits = std::bit_cast<std::int32_t>(smallLimit_);
    return avx2_ ? scanRowAvx2(value_, last, smallBits) : scanRow(value_, last, smallBits);
  }

  // The count passes from loopJ on, the first of stepNodes nodes.
  void provenPasses(int loopJ, int stepNodes, int count) {
    keepPass(avx2_ ? provenPassesAvx2(provenStart_, loopJ, count)
                   : valuation::provenPasses(provenStart_, loopJ, count),
             stepNodes);
  }

  // A pass whose nodes from the scan's first small value less one to its
  // last read a value below smallLimit_: those nodes run by the Real
  // statements, from the values they read as Reals, the others proven. The
  // values those nodes read are set to 0 for the proven loop, whose results
  // there are not kept, so that it meets no subnormal operand.
  void frontierPass(int loopJ, int stepNodes, const RowScan& scan) {
    const int firstNode = std::max(1, scan.firstSmall - 1);
    const int lastNode = std::min(stepNodes, scan.lastSmall);
    const int lastRead = std::max(lastNode + 1, scan.lastSmall);
    Row<Real>& frontier = scratch().frontier;
    for (int i = firstNode; i <= lastRead; ++i) {
      frontier[i] = realValue(i);
    }
    for (int i = scan.firstSmall; i <= scan.lastSmall; ++i) {
      value_[i] = 0.0F;
    }
    provenPasses(loopJ, stepNodes, 1);
    auto step = newStep<RealStep>(frontier, frontier);
    step.loopJ = loopJ;
    for (step.loopI = firstNode; step.loopI <= lastNode; ++step.loopI) {
      backwardNode(step);
    }
    // The Real nodes' results, and a small value above the pass's last node
    // (which no node of it writes) as it was.
    for (int i = firstNode; i <= std::max(lastNode, scan.lastSmall); ++i) {
      putValue(i, frontier[i]);
    }
    if (lastNode == stepNodes) {
      last_.continuationInReal = step.continuationValue;
    }
  }

  bool checkedPass(int loopJ, int stepNodes) {
    ScratchRows& rows = scratch();
    for (int i = 1; i <= stepNodes + 1; ++i) {
      rows.checkedValue[i] = rows.band[i] ? Checked::of(rows.bandValue[i]) : Checked(value_[i]);
    }
    auto step = newStep<CheckedStep>(rows.checkedValue, rows.checkedNext);
    step.loopJ = loopJ;
    backwardNodes(step);
    if (!allExact(rows.checkedNext, stepNodes)) {
      return false;
    }
    copyBack(step);
    fromChecked(stepNodes);
    keepPass(step, stepNodes);
    return true;
  }

  template <typename Step>
  Step newStep(Row<typename Step::Number>& value, Row<typename Step::Number>& next) {
    using Number = typename Step::Number;
    const auto number = [](Real real) {
      if constexpr (std::is_same_v<Number, Real>) {
        return real;
      } else {
        return tableNumber<Number>(Checked::of(real));
      }
    };
    return {.tables = tables_,
            .value = value,
            .next = next,
            .iterations = iterations_,
            .stockPrice = number(s_.stockPrice),
            .strikePrice = number(s_.strikePrice),
            .stepGrowth = number(s_.stepGrowth),
            .upProbability = number(s_.upProbability)};
  }

  template <typename Step>
  void keepExpiration(const Step& step) {
    s_.loopJ = real(step.loopJ);
    s_.terminalMultiplier = Real(toFloat(step.terminalMultiplier));
    s_.terminalDividendFactor = Real(toFloat(step.terminalDividendFactor));
    s_.exerciseValue = Real(toFloat(step.exerciseValue));
    nodeValuesAhead_ = iterations_ + 1;
  }

  template <typename Step>
  void keepPass(const Step& step, int stepNodes) {
    last_ = {.loopI = step.loopI,
             .loopK = step.loopK,
             .nodeMultiplier = toFloat(step.nodeMultiplier),
             .nodeDividendFactor = toFloat(step.nodeDividendFactor),
             .exerciseValue = toFloat(step.exerciseValue),
             .continuationValue = toFloat(step.continuationValue),
             .continuationInReal = std::nullopt};
    scalarsAhead_ = true;
    nodeValuesAhead_ = std::max(nodeValuesAhead_, stepNodes);
    nextValuesAhead_ = std::max(nextValuesAhead_, stepNodes);
  }

  static float toFloat(float value) { return value; }
  static float toFloat(Checked value) { return value.toFloat(); }

  // The checked row's first count values, all exact, as the row.
  void fromChecked(int count) {
    for (int i = 1; i <= count; ++i) {
      value_[i] = scratch_->checkedValue[i].toFloat();
      scratch_->band[i] = false;
    }
  }

  // Elements 1 to last of the row to one of the ProgramState's arrays.
  void storeRow(std::span<Real, kRowSize> array, int last) const {
    if (!scratch_) {
      for (int i = 1; i <= last; ++i) {
        array[i] = Real(value_[i]);
      }
      return;
    }
    for (int i = 1; i <= last; ++i) {
      array[i] = realValue(i);
    }
  }

  // Element i of the row as a Real.
  [[nodiscard]] Real realValue(int i) const {
    return scratch_ && scratch_->band[i] ? scratch_->bandValue[i] : Real(value_[i]);
  }

  // Sets element i of the row to a Real: in the row when float holds it,
  // beside it otherwise, the row then holding its float rounding (a
  // subnormal, not zero), which every scan finds below smallLimit_.
  void putValue(int i, Real real) {
    const double size = std::fabs(real.toDouble());
    value_[i] = static_cast<float>(real.toDouble());
    const bool inBand = size != 0.0 && size < 0x1p-126;
    if (inBand || scratch_) {
      scratch().band[i] = inBand;
      scratch_->bandValue[i] = real;
    }
  }

  // The rows first, the widest alignment first, the counters and flags
  // last: little padding.
  FloatTables tables_;
  // Written before read, as the rows below: no zeroing per valuation.
  alignas(64) Row<float> value_;
  ScratchRows& scratch() {
    if (!scratch_) {
      scratch_.emplace();
    }
    return *scratch_;
  }
  std::optional<ScratchRows> scratch_;
  program_state::ProgramState& s_;
  // The proofs' bounds.
  double exerciseLeast_ = 0.0;
  double exerciseGreatest_ = 0.0;
  double shrink_ = 0.0;
  double growth_ = 0.0;
  // Their binary logarithms, towards the limits, and the first pass at
  // which the exercise values' bounds leave them.
  double shrinkRate_ = 0.0;
  double growthRate_ = 0.0;
  int exerciseSmallOutside_ = 0;
  int exerciseLargeOutside_ = 0;
  float smallLimit_ = 0.0F;
  float largeLimit_ = 0.0F;
  LastNode last_;
  int iterations_;
  int passesCleared_ = 0;
  // How many leading elements of nodeValue and nextNodeValue are behind the
  // row of values.
  int nodeValuesAhead_ = 0;
  int nextValuesAhead_ = 0;
  bool enabled_;
  bool avx2_;
  bool proven_ = false;
  bool scalarsAhead_ = false;
  // A proven step as every pass starts it.
  ProvenStep provenStart_;
};

}  // namespace valuation
