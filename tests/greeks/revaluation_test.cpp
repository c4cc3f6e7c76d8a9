#include "greeks/revaluation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "prepared_option.hpp"
#include "support/case_name.hpp"
#include "support/failure_of.hpp"
#include "valuation/valuation.hpp"

namespace greeks {
namespace {

// Valuations that succeed, fail, or succeed with an up-probability outside
// 0..1 (table: name, terms, whether valueOption fails, whether the value
// means something).
struct RevaluationCase {
  std::string name;
  OptionTerms terms;
  bool fails;
  bool meaningful;
};

void PrintTo(const RevaluationCase& c, std::ostream* out) {
  *out << c.name;
}

class Revaluation : public testing::TestWithParam<RevaluationCase> {};

TEST_P(Revaluation, GivesOnlyValuesThatMeanSomething) {
  const RevaluationCase& c = GetParam();
  ProgramState s = prepared(c.terms);
  const std::optional<Real> value = meaningfulValue(s);
  EXPECT_EQ(testing_support::failureOf([&s] { valuation::valueOption(s); }).has_value(), c.fails);
  ASSERT_EQ(value.has_value(), c.meaningful);
  if (value) {
    EXPECT_EQ(*value, s.nodeValue.at(numeric::kOne)) << "the valuation's own value";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Revaluation,
    testing::ValuesIn(std::vector<RevaluationCase>{
        {"Typical", {}, false, true},
        // Division by zero in line 490.
        {"NoSteps", {.iterations = 0}, true, false},
        // The stock grows more slowly than money: up-probability 1.04, value
        // 0 and delta -2771.
        {"UpProbabilityAboveOne", {.sigma = 0.003}, false, false},
        // Money shrinks faster than the stock can fall: up-probability below 0.
        {"UpProbabilityBelowZero", {.onePlusRate = 0.95, .sigma = 0.003}, false, false},
        // R below 0 with a whole exponent: a step growth of -1.05 over one
        // step of a year, below the down factor.
        {"NegativeGrowth", {.iterations = 1, .onePlusRate = -1.05}, false, false},
    }),
    testing_support::CaseName());

}  // namespace
}  // namespace greeks
