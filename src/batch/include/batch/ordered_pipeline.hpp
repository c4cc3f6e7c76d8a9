#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace batch {

// Items from a source through a stage on several threads, taken out in the
// source's order: one thread takes the items from the source, `threads`
// threads apply the stage to them in any order, and the caller takes each
// once it and all before it are through. At most `inFlight` items are held at
// once, so however long the source, memory stays bounded; and the source is
// read on while the oldest item is in the stage, so an item from a slow
// source comes out as soon as it is through.
//
// The source and the stage run on the pipeline's threads, the source on one
// thread alone. The pipeline's end (its destructor) stops it: the source is
// not called again, no stage is started, and the threads are joined once the
// calls under way have returned.
template <typename Item>
class OrderedPipeline {
 public:
  // The next item, or nothing at the end of the source.
  using Source = std::function<std::optional<Item>()>;
  using Stage = std::function<void(Item&)>;

  // `threads` and `inFlight` at least 1.
  OrderedPipeline(Source source, Stage stage, int threads, std::size_t inFlight)
      : source_(std::move(source)), stage_(std::move(stage)), inFlight_(inFlight) {
    for (int thread = 0; thread < threads; ++thread) {
      threads_.emplace_back([this] { runStage(); });
    }
    threads_.emplace_back([this] { readSource(); });
  }
  ~OrderedPipeline() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    room_.notify_all();
    work_.notify_all();
  }
  OrderedPipeline(const OrderedPipeline&) = delete;
  OrderedPipeline& operator=(const OrderedPipeline&) = delete;

  // Whether next() would return at once.
  bool nextIsReady() {
    const std::lock_guard lock(mutex_);
    return isReady();
  }

  // The next item in the source's order, through the stage; nothing once the
  // source has ended and every item is out. What the stage threw for the
  // item is thrown here instead, and what the source threw in the place of
  // the item it did not return.
  std::optional<Item> next() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return isReady(); });
    if (window_.empty()) {
      if (sourceFailure_) {
        std::rethrow_exception(std::exchange(sourceFailure_, nullptr));
      }
      return std::nullopt;
    }
    Slot slot = std::move(window_.front());
    window_.pop_front();
    lock.unlock();
    room_.notify_one();
    if (slot.failure) {
      std::rethrow_exception(slot.failure);
    }
    return std::move(slot.item);
  }

 private:
  struct Slot {
    Item item;
    bool done = false;  // through the stage
    std::exception_ptr failure;
  };

  [[nodiscard]] bool isReady() const {
    return window_.empty() ? sourceEnded_ : window_.front().done;
  }

  void readSource() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return closed_ || window_.size() < inFlight_; });
        if (closed_) {
          return;
        }
      }
      std::optional<Item> item;
      std::exception_ptr failure;
      try {
        item = source_();
      } catch (...) {
        failure = std::current_exception();
      }
      {
        const std::lock_guard lock(mutex_);
        if (item) {
          // A deque keeps its elements in place as it grows and shrinks at
          // its ends, so a stage thread may hold one while others come and go.
          window_.push_back(Slot{std::move(*item), false, nullptr});
          waiting_.push_back(&window_.back());
        } else {
          sourceEnded_ = true;
          sourceFailure_ = failure;
        }
      }
      if (!item) {
        ready_.notify_one();
        return;
      }
      work_.notify_one();
    }
  }

  void runStage() {
    for (;;) {
      Slot* slot = nullptr;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
        if (closed_) {
          return;
        }
        slot = waiting_.front();
        waiting_.pop_front();
      }
      std::exception_ptr failure;
      try {
        stage_(slot->item);
      } catch (...) {
        failure = std::current_exception();
      }
      {
        const std::lock_guard lock(mutex_);
        slot->failure = failure;
        slot->done = true;
      }
      ready_.notify_one();
    }
  }

  Source source_;  // called by the source's thread alone
  const Stage stage_;
  const std::size_t inFlight_;
  std::mutex mutex_;
  // One waiter each: the source's thread for room in the window, the stage
  // threads for items to take, the caller for the oldest item's end.
  std::condition_variable room_;
  std::condition_variable work_;
  std::condition_variable ready_;
  std::deque<Slot> window_;    // taken from the source, in its order
  std::deque<Slot*> waiting_;  // of those, the items not yet in the stage
  bool sourceEnded_ = false;
  std::exception_ptr sourceFailure_;
  bool closed_ = false;
  // Last, so that the threads are joined before the rest goes.
  std::vector<std::jthread> threads_;
};

}  // namespace batch
