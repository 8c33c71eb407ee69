/*
 * Reduces counted crossings to one flow per object id, then counts those flows over frame ranges.
 * FlowIndex files the frame of each accepted flow under its category, origin and destination, so
 * countBetween needs only two binary searches. flowMatrix and writeFlowRows both get their numbers
 * from countBetween, so a figure and a report over the same frames agree.
 */
#include "analysis/Flows.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Also guards the arrays: category - 1 indexes two-element storage, so the code relies on kCar and
// kBike being 1 and 2.
bool isCountedCategory(std::int32_t category) { return category == kCar || category == kBike; }

// Needs ascending frames. For {5, 8, 8, 12} and 8..12, the searches stop at positions 1 and 4,
// giving 3. The bounds stay 64-bit, so one beyond the 32-bit range is not cut.
int countIn(const std::vector<std::int32_t>& frames, std::int64_t first, std::int64_t last) {
  if (last < first) return 0;
  const auto begin =
      std::lower_bound(frames.begin(), frames.end(), first, [](std::int32_t f, std::int64_t v) { return f < v; });
  const auto end = std::upper_bound(begin, frames.end(), last, [](std::int64_t v, std::int32_t f) { return v < f; });
  return static_cast<int>(end - begin);
}

}  // namespace

std::vector<Flow> computeFlows(const std::vector<Crossing>& crossings) {
  std::vector<Flow> flows;
  std::unordered_map<std::int32_t, std::size_t> flowOf;  // object id -> index in flows
  for (const Crossing& c : crossings) {
    if (!c.counted || !isCountedCategory(c.category)) continue;
    // The size taken here is the index the new flow gets from push_back below. An index stays
    // valid when the vector reallocates, where a pointer would not.
    const auto [at, added] = flowOf.try_emplace(c.objectId, flows.size());
    if (added) {
      flows.push_back({c.objectId, c.category, c.slot, kNoDestination, c.frame});
      continue;
    }
    Flow& flow = flows[at->second];
    // Slots 3, 0, 3 keep destination 0 and its frame, while 3, 0, 5 end with destination 5 and the
    // frame of that last crossing.
    if (c.slot == flow.origin) continue;
    flow.destination = c.slot;
    flow.frame = c.frame;
  }
  // Later crossings move a flow's frame forward, so insertion order need not be frame order. The
  // indexes in flowOf are stale after this sort.
  std::stable_sort(flows.begin(), flows.end(), [](const Flow& a, const Flow& b) { return a.frame < b.frame; });
  return flows;
}

FlowIndex::FlowIndex(const std::vector<Flow>& flows, const std::vector<Drawing>& slots) : slotCount_(slots.size()) {
  for (std::size_t s = 0; s < slots.size(); ++s)
    if (slotKind(slots[s]) != SlotKind::kNone) countingSlots_.push_back(static_cast<std::int32_t>(s));
  for (auto& byCell : frames_) byCell.resize(slotCount_ * (slotCount_ + 1));
  for (const Flow& flow : flows) {
    const std::optional<std::size_t> cell = cellOf(flow.origin, flow.destination);
    if (cell && isCountedCategory(flow.category)) frames_[flow.category - 1][*cell].push_back(flow.frame);
  }
  // Already ascending when the flows come in frame order.
  for (auto& byCell : frames_)
    for (std::vector<std::int32_t>& frames : byCell)
      if (!std::is_sorted(frames.begin(), frames.end())) std::sort(frames.begin(), frames.end());
}

std::optional<std::size_t> FlowIndex::cellOf(int origin, int destination) const {
  const auto n = static_cast<std::int64_t>(slotCount_);
  if (origin < 0 || origin >= n || destination < kNoDestination || destination >= n || destination == origin)
    return std::nullopt;
  // With 4 slots, origin 2 starts at 2 * 5 = 10: destination 1 is cell 11, no destination is cell
  // 14.
  const std::int64_t column = destination == kNoDestination ? n : destination;
  return static_cast<std::size_t>(origin * (n + 1) + column);
}

int FlowIndex::countBetween(int origin, int destination, std::int32_t category, std::int64_t first,
                            std::int64_t last) const {
  const std::optional<std::size_t> cell = cellOf(origin, destination);
  if (!cell || !isCountedCategory(category)) return 0;
  return countIn(frames_[category - 1][*cell], first, last);
}

int FlowMatrix::at(std::int32_t category, int origin, int destination) const {
  if (!isCountedCategory(category)) return 0;
  const auto o = std::find(slots.begin(), slots.end(), origin);
  const auto d = destination == kNoDestination ? slots.end() : std::find(slots.begin(), slots.end(), destination);
  if (o == slots.end() || (destination != kNoDestination && d == slots.end())) return 0;
  const std::size_t n = slots.size();
  // For kNoDestination d is slots.end(), so column becomes n, the extra last column.
  const auto row = static_cast<std::size_t>(o - slots.begin()), column = static_cast<std::size_t>(d - slots.begin());
  return counts[((static_cast<std::size_t>(category) - 1) * n + row) * (n + 1) + column];
}

FlowMatrix flowMatrix(const FlowIndex& index, std::int64_t firstFrame, std::int64_t lastFrame) {
  FlowMatrix matrix;
  matrix.slots = index.countingSlots();
  const std::size_t n = matrix.slots.size();
  matrix.counts.assign(2 * n * (n + 1), 0);
  // The index formula must match the one in FlowMatrix::at. Cells with o == d stay 0, because
  // cellOf rejects equal slots.
  for (const std::int32_t category : {kCar, kBike})
    for (std::size_t o = 0; o < n; ++o)
      for (std::size_t d = 0; d <= n; ++d)
        matrix.counts[((static_cast<std::size_t>(category) - 1) * n + o) * (n + 1) + d] =
            index.countBetween(matrix.slots[o], d == n ? kNoDestination : matrix.slots[d], category, firstFrame,
                               lastFrame);
  return matrix;
}

// clockTimes has to agree with bins.hasClock() in writeFlowRows, or header and rows differ in
// columns.
void writeFlowsHeader(std::ostream& out, bool clockTimes) {
  out << "sequence,origin_slot,origin_key,origin_name,destination_slot,destination_key,destination_name,category,"
         "bin_start,bin_end,count"
      << (clockTimes ? kClockColumnNames : "") << '\n';
}

void writeFlowRows(std::ostream& out, const std::string& sequence, const FlowIndex& index, const CountBins& bins,
                   const SlotNames& names) {
  const std::string name = csvField(sequence);
  auto slotColumns = [&](int slot) {
    if (slot == kNoDestination) return std::string("-,,");
    return std::to_string(slot) + ',' + slotKeyText(slot) + ',' + csvField(slotName(names, slot));
  };
  // A copy, so that "-" joins the destinations without becoming an origin. Three counting slots
  // give 3 * 3 * 2 = 18 rows per bin.
  std::vector<std::int32_t> destinations = index.countingSlots();
  destinations.push_back(kNoDestination);
  for (const std::int32_t origin : index.countingSlots()) {
    const std::string originColumns = slotColumns(origin);
    for (const std::int32_t destination : destinations) {
      if (destination == origin) continue;
      const std::string pairColumns = originColumns + ',' + slotColumns(destination);
      for (const std::int32_t category : {kCar, kBike})
        for (std::int64_t k = 0; k < bins.size(); ++k) {
          const CountBin bin = bins[k];
          out << name << ',' << pairColumns << ',' << countedCategoryName(category) << ',' << bin.firstFrame << ','
              << bin.lastFrame << ','
              << index.countBetween(origin, destination, category, bin.firstFrame, bin.lastFrame);
          if (bins.hasClock()) out << clockColumns(bin);
          out << '\n';
        }
    }
  }
}
