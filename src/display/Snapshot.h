#pragma once
// The view saved as a picture at the frame's own resolution, whatever the
// window's size or zoom: the window's own drawing code runs once more, through
// a renderer that draws into a frame-sized image (CairoRenderer), with a
// layout that puts the frame at scale 1. So the picture shows exactly what the
// window draws over the frame (the companion too while it is laid over the
// frame), and nothing beside it (panels, status row, the companion drawn
// beside the frame).

#include <cstdint>
#include <functional>
#include <string>

#include "display/ViewTransform.h"
#include "ofFigureCanvas.h"
#include "ofRenderer.h"

// The window layout a snapshot is drawn with: a window just large enough for
// both images at scale 1, neither zoomed nor panned, so the frame sits at its
// own size at the view's corner and the status row lies below it. `area` is
// the frame's rectangle in window pixels: what the snapshot keeps.
struct SnapshotLayout {
  ViewTransform transform;
  ofRectangle area;
};
SnapshotLayout snapshotLayout(ImageSize frame, ImageSize companion);

// What the window draws over its view, given a renderer and the layout to
// place things by (the same function the window's draw calls with its own).
using ViewDrawing = std::function<void(ofRenderer&, const ViewTransform&)>;

// A PNG canvas of the frame's size holding the view as `drawView` draws it
// with the snapshot layout. Not ok() for a frame of no size.
ofFigureCanvas drawSnapshot(const SnapshotLayout& layout, const ViewDrawing& drawView);

// "<dataFolder>snapshots/frame_0001234.png": the frame number in at least
// seven digits. `dataFolder` ends with '/' (or is "").
std::string snapshotPath(const std::string& dataFolder, std::int64_t frame);

struct SnapshotSaved {
  std::string path;   // the file written (or that could not be)
  std::string error;  // "" when saved; else one line naming the path
};

// Writes the canvas to snapshotPath(dataFolder, frame), creating the
// snapshots folder when needed, by temp + rename.
SnapshotSaved saveSnapshot(ofFigureCanvas& canvas, const std::string& dataFolder, std::int64_t frame);

// The whole of it: the view drawn by `drawView` at the frame's size (with the
// layout of snapshotLayout(frame, companion)) and saved as saveSnapshot does.
SnapshotSaved saveViewSnapshot(ImageSize frame, ImageSize companion, const ViewDrawing& drawView,
                               const std::string& dataFolder, std::int64_t frameNumber);

// The notice for the status row: "Snapshot saved: data/snapshots/frame_0001234.png".
std::string snapshotNotice(const SnapshotSaved& saved);
