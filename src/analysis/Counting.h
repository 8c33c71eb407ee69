#pragma once
// Counting road users through the drawing slots: the crossings of lines and
// zones by car and bike trajectories, which of them count, the counts up to a
// frame for the screen, and the rows of the counts and crossings reports.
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
//           from outside to inside is an `in` crossing, the reverse an `out`.
//           Only the ends of a step matter, so a step that jumps over a thin
//           zone crosses nothing.
//
// Half-open rule, so that a path that stops on a boundary and goes on crosses
// once: a point exactly on a line is on its right side; a point exactly on a
// zone's boundary is inside on the edges that face -x or -y (left and top on
// screen) and outside on those that face +x or +y (the crossing-number rule).
// Side tests are done in double precision. Zero-length steps never cross;
// steps across a tracker gap cross like any other. A crossing belongs to the
// frame of the step's second entry.
//
// What counts: one count per track per slot. Every crossing is kept for the
// audit, and the one that makes the count is marked `counted`:
//   line  the crossings are summed over the track's life, forward +1 and
//         backward -1. A net of +1 is one forward count, -1 one backward, 0
//         none (a jitter on the line that comes back is not a crossing). It
//         is the last crossing in the net direction that counts. A net beyond
//         +-1 (a track looping through the line) still counts once, in the net
//         direction; `net` on its crossings shows it.
//   zone  one `in` at the first entry (a track that starts inside has not
//         entered) and one `out` at the last exit.
//
// The point of a detection that is counted is the anchor: the box centre (the
// trajectory's `centers`) or the middle of the box's lower edge, the point on
// the road.
//
// A slot is named by its index 0..10 everywhere here and in the reports, the
// index gt.xml stores as shapeNum; on screen it shows its key (1 2 q w e 3 4 5
// 6 r t), and the reports write both, with the name the user gave it.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/CountBins.h"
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
  bool counted = false;  // the crossing that makes the track's count at this slot
  // Lines: the track's forward minus backward crossings of this slot, the
  // same on each of them. 0 for zones.
  std::int32_t net = 0;
};

// Which point of a detection is counted.
enum class CountingAnchor : std::uint8_t {
  kCentre,        // the box centre: the trajectory's `centers`
  kBottomCentre,  // the middle of the box's lower edge (larger y on screen)
};

const char* countingAnchorName(CountingAnchor anchor);  // "centre", "bottom-centre"
// The anchor a name stands for; none for any other text.
std::optional<CountingAnchor> countingAnchorNamed(std::string_view name);

// The anchor point of each entry of `trajectory`. For kCentre, its `centers`.
// For kBottomCentre, the bottom centre of each of its `boxes`; an all-zero box
// after the first entry stands for a frame without a real box and repeats the
// last point, as the centres do.
std::vector<ofPoint> anchorPath(const Trajectory& trajectory, CountingAnchor anchor);

struct CountingOptions {
  CountingAnchor anchor = CountingAnchor::kCentre;
};

SlotKind slotKind(const Drawing& slot);

// The geometry, exposed for the tests and the fuzzer. Coordinates are frame
// pixels. True when `p` is on the right side of the line through a -> b
// (on screen, y down), or on the line.
bool isRightOfLine(double ax, double ay, double bx, double by, double px, double py);
// Inside the closed polygon (xs[i], ys[i]), even-odd, half-open as above.
bool isInsidePolygon(const std::vector<double>& xs, const std::vector<double>& ys, double px, double py);

// Every crossing of every car and bike trajectory through every slot, marked
// `counted` and `net` by the rule above, ordered by frame, then trajectory
// order, then slot. `categories[i]` is the category counted for
// trajectories[i] (the corrected one where the user corrected it); noise,
// unclassified and any other value count nothing. Trajectories beyond the end
// of `categories` use their own `category`, so the second form, with no list,
// counts the categories of the classification.
// A trajectory's path is its anchor path (see anchorPath), with the frame of
// each entry from `frames` (only the entries present in both are used).
std::vector<Crossing> computeCrossings(const std::vector<Trajectory>& trajectories,
                                       const std::vector<std::int32_t>& categories,
                                       const std::vector<Drawing>& slots, const CountingOptions& options = {});
std::vector<Crossing> computeCrossings(const std::vector<Trajectory>& trajectories,
                                       const std::vector<Drawing>& slots);

// The counted crossings sorted per slot, category and direction, for counts
// up to a frame by binary search. Build it once after computeCrossings; cheap
// to query every drawn frame. Crossings not marked `counted` are left out.
class CrossingIndex {
 public:
  CrossingIndex() = default;
  CrossingIndex(const std::vector<Crossing>& crossings, const std::vector<Drawing>& slots);

  std::size_t slotCount() const { return kinds_.size(); }
  SlotKind kind(int slot) const;
  // Counts of `slot` by `category` (kCar or kBike) in `direction` at frames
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

// The text shown beside a counting slot: its key, its name and a colon when
// it has one, then per direction the classes counted up to `frame`, a class
// with nothing left out and a direction with nothing as 0. Plain ASCII:
//   line  "1 -> car 12 bike 3 | <- car 2"     (-> forward, <- backward)
//   zone  "q in car 4 bike 1 | out car 3"
//   none yet  "1 -> 0 | <- 0"
//   named "1 west approach: -> car 12 | <- 0"
// Empty for a slot that counts nothing.
std::string slotCountText(const CrossingIndex& index, int slot, std::int64_t frame, const std::string& name = "");

// The INSPECTOR's counting line for the track of `objectId`: the anchor in
// use, then each count it makes (its key and direction, and the frame), in
// frame order, e.g.
//   "counts (anchor centre): 1 -> at 412, q in at 388, q out at 430"
//   "counts (anchor bottom-centre): none"
// After kTrackCountsShown counts the rest are summed up ("... 3 more").
constexpr int kTrackCountsShown = 6;
std::string trackCountingText(const std::vector<Crossing>& crossings, std::int32_t objectId, CountingAnchor anchor);

// Words used in the reports.
const char* slotKindName(SlotKind kind);                // "line", "zone", "none"
const char* crossingDirectionName(CrossingDirection d);  // "forward", "backward", "in", "out"
const char* countedCategoryName(std::int32_t category);  // "car", "bike", "" otherwise

// The names the user gave the slots, by index; "" (or no entry) for a slot
// without a name.
using SlotNames = std::vector<std::string>;
// `slot`'s name, "" when it has none.
const std::string& slotName(const SlotNames& names, int slot);
// `slot`'s drawing key as text ("1", "q", ...), "" outside 0..10.
std::string slotKeyText(int slot);

// The counts report: one row per slot with 2 or more vertices x car, bike x
// its two directions x bin, in that order, zero counts included. `sequence`
// is written as given, quoted when it holds a comma, quote or line break, and
// so are the names. Header and rows end with '\n'. The header names the time
// columns when `clockTimes`:
//   sequence,slot,slot_key,slot_name,kind,category,direction,bin_start,bin_end,count
//   ... ,count,time_start,time_end,partial     (clock bins)
// bin_start and bin_end are the bin's first and last frame, both included;
// time_start and time_end the clock bin's times, partial 1 for a bin cut by
// the end of the range.
void writeCountsHeader(std::ostream& out, bool clockTimes = false);
void writeCountRows(std::ostream& out, const std::string& sequence, const CrossingIndex& index,
                    const CountBins& bins, const SlotNames& names = {});
// Frame bins: `binFrames` frames from `firstFrame`, the last one clipped at
// `lastFrame`; `binFrames` <= 0 gives one bin firstFrame..lastFrame. No rows
// when lastFrame < firstFrame.
void writeCountRows(std::ostream& out, const std::string& sequence, const CrossingIndex& index,
                    std::int32_t firstFrame, std::int32_t lastFrame, std::int64_t binFrames = 0);

// The crossings report, for the audit: one row per crossing in the order given
// (frame order from computeCrossings). counted is 1 for the crossing that
// makes a count, else 0 (so counted sums to the counts); net is the track's
// net crossings of a line, for a zone empty.
//   sequence,object_id,category,slot,slot_key,slot_name,frame,direction,counted,net
void writeCrossingsHeader(std::ostream& out);
void writeCrossingRows(std::ostream& out, const std::string& sequence, const std::vector<Crossing>& crossings,
                       const SlotNames& names = {});

// `field` as one CSV field: as it is, or in double quotes with quotes doubled.
std::string csvField(const std::string& field);
