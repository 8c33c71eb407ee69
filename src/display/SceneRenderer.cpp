#include "display/SceneRenderer.h"

#include <algorithm>
#include <cstdint>

#include <cmath>
#include <limits>

#include "display/LabelPlacement.h"
#include "review/Corrections.h"
#include "review/Selection.h"

namespace {

constexpr float kFrameTextX = 20.0f;
constexpr float kBikeTextX = 220.0f;
constexpr float kLabelOffset = -20.0f;  // labels sit up and to the left of the centre, in window pixels
constexpr float kTrailWidth = 3.0f;
constexpr float kBoxWidth = 1.0f;
const ofColor kLabelOutline(0.0f, 0.0f, 0.0f, 255.0f);
constexpr float kGapAlpha = 140.0f;  // a label kept through a gap is fainter

// Where the frame's pixels land in the window: window = origin + frame * scale.
struct Placement {
  float originX = 0.0f, originY = 0.0f, scale = 1.0f;
  ofRectangle frameRect, companionRect;
  float statusY = 0.0f;
  bool clip = false;  // zoomed or panned: the images and what lies on them stay inside clipRect
  ofRectangle clipRect;
  ofRectangle labelBounds;  // the frame's part of the view: labels stay inside it

  // A batch of strips placed like the frame's pixels.
  ofStripBatch batch() const {
    ofStripBatch b;
    b.scale = scale;
    b.dx = originX;
    b.dy = originY;
    return b;
  }
};

void drawImageAt(ofRenderer& renderer, const ofImage& image, const ofRectangle& rect) {
  // At its own size through the plain call, so an unscaled image lands on whole
  // pixels exactly.
  if (rect.width == static_cast<float>(image.getWidth()) && rect.height == static_cast<float>(image.getHeight()))
    renderer.drawImage(image, rect.x, rect.y);
  else
    renderer.drawImageInto(image, rect);
}

// The label as the workbench shows it: noise named too, corrections marked.
std::string labelOf(const SceneView& view, const Trajectory& t, std::size_t index) {
  const bool corrected = view.corrected != nullptr && index < view.corrected->size() && (*view.corrected)[index];
  if (!corrected && t.category != kNoise) return trajectoryLabel(t);
  return reviewLabel(t, t.category, corrected);
}

// The selected trajectory's whole path, faint, before and after the current frame.
void drawSelectedPath(ofRenderer& renderer, const Placement& at, const Trajectory& t) {
  ofColor faint = t.color;
  faint.a = static_cast<std::uint8_t>(kSelectedPathAlpha);
  ofStripBatch path = at.batch();
  path.add(t.centers.data(), t.centers.size(), faint);
  if (path.empty()) return;
  renderer.setLineWidth(kSelectedTrailWidth);
  renderer.drawStrips(path);
}

// What the live tracks ask of the frame, gathered track by track and then
// drawn in as few calls as the picture allows: every trail in one batch, the
// selected one wider over them, the boxes, then the labels where placeLabels
// puts them (so labels are never under a trail).
struct FramePlan {
  ofStripBatch trails;
  ofStripBatch selectedTrail;
  struct Box {
    ofRectangle rect;
    ofColor color;
  };
  std::vector<Box> boxes;
  struct Label {
    std::string text;
    ofColor color, outline;
    std::size_t track;  // index into the drawn tracks
  };
  std::vector<Label> labels;
  std::vector<LabelRequest> requests;  // parallel to labels
};

// Plans one live trajectory and returns what it will draw (its label's box
// is set once the labels are placed).
DrawnTrack planTrajectory(FramePlan& plan, const SceneView& view, const Placement& at, const Trajectory& t,
                          std::size_t index, std::size_t drawnIndex) {
  DrawnTrack drawn;
  drawn.trajectory = index;
  const bool selected = view.selected >= 0 && static_cast<std::size_t>(view.selected) == index;
  // Entries without a frame number (there should be none) are left out.
  const std::size_t entries = std::min(t.frames.size(), t.centers.size());
  const auto first = t.frames.begin();
  // Entries [0, now) are before the current frame; entry `now`, if any, is at it or later.
  const auto now = static_cast<std::size_t>(std::lower_bound(first, first + static_cast<std::ptrdiff_t>(entries),
                                                             view.currentFrame) - first);

  // The trail ends at the last entry before the current frame, so it trails
  // behind the label and never shows a place the object has not reached yet.
  if (view.showTrails.on && now >= 2) {
    (selected ? plan.selectedTrail : plan.trails).add(t.centers.data(), now, t.color);
    drawn.trail = DrawnTrail{t.centers.data(), now, ofPoint(at.originX, at.originY), at.scale};
  }
  if (!view.showAnnotations.on) return drawn;

  const bool detected = now < entries && t.frames[now] == view.currentFrame;
  // Inside a gap: an entry before and one after, the one before recent enough.
  const bool inGap = !detected && now > 0 && now < entries &&
                     static_cast<std::int64_t>(view.currentFrame) - t.frames[now - 1] <= kGapLabelFrames;
  if (!detected && !inGap) return drawn;
  const std::size_t entry = detected ? now : now - 1;

  if (detected) {
    const ofRectangle& box = t.boxes.size() > entry ? t.boxes[entry] : ofRectangle();
    // An all-zero box stands for "no box this frame".
    if (box.width != 0.0f || box.height != 0.0f) {
      const ofRectangle placed(box.x * at.scale + at.originX, box.y * at.scale + at.originY, box.width * at.scale,
                               box.height * at.scale);
      plan.boxes.push_back(FramePlan::Box{placed, t.color});
      drawn.box = placed;
    }
  }

  const ofPoint& p = t.centers[entry];
  const ofPoint anchor(p.x * at.scale + at.originX, p.y * at.scale + at.originY);
  FramePlan::Label label{labelOf(view, t, index) + (detected ? "" : "?"), t.color, kLabelOutline, drawnIndex};
  if (!detected) {
    label.color.a = static_cast<std::uint8_t>(kGapAlpha);
    label.outline.a = static_cast<std::uint8_t>(kGapAlpha);
  }
  // The text's box: its baseline 20 pixels above and its start 20 left of the centre.
  const float x = anchor.x + kLabelOffset, y = anchor.y + kLabelOffset;
  const ofRectangle box(x, y - view.font.getAscenderHeight(), view.font.stringWidth(label.text),
                        std::max(view.font.getLineHeight(), 1.0f));
  plan.requests.push_back(LabelRequest{box, anchor, selected});
  plan.labels.push_back(std::move(label));
  return drawn;
}

// The labels where they fit, inside the frame's view.
void drawLabels(ofRenderer& renderer, const SceneView& view, const Placement& at, const FramePlan& plan,
                DrawnScene& drawn) {
  const std::vector<std::optional<ofRectangle>> places = placeLabels(plan.requests, at.labelBounds, view.pointer);
  renderer.beginClip(at.labelBounds);
  renderer.pushStyle();
  for (std::size_t i = 0; i < plan.labels.size(); ++i) {
    if (!places[i]) continue;
    const FramePlan::Label& label = plan.labels[i];
    renderer.setColor(label.color);
    renderer.drawStringOutlined(view.font, label.text, places[i]->x, places[i]->y + view.font.getAscenderHeight(),
                                label.outline);
    drawn.tracks[label.track].label = places[i];
  }
  renderer.popStyle();
  renderer.endClip();
}

DrawnScene drawPlaced(ofRenderer& renderer, const SceneView& view, const Placement& at) {
  DrawnScene drawn;
  if (at.clip) renderer.beginClip(at.clipRect);
  drawImageAt(renderer, view.frameImage, at.frameRect);
  drawImageAt(renderer, view.companionImage, at.companionRect);
  // The companion over the frame, so a track can be checked against the mask.
  if (view.companionBlend > 0.0f && view.frameImage.isAllocated())
    renderer.drawImageBlended(view.companionImage, at.frameRect, view.companionBlend);

  renderer.pushStyle();
  renderer.setFill(false);
  renderer.setLineWidth(2.0f);
  renderer.setColor(ofColor(255.0f, 0.0f, 0.0f, 255.0f));
  if (view.showDrawings.on) {
    const ofRectangle& roi = view.regionOfInterest;
    renderer.drawRectangle(roi.x * at.scale + at.originX, roi.y * at.scale + at.originY, roi.width * at.scale,
                           roi.height * at.scale);
  }
  renderer.popStyle();
  if (at.clip) renderer.endClip();

  // Both texts in the default style, opaque white.
  renderer.drawString(view.font, "Current frame: " + std::to_string(view.currentFrame), kFrameTextX, at.statusY);
  drawn.statusText = bikeStatusText(view.currentMarker, view.bikeMarkerCount);
  renderer.drawString(view.font, drawn.statusText, kBikeTextX, at.statusY);

  FramePlan plan;
  plan.trails = at.batch();
  plan.selectedTrail = at.batch();
  for (std::size_t i = 0; i < view.trajectories.size(); ++i) {
    const Trajectory& t = view.trajectories[i];
    if (!isLiveAt(t, t.category, view.currentFrame, view.showNoise.on)) continue;
    drawn.tracks.push_back(planTrajectory(plan, view, at, t, i, drawn.tracks.size()));
  }

  // One style level for the trails and boxes; the trails are one call.
  if (at.clip) renderer.beginClip(at.clipRect);
  renderer.pushStyle();
  renderer.setFill(false);
  if (view.selected >= 0 && static_cast<std::size_t>(view.selected) < view.trajectories.size())
    drawSelectedPath(renderer, at, view.trajectories[static_cast<std::size_t>(view.selected)]);
  renderer.setLineWidth(kTrailWidth);
  if (!plan.trails.empty()) renderer.drawStrips(plan.trails);
  if (!plan.selectedTrail.empty()) {
    renderer.setLineWidth(kSelectedTrailWidth);
    renderer.drawStrips(plan.selectedTrail);
  }
  renderer.setLineWidth(kBoxWidth);
  for (const FramePlan::Box& box : plan.boxes) {
    renderer.setColor(box.color);
    renderer.drawRectangle(box.rect.x, box.rect.y, box.rect.width, box.rect.height);
  }
  renderer.popStyle();
  if (at.clip) renderer.endClip();
  drawLabels(renderer, view, at, plan, drawn);
  return drawn;
}

float distanceToSegment(const ofPoint& p, const ofPoint& a, const ofPoint& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float lengthSquared = dx * dx + dy * dy;
  float t = 0.0f;
  if (lengthSquared > 0.0f) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// 0 inside, else the distance to the nearest edge.
float distanceToRectangle(const ofPoint& p, const ofRectangle& r) {
  const float dx = std::max({r.getMinX() - p.x, 0.0f, p.x - r.getMaxX()});
  const float dy = std::max({r.getMinY() - p.y, 0.0f, p.y - r.getMaxY()});
  return std::hypot(dx, dy);
}

float distanceToTrack(const DrawnTrack& track, const ofPoint& click) {
  float best = std::numeric_limits<float>::infinity();
  const DrawnTrail& trail = track.trail;
  if (trail.size() == 1) best = distanceToSegment(click, trail[0], trail[0]);
  for (std::size_t k = 1; k < trail.size(); ++k) best = std::min(best, distanceToSegment(click, trail[k - 1], trail[k]));
  if (track.label) best = std::min(best, distanceToRectangle(click, *track.label));
  if (track.box) best = std::min(best, distanceToRectangle(click, *track.box));
  return best;
}

}  // namespace

std::string trajectoryLabel(const Trajectory& trajectory) {
  return (trajectory.category == kBike ? "bike_" : "car_") + std::to_string(trajectory.objectId);
}

std::string bikeStatusText(int currentMarker, std::size_t bikeMarkerCount) {
  return "Bike detected: " + std::to_string(currentMarker) + "/" + std::to_string(bikeMarkerCount);
}

DrawnScene drawScene(ofRenderer& renderer, const SceneView& view, const ViewTransform& transform) {
  Placement at;
  const ofPoint origin = transform.frameToWindow(ofPoint(0.0f, 0.0f));
  at.originX = origin.x;
  at.originY = origin.y;
  at.scale = transform.scale();
  at.frameRect = transform.frameRect();
  at.companionRect = transform.companionRect();
  at.statusY = transform.statusBaselineY();
  // Always inside the view: a frame that shows nothing still places the
  // overlays by its declared size, and nothing runs over the status row.
  at.clip = true;
  at.clipRect = transform.viewRect();
  at.labelBounds = frameViewRect(transform);
  return drawPlaced(renderer, view, at);
}

std::optional<std::size_t> hitDrawnTrack(const DrawnScene& scene, const ofPoint& click) {
  std::optional<std::size_t> hit;
  float nearest = kHitDistance;
  for (const DrawnTrack& track : scene.tracks) {
    const float d = distanceToTrack(track, click);
    // Strictly nearer than the best so far, or the first one at the limit.
    if (d < nearest || (!hit && d <= nearest)) {
      nearest = d;
      hit = track.trajectory;
    }
  }
  return hit;
}
