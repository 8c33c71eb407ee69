#pragma once
// Bike markers as ticks along the time slider, the one reached last in red.

#include <vector>

#include "analysis/Trajectory.h"
#include "ofRenderer.h"

// `bar` is the slider's bar in window pixels, `sliderMax` its maximum (its
// minimum is 0, which stands for `firstFrame`). Markers outside the slider's
// range are not drawn. `reached` is the index of the highlighted marker, or -1.
void drawMarkerTicks(ofRenderer& renderer, const ofRectangle& bar, float sliderMax, int firstFrame,
                     const std::vector<BikeMarker>& markers, int reached);
