// The video reader: the keyframe index's seek rules on tables of packets, its
// cache file, exact frames after any seek in videos made here (B-frames, open
// GOPs, long GOPs, four containers), the output forms, and every kind of bad
// input. Fixtures are written at test time with the frame number in a stripe
// of blocks (FrameStripe.h), so each check reads which frame it got.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FrameStripe.h"
#include "StripeVideo.h"
#include "TestSupport.h"
#include "ofFile.h"
#include "ofVideoIndex.h"
#include "ofVideoReader.h"
#include "ofVideoWriter.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole content. The temporary stream closes at the end of the statement, so a reader
// opened next sees all the bytes.
void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Folds the bytes in order, so swapped pixels change the result; the unsigned product wraps by
// definition. It lets a test keep 8 bytes per frame instead of the 160 * 96 * 3 = 46080 of an RGB
// picture. An empty vector gives the start value.
std::uint64_t hashOf(const std::vector<unsigned char>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// The stripe's number of a decoded frame; -1 without pixels or stripe.
int stripeOf(const ofVideoFrame& frame) {
  // The pixels are checked first, since the stripe can be read only from a decoded picture. The -1
  // can never equal a frame number from 0 up, so comparing the result with n also catches a
  // missing frame.
  if (!frame.hasPixels()) return -1;
  const std::optional<int> n = frame_stripe::read(frame.pixels.data(), frame.width, frame.height, frame.channels);
  return n ? *n : -1;
}

// Small pictures keep the many encodes of these tests short. Callers change further fields on the
// returned copy, such as the codec or open GOPs.
ofVideoWriterSettings smallVideo(int gop = 25, int bFrames = 3) {
  ofVideoWriterSettings s;
  s.width = 160;
  s.height = 96;
  s.gopLength = gop;
  s.maxBFrames = bFrames;
  s.threads = 1;
  return s;
}

ofVideoReaderSettings noCache() {
  ofVideoReaderSettings s;
  // A dash turns the cache file off, so every open with these settings builds the index from the
  // video itself and leaves nothing beside it.
  s.indexPath = "-";
  s.decoderThreads = 2;
  return s;
}

// ---------------------------------------------------------------- index rules

ofVideoPacket packet(std::int64_t pts, std::int64_t dts, bool key = false, bool discard = false) {
  ofVideoPacket p;
  // The helper takes the presentation time first and the decode time second; the tables below list
  // packets in decode order, so it is the second number that rises.
  p.pts = pts;
  p.dts = dts;
  p.keyframe = key;
  p.discard = discard;
  return p;
}

// Short name for a time the container does not give, to keep the rows readable.
constexpr std::int64_t kNone = kVideoNoTimestamp;

struct IndexCase {
  const char* name;
  std::vector<ofVideoPacket> packets;  // decode order
  // How the frames are put in order: by their times, or by counting when the times are absent or
  // repeated.
  ofVideoFrameOrder order;
  // Positions in `packets`. The length is the number of frames, which is smaller than the number
  // of packets when some are not shown.
  std::vector<int> framePackets;  // each frame's packet, presentation order
  // Where decoding has to start for each frame, again as a position in `packets`. It can lie
  // before the nearest keyframe, as it does for the leading frames of an open GOP.
  std::vector<int> seekPackets;   // each frame's keyframe packet
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

// In the first row the presentation times in decode order are 0, 3, 1, 2, 4, 7, 5, 6. Sorting them
// gives packets 0, 2, 3, 1, 4, 6, 7, 5, and the two halves start at keyframes 0 and 4. In the row
// with repeated times, time 1 occurs twice, so frames are counted from the start and even the
// keyframe at packet 3 is reached from packet 0.
const IndexCase kIndexCases[] = {
    {"ClosedGopWithBFrames",
     {packet(0, -1, true), packet(3, 0), packet(1, 1), packet(2, 2), packet(4, 3, true), packet(7, 4), packet(5, 5),
      packet(6, 6)},
     ofVideoFrameOrder::timestamps,
     {0, 2, 3, 1, 4, 6, 7, 5},
     {0, 0, 0, 0, 4, 4, 4, 4}},
    // B-frames 4 and 5 follow keyframe 6 in decode order but are shown before
    // it and refer to frame 3: they start from the keyframe before.
    {"OpenGopLeadingFramesStartAtThePreviousKeyframe",
     {packet(0, -1, true), packet(3, 0), packet(1, 1), packet(2, 2), packet(6, 3, true), packet(4, 4), packet(5, 5),
      packet(9, 6), packet(7, 7), packet(8, 8)},
     ofVideoFrameOrder::timestamps,
     {0, 2, 3, 1, 5, 6, 4, 8, 9, 7},
     {0, 0, 0, 0, 0, 0, 4, 4, 4, 4}},
    {"DecodeTimesOnlyAreCountedFromTheirKeyframe",
     {packet(kNone, 0, true), packet(kNone, 1), packet(kNone, 2), packet(kNone, 3, true), packet(kNone, 4)},
     ofVideoFrameOrder::keyframeCounts,
     {0, 1, 2, 3, 4},
     {0, 0, 0, 3, 3}},
    {"RepeatedTimesAreCountedFromTheStart",
     {packet(0, 0, true), packet(1, 1), packet(1, 2), packet(2, 3, true)},
     ofVideoFrameOrder::startCounts,
     {0, 1, 2, 3},
     {0, 0, 0, 0}},
    {"NoTimesAtAllAreCountedFromTheStart",
     {packet(kNone, kNone, true), packet(kNone, kNone), packet(kNone, kNone, true)},
     ofVideoFrameOrder::startCounts,
     {0, 1, 2},
     {0, 0, 0}},
    // An edit list hides the first packet: decoded, never a frame.
    {"PacketsNotShownAreNoFrames",
     {packet(-1, -2, true, true), packet(1, -1), packet(0, 0), packet(2, 1)},
     ofVideoFrameOrder::timestamps,
     {2, 1, 3},
     {0, 0, 0}},
    {"FramesBeforeTheFirstKeyframeStartAtTheStart",
     {packet(0, 0), packet(1, 1), packet(2, 2, true), packet(3, 3)},
     ofVideoFrameOrder::timestamps,
     {0, 1, 2, 3},
     {0, 0, 2, 2}},
};

class VideoIndexRules : public testing::TestWithParam<IndexCase> {};

TEST_P(VideoIndexRules, FramesInPresentationOrderWithTheirKeyframe) {
  const IndexCase& c = GetParam();
  // The time base is 1/25, so one unit of the rows' times is one frame at 25 frames per second.
  const ofVideoIndex index = ofMakeVideoIndex(c.packets, 1, 25);
  EXPECT_EQ(index.order, c.order);
  // Fatal on failure, because the loop uses the index's frame numbers to read the row's lists.
  ASSERT_EQ(index.frames.size(), c.framePackets.size());
  for (std::size_t f = 0; f < index.frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_EQ(index.frames[f].packet, c.framePackets[f]);
    EXPECT_EQ(index.frames[f].seekPacket, c.seekPackets[f]);
    // Looking a frame up by its time needs times that are present and unique, so this holds only
    // for the order by timestamps.
    if (index.order == ofVideoFrameOrder::timestamps) {
      EXPECT_EQ(index.frameOfTimestamp(index.frames[f].pts), static_cast<std::int64_t>(f));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, VideoIndexRules, testing::ValuesIn(kIndexCases), CaseName());

TEST(VideoIndex, AverageRateOfAVariableRateIsFramesOverTheirSpan) {
  // Time base 1/1000: frames at 0, 40, 50, 120, 200 ms.
  const ofVideoIndex index = ofMakeVideoIndex(
      {packet(0, 0, true), packet(40, 40), packet(50, 50), packet(120, 120), packet(200, 200)}, 1, 1000);
  // Five frames have four intervals between them: 4 / 0.2 s gives 20 frames per second. How long
  // the last frame is shown does not enter.
  EXPECT_DOUBLE_EQ(index.averageFrameRate(), 4 / 0.2);
}

// ---------------------------------------------------------------- cache file

struct CacheDamage {
  const char* name;
  // Changes either the stored bytes or the key they are checked against, after both have been
  // shown to match.
  std::function<void(std::string& bytes, ofVideoIndexKey& key)> damage;
  // A part of the refusal's text, searched for rather than compared whole.
  const char* reason;
};

void PrintTo(const CacheDamage& c, std::ostream* os) { *os << c.name; }

// The reasons also fix the order of the checks. Empty bytes are "not a keyframe index" rather than
// a wrong length, and a cut or lengthened file is told by its length before its checksum. The
// count is stored low byte first from byte 44, so 0x10 in its eighth byte adds 0x10 * 2^56 = 2^60.
// The last three rows leave the bytes alone and change one field of the key each.
const CacheDamage kCacheDamage[] = {
    {"OneByteFlipped", [](std::string& b, ofVideoIndexKey&) { b[b.size() / 2] ^= 0x10; }, "checksum"},
    {"CutShort", [](std::string& b, ofVideoIndexKey&) { b.resize(b.size() - 5); }, "length"},
    {"TrailingBytes", [](std::string& b, ofVideoIndexKey&) { b += "x"; }, "length"},
    {"Empty", [](std::string& b, ofVideoIndexKey&) { b.clear(); }, "not a keyframe index"},
    {"OtherMagic", [](std::string& b, ofVideoIndexKey&) { b[0] = 'X'; }, "not a keyframe index"},
    // A count of 2^60 packets in a short file: refused before any allocation.
    {"HugeCount", [](std::string& b, ofVideoIndexKey&) { b[44 + 7] = 0x10; }, "length"},
    {"VideoChangedSize", [](std::string&, ofVideoIndexKey& k) { k.size += 1; }, "another version"},
    {"VideoChangedTime", [](std::string&, ofVideoIndexKey& k) { k.modifiedNanoseconds += 1; }, "another version"},
    {"VideoChangedBytes", [](std::string&, ofVideoIndexKey& k) { k.headTailHash ^= 1; }, "another version"},
};

class VideoIndexCacheBytes : public testing::TestWithParam<CacheDamage> {};

TEST_P(VideoIndexCacheBytes, DamagedOrMismatchingIsRefusedWithItsReason) {
  // Row 1 is the open GOP, where frames 4 and 5 seek to packet 0 although keyframe packet 4 comes
  // before them in decode order. A cache that lost this difference would fail below. Putting rows
  // in front of it changes the input of this test.
  const ofVideoIndex index = ofMakeVideoIndex(kIndexCases[1].packets, 1, 90000);
  ofVideoIndexKey key{123456, 1718000000000000000, 0xfeedull};
  std::string bytes = ofSerializeVideoIndex(index, key);
  std::string why;
  // The undamaged bytes have to parse first; otherwise the refusal further down could come from
  // the serialising and not from the damage.
  const std::optional<ofVideoIndex> back = ofParseVideoIndex(bytes, key, &why);
  ASSERT_TRUE(back.has_value()) << why;
  EXPECT_EQ(back->packets, index.packets);
  EXPECT_EQ(back->timeBaseDenominator, 90000);
  ASSERT_EQ(back->frames.size(), index.frames.size());
  for (std::size_t f = 0; f < index.frames.size(); ++f) EXPECT_EQ(back->frames[f].seekPacket, index.frames[f].seekPacket);

  // May alter the bytes, the key or both in place, so the comparisons with the intact index have
  // to come before it.
  GetParam().damage(bytes, key);
  EXPECT_FALSE(ofParseVideoIndex(bytes, key, &why).has_value());
  EXPECT_NE(why.find(GetParam().reason), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(Table, VideoIndexCacheBytes, testing::ValuesIn(kCacheDamage), CaseName());

// ---------------------------------------------------------------- exact frames

struct Encoding {
  const char* name;
  const char* file;
  ofVideoCodec codec;
  // Choose more frames than `gop`, so that the video has a later GOP to seek into.
  int frames;
  int gop;
  int bFrames;
  bool openGop;
};

void PrintTo(const Encoding& e, std::ostream* os) { *os << e.name; }

// The rows mix what makes seeking hard: B-frames, leading frames that need the GOP before, and a
// GOP of 120 frames in which a seek may have to decode a long run before its target. AVI stores no
// presentation times, so its rows cover reordered frames without them.
const Encoding kEncodings[] = {
    {"Mp4H264ClosedGopBFrames", "closed.mp4", ofVideoCodec::h264, 90, 25, 3, false},
    {"Mp4H264OpenGop", "open.mp4", ofVideoCodec::h264, 90, 25, 3, true},
    {"Mp4H264LongGop", "long.mp4", ofVideoCodec::h264, 150, 120, 3, false},
    {"MkvH264OpenGop", "open.mkv", ofVideoCodec::h264, 90, 20, 2, true},
    {"MovMpeg4BFrames", "mpeg4.mov", ofVideoCodec::mpeg4, 90, 24, 2, false},
    {"AviMpeg4BFrames", "mpeg4.avi", ofVideoCodec::mpeg4, 90, 24, 2, false},
    {"AviH264BFrames", "h264.avi", ofVideoCodec::h264, 90, 25, 2, false},
};

class VideoExactFrames : public testing::TestWithParam<Encoding> {
 protected:
  void SetUp() override {
    const Encoding& e = GetParam();
    ofVideoWriterSettings s = smallVideo(e.gop, e.bFrames);
    s.codec = e.codec;
    s.openGop = e.openGop;
    // The codec has to be set before this choice makes sense for a row: anything that is not h264
    // takes the 4.
    s.quality = e.codec == ofVideoCodec::h264 ? 23 : 4;
    path_ = scratch_.folder() + e.file;
    // The writer returns an error text, empty on success. A fatal failure in SetUp keeps the test
    // body from running without a video.
    ASSERT_EQ(writeStripeVideo(path_, s, e.frames), "");
  }
  ScratchFolder scratch_;
  std::string path_;
};

// Decodes the video once from start to end as the reference, checking each frame's number and
// keeping a hash of its pixels. Then it jumps to 120 random frames with the same reader and
// compares both number and hash.
TEST_P(VideoExactFrames, RandomSeeksGiveTheFramesOfASequentialDecode) {
  const Encoding& e = GetParam();
  ofVideoOpenResult opened = ofVideoReader::open(path_, noCache());
  ASSERT_TRUE(opened.ok()) << opened.message;
  // The reader belongs to `opened`, which therefore has to live as long as this reference.
  ofVideoReader& reader = *opened.reader;
  ASSERT_EQ(reader.info().frameCount, e.frames);
  EXPECT_TRUE(reader.info().fastSeek);
  EXPECT_NEAR(reader.info().framesPerSecond, 25.0, 0.01);

  std::vector<std::uint64_t> sequential;
  for (int n = 0; n < e.frames; ++n) {
    const ofVideoFrame frame = reader.decodeFrame(n);
    // Fatal on failure: a wrong frame in the reference would make the later comparison
    // meaningless.
    ASSERT_EQ(stripeOf(frame), n) << frame.message;
    sequential.push_back(hashOf(frame.pixels));
  }
  // One seek is allowed for reaching the first frame.
  EXPECT_LE(reader.counters().seeks, 1) << "a sequential decode runs on without seeking";

  // A fixed seed gives the same frames on every run. The generator's output is laid down by the
  // C++ standard, while that of its distributions is not, so the remainder below also picks the
  // same frames with any standard library.
  std::mt19937 random(7);
  int exact = 0;
  const int seeks = 120;
  for (int k = 0; k < seeks; ++k) {
    const int n = static_cast<int>(random() % static_cast<unsigned>(e.frames));
    const ofVideoFrame frame = reader.decodeFrame(n);
    SCOPED_TRACE("seek to frame " + std::to_string(n));
    EXPECT_EQ(stripeOf(frame), n) << frame.message;
    // The stripe proves which frame it is; the hash also catches a picture decoded from the wrong
    // reference frames whose number can still be read. Frames without pixels are not counted as
    // exact.
    if (frame.hasPixels() && hashOf(frame.pixels) == sequential[static_cast<std::size_t>(n)]) ++exact;
  }
  EXPECT_EQ(exact, seeks) << "each frame's pixels equal the sequential decode's";
}

// Walks back from the last frame as a user stepping backwards would. To reach a frame the decoder
// passes the ones before it, and these are handed over and kept, so most later steps should need
// no decoding. The seek counter shows whether that worked.
TEST_P(VideoExactFrames, SteppingBackwardsThroughAGopDecodesItOnceWithFramesOnTheWay) {
  const Encoding& e = GetParam();
  ofVideoOpenResult opened = ofVideoReader::open(path_, noCache());
  ASSERT_TRUE(opened.ok()) << opened.message;
  ofVideoReader& reader = *opened.reader;
  // Frames handed out on the way are kept, as a frame cache would.
  std::map<std::int64_t, int> kept;
  ofVideoFramesOnTheWay onTheWay;
  // Frames already kept are turned down, so the reader need not hand them over twice.
  onTheWay.wants = [&](std::int64_t n) { return kept.count(n) == 0; };
  // Keeps only the number read from the picture, -1 if there is none; the frame itself is dropped.
  onTheWay.take = [&](ofVideoFrame&& frame) { kept[frame.frame] = stripeOf(frame); };
  const int last = e.frames - 1;
  // Covers as many frames as a GOP has, which may reach across a keyframe: with 90 frames and a
  // GOP of 25 it runs from 89 down to 65. The test for n >= 0 matters when the GOP is longer than
  // the video.
  for (int n = last; n > last - e.gop && n >= 0; --n) {
    if (kept.count(n) > 0) {
      EXPECT_EQ(kept[n], n);
      continue;
    }
    // The empty braces ask for the default output form.
    const ofVideoFrame frame = reader.decodeFrame(n, {}, &onTheWay);
    EXPECT_EQ(stripeOf(frame), n) << frame.message;
    kept[n] = stripeOf(frame);
  }
  // One seek into the last GOP, and one more for the leading frames of an
  // open GOP (they start at the GOP before).
  EXPECT_LE(reader.counters().seeks, e.openGop ? 3 : 2);
  // Also covers frames that were handed over but lie outside the range of the loop above.
  for (const auto& [n, stripe] : kept) EXPECT_EQ(stripe, n) << "frame " << n << " handed out on the way";
}

INSTANTIATE_TEST_SUITE_P(Table, VideoExactFrames, testing::ValuesIn(kEncodings), CaseName());

// ---------------------------------------------------------------- output forms

struct OutputCase {
  const char* name;
  ofVideoOutput output;
  // What the decoded frame must have. An output size of 0 by 0 means the video's own size, hence
  // 160 by 96 in the first two rows.
  int width, height, channels;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

// The last row's 80 by 60 has another shape than 160 by 96, so it shows that the size is taken as
// asked and not fitted to the video's proportions.
const OutputCase kOutputs[] = {
    {"RgbOwnSize", {ofVideoPixelFormat::rgb, 0, 0}, 160, 96, 3},
    {"GreyOwnSize", {ofVideoPixelFormat::grey, 0, 0}, 160, 96, 1},
    {"RgbHalfSize", {ofVideoPixelFormat::rgb, 80, 48}, 80, 48, 3},
    {"GreyHalfSizeOtherShape", {ofVideoPixelFormat::grey, 80, 60}, 80, 60, 1},
};

class VideoOutputForms : public testing::TestWithParam<OutputCase> {};

TEST_P(VideoOutputForms, SizeChannelsAndFrameAsAsked) {
  const OutputCase& c = GetParam();
  ScratchFolder scratch;
  const std::string path = scratch.folder() + "v.mp4";
  ASSERT_EQ(writeStripeVideo(path, smallVideo(), 30), "");
  ofVideoOpenResult opened = ofVideoReader::open(path, noCache());
  ASSERT_TRUE(opened.ok()) << opened.message;
  // Goes forward, back and forward again, so the conversion is checked after seeks in both
  // directions.
  for (int n : {17, 3, 29}) {
    const ofVideoFrame frame = opened.reader->decodeFrame(n, c.output);
    EXPECT_EQ(frame.width, c.width);
    EXPECT_EQ(frame.height, c.height);
    EXPECT_EQ(frame.channels, c.channels);
    // The rows follow each other without padding: 80 * 48 * 3 = 11520 bytes for the half-size RGB
    // form.
    EXPECT_EQ(frame.pixels.size(), static_cast<std::size_t>(c.width) * c.height * c.channels);
    EXPECT_EQ(stripeOf(frame), n);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, VideoOutputForms, testing::ValuesIn(kOutputs), CaseName());

TEST(VideoOutput, GreyIsFullRangeLuma) {
  // A mask video (white on black) reads back near 0 and 255, as its PNGs would.
  ScratchFolder scratch;
  ofVideoWriterSettings s = smallVideo();
  // The writer then takes one byte per pixel, which is why the buffer below holds just 160 * 96.
  s.input = ofVideoPixelFormat::grey;
  const std::string path = scratch.folder() + "mask.mp4";
  {
    // The inner block ends the writer's life before the reader opens the file.
    ofVideoWriterOpening w = ofVideoWriter::create(path, s);
    ASSERT_TRUE(w.ok()) << w.message;
    std::vector<unsigned char> pixels(160 * 96, 0);
    for (int y = 40; y < 80; ++y)
      for (int x = 40; x < 120; ++x) pixels[y * 160 + x] = 255;
    for (int n = 0; n < 5; ++n) ASSERT_EQ(w.writer->addFrame(pixels.data()), "");
    // Frames the encoder still holds are written out here, so the file is complete only after this
    // call succeeds.
    ASSERT_EQ(w.writer->finish(), "");
  }
  ofVideoOpenResult opened = ofVideoReader::open(path, noCache());
  ASSERT_TRUE(opened.ok()) << opened.message;
  const ofVideoFrame frame = opened.reader->decodeFrame(2, {ofVideoPixelFormat::grey, 0, 0});
  ASSERT_TRUE(frame.hasPixels());
  // One point lies well outside the white rectangle, the other at its centre, both away from edges
  // that compression blurs. The margin of 8 allows for coding loss, yet luma left in the limited
  // range of 16 to 235 would fail both checks.
  EXPECT_LE(frame.pixels[10 * 160 + 10], 8);
  EXPECT_GE(frame.pixels[60 * 160 + 80], 247);
}

TEST(VideoOutput, MemoryInputGivesTheSameFramesAsTheFile) {
  ScratchFolder scratch;
  const std::string path = scratch.folder() + "v.mkv";
  ASSERT_EQ(writeStripeVideo(path, smallVideo(), 40), "");
  ofVideoOpenResult file = ofVideoReader::open(path, noCache());
  // The name is passed beside the bytes, since memory has no path of its own.
  ofVideoOpenResult memory = ofVideoReader::openMemory(readBytes(path), "v.mkv", noCache());
  ASSERT_TRUE(file.ok() && memory.ok()) << file.message << memory.message;
  // Equal packets, positions and sizes included, mean that both readers seek alike; the hashes
  // then compare the decoded pixels.
  EXPECT_EQ(memory.reader->index().packets, file.reader->index().packets);
  for (int n : {39, 0, 21})
    EXPECT_EQ(hashOf(memory.reader->decodeFrame(n).pixels), hashOf(file.reader->decodeFrame(n).pixels));
}

TEST(VideoOutput, Mp4TablesGiveThePacketsAFullPassReads) {
  ScratchFolder scratch;
  const std::string path = scratch.folder() + "v.mp4";
  ofVideoWriterSettings s = smallVideo(20, 3);
  s.openGop = true;
  ASSERT_EQ(writeStripeVideo(path, s, 70), "");
  ofVideoReaderSettings full = noCache();
  // Makes the reader go through all packets instead of taking them from the container's own
  // tables. Both ways must give the same list, here for an open GOP with B-frames, where decode
  // and presentation order differ.
  full.skimContainerIndex = false;
  ofVideoOpenResult skimmed = ofVideoReader::open(path, noCache());
  ofVideoOpenResult read = ofVideoReader::open(path, full);
  ASSERT_TRUE(skimmed.ok() && read.ok());
  EXPECT_EQ(skimmed.reader->index().packets, read.reader->index().packets);
}

// ---------------------------------------------------------------- bad input

struct BadInput {
  const char* name;
  // Writes the input into `folder`, returns its path; may change the settings.
  std::function<std::string(const std::string& folder, ofVideoReaderSettings& settings)> make;
  ofVideoOpenError error;
  const char* says;  // in the open's message (on error) or in one of its notes
  // On success: checks the reader.
  std::function<void(ofVideoReader& reader)> check;
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

std::string makeStripe(const std::string& path, ofVideoWriterSettings s, int frames) {
  const std::string error = writeStripeVideo(path, s, frames);
  // EXPECT rather than ASSERT, because GoogleTest's fatal checks can stand only in functions that
  // return void.
  EXPECT_EQ(error, "");
  return path;
}

// A short WAV file: a container the library reads, with sound only.
std::string wavBytes() {
  std::string b;
  // Both helpers write the low byte first, the byte order of a RIFF file, whatever the order of
  // the machine.
  auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  auto put16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i))); };
  const std::uint32_t samples = 8000;
  b += "RIFF";
  // The size counts what follows the first 8 bytes: 36 bytes of headers and 8000 * 2 = 16000 of
  // sound, 16036 in all.
  put32(36 + samples * 2);
  b += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(8000);
  // Bytes per second, which has to agree with the fields around it: 8000 samples of one channel
  // with 2 bytes each.
  put32(16000);
  put16(2);
  put16(16);
  b += "data";
  put32(samples * 2);
  b += std::string(samples * 2, '\0');
  return b;
}

// Checks the frames from `from` up to but not including `to`, in order.
void expectAllExact(ofVideoReader& reader, std::int64_t from, std::int64_t to) {
  for (std::int64_t n = from; n < to; ++n) {
    const ofVideoFrame frame = reader.decodeFrame(n);
    EXPECT_EQ(stripeOf(frame), n) << frame.message;
  }
}

// Rows with an error expect the open to fail with a message; rows with `none` expect a usable
// reader, perhaps with a note, and check what it gives.
const BadInput kBadInputs[] = {
    {"Missing", [](const std::string& d, ofVideoReaderSettings&) { return d + "none.mp4"; },
     ofVideoOpenError::unreadable, "No such file", nullptr},
    {"Folder",
     [](const std::string& d, ofVideoReaderSettings&) {
       fs::create_directory(d + "dir.mp4");
       return d + "dir.mp4";
     },
     ofVideoOpenError::unreadable, "folder", nullptr},
    {"Fifo",
     [](const std::string& d, ofVideoReaderSettings&) {
       ::mkfifo((d + "pipe.mp4").c_str(), 0600);
       // Nobody writes to this pipe, so a plain blocking open for reading would wait for ever. It
       // has to be recognised before it is opened, or the test hangs.
       return d + "pipe.mp4";
     },
     ofVideoOpenError::unreadable, "FIFO", nullptr},
    {"TextFile",
     [](const std::string& d, ofVideoReaderSettings&) {
       writeBytes(d + "notes.mp4", "these are notes, not a video\n");
       return d + "notes.mp4";
     },
     ofVideoOpenError::notVideo, "Invalid data", nullptr},
    {"EmptyFile",
     [](const std::string& d, ofVideoReaderSettings&) {
       writeBytes(d + "empty.mkv", "");
       return d + "empty.mkv";
     },
     ofVideoOpenError::notVideo, "empty.mkv", nullptr},
    {"SoundOnly",
     [](const std::string& d, ofVideoReaderSettings&) {
       // The container itself is valid, so the open gets past the format check and fails on the
       // streams.
       writeBytes(d + "sound.wav", wavBytes());
       return d + "sound.wav";
     },
     ofVideoOpenError::noVideoStream, "has no video stream", nullptr},
    {"NoFrames",
     [](const std::string& d, ofVideoReaderSettings&) { return makeStripe(d + "none.avi", smallVideo(), 0); },
     ofVideoOpenError::noFrames, "has no frames", nullptr},
    {"OverThePixelLimit",
     [](const std::string& d, ofVideoReaderSettings& s) {
       // The picture has 160 * 96 = 15360 pixels, over this limit. 10000 pixels are 0.01
       // megapixels, which the message rounds to 0.0.
       s.limits.maxPixels = 10000;
       return makeStripe(d + "big.mp4", smallVideo(), 3);
     },
     ofVideoOpenError::refused, "over the limit of 0.0 megapixels", nullptr},
    // The index sits before the data; the cut takes the last frames' bytes.
    {"CutShortMp4",
     [](const std::string& d, ofVideoReaderSettings&) {
       ofVideoWriterSettings s = smallVideo(20, 2);
       // With the index in front, the cut leaves it whole: the reader still counts 60 frames while
       // the data of the last ones is gone.
       s.fastStart = true;
       const std::string path = makeStripe(d + "cut.mp4", s, 60);
       const std::string bytes = readBytes(path);
       writeBytes(path, bytes.substr(0, bytes.size() * 3 / 4));
       return path;
     },
     ofVideoOpenError::none, "is cut short",
     [](ofVideoReader& r) {
       EXPECT_EQ(r.info().frameCount, 60);
       int missing = 0;
       for (std::int64_t n = 0; n < 60; ++n) {
         const ofVideoFrame frame = r.decodeFrame(n);
         if (frame.hasPixels()) {
           EXPECT_EQ(stripeOf(frame), n);
         } else {
           ++missing;
           EXPECT_EQ(frame.problem, ofVideoFrameProblem::missing);
         }
       }
       // The cut has to cost some frames but fewer than half, so a reader that gives up on the
       // whole file fails as well as one that hides the loss.
       EXPECT_GT(missing, 0);
       EXPECT_LT(missing, 30);
       EXPECT_FALSE(r.decodeFrame(59).hasPixels());
       EXPECT_TRUE(r.decodeFrame(0).hasPixels());
     }},
    // Without an index up front the pass finds the frames up to the cut.
    {"CutShortMkv",
     [](const std::string& d, ofVideoReaderSettings&) {
       const std::string path = makeStripe(d + "cut.mkv", smallVideo(20, 2), 60);
       const std::string bytes = readBytes(path);
       // Half the file goes, so the frame count comes from what is left; the check asks for a
       // number between 10 and 60 and not for an exact one.
       writeBytes(path, bytes.substr(0, bytes.size() / 2));
       return path;
     },
     ofVideoOpenError::none, "",
     [](ofVideoReader& r) {
       EXPECT_GT(r.info().frameCount, 10);
       EXPECT_LT(r.info().frameCount, 60);
       // The last counted frame is left out, because the cut may have gone through its data.
       expectAllExact(r, 0, r.info().frameCount - 1);
       EXPECT_FALSE(r.decodeFrame(r.info().frameCount).hasPixels());
     }},
    {"OddSize1918x1078",
     [](const std::string& d, ofVideoReaderSettings&) {
       ofVideoWriterSettings s = smallVideo(4, 1);
       // Neither side is a multiple of 16. Codecs that work in blocks of 16 by 16 code 1920 by
       // 1088 here, and the extra columns and rows must not show up in the frame.
       s.width = 1918;
       s.height = 1078;
       s.preset = "ultrafast";
       return makeStripe(d + "odd.mp4", s, 6);
     },
     ofVideoOpenError::none, "",
     [](ofVideoReader& r) {
       EXPECT_EQ(r.info().width, 1918);
       EXPECT_EQ(r.info().height, 1078);
       const ofVideoFrame frame = r.decodeFrame(5);
       EXPECT_EQ(frame.width, 1918);
       EXPECT_EQ(stripeOf(frame), 5);
     }},
    {"Rotated90",
     [](const std::string& d, ofVideoReaderSettings&) {
       ofVideoWriterSettings s = smallVideo();
       s.rotationDegrees = 90;
       return makeStripe(d + "turned.mp4", s, 10);
     },
     ofVideoOpenError::none, "marked as rotated by 90 degrees; frames are shown as stored",
     [](ofVideoReader& r) {
       EXPECT_EQ(r.info().rotationDegrees, 90);
       const ofVideoFrame frame = r.decodeFrame(7);
       // The width is still 160 and not 96: the rotation is reported, the pixels are not turned.
       EXPECT_EQ(frame.width, 160);
       EXPECT_EQ(stripeOf(frame), 7);
     }},
    {"VariableRate",
     [](const std::string& d, ofVideoReaderSettings&) {
       ofVideoWriterSettings s = smallVideo(10, 2);
       // Milliseconds can express both steps, 20 and 60, exactly.
       s.timeBaseDenominator = 1000;
       std::vector<double> seconds;
       double t = 0;
       for (int n = 0; n < 40; ++n) {
         seconds.push_back(t);
         // n = 0, 3, 6 and so on are followed by the short step, the other frames by the long one.
         t += n % 3 == 0 ? 0.02 : 0.06;  // 50 and 16.7 fps in turn
       }
       // Calls the writer directly, since makeStripe takes no list of times.
       EXPECT_EQ(writeStripeVideo(d + "vfr.mkv", s, 40, &seconds), "");
       return d + "vfr.mkv";
     },
     ofVideoOpenError::none, "",
     [](ofVideoReader& r) {
       EXPECT_EQ(r.info().frameCount, 40);
       // 39 intervals: 13 of 20 ms, 26 of 60 ms.
       EXPECT_NEAR(r.info().framesPerSecond, 39 / (13 * 0.02 + 26 * 0.06), 0.05);
       for (int n : {33, 2, 19, 20, 39, 0}) EXPECT_EQ(stripeOf(r.decodeFrame(n)), n);
     }},
    {"FramesBeyondTheEnd",
     [](const std::string& d, ofVideoReaderSettings&) { return makeStripe(d + "short.mp4", smallVideo(), 12); },
     ofVideoOpenError::none, "",
     [](ofVideoReader& r) {
       // 12 is the first number past the end, as frames count from 0. Each of these must come back
       // as missing with a message.
       for (std::int64_t n : {12, 13, 1000000, -1}) {
         const ofVideoFrame frame = r.decodeFrame(n);
         EXPECT_EQ(frame.problem, ofVideoFrameProblem::missing);
         EXPECT_NE(frame.message.find("does not exist (the video has 12 frames)"), std::string::npos) << frame.message;
       }
       // The refused requests must not upset the reader: the last real frame still decodes.
       EXPECT_EQ(stripeOf(r.decodeFrame(11)), 11);
     }},
};

class VideoBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(VideoBadInput, ClearMessageAndTheGoodPartKept) {
  const BadInput& c = GetParam();
  ScratchFolder scratch;
  ofVideoReaderSettings settings = noCache();
  // Has to run before the open, as it writes the input and may change `settings`.
  const std::string path = c.make(scratch.folder(), settings);
  ofVideoOpenResult opened = ofVideoReader::open(path, settings);
  EXPECT_EQ(opened.error, c.error) << opened.message;
  if (c.error != ofVideoOpenError::none) {
    EXPECT_FALSE(opened.ok());
    EXPECT_NE(opened.message.find(path), std::string::npos) << opened.message;
    EXPECT_NE(opened.message.find(c.says), std::string::npos) << opened.message;
    return;
  }
  ASSERT_TRUE(opened.ok()) << opened.message;
  // An empty text in a row that opens means that there must be no notes at all; otherwise exactly
  // one note is expected.
  if (*c.says != '\0') {
    ASSERT_EQ(opened.notes.size(), 1u);
    EXPECT_NE(opened.notes[0].find(c.says), std::string::npos) << opened.notes[0];
    EXPECT_NE(opened.notes[0].find(path), std::string::npos) << opened.notes[0];
  } else {
    // The streamed notes[0] is evaluated only when the check fails, and then there is at least one
    // note.
    EXPECT_TRUE(opened.notes.empty()) << opened.notes[0];
  }
  c.check(*opened.reader);
}

INSTANTIATE_TEST_SUITE_P(Table, VideoBadInput, testing::ValuesIn(kBadInputs), CaseName());

// Overwrites the data of one frame in the second GOP without changing the file's length, then
// reads all frames. The damage may cost frames of that GOP, but the GOPs around it must stay
// exact.
TEST(VideoBadInput, ADamagedPacketLosesItsFramesAndTheNextGopIsClean) {
  ScratchFolder scratch;
  const std::string path = scratch.folder() + "damaged.mp4";
  ASSERT_EQ(writeStripeVideo(path, smallVideo(20, 2), 60), "");
  std::int64_t pos = 0;
  std::int32_t size = 0;
  {
    // This reader serves only to find the packet; the inner block closes it before the file is
    // rewritten.
    ofVideoOpenResult opened = ofVideoReader::open(path, noCache());
    ASSERT_TRUE(opened.ok());
    // Frame 25's packet (a frame of the second GOP).
    const ofVideoIndex& index = opened.reader->index();
    // Goes from the frame number in presentation order to the packet in decode order, which differ
    // because of the B-frames.
    const ofVideoPacket& p = index.packets[static_cast<std::size_t>(index.frames[25].packet)];
    pos = p.pos;
    size = p.size;
  }
  ASSERT_GT(size, 8);
  std::string bytes = readBytes(path);
  // The first two bytes and the size stay, so the container's tables still point to the right
  // places and the fault shows up in decoding and not on opening.
  for (std::int32_t i = 2; i < size; ++i) bytes[static_cast<std::size_t>(pos + i)] = static_cast<char>(0xA5 ^ i);
  writeBytes(path, bytes);

  LogCapture log;  // the library's complaints never reach the console
  ofVideoOpenResult opened = ofVideoReader::open(path, noCache());
  ASSERT_TRUE(opened.ok()) << opened.message;
  ofVideoReader& reader = *opened.reader;
  int shownWrong = 0;
  for (std::int64_t n = 0; n < 60; ++n) {
    const ofVideoFrame frame = reader.decodeFrame(n);
    const int stripe = stripeOf(frame);
    // A picture whose stripe cannot be read gives -1 and counts as wrong too; a frame without
    // pixels does not.
    if (frame.hasPixels() && stripe != n) ++shownWrong;
    // With 20 frames per GOP the damaged one holds frames 20 to 39.
    if (n < 20 || n >= 40) {
      EXPECT_EQ(stripe, n) << "outside the damaged GOP, frame " << n << ": " << frame.message;
    }
  }
  EXPECT_EQ(shownWrong, 0) << "a frame is either itself or missing, never another frame";
  const ofVideoFrame damaged = reader.decodeFrame(25);
  EXPECT_FALSE(damaged.hasPixels());
  EXPECT_NE(damaged.message.find("frame 25 of video " + path), std::string::npos) << damaged.message;
  // Seeking straight into the next GOP and back is clean too.
  EXPECT_EQ(stripeOf(reader.decodeFrame(45)), 45);
  EXPECT_EQ(stripeOf(reader.decodeFrame(3)), 3);
}

TEST(VideoOpen, CancelledByTheFlagOrByProgress) {
  ScratchFolder scratch;
  const std::string path = scratch.folder() + "v.mkv";
  ASSERT_EQ(writeStripeVideo(path, smallVideo(50, 0), 600), "");
  // Set before the open starts, so the reader has to look at the flag itself; nothing changes it
  // later. The settings hold a pointer, so the flag must outlive the open.
  std::atomic<bool> cancel{true};
  ofVideoReaderSettings flagged = noCache();
  flagged.cancel = &cancel;
  EXPECT_EQ(ofVideoReader::open(path, flagged).error, ofVideoOpenError::cancelled);

  int calls = 0;
  ofVideoReaderSettings stopped = noCache();
  stopped.progress = [&](const ofVideoIndexProgress& p) {
    ++calls;
    EXPECT_GT(p.packets, 0);
    EXPECT_LE(p.bytesRead, p.bytesTotal);
    // Returning false asks the reader to stop. The count of one call below shows that it does not
    // carry on and ask again.
    return false;
  };
  const ofVideoOpenResult result = ofVideoReader::open(path, stopped);
  EXPECT_EQ(result.error, ofVideoOpenError::cancelled);
  EXPECT_NE(result.message.find("cancelled"), std::string::npos);
  EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------- the cache file

class VideoIndexCacheFile : public testing::Test {
 protected:
  void SetUp() override {
    video_ = scratch_.folder() + "clip.mkv";
    ASSERT_EQ(writeStripeVideo(video_, smallVideo(10, 2), 30), "");
    // The place the reader uses when the index path is left empty.
    cache_ = video_ + ".index";
  }
  // Opens a new reader each time, and not with noCache(), because these tests need the cache file.
  // An empty path means the default place beside the video.
  ofVideoOpenResult open(const std::string& indexPath = "") {
    ofVideoReaderSettings s;
    s.indexPath = indexPath;
    return ofVideoReader::open(video_, s);
  }
  ScratchFolder scratch_;
  std::string video_;
  std::string cache_;
};

TEST_F(VideoIndexCacheFile, WrittenBesideTheVideoAndUsedOnTheSecondOpen) {
  ofVideoOpenResult first = open();
  ASSERT_TRUE(first.ok()) << first.message;
  EXPECT_FALSE(first.reader->info().indexFromCache);
  EXPECT_TRUE(first.notes.empty());
  ASSERT_TRUE(fs::is_regular_file(cache_));
  // No temporary file may be left beside the finished cache.
  EXPECT_FALSE(fs::exists(cache_ + ".tmp"));
  ofVideoOpenResult second = open();
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(second.reader->info().indexFromCache);
  // The cached index must equal the one built from the video, and frame 17 shows that it also
  // serves for seeking.
  EXPECT_EQ(second.reader->index().packets, first.reader->index().packets);
  EXPECT_EQ(stripeOf(second.reader->decodeFrame(17)), 17);
}

TEST_F(VideoIndexCacheFile, DamagedIsRebuiltWithOneNote) {
  ASSERT_TRUE(open().ok());
  std::string bytes = readBytes(cache_);
  // Flips one bit and keeps the length, so the checksum is what gives the damage away.
  bytes[bytes.size() / 2] ^= 0x40;
  writeBytes(cache_, bytes);
  ofVideoOpenResult again = open();
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again.reader->info().indexFromCache);
  ASSERT_EQ(again.notes.size(), 1u);
  EXPECT_NE(again.notes[0].find("checksum"), std::string::npos) << again.notes[0];
  EXPECT_EQ(stripeOf(again.reader->decodeFrame(21)), 21);
  // A third open finds the cache usable again, so the rebuild also replaced the damaged file.
  EXPECT_TRUE(open().reader->info().indexFromCache) << "the rebuilt index was saved";
}

TEST_F(VideoIndexCacheFile, AnotherVersionOfTheVideoIsReindexedQuietly) {
  ASSERT_TRUE(open().ok());
  // Writes 45 frames over the 30-frame video and leaves the old cache in place, so its key no
  // longer fits.
  ASSERT_EQ(writeStripeVideo(video_, smallVideo(10, 2), 45), "");
  ofVideoOpenResult again = open();
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again.reader->info().indexFromCache);
  // A cache that is merely out of date is normal and gets no note, unlike a damaged one.
  EXPECT_TRUE(again.notes.empty());
  EXPECT_EQ(again.reader->info().frameCount, 45);
}

TEST_F(VideoIndexCacheFile, UnwritablePlaceKeepsTheIndexInMemoryWithOneNote) {
  // A plain file stands where the cache path needs a folder, so writing there fails even for root.
  writeBytes(scratch_.folder() + "file", "x");
  const std::string blocked = scratch_.folder() + "file/clip.mkv.index";  // a file where a folder should be
  ofVideoOpenResult opened = open(blocked);
  ASSERT_TRUE(opened.ok()) << opened.message;
  ASSERT_EQ(opened.notes.size(), 1u);
  EXPECT_NE(opened.notes[0].find("kept in memory only"), std::string::npos) << opened.notes[0];
  EXPECT_NE(opened.notes[0].find(blocked), std::string::npos) << opened.notes[0];
  EXPECT_EQ(stripeOf(opened.reader->decodeFrame(29)), 29);
}

TEST_F(VideoIndexCacheFile, DashMeansNoCacheFile) {
  ASSERT_TRUE(open("-").ok());
  EXPECT_FALSE(fs::exists(cache_));
}

TEST_F(VideoIndexCacheFile, ASecondReaderSharesTheIndex) {
  // Without a cache file the second reader cannot take the index from disk.
  ofVideoOpenResult first = open("-");
  ASSERT_TRUE(first.ok());
  ofVideoOpenResult second = first.reader->reopen();
  ASSERT_TRUE(second.ok()) << second.message;
  // Compares addresses: both readers use the same index object, not equal copies.
  EXPECT_EQ(&second.reader->index(), &first.reader->index());
  EXPECT_EQ(stripeOf(second.reader->decodeFrame(11)), 11);
  // The first reader still gives its own frames after the second has decoded, so sharing the index
  // does not mix up their positions.
  EXPECT_EQ(stripeOf(first.reader->decodeFrame(12)), 12);
}

}  // namespace
