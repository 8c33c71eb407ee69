// The figures' background: which frames are sampled, the per-pixel median
// against a plain sort, and what is used when frames are missing.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "display/FigureBackground.h"

namespace {

// Table-driven and randomised checks of how a still background picture is built from sampled
// frames. They cover the evenly spread frame numbers, the per-pixel median over frames of one
// size, and the assembled background with its count of used frames and its note. Expected medians
// are worked out with a plain sort or chosen by hand, so they don't depend on the code under test.
// Random pictures come from generators with fixed seeds, so a failure repeats on the next run.
struct SampleCase {
  const char* name;
  std::int32_t first, last;
  int count;
  std::vector<std::int32_t> expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const SampleCase& row, std::ostream* os) { *os << row.name; }

// Both ends of the range are inclusive. For 10..20 with 4 asked the step is 10/3, so the inner
// positions 13.33 and 16.67 become 13 and 17.
const SampleCase kSampleCases[] = {
    {"SpreadOverTheRange", 0, 100, 5, {0, 25, 50, 75, 100}},
    {"RoundedToTheNearestFrame", 10, 20, 4, {10, 13, 17, 20}},
    {"FewerFramesThanAskedTakesAll", 5, 8, 50, {5, 6, 7, 8}},
    {"ExactlyAsManyAsAsked", 1, 3, 3, {1, 2, 3}},
    {"OneFrame", 7, 7, 50, {7}},
    {"OneAskedIsTheFirst", 0, 1000, 1, {0}},
    {"EmptyRange", 9, 8, 50, {}},
    {"NothingAsked", 0, 100, 0, {}},
};

class BackgroundFramesTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(BackgroundFramesTest, FrameNumbers) {
  const SampleCase& c = GetParam();
  EXPECT_EQ(backgroundFrameNumbers(c.first, c.last, c.count), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, BackgroundFramesTest, ::testing::ValuesIn(kSampleCases), CaseName());

// The default sample over a long sequence: 50 distinct frames, first and last included.
TEST(BackgroundFramesTest, FiftyDistinctFramesOfALongSequence) {
  const std::vector<std::int32_t> frames = backgroundFrameNumbers(1, 99999);
  ASSERT_EQ(frames.size(), 50u);
  EXPECT_EQ(frames.front(), 1);
  EXPECT_EQ(frames.back(), 99999);
  EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
  // Once the list is known to be sorted, equal numbers would be neighbours, so finding no adjacent
  // pair proves that all are distinct.
  EXPECT_EQ(std::adjacent_find(frames.begin(), frames.end()), frames.end());
}

// The generator is taken by reference so that successive calls continue its sequence and give
// different pictures.
ofPixels randomPixels(int width, int height, int channels, std::mt19937& rng) {
  ofPixels p;
  p.width = width;
  p.height = height;
  p.channels = channels;
  p.data.resize(static_cast<std::size_t>(width * height * channels));
  for (auto& v : p.data) v = static_cast<unsigned char>(rng() % 256);
  return p;
}

// Every count of frames from 1 to 64 (odd and even, the network's padded
// wires), on values whose byte count is not a multiple of the vector block.
TEST(MedianPixelsTest, EqualsTheMiddleOfTheSortedValues) {
  std::mt19937 rng(7);
  for (int n = 1; n <= 64; ++n) {
    SCOPED_TRACE("frames: " + std::to_string(n));
    std::vector<ofPixels> frames;
    for (int i = 0; i < n; ++i) frames.push_back(randomPixels(13, 11, 3, rng));  // 429 values
    // The addresses are taken only after all frames are stored, because a growing vector may move
    // its elements and leave earlier pointers dangling.
    std::vector<const ofPixels*> pointers;
    for (const ofPixels& f : frames) pointers.push_back(&f);
    const ofPixels median = medianPixels(pointers);
    ASSERT_EQ(median.width, 13);
    ASSERT_EQ(median.height, 11);
    ASSERT_EQ(median.data.size(), frames[0].data.size());
    for (std::size_t v = 0; v < median.data.size(); ++v) {
      std::vector<int> values;
      for (const ofPixels& f : frames) values.push_back(f.data[v]);
      std::sort(values.begin(), values.end());
      // For odd n both indices are the same and the middle value comes out unchanged. For even n
      // the two middle values are averaged with halves rounded up: 10 and 13 give (10 + 13 + 1) /
      // 2 = 12.
      const int expected = (values[static_cast<std::size_t>((n - 1) / 2)] + values[static_cast<std::size_t>(n / 2)] + 1) / 2;
      ASSERT_EQ(median.data[v], expected) << "value " << v;
    }
  }
}

TEST(MedianPixelsTest, FramesOfDifferentSizesGiveNothing) {
  std::mt19937 rng(1);
  // Only the height differs, so matching width and channels alone must not be enough.
  const ofPixels a = randomPixels(8, 8, 3, rng), b = randomPixels(8, 7, 3, rng);
  EXPECT_FALSE(medianPixels({&a, &b}).isAllocated());
  EXPECT_FALSE(medianPixels({}).isAllocated());
}

// A road (fixed picture) with a car driving over it: the car is on each
// pixel in fewer than half of the frames, so the median is the road.
TEST(MedianPixelsTest, MovingTrafficIsRemoved) {
  std::mt19937 rng(3);
  const ofPixels road = randomPixels(60, 20, 3, rng);
  std::vector<ofPixels> frames;
  // The car is 10 wide and moves 6 per frame, so it covers a pixel in at most 2 of the 9 frames.
  // Its last position ends at x = 57, inside the 60-wide road.
  for (int k = 0; k < 9; ++k) {
    ofPixels f = road;
    for (int y = 5; y < 15; ++y)
      for (int x = 6 * k; x < 6 * k + 10; ++x)
        for (int c = 0; c < 3; ++c) f.data[static_cast<std::size_t>((y * 60 + x) * 3 + c)] = c == 0 ? 250 : 10;
    frames.push_back(f);
  }
  std::vector<const ofPixels*> pointers;
  for (const ofPixels& f : frames) pointers.push_back(&f);
  EXPECT_EQ(medianPixels(pointers).data, road.data);
}

ofPixels plain(int width, int height, unsigned char value) {
  ofPixels p;
  p.width = width;
  p.height = height;
  p.channels = 3;
  p.data.assign(static_cast<std::size_t>(width * height * 3), value);
  return p;
}

struct MissingCase {
  const char* name;
  std::vector<int> values;  // one frame each, -1: could not be read, -2: another size
  unsigned char expected;   // value of every pixel of the background
  int framesUsed;
  std::string note;         // "" or a piece the note holds
};
void PrintTo(const MissingCase& row, std::ostream* os) { *os << row.name; }

// Values are picked so that a wrong route shows. With 90 and 10 a median would give 50, not the
// first frame's 90; letting the 200 of the odd-sized frame into 10, 20, 30 would give 25, not 20.
const MissingCase kMissingCases[] = {
    {"AllRead", {10, 20, 30, 40, 50}, 30, 5, ""},
    {"SomeMissing", {10, -1, 30, -1, 50}, 30,
     3, "background: 2 of 5 sampled frames could not be read (first: frame 101); the median of the other 3 is used"},
    {"AnotherSizeLeftOut", {10, 20, -2, 30}, 20, 3, "1 of 4 sampled frames have another size than the first"},
    {"TooFewToTakeAMedian", {-1, 90, -1, 10}, 90, 2, "the first frame read is used as it is"},
    {"ShortSequenceUsesItsFirstFrame", {70, 10}, 70, 2, ""},
    {"NoneRead", {-1, -1, -1}, 128, 0, "background: none of the 3 sampled frames could be read: plain grey"},
    {"NothingSampled", {}, 128, 0, "background: no frame to sample: plain grey background"},
};

class FigureBackgroundTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(FigureBackgroundTest, UsesWhatCouldBeRead) {
  const MissingCase& c = GetParam();
  std::vector<ofPixels> store;
  store.reserve(c.values.size());
  for (const int v : c.values)
    store.push_back(v == -1 ? ofPixels() : v == -2 ? plain(5, 3, 200) : plain(4, 3, static_cast<unsigned char>(v)));
  std::vector<BackgroundFrame> frames;
  // An unreadable frame is passed in two forms: a null pointer at even positions, an unallocated
  // picture at odd ones. Numbering starts at 100, so the first gap in SomeMissing, at index 1, is
  // frame 101.
  for (std::size_t i = 0; i < store.size(); ++i)
    frames.push_back({static_cast<std::int32_t>(100 + i), c.values[i] == -1 && i % 2 == 0 ? nullptr : &store[i]});

  const FigureBackground background = makeFigureBackground(frames, 4, 3);
  EXPECT_EQ(background.framesUsed, c.framesUsed);
  ASSERT_EQ(background.pixels.width, 4);
  ASSERT_EQ(background.pixels.height, 3);
  ASSERT_EQ(background.pixels.channels, 3);
  EXPECT_EQ(background.pixels.data, std::vector<unsigned char>(36, c.expected));
  // An empty expected note needs its own exact comparison, since searching for an empty string
  // succeeds in every text.
  if (c.note.empty())
    EXPECT_EQ(background.note, "");
  else
    EXPECT_NE(background.note.find(c.note), std::string::npos) << background.note;
}

INSTANTIATE_TEST_SUITE_P(Table, FigureBackgroundTest, ::testing::ValuesIn(kMissingCases), CaseName());

}  // namespace
