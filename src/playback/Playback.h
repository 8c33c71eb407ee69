#pragma once
// Playback rules as plain functions of the state they read.

// The frame of firstFrame..lastFrame nearest to `frame`: steps, seeks and
// playback stay within the run's range. With an empty range (lastFrame below
// firstFrame) every frame is firstFrame.
int clampToRange(int frame, int firstFrame, int lastFrame);

// The frame a time-slider value stands for: the value truncated toward zero,
// plus the first frame. Saturates instead of overflowing.
int frameAtSliderValue(float sliderValue, int firstFrame);

// One frame forward or back, saturating at the ends of the integer range.
int stepFrame(int frame, int delta);
