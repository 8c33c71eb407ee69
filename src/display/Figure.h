#pragma once
// Figures of one run for papers and reports, drawn through ofFigureCanvas:
//   map      the background, every car and bike trajectory as a thin
//            translucent line coloured by category, the counting slots with
//            their key, direction marks and counts, a legend and a caption;
//   counts   counts per bin as stacked bars (car, bike) per slot, the two
//            directions side by side;
//   flows    the origin-destination matrix as an annotated heat map, car and
//            bike side by side;
//   density  where the anchors were: per-pixel counts, blurred, on a log
//            colour scale over the background.
// Each figure is a plain function from the input record to drawing calls.
// The record holds the numbers as the report computed them (the figures
// count nothing themselves), so a figure always shows the report's numbers.
// Every number a figure shows is also text in its file (SVG: the text layer
// and <desc>; PDF: text), so tests and readers can take the numbers back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Counting.h"
#include "analysis/Flows.h"
#include "analysis/Trajectory.h"
#include "ofFigureCanvas.h"
#include "ofImage.h"
#include "ofTypes.h"

enum class FigureKind { map, counts, flows, density };

// "map", "counts", "flows", "density"; nothing for any other word.
std::optional<FigureKind> figureKindNamed(const std::string& name);
const char* figureKindName(FigureKind kind);

// Counts of one slot (or one bin of it): counts[category][direction] with
// category 0 car, 1 bike and direction 0 the slot's first (forward, in), 1 its
// second (backward, out).
using FigureCounts = std::array<std::array<std::int64_t, 2>, 2>;
constexpr int kFigureCar = 0;
constexpr int kFigureBike = 1;

enum class FigureSlotKind { line, zone };

struct FigureSlot {
  int index = 0;                   // 0..10, the report's slot number
  std::string key;                 // the key that draws it in the window
  std::string name;                // "" when the slot has no name
  FigureSlotKind kind = FigureSlotKind::line;
  std::vector<ofPoint> vertices;   // frame pixels; a line's forward side is right of vertex 0 -> 1 (y down)
  FigureCounts total{};            // over the whole run
  std::vector<FigureCounts> bins;  // per entry of FigureInput::bins, for the counts figure
};

struct FigureBin {
  std::int64_t firstFrame = 0, lastFrame = 0;  // both included
  std::string timeStart, timeEnd;              // ISO 8601 with clock bins, "" with frame bins
  bool partial = false;                        // cut by the end of the sequence
};

struct FigureFlows {
  std::vector<int> origins;       // slot indices: the rows
  // slot indices, or kNoDestination (a track counted at one slot only,
  // destination "-"): the columns
  std::vector<int> destinations;
  // origins.size() x destinations.size() cells, row by row, each {car, bike}.
  std::vector<std::array<std::int64_t, 2>> counts;
};

// The trajectories, without copying their lists.
struct FigureTracks {
  const std::vector<Trajectory>* trajectories = nullptr;  // not owned; null: none
  // The counted category of each trajectory (corrections applied); a
  // trajectory past the end of the list uses its own category.
  std::vector<std::int32_t> categories;
  // Which point of a detection stands for the road user: the counting's
  // anchor (see anchorPath), so traces run through the points that were counted.
  CountingAnchor anchor = CountingAnchor::kCentre;
};

struct FigureInput {
  std::string sequence;  // named in the caption
  std::int32_t firstFrame = 0, lastFrame = 0;
  int frameWidth = 0, frameHeight = 0;    // frame pixels; the map's default size
  const ofPixels* background = nullptr;   // RGB, drawn over the frame's area; null: plain grey
  FigureTracks tracks;
  bool withNoise = false;                 // map and density: noise trajectories too
  std::vector<FigureSlot> slots;          // the counting slots (2 or more vertices), in slot order
  std::vector<FigureBin> bins;            // the counts figure's bins
  int binMinutes = 0;                     // clock bins: their length; 0 with frame bins
  FigureFlows flows;
};

// Charts are this size unless asked otherwise; map and density take the frame's.
constexpr int kChartWidth = 1600;
constexpr int kChartHeight = 1000;

struct FigureSize {
  int width = 0, height = 0;
};

// The size of a figure: `width` / `height` when given (> 0); a side not given
// follows the other by the default's aspect ratio; neither given: the
// default (the frame's size for map and density, kChartWidth x kChartHeight
// for charts; a frame of unknown size counts as a chart).
FigureSize figureSize(FigureKind kind, int frameWidth, int frameHeight, int width = 0, int height = 0);

// What a figure command asks for.
struct FigureRequest {
  FigureKind kind = FigureKind::map;
  std::string outPath;   // its extension picks PNG, SVG or PDF
  int width = 0, height = 0;  // 0: not given
};

// A usage error in the request (unknown extension, a size out of range), one
// line naming what is wrong, e.g. "--out figure.jpg: the extension must be
// .png, .svg or .pdf"; nothing when the request can be drawn. Checked before
// any work, so a command can exit 2 at once.
std::optional<std::string> figureRequestError(const FigureRequest& request);

// Draws the figure on `canvas`, whatever its size, and sets its title and
// description. A run with nothing to show gets the note "no counted tracks".
void drawFigure(ofFigureCanvas& canvas, FigureKind kind, const FigureInput& input);
void drawMapFigure(ofFigureCanvas& canvas, const FigureInput& input);
void drawCountsFigure(ofFigureCanvas& canvas, const FigureInput& input);
void drawFlowsFigure(ofFigureCanvas& canvas, const FigureInput& input);
void drawDensityFigure(ofFigureCanvas& canvas, const FigureInput& input);

// The note of a figure without anything counted.
constexpr const char* kNoCountedTracks = "no counted tracks";

enum class FigureStatus { written, usageError, writeFailed };

struct FigureResult {
  FigureStatus status = FigureStatus::written;
  std::string message;  // "" when written; else one line (see figureRequestError, ofFigureCanvas::save)
  // Exit status of a command: 0 written, 2 usage error, 1 write failed.
  int exitStatus() const {
    return status == FigureStatus::written ? 0 : status == FigureStatus::usageError ? 2 : 1;
  }
};

// Checks the request, draws the figure at its size and writes it by temp +
// rename: nothing partial is left at `outPath` when the write fails.
FigureResult writeFigure(const FigureRequest& request, const FigureInput& input);

// The counted category of trajectory `i`: categories[i] when given, else its own.
std::int32_t figureCategory(const FigureTracks& tracks, std::size_t i);

// Anchors per pixel of a width x height grid that covers the frame (frame
// pixel (x, y) falls into cell (x * width / frameWidth, y * height /
// frameHeight)), counted over every entry of the car and bike trajectories
// (noise too when `withNoise`), then blurred by a Gaussian of `sigma` cells
// (three box passes; 0: no blur). Anchors outside the frame are left out.
std::vector<float> anchorDensity(const FigureTracks& tracks, bool withNoise, int frameWidth, int frameHeight,
                                 int width, int height, float sigma);
