/*
 * Copies a review's results into one plain record for drawing. The frame range is set first
 * because the slot totals and the flow matrix are counted over it, and the bins are filled before
 * the slots because each slot counts once per bin. Slot counts come from the crossing index and
 * flows from the flow index, both by query, so nothing is recounted from the trajectories here.
 */
#include "display/ReviewFigure.h"

namespace {

// The counts of one slot in frames first..last, as the figures hold them.
FigureCounts slotCounts(const CrossingIndex& index, int slot, SlotKind kind, std::int64_t first, std::int64_t last) {
  FigureCounts counts{};
  // What the two directions mean depends on the slot's kind; the second array index follows this
  // order.
  const CrossingDirection directions[2] = {firstDirection(kind), secondDirection(kind)};
  for (const int c : {kFigureCar, kFigureBike})
    for (int d = 0; d < 2; ++d)
      counts[static_cast<std::size_t>(c)][static_cast<std::size_t>(d)] =
          index.countBetween(slot, c == kFigureCar ? kCar : kBike, directions[d], first, last);
  return counts;
}

}  // namespace

FigureInput figureInputOf(const RunReview& review, const std::string& sequence, const CountBins& bins,
                          const FlowIndex& flows) {
  FigureInput input;
  input.sequence = sequence;
  input.firstFrame = review.firstFrame();
  input.lastFrame = review.lastFrame();
  input.tracks.trajectories = &review.trajectories();
  input.tracks.categories = review.categories();
  input.tracks.anchor = review.countingOptions().anchor;

  for (std::int64_t k = 0; k < bins.size(); ++k) {
    const CountBin bin = bins[k];
    FigureBin figureBin;
    figureBin.firstFrame = bin.firstFrame;
    figureBin.lastFrame = bin.lastFrame;
    figureBin.partial = bin.partial;
    // Without a clock the bins are known by frame numbers alone and their time texts keep their
    // defaults.
    if (bins.hasClock()) {
      figureBin.timeStart = formatLocalDateTime(bin.timeStart);
      figureBin.timeEnd = formatLocalDateTime(bin.timeEnd);
    }
    input.bins.push_back(std::move(figureBin));
  }

  const CrossingIndex& index = review.counts();
  const std::vector<Drawing>& slots = review.slots();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const SlotKind kind = slotKind(slots[i]);
    // Empty slots are skipped but the index is kept: with slots 0 and 3 drawn, the record holds
    // two entries whose index values are 0 and 3.
    if (kind == SlotKind::kNone) continue;
    const int slot = static_cast<int>(i);
    FigureSlot figureSlot;
    figureSlot.index = slot;
    figureSlot.key = slotKeyText(slot);
    figureSlot.name = slotName(review.slotNames(), slot);
    figureSlot.kind = kind == SlotKind::kLine ? FigureSlotKind::line : FigureSlotKind::zone;
    // Slots are stored in window pixels at scale 1: the frame lies at the view's origin.
    for (const ofPoint& v : slots[i].getVertices())
      figureSlot.vertices.emplace_back(v.x - kViewOriginX, v.y - kViewOriginY);
    figureSlot.total = slotCounts(index, slot, kind, input.firstFrame, input.lastFrame);
    for (const FigureBin& bin : input.bins)
      figureSlot.bins.push_back(slotCounts(index, slot, kind, bin.firstFrame, bin.lastFrame));
    input.slots.push_back(std::move(figureSlot));
  }

  const FlowMatrix matrix = flowMatrix(flows, input.firstFrame, input.lastFrame);
  input.flows.origins.assign(matrix.slots.begin(), matrix.slots.end());
  input.flows.destinations = input.flows.origins;
  input.flows.destinations.push_back(kNoDestination);
  // The counts form one flat list, origin by origin. With 2 slots there are 3 destinations and 6
  // entries, and the second origin's "no destination" is at 1 * 3 + 2 = 5. A reader must step by
  // the number of destinations, not origins.
  for (const int origin : input.flows.origins)
    for (const int destination : input.flows.destinations)
      input.flows.counts.push_back({matrix.at(kCar, origin, destination), matrix.at(kBike, origin, destination)});
  return input;
}
