// Where the images go in windows of any size, and the mappings between window
// pixels, frame pixels and stored drawing vertices.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "display/ViewTransform.h"

namespace {

// One frame size and one window size. The fixture gives the companion the same size as the frame,
// so a case needs no third pair.
struct FitCase {
  float frameW, frameH, windowW, windowH;
};
// googletest finds this by argument lookup when it prints a parameter. Without it a failure would
// show the struct as raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.frameW << "x" << c.frameH << " in " << c.windowW << "x" << c.windowH;
}

class Fit : public testing::TestWithParam<FitCase> {
 protected:
  // Builds a new transform on each call, so a test may zoom or pan its copy without touching
  // another test.
  ViewTransform transform() const {
    const FitCase& c = GetParam();
    return ViewTransform(c.windowW, c.windowH, ImageSize{c.frameW, c.frameH}, ImageSize{c.frameW, c.frameH});
  }
};

TEST_P(Fit, BothImagesInsideTheViewAtOneScaleNeverAbove1) {
  const FitCase& c = GetParam();
  const ViewTransform t = transform();
  const ofRectangle view = t.viewRect();
  // The margins are 20 left and right, 10 above and 370 below: a 1300x800 window leaves a 1260x420
  // view.
  EXPECT_EQ(view, ofRectangle(20, 10, c.windowW - 40, c.windowH - 380));

  const float scale = t.scale();
  // The largest common scale up to 1 that fits both side by side, 20 apart.
  const float expected = std::min({1.0f, (view.width - 20) / (2 * c.frameW), view.height / c.frameH});
  // Which limit wins depends on the case. In 1300x800, 320x240 is held at 1, 1280x720 by width
  // (1240 / 2560 = 0.484), and 768x576 by height (420 / 576 = 0.729).
  EXPECT_FLOAT_EQ(scale, expected);

  const ofRectangle frame = t.frameRect(), companion = t.companionRect();
  EXPECT_EQ(frame.x, 20.0f);
  EXPECT_EQ(frame.y, 10.0f);
  EXPECT_FLOAT_EQ(frame.width, c.frameW * scale);
  EXPECT_FLOAT_EQ(frame.height, c.frameH * scale);
  EXPECT_FLOAT_EQ(companion.x, frame.x + frame.width + 20);
  EXPECT_EQ(companion.y, 10.0f);
  EXPECT_EQ(companion.width, frame.width);
  // When width is the limit, the companion's right edge falls exactly on the view's edge (20 + 620
  // + 20 + 620 = 1280 for 1280x720 in 1300x800), so float rounding may put it a hair over.
  const float slack = 1e-3f;
  EXPECT_LE(companion.x + companion.width, view.x + view.width + slack);
  EXPECT_LE(frame.y + frame.height, view.y + view.height + slack);
  // The status row sits below the view, so it never covers an image.
  EXPECT_EQ(t.statusBaselineY(), view.y + view.height + 20);
  EXPECT_EQ(t.panelOffsetY(), c.windowH - 800);
}

TEST_P(Fit, WindowFrameAndStoredVertexRoundTrip) {
  const ViewTransform t = transform();
  const FitCase& c = GetParam();
  // The last point lies left of the frame: the mappings must carry on past the image edges, not
  // clamp to them.
  for (const ofPoint& p : {ofPoint(0, 0), ofPoint(c.frameW, c.frameH), ofPoint(c.frameW / 3, c.frameH * 0.7f),
                           ofPoint(-50, 12.5f)}) {
    const ofPoint w = t.frameToWindow(p);
    const ofPoint back = t.windowToFrame(w);
    // The tolerance grows with the frame because going back divides by the scale, which magnifies
    // rounding when a large frame is shrunk.
    EXPECT_NEAR(back.x, p.x, 1e-3f * std::max(1.0f, c.frameW));
    EXPECT_NEAR(back.y, p.y, 1e-3f * std::max(1.0f, c.frameH));
    // A stored vertex is the frame pixel + (20, 10), at any scale.
    const ofPoint stored = t.windowToStored(w);
    EXPECT_NEAR(stored.x, p.x + 20, 1e-3f * std::max(1.0f, c.frameW));
    EXPECT_NEAR(stored.y, p.y + 10, 1e-3f * std::max(1.0f, c.frameH));
    const ofPoint again = t.storedToWindow(stored);
    EXPECT_NEAR(again.x, w.x, 1e-3f);
    EXPECT_NEAR(again.y, w.y, 1e-3f);
  }
  const ofPoint companionCorner = t.companionToWindow(ofPoint(0, 0));
  EXPECT_EQ(companionCorner.x, t.companionRect().x);
  const ofPoint inCompanion = t.windowToCompanion(t.companionToWindow(ofPoint(c.frameW / 2, c.frameH / 2)));
  EXPECT_NEAR(inCompanion.x, c.frameW / 2, 1e-3f * c.frameW);
}

TEST_P(Fit, ZoomAboutAPointKeepsItThenResetFits) {
  const FitCase& c = GetParam();
  ViewTransform t = transform();
  const float fit = t.scale();
  // Over the frame, then over the companion: the image point under the
  // pointer stays there.
  const ofPoint overFrame = t.frameToWindow(ofPoint(c.frameW * 0.3f, c.frameH * 0.6f));
  // Taken before the zoom, since the same window point reads through a different mapping
  // afterwards.
  const ofPoint frameAt = t.windowToFrame(overFrame);
  t.zoomAbout(overFrame, 1.5f);
  EXPECT_FLOAT_EQ(t.scale(), fit * 1.5f);
  const ofPoint frameStill = t.frameToWindow(frameAt);
  EXPECT_NEAR(frameStill.x, overFrame.x, 1e-2f);
  EXPECT_NEAR(frameStill.y, overFrame.y, 1e-2f);

  const ofPoint overCompanion = t.companionToWindow(ofPoint(c.frameW * 0.8f, c.frameH * 0.2f));
  const ofPoint companionAt = t.windowToCompanion(overCompanion);
  // The gap stays 20 while the images grow, so scaling the whole window about the pointer would
  // not do: it would stretch the gap too. The point to hold has to be worked out in the
  // companion's own mapping.
  t.zoomAbout(overCompanion, 2.0f);
  // Zoom steps multiply: 1.5 and then 2 give 3 times the fit.
  EXPECT_FLOAT_EQ(t.scale(), fit * 3.0f);
  const ofPoint companionStill = t.companionToWindow(companionAt);
  EXPECT_NEAR(companionStill.x, overCompanion.x, 1e-2f);
  EXPECT_NEAR(companionStill.y, overCompanion.y, 1e-2f);
  // Both images in step: still one scale, still 20 apart.
  EXPECT_FLOAT_EQ(t.companionRect().x, t.frameRect().x + t.frameRect().width + 20);
  EXPECT_FLOAT_EQ(t.companionRect().width, t.frameRect().width);

  t.resetToFit();
  // Exact equality on purpose: a reset must give back the very same fit, with no rounding left
  // over from the zoom steps.
  EXPECT_EQ(t.scale(), fit);
  EXPECT_EQ(t.frameRect().x, 20.0f);
  EXPECT_EQ(t.frameRect().y, 10.0f);
}

TEST_P(Fit, PanMovesBothImagesAndTheMapping) {
  ViewTransform t = transform();
  const ofRectangle frame = t.frameRect(), companion = t.companionRect();
  const ofPoint p = t.windowToFrame(ofPoint(300, 200));
  t.panBy(-37, 12);
  EXPECT_EQ(t.frameRect().x, frame.x - 37);
  EXPECT_EQ(t.frameRect().y, frame.y + 12);
  EXPECT_FLOAT_EQ(t.companionRect().x, companion.x - 37);
  const ofPoint moved = t.frameToWindow(p);
  EXPECT_NEAR(moved.x, 300 - 37, 1e-3f);
  EXPECT_NEAR(moved.y, 200 + 12, 1e-3f);
  // Holds even for cases whose scale is still 1, such as 320x240 in 1300x800, so identity depends
  // on the position as well as the scale.
  EXPECT_FALSE(t.isIdentity());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Fit,
    testing::Values(FitCase{320, 240, 1300, 800}, FitCase{620, 420, 1300, 800}, FitCase{768, 576, 1300, 800},
                    FitCase{1280, 720, 1300, 800}, FitCase{1920, 1080, 1300, 800}, FitCase{4000, 3000, 1300, 800},
                    FitCase{320, 240, 1920, 1080}, FitCase{620, 420, 1920, 1080}, FitCase{768, 576, 1920, 1080},
                    FitCase{1280, 720, 1920, 1080}, FitCase{1920, 1080, 1920, 1080},
                    FitCase{4000, 3000, 1920, 1080}),
    [](const testing::TestParamInfo<FitCase>& info) {
      const FitCase& c = info.param;
      // Test names may hold only letters, digits and underscores, and must be unique. The casts
      // drop the decimal point std::to_string would write for a float, so sizes differing only in
      // their fraction would clash.
      return std::to_string(static_cast<int>(c.frameW)) + "x" + std::to_string(static_cast<int>(c.frameH)) +
             "_in_" + std::to_string(static_cast<int>(c.windowW)) + "x" + std::to_string(static_cast<int>(c.windowH));
    });

// Frames that fit keep every place of the 1300x800 layout: scale 1, the frame
// at (20, 10), the companion at W + 40, and a stored vertex is the window pixel.
struct IdentityCase {
  float frameW, frameH, companionW, companionH, windowW, windowH;
  // Written out per case rather than computed, so the test doesn't repeat the formula it checks.
  float companionX;
};

class Identity : public testing::TestWithParam<IdentityCase> {};

TEST_P(Identity, ScaleOneAndThePlacesOfThe1300x800Layout) {
  const IdentityCase& c = GetParam();
  const ViewTransform t(c.windowW, c.windowH, ImageSize{c.frameW, c.frameH}, ImageSize{c.companionW, c.companionH});
  EXPECT_TRUE(t.isIdentity());
  EXPECT_EQ(t.scale(), 1.0f);
  EXPECT_EQ(t.frameRect(), ofRectangle(20, 10, c.frameW, c.frameH));
  EXPECT_EQ(t.companionRect(), ofRectangle(c.companionX, 10, c.companionW, c.companionH));
  // Includes points outside both images. The comparisons are exact because at scale 1 the (20, 10)
  // taken off for the frame pixel is the same (20, 10) added for the stored vertex.
  for (const ofPoint& w : {ofPoint(20, 10), ofPoint(347, 211), ofPoint(1290, 790), ofPoint(0, 0)}) {
    EXPECT_EQ(t.windowToStored(w), w);
    EXPECT_EQ(t.storedToWindow(w), w);
    EXPECT_EQ(t.windowToFrame(w), ofPoint(w.x - 20, w.y - 10));
  }
}

// 620x420 fills the 1300x800 view exactly (620 + 20 + 620 = 1260). A zero-sized image must not
// upset the scale: with no frame width the companion moves up to 0 + 40.
INSTANTIATE_TEST_SUITE_P(Sizes, Identity,
                         testing::Values(IdentityCase{320, 240, 320, 240, 1300, 800, 360},
                                         IdentityCase{620, 420, 620, 420, 1300, 800, 660},
                                         IdentityCase{600, 420, 600, 420, 1300, 800, 640},
                                         IdentityCase{320, 240, 160, 120, 1300, 800, 360},
                                         IdentityCase{0, 0, 320, 240, 1300, 800, 40},  // frame not loaded
                                         IdentityCase{620, 420, 0, 0, 1300, 800, 660},
                                         IdentityCase{768, 576, 768, 576, 1920, 1080, 808}));

TEST(ViewTransform, StatusRowAndPanelsFollowTheViewsBottomEdge) {
  ViewTransform t(1300, 800, ImageSize{620, 420}, ImageSize{620, 420});
  EXPECT_EQ(t.viewRect(), ofRectangle(20, 10, 1260, 420));
  EXPECT_EQ(t.statusBaselineY(), 450.0f);
  EXPECT_EQ(t.panelOffsetY(), 0.0f);
  // Resizing the same object must move everything tied to the view's bottom edge, which goes from
  // 430 to 710, so the status row and panels both shift by 280.
  t.setWindowSize(1920, 1080);
  EXPECT_EQ(t.viewRect(), ofRectangle(20, 10, 1880, 700));
  EXPECT_EQ(t.statusBaselineY(), 730.0f);
  EXPECT_EQ(t.panelOffsetY(), 280.0f);
  EXPECT_EQ(t.scale(), 1.0f);  // never scaled up by default
}

TEST(ViewTransform, WindowResizeKeepsZoomAndGrowsTheFit) {
  ViewTransform t(1300, 800, ImageSize{1280, 720}, ImageSize{1280, 720});
  const float small = t.scale();
  t.zoomAbout(ofPoint(100, 100), 2.0f);
  t.setWindowSize(1920, 1080);
  EXPECT_EQ(t.zoom(), 2.0f);
  // Needed for the check below to mean anything: with the zoom of 2 still on, the scale would
  // exceed the old fit even if the fit had not grown.
  t.resetToFit();
  EXPECT_GT(t.scale(), small);
}

TEST(ViewTransform, ZoomStaysWithinItsRangeAndIgnoresNonsense) {
  ViewTransform t(1300, 800, ImageSize{1280, 720}, ImageSize{1280, 720});
  t.zoomAbout(ofPoint(100, 100), 0.5f);
  EXPECT_EQ(t.zoom(), kMinZoom);  // never below fit
  // A refused zoom must not shift the images either, so the position has to follow the limited
  // factor, not the one asked for.
  EXPECT_EQ(t.frameRect().x, 20.0f);
  for (int i = 0; i < 40; ++i) t.zoomAbout(ofPoint(100, 100), 1.5f);
  EXPECT_EQ(t.zoom(), kMaxZoom);
  const float zoom = t.zoom();
  // Tried at the upper limit, so a zero or negative factor that was merely clamped to the lower
  // limit would show up as a changed zoom.
  t.zoomAbout(ofPoint(100, 100), 0.0f);
  t.zoomAbout(ofPoint(100, 100), -2.0f);
  EXPECT_EQ(t.zoom(), zoom);
}

TEST(ViewTransform, TinyWindowStillMapsBothWays) {
  // The margins exceed this window: the view would be 30 - 40 = -10 wide and 100 - 380 = -280
  // high. The plain fit formula would go negative, yet the scale must stay above 0 because
  // windowToFrame divides by it.
  const ViewTransform t(30, 100, ImageSize{1920, 1080}, ImageSize{1920, 1080});
  EXPECT_GT(t.scale(), 0.0f);
  const ofPoint back = t.windowToFrame(t.frameToWindow(ofPoint(640, 360)));
  EXPECT_NEAR(back.x, 640, 1.0f);
  EXPECT_NEAR(back.y, 360, 1.0f);
}

}  // namespace
