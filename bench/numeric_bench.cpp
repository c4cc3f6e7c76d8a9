// Each operation on Real beside the same work on native float, in the same
// loop over the same operands, so that one run shows their ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <random>
#include <vector>

#include "numeric/real.hpp"
#include "numeric/real_math.hpp"

namespace {

using numeric::Real;

// Every operand vector has this length, and the timed loops index up to it without a bounds check,
// so the draws and the loops must keep sharing this constant.
constexpr std::size_t kOperands = 1024;

// kOperands floats drawn with a fixed seed from [low, high).
std::vector<float> draw(float low, float high, unsigned seed) {
  // The generator is rebuilt from its seed on each call, so a list does not depend on the order in
  // which the lists are drawn.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> distribution(low, high);
  std::vector<float> values(kOperands);
  for (float& value : values) {
    value = distribution(rng);
  }
  return values;
}

template <typename Number>
std::vector<Number> as(const std::vector<float>& values) {
  // The braces pick the vector's iterator-range constructor, which builds each Number from one
  // float; the float and Real runs thus start from the same values.
  return {values.begin(), values.end()};
}

template <typename Number, typename Operation>
void unary(benchmark::State& state, const std::vector<float>& xs, Operation operation) {
  // Converted before the timed loop, so the cost of building Number from float stays out of the
  // measurement.
  const std::vector<Number> x = as<Number>(xs);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kOperands; ++i) {
      Number result = operation(x[i]);
      // Without this the compiler could drop an operation whose result nobody reads.
      benchmark::DoNotOptimize(result);
    }
  }
  // One iteration is 1024 operations, so the time reported per iteration covers all of them; the
  // items rate is per single operation.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kOperands));
}

template <typename Number, typename Operation>
void binary(benchmark::State& state, const std::vector<float>& lefts,
            const std::vector<float>& rights, Operation operation) {
  const std::vector<Number> a = as<Number>(lefts);
  const std::vector<Number> b = as<Number>(rights);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kOperands; ++i) {
      Number result = operation(a[i], b[i]);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kOperands));
}

// Operands that keep every result well inside the range.
const std::vector<float> kLeft = draw(0.5F, 2.0F, 1);
// The seed differs from that of kLeft: the same seed over the same range would repeat its values,
// making every difference 0 and every quotient 1.
const std::vector<float> kRight = draw(0.5F, 2.0F, 2);
const std::vector<float> kExpArguments = draw(-20.0F, 20.0F, 3);
// The lower bound stays above zero because these operands feed both the logarithm and the power
// 0.5.
const std::vector<float> kLogArguments = draw(0.001F, 1000.0F, 4);
const std::vector<float> kPowBases = draw(0.5F, 1.5F, 5);

// Each pair of overloads gives the float and the Real function one name, so a benchmark template
// picks the right one by its Number.
float expOf(float x) {
  return std::exp(x);
}
Real expOf(Real x) {
  return numeric::realExp(x);
}
float logOf(float x) {
  return std::log(x);
}
Real logOf(Real x) {
  return numeric::realLog(x);
}
float powOf(float x, float y) {
  return std::pow(x, y);
}
Real powOf(Real x, Real y) {
  return numeric::realPow(x, y);
}

template <typename Number>
void add(benchmark::State& state) {
  // The empty angle brackets make the functor take its operand type from the call, so one line
  // serves both float and Real.
  binary<Number>(state, kLeft, kRight, std::plus<>());
}
template <typename Number>
void subtract(benchmark::State& state) {
  binary<Number>(state, kLeft, kRight, std::minus<>());
}
template <typename Number>
void multiply(benchmark::State& state) {
  binary<Number>(state, kLeft, kRight, std::multiplies<>());
}
template <typename Number>
void divide(benchmark::State& state) {
  binary<Number>(state, kLeft, kRight, std::divides<>());
}
template <typename Number>
void exp(benchmark::State& state) {
  // A lambda is needed here because the bare name of an overloaded function cannot be deduced as a
  // template argument.
  unary<Number>(state, kExpArguments, [](Number x) { return expOf(x); });
}
template <typename Number>
void log(benchmark::State& state) {
  unary<Number>(state, kLogArguments, [](Number x) { return logOf(x); });
}
// A square root, as the program takes it: the power 0.5.
template <typename Number>
void powHalf(benchmark::State& state) {
  const Number half(0.5F);
  unary<Number>(state, kLogArguments, [half](Number x) { return powOf(x, half); });
}
// A whole exponent of about the size of a tree's step count.
template <typename Number>
void powWhole200(benchmark::State& state) {
  // Built once outside the loop and captured, so only the power itself is timed.
  const Number exponent(200.0F);
  unary<Number>(state, kPowBases, [exponent](Number x) { return powOf(x, exponent); });
}

BENCHMARK_TEMPLATE(add, float);
BENCHMARK_TEMPLATE(add, Real);
BENCHMARK_TEMPLATE(subtract, float);
BENCHMARK_TEMPLATE(subtract, Real);
BENCHMARK_TEMPLATE(multiply, float);
BENCHMARK_TEMPLATE(multiply, Real);
BENCHMARK_TEMPLATE(divide, float);
BENCHMARK_TEMPLATE(divide, Real);
BENCHMARK_TEMPLATE(exp, float);
BENCHMARK_TEMPLATE(exp, Real);
BENCHMARK_TEMPLATE(log, float);
BENCHMARK_TEMPLATE(log, Real);
BENCHMARK_TEMPLATE(powHalf, float);
BENCHMARK_TEMPLATE(powHalf, Real);
BENCHMARK_TEMPLATE(powWhole200, float);
BENCHMARK_TEMPLATE(powWhole200, Real);

}  // namespace
