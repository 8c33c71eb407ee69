#pragma once
// Counting road users through the drawing slots: every crossing of a line or
// a zone by a car or bike trajectory, the counts up to a frame for the screen,
// and the rows of the counts and crossings reports.
//
// What a slot is, by its number of vertices (window pixels at scale 1; the
// frame point of a vertex is (x - 20, y - 10), the pixels of the detection list):
//   0 or 1  nothing is counted.
//   2       a line from vertex 0 to vertex 1. A step of a path crosses it when
//           its ends lie on opposite sides of the line through the vertices
//           and the vertices lie on opposite sides of the step's own line.
//           `forward` goes from the left side of vertex 0 -> vertex 1, as seen
//           on screen (y down), to its right side; `backward` the other way.
//   3+      a zone: the closed polygon of the vertices, even-odd rule. A step
//           from outside to inside counts `in`, the reverse `out`; a path that
//           starts inside counts nothing for its first entry. Only the ends of
//           a step matter, so a step that jumps over a thin zone counts nothing.
//
// Half-open rule, so that a path that stops on a boundary and goes on counts
// once: a point exactly on a line is on its right side; a point exactly on a
// zone's boundary is inside on the edges that face -x or -y (left and top on
// screen) and outside on those that face +x or +y (the crossing-number rule).
// Side tests are done in double precision. Zero-length steps never count;
// steps across a tracker gap count like any other. A crossing belongs to the
// frame of the step's second entry.
//
// A slot is named by its index 0..10 everywhere here and in the reports, the
// index gt.xml stores as shapeNum; on screen it shows its key (1 2 q w e 3 4 5
// 6 r t).

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Trajectory.h"
#include "drawings/Drawing.h"

enum class SlotKind : std::uint8_t { kNone, kLine, kZone };

// Line directions, then zone directions. The first of each pair has an even value.
enum class CrossingDirection : std::uint8_t { kForward = 0, kBackward = 1, kIn = 2, kOut = 3 };

struct Crossing {
  std::int32_t objectId = 0;
  std::int32_t category = kCar;  // kCar or kBike
  std::int32_t slot = 0;         // index in the slot list
  std::int32_t frame = 0;        // frame of the step's second entry
  CrossingDirection direction = CrossingDirection::kForward;
};

SlotKind slotKind(const Drawing& slot);

// The geometry, exposed for the tests and the fuzzer. Coordinates are frame
// pixels. True when `p` is on the right side of the line through a -> b
// (on screen, y down), or on the line.
bool isRightOfLine(double ax, double ay, double bx, double by, double px, double py);
// Inside the closed polygon (xs[i], ys[i]), even-odd, half-open as above.
bool isInsidePolygon(const std::vector<double>& xs, const std::vector<double>& ys, double px, double py);

// Every crossing of every car and bike trajectory through every slot, ordered
// by frame, then trajectory order, then slot. `categories[i]` is the category
// counted for trajectories[i] (the corrected one where the user corrected it);
// noise, unclassified and any other value count nothing. Trajectories beyond
// the end of `categories` use their own `category`, so the second form, with
// no list, counts the categories of the classification.
// A trajectory's path is its `centers`, with the frame of each entry from
// `frames` (only the entries present in both are used).
std::vector<Crossing> computeCrossings(const std::vector<Trajectory>& trajectories,
                                       const std::vector<std::int32_t>& categories,
                                       const std::vector<Drawing>& slots);
std::vector<Crossing> computeCrossings(const std::vector<Trajectory>& trajectories,
                                       const std::vector<Drawing>& slots);

// The crossings sorted per slot, category and direction, for counts up to a
// frame by binary search. Build it once after computeCrossings; cheap to query
// every drawn frame.
class CrossingIndex {
 public:
  CrossingIndex() = default;
  CrossingIndex(const std::vector<Crossing>& crossings, const std::vector<Drawing>& slots);

  std::size_t slotCount() const { return kinds_.size(); }
  SlotKind kind(int slot) const;
  // Crossings of `slot` by `category` (kCar or kBike) in `direction` at frames
  // <= `frame`. 0 for anything out of range or a direction of the other kind.
  int countUpTo(int slot, std::int32_t category, CrossingDirection direction, std::int64_t frame) const;
  // The same in frames first..last, both included.
  int countBetween(int slot, std::int32_t category, CrossingDirection direction, std::int64_t first,
                   std::int64_t last) const;

 private:
  // frames_[slot][category - 1][direction & 1], ascending.
  std::vector<std::vector<std::int32_t>> frames_[2][2];
  std::vector<SlotKind> kinds_;
};

// The two directions of a kind: forward/backward for a line, in/out for a zone.
CrossingDirection firstDirection(SlotKind kind);
CrossingDirection secondDirection(SlotKind kind);

// The text shown beside a counting slot: its key, then per direction the
// classes that crossed up to `frame`, a class with nothing left out and a
// direction with nothing as 0. Plain ASCII:
//   line  "1 -> car 12 bike 3 | <- car 2"     (-> forward, <- backward)
//   zone  "q in car 4 bike 1 | out car 3"
//   none yet  "1 -> 0 | <- 0"
// Empty for a slot that counts nothing.
std::string slotCountText(const CrossingIndex& index, int slot, std::int64_t frame);

// Words used in the reports.
const char* slotKindName(SlotKind kind);                // "line", "zone", "none"
const char* crossingDirectionName(CrossingDirection d);  // "forward", "backward", "in", "out"
const char* countedCategoryName(std::int32_t category);  // "car", "bike", "" otherwise

// The counts report: one row per slot with 2 or more vertices x car, bike x
// its two directions x bin, in that order, zero counts included. Bins hold
// `binFrames` frames from `firstFrame`, the last one clipped at `lastFrame`;
// bin_start and bin_end are the bin's first and last frame, both included.
// `binFrames` <= 0 gives one bin firstFrame..lastFrame. No rows when lastFrame
// < firstFrame. `sequence` is written as given, quoted when it holds a comma,
// quote or line break. Header and rows end with '\n'.
void writeCountsHeader(std::ostream& out);  // sequence,slot,kind,category,direction,bin_start,bin_end,count
void writeCountRows(std::ostream& out, const std::string& sequence, const CrossingIndex& index,
                    std::int32_t firstFrame, std::int32_t lastFrame, std::int64_t binFrames = 0);

// The crossings report: one row per crossing in the order given (frame order
// from computeCrossings).
void writeCrossingsHeader(std::ostream& out);  // sequence,object_id,category,slot,frame,direction
void writeCrossingRows(std::ostream& out, const std::string& sequence, const std::vector<Crossing>& crossings);

// `field` as one CSV field: as it is, or in double quotes with quotes doubled.
std::string csvField(const std::string& field);
