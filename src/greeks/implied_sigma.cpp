#include "greeks/implied_sigma.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "greeks/revaluation.hpp"

namespace greeks {
namespace {

using numeric::kHalf;
using numeric::kZero;

// Where the search starts: a sigma common in the market, then others far
// from it, for an option whose range lies elsewhere.
constexpr std::array kStartSigmas = {Real{0.25F}, Real{0.05F}, Real{1.0F}, Real{0.01F}, Real{4.0F}};
constexpr Real kRise{2.0F};
constexpr Real kFall{0.25F};
// How often an edge of the range is halved towards before the search gives
// up: the value changes little so near the edge.
constexpr int kEdgeHalvings = 6;

Real magnitude(Real x) {
  return x.isNegative() ? -x : x;
}

// A sigma and how far its value lies above the market price.
struct Point {
  Real sigma;
  Real excess;
};

// Two sigmas whose values lie on either side of the market price: below's
// under it, above's at or over it.
struct Bracket {
  Point below;
  Point above;
};

bool isBelow(const Point& p) {
  return p.excess.isNegative();
}

bool isNear(const Point& p) {
  return magnitude(p.excess) <= kPriceTolerance;
}

// The bracket of a point searched from and the next, when the price lies
// between their values; the next alone (at both ends) when its value lies
// near enough.
std::optional<Bracket> bracketOf(const Point& from, const Point& next) {
  if (isNear(next)) {
    return Bracket{next, next};
  }
  if (isBelow(from) == isBelow(next)) {
    return std::nullopt;
  }
  return isBelow(from) ? Bracket{from, next} : Bracket{next, from};
}

const Point& nearer(const Point& a, const Point& b) {
  return magnitude(b.excess) < magnitude(a.excess) ? b : a;
}

class Search {
 public:
  Search(const ProgramState& prepared, Real price) : prepared_(prepared), price_(price) {}

  [[nodiscard]] int valuations() const { return valuations_; }

  // The first of the start sigmas that means something.
  std::optional<Point> start() {
    for (const Real sigma : kStartSigmas) {
      if (const std::optional<Point> p = at(sigma)) {
        return p;
      }
    }
    return std::nullopt;
  }

  // From the start, rising or falling towards the price until it lies
  // between two values.
  std::optional<Bracket> bracketFrom(Point good) {
    while (!exhausted()) {
      const bool rising = isBelow(good);
      const std::optional<Real> next =
          unlessFailing([&] { return rising ? good.sigma * kRise : good.sigma * kFall; });
      if (!next) {
        return std::nullopt;
      }
      const std::optional<Point> p = at(*next);
      if (!p) {
        return acrossEdge(good, *next);
      }
      if (const std::optional<Bracket> bracket = bracketOf(good, *p)) {
        return bracket;
      }
      good = *p;
    }
    return std::nullopt;
  }

  // The nearest point that the Illinois narrowing of the bracket finds.
  Point narrow(Bracket b) {
    Real belowWeight = b.below.excess;
    Real aboveWeight = b.above.excess;
    enum class End { None, Below, Above } lastMoved = End::None;
    Point best = nearer(b.below, b.above);
    while (!isNear(best) && !exhausted()) {
      const Real low = std::min(b.below.sigma, b.above.sigma);
      const Real high = std::max(b.below.sigma, b.above.sigma);
      const Real width = high - low;
      const Real middle = (low + high) * kHalf;
      if (width <= low * kSigmaResolution || middle <= low || middle >= high) {
        break;
      }
      const std::optional<Real> secant = unlessFailing([&] {
        return b.above.sigma -
               (aboveWeight * (b.above.sigma - b.below.sigma)) / (aboveWeight - belowWeight);
      });
      const bool secantInside = secant && *secant > low && *secant < high;
      const Real next = secantInside ? *secant : middle;
      const std::optional<Point> p = at(next);
      if (!p) {
        break;
      }
      best = nearer(best, *p);
      if (isBelow(*p)) {
        b.below = *p;
        belowWeight = p->excess;
        if (lastMoved == End::Below) {
          aboveWeight = aboveWeight * kHalf;
        }
        lastMoved = End::Below;
      } else {
        b.above = *p;
        aboveWeight = p->excess;
        if (lastMoved == End::Above) {
          belowWeight = belowWeight * kHalf;
        }
        lastMoved = End::Above;
      }
    }
    return best;
  }

 private:
  [[nodiscard]] bool exhausted() const { return valuations_ >= kMaxValuations; }

  // The point of a sigma, or nothing when its valuation means nothing.
  std::optional<Point> at(Real sigma) {
    ++valuations_;

    ProgramState state = prepared_;
    state.sigma = sigma;
    const std::optional<Real> value = meaningfulValue(std::move(state));
    if (!value) {
      return std::nullopt;
    }
    const std::optional<Real> excess = unlessFailing([&] { return *value - price_; });
    if (!excess) {
      return std::nullopt;
    }
    return Point{sigma, *excess};
  }

  // From good towards an edge of the range at or before bad, halving, for
  // a value on the price's other side.
  std::optional<Bracket> acrossEdge(Point good, Real bad) {
    for (int halving = 0; halving < kEdgeHalvings && !exhausted(); ++halving) {
      const Real middle = (good.sigma + bad) * kHalf;
      const std::optional<Point> p = at(middle);
      if (!p) {
        bad = middle;
        continue;
      }
      if (const std::optional<Bracket> bracket = bracketOf(good, *p)) {
        return bracket;
      }
      good = *p;
    }
    return std::nullopt;
  }

  const ProgramState& prepared_;
  Real price_;
  int valuations_ = 0;
};

}  // namespace

ImpliedSigma impliedSigma(const ProgramState& prepared, Real marketPrice) {
  // A difference too large for a Real leaves the question to the search,
  // whose valuations overflow at the same place.
  const std::optional<Real> exercisedNow =
      unlessFailing([&] { return prepared.stockPrice - prepared.strikePrice; });
  if (exercisedNow && marketPrice < std::max(*exercisedNow, kZero)) {
    return {std::nullopt, kBelowIntrinsicValue, 0};
  }
  if (marketPrice > prepared.stockPrice) {
    return {std::nullopt, kAboveStockPrice, 0};
  }
  Search search(prepared, marketPrice);
  const std::optional<Point> start = search.start();
  if (!start) {
    return {std::nullopt, kNoSigmaReaches, search.valuations()};
  }
  const std::optional<Bracket> bracket =
      isNear(*start) ? Bracket{*start, *start} : search.bracketFrom(*start);
  if (!bracket) {
    return {std::nullopt, kNoSigmaReaches, search.valuations()};
  }
  return {search.narrow(*bracket).sigma, {}, search.valuations()};
}

}  // namespace greeks
