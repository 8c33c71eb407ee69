#pragma once
// Work on many independent items (the report's data folders) spread over a few
// threads, with the results handed on in item order.
//
// Implemented:
// - `produce(i)` runs on up to `workers` threads, each item once;
// - `consume(i, result)` runs on the calling thread, for i = 0, 1, 2 ... in
//   order, as soon as item i is done, while later items are still worked on;
// - bounded memory: an item starts only while fewer than `workers` items are
//   being produced or waiting for their turn, so at most `workers` results are
//   alive at once whatever the number of items;
// - an exception thrown by `produce` or `consume` stops the remaining items
//   and is rethrown from runInOrder once every thread has ended.
// Limits:
// - items that are slow early hold the others back by at most `workers` items.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

template <typename Result>
void runInOrder(std::size_t count, std::size_t workers, const std::function<Result(std::size_t)>& produce,
                const std::function<void(std::size_t, Result&)>& consume) {
  workers = std::max<std::size_t>(1, std::min(workers, count));
  if (workers == 1) {
    // One at a time: no thread is worth starting.
    for (std::size_t i = 0; i < count; ++i) {
      Result result = produce(i);
      consume(i, result);
    }
    return;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::size_t nextToStart = 0;
  std::size_t nextToConsume = 0;
  bool stopping = false;
  // Slot i % workers holds item i between its end and its turn.
  std::vector<std::optional<Result>> done(workers);
  std::vector<std::exception_ptr> failures(workers);

  auto work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stopping || nextToStart >= count || nextToStart < nextToConsume + workers; });
      if (stopping || nextToStart >= count) return;
      const std::size_t item = nextToStart++;
      lock.unlock();
      std::optional<Result> result;
      std::exception_ptr failure;
      try {
        result.emplace(produce(item));
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      done[item % workers] = std::move(result);
      failures[item % workers] = failure;
      if (failure) stopping = true;
      changed.notify_all();
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t t = 0; t < workers; ++t) threads.emplace_back(work);

  std::exception_ptr failure;
  for (std::size_t item = 0; item < count && !failure; ++item) {
    std::optional<Result> result;
    {
      std::unique_lock<std::mutex> lock(mutex);
      const std::size_t slot = item % workers;
      changed.wait(lock, [&] { return done[slot].has_value() || failures[slot] != nullptr; });
      failure = failures[slot];
      failures[slot] = nullptr;
      result = std::move(done[slot]);
      done[slot].reset();
    }
    if (!failure) {
      try {
        consume(item, *result);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    // The slot is free only now, so a result being consumed counts as alive.
    std::lock_guard<std::mutex> lock(mutex);
    ++nextToConsume;
    if (failure) stopping = true;
    changed.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}
