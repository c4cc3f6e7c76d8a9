// The valuation's hardware float path against its Real statements: generated
// valuations, in families that aim at the edges where float and Real part
// and at the edges of the float path's proofs, each run both ways from the
// same ProgramState, the float path on the best vector instructions and on
// SSE2 alone; the states after them, every field and array element bit for
// bit, and their failures, code and statement, must be the same. Also under
// hardware that rounds otherwise or flushes subnormal numbers, where the
// float path must stand aside.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/checked_float.hpp"
#include "numeric/failure.hpp"
#include "numeric/real.hpp"
#include "numeric/statement.hpp"
#include "program_state/program_state.hpp"
#include "support/case_name.hpp"
#include "support/failure_of.hpp"
#include "support/real.hpp"
#include "valuation/valuation.hpp"

namespace valuation {
namespace {

using numeric::Real;
using numeric::RunFailure;
using testing_support::real;

// Under the sanitizers every operation costs many times more: fewer
// valuations there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kScale = 10;
#else
constexpr int kScale = 1;
#endif
#else
constexpr int kScale = 1;
#endif

constexpr int kLastIndex = 225;
constexpr int kStaleElements = 30;

// The nearest Real to a double, 0 below 2^-128 and the largest Real for
// anything beyond. Contract: value is not NaN.
Real nearestReal(double value) {
  if (const std::optional<Real> real = Real::nearest(value)) {
    return *real;
  }
  return Real(std::copysign(0x1.fffffep126F, static_cast<float>(value)));
}

// Draws of the values a family takes.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : rng_(seed) {}

  double uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(rng_);
  }
  // Spread evenly over the exponents from low to high (both positive).
  double logUniform(double low, double high) {
    return std::exp(uniform(std::log(low), std::log(high)));
  }
  int whole(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool chance(double probability) { return uniform(0.0, 1.0) < probability; }
  double sign() { return chance(0.5) ? 1.0 : -1.0; }
  // Any Real at all, of either sign, from 2^-130 (which rounds to 0) to the
  // largest, or zero.
  Real anyReal() {
    if (chance(0.05)) {
      return {};
    }
    return nearestReal(sign() * std::ldexp(uniform(0.5, 1.0), whole(-130, 127)));
  }

 private:
  std::mt19937_64 rng_;
};

// Inputs a typical valuation would have, before a family moves some of them
// to an edge. The arrays hold what an earlier valuation may have left.
void typical(Draw& d, program_state::ProgramState& s) {
  s.iterations = real(d.whole(1, 24));
  s.stockPrice = nearestReal(d.uniform(1, 200));
  s.strikePrice = nearestReal(d.uniform(1, 200));
  s.daysToMaturity = nearestReal(std::round(d.uniform(1, 1000)));
  s.onePlusRate = nearestReal(d.uniform(0.95, 1.2));
  s.sigma = nearestReal(d.uniform(0.01, 1.0));
  s.dividendYield = d.chance(0.5) ? Real() : nearestReal(d.uniform(0.001, 0.1));
  // dividendsPaid(0) stays 0, as the dialogue leaves it; later steps count
  // up from 0.
  int paid = 0;
  for (int step = 1; step <= kLastIndex; ++step) {
    paid += d.chance(0.05) ? 1 : 0;
    s.dividendsPaid.at(real(step)) = real(paid);
  }
  // The elements past the first few are left to zero: only the largest
  // trees reach them, and those write them anyway.
  for (int i = 0; i <= kStaleElements; ++i) {
    s.nodeValue.at(real(i)) = d.anyReal();
    s.nextNodeValue.at(real(i)) = d.anyReal();
  }
  s.delta = d.anyReal();
  s.exerciseValue = d.anyReal();
  s.continuationValue = d.anyReal();
  s.nodeMultiplier = d.anyReal();
}

// upFactor and downFactor as the engine forms them, near enough to aim at a
// given up probability.
struct Factors {
  double up;
  double down;
  double stepYears;
};
Factors factors(const program_state::ProgramState& s) {
  const double stepYears = s.daysToMaturity.toDouble() / 365 / s.iterations.toDouble();
  const double exponent = s.sigma.toDouble() * std::sqrt(stepYears);
  return {std::exp(exponent), std::exp(-exponent), stepYears};
}

// One plus the rate that makes the up probability about p.
Real rateForUpProbability(const program_state::ProgramState& s, double p) {
  const Factors f = factors(s);
  const double growth = f.down + ((f.up - f.down) * p);
  // A negative growth comes of a negative rate (whose fractional power then
  // fails).
  return nearestReal(std::copysign(std::pow(std::fabs(growth), 1 / f.stepYears), growth));
}

// The failure that ends a valuation, as code and statement; nothing when it
// gives its results.
std::optional<std::pair<int, int>> failureOf(void (*value)(program_state::ProgramState&),
                                             program_state::ProgramState& s) {
  const std::optional<RunFailure> failure = testing_support::failureOf([&] { value(s); });
  if (!failure) {
    return std::nullopt;
  }
  return std::pair(static_cast<int>(failure->code()), static_cast<int>(failure->statement()));
}

struct Family {
  std::string name;
  int valuations;
  std::function<void(Draw&, program_state::ProgramState&)> draw;
};

void PrintTo(const Family& family, std::ostream* out) {
  *out << family.name;
}

// Families at the edges of the float path's proofs, each aimed just inside
// and just outside its bound.
std::vector<Family> proofEdgeFamilies() {
  return {
      // The exercise chain's proof at its edges: the least or the greatest
      // stock price of the tree (times the dividend factors) about 2^24
      // times apart from the strike, where a difference's operands may lie
      // more than 24 exponents apart.
      {"ExerciseNearExponentSpan", 6000,
       [](Draw& d, program_state::ProgramState& s) {
         const Factors f = factors(s);
         const double steps = s.iterations.toDouble();
         const double ratio = 0x1p24 * d.logUniform(0.5, 2.0);
         const double strike = s.strikePrice.toDouble();
         s.stockPrice = nearestReal(d.chance(0.5) ? strike / ratio / std::pow(f.down, steps)
                                                  : strike * ratio / std::pow(f.up, steps));
       }},
      // Both operands of the exercise difference about 2^-102, where their
      // difference stops being a multiple of 2^-125, and the greatest stock
      // price of the tree about 2^126, the proofs' upper limit.
      {"ExerciseNearItsLimits", 6000,
       [](Draw& d, program_state::ProgramState& s) {
         const Factors f = factors(s);
         const double steps = s.iterations.toDouble();
         if (d.chance(0.3)) {
           // The root's exercise value is the stock price less the strike,
           // a few units of its last place apart: below 2^-128 from a price
           // of 2^-106 down, which float keeps as a subnormal and a Real
           // does not.
           const double price = std::ldexp(d.uniform(0.5, 1.0), d.whole(-112, -98));
           s.stockPrice = nearestReal(price);
           s.strikePrice = nearestReal(price + (d.sign() * d.whole(1, 4) * std::ldexp(price, -23)));
         } else if (d.chance(0.5)) {
           const double least = 0x1p-102 * d.logUniform(0.25, 4.0);
           s.stockPrice = nearestReal(least / std::pow(f.down, steps));
           s.strikePrice = nearestReal(least * d.logUniform(0.5, 8.0));
         } else {
           s.stockPrice = nearestReal(0x1p126 * d.logUniform(0.25, 4.0) / std::pow(f.up, steps));
         }
       }},
      // Node values that cross the continuation's small limit (about
      // 2^-125 over the smaller of P and 1 - P) in the passes of a large
      // tree, deep out of the money, and those near the large limit (about
      // 2^125), with a growth factor on either side of 1.
      {"ContinuationNearItsLimits", 300,
       [](Draw& d, program_state::ProgramState& s) {
         s.iterations = real(d.whole(100, 224));
         const double scale = d.chance(0.5) ? std::ldexp(1.0, d.whole(-112, -80))
                                            : std::ldexp(1.0, d.whole(110, 124));
         s.stockPrice = nearestReal(d.uniform(50, 150) * scale);
         s.strikePrice = nearestReal(d.uniform(100, 400) * scale);
         s.onePlusRate = nearestReal(d.uniform(0.9, 1.1));
       }},
      // A row's smallest value shrinking at the continuation bound's own
      // rate: out of the money, the node next to one worth nothing is worth
      // P or 1 - P times its neighbour over RN, pass after pass, which is
      // the bound's shrink, so that scans meet values within a few binades
      // of the small limit; the up probability from near 0 to near 1.
      {"ContinuationAtItsShrink", 4000,
       [](Draw& d, program_state::ProgramState& s) {
         s.iterations = real(d.whole(20, 80));
         const double price = std::ldexp(d.uniform(0.5, 1.0), d.whole(-120, -60));
         s.stockPrice = nearestReal(price);
         s.strikePrice = nearestReal(price * d.uniform(1.0, 4.0));
         s.onePlusRate = rateForUpProbability(s, d.uniform(0.02, 0.98));
       }},
      // A tiny exercise value amid a row of zeros: a dividend of half the
      // price paid at expiration leaves every node there worth nothing,
      // while the top node one step before, a few units of its last place
      // above the strike, exercises; at a price of 2^-101 that value lies
      // below the continuation's small limit, so the passes after it are
      // not cleared by the row's values alone.
      {"TinyExerciseBeforeADividend", 6000,
       [](Draw& d, program_state::ProgramState& s) {
         s.iterations = real(d.whole(3, 8));
         s.sigma = nearestReal(d.uniform(0.01, 0.05));
         s.onePlusRate = nearestReal(d.uniform(1.0, 1.05));
         s.dividendYield = Real(0.5F);
         const int steps = static_cast<int>(s.iterations.toDouble());
         for (int step = 0; step <= kLastIndex; ++step) {
           s.dividendsPaid.at(real(step)) = real(step >= steps ? 1 : 0);
         }
         const double topPrice = 0x1p-101 * d.uniform(1.0, 2.0);
         s.stockPrice = nearestReal(topPrice / std::pow(factors(s).up, steps - 1));
         s.strikePrice = nearestReal(topPrice * (1 - (d.whole(1, 8) * 0x1p-24)));
       }},
      // Values near the continuation's large limit with a growth factor far
      // below 1, which lifts them by its inverse every pass where the
      // strike is negative, up to overflow; in half the draws dividends paid at expiration keep the
      // last row small while the earlier steps' exercise values are large.
      {"LargeValuesGrowingBack", 6000,
       [](Draw& d, program_state::ProgramState& s) {
         const int steps = d.whole(2, 5);
         s.iterations = real(steps);
         s.daysToMaturity = real(365);
         s.sigma = nearestReal(d.uniform(2.5, 3.5) * std::sqrt(steps));
         const Factors f = factors(s);
         const double growth = std::min(0.9, f.down * d.uniform(1.5, 6.0));
         s.onePlusRate = nearestReal(std::pow(growth, 1 / f.stepYears));
         s.stockPrice = nearestReal(std::ldexp(d.uniform(1.0, 2.0), d.whole(112, 125)) /
                                    std::pow(f.up, steps));
         // A negative strike adds its size to every exercise value, which
         // the continuation then divides by the growth factor pass by pass.
         const double top = s.stockPrice.toDouble() * std::pow(f.up, steps);
         const double strikes[] = {0.0, s.stockPrice.toDouble() * d.uniform(0, 1),
                                   -top * d.logUniform(0.01, 2.0)};
         s.strikePrice = nearestReal(strikes[d.whole(0, 2)]);
         if (d.chance(0.5)) {
           s.dividendYield = Real(0.5F);
           const int paid = d.whole(1, 6);
           for (int step = 0; step <= kLastIndex; ++step) {
             s.dividendsPaid.at(real(step)) = real(step >= steps ? paid : 0);
           }
         }
       }},
      // An up probability just inside and just outside 0 and 1, where one
      // weight of the continuation is tiny and the small limit huge, or the
      // continuation's proof does not hold at all.
      {"UpProbabilityNearZeroOrOne", 6000,
       [](Draw& d, program_state::ProgramState& s) {
         s.sigma = nearestReal(d.uniform(0.05, 1.0));
         const double offset = d.sign() * d.logUniform(1e-7, 1e-2);
         s.onePlusRate = rateForUpProbability(s, d.chance(0.5) ? offset : 1 + offset);
       }},
  };
}

// Families at the edges where float and Real part.
std::vector<Family> floatEdgeFamilies() {
  return {
      {"Typical", 40000, [](Draw&, program_state::ProgramState&) {}},
      {"OneStep", 20000, [](Draw&, program_state::ProgramState& s) { s.iterations = real(1); }},
      {"LargestTree", 40,
       [](Draw& d, program_state::ProgramState& s) {
         s.iterations = real(224);
         if (d.chance(0.3)) {
           s.sigma = nearestReal(d.logUniform(1, 20));
         }
       }},
      {"FractionalSteps", 20000,
       [](Draw& d, program_state::ProgramState& s) {
         s.iterations = nearestReal(d.whole(0, 20) + d.uniform(0.01, 0.99));
       }},
      // A power of two less an operand 25 places below it, more than a
      // quarter of its unit: the sum that float rounds to the float below the
      // power of two and the Real leaves alone. The root's multiplier and
      // dividend factor are exactly 1, so its exercise value is such a sum;
      // other nodes come near.
      {"ExponentDifference", 40000,
       [](Draw& d, program_state::ProgramState& s) {
         const double price = std::ldexp(1.0, d.whole(-30, 60));
         s.stockPrice = nearestReal(price);
         s.strikePrice = nearestReal(price * d.sign() * d.logUniform(0x1p-27, 0x1p-22));
         if (d.chance(0.5)) {
           s.sigma = nearestReal(d.logUniform(1e-7, 1e-3));
         }
       }},
      // The up probability over many decades of both signs, and above 1: 1 -
      // P and the continuation's two terms then lie far apart.
      {"UpProbabilityOutsideZeroToOne", 40000,
       [](Draw& d, program_state::ProgramState& s) {
         s.sigma = nearestReal(d.uniform(0.5, 8.0));
         s.daysToMaturity = real(d.whole(30, 3650));
         const double p = d.chance(0.8) ? d.sign() * d.logUniform(1e-12, 1e3)
                                        : 1 + (d.sign() * d.logUniform(1e-9, 1e-2));
         s.onePlusRate = rateForUpProbability(s, p);
       }},
      // Prices and results around 2^-126, where a Real keeps the 24 bits that
      // float loses: the multipliers near 1 take the products across it.
      {"NearSmallestNormal", 30000,
       [](Draw& d, program_state::ProgramState& s) {
         s.stockPrice =
             nearestReal(d.sign() * std::ldexp(d.uniform(0.5, 1.0), d.whole(-128, -120)));
         s.strikePrice =
             d.chance(0.5) ? Real() : nearestReal(s.stockPrice.toDouble() * d.uniform(-1, 1));
         s.sigma = nearestReal(d.logUniform(1e-6, 0.5));
         s.onePlusRate = nearestReal(d.uniform(0.99, 1.01));
       }},
      // A product just below 2^-126, within a unit of its last place there,
      // which float rounds up to 2^-126 and a Real, with its finer grid, to
      // the Real below: the last node at expiration, whose multiplier U^N (U
      // below 1, sigma being negative, and no dividend) times the price aimed
      // at it lands there about half the time.
      {"JustBelowSmallestNormal", 20000,
       [](Draw& d, program_state::ProgramState& s) {
         s.sigma = nearestReal(-d.uniform(0.01, 0.5));
         s.dividendYield = Real();
         s.strikePrice = Real();
         program_state::ProgramState probe = s;
         probe.stockPrice = Real(1.0F);
         if (failureOf(&valueOptionInReal, probe)) {
           return;
         }
         const double below = 1 - std::ldexp(d.uniform(1.0, 2.0), -25);
         s.stockPrice = nearestReal(0x1p-126 * below / probe.terminalMultiplier.toDouble());
       }},
      // Prices near the largest Real: the products and sums cross 2^127.
      {"NearLargestReal", 40000,
       [](Draw& d, program_state::ProgramState& s) {
         s.stockPrice = nearestReal(d.sign() * std::ldexp(d.uniform(0.5, 1.0), d.whole(115, 127)));
         const double strikes[] = {0.0, 0.5, -1.0, 1.0};
         s.strikePrice =
             nearestReal(s.stockPrice.toDouble() * strikes[d.whole(0, 3)] * d.uniform(0.5, 2.0));
         s.sigma = nearestReal(d.logUniform(1e-3, 1.0));
       }},
      // A growth or dividend factor near 0, or 0, and counts of every kind.
      {"FactorNearZero", 30000,
       [](Draw& d, program_state::ProgramState& s) {
         if (d.chance(0.5)) {
           s.onePlusRate = nearestReal(d.chance(0.2) ? 0.0 : d.sign() * d.logUniform(1e-38, 1e-2));
         } else {
           const double left = d.chance(0.2) ? 0.0 : d.sign() * d.logUniform(1e-30, 1e-2);
           s.dividendYield = nearestReal(1 - left);
         }
         const double counts[] = {0, 1, 2, 50, -1, -3, 0.5, 2.5};
         for (int step = 0; step <= kLastIndex; ++step) {
           if (d.chance(0.3)) {
             s.dividendsPaid.at(real(step)) = nearestReal(counts[d.whole(0, 7)]);
           }
         }
       }},
      // Anything at all.
      {"AnyInputs", 20000,
       [](Draw& d, program_state::ProgramState& s) {
         s.stockPrice = d.anyReal();
         s.strikePrice = d.anyReal();
         s.onePlusRate = d.chance(0.5) ? d.anyReal() : nearestReal(d.uniform(0, 3));
         s.sigma = d.chance(0.5) ? d.anyReal() : nearestReal(d.uniform(-3, 3));
         s.dividendYield = d.chance(0.5) ? d.anyReal() : nearestReal(d.uniform(-1, 2));
         s.daysToMaturity = d.chance(0.5) ? d.anyReal() : nearestReal(d.uniform(-100, 4000));
       }},
  };
}

const std::vector<Family>& families() {
  static const std::vector<Family> kAll = [] {
    std::vector<Family> found = floatEdgeFamilies();
    const std::vector<Family> edges = proofEdgeFamilies();
    found.insert(found.end(), edges.begin(), edges.end());
    return found;
  }();
  return kAll;
}

// The first field or array element, by name and index (-1 for a field),
// whose bits differ between the two states; nothing when none does.
struct Difference {
  const char* name;
  int index;
  double fast;
  double reference;
};

std::optional<Difference> firstDifference(const program_state::ProgramState& fast,
                                          const program_state::ProgramState& reference) {
  std::optional<Difference> difference;
  const auto add = [&difference](const char* name, int index, Real a, Real b) {
    if (!difference &&
        std::bit_cast<std::uint64_t>(a.toDouble()) != std::bit_cast<std::uint64_t>(b.toDouble())) {
      difference = Difference{name, index, a.toDouble(), b.toDouble()};
    }
  };
  using Field = Real program_state::ProgramState::*;
  const std::pair<const char*, Field> fields[] = {
      {"iterations", &program_state::ProgramState::iterations},
      {"stockPrice", &program_state::ProgramState::stockPrice},
      {"strikePrice", &program_state::ProgramState::strikePrice},
      {"daysToMaturity", &program_state::ProgramState::daysToMaturity},
      {"onePlusRate", &program_state::ProgramState::onePlusRate},
      {"sigma", &program_state::ProgramState::sigma},
      {"dividendYield", &program_state::ProgramState::dividendYield},
      {"loopI", &program_state::ProgramState::loopI},
      {"loopJ", &program_state::ProgramState::loopJ},
      {"loopK", &program_state::ProgramState::loopK},
      {"yearsToMaturity", &program_state::ProgramState::yearsToMaturity},
      {"rootStepYears", &program_state::ProgramState::rootStepYears},
      {"upFactor", &program_state::ProgramState::upFactor},
      {"downFactor", &program_state::ProgramState::downFactor},
      {"stepGrowth", &program_state::ProgramState::stepGrowth},
      {"upProbability", &program_state::ProgramState::upProbability},
      {"terminalMultiplier", &program_state::ProgramState::terminalMultiplier},
      {"terminalDividendFactor", &program_state::ProgramState::terminalDividendFactor},
      {"exerciseValue", &program_state::ProgramState::exerciseValue},
      {"nodeMultiplier", &program_state::ProgramState::nodeMultiplier},
      {"nodeDividendFactor", &program_state::ProgramState::nodeDividendFactor},
      {"continuationValue", &program_state::ProgramState::continuationValue},
      {"delta", &program_state::ProgramState::delta},
      {"valueSpread", &program_state::ProgramState::valueSpread},
      {"priceSpread", &program_state::ProgramState::priceSpread},
      {"stepTwoDownValue", &program_state::ProgramState::stepTwoDownValue},
      {"stepTwoMiddleValue", &program_state::ProgramState::stepTwoMiddleValue},
      {"stepTwoUpValue", &program_state::ProgramState::stepTwoUpValue},
      {"billDays", &program_state::ProgramState::billDays},
      {"billBidDiscount", &program_state::ProgramState::billBidDiscount},
      {"billAskedDiscount", &program_state::ProgramState::billAskedDiscount},
      {"averageDiscount", &program_state::ProgramState::averageDiscount},
      {"billPrice", &program_state::ProgramState::billPrice},
      {"ratePercent", &program_state::ProgramState::ratePercent},
      {"periodCount", &program_state::ProgramState::periodCount},
      {"meanLogYield", &program_state::ProgramState::meanLogYield},
      {"sumSquaredLogYield", &program_state::ProgramState::sumSquaredLogYield},
      {"variance", &program_state::ProgramState::variance},
      {"periodsPerYear", &program_state::ProgramState::periodsPerYear},
      {"previousPrice", &program_state::ProgramState::previousPrice},
      {"firstDividend", &program_state::ProgramState::firstDividend},
      {"periodPrice", &program_state::ProgramState::periodPrice},
      {"periodDividend", &program_state::ProgramState::periodDividend},
      {"dividendCount", &program_state::ProgramState::dividendCount},
  };
  for (const auto& [name, field] : fields) {
    add(name, -1, fast.*field, reference.*field);
  }
  for (int i = 0; i <= 50; ++i) {
    add("dividendStep", i, fast.dividendStep.at(real(i)), reference.dividendStep.at(real(i)));
  }
  for (int i = 0; i <= kLastIndex; ++i) {
    add("holdingYield", i, fast.holdingYield.at(real(i)), reference.holdingYield.at(real(i)));
    add("dividendsPaid", i, fast.dividendsPaid.at(real(i)), reference.dividendsPaid.at(real(i)));
    add("nodeValue", i, fast.nodeValue.at(real(i)), reference.nodeValue.at(real(i)));
    add("nextNodeValue", i, fast.nextNodeValue.at(real(i)), reference.nextNodeValue.at(real(i)));
  }
  return difference;
}

std::string describe(const std::optional<std::pair<int, int>>& failure) {
  if (!failure) {
    return "no failure";
  }
  return "failure " + std::to_string(failure->first) + " in " + std::to_string(failure->second);
}

std::string inputsOf(const program_state::ProgramState& s) {
  std::ostringstream text;
  text << std::hexfloat << "iterations " << s.iterations.toDouble() << ", stockPrice "
       << s.stockPrice.toDouble() << ", strikePrice " << s.strikePrice.toDouble()
       << ", daysToMaturity " << s.daysToMaturity.toDouble() << ", onePlusRate "
       << s.onePlusRate.toDouble() << ", sigma " << s.sigma.toDouble() << ", dividendYield "
       << s.dividendYield.toDouble();
  return text.str();
}

// The float path's ways of valuing, each against the Real statements.
struct FastPath {
  const char* name;
  void (*value)(program_state::ProgramState&);
};
constexpr FastPath kFastPaths[] = {{"valueOption", &valueOption},
                                   {"valueOptionOnBaseline", &valueOptionOnBaseline}};

// Runs count valuations of the family both ways; a failure message for each
// of the first few that differ.
void expectTheSameAsReal(const Family& family, int count) {
  Draw d(std::hash<std::string>{}(family.name));
  int mismatches = 0;
  for (int n = 0; n < count && mismatches < 5; ++n) {
    program_state::ProgramState drawn;
    typical(d, drawn);
    family.draw(d, drawn);
    program_state::ProgramState reference = drawn;
    const auto realFailure = failureOf(&valueOptionInReal, reference);
    for (const FastPath& path : kFastPaths) {
      program_state::ProgramState fast = drawn;
      const auto fastFailure = failureOf(path.value, fast);
      if (fastFailure != realFailure) {
        ++mismatches;
        ADD_FAILURE() << path.name << ", " << inputsOf(drawn) << ": " << describe(fastFailure)
                      << " where the Real path gives " << describe(realFailure);
      } else if (const std::optional<Difference> difference = firstDifference(fast, reference)) {
        ++mismatches;
        ADD_FAILURE() << path.name << ", " << inputsOf(drawn) << " (" << describe(realFailure)
                      << "): " << difference->name << '(' << difference->index << ") is "
                      << std::hexfloat << difference->fast << " where the Real path gives "
                      << difference->reference;
      }
    }
  }
}

const Family& familyNamed(const std::string& name) {
  const auto& all = families();
  return *std::find_if(all.begin(), all.end(),
                       [&name](const Family& family) { return family.name == name; });
}

class FloatTreeAgainstReal : public testing::TestWithParam<Family> {};

TEST_P(FloatTreeAgainstReal, LeavesTheSameStateAndFailure) {
  expectTheSameAsReal(GetParam(), std::max(1, GetParam().valuations / kScale));
}

INSTANTIATE_TEST_SUITE_P(Families, FloatTreeAgainstReal, testing::ValuesIn(families()),
                         testing_support::CaseName());

// A floating-point environment other than the one the float path assumes,
// set for the test's duration: a rounding direction, or MXCSR's
// flush-to-zero (FTZ) and denormals-are-zero (DAZ) bits.
struct HardwareMode {
  const char* name;
  int rounding;
  unsigned mxcsrBits;
};

void PrintTo(const HardwareMode& mode, std::ostream* out) {
  *out << mode.name;
}

constexpr unsigned kFlushToZero = 0x8000;
constexpr unsigned kDenormalsAreZero = 0x0040;

class UnassumedHardware : public testing::TestWithParam<HardwareMode> {
 protected:
  void SetUp() override {
    savedMxcsr_ = _mm_getcsr();
    savedRounding_ = std::fegetround();
    std::fesetround(GetParam().rounding);
    _mm_setcsr(savedMxcsr_ | GetParam().mxcsrBits);
  }
  void TearDown() override {
    _mm_setcsr(savedMxcsr_);
    std::fesetround(savedRounding_);
  }

 private:
  unsigned savedMxcsr_ = 0;
  int savedRounding_ = FE_TONEAREST;
};

TEST_P(UnassumedHardware, IsNotTakenForTheAssumedOne) {
  EXPECT_FALSE(numeric::floatHardwareAsAssumed());
}

// With the float path standing aside, valueOption gives what the Real
// statements give on the same hardware, near 2^-126 too, where float's
// rounding and flushing would part from theirs.
TEST_P(UnassumedHardware, LeavesValuationsToTheRealStatements) {
  for (const char* name : {"NearSmallestNormal", "JustBelowSmallestNormal", "Typical"}) {
    expectTheSameAsReal(familyNamed(name), 2000 / kScale);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, UnassumedHardware,
                         testing::Values(HardwareMode{"Upward", FE_UPWARD, 0U},
                                         HardwareMode{"Downward", FE_DOWNWARD, 0U},
                                         HardwareMode{"TowardZero", FE_TOWARDZERO, 0U},
                                         HardwareMode{"FlushToZero", FE_TONEAREST, kFlushToZero},
                                         HardwareMode{"DenormalsAreZero", FE_TONEAREST,
                                                      kDenormalsAreZero},
                                         HardwareMode{"FlushAndDenormalsZero", FE_TONEAREST,
                                                      kFlushToZero | kDenormalsAreZero}),
                         testing::PrintToStringParamName());

// The reference runs its statements: the last statement it marks is the
// copy of the last pass (640), where the float path, which marks none, ends
// on the delta's last (60060) before its last pass.
TEST(ValueOptionInReal, RunsTheLastPassAsStatements) {
  for (const int steps : {2, 24, 224}) {
    program_state::ProgramState reference;
    reference.iterations = real(steps);
    reference.stockPrice = real(100);
    reference.strikePrice = real(100);
    reference.daysToMaturity = real(365);
    reference.onePlusRate = Real(1.05F);
    reference.sigma = Real(0.2F);
    program_state::ProgramState fast = reference;
    valueOptionInReal(reference);
    EXPECT_EQ(numeric::runningStatement, 640) << steps << " steps";
    valueOption(fast);
    EXPECT_EQ(numeric::runningStatement, 60060) << steps << " steps";
  }
}

}  // namespace
}  // namespace valuation
