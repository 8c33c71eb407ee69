// Drawing one frame of a busy scene through the OpenGL renderer: the frame and
// companion images, the texts, and 1,000 live trajectories whose trails have
// 1,000 entries each, with their labels, as draw() paints them.
//
//   build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTRACKREVIEW_BENCH=ON
//          cmake --build build-bench --target draw_bench
//   run:   xvfb-run -a -s "-screen 0 1400x900x24" build-bench/draw_bench
//
// Needs an X display: the benchmark opens the program's own GLUT window (1300 x
// 800, double-buffered) and draws into its back buffer with line smoothing on,
// as setup leaves it. Under Xvfb the GL is Mesa's llvmpipe, which rasterises
// on the processor, so the cost of the picture itself shows up here.
//
// Two scenes of slow objects (a trail that stays a thousand frames in view):
//   tracker  centres of whole-pixel boxes (so on a half-pixel grid); each object
//            waits part of the time, as at lights, and repeats its centre then;
//            a few wait the whole time. Like the tracker's own lists.
//   moving   centres anywhere, every object always moving 0.2 to 1.5 pixels a
//            frame: no centre repeats.
//
// BM_DrawFrame arguments:
//   finish:1     drawScene, then glFinish: the whole frame, rasterising included
//   finish:0     drawScene alone; the rasteriser's outstanding work is waited
//                for outside the timing (llvmpipe starts rasterising while the
//                calls still come, on the same two cores, so this is not pure
//                submission)
//   smooth, w1   line smoothing on/off; every trail 1 pixel wide instead of
//                the scene's 3: where the time goes
//   repeats:1    trails drawn as plain strips of every centre, zero-length
//                segments included, one call per trail: how the renderer drew
//                them before it left repeated points out
//   batch:0      one call per trail with repeated points left out (points
//                closer than half a pixel only when scaled): how the scene
//                drew its trails before they went into one batch; batch:1 is
//                the program's way (every trail in one call, each thinned to
//                the points that move the line by half a pixel or more)
// BM_DrawFullHd: camera footage, a 1920x1080 pair with 100 live trails,
//   scaled:1  placed by the view at fit in the 1300x800 window (about a third of
//             its size: mipmapped textures, every point mapped)
//   scaled:0  the same scene drawn at its own size, as frames that fit are
//   upload:1  each frame's images new (as in playback): the upload, and for a
//             scaled image its mipmaps, counted too
// BM_DrawSceneWithoutGl: the program's own work for the frame (the pass over
// the trajectories, labels, texts) through the do-nothing renderer.
//
// Before the timings, a picture check draws each scene both ways (the batch,
// and plain strips of every point) with smoothing on and off and compares the
// pixels: the batch may move a line by less than half a pixel, so a smoothed
// pixel's blend may change a little, never a line's place.
//
// Time is wall-clock; the CPU column is the whole process, llvmpipe's
// rasterising threads included, so it is the work done whatever else runs on
// the machine.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include "RunLength.h"
#include "display/SceneRenderer.h"
#include "gl/GlRenderer.h"
#include "gl/ofAppGlutWindow.h"

namespace {

constexpr int kWindowWidth = 1300;
constexpr int kWindowHeight = 800;
constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;
constexpr int kTrajectories = 1000;
constexpr int kTrailEntries = 1000;
constexpr int kCurrentFrame = 5000;
const char* const kFontFile = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// GlRenderer with the experiment's switches: every trail forced to one pixel
// wide, trails drawn one call each (as plain strips of all their points, or
// with repeats left out) instead of in one batch.
class BenchRenderer : public GlRenderer {
 public:
  bool thinLines = false;
  bool plainStrips = false;
  bool perTrail = false;

  void drawStrips(const ofStripBatch& batch) override {
    if (thinLines) style_.lineWidth = 1.0f;
    if (!perTrail && !plainStrips) {
      GlRenderer::drawStrips(batch);
      return;
    }
    const ofColor color = style_.color;
    for (const ofStripBatch::Strip& strip : batch.strips) {
      style_.color = strip.color;
      if (batch.scale == 1.0f) {
        drawPolyline(strip.points, strip.count, false, batch.dx, batch.dy);
        continue;
      }
      // Scaled: mapped, points within half a pixel of the last one kept left out.
      mapped_.clear();
      for (std::size_t i = 0; i < strip.count; ++i) {
        const ofPoint p(strip.points[i].x * batch.scale + batch.dx, strip.points[i].y * batch.scale + batch.dy, 0.0f);
        const bool last = i + 1 == strip.count;
        if (plainStrips || mapped_.empty() || last || std::hypot(p.x - mapped_.back().x, p.y - mapped_.back().y) >= 0.5f)
          mapped_.push_back(p);
      }
      drawPolyline(mapped_.data(), mapped_.size(), false, 0.0f, 0.0f);
    }
    style_.color = color;
  }

  void drawPolyline(const ofPoint* points, std::size_t count, bool closed, float dx, float dy) override {
    if (thinLines) style_.lineWidth = 1.0f;
    if (!plainStrips || closed || count < 2) {
      GlRenderer::drawPolyline(points, count, closed, dx, dy);
      return;
    }
    // The state a strip is drawn in, set by the renderer itself through a
    // strip of one real segment (no repeats), then every point sent.
    GlRenderer::drawPolyline(stateOnly_, 2, false, 0.0f, 0.0f);
    glPushMatrix();
    glTranslatef(dx, dy, 0.0f);
    glVertexPointer(2, GL_FLOAT, sizeof(ofPoint), points);
    glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(count));
    glPopMatrix();
  }

 private:
  // Off the window: sets the state, paints nothing.
  const ofPoint stateOnly_[2] = {ofPoint(-100.0f, -100.0f, 0.0f), ofPoint(-90.0f, -100.0f, 0.0f)};
  std::vector<ofPoint> mapped_;
};

struct Scene {
  std::vector<Trajectory> trajectories;
  std::size_t repeatedCentres = 0;
};

struct Assets {
  ofImage frameImage, companionImage;
  ofTrueTypeFont font;
};

ofImage noisyImage(cv::RNG& rng, bool grey, int width = kFrameWidth, int height = kFrameHeight) {
  cv::Mat m(height, width, CV_8UC3);
  rng.fill(m, cv::RNG::UNIFORM, 0, grey ? 2 : 256);
  if (grey) m *= 255;
  ofImage image;
  image.setFromPixels(m.data, m.cols, m.rows, OF_IMAGE_COLOR, false);
  return image;
}

ofImage flatImage(int width, int height) {
  cv::Mat m(height, width, CV_8UC3, cv::Scalar(90, 90, 90));
  ofImage image;
  image.setFromPixels(m.data, m.cols, m.rows, OF_IMAGE_COLOR, false);
  return image;
}

// Every trajectory is alive at kCurrentFrame with kTrailEntries + 1 centres, so
// its trail runs through kTrailEntries of them and its label sits at the last.
Scene makeScene(bool trackerLike, int count = kTrajectories, int frameWidth = kFrameWidth,
                int frameHeight = kFrameHeight) {
  Scene scene;
  cv::RNG rng(2024);
  scene.trajectories.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Trajectory& t = scene.trajectories[static_cast<std::size_t>(i)];
    t.objectId = i + 1;
    t.category = i % 4 == 0 ? kBike : kCar;
    t.startFrame = kCurrentFrame - kTrailEntries;
    t.endFrame = kCurrentFrame + 10;
    t.color = ofColor(rng.uniform(0.0f, 255.0f), rng.uniform(0.0f, 255.0f), rng.uniform(0.0f, 255.0f));
    float x = rng.uniform(0.0f, static_cast<float>(frameWidth));
    float y = rng.uniform(0.0f, static_cast<float>(frameHeight));
    const float speed = rng.uniform(0.2f, 1.5f);
    float heading = rng.uniform(0.0f, 6.2831853f);
    const bool parked = trackerLike && i % 50 == 0;
    bool waiting = parked;
    for (int k = 0; k <= kTrailEntries; ++k) {
      const ofPoint centre = trackerLike ? ofPoint(std::round(x * 2.0f) / 2.0f, std::round(y * 2.0f) / 2.0f, 0.0f)
                                         : ofPoint(x, y, 0.0f);
      if (!t.centers.empty() && t.centers.back() == centre) ++scene.repeatedCentres;
      t.centers.push_back(centre);
      t.frames.push_back(t.startFrame + k);
      if (trackerLike && !parked && rng.uniform(0.0f, 1.0f) < 0.02f) waiting = !waiting;
      if (waiting) continue;
      heading += rng.uniform(-0.05f, 0.05f);
      x += speed * std::cos(heading);
      y += speed * std::sin(heading);
      // Stay in the frame: turn back at its edges.
      if (x < 0.0f || x > frameWidth) heading = 3.1415927f - heading;
      if (y < 0.0f || y > frameHeight) heading = -heading;
      x = std::clamp(x, 0.0f, static_cast<float>(frameWidth));
      y = std::clamp(y, 0.0f, static_cast<float>(frameHeight));
    }
  }
  return scene;
}

Assets* assets = nullptr;
const Scene* scenes[2] = {nullptr, nullptr};  // tracker, moving
BenchRenderer* renderer = nullptr;

void drawFrame(ofRenderer& target, const Scene& scene) {
  const SceneView view{assets->frameImage, assets->companionImage, ofRectangle(100, 100, 400, 300),
                       kCurrentFrame,      0,                       3,
                       scene.trajectories, ShowDrawings{true},      ShowAnnotations{true},
                       ShowTrails{true},   assets->font};
  const auto sizeOf = [](const ofImage& image) {
    return ImageSize{static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight())};
  };
  const ViewTransform transform(1300, 800, sizeOf(assets->frameImage), sizeOf(assets->companionImage));
  benchmark::DoNotOptimize(drawScene(target, view, transform));
}

void clearAndWait() {
  renderer->clear(ofColor(50, 50, 50));
  glFinish();
}

std::vector<unsigned char> drawAndRead(const Scene& scene) {
  clearAndWait();
  drawFrame(*renderer, scene);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(kWindowWidth * kWindowHeight * 3));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// Pixels of one picture with nothing like them (within kNear levels in every
// channel) at the same place or a neighbouring one (3 x 3) in the other.
constexpr int kNear = 48;
std::size_t unmatched(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  std::size_t count = 0;
  for (int y = 0; y < kWindowHeight; ++y) {
    for (int x = 0; x < kWindowWidth; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * kWindowWidth + static_cast<std::size_t>(x)) * 3;
      bool found = false;
      for (int ny = std::max(0, y - 1); !found && ny <= std::min(kWindowHeight - 1, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); !found && nx <= std::min(kWindowWidth - 1, x + 1); ++nx) {
          const std::size_t j = (static_cast<std::size_t>(ny) * kWindowWidth + static_cast<std::size_t>(nx)) * 3;
          found = std::abs(int(a[i]) - int(b[j])) <= kNear && std::abs(int(a[i + 1]) - int(b[j + 1])) <= kNear &&
                  std::abs(int(a[i + 2]) - int(b[j + 2])) <= kNear;
        }
      if (!found) ++count;
    }
  }
  return count;
}

// The frame drawn as the program draws it (the batch, each trail thinned)
// against plain strips of every centre. Thinning moves a line by less than
// half a pixel, so pixels differ; but without smoothing every pixel of either
// picture has one like it within one pixel in the other (a line never moves
// further, and none goes missing): more than 0.1 % of painted pixels without
// such a match fails the check. With smoothing the figure is only shown:
// llvmpipe blends every short segment's smoothed ends over the one before, so
// a strip of fewer segments comes out lighter where it bends, by more levels
// than the match allows, at the same place.
// The images under the trails are flat grey here (a line moved off noise
// would bare pixels like no other), and the scenes have 40 trails (where a
// thousand cover each other, a moved line changes which colours mix).
bool checkPictures(Assets& flat) {
  Assets* const noisy = assets;
  assets = &flat;
  const Scene sparse[2] = {makeScene(true, 40), makeScene(false, 40)};
  bool same = true;
  for (int s = 0; s < 2; ++s) {
    for (const bool smooth : {true, false}) {
      for (const bool thin : {false, true}) {
        renderer->setLineSmoothing(smooth);
        renderer->thinLines = thin;
        renderer->plainStrips = false;
        const std::vector<unsigned char> now = drawAndRead(sparse[s]);
        renderer->plainStrips = true;
        const std::vector<unsigned char> before = drawAndRead(sparse[s]);
        std::size_t differing = 0, painted = 0;
        for (std::size_t i = 0; i < now.size(); i += 3) {
          if (now[i] != before[i] || now[i + 1] != before[i + 1] || now[i + 2] != before[i + 2]) ++differing;
          if (now[i] != 50 || now[i + 1] != 50 || now[i + 2] != 50) ++painted;
        }
        const std::size_t lost = std::max(unmatched(now, before), unmatched(before, now));
        std::printf("picture check: %-7s scene, smoothing %-3s, %s lines: %zu of %zu painted pixels differ, "
                    "%zu without a like pixel within one pixel\n",
                    s == 0 ? "tracker" : "moving", smooth ? "on" : "off", thin ? "1-pixel" : "scene's", differing,
                    painted, lost);
        if (!smooth) same = same && lost * 1000 <= painted;
      }
    }
  }
  renderer->setLineSmoothing(true);
  renderer->thinLines = false;
  renderer->plainStrips = false;
  assets = noisy;
  std::printf("picture check: %s\n", same ? "same picture within a pixel" : "PICTURES DIFFER");
  return same;
}

void BM_DrawFrame(benchmark::State& state) {
  const Scene& scene = *scenes[state.range(0)];
  const bool finish = state.range(1) == 1;
  renderer->setLineSmoothing(state.range(2) == 1);
  renderer->thinLines = state.range(3) == 1;
  renderer->plainStrips = state.range(4) == 1;
  renderer->perTrail = state.range(5) == 0;
  drawFrame(*renderer, scene);  // textures uploaded once, as on a paused frame
  for (auto _ : state) {
    state.PauseTiming();
    clearAndWait();
    state.ResumeTiming();
    drawFrame(*renderer, scene);
    if (finish) {
      glFinish();
    } else {
      state.PauseTiming();
      glFinish();
      state.ResumeTiming();
    }
  }
  state.counters["repeats"] = static_cast<double>(scene.repeatedCentres);
  renderer->setLineSmoothing(true);
  renderer->thinLines = false;
  renderer->plainStrips = false;
  renderer->perTrail = false;
}
// The batch against one call per trail, side by side, first.
BENCHMARK(BM_DrawFrame)
    ->ArgNames({"scene", "finish", "smooth", "w1", "repeats", "batch"})
    ->Args({0, 1, 1, 0, 0, 1})
    ->Args({0, 1, 1, 0, 0, 0})
    ->Args({1, 1, 1, 0, 0, 1})
    ->Args({1, 1, 1, 0, 0, 0})
    ->Args({0, 1, 1, 0, 1, 0})
    ->Args({0, 0, 1, 0, 0, 1})
    ->Args({0, 1, 0, 0, 0, 1})
    ->Args({0, 1, 0, 0, 0, 0})
    ->Args({0, 1, 1, 1, 0, 1})
    ->Args({0, 1, 0, 1, 0, 1})
    ->Args({1, 1, 1, 0, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(benchMinTime(2.0));

Assets* fullHd = nullptr;
const Scene* fullHdScene = nullptr;

void BM_DrawFullHd(benchmark::State& state) {
  const bool scaled = state.range(0) == 1;
  const bool upload = state.range(1) == 1;
  const SceneView view{fullHd->frameImage, fullHd->companionImage, ofRectangle(100, 100, 400, 300),
                       kCurrentFrame,      0,                        3,
                       fullHdScene->trajectories, ShowDrawings{true}, ShowAnnotations{true},
                       ShowTrails{true},   fullHd->font};
  const ImageSize size{1920.0f, 1080.0f};
  const ViewTransform fit(kWindowWidth, kWindowHeight, size, size);
  // A window large enough for both images at their own size: scale 1.
  const ViewTransform ownSize(2 * size.width + 60, size.height + 380, size, size);
  auto draw = [&] { benchmark::DoNotOptimize(drawScene(*renderer, view, scaled ? fit : ownSize)); };
  // New pixels of the same size: the images' revisions move, nothing else.
  auto renew = [&] {
    for (ofImage* image : {&fullHd->frameImage, &fullHd->companionImage})
      image->setFromPixels(image->getPixels().data(), image->getWidth(), image->getHeight(), OF_IMAGE_COLOR);
  };
  draw();  // textures made once
  for (auto _ : state) {
    state.PauseTiming();
    if (upload) renew();
    clearAndWait();
    state.ResumeTiming();
    draw();
    glFinish();
  }
  state.counters["scale"] = scaled ? fit.scale() : 1.0;
}
BENCHMARK(BM_DrawFullHd)
    ->ArgNames({"scaled", "upload"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(benchMinTime(1.0));

void BM_DrawSceneWithoutGl(benchmark::State& state) {
  ofSetCurrentRenderer(nullptr);
  ofRenderer& doNothing = ofGetCurrentRenderer();
  for (auto _ : state) drawFrame(doNothing, *scenes[state.range(0)]);
}
BENCHMARK(BM_DrawSceneWithoutGl)->ArgName("scene")->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "draw_bench: needs an X display (run it under xvfb-run)\n");
    return 1;
  }
  ofAppGlutWindow window;
  window.setupOpenGL(kWindowWidth, kWindowHeight, OF_WINDOW);
  // Let the window appear before drawing into it; the frames are drawn here,
  // not on the window's display callback.
  glutDisplayFunc([] {});
  for (int i = 0; i < 10; ++i) glutMainLoopEvent();
  BenchRenderer glRenderer;
  glRenderer.setViewport(kWindowWidth, kWindowHeight);
  glRenderer.setLineSmoothing(true);

  Assets loaded;
  cv::RNG rng(7);
  loaded.frameImage = noisyImage(rng, false);
  loaded.companionImage = noisyImage(rng, true);
  if (!loaded.font.load(kFontFile, 12, true, false, false))
    std::fprintf(stderr, "draw_bench: %s missing, labels not drawn\n", kFontFile);
  const Scene tracker = makeScene(true);
  const Scene moving = makeScene(false);
  Assets loadedFullHd;
  loadedFullHd.frameImage = noisyImage(rng, false, 1920, 1080);
  loadedFullHd.companionImage = noisyImage(rng, true, 1920, 1080);
  loadedFullHd.font.load(kFontFile, 12, true, false, false);
  const Scene fullHdTrails = makeScene(false, 100, 1920, 1080);
  fullHd = &loadedFullHd;
  fullHdScene = &fullHdTrails;
  assets = &loaded;
  scenes[0] = &tracker;
  scenes[1] = &moving;
  renderer = &glRenderer;
  std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("tracker scene: %zu of %d centres repeat the one before\n", tracker.repeatedCentres,
              kTrajectories * (kTrailEntries + 1));
  Assets flat;
  flat.frameImage = flatImage(kFrameWidth, kFrameHeight);
  flat.companionImage = flatImage(kFrameWidth, kFrameHeight);
  flat.font.load(kFontFile, 12, true, false, false);
  const bool same = checkPictures(flat);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  renderer = nullptr;
  assets = nullptr;
  fullHd = nullptr;
  fullHdScene = nullptr;
  return same ? 0 : 1;
}
