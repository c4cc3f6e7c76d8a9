#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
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
// once, and items of at most `weightLimit` in all by `weight` (their bytes,
// say; an item heavier than that goes alone), so however long the source,
// memory stays bounded; and the source is read on while the oldest item is
// in the stage, so an item from a slow source comes out as soon as it is
// through.
//
// The hand-offs cost little per item: a stage thread takes a run of the
// items waiting (its share of them, from kSmallestRun to kMostTaken, and no
// more than a quarter of its share of the window, so that the source and
// the caller go on beside it) and is woken only for more items than the
// threads at work will take soon, or for the item the caller waits for; so
// quick items keep few threads at work, and slow ones all of them. The
// caller takes every item through at the front at once; a source waiting
// for room is woken once a quarter of the window is free; and a thread is
// notified only when it waits.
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
  using Weight = std::function<std::size_t(const Item&)>;

  // The most items a stage thread takes at once, and the run it is woken
  // for (fewer only when the caller waits for the oldest of them, or no
  // more come for a while).
  static constexpr std::size_t kMostTaken = 64;
  static constexpr std::size_t kSmallestRun = 32;
  // The runs of a stage thread's share of the window, and the parts of the
  // window the source fills at once.
  static constexpr std::size_t kRunsInFlight = 4;
  static constexpr std::chrono::milliseconds kCallerLooksAgain{1};

  // `threads` and `inFlight` at least 1; without a weight, or with a limit
  // of 0, items go by their count alone.
  OrderedPipeline(Source source, Stage stage, int threads, std::size_t inFlight,
                  Weight weight = nullptr, std::size_t weightLimit = 0)
      : source_(std::move(source)),
        stage_(std::move(stage)),
        weight_(std::move(weight)),
        threadCount_(static_cast<std::size_t>(threads)),
        inFlight_(inFlight),
        weightLimit_(weightLimit),
        longestRun_(
            std::clamp<std::size_t>(inFlight / (kRunsInFlight * threadCount_), 1, kMostTaken)),
        refill_(std::max<std::size_t>(inFlight / kRunsInFlight, 1)) {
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

  // Whether next() would return at once. (The oldest item is then on its
  // way through the stage, if it was not.)
  bool nextIsReady() {
    if (!taken_.empty()) {
      return true;
    }
    const std::lock_guard lock(mutex_);
    if (oldestWaits() && idleStages_ > 0) {
      work_.notify_one();
    }
    return isReady();
  }

  // Whether the caller would wait for the source rather than for the stage:
  // every item taken from it is out.
  bool waitsForTheSource() {
    if (!taken_.empty()) {
      return false;
    }
    const std::lock_guard lock(mutex_);
    return window_.empty() && !sourceEnded_;
  }

  // The next item in the source's order, through the stage; nothing once the
  // source has ended and every item is out. What the stage threw for the
  // item is thrown here instead, and what the source threw in the place of
  // the item it did not return.
  std::optional<Item> next() {
    if (taken_.empty() && !takeThrough()) {
      return std::nullopt;
    }
    Slot slot = std::move(taken_.front());
    taken_.pop_front();
    if (slot.failure) {
      std::rethrow_exception(slot.failure);
    }
    return std::move(slot.item);
  }

 private:
  struct Slot {
    Item item;
    std::size_t weight = 0;
    // Through the stage: set by a stage thread without the lock.
    alignas(std::atomic_ref<bool>::required_alignment) mutable bool done = false;
    std::exception_ptr failure;
  };

  [[nodiscard]] static bool isDone(const Slot& slot) {
    return std::atomic_ref(slot.done).load(std::memory_order_acquire);
  }

  [[nodiscard]] bool isReady() const {
    return window_.empty() ? sourceEnded_ : isDone(window_.front());
  }

  // Whether the oldest item has not been taken by a stage thread yet.
  [[nodiscard]] bool oldestWaits() const {
    return !waiting_.empty() && waiting_.front() == &window_.front();
  }

  // Whether the items waiting are worth waking a stage thread for: more
  // than a run for each thread at work, which will take its next run soon,
  // or the one the caller waits for.
  [[nodiscard]] bool worthWaking() const {
    const std::size_t atWork = threadCount_ - static_cast<std::size_t>(idleStages_);
    return idleStages_ > 0 && (waiting_.size() >= kSmallestRun * (atWork + 1) ||
                               (callerWaiting_ > 0 && oldestWaits()));
  }

  // A stage thread for the items waiting, however few, when no more come
  // for a while (the source has ended, or waits for room).
  void wakeForTheRest() {
    if (!waiting_.empty() && idleStages_ > 0) {
      work_.notify_one();
    }
  }

  // Room for another item by the count, before it is read.
  [[nodiscard]] bool hasRoom() const { return held_ < inFlight_; }
  // Room for an item of that weight: within the limit, or the only one.
  [[nodiscard]] bool hasRoomFor(std::size_t weight) const {
    return weightLimit_ == 0 || held_ == 0 || weightHeld_ + weight <= weightLimit_;
  }

  // Moves the items through at the front of the window to the caller's own,
  // which count as held until the caller comes back for more; false at the
  // end. Throws what the source threw.
  bool takeThrough() {
    std::unique_lock lock(mutex_);
    // The items taken before are all out now.
    held_ -= callerHeld_;
    weightHeld_ -= callerWeight_;
    callerHeld_ = 0;
    callerWeight_ = 0;
    if (sourceWaiting_ && (held_ == 0 || held_ + refill_ <= inFlight_)) {
      room_.notify_one();
    }
    if (!isReady()) {
      // The oldest item waits for a stage thread no one has woken: the
      // caller waits for it alone.
      if (oldestWaits() && idleStages_ > 0) {
        work_.notify_one();
      }
      // A stage thread tells only at the end of its run; an item through
      // before that is seen within a moment. (With nothing in the window,
      // the wait is for the source, which may be long, and is told.)
      ++callerWaiting_;
      while (!isReady()) {
        if (window_.empty()) {
          ready_.wait(lock);
        } else {
          ready_.wait_for(lock, kCallerLooksAgain);
        }
      }
      --callerWaiting_;
    }
    if (window_.empty()) {
      if (sourceFailure_) {
        std::rethrow_exception(std::exchange(sourceFailure_, nullptr));
      }
      return false;
    }
    while (!window_.empty() && isDone(window_.front())) {
      ++callerHeld_;
      callerWeight_ += window_.front().weight;
      taken_.push_back(std::move(window_.front()));
      window_.pop_front();
    }
    return true;
  }

  void readSource() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        if (!closed_ && !hasRoom()) {
          wakeForTheRest();
          sourceWaiting_ = true;
          room_.wait(lock, [this] { return closed_ || hasRoom(); });
          sourceWaiting_ = false;
        }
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
      const std::size_t weight = item && weight_ ? weight_(*item) : 0;
      std::unique_lock lock(mutex_);
      if (item && !closed_ && !hasRoomFor(weight)) {
        wakeForTheRest();
        sourceWaiting_ = true;
        room_.wait(lock, [this, weight] { return closed_ || hasRoomFor(weight); });
        sourceWaiting_ = false;
      }
      if (closed_) {
        return;
      }
      if (!item) {
        sourceEnded_ = true;
        sourceFailure_ = failure;
        wakeForTheRest();
        const bool wake = callerWaiting_ > 0;
        lock.unlock();
        if (wake) {
          ready_.notify_one();
        }
        return;
      }
      // A deque keeps its elements in place as it grows and shrinks at
      // its ends, so a stage thread may hold one while others come and go.
      window_.push_back(Slot{std::move(*item), weight, false, nullptr});
      ++held_;
      weightHeld_ += weight;
      waiting_.push_back(&window_.back());
      const bool wake = worthWaking();
      // A caller that waited for the source now waits for the stage.
      const bool wakeCaller = callerWaiting_ > 0 && window_.size() == 1;
      lock.unlock();
      if (wake) {
        work_.notify_one();
      }
      if (wakeCaller) {
        ready_.notify_one();
      }
    }
  }

  void runStage() {
    std::vector<Slot*> run;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        if (!closed_ && waiting_.empty()) {
          ++idleStages_;
          work_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
          --idleStages_;
        }
        if (closed_) {
          return;
        }
        // Its share of the items waiting, so that the others have theirs,
        // but a run of a few at least, which a stage thread is woken for.
        const std::size_t share = std::min(
            {waiting_.size(), std::clamp(waiting_.size() / threadCount_, kSmallestRun, kMostTaken),
             longestRun_});
        run.assign(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(share));
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(share));
        // More are left for an idle thread.
        if (worthWaking()) {
          work_.notify_one();
        }
      }
      for (Slot* slot : run) {
        // The rest of the run is left alone once the pipeline ends.
        if (closed_) {
          return;
        }
        try {
          stage_(slot->item);
        } catch (...) {
          slot->failure = std::current_exception();
        }
        // Seen by the caller without a lock, so that a run of fast items
        // costs no lock each.
        std::atomic_ref(slot->done).store(true, std::memory_order_release);
      }
      bool wake = false;
      {
        const std::lock_guard lock(mutex_);
        wake = callerWaiting_ > 0 && isReady();
      }
      if (wake) {
        ready_.notify_one();
      }
    }
  }

  Source source_;  // called by the source's thread alone
  const Stage stage_;
  const Weight weight_;  // called by the source's thread alone
  const std::size_t threadCount_;
  const std::size_t inFlight_;
  const std::size_t weightLimit_;
  const std::size_t longestRun_;  // the most a stage thread takes at once
  const std::size_t refill_;      // the room a waiting source is woken for
  std::mutex mutex_;
  // One waiter each: the source's thread for room in the window, the stage
  // threads for items to take, the caller for the oldest item's end. Each is
  // notified only when its waiter waits.
  std::condition_variable room_;
  std::condition_variable work_;
  std::condition_variable ready_;
  std::deque<Slot> window_;    // taken from the source, in its order
  std::deque<Slot*> waiting_;  // of those, the items not yet in the stage
  // Items in the window or the caller's own, and their weight; of those,
  // the caller's own.
  std::size_t held_ = 0;
  std::size_t weightHeld_ = 0;
  std::size_t callerHeld_ = 0;
  std::size_t callerWeight_ = 0;
  bool sourceWaiting_ = false;
  int idleStages_ = 0;
  int callerWaiting_ = 0;
  bool sourceEnded_ = false;
  std::exception_ptr sourceFailure_;
  std::atomic<bool> closed_ = false;
  std::deque<Slot> taken_;  // the caller's own: through, not yet out
  // Last, so that the threads are joined before the rest goes.
  std::vector<std::jthread> threads_;
};

}  // namespace batch
