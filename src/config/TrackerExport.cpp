#include "config/TrackerExport.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/NumberText.h"

namespace {

// One entry to write: its trajectory and its place in the trajectory's lists.
struct EntryRef {
  std::uint32_t trajectory;
  std::uint32_t entry;
};

constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

std::int32_t frameOf(const Trajectory& t, std::uint32_t entry) {
  return entry < t.frames.size() ? t.frames[entry] : t.startFrame + static_cast<std::int32_t>(entry);
}

// The entries to write in the order of the rows: by frame, then id, then
// trajectory and entry. A counting sort by frame when the frames are dense
// (the usual case: linear), else a general sort.
std::vector<EntryRef> rowOrder(const std::vector<Trajectory>& trajectories, const std::vector<bool>& written) {
  // A trajectory's frames ascend: its first and last entries bound them.
  std::int64_t entries = 0;
  std::int32_t lowest = 0, highest = 0;
  bool any = false;
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    const Trajectory& t = trajectories[i];
    if (!written[i] || t.boxes.empty()) continue;
    const std::int32_t first = frameOf(t, 0);
    const std::int32_t last = frameOf(t, static_cast<std::uint32_t>(t.boxes.size() - 1));
    lowest = any ? std::min(lowest, first) : first;
    highest = any ? std::max(highest, last) : last;
    any = true;
    entries += static_cast<std::int64_t>(t.boxes.size());
  }
  std::vector<EntryRef> order(static_cast<std::size_t>(entries));
  if (!any) return order;

  auto byIdThenPlace = [&trajectories](const EntryRef& a, const EntryRef& b) {
    const std::int32_t ia = trajectories[a.trajectory].objectId, ib = trajectories[b.trajectory].objectId;
    if (ia != ib) return ia < ib;
    if (a.trajectory != b.trajectory) return a.trajectory < b.trajectory;
    return a.entry < b.entry;
  };
  const std::int64_t span = static_cast<std::int64_t>(highest) - lowest + 1;
  if (span > 4 * entries + 1024) {
    std::size_t n = 0;
    for (std::uint32_t i = 0; i < trajectories.size(); ++i)
      if (written[i])
        for (std::uint32_t k = 0; k < trajectories[i].boxes.size(); ++k) order[n++] = EntryRef{i, k};
    std::sort(order.begin(), order.end(), [&](const EntryRef& a, const EntryRef& b) {
      const std::int32_t fa = frameOf(trajectories[a.trajectory], a.entry);
      const std::int32_t fb = frameOf(trajectories[b.trajectory], b.entry);
      if (fa != fb) return fa < fb;
      return byIdThenPlace(a, b);
    });
    return order;
  }
  // A counting sort by frame that takes the trajectories in id order (then
  // list order) and their entries in order: stable, so each frame's entries
  // come out by id, trajectory and entry without a sort of their own.
  std::vector<std::uint32_t> byId;
  byId.reserve(trajectories.size());
  for (std::uint32_t i = 0; i < trajectories.size(); ++i)
    if (written[i]) byId.push_back(i);
  std::sort(byId.begin(), byId.end(), [&trajectories](std::uint32_t a, std::uint32_t b) {
    const std::int32_t ia = trajectories[a].objectId, ib = trajectories[b].objectId;
    return ia != ib ? ia < ib : a < b;
  });
  std::vector<std::uint32_t> next(static_cast<std::size_t>(span) + 1, 0);
  for (const std::uint32_t i : byId) {
    const Trajectory& t = trajectories[i];
    for (std::uint32_t k = 0; k < t.boxes.size(); ++k) ++next[static_cast<std::size_t>(frameOf(t, k) - lowest) + 1];
  }
  for (std::size_t f = 0; f + 1 < next.size(); ++f) next[f + 1] += next[f];
  for (const std::uint32_t i : byId) {
    const Trajectory& t = trajectories[i];
    for (std::uint32_t k = 0; k < t.boxes.size(); ++k)
      order[next[static_cast<std::size_t>(frameOf(t, k) - lowest)]++] = EntryRef{i, k};
  }
  return order;
}

}  // namespace

TrackerExportOptions trackerExportOptionsFor(DetectionListFormat format, bool dropNoise) {
  TrackerExportOptions options;
  options.firstFrameNumber = firstFrameNumberOf(format);
  // A tracker's own all-zero box is written back as it came.
  options.zeroBoxAsLastKnown = format == DetectionListFormat::kDescribed;
  options.dropNoise = dropNoise;
  return options;
}

TrackerExportResult writeTrackerRows(std::ostream& out, const std::vector<Trajectory>& trajectories,
                                     const std::vector<std::int32_t>& categories,
                                     const TrackerExportOptions& options) {
  assert(categories.size() == trajectories.size());
  TrackerExportResult result;
  std::vector<bool> written(trajectories.size(), true);
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    if (options.dropNoise && i < categories.size() && categories[i] == kNoise) written[i] = false;
    if (written[i] && !trajectories[i].boxes.empty()) ++result.trajectories;
  }
  const std::vector<EntryRef> order = rowOrder(trajectories, written);

  // The last real box of each trajectory so far: its entries come in order.
  std::vector<ofRectangle> lastKnown(trajectories.size());
  std::vector<char> known(trajectories.size(), 0);

  // Rows are written straight into a buffer that is handed on when nearly
  // full; a short export gets a buffer its size.
  constexpr std::size_t kRowRoom = 8 * kShortestFloatChars + 64;
  const std::size_t room = std::min(kFlushBytes, order.size() * kRowRoom);
  const std::unique_ptr<char[]> buffer(new char[room + kRowRoom]);
  char* const flushAt = buffer.get() + room;
  char* p = buffer.get();
  constexpr std::string_view kEnd = ",-1,-1,-1\n";
  // The rows of a frame come from as many trajectories: their next entries
  // are asked for a few rows ahead, so that they are in the cache in time.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + 2 * kAhead < order.size()) __builtin_prefetch(&trajectories[order[i + 2 * kAhead].trajectory]);
    if (i + kAhead < order.size()) {
      const EntryRef& later = order[i + kAhead];
      const Trajectory& u = trajectories[later.trajectory];
      __builtin_prefetch(u.boxes.data() + later.entry);
      if (later.entry < u.frames.size()) __builtin_prefetch(u.frames.data() + later.entry);
      if (later.entry < u.attributes.size()) __builtin_prefetch(u.attributes.data() + later.entry);
    }
    const EntryRef& ref = order[i];
    const Trajectory& t = trajectories[ref.trajectory];
    ofRectangle box = t.boxes[ref.entry];
    if (isAllZeroBox(box)) {
      if (options.zeroBoxAsLastKnown && known[ref.trajectory]) box = lastKnown[ref.trajectory];
    } else {
      lastKnown[ref.trajectory] = box;
      known[ref.trajectory] = 1;
    }
    const float confidence = ref.entry < t.attributes.size() ? t.attributes[ref.entry].confidence : 1.0f;

    p = writeWholeNumber(p, trackerFrameNumber(frameOf(t, ref.entry), options.firstFrameNumber));
    *p++ = ',';
    p = writeWholeNumber(p, t.objectId);
    *p++ = ',';
    p = writeShortestFloat(p, box.x);
    *p++ = ',';
    p = writeShortestFloat(p, box.y);
    *p++ = ',';
    p = writeShortestFloat(p, box.width);
    *p++ = ',';
    p = writeShortestFloat(p, box.height);
    *p++ = ',';
    p = writeShortestFloat(p, confidence);
    p = std::copy(kEnd.begin(), kEnd.end(), p);
    if (p >= flushAt) {
      out.write(buffer.get(), p - buffer.get());
      p = buffer.get();
    }
  }
  out.write(buffer.get(), p - buffer.get());
  result.rows = static_cast<std::int64_t>(order.size());
  return result;
}
