/*
 * Frame arithmetic that saturates at the ends of int, by computing in long long and narrowing
 * last.
 */
#include "playback/Playback.h"

#include <climits>
#include <cmath>

namespace {
int saturate(long long value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
}  // namespace

int clampToRange(int frame, int firstFrame, int lastFrame) {
  if (lastFrame < firstFrame || frame < firstFrame) return firstFrame;
  return frame > lastFrame ? lastFrame : frame;
}

int frameAtSliderValue(float sliderValue, int firstFrame) {
  if (std::isnan(sliderValue)) return firstFrame;
  const double truncated = std::trunc(static_cast<double>(sliderValue));
  // Cutting off at 2^32 keeps the cast below defined. The result is right for every firstFrame:
  // even 2^32 plus INT_MIN is still above INT_MAX.
  if (truncated >= 4294967296.0) return INT_MAX;
  if (truncated <= -4294967296.0) return INT_MIN;
  return saturate(static_cast<long long>(truncated) + firstFrame);
}

int stepFrame(int frame, int delta) { return saturate(static_cast<long long>(frame) + delta); }
