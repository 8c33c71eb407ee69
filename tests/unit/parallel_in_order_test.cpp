// Items worked on by several threads and handed on in order: the order, the
// bound on results alive, and failures. Also run under ThreadSanitizer
// (scripts/tsan.sh), which checks that results cross threads safely.
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/ParallelInOrder.h"

namespace {

struct Shape {
  const char* name;
  std::size_t count;
  std::size_t workers;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class ParallelInOrder : public testing::TestWithParam<Shape> {};

// Items of uneven cost finish out of order; they must still arrive in order,
// each once, with at most `workers` results alive (being made or waiting).
TEST_P(ParallelInOrder, HandsOnEveryItemOnceInOrderWithinTheBound) {
  const Shape shape = GetParam();
  std::atomic<int> alive{0};
  std::atomic<int> mostAlive{0};
  std::vector<std::size_t> seen;
  runInOrder<std::unique_ptr<std::string>>(
      shape.count, shape.workers,
      [&](std::size_t i) {
        const int now = ++alive;
        for (int most = mostAlive.load(); now > most && !mostAlive.compare_exchange_weak(most, now);) {
        }
        // Early items cost more, so later ones overtake them.
        for (std::size_t spin = 0; spin < (shape.count - i) * 5; ++spin) std::this_thread::yield();
        return std::make_unique<std::string>("item " + std::to_string(i));
      },
      [&](std::size_t i, std::unique_ptr<std::string>& result) {
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, "item " + std::to_string(i));
        seen.push_back(i);
        --alive;
      });
  ASSERT_EQ(seen.size(), shape.count);
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i);
  EXPECT_LE(static_cast<std::size_t>(mostAlive.load()), std::max<std::size_t>(1, shape.workers));
  EXPECT_EQ(alive.load(), 0);
}

const Shape kShapes[] = {
    {"none", 0, 4},
    {"one_item_many_workers", 1, 8},
    {"single_worker", 7, 1},
    {"two_workers", 40, 2},
    {"more_workers_than_items", 3, 16},
    {"many_items", 200, 4},
};

INSTANTIATE_TEST_SUITE_P(Shapes, ParallelInOrder, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// A failing item ends the run: the items before it are handed on, none after
// it, and the exception reaches the caller once every thread has ended.
TEST(ParallelInOrderFailure, StopsAtTheFailingItemAndRethrows) {
  for (const std::size_t workers : {1u, 3u}) {
    SCOPED_TRACE(workers);
    std::vector<std::size_t> seen;
    EXPECT_THROW(runInOrder<int>(
                     50, workers,
                     [](std::size_t i) -> int {
                       if (i == 5) throw std::runtime_error("item 5");
                       return static_cast<int>(i);
                     },
                     [&](std::size_t i, int& value) {
                       EXPECT_EQ(value, static_cast<int>(i));
                       seen.push_back(i);
                     }),
                 std::runtime_error);
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  }
}

TEST(ParallelInOrderFailure, AFailingConsumerStopsTheWorkers) {
  std::atomic<std::size_t> produced{0};
  EXPECT_THROW(runInOrder<int>(
                   1000, 4, [&](std::size_t) { return static_cast<int>(++produced); },
                   [](std::size_t i, int&) {
                     if (i == 2) throw std::logic_error("consumer");
                   }),
               std::logic_error);
  // Items 0..2 consumed; at most the bound ran ahead of the failure.
  EXPECT_LE(produced.load(), 3u + 4u);
}

}  // namespace
