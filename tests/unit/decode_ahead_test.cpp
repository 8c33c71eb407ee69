// The decoded-image cache and the decode-ahead workers. These tests also run
// under ThreadSanitizer (scripts/tsan.sh runs the FrameCache and DecodeAhead
// suites).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "playback/DecodeAhead.h"
#include "playback/FrameCache.h"

namespace {

// An image that says which frame it is: its width.
std::shared_ptr<const DecodedImage> imageOf(int frame, std::size_t pixelBytes) {
  auto image = std::make_shared<DecodedImage>();
  image->rgb.assign(pixelBytes, static_cast<unsigned char>(frame));
  image->width = frame;
  image->height = 1;
  return image;
}

// Bytes an image of `pixelBytes` counts for in the cache.
std::size_t costOf(std::size_t pixelBytes) { return imageOf(0, pixelBytes)->byteCount(); }

std::vector<int> framesOf(const std::vector<FrameKey>& keys) {
  std::vector<int> frames;
  for (const FrameKey& key : keys) frames.push_back(key.frame);
  return frames;
}

// Keys of source 0 for frames, in order.
std::vector<FrameKey> keys(std::initializer_list<int> frames, std::uint64_t source = 0) {
  std::vector<FrameKey> out;
  for (int frame : frames) out.push_back(FrameKey{source, frame});
  return out;
}

TEST(FrameCache, EvictsLeastRecentlyUsedToStayWithinItsBytes) {
  FrameCache cache(3 * costOf(3000));
  for (int frame = 1; frame <= 3; ++frame) cache.insert({0, frame}, imageOf(frame, 3000));
  ASSERT_NE(cache.find({0, 1}), nullptr);  // 1 becomes the most recent
  cache.insert({0, 4}, imageOf(4, 3000));  // drops 2, the least recent
  EXPECT_EQ(framesOf(cache.keysByRecency()), (std::vector<int>{4, 1, 3}));
  EXPECT_EQ(cache.find({0, 2}), nullptr);
  EXPECT_EQ(cache.byteCount(), 3 * costOf(3000));

  // A larger image drops as many as it must.
  cache.insert({0, 5}, imageOf(5, 6000));
  EXPECT_EQ(framesOf(cache.keysByRecency()), (std::vector<int>{5, 4}));
  EXPECT_LE(cache.byteCount(), cache.byteLimit());
  // contains() does not reorder; find() does.
  EXPECT_TRUE(cache.contains({0, 4}));
  EXPECT_EQ(framesOf(cache.keysByRecency()), (std::vector<int>{5, 4}));
  // Images bigger than the whole bound are not kept.
  cache.insert({0, 6}, imageOf(6, 4 * 3000));
  EXPECT_FALSE(cache.contains({0, 6}));
  EXPECT_EQ(cache.size(), 2u);
  // Lowering the bound evicts at once.
  cache.setByteLimit(costOf(6000));
  EXPECT_EQ(framesOf(cache.keysByRecency()), (std::vector<int>{5}));
}

TEST(FrameCache, KeysCarryTheSourceAndTheScaleAndReplacingKeepsTheCountRight) {
  FrameCache cache;
  cache.insert({1, 7}, imageOf(7, 300));
  EXPECT_EQ(cache.find({2, 7}), nullptr);
  EXPECT_EQ(cache.find({1, 7, 5}), nullptr) << "made for another scale";
  cache.insert({1, 7}, imageOf(70, 600));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.byteCount(), costOf(600));
  EXPECT_EQ(cache.find({1, 7})->width, 70);
  // An image handed out stays valid after it leaves the cache.
  const auto held = cache.find({1, 7});
  cache.clear();
  EXPECT_EQ(held->rgb.size(), 600u);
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
          case 0: cache.insert({0, frame}, imageOf(frame, 1000 + random() % 1000)); break;
          case 1: cache.contains({0, frame}); break;
          case 2: cache.byteCount(); break;
          default:
            if (auto found = cache.find({0, frame}); found != nullptr && found->width != frame) ++wrongFrames;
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

// A decode function the test holds back and releases, recording what it was
// asked for, in order, and how many decodes of each source ran at once.
class ScriptedDecoder {
 public:
  std::shared_ptr<const DecodedImage> decode(const FrameKey& key, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    started_.push_back(key.frame);
    mostAtOnce_[key.source] = std::max(mostAtOnce_[key.source], ++running_[key.source]);
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_ || stop; });
    --running_[key.source];
    if (stop) return nullptr;  // as a real decoder would between packets
    return imageOf(key.frame, 30);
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
  int mostAtOnce(std::uint64_t source) {
    std::lock_guard<std::mutex> lock(mutex_);
    return mostAtOnce_[source];
  }
  void wakeStopped() {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> started_;
  std::map<std::uint64_t, int> running_, mostAtOnce_;
  bool open_ = false;
};

ImageDecodeFunction scripted(ScriptedDecoder& decoder) {
  return [&decoder](const FrameKey& key, const std::atomic<bool>& stop) { return decoder.decode(key, stop); };
}

// Source 9 decodes one image at a time (a video); every other source in parallel.
const SerialSourceTest kSourceNineIsSerial = [](std::uint64_t source) { return source == 9; };

void waitUntilCached(FrameCache& cache, const FrameKey& key) {
  while (!cache.contains(key)) std::this_thread::yield();
}

TEST(DecodeAhead, OneWorkerDecodesInTheListsOrderAndTheLatestListWins) {
  FrameCache cache;
  ScriptedDecoder decoder;
  DecodeAhead pool(cache, scripted(decoder), nullptr, 1);
  pool.request(keys({100, 101, 102}));
  decoder.waitForStarts(1);  // the worker holds image 100
  pool.request(keys({500, 499, 498}));
  pool.request(keys({50, 49, 48}));  // replaces 500 before anything of it started
  decoder.open();
  waitUntilCached(cache, {0, 48});
  EXPECT_EQ(decoder.started(), (std::vector<int>{100, 50, 49, 48}));
  EXPECT_TRUE(cache.contains({0, 100}));  // finished although no longer asked for
  // Nothing is decoded twice: the cached images are skipped.
  pool.request(keys({51, 50, 49, 48}));
  waitUntilCached(cache, {0, 51});
  pool.stop();
  EXPECT_EQ(decoder.started(), (std::vector<int>{100, 50, 49, 48, 51}));
  EXPECT_EQ(pool.decodedByWorkers(), 5);
  EXPECT_EQ(pool.decodedByCallers(), 0);
}

TEST(DecodeAhead, WaitForNeverDecodesButWaitsForWhatIsInHandOrAskedFor) {
  FrameCache cache;
  ScriptedDecoder decoder;
  DecodeAhead pool(cache, scripted(decoder), nullptr, 1);
  cache.insert({0, 3}, imageOf(3, 30));
  cache.insert({1, 3}, imageOf(3, 30));
  const auto both = pool.waitFor({{0, 3}, {1, 3}}, 0.0);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1]->width, 3);
  EXPECT_TRUE(pool.waitFor({{0, 3}, {1, 4}}, 0.0).empty()) << "all or nothing";
  EXPECT_TRUE(pool.waitFor(keys({4}), 0.05).empty()) << "nobody decodes it: the wait ends empty";
  EXPECT_TRUE(decoder.started().empty());

  pool.request(keys({20}));
  decoder.waitForStarts(1);
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    decoder.open();
  });
  const auto taken = pool.waitFor(keys({20}), 30.0);  // the image in hand: ends when it comes
  opener.join();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0]->width, 20);
  EXPECT_EQ(decoder.started(), (std::vector<int>{20}));
}

TEST(DecodeAhead, TakeOrDecodeDecodesAMissOnTheCallingThreadOnce) {
  FrameCache cache;
  ScriptedDecoder decoder;
  decoder.open();
  DecodeAhead pool(cache, scripted(decoder), nullptr, 1);
  const auto first = pool.takeOrDecode({0, 5});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width, 5);
  EXPECT_EQ(pool.takeOrDecode({0, 5}), first);
  // The worker skips 5 (cached) and decodes 6 and 7.
  pool.request(keys({5, 6, 7}));
  waitUntilCached(cache, {0, 7});
  pool.stop();
  EXPECT_EQ(decoder.started(), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(pool.decodedByCallers(), 1);
  // After stop the caller still gets its image, decoded on its own thread.
  EXPECT_EQ(pool.takeOrDecode({0, 8})->width, 8);
}

// A video's frames are decoded one at a time whoever asks, and a worker that
// finds the video busy decodes the other side's images meanwhile.
TEST(DecodeAhead, ASerialSourceDecodesOneImageAtATimeAndWorkersTakeOtherImagesMeanwhile) {
  FrameCache cache;
  ScriptedDecoder decoder;
  DecodeAhead pool(cache, scripted(decoder), kSourceNineIsSerial, 2);
  // Frame and companion, interleaved as the pipeline asks: video 9, images 1.
  std::vector<FrameKey> wanted;
  for (int frame = 0; frame < 4; ++frame) {
    wanted.push_back({9, frame});
    wanted.push_back({1, frame});
  }
  pool.request(wanted);
  decoder.waitForStarts(2);
  // One worker holds video frame 0; the other passed over video frame 1 to image 0.
  EXPECT_EQ(decoder.started(), (std::vector<int>{0, 0}));
  decoder.open();
  waitUntilCached(cache, {9, 3});
  waitUntilCached(cache, {1, 3});
  // The loop thread's own decode of a video frame waits for the video too.
  EXPECT_EQ(pool.takeOrDecode({9, 7})->width, 7);
  pool.stop();
  EXPECT_EQ(decoder.mostAtOnce(9), 1);

  // Images alone keep both workers busy at once.
  FrameCache imagesCache;
  ScriptedDecoder images;
  DecodeAhead imagesPool(imagesCache, scripted(images), kSourceNineIsSerial, 2);
  imagesPool.request(keys({0, 1, 2}, 1));
  images.waitForStarts(2);
  EXPECT_EQ(images.mostAtOnce(1), 2);
  images.open();
  imagesPool.stop();
}

TEST(DecodeAhead, ImagesOfferedOnTheWayAreKeptAndWakeWhoWaitsForThem) {
  FrameCache cache;
  ScriptedDecoder decoder;
  DecodeAhead pool(cache, scripted(decoder), kSourceNineIsSerial, 1);
  EXPECT_TRUE(pool.needs({9, 4}));
  std::thread video([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pool.offer({9, 4}, imageOf(4, 30));
  });
  const auto got = pool.waitFor(keys({4}, 9), 30.0);
  video.join();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->width, 4);
  EXPECT_FALSE(pool.needs({9, 4})) << "cached";
  pool.request(keys({5}, 9));
  decoder.waitForStarts(1);
  EXPECT_FALSE(pool.needs({9, 5})) << "in hand";
  decoder.open();
  pool.stop();
  EXPECT_EQ(decoder.started(), (std::vector<int>{5}));
}

TEST(DecodeAhead, StopEndsWorkersAndJoinsThemWithoutKeepingWhatTheyGaveUp) {
  FrameCache cache;
  ScriptedDecoder decoder;
  auto pool = std::make_unique<DecodeAhead>(cache, scripted(decoder), nullptr, 3);
  EXPECT_EQ(pool->workerCount(), 3);
  pool->request(keys({0, 1, 2, 3, 4, 5}));
  decoder.waitForStarts(3);  // every worker holds an image, none finishes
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

TEST(DecodeAhead, ManyRequestsWaitsTakesAndOffersFromSeveralThreadsWhileWorkersDecode) {
  FrameCache cache(40 * costOf(300));
  std::atomic<int> wrong{0};
  DecodeAhead pool(
      cache, [](const FrameKey& key, const std::atomic<bool>&) { return imageOf(key.frame % 200, 300); },
      kSourceNineIsSerial, 2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t + 10));
      for (int i = 0; i < 400; ++i) {
        const int frame = static_cast<int>(random() % 200);
        const std::uint64_t source = random() % 2 == 0 ? 9 : 1;
        switch (random() % 4) {
          case 0: {
            std::vector<FrameKey> wanted;
            for (int k = 0; k < 6; ++k) wanted.push_back({source, (frame + k) % 200});
            pool.request(wanted);
            break;
          }
          case 1:
            for (const auto& image : pool.waitFor({{source, frame}}, 0.001))
              if (image->width != frame) ++wrong;
            break;
          case 2:
            if (pool.needs({source, frame})) pool.offer({source, frame}, imageOf(frame, 300));
            break;
          default:
            if (auto taken = pool.takeOrDecode({source, frame}); taken == nullptr || taken->width != frame) ++wrong;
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
  DecodeAhead pool(cache, [](const FrameKey&, const std::atomic<bool>&) { return nullptr; }, nullptr, 0);
  EXPECT_EQ(pool.workerCount(), 1);
}

}  // namespace
