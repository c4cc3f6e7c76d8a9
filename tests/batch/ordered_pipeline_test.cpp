// The ordered pipeline on its own, with numbers for items: the source's
// order kept whatever the stage's timing, never more than its bound in
// flight, the end of the source, a failure in the source or the stage, and
// its end while items are still on their way.
#include "batch/ordered_pipeline.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace batch {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The numbers 0 to count - 1, then the end; counts its calls.
class Numbers {
 public:
  explicit Numbers(int count) : count_(count) {}
  std::optional<int> operator()() {
    ++calls_;
    if (next_ == count_) {
      return std::nullopt;
    }
    return next_++;
  }
  [[nodiscard]] int calls() const { return calls_; }

 private:
  int count_;
  int next_ = 0;
  int calls_ = 0;
};

// Sets a flag on its way out, so that a stage held by it ends also when a
// test stops early.
class Releases {
 public:
  explicit Releases(std::atomic<bool>& release) : release_(release) {}
  ~Releases() { release_ = true; }
  Releases(const Releases&) = delete;
  Releases& operator=(const Releases&) = delete;

 private:
  std::atomic<bool>& release_;
};

// Waits, a while at most, for a condition another thread makes true.
template <typename Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

struct Timing {
  const char* name;
  int threads;
  std::size_t inFlight;
};

void PrintTo(const Timing& timing, std::ostream* stream) {
  *stream << timing.name;
}

class OrderedPipelineOrder : public testing::TestWithParam<Timing> {};

// Later items are quicker through the stage than earlier ones, or random, so
// that they end out of order; they come out in order all the same.
TEST_P(OrderedPipelineOrder, KeepsTheSourcesOrderWhateverTheStagesTiming) {
  constexpr int kCount = 300;
  std::vector<microseconds> delays;
  delays.reserve(kCount);
  std::mt19937 random(15);
  for (int item = 0; item < kCount; ++item) {
    delays.push_back(item % 2 == 0 ? microseconds((kCount - item) * 5)
                                   : microseconds(random() % 500));
  }
  Numbers numbers(kCount);
  OrderedPipeline<int> pipeline(
      [&numbers] { return numbers(); },
      [&delays](int& item) {
        std::this_thread::sleep_for(delays.at(static_cast<std::size_t>(item)));
        item = item * 3 + 1;
      },
      GetParam().threads, GetParam().inFlight);
  for (int expected = 0; expected < kCount; ++expected) {
    const std::optional<int> item = pipeline.next();
    ASSERT_TRUE(item.has_value()) << "ended before item " << expected;
    ASSERT_EQ(*item, expected * 3 + 1);
  }
  EXPECT_FALSE(pipeline.next().has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, OrderedPipelineOrder,
                         testing::Values(Timing{"OneThreadOneInFlight", 1, 1},
                                         Timing{"OneThreadSeveralInFlight", 1, 8},
                                         Timing{"SeveralThreadsOneInFlight", 4, 1},
                                         Timing{"SeveralThreads", 4, 16},
                                         Timing{"MoreThreadsThanInFlight", 8, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrderedPipeline, HoldsNoMoreThanItsBoundInFlight) {
  constexpr std::size_t kInFlight = 5;
  std::atomic<std::size_t> produced{0};
  std::atomic<std::size_t> taken{0};
  std::atomic<bool> release{false};
  std::atomic<bool> overBound{false};
  OrderedPipeline<std::size_t> pipeline(
      [&]() -> std::optional<std::size_t> {
        // The caller counts an item taken just after the pipeline lets it
        // go, so one more than the bound may seem to be out here.
        if (produced - taken > kInFlight) {
          overBound = true;
        }
        if (produced == 200) {
          return std::nullopt;
        }
        return produced++;
      },
      [&release](std::size_t&) {
        while (!release) {
          std::this_thread::yield();
        }
      },
      3, kInFlight);
  const Releases releases(release);
  // With the stage held, the source is read up to the bound and no further.
  ASSERT_TRUE(eventually([&] { return produced == kInFlight; }));
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(produced, kInFlight);
  EXPECT_FALSE(pipeline.nextIsReady());
  release = true;
  for (std::size_t expected = 0; expected < 200; ++expected) {
    const std::optional<std::size_t> item = pipeline.next();
    ASSERT_EQ(item, expected);
    ++taken;
    if (expected % 16 == 0) {
      std::this_thread::sleep_for(microseconds(200));
    }
  }
  EXPECT_FALSE(pipeline.next().has_value());
  EXPECT_FALSE(overBound);
}

// Items weighed (their bytes, say): the source is read up to the weight
// bound and no further, whatever the count allows; an item heavier than the
// bound alone still goes through, alone.
TEST(OrderedPipeline, HoldsNoMoreThanItsWeightBoundInFlight) {
  constexpr std::size_t kWeightLimit = 100;
  // Weights of the items in the source's order.
  const std::vector<std::size_t> weights = {40, 40, 40, 250, 10, 10};
  std::atomic<std::size_t> produced{0};
  std::atomic<bool> release{false};
  OrderedPipeline<std::size_t> pipeline(
      [&]() -> std::optional<std::size_t> {
        if (produced == weights.size()) {
          return std::nullopt;
        }
        return weights[produced++];
      },
      [&release](std::size_t&) {
        while (!release) {
          std::this_thread::yield();
        }
      },
      4, 1000, [](const std::size_t& weight) { return weight; }, kWeightLimit);
  const Releases releases(release);
  // Two of 40 are in; the third is read and held back by the source.
  ASSERT_TRUE(eventually([&] { return produced == 3; }));
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(produced, 3U);
  release = true;
  for (const std::size_t weight : weights) {
    EXPECT_EQ(pipeline.next(), weight);
  }
  EXPECT_FALSE(pipeline.next().has_value());
}

// A source that gives one item and then waits (a program that sends a row
// and waits for its result): the item is valued and comes out, though it is
// far from a run of its own, with next() called at once or after a look.
TEST(OrderedPipeline, AnItemFromASourceThatThenWaitsComesOut) {
  for (const bool lookFirst : {false, true}) {
    std::atomic<bool> release{false};
    std::atomic<int> calls{0};
    std::atomic<bool> out{false};
    std::optional<std::jthread> caller;
    {
      OrderedPipeline<int> pipeline(
          [&]() -> std::optional<int> {
            if (calls++ == 0) {
              return 7;
            }
            while (!release) {
              std::this_thread::yield();
            }
            return std::nullopt;
          },
          [](int&) {}, 4, 64);
      const Releases releases(release);
      ASSERT_TRUE(eventually([&] { return calls == 2; }));
      caller.emplace([&] {
        if (lookFirst) {
          pipeline.nextIsReady();
        }
        out = pipeline.next() == 7;
      });
      EXPECT_TRUE(eventually([&] { return out.load(); })) << lookFirst;
      release = true;
      caller.reset();
    }
  }
}

TEST(OrderedPipeline, EndsWithTheSourceAndCallsItNoMore) {
  for (const int count : {0, 1, 7}) {
    Numbers numbers(count);
    OrderedPipeline<int> pipeline([&numbers] { return numbers(); }, [](int&) {}, 2, 3);
    for (int expected = 0; expected < count; ++expected) {
      EXPECT_EQ(pipeline.next(), expected) << count << " items";
    }
    for (int again = 0; again < 3; ++again) {
      EXPECT_FALSE(pipeline.next().has_value()) << count << " items";
      EXPECT_TRUE(pipeline.nextIsReady()) << count << " items";
    }
    EXPECT_EQ(numbers.calls(), count + 1) << count << " items";
  }
}

TEST(OrderedPipeline, IsReadyOnlyOnceTheOldestItemIsThrough) {
  std::atomic<bool> release{false};
  Numbers numbers(2);
  OrderedPipeline<int> pipeline([&numbers] { return numbers(); },
                                [&release](int& item) {
                                  while (item == 0 && !release) {
                                    std::this_thread::yield();
                                  }
                                },
                                2, 2);
  const Releases releases(release);
  // Item 1 is through long before item 0, which holds it back.
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_FALSE(pipeline.nextIsReady());
  release = true;
  ASSERT_TRUE(eventually([&] { return pipeline.nextIsReady(); }));
  EXPECT_EQ(pipeline.next(), 0);
  EXPECT_EQ(pipeline.next(), 1);
}

TEST(OrderedPipeline, ThrowsWhatTheStageThrewInTheItemsPlace) {
  Numbers numbers(50);
  OrderedPipeline<int> pipeline([&numbers] { return numbers(); },
                                [](int& item) {
                                  if (item == 5) {
                                    throw std::runtime_error("item 5 failed");
                                  }
                                },
                                4, 8);
  for (int expected = 0; expected < 5; ++expected) {
    EXPECT_EQ(pipeline.next(), expected);
  }
  try {
    pipeline.next();
    ADD_FAILURE() << "item 5 came out";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "item 5 failed");
  }
  // The items after it are still there to take.
  EXPECT_EQ(pipeline.next(), 6);
}

TEST(OrderedPipeline, ThrowsWhatTheSourceThrewAfterTheItemsBefore) {
  int next = 0;
  OrderedPipeline<int> pipeline(
      [&next]() -> std::optional<int> {
        if (next == 3) {
          throw std::runtime_error("the source failed");
        }
        return next++;
      },
      [](int&) {}, 2, 4);
  for (int expected = 0; expected < 3; ++expected) {
    EXPECT_EQ(pipeline.next(), expected);
  }
  EXPECT_THROW(pipeline.next(), std::runtime_error);
  EXPECT_FALSE(pipeline.next().has_value());
}

// The caller stops taking items from an endless source while the stage is
// slow: the pipeline's end starts no stage on the items still waiting.
TEST(OrderedPipeline, StartsNoStageOnceTheCallerStops) {
  constexpr int kThreads = 2;
  constexpr std::size_t kInFlight = 6;
  std::atomic<int> stagesStarted{0};
  std::atomic<int> sourceCalls{0};
  std::atomic<bool> release{false};
  std::optional<std::jthread> releaser;
  {
    OrderedPipeline<int> pipeline([&sourceCalls]() -> std::optional<int> { return sourceCalls++; },
                                  [&stagesStarted, &release](int& item) {
                                    ++stagesStarted;
                                    while (item >= 2 && !release) {
                                      std::this_thread::yield();
                                    }
                                  },
                                  kThreads, kInFlight);
    EXPECT_EQ(pipeline.next(), 0);
    EXPECT_EQ(pipeline.next(), 1);
    // The stages held until well after the pipeline's end has begun.
    releaser.emplace([&release] {
      std::this_thread::sleep_for(milliseconds(300));
      release = true;
    });
  }
  // The two taken, and one held on each thread.
  EXPECT_LE(stagesStarted, 2 + kThreads);
  EXPECT_LE(sourceCalls, static_cast<int>(kInFlight) + 2);
}

}  // namespace
}  // namespace batch
