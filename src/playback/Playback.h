#pragma once
// Playback rules as plain functions of the state they read.

#include <optional>

// The frame that the loop's update loads now, if any: while playing, the
// current frame, as long as it is not past the last one. The caller then
// advances the current frame by one (so during playback it is one past the
// frame on screen).
std::optional<int> frameToLoad(bool isPlaying, int currentFrame, int lastFrame);

// The frame a time-slider value stands for: the value truncated toward zero,
// plus the first frame. Saturates instead of overflowing.
int frameAtSliderValue(float sliderValue, int firstFrame);

// One frame forward or back, saturating at the ends of the integer range.
int stepFrame(int frame, int delta);

