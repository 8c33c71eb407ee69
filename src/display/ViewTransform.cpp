/*
 * Computes where the two images lie in the window and converts points both ways between window,
 * image and stored coordinates. Only sizes, zoom and pan are kept; rectangles, scale and origin
 * are derived from them on each call, so a resize or a new image leaves nothing stale. The
 * mappings all go through frameOrigin and scale, which keeps drawing and hit testing in agreement.
 * zoomAbout, panBy and resetToFit change the zoom and pan, and PanDrag turns mouse events into
 * panBy calls.
 */
#include "display/ViewTransform.h"

#include <algorithm>

namespace {

// Keeps every mapping invertible when the window leaves no room for a view.
constexpr float kMinScale = 1e-3f;
// A window smaller than the margins would otherwise give the view a negative size.
constexpr float kMinViewSide = 1.0f;

float positive(float v) { return v > 0.0f ? v : 0.0f; }

}  // namespace

ViewTransform::ViewTransform(float windowWidth, float windowHeight, ImageSize frame, ImageSize companion)
    : windowWidth_(windowWidth), windowHeight_(windowHeight), frame_(frame), companion_(companion) {}

void ViewTransform::setWindowSize(float width, float height) {
  windowWidth_ = width;
  windowHeight_ = height;
}

void ViewTransform::setImageSizes(ImageSize frame, ImageSize companion) {
  frame_ = frame;
  companion_ = companion;
}

ofRectangle ViewTransform::viewRect() const {
  const float width = std::max(kMinViewSide, windowWidth_ - kViewOriginX - kViewRightMargin);
  const float height = std::max(kMinViewSide, windowHeight_ - kViewOriginY - kViewBottomBand);
  return ofRectangle(kViewOriginX, kViewOriginY, width, height);
}

float ViewTransform::fitScale() const {
  const ofRectangle view = viewRect();
  const float imagesWidth = positive(frame_.width) + positive(companion_.width);
  const float imagesHeight = std::max(positive(frame_.height), positive(companion_.height));
  const float gap = companion_.width > 0.0f ? kImageGap : 0.0f;
  float fit = 1.0f;
  // The gap is in window pixels and does not shrink with the images, so it comes off before
  // dividing. Two images 1240 wide in a 1260 view: (1260 - 20) / 2480 = 0.5.
  if (imagesWidth > 0.0f) fit = std::min(fit, (view.width - gap) / imagesWidth);
  if (imagesHeight > 0.0f) fit = std::min(fit, view.height / imagesHeight);
  return std::max(kMinScale, fit);
}

float ViewTransform::scale() const { return fitScale() * zoom_; }

ofPoint ViewTransform::frameOrigin() const { return ofPoint(kViewOriginX + panX_, kViewOriginY + panY_); }

ofRectangle ViewTransform::frameRect() const {
  const ofPoint o = frameOrigin();
  const float s = scale();
  return ofRectangle(o.x, o.y, positive(frame_.width) * s, positive(frame_.height) * s);
}

// Without a companion this is an empty rectangle still one gap right of the frame, so callers test
// the companion's width rather than this position.
ofRectangle ViewTransform::companionRect() const {
  const ofPoint o = frameOrigin();
  const float s = scale();
  return ofRectangle(o.x + positive(frame_.width) * s + kImageGap, o.y, positive(companion_.width) * s,
                     positive(companion_.height) * s);
}

// Differs from isAtFit: a fit of 0.5 zoomed by 2 with no pan is scale 1 but not at fit.
bool ViewTransform::isIdentity() const { return scale() == 1.0f && panX_ == 0.0f && panY_ == 0.0f; }

ofPoint ViewTransform::frameToWindow(const ofPoint& p) const {
  const ofPoint o = frameOrigin();
  const float s = scale();
  return ofPoint(o.x + p.x * s, o.y + p.y * s);
}

ofPoint ViewTransform::windowToFrame(const ofPoint& p) const {
  const ofPoint o = frameOrigin();
  const float s = scale();
  return ofPoint((p.x - o.x) / s, (p.y - o.y) / s);
}

ofPoint ViewTransform::companionToWindow(const ofPoint& p) const {
  const ofRectangle r = companionRect();
  const float s = scale();
  return ofPoint(r.x + p.x * s, r.y + p.y * s);
}

ofPoint ViewTransform::windowToCompanion(const ofPoint& p) const {
  const ofRectangle r = companionRect();
  const float s = scale();
  return ofPoint((p.x - r.x) / s, (p.y - r.y) / s);
}

// Taking off the view origin gives the frame pixel, which is then mapped as usual. Vertex (120,
// 60) is frame pixel (100, 50); at scale 0.5 without pan it lands on (70, 35).
ofPoint ViewTransform::storedToWindow(const ofPoint& vertex) const {
  return frameToWindow(ofPoint(vertex.x - kViewOriginX, vertex.y - kViewOriginY));
}

ofPoint ViewTransform::windowToStored(const ofPoint& windowPoint) const {
  const ofPoint f = windowToFrame(windowPoint);
  return ofPoint(f.x + kViewOriginX, f.y + kViewOriginY);
}

void ViewTransform::zoomAbout(const ofPoint& windowPoint, float factor) {
  // Written as a negation so that NaN is turned away along with zero and negative factors.
  if (!(factor > 0.0f)) return;
  const bool overCompanion = companion_.width > 0.0f && windowPoint.x >= companionRect().x;
  // Must be taken before zoom_ changes, since both mappings use the current scale.
  const ofPoint kept = overCompanion ? windowToCompanion(windowPoint) : windowToFrame(windowPoint);
  zoom_ = std::clamp(zoom_ * factor, kMinZoom, kMaxZoom);
  const float s = scale();
  // Solve for the frame origin that puts `kept` back under the pointer.
  float originX = windowPoint.x - kept.x * s;
  // The companion's left edge depends on the scaled frame width plus the unscaled gap. Frame 600
  // wide, pointer at 740, companion point 100, new scale 2: 740 - 200 = 540, less 1220 gives a
  // frame origin of -680, so panX_ is -700.
  if (overCompanion) originX -= positive(frame_.width) * s + kImageGap;
  const float originY = windowPoint.y - kept.y * s;
  panX_ = originX - kViewOriginX;
  panY_ = originY - kViewOriginY;
}

bool PanDrag::press(int pressed, int x, int y, const ViewTransform& view) {
  if (pressed != kPanButtonMiddle && pressed != kPanButtonRight) return false;
  // A second pan button pressed during a drag is still consumed, but the first one keeps the drag.
  if (button < 0 && view.viewRect().inside(static_cast<float>(x), static_cast<float>(y))) *this = PanDrag{pressed, x, y};
  return true;
}

void PanDrag::drag(int dragged, int x, int y, ViewTransform& view) {
  if (dragged != button) return;
  // Moves by the step since the last event, in window pixels, so the image follows the pointer one
  // for one at any zoom.
  view.panBy(static_cast<float>(x - lastX), static_cast<float>(y - lastY));
  lastX = x;
  lastY = y;
}

void ViewTransform::panBy(float dx, float dy) {
  panX_ += dx;
  panY_ += dy;
}

void ViewTransform::resetToFit() {
  zoom_ = 1.0f;
  panX_ = panY_ = 0.0f;
}

float ViewTransform::statusBaselineY() const {
  const ofRectangle view = viewRect();
  return view.y + view.height + kStatusBaselineBelowView;
}

float ViewTransform::panelOffsetY() const {
  const ofRectangle view = viewRect();
  // At a window height of 900 the view ends at 530, so the panels move down by 100.
  return view.y + view.height - kLayoutViewBottom;
}

ImageSize imageSizeOf(const ofImage& image) {
  return ImageSize{static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight())};
}
