#pragma once

#include <cstddef>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace batch {

// Items one thread is done with, handed back to another to be used again,
// so that the memory they hold is taken from the allocator once and then
// reused, on the thread that took it: the allocator's arenas are its
// threads' own, and memory freed on another thread than the one that took
// it contends for its arena's lock. The giver hands them on in bundles and
// the taker takes a bundle at a time, so the lock between them is taken
// once a bundle. At most `bundle` items wait with the giver.
template <typename Item>
class HandBack {
 public:
  explicit HandBack(std::size_t bundle) : bundle_(bundle) {}

  // On the giving thread: an item done with.
  void give(Item&& item) {
    given_.push_back(std::move(item));
    if (given_.size() >= bundle_) {
      const std::lock_guard lock(mutex_);
      shared_.insert(shared_.end(), std::make_move_iterator(given_.begin()),
                     std::make_move_iterator(given_.end()));
      given_.clear();
    }
  }

  // On the taking thread: an item given back, or nothing when none is.
  std::optional<Item> take() {
    if (stock_.empty()) {
      const std::lock_guard lock(mutex_);
      stock_.swap(shared_);
    }
    if (stock_.empty()) {
      return std::nullopt;
    }
    std::optional<Item> item(std::move(stock_.back()));
    stock_.pop_back();
    return item;
  }

 private:
  const std::size_t bundle_;
  std::vector<Item> given_;  // the giver's own, not yet handed on
  std::mutex mutex_;
  std::vector<Item> shared_;  // handed on, not yet taken
  std::vector<Item> stock_;   // the taker's own
};

}  // namespace batch
