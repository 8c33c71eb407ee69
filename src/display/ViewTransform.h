#pragma once
// Where the frame and its companion go in a window of any size, zoomed and
// panned, and the mappings between window pixels, frame pixels and stored
// drawing vertices. A plain value: sizes and user actions in, places out.
//
// The places are those of the 1300x800 window, measured from the view's
// edges: the view is the window less a 20-pixel margin left and right, 10 at
// the top and a 370-pixel band at the bottom for the status row and the panels
// (x 20..1280, y 10..430 at 1300x800). The frame's top-left corner sits at the
// view's, the companion 20 window pixels right of the frame. Both share one
// scale: the largest that fits both side by side in the view, but never above 1
// (a frame up to 620x420 is drawn at its own size), times the zoom.

#include "drawings/Drawing.h"
#include "ofImage.h"
#include "ofTypes.h"

constexpr float kViewRightMargin = 20.0f;
constexpr float kViewBottomBand = 370.0f;           // status row and panels
constexpr float kImageGap = 20.0f;                  // frame to companion, window pixels at any scale
constexpr float kStatusBaselineBelowView = 20.0f;   // y 450 at 1300x800
constexpr float kLayoutViewBottom = 430.0f;         // the view's bottom edge at 1300x800
constexpr float kMinZoom = 1.0f;                    // zooming out never goes below fit
constexpr float kMaxZoom = 64.0f;
constexpr float kWheelZoomStep = 1.25f;             // zoom factor of one wheel step
constexpr int kPanButtonMiddle = 1;                 // mouse buttons that drag the view
constexpr int kPanButtonRight = 2;


struct ImageSize {
  float width = 0.0f, height = 0.0f;
};
// The size of `image` (0 x 0 when it holds nothing).
ImageSize imageSizeOf(const ofImage& image);

class ViewTransform;

// A right or middle button dragging the view: the button (-1 when none) and
// where the pointer was at the last move.
struct PanDrag {
  int button = -1;
  int lastX = 0;
  int lastY = 0;

  // A press: true when it is a pan button's (which never does anything else);
  // a drag starts when it lands in the view and no drag is under way.
  bool press(int pressed, int x, int y, const ViewTransform& view);
  // A drag of the button that started it moves the view with the pointer.
  void drag(int dragged, int x, int y, ViewTransform& view);
  void release(int released) {
    if (released == button) *this = PanDrag();
  }
};

class ViewTransform {
 public:
  // A 1300x800 window without images.
  ViewTransform() = default;
  // Sizes in pixels; an image of 0x0 (not loaded) takes no room.
  ViewTransform(float windowWidth, float windowHeight, ImageSize frame, ImageSize companion);

  // New sizes keep the zoom factor and the pan.
  void setWindowSize(float width, float height);
  void setImageSizes(ImageSize frame, ImageSize companion);

  // The wheel: multiplies the zoom by `factor` (kept within kMinZoom..kMaxZoom)
  // so that the image point under `windowPoint` stays under it. Over the
  // companion (from its left edge on) the companion's point is the one kept;
  // anywhere else the frame's.
  void zoomAbout(const ofPoint& windowPoint, float factor);
  // A drag: both images move by (dx, dy) window pixels.
  void panBy(float dx, float dy);
  // Key 0: zoom 1, no pan.
  void resetToFit();

  float zoom() const { return zoom_; }
  ofPoint pan() const { return ofPoint(panX_, panY_); }
  float windowWidth() const { return windowWidth_; }
  float windowHeight() const { return windowHeight_; }
  ImageSize frameSize() const { return frame_; }
  ImageSize companionSize() const { return companion_; }

  // The view area in window pixels.
  ofRectangle viewRect() const;
  // min(1, what fits); at least a tiny positive scale in a window too small for any view.
  float fitScale() const;
  // Window pixels per image pixel: fitScale() * zoom().
  float scale() const;
  // Where each image is drawn, in window pixels (size = image size * scale).
  ofRectangle frameRect() const;
  ofRectangle companionRect() const;
  // Scale 1 with the frame at the view origin (20, 10): every place is the
  // 1300x800 layout's at scale 1.
  bool isIdentity() const;
  // Zoom 1 and no pan: both images lie inside the view. Otherwise they may
  // reach past it, and what is drawn over the frame is clipped to the view.
  bool isAtFit() const { return zoom_ == 1.0f && panX_ == 0.0f && panY_ == 0.0f; }

  // Frame pixel <-> window pixel: window = frame origin + frame * scale.
  ofPoint frameToWindow(const ofPoint& framePoint) const;
  ofPoint windowToFrame(const ofPoint& windowPoint) const;
  ofPoint companionToWindow(const ofPoint& companionPoint) const;
  ofPoint windowToCompanion(const ofPoint& windowPoint) const;

  // A stored drawing vertex is the window pixel it has at scale 1 in the
  // 1300x800 layout: frame pixel + (20, 10). So a file holds the same numbers
  // whatever the zoom or the window size.
  ofPoint storedToWindow(const ofPoint& vertex) const;
  ofPoint windowToStored(const ofPoint& windowPoint) const;

  // The status row's baseline: 450 at 1300x800, 20 below the view.
  float statusBaselineY() const;
  // Added to every 1300x800 y of the panels: 0 at 1300x800.
  float panelOffsetY() const;

 private:
  ofPoint frameOrigin() const;

  float windowWidth_ = 1300.0f, windowHeight_ = 800.0f;
  ImageSize frame_, companion_;
  float zoom_ = 1.0f;
  float panX_ = 0.0f, panY_ = 0.0f;  // frame origin minus the view's top-left corner
};
