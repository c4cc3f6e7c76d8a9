#pragma once

// The yardstick the program's valuation is measured against: the same tree
// in plain float, the engine's order of operations, no check, the row updated
// in place, the whole powers formed once per valuation by repeated
// multiplication. On one option of a year to maturity, 5 % a year and a
// sigma of 0.2, with or without four dividends of 1.25 %.
namespace plain_float {

inline constexpr int kSteps = 224;
inline constexpr float kDaysToMaturity = 365.0F;
inline constexpr float kOnePlusRate = 1.05F;
inline constexpr float kSigma = 0.2F;
inline constexpr float kPaymentYield = 0.0125F;

struct Case {
  int steps;
  float stockPrice;
  float strike;
  bool withDividends;

  [[nodiscard]] float dividendYield() const { return withDividends ? kPaymentYield : 0.0F; }
  // Four payments, one a quarter: the count of those paid by each step.
  [[nodiscard]] int paidByStep(int step) const {
    return withDividends ? (step * 4) / (steps + 1) : 0;
  }
};

// The option's value by the plain-float tree: on the baseline instructions
// (SSE2), and on AVX2 (which the caller checks the processor has).
float treeValue(const Case& option);
float treeValueAvx2(const Case& option);

}  // namespace plain_float
