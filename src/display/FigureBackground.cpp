/*
 * Chooses which frames of a sequence to sample and merges the decoded frames into one RGB
 * background by taking the median of each byte. makeFigureBackground sets aside the frames it
 * cannot use and hands the rest to medianPixels, which builds one pruned sorting network and runs
 * it over blocks of 64 bytes, then finishes the remainder with std::sort. Nothing is kept between
 * calls. The frame pointers are borrowed, so the pixels must stay alive until the call returns.
 */
#include "display/FigureBackground.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One compare-exchange of a sorting network: the smaller value to wire `low`.
struct Comparator {
  // Wire numbers are 16 bits wide, so frame indices up to 65535 can be expressed.
  std::uint16_t low, high;
};

// Batcher's odd-even merge sort for `n` wires. It is built for the next power
// of two; the wires past n hold "larger than anything", and every comparator
// puts the larger value on its higher wire, so the comparators that touch
// those wires never move anything and are left out.
std::vector<Comparator> sortingNetwork(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  std::vector<Comparator> network;
  // k is the length of the sorted runs being merged, j the distance between compared wires. For n
  // = 3, p is 4 and the result is (0,1), (0,2), (1,2); the pairs (2,3) and (1,3) touch the absent
  // wire 3 and are dropped.
  for (int k = 1; k < p; k <<= 1)
    for (int j = k; j >= 1; j >>= 1)
      for (int i = j % k; i + j < p; i += 2 * j)
        for (int m = 0; m < std::min(j, p - i - j); ++m)
          if ((i + m) / (2 * k) == (i + m + j) / (2 * k) && i + m + j < n)
            network.push_back({static_cast<std::uint16_t>(i + m), static_cast<std::uint16_t>(i + m + j)});
  return network;
}

// Only the comparators the wires `outputs` depend on.
std::vector<Comparator> selectionNetwork(int n, std::initializer_list<int> outputs) {
  const std::vector<Comparator> sorting = sortingNetwork(n);
  std::vector<bool> needed(static_cast<std::size_t>(n), false);
  for (const int o : outputs) needed[static_cast<std::size_t>(o)] = true;
  std::vector<Comparator> kept;
  // Walks backwards: a comparator matters only if an output or a comparator kept after it reads
  // one of its wires, and then both of its inputs matter. With 4 wires and output 0, the last two
  // of the five, (1,3) and (1,2), fall away.
  for (auto c = sorting.rbegin(); c != sorting.rend(); ++c) {
    if (!needed[c->low] && !needed[c->high]) continue;
    kept.push_back(*c);
    needed[c->low] = needed[c->high] = true;
  }
  // They were collected last to first, and runNetwork applies them in list order.
  std::reverse(kept.begin(), kept.end());
  return kept;
}

// Values taken from each frame at a time: four 16-byte vectors per wire keep
// the network's loop overhead small against its work.
constexpr std::size_t kLanes = 64;

// The SSE2 path dereferences __m128i pointers into v, which needs 16-byte alignment.
struct alignas(16) Wire {
  std::uint8_t v[kLanes];
};

// Sorts in place. Lane l holds the same byte position of each frame, so one pass performs 64
// independent sorts without branching on the data.
void runNetwork(const std::vector<Comparator>& network, Wire* wires) {
  for (const Comparator& c : network) {
#if defined(__SSE2__)
    auto* a = reinterpret_cast<__m128i*>(wires[c.low].v);
    auto* b = reinterpret_cast<__m128i*>(wires[c.high].v);
    for (std::size_t l = 0; l < kLanes / 16; ++l) {
      // Both inputs are loaded before the first store, because a[l] is overwritten while y still
      // has to be compared with the old x.
      const __m128i x = a[l], y = b[l];
      a[l] = _mm_min_epu8(x, y);
      b[l] = _mm_max_epu8(x, y);
    }
#else
    std::uint8_t* a = wires[c.low].v;
    std::uint8_t* b = wires[c.high].v;
    for (std::size_t l = 0; l < kLanes; ++l) {
      const std::uint8_t x = a[l], y = b[l];
      a[l] = std::min(x, y);
      b[l] = std::max(x, y);
    }
#endif
  }
}

// The sum is formed in unsigned, so 255 and 254 give 510 >> 1 = 255 without wrapping. Equal inputs
// come back unchanged, which lets odd frame counts use the same path.
std::uint8_t meanRoundedUp(std::uint8_t a, std::uint8_t b) {
  return static_cast<std::uint8_t>((static_cast<unsigned>(a) + b + 1) >> 1);
}

bool usable(const ofPixels* p) { return p != nullptr && p->isAllocated() && !p->data.empty(); }

}  // namespace

std::vector<std::int32_t> backgroundFrameNumbers(std::int32_t firstFrame, std::int32_t lastFrame, int count) {
  std::vector<std::int32_t> frames;
  if (lastFrame < firstFrame || count < 1) return frames;
  // 64 bits, since the distance between two 32-bit frame numbers can exceed 32 bits. The loop
  // counter below is 64-bit too, so it can step past a lastFrame of INT32_MAX and end.
  const std::int64_t span = static_cast<std::int64_t>(lastFrame) - firstFrame;  // frames in range - 1
  if (span + 1 <= count) {
    for (std::int64_t f = firstFrame; f <= lastFrame; ++f) frames.push_back(static_cast<std::int32_t>(f));
    return frames;
  }
  // Handled apart because the formula below divides by count - 1. For frames 0 to 10 and count 4
  // it gives (10 * i + 1) / 3, that is 0, 3, 7, 10.
  if (count == 1) return {firstFrame};
  // Step at least 1 (span >= count), so the rounded numbers are distinct.
  for (int i = 0; i < count; ++i)
    frames.push_back(static_cast<std::int32_t>(firstFrame + (span * i + (count - 1) / 2) / (count - 1)));
  return frames;
}

// One unusable or differently sized frame makes the whole result empty; it is not skipped.
// makeFigureBackground therefore filters its frames first.
ofPixels medianPixels(const std::vector<const ofPixels*>& frames) {
  ofPixels out;
  if (frames.empty() || !usable(frames.front())) return out;
  const ofPixels& first = *frames.front();
  const std::size_t bytes = first.data.size();
  for (const ofPixels* f : frames)
    if (!usable(f) || f->data.size() != bytes || f->width != first.width || f->height != first.height) return out;
  out.width = first.width;
  out.height = first.height;
  out.channels = first.channels;
  out.data.resize(bytes);

  const int n = static_cast<int>(frames.size());
  // The middle positions after sorting: 2 and 2 for five frames, 1 and 2 for four.
  const int low = (n - 1) / 2, high = n / 2;
  const std::vector<Comparator> network = selectionNetwork(n, {low, high});
  std::vector<Wire> wires(static_cast<std::size_t>(n));
  std::vector<const std::uint8_t*> sources;
  for (const ofPixels* f : frames) sources.push_back(f->data.data());

  std::size_t offset = 0;
  // Whole blocks only, so memcpy stays inside the data: 200 bytes make three blocks and leave 8
  // for the loop below. The wires are refilled per block because the network reorders them.
  for (; offset + kLanes <= bytes; offset += kLanes) {
    for (int i = 0; i < n; ++i) std::memcpy(wires[static_cast<std::size_t>(i)].v, sources[i] + offset, kLanes);
    runNetwork(network, wires.data());
    const Wire& a = wires[static_cast<std::size_t>(low)];
    const Wire& b = wires[static_cast<std::size_t>(high)];
    for (std::size_t l = 0; l < kLanes; ++l) out.data[offset + l] = meanRoundedUp(a.v[l], b.v[l]);
  }
  // The last few values, one at a time.
  std::vector<std::uint8_t> values(static_cast<std::size_t>(n));
  for (; offset < bytes; ++offset) {
    for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = sources[i][offset];
    std::sort(values.begin(), values.end());
    out.data[offset] = meanRoundedUp(values[static_cast<std::size_t>(low)], values[static_cast<std::size_t>(high)]);
  }
  return out;
}

int backgroundFrameCount(std::size_t frameBytes, std::size_t maxBytes) {
  if (frameBytes == 0) return kBackgroundFrames;
  const std::size_t fit = maxBytes / frameBytes;
  // The lower bound wins over maxBytes. A 3840x2160 RGB frame has 24,883,200 bytes, so 21 fit in
  // 512 MiB; for 1080p 86 would fit and the cap of 50 applies.
  return static_cast<int>(std::clamp<std::size_t>(fit, kMinMedianFrames, kBackgroundFrames));
}

FigureBackground makeFigureBackground(const std::vector<BackgroundFrame>& frames, int fallbackWidth,
                                      int fallbackHeight) {
  FigureBackground background;
  std::vector<const ofPixels*> read;
  int missing = 0, otherSize = 0;
  std::int32_t firstMissing = 0;
  for (const BackgroundFrame& f : frames) {
    if (!usable(f.pixels) || (f.pixels->channels != 3 && f.pixels->channels != 4)) {
      if (missing++ == 0) firstMissing = f.frame;
      continue;
    }
    // The first usable frame is compared with itself and so accepted; it sets the size for the
    // rest.
    const ofPixels& first = read.empty() ? *f.pixels : *read.front();
    if (f.pixels->width != first.width || f.pixels->height != first.height || f.pixels->channels != first.channels) {
      ++otherSize;
      continue;
    }
    read.push_back(f.pixels);
  }

  const int sampled = static_cast<int>(frames.size());
  const std::string of = std::to_string(sampled);
  if (read.empty()) {
    const int w = std::max(1, fallbackWidth), h = std::max(1, fallbackHeight);
    background.pixels.width = w;
    background.pixels.height = h;
    background.pixels.channels = 3;
    // One byte value fills all three channels, which works because the plain colour is a grey.
    background.pixels.data.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, kPlainBackground.r);
    background.note = sampled == 0 ? "background: no frame to sample: plain grey background"
                                   : "background: none of the " + of +
                                         " sampled frames could be read: plain grey background";
    return background;
  }

  std::string skipped;
  if (missing > 0)
    skipped = std::to_string(missing) + " of " + of + " sampled frames could not be read (first: frame " +
              std::to_string(firstMissing) + ")";
  if (otherSize > 0)
    skipped += (skipped.empty() ? "" : ", ") + std::to_string(otherSize) + " of " + of +
               " sampled frames have another size than the first read";

  background.framesUsed = static_cast<int>(read.size());
  // framesUsed counts the readable frames, so it can be 2 here although only the first is shown.
  // The note is left empty when fewer than three were sampled in the first place.
  if (background.framesUsed < kMinMedianFrames) {
    background.pixels = *read.front();
    if (sampled >= kMinMedianFrames)
      background.note = "background: " + skipped + "; the first frame read is used as it is";
  } else {
    background.pixels = medianPixels(read);
    if (!skipped.empty())
      background.note =
          "background: " + skipped + "; the median of the other " + std::to_string(background.framesUsed) + " is used";
  }
  // The figures draw RGB: an alpha channel is dropped.
  if (background.pixels.channels == 4) {
    ofPixels rgb;
    rgb.width = background.pixels.width;
    rgb.height = background.pixels.height;
    rgb.channels = 3;
    const std::size_t count = static_cast<std::size_t>(rgb.width) * static_cast<std::size_t>(rgb.height);
    rgb.data.resize(count * 3);
    // Pixel i moves from byte 4 * i to byte 3 * i, leaving the fourth byte behind.
    for (std::size_t i = 0; i < count; ++i)
      std::memcpy(&rgb.data[i * 3], &background.pixels.data[i * 4], 3);
    background.pixels = std::move(rgb);
  }
  return background;
}
