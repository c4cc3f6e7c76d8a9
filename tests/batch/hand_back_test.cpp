// Items handed back from one thread to another: each given comes back once,
// in bundles, and none waits with the giver beyond a bundle.
#include "batch/hand_back.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace batch {
namespace {

// Checks the hand-back first on one thread with bundles of 3, then between two threads with
// bundles of 64. Both tests sort what they took before comparing, so neither depends on the order
// in which items return.
TEST(HandBack, GivesItemsOnABundleAtATime) {
  HandBack<int> handBack(3);
  handBack.give(1);
  handBack.give(2);
  EXPECT_FALSE(handBack.take()) << "a bundle not yet full waits with the giver";
  handBack.give(3);
  std::vector<int> taken;
  for (std::optional<int> item = handBack.take(); item; item = handBack.take()) {
    taken.push_back(*item);
  }
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(taken, (std::vector<int>{1, 2, 3}));
}

TEST(HandBack, LosesNorRepeatsNoneBetweenThreads) {
  constexpr int kItems = 100000;
  constexpr std::size_t kBundle = 64;
  HandBack<int> handBack(kBundle);
  std::atomic<bool> given{false};
  std::vector<int> taken;
  std::thread taker([&] {
    for (;;) {
      // Read before draining: once it is true, all gives are done and the drain that follows
      // misses nothing. Read afterwards, items given in between would be lost.
      const bool last = given;
      for (std::optional<int> item = handBack.take(); item; item = handBack.take()) {
        taken.push_back(*item);
      }
      if (last) {
        return;
      }
      std::this_thread::yield();
    }
  });
  for (int item = 0; item < kItems; ++item) {
    handBack.give(int{item});
  }
  given = true;
  taker.join();
  std::sort(taken.begin(), taken.end());
  // 100000 % 64 is 32, so the last 32 items stay with the giver and 99968 arrive.
  ASSERT_EQ(taken.size(), kItems - kItems % kBundle);
  for (std::size_t at = 0; at < taken.size(); ++at) {
    ASSERT_EQ(taken[at], static_cast<int>(at));
  }
}

}  // namespace
}  // namespace batch
