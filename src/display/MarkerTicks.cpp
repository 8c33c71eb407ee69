/*
 * Maps each marker's frame linearly onto the slider's bar and draws it as a thin upright tick that
 * stands out 3 pixels above and below. Ticks are painted in list order, so a later one covers an
 * earlier one where they meet.
 */
#include "display/MarkerTicks.h"

void drawMarkerTicks(ofRenderer& renderer, const ofRectangle& bar, float sliderMax, int firstFrame,
                     const std::vector<BikeMarker>& markers, int reached) {
  if (markers.empty() || !(sliderMax > 0.0f)) return;
  renderer.pushStyle();
  renderer.setFill(true);
  const float top = bar.y - 3.0f;
  const float height = bar.height + 6.0f;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    // Subtracted as doubles, so distant frame numbers cannot overflow an int.
    const double offset = static_cast<double>(markers[i].frame) - static_cast<double>(firstFrame);
    if (offset < 0.0 || offset > sliderMax) continue;
    const float x = bar.x + static_cast<float>(offset / sliderMax) * bar.width;
    const bool highlighted = static_cast<int>(i) == reached;
    renderer.setColor(highlighted ? ofColor(255, 40, 40) : ofColor(255, 210, 0));
    renderer.drawRectangle(x - (highlighted ? 1.5f : 1.0f), top, highlighted ? 3.0f : 2.0f, height);
  }
  renderer.popStyle();
}
