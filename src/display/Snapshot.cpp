/*
 * Renders the view a second time into an off-screen canvas and writes it out as a PNG.
 * saveViewSnapshot chains the steps: snapshotLayout makes up a window that yields scale 1,
 * drawSnapshot hands its transform to the caller's drawing callback, and saveSnapshot creates the
 * folder and writes. Failures travel back as text in SnapshotSaved::error, which snapshotNotice
 * passes on.
 */
#include "display/Snapshot.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "CairoRenderer.h"

SnapshotLayout snapshotLayout(ImageSize frame, ImageSize companion) {
  const float gap = companion.width > 0.0f ? kImageGap : 0.0f;
  // Adds back exactly what viewRect and fitScale take off, so the fit comes out at 1. Frame
  // 1920x1080 with companion 640x480: window 2620x1460, view 2580x1080, and (2580 - 20) / 2560 =
  // 1.
  const float width = kViewOriginX + frame.width + gap + companion.width + kViewRightMargin;
  const float height = kViewOriginY + std::max(frame.height, companion.height) + kViewBottomBand;
  SnapshotLayout layout{ViewTransform(width, height, frame, companion), ofRectangle()};
  layout.area = layout.transform.frameRect();
  return layout;
}

ofFigureCanvas drawSnapshot(const SnapshotLayout& layout, const ViewDrawing& drawView) {
  ofFigureCanvas canvas(static_cast<int>(std::lround(layout.area.width)),
                        static_cast<int>(std::lround(layout.area.height)), ofFigureFormat::png);
  if (!canvas.ok()) return canvas;
  CairoRenderer renderer(canvas, ofPoint(layout.area.x, layout.area.y));
  renderer.clear(ofColor::fromBytes(0, 0, 0));
  drawView(renderer, layout.transform);
  return canvas;
}

std::string snapshotPath(const std::string& dataFolder, std::int64_t frame) {
  // Holds any 64-bit number: 6 + 20 + 4 characters and the terminator make 31.
  char name[48];
  std::snprintf(name, sizeof name, "frame_%07lld.png", static_cast<long long>(frame));
  return dataFolder + "snapshots/" + name;
}

SnapshotSaved saveSnapshot(ofFigureCanvas& canvas, const std::string& dataFolder, std::int64_t frame) {
  SnapshotSaved saved;
  saved.path = snapshotPath(dataFolder, frame);
  const std::string folder = dataFolder + "snapshots";
  std::error_code error;
  // The error_code form reports failure instead of throwing; a folder that already exists is no
  // error.
  std::filesystem::create_directories(folder, error);
  if (error) {
    saved.error = "cannot save " + saved.path + ": cannot create the folder " + folder + ": " + error.message();
    return saved;
  }
  saved.error = canvas.save(saved.path);
  return saved;
}

SnapshotSaved saveViewSnapshot(ImageSize frame, ImageSize companion, const ViewDrawing& drawView,
                               const std::string& dataFolder, std::int64_t frameNumber) {
  ofFigureCanvas canvas = drawSnapshot(snapshotLayout(frame, companion), drawView);
  return saveSnapshot(canvas, dataFolder, frameNumber);
}

std::string snapshotNotice(const SnapshotSaved& saved) {
  return saved.error.empty() ? "Snapshot saved: " + saved.path : saved.error;
}
