#include "display/SceneRenderer.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr float kStatusTextY = 450.0f;
constexpr float kFrameTextX = 20.0f;
constexpr float kBikeTextX = 220.0f;
constexpr float kLabelOffset = -20.0f;  // labels sit up and to the left of the centre

void drawTrajectory(ofRenderer& renderer, const SceneView& view, const Trajectory& t) {
  // Wide: a trajectory may start long before the current frame.
  const std::int64_t age = static_cast<std::int64_t>(view.currentFrame) - t.startFrame;
  const auto entries = static_cast<std::int64_t>(t.centers.size());
  renderer.setColor(t.color);

  // Entry k stands for frame startFrame + k. The trail ends at the entry of
  // the frame before the current one, so it trails behind the label.
  if (view.showTrails.on && entries > 1) {
    const std::int64_t last = std::min(entries - 1, age - 1);
    if (last >= 1)
      renderer.drawPolyline(t.centers.data(), static_cast<std::size_t>(last + 1), false, kFrameImageX,
                            kFrameImageY);
  }

  // An object missing from some frames of its life has fewer entries than
  // frames: then there is no entry for the current frame, and no label.
  if (view.showAnnotations.on && age < entries) {
    const ofPoint& p = t.centers[static_cast<std::size_t>(age)];
    renderer.drawString(view.font, trajectoryLabel(t), p.x + kLabelOffset + kFrameImageX,
                        p.y + kLabelOffset + kFrameImageY);
  }
}

}  // namespace

std::string trajectoryLabel(const Trajectory& trajectory) {
  return (trajectory.category == kBike ? "bike_" : "car_") + std::to_string(trajectory.objectId);
}

std::string bikeStatusText(int currentMarker, std::size_t bikeMarkerCount) {
  return "Bike detected: " + std::to_string(currentMarker) + "/" + std::to_string(bikeMarkerCount);
}

std::string drawScene(ofRenderer& renderer, const SceneView& view) {
  renderer.drawImage(view.frameImage, kFrameImageX, kFrameImageY);
  // The companion image sits 20 pixels right of the frame image; an unloaded
  // frame has width 0.
  renderer.drawImage(view.companionImage, static_cast<float>(view.frameImage.getWidth() + 40), kFrameImageY);

  renderer.pushStyle();
  renderer.setFill(false);
  renderer.setLineWidth(2.0f);
  renderer.setColor(ofColor(255.0f, 0.0f, 0.0f, 255.0f));
  if (view.showDrawings.on) {
    const ofRectangle& roi = view.regionOfInterest;
    renderer.drawRectangle(roi.x + kFrameImageX, roi.y + kFrameImageY, roi.width, roi.height);
  }
  renderer.popStyle();

  // Both texts in the default style, opaque white.
  renderer.drawString(view.font, "Current frame: " + std::to_string(view.currentFrame), kFrameTextX,
                      kStatusTextY);
  std::string status = bikeStatusText(view.currentMarker, view.bikeMarkerCount);
  renderer.drawString(view.font, status, kBikeTextX, kStatusTextY);

  // One style level for all trails and labels; each trajectory only sets its
  // colour, and every trail is a single polyline call.
  renderer.pushStyle();
  renderer.setFill(false);
  renderer.setLineWidth(3.0f);
  for (const Trajectory& t : view.trajectories) {
    if (t.category == kNoise) continue;
    if (view.currentFrame < t.startFrame || view.currentFrame > t.endFrame) continue;
    drawTrajectory(renderer, view, t);
  }
  renderer.popStyle();
  return status;
}
