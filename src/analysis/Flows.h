#pragma once
// Flows (turning movements): where each counted track came from and went to,
// by the slots it is counted at.
//
// A track's origin is the first slot it is counted at; its destination the
// last slot it is counted at other than the origin, or none ("-") when it is
// counted at its origin only. Counts at the same frame go in slot order. A
// track that enters zone 3, crosses line 0 and leaves zone 3 has origin 3 and
// destination 0: leaving the zone it started in is not a destination.
//
// A flow belongs to the frame of its destination count (the frame of its
// origin count when it has none): a movement is known once it is complete, so
// counts up to a frame never change for frames already past.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Counting.h"

constexpr std::int32_t kNoDestination = -1;

struct Flow {
  std::int32_t objectId = 0;
  std::int32_t category = kCar;
  std::int32_t origin = 0;                     // slot index
  std::int32_t destination = kNoDestination;  // slot index, or kNoDestination
  std::int32_t frame = 0;                      // the frame the flow belongs to
};

// One flow per track with a counted crossing (tracks are told apart by their
// object id), ordered by frame, then by the order of their first crossing.
// `crossings` in frame order, as computeCrossings gives them.
std::vector<Flow> computeFlows(const std::vector<Crossing>& crossings);

// The flows sorted per origin, destination and category, for counts in a
// range of frames by binary search.
class FlowIndex {
 public:
  FlowIndex() = default;
  FlowIndex(const std::vector<Flow>& flows, const std::vector<Drawing>& slots);

  // The slots that count (2 or more vertices), ascending.
  const std::vector<std::int32_t>& countingSlots() const { return countingSlots_; }
  // Flows of `category` (kCar or kBike) from `origin` to `destination` (a
  // slot or kNoDestination) at frames first..last, both included. 0 for
  // anything out of range.
  int countBetween(int origin, int destination, std::int32_t category, std::int64_t first, std::int64_t last) const;

 private:
  // Where the frames of one origin and destination are in frames_[category - 1].
  std::optional<std::size_t> cellOf(int origin, int destination) const;

  std::size_t slotCount_ = 0;
  std::vector<std::int32_t> countingSlots_;
  // frames_[category - 1][origin * (slotCount_ + 1) + destination column],
  // the last column for kNoDestination; ascending.
  std::vector<std::vector<std::int32_t>> frames_[2];
};

// Origin x destination counts per category over a range of frames, for a figure.
struct FlowMatrix {
  std::vector<std::int32_t> slots;  // rows and columns: the counting slots, ascending
  // counts[((category - 1) * n + o) * (n + 1) + d] for slots[o] -> slots[d],
  // d == n for no destination, with n = slots.size().
  std::vector<int> counts;

  // The count from slot `origin` to slot `destination` (or kNoDestination),
  // 0 for a slot that does not count or a category other than car and bike.
  int at(std::int32_t category, int origin, int destination) const;
};

FlowMatrix flowMatrix(const FlowIndex& index, std::int64_t firstFrame, std::int64_t lastFrame);

// The flows report: for every counting slot as origin, every other counting
// slot and then "-" as destination, car and bike, every bin, in that order,
// zeros included. The slots carry their keys and names as in the counts:
//   sequence,origin_slot,origin_key,origin_name,destination_slot,destination_key,
//   destination_name,category,bin_start,bin_end,count
//   ... ,count,time_start,time_end,partial     (clock bins)
// A flow without destination has destination_slot "-" and empty key and name.
void writeFlowsHeader(std::ostream& out, bool clockTimes = false);
void writeFlowRows(std::ostream& out, const std::string& sequence, const FlowIndex& index, const CountBins& bins,
                   const SlotNames& names = {});
