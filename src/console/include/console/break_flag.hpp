#pragma once

#include <atomic>

namespace console {

// Set asynchronously by the break key's handler; tested and cleared by the
// entry editor before it reads a key. Safe to raise from a signal handler.
class BreakFlag {
 public:
  void raise() noexcept { raised_.store(true, std::memory_order_relaxed); }
  // True once for each raise; clears the flag. Tested before every key, so
  // the flag is only read unless it is raised: an exchange costs a locked
  // instruction.
  bool takeIfRaised() noexcept {
    return raised_.load(std::memory_order_relaxed) &&
           raised_.exchange(false, std::memory_order_relaxed);
  }
  // Whether it is raised, leaving it so.
  [[nodiscard]] bool isRaised() const noexcept { return raised_.load(std::memory_order_relaxed); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free);
  std::atomic<bool> raised_{false};
};

}  // namespace console
