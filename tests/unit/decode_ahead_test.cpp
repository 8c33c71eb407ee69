// The decoded-frame cache and the decode-ahead workers. These tests also run
// under ThreadSanitizer (scripts/tsan.sh runs the FrameCache and DecodeAhead
// suites).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "playback/DecodeAhead.h"
#include "playback/FrameCache.h"

namespace {

std::shared_ptr<const DecodedFrame> frameOf(int frame, std::size_t pixelBytes) {
  auto decoded = std::make_shared<DecodedFrame>();
  decoded->frame = frame;
  decoded->image.rgb.assign(pixelBytes, static_cast<unsigned char>(frame));
  decoded->image.width = static_cast<int>(pixelBytes / 3);
  decoded->image.height = 1;
  return decoded;
}

// Bytes a frame of `pixelBytes` counts for in the cache.
std::size_t costOf(std::size_t pixelBytes) { return frameOf(0, pixelBytes)->byteCount(); }

std::vector<int> framesOf(const std::vector<FrameKey>& keys) {
  std::vector<int> frames;
  for (const FrameKey& key : keys) frames.push_back(key.frame);
  return frames;
}

TEST(FrameCache, EvictsLeastRecentlyUsedToStayWithinItsBytes) {
  FrameCache cache(3 * costOf(3000));
  for (int frame = 1; frame <= 3; ++frame) cache.insert({0, frame}, frameOf(frame, 3000));
  ASSERT_NE(cache.find({0, 1}), nullptr);  // 1 becomes the most recent
  cache.insert({0, 4}, frameOf(4, 3000));  // drops 2, the least recent
  EXPECT_EQ(framesOf(cache.keysByRecency()), (std::vector<int>{4, 1, 3}));
  EXPECT_EQ(cache.find({0, 2}), nullptr);
  EXPECT_EQ(cache.byteCount(), 3 * costOf(3000));

  // A larger frame drops as many as it must.
  cache.insert({0, 5}, frameOf(5, 6000));
  EXPECT_EQ(framesOf(cache.keysByRecency()), (std::vector<int>{5, 4}));
  EXPECT_LE(cache.byteCount(), cache.byteLimit());
  // contains() does not reorder; find() does.
  EXPECT_TRUE(cache.contains({0, 4}));
  EXPECT_EQ(framesOf(cache.keysByRecency()), (std::vector<int>{5, 4}));
  // Frames bigger than the whole bound are not kept.
  cache.insert({0, 6}, frameOf(6, 4 * 3000));
  EXPECT_FALSE(cache.contains({0, 6}));
  EXPECT_EQ(cache.size(), 2u);
  // Lowering the bound evicts at once.
  cache.setByteLimit(costOf(6000));
  EXPECT_EQ(framesOf(cache.keysByRecency()), (std::vector<int>{5}));
}

TEST(FrameCache, KeysCarryTheFoldersAndReplacingKeepsTheCountRight) {
  FrameCache cache;
  cache.insert({1, 7}, frameOf(7, 300));
  EXPECT_EQ(cache.find({2, 7}), nullptr);
  cache.insert({1, 7}, frameOf(70, 600));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.byteCount(), costOf(600));
  EXPECT_EQ(cache.find({1, 7})->frame, 70);
  // A frame handed out stays valid after it leaves the cache.
  const auto held = cache.find({1, 7});
  cache.clear();
  EXPECT_EQ(held->image.rgb.size(), 600u);
  EXPECT_EQ(cache.byteCount(), 0u);
}

TEST(FrameCache, ManyRandomOperationsFromSeveralThreadsKeepTheBound) {
  FrameCache cache(10 * costOf(1000));
  std::vector<std::thread> threads;
  std::atomic<int> wrongFrames{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      for (int i = 0; i < 3000; ++i) {
        const int frame = static_cast<int>(random() % 40);
        switch (random() % 5) {
          case 0: cache.insert({0, frame}, frameOf(frame, 1000 + random() % 1000)); break;
          case 1: cache.contains({0, frame}); break;
          case 2: cache.byteCount(); break;
          default:
            if (auto found = cache.find({0, frame}); found != nullptr && found->frame != frame) ++wrongFrames;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrongFrames.load(), 0);
  EXPECT_LE(cache.byteCount(), cache.byteLimit());
  std::size_t sum = 0;
  for (const FrameKey& key : cache.keysByRecency()) sum += cache.find(key)->byteCount();
  EXPECT_EQ(sum, cache.byteCount());
}

TEST(DecodeAhead, FramesAheadFollowTheDirectionWithinTheRange) {
  struct Row {
    AheadRequest request;
    std::vector<int> frames;
  } rows[] = {
      {{0, 10, 1, 0, 100, 4}, {10, 11, 12, 13}},
      {{0, 10, -1, 0, 100, 4}, {10, 9, 8, 7}},
      {{0, 99, 1, 0, 100, 4}, {99, 100}},
      {{0, 1, -1, 0, 100, 4}, {1, 0}},
      {{0, 101, 1, 0, 100, 4}, {}},
      {{0, 2147483646, 1, 0, 2147483647, 4}, {2147483646, 2147483647}},
      {{0, 10, 1, 0, 100, 0}, {}},
  };
  for (const Row& row : rows) EXPECT_EQ(framesAhead(row.request), row.frames) << row.request.currentFrame;
}

// A decode function the test holds back and releases, recording what it was
// asked for, in order.
class ScriptedDecoder {
 public:
  std::shared_ptr<const DecodedFrame> decode(const FrameKey& key, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    started_.push_back(key.frame);
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_ || stop; });
    if (stop) return nullptr;  // as a real decoder would between its two files
    return frameOf(key.frame, 30);
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void waitForStarts(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return started_.size() >= count; });
  }
  std::vector<int> started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  void wakeStopped() {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> started_;
  bool open_ = false;
};

FrameDecodeFunction scripted(ScriptedDecoder& decoder) {
  return [&decoder](const FrameKey& key, const std::atomic<bool>& stop) { return decoder.decode(key, stop); };
}

void waitUntilCached(FrameCache& cache, const FrameKey& key) {
  while (!cache.contains(key)) std::this_thread::yield();
}

TEST(DecodeAhead, OneWorkerDecodesNearestFirstAndTheLatestRequestWins) {
  FrameCache cache;
  ScriptedDecoder decoder;
  DecodeAhead pool(cache, scripted(decoder), 1);
  pool.request({0, 100, 1, 0, 1000, 3});
  decoder.waitForStarts(1);  // the worker holds frame 100
  pool.request({0, 500, -1, 0, 1000, 3});
  pool.request({0, 50, -1, 0, 1000, 3});  // replaces 500 before anything of it started
  decoder.open();
  waitUntilCached(cache, {0, 48});
  EXPECT_EQ(decoder.started(), (std::vector<int>{100, 50, 49, 48}));
  EXPECT_TRUE(cache.contains({0, 100}));  // finished although no longer asked for
  // Nothing is decoded twice: the cached frames are skipped.
  pool.request({0, 51, -1, 0, 1000, 4});
  waitUntilCached(cache, {0, 51});
  pool.stop();
  EXPECT_EQ(decoder.started(), (std::vector<int>{100, 50, 49, 48, 51}));
}

TEST(DecodeAhead, TakeGivesCachedFramesWaitsOnlyForTheOneInHandAndOtherwiseReturnsNull) {
  FrameCache cache;
  ScriptedDecoder decoder;
  DecodeAhead pool(cache, scripted(decoder), 1);
  cache.insert({0, 3}, frameOf(3, 30));
  EXPECT_EQ(pool.take({0, 3})->frame, 3);
  EXPECT_EQ(pool.take({0, 4}), nullptr);  // nobody decodes it: no wait

  pool.request({0, 20, 1, 0, 100, 1});
  decoder.waitForStarts(1);
  EXPECT_EQ(pool.take({0, 21}), nullptr);  // not asked for, not waited on
  std::thread opener([&] { decoder.open(); });
  const auto taken = pool.take({0, 20});  // the frame in hand: waits for it
  opener.join();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->frame, 20);
  EXPECT_EQ(pool.take({1, 20}), nullptr);  // other folders
}

TEST(DecodeAhead, TakeOrDecodeDecodesAMissOnTheCallingThreadOnce) {
  FrameCache cache;
  ScriptedDecoder decoder;
  decoder.open();
  DecodeAhead pool(cache, scripted(decoder), 1);
  const auto first = pool.takeOrDecode({0, 5});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->frame, 5);
  EXPECT_EQ(pool.takeOrDecode({0, 5}), first);
  // Ahead of frame 5 the worker skips it (cached) and decodes 6 and 7.
  pool.request({0, 5, 1, 0, 100, 3});
  waitUntilCached(cache, {0, 7});
  pool.stop();
  EXPECT_EQ(decoder.started(), (std::vector<int>{5, 6, 7}));
}

TEST(DecodeAhead, StopEndsWorkersBetweenFilesAndJoinsThem) {
  FrameCache cache;
  ScriptedDecoder decoder;
  auto pool = std::make_unique<DecodeAhead>(cache, scripted(decoder), 3);
  EXPECT_EQ(pool->workerCount(), 3);
  pool->request({0, 0, 1, 0, 100, 10});
  decoder.waitForStarts(3);  // every worker holds a frame, none finishes
  std::atomic<bool> joined{false};
  std::thread waker([&] {
    // stop() sets the flag the decoders check; wake them to see it.
    while (!joined) {
      decoder.wakeStopped();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  pool->stop();
  pool->stop();  // twice is fine
  joined = true;
  waker.join();
  EXPECT_EQ(cache.size(), 0u);  // stopped decodes are not cached
  EXPECT_EQ(decoder.started().size(), 3u);
  pool.reset();
}

TEST(DecodeAhead, ManyRequestsAndTakesFromSeveralThreadsWhileWorkersDecode) {
  FrameCache cache(40 * costOf(300));
  std::atomic<int> wrong{0};
  DecodeAhead pool(cache, [](const FrameKey& key, const std::atomic<bool>&) { return frameOf(key.frame, 300); }, 2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t + 10));
      for (int i = 0; i < 400; ++i) {
        const int frame = static_cast<int>(random() % 200);
        const unsigned what = random() % 3;
        if (what == 0) {
          pool.request({0, frame, random() % 2 == 0 ? 1 : -1, 0, 199, 6});
        } else if (what == 1) {
          if (auto taken = pool.take({0, frame}); taken != nullptr && taken->frame != frame) ++wrong;
        } else if (auto taken = pool.takeOrDecode({0, frame}); taken == nullptr || taken->frame != frame) {
          ++wrong;
        }
        if (random() % 50 == 0) pool.pause();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  pool.stop();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(cache.byteCount(), cache.byteLimit());
}

TEST(DecodeAhead, AtLeastOneWorker) {
  EXPECT_GE(defaultDecodeWorkerCount(), 1);
  FrameCache cache;
  DecodeAhead pool(cache, [](const FrameKey&, const std::atomic<bool>&) { return nullptr; }, 0);
  EXPECT_EQ(pool.workerCount(), 1);
}

}  // namespace
