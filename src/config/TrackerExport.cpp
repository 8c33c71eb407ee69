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

// What the rows need of one trajectory, in one small record: the loop over
// the rows, which hops between trajectories, then reads one cache line of it
// instead of the trajectory's several.
struct Source {
  const ofRectangle* boxes = nullptr;
  const std::int32_t* frames = nullptr;            // null: entry k is frame startFrame + k
  const EntryAttributes* attributes = nullptr;     // null: confidence 1
  std::uint32_t entries = 0;                       // 0 for a trajectory left out
  std::int32_t id = 0;
  std::int32_t startFrame = 0;

  std::int32_t frame(std::uint32_t k) const {
    return frames != nullptr ? frames[k] : startFrame + static_cast<std::int32_t>(k);
  }
};

constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// The entries to write in the order of the rows: by frame, then id, then
// trajectory and entry. A counting sort by frame when the frames are dense
// (the usual case: linear), else a general sort.
std::vector<EntryRef> rowOrder(const std::vector<Source>& sources) {
  // A trajectory's frames ascend: its first and last entries bound them.
  std::int64_t entries = 0;
  std::int32_t lowest = 0, highest = 0;
  bool any = false;
  for (const Source& s : sources) {
    if (s.entries == 0) continue;
    lowest = any ? std::min(lowest, s.frame(0)) : s.frame(0);
    highest = any ? std::max(highest, s.frame(s.entries - 1)) : s.frame(s.entries - 1);
    any = true;
    entries += s.entries;
  }
  std::vector<EntryRef> order(static_cast<std::size_t>(entries));
  if (!any) return order;

  // Trajectories by id, then place in the list.
  std::vector<std::uint32_t> byId;
  byId.reserve(sources.size());
  for (std::uint32_t i = 0; i < sources.size(); ++i)
    if (sources[i].entries > 0) byId.push_back(i);
  std::sort(byId.begin(), byId.end(), [&sources](std::uint32_t a, std::uint32_t b) {
    return sources[a].id != sources[b].id ? sources[a].id < sources[b].id : a < b;
  });

  const std::int64_t span = static_cast<std::int64_t>(highest) - lowest + 1;
  if (span > 4 * entries + 1024) {
    std::size_t n = 0;
    for (const std::uint32_t i : byId)
      for (std::uint32_t k = 0; k < sources[i].entries; ++k) order[n++] = EntryRef{i, k};
    // Already by id, trajectory and entry: a stable sort by frame keeps that.
    std::stable_sort(order.begin(), order.end(), [&sources](const EntryRef& a, const EntryRef& b) {
      return sources[a.trajectory].frame(a.entry) < sources[b.trajectory].frame(b.entry);
    });
    return order;
  }
  // A counting sort by frame that takes the trajectories in id order (then
  // list order) and their entries in order: stable, so each frame's entries
  // come out by id, trajectory and entry without a sort of their own.
  std::vector<std::uint32_t> next(static_cast<std::size_t>(span) + 1, 0);
  for (const Source& s : sources)
    for (std::uint32_t k = 0; k < s.entries; ++k) ++next[static_cast<std::size_t>(s.frame(k) - lowest) + 1];
  for (std::size_t f = 0; f + 1 < next.size(); ++f) next[f + 1] += next[f];
  for (const std::uint32_t i : byId) {
    const Source& s = sources[i];
    for (std::uint32_t k = 0; k < s.entries; ++k)
      order[next[static_cast<std::size_t>(s.frame(k) - lowest)]++] = EntryRef{i, k};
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
  std::vector<Source> sources(trajectories.size());
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    const Trajectory& t = trajectories[i];
    if (t.boxes.empty() || (options.dropNoise && i < categories.size() && categories[i] == kNoise)) continue;
    Source& s = sources[i];
    s.boxes = t.boxes.data();
    s.frames = t.frames.size() == t.boxes.size() ? t.frames.data() : nullptr;
    s.attributes = t.attributes.size() == t.boxes.size() ? t.attributes.data() : nullptr;
    s.entries = static_cast<std::uint32_t>(t.boxes.size());
    s.id = t.objectId;
    s.startFrame = t.startFrame;
    ++result.trajectories;
  }
  const std::vector<EntryRef> order = rowOrder(sources);

  // The last real box before an entry, found when an all-zero box asks for
  // it: a trajectory's entries come in order, so each is looked at once.
  struct LastBox {
    std::uint32_t scanned = 0;  // entries before this one have been looked at
    bool known = false;
    ofRectangle box;
  };
  std::vector<LastBox> lastBoxes(options.zeroBoxAsLastKnown ? trajectories.size() : 0);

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
    if (i + kAhead < order.size()) {
      const EntryRef& later = order[i + kAhead];
      const Source& u = sources[later.trajectory];
      __builtin_prefetch(u.boxes + later.entry);
      if (u.frames != nullptr) __builtin_prefetch(u.frames + later.entry);
      if (u.attributes != nullptr) __builtin_prefetch(u.attributes + later.entry);
    }
    const EntryRef& ref = order[i];
    const Source& t = sources[ref.trajectory];
    ofRectangle box = t.boxes[ref.entry];
    if (options.zeroBoxAsLastKnown && isAllZeroBox(box)) {
      // The entries before this one not looked at yet, each once.
      LastBox& last = lastBoxes[ref.trajectory];
      for (; last.scanned < ref.entry; ++last.scanned) {
        if (isAllZeroBox(t.boxes[last.scanned])) continue;
        last.box = t.boxes[last.scanned];
        last.known = true;
      }
      if (last.known) box = last.box;
    }
    const float confidence = t.attributes != nullptr ? t.attributes[ref.entry].confidence : 1.0f;

    p = writeWholeNumber(p, trackerFrameNumber(t.frame(ref.entry), options.firstFrameNumber));
    *p++ = ',';
    p = writeWholeNumber(p, t.id);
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
