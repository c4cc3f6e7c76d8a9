/*
 * Values an American call on a binomial tree in float: one inline routine tabulates the up, down
 * and dividend powers, sets the payoffs at expiry, then folds a single row back to the first step.
 * Two entry points run that routine, one on baseline instructions and one on AVX2. The step count
 * must lie from 1 to kSteps, since the routine divides by it and indexes its arrays unchecked.
 */
#include "plain_float_tree.hpp"

#include <array>
#include <cmath>

namespace plain_float {
namespace {

struct PlainTables {
  std::array<float, kSteps + 1> up;
  std::array<float, kSteps + 1> down;
  std::array<float, kSteps + 1> dividendFactor;
};

inline float plainTreeValueOf(const Case& option, PlainTables& tables) {
  const auto n = static_cast<float>(option.steps);
  const float years = kDaysToMaturity / 365.0F;
  const float rootStep = std::sqrt(years / n);
  const float up = std::exp(kSigma * rootStep);
  const float down = std::exp(-kSigma * rootStep);
  const float growth = std::pow(kOnePlusRate, years / n);
  const float upProbability = (growth - down) / (up - down);
  const float dividendBase = 1.0F - option.dividendYield();
  tables.up[0] = 1.0F;
  tables.down[0] = 1.0F;
  for (int e = 1; e <= option.steps; ++e) {
    tables.up[e] = tables.up[e - 1] * up;
    tables.down[e] = tables.down[e - 1] * down;
  }
  // With dividends and 224 steps, step 113 has 452 / 225 = 2 payments behind it, so its factor is
  // 0.9875 squared.
  for (int step = 0; step <= option.steps; ++step) {
    float factor = 1.0F;
    for (int paid = option.paidByStep(step); paid > 0; --paid) {
      factor *= dividendBase;
    }
    tables.dividendFactor[step] = factor;
  }
  std::array<float, kSteps + 2> value{};
  for (int j = 1; j <= option.steps + 1; ++j) {
    const float multiplier = tables.up[j - 1] * tables.down[option.steps - j + 1];
    const float exercise =
        ((multiplier * tables.dividendFactor[option.steps]) * option.stockPrice) - option.strike;
    value[j] = exercise > 0.0F ? exercise : 0.0F;
  }
  for (int j = 1; j <= option.steps; ++j) {
    const int nodes = option.steps - j + 1;
    const float factor = tables.dividendFactor[option.steps - j];
    // The order must ascend: value[i + 1] still holds the later step's value when node i reads it.
    for (int i = 1; i <= nodes; ++i) {
      const float multiplier = tables.up[i - 1] * tables.down[option.steps - j - i + 1];
      const float exercise = ((multiplier * factor) * option.stockPrice) - option.strike;
      const float hold =
          (((1.0F - upProbability) * value[i]) + (value[i + 1] * upProbability)) / growth;
      value[i] = exercise > hold ? exercise : hold;
    }
  }
  return value[1];
}

}  // namespace

[[gnu::noinline]] float treeValue(const Case& option) {
  PlainTables tables;
  return plainTreeValueOf(option, tables);
}

// Flatten pulls the shared routine into this function, so its loops are compiled for AVX2 instead
// of calling a baseline copy.
[[gnu::noinline, gnu::target("avx2"), gnu::flatten]] float treeValueAvx2(const Case& option) {
  PlainTables tables;
  return plainTreeValueOf(option, tables);
}

}  // namespace plain_float
