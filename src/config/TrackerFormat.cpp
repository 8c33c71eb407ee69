/*
 * Reads comma-separated tracking lists, decides which of two list formats a text is in, and groups
 * the rows into trajectories. TrackerListReader takes lines one at a time: a strict one-pass scan
 * handles plain rows, a field-by-field parser takes the rest and names the fault, and accepted
 * rows go into buckets by frame. buildTrackerTrajectories then drains the buckets in ascending
 * frame order into a TrajectoryFrameBuilder, freeing row memory along the way. Rows left out are
 * counted in reports, which the message functions turn into text. Building uses up a list's rows,
 * so a list serves for one build.
 */
#include "config/TrackerFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "analysis/NumberText.h"

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr int kMinFields = 6;
constexpr int kMaxFields = 10;
constexpr std::size_t kHeaderShown = 80;

std::string_view withoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view withoutByteOrderMark(std::string_view line) {
  if (line.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) line.remove_prefix(kUtf8ByteOrderMark.size());
  return line;
}

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// Calls `field` with each comma-separated piece of `line` until it returns false.
template <typename Field>
void forEachField(std::string_view line, Field field) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    if (!field(line.substr(start, comma - start))) return;
    if (comma == std::string_view::npos) return;
    start = comma + 1;
  }
}

bool isNumericRow(std::string_view line) {
  int fields = 0;
  // Reading stops at the first field that is no number, so numbers describes the last field seen
  // and, when true, all of them. Rows of more than 10 fields pass here; parseRow is what refuses
  // them.
  bool numbers = true;
  forEachField(line, [&](std::string_view f) {
    ++fields;
    numbers = isNumberField(f);
    return numbers;
  });
  return numbers && fields >= kMinFields;
}

// ---------------------------------------------------------------------------
// One row.

struct ParsedRow {
  std::int32_t frame = 0;
  std::int32_t id = 0;
  float box[4] = {0, 0, 0, 0};
  EntryAttributes attributes;
};

enum class RowProblem { kNone, kFieldCount, kNotNumber, kNotWhole, kOutOfRange, kZeroByte };

struct RowParse {
  RowProblem problem = RowProblem::kNone;
  ParsedRow row;
};

RowProblem problemOf(NumberField status) {
  switch (status) {
    case NumberField::kNumber: return RowProblem::kNone;
    case NumberField::kNotNumber: return RowProblem::kNotNumber;
    case NumberField::kNotWhole: return RowProblem::kNotWhole;
    case NumberField::kOutOfRange: return RowProblem::kOutOfRange;
  }
  return RowProblem::kNotNumber;
}

// frame,id,bb_left,bb_top,bb_width,bb_height[,conf[,x[,y[,z]]]]; the first
// problem met, field by field, names the row's fault.
RowParse parseRow(std::string_view line) {
  RowParse out;
  // Checked before the split, so a zero byte is reported as such whatever else is wrong with the
  // row.
  if (std::memchr(line.data(), '\0', line.size()) != nullptr) {
    out.problem = RowProblem::kZeroByte;
    return out;
  }
  std::string_view fields[kMaxFields];
  int count = 0;
  std::size_t start = 0;
  for (;;) {
    const void* hit = std::memchr(line.data() + start, ',', line.size() - start);
    const std::size_t comma =
        hit == nullptr ? line.size() : static_cast<std::size_t>(static_cast<const char*>(hit) - line.data());
    // Tested before the store, so an eleventh field ends the parse instead of writing past the
    // array.
    if (count == kMaxFields) {
      out.problem = RowProblem::kFieldCount;
      return out;
    }
    fields[count++] = line.substr(start, comma - start);
    if (comma == line.size()) break;
    start = comma + 1;
  }
  if (count < kMinFields) {
    out.problem = RowProblem::kFieldCount;
    return out;
  }

  const WholeField frame = readWholeField(fields[0]);
  if ((out.problem = problemOf(frame.status)) != RowProblem::kNone) return out;
  const WholeField id = readWholeField(fields[1]);
  if ((out.problem = problemOf(id.status)) != RowProblem::kNone) return out;
  out.row.frame = frame.value;
  out.row.id = id.value;
  for (int k = 0; k < 4; ++k) {
    const FloatField v = readFloatField(fields[2 + k]);
    if ((out.problem = problemOf(v.status)) != RowProblem::kNone) return out;
    out.row.box[k] = v.value;
  }
  if (count > 6) {
    const FloatField confidence = readFloatField(fields[6]);
    if ((out.problem = problemOf(confidence.status)) != RowProblem::kNone) return out;
    out.row.attributes.confidence = confidence.value;
  }
  if (count > 7) {
    // A class in ground truth; a tracker's world x (usually -1) elsewhere. A
    // whole number is kept as the class, any other number means none.
    const WholeField objectClass = readWholeField(fields[7]);
    // "2" is stored as the class; "-1.5" is not whole, so it is only checked to be a number and
    // the default class stays.
    if (objectClass.status == NumberField::kNumber) {
      out.row.attributes.objectClass = objectClass.value;
    } else {
      const FloatField number = readFloatField(fields[7]);
      if ((out.problem = problemOf(number.status)) != RowProblem::kNone) return out;
    }
  }
  if (count > 8) {
    const FloatField visibility = readFloatField(fields[8]);
    if ((out.problem = problemOf(visibility.status)) != RowProblem::kNone) return out;
    out.row.attributes.visibility = visibility.value;
  }
  if (count > 9) {
    const FloatField z = readFloatField(fields[9]);
    if ((out.problem = problemOf(z.status)) != RowProblem::kNone) return out;
  }
  return out;
}

// Rows as trackers write them, plain numbers between commas and nothing else,
// in one pass over the line. Empty for anything else (blanks, exponents, a
// field that is no number, a zero byte): parseRow reads those, with the same
// values where both read a row.
std::optional<ParsedRow> parsePlainRow(std::string_view line) {
  // One object returned on every path, so that it is built in place.
  std::optional<ParsedRow> out(std::in_place);
  ParsedRow& row = *out;
  const char* p = line.data();
  const char* const end = p + line.size();
  // A scan counts only when it stops right at a comma or the line's end: in "12 ,5" the blank
  // after 12 fails this test, and the row goes to parseRow.
  auto separated = [&](const char* at) { return at != nullptr && (at == end || *at == ','); };
  auto whole = [&](std::int32_t& into) {
    const PlainIntegerScan scan = scanPlainInteger(p, end);
    // The range is checked before the cast, which would otherwise turn a number such as 3000000000
    // into a wrong frame or id.
    if (!separated(scan.end) || scan.value < std::numeric_limits<std::int32_t>::min() ||
        scan.value > std::numeric_limits<std::int32_t>::max())
      return false;
    into = static_cast<std::int32_t>(scan.value);
    p = scan.end;
    return true;
  };
  auto number = [&](float& into) {
    const PlainNumberScan scan = scanPlainDecimal(p, end);
    if (!separated(scan.end)) return false;
    into = scan.value;
    p = scan.end;
    return true;
  };
  // Steps over the comma after a field; false at the end of the line.
  auto next = [&]() {
    if (p == end) return false;
    ++p;
    return true;
  };
  // Every path returns `out` itself (emptied on failure), so that it is built
  // in place rather than copied out.
  bool plain = whole(row.frame) && next() && whole(row.id);
  // The box columns are required, so a next() that meets the end makes the row not plain; among
  // the optional columns below, the same answer just ends a valid row.
  for (int k = 0; plain && k < 4; ++k) plain = next() && number(row.box[k]);
  // The optional columns: each present one must be plain too. Trackers end
  // nearly every row with ",-1,-1,-1" (no class, visibility or z): taken whole.
  constexpr std::string_view kNoWorldPoint = ",-1,-1,-1";
  if (plain && next()) {
    plain = number(row.attributes.confidence);
    // In "1,3,10,20,30,40,0.9,-1,-1,-1" the 9 bytes after 0.9 are compared in one go. This leaves
    // objectClass and visibility at their defaults, where parseRow would store the -1 of each
    // column, so the two readers agree only while both defaults are -1.
    if (plain && static_cast<std::size_t>(end - p) == kNoWorldPoint.size() &&
        std::memcmp(p, kNoWorldPoint.data(), kNoWorldPoint.size()) == 0)
      return out;
    // Column 8: a plain integer is a class; anything else (a tracker's world
    // x) is left to parseRow, which decides whether it is whole.
    if (plain && next()) {
      plain = whole(row.attributes.objectClass);
      if (plain && next()) {
        plain = number(row.attributes.visibility);
        float z = 0;
        // The test for the end refuses an eleventh column; parseRow then reports the field count.
        if (plain && next()) plain = number(z) && p == end;
      }
    }
  }
  if (!plain) out.reset();
  return out;
}

// ---------------------------------------------------------------------------
// The row store.

struct PlainRow {
  // The store keeps this shorter row when the attributes are not asked for: 24 bytes against 36,
  // which saves 12 MB per million rows.
  std::int32_t frame;
  std::int32_t id;
  float box[4];
};

struct AttributedRow {
  std::int32_t frame;
  std::int32_t id;
  float box[4];
  EntryAttributes attributes;
};

static_assert(sizeof(PlainRow) == 24 && sizeof(AttributedRow) == 36, "rows are kept packed");

PlainRow plainRow(const ParsedRow& p) { return PlainRow{p.frame, p.id, {p.box[0], p.box[1], p.box[2], p.box[3]}}; }
AttributedRow attributedRow(const ParsedRow& p) {
  return AttributedRow{p.frame, p.id, {p.box[0], p.box[1], p.box[2], p.box[3]}, p.attributes};
}

// Rows in buckets of kBucketFrames consecutive frames, each bucket a chain of
// blocks that grow from a few rows (a sparse list wastes little) to a few
// kilobytes (a dense one allocates rarely). Rows arrive in file order and stay
// in it inside a bucket; drain() sorts one bucket at a time by frame and
// frees its blocks, so the store shrinks while the trajectories grow.
template <typename Row>
class RowBuckets {
 public:
  RowBuckets() = default;
  // Frees the blocks that were not drained. Row destructors are not run, so a Row must not own
  // anything.
  ~RowBuckets() {
    for (Bucket& b : buckets_) freeBlocks(b);
  }
  // Each bucket owns its blocks through raw pointers, so a copy would free them twice.
  RowBuckets(const RowBuckets&) = delete;
  RowBuckets& operator=(const RowBuckets&) = delete;

  void add(const Row& row) {
    const std::uint32_t key = bucketKey(row.frame);
    // A direct-mapped cache in front of the hash map: the key's low 10 bits pick the slot, so 1024
    // neighbouring buckets, or 262,144 frames, fit without evicting each other. It stores indexes,
    // not pointers, because buckets_ may move its elements as it grows.
    CacheSlot& slot = cache_[key & (kCacheSlots - 1)];
    if (slot.key != key) slot = CacheSlot{key, findOrAdd(key)};
    Bucket& b = buckets_[slot.index];
    if (b.cursor == b.end) grow(b);
    new (b.cursor++) Row(row);
    ++b.count;
  }

  // Calls visit(frame, rows, count) for every frame with rows, frames
  // ascending, each frame's rows in file order. Leaves the store empty.
  template <typename Visit>
  void drain(Visit visit) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
    order.reserve(buckets_.size());
    for (std::uint32_t i = 0; i < buckets_.size(); ++i) order.emplace_back(buckets_[i].key, i);
    std::sort(order.begin(), order.end());

    std::unique_ptr<Row[]> scratch;
    std::size_t scratchSize = 0;
    std::array<std::uint32_t, kBucketFrames + 1> starts;
    std::array<std::uint32_t, kBucketFrames> next;
    for (const auto& [key, index] : order) {
      Bucket& b = buckets_[index];
      const std::uint32_t base = bucketBase(key);
      // A counting sort by frame into the scratch rows: stable, so each frame
      // keeps file order. Every block is freed as soon as it is copied.
      starts.fill(0);
      // Counting into the place after the frame's own makes the running sum give where each frame
      // starts: two rows of the bucket's first frame and one of its third give 0, 2, 2, 3, so the
      // first frame has rows 0 and 1, the second none and the third row 2.
      forEachRow(b, [&](const Row& r) { ++starts[static_cast<std::uint32_t>(r.frame) - base + 1]; });
      for (std::size_t f = 0; f < kBucketFrames; ++f) starts[f + 1] += starts[f];
      if (scratchSize < b.count) {
        scratch.reset();
        scratch.reset(new Row[b.count]);
        scratchSize = b.count;
      }
      // next advances as rows are placed; starts has to keep its values for the visits below.
      std::copy(starts.begin(), starts.end() - 1, next.begin());
      Block* block = b.head;
      while (block != nullptr) {
        const Row* rows = block->rows();
        // All blocks but the tail are full, since add calls grow only when the cursor reaches the
        // end; the cursor tells how far the tail is filled.
        const std::uint32_t used = block == b.tail ? static_cast<std::uint32_t>(b.cursor - rows) : block->capacity;
        for (std::uint32_t k = 0; k < used; ++k)
          scratch[next[static_cast<std::uint32_t>(rows[k].frame) - base]++] = rows[k];
        Block* after = block->next;
        ::operator delete(block);
        block = after;
      }
      // Cleared before the visits, so if a visit throws, the destructor does not free the blocks
      // again.
      b.head = b.tail = nullptr;
      b.cursor = b.end = nullptr;
      for (std::size_t f = 0; f < kBucketFrames; ++f) {
        if (starts[f + 1] == starts[f]) continue;
        // The pointer is into scratch, which the next bucket overwrites, so a visitor must copy
        // what it wants to keep.
        visit(static_cast<std::int32_t>(base + static_cast<std::uint32_t>(f)), scratch.get() + starts[f],
              static_cast<std::size_t>(starts[f + 1] - starts[f]));
      }
      b.count = 0;
    }
    buckets_.clear();
    index_.clear();
    // Stale slots would send a later add to an index that buckets_ no longer has.
    cache_.fill(CacheSlot());
  }

 private:
  static constexpr int kBucketShift = 8;
  static constexpr std::size_t kBucketFrames = std::size_t{1} << kBucketShift;
  static constexpr std::uint32_t kFirstBlockRows = 4;
  static constexpr std::uint32_t kLargestBlockRows = 256;
  static constexpr std::size_t kCacheSlots = 1024;
  // Real keys are at most 16,777,215, being 32 bits shifted right by 8, so this value cannot be
  // one.
  static constexpr std::uint32_t kNoKey = std::numeric_limits<std::uint32_t>::max();

  struct Block {
    Block* next = nullptr;
    std::uint32_t capacity = 0;
    // The rows start right behind the header in the same allocation. The assertion below keeps
    // that address aligned for Row.
    Row* rows() { return reinterpret_cast<Row*>(this + 1); }
  };
  static_assert(sizeof(Block) % alignof(Row) == 0, "rows follow the block header");

  struct Bucket {
    std::uint32_t key = 0;
    std::uint32_t count = 0;
    std::uint32_t nextCapacity = kFirstBlockRows;
    Block* head = nullptr;
    Block* tail = nullptr;
    Row* cursor = nullptr;
    Row* end = nullptr;
  };

  struct CacheSlot {
    std::uint32_t key = kNoKey;
    std::uint32_t index = 0;
  };

  // Frames in signed order map to keys in unsigned order.
  static std::uint32_t bucketKey(std::int32_t frame) {
    // Flipping the sign bit puts negative frames below the others: frame -1 has key 8388607,
    // frames 0 to 255 have 8388608, frame 300 has 8388609.
    return (static_cast<std::uint32_t>(frame) ^ 0x80000000u) >> kBucketShift;
  }
  // The first frame of a bucket, as the unsigned bits of the int32 frame.
  static std::uint32_t bucketBase(std::uint32_t key) { return (key << kBucketShift) ^ 0x80000000u; }

  std::uint32_t findOrAdd(std::uint32_t key) {
    const auto [it, added] = index_.emplace(key, static_cast<std::uint32_t>(buckets_.size()));
    if (added) {
      buckets_.emplace_back();
      buckets_.back().key = key;
    }
    return it->second;
  }

  void grow(Bucket& b) {
    const std::uint32_t capacity = b.nextCapacity;
    // Capacities run 4, 8, 16 and so on up to 256 and stay there, so a bucket of 5 rows has room
    // for 12.
    b.nextCapacity = std::min(capacity * 2, kLargestBlockRows);
    // One allocation holds header and rows; the rows stay raw memory until add constructs each in
    // place.
    Block* block = new (::operator new(sizeof(Block) + capacity * sizeof(Row))) Block;
    block->capacity = capacity;
    if (b.tail != nullptr) b.tail->next = block;
    else b.head = block;
    b.tail = block;
    b.cursor = block->rows();
    b.end = b.cursor + capacity;
  }

  template <typename Each>
  void forEachRow(Bucket& b, Each each) {
    for (Block* block = b.head; block != nullptr; block = block->next) {
      const Row* rows = block->rows();
      const std::uint32_t used = block == b.tail ? static_cast<std::uint32_t>(b.cursor - rows) : block->capacity;
      for (std::uint32_t k = 0; k < used; ++k) each(rows[k]);
    }
  }

  static void freeBlocks(Bucket& b) {
    for (Block* block = b.head; block != nullptr;) {
      Block* after = block->next;
      ::operator delete(block);
      block = after;
    }
    b.head = b.tail = nullptr;
  }

  std::vector<Bucket> buckets_;
  std::unordered_map<std::uint32_t, std::uint32_t> index_;  // key -> bucket
  std::array<CacheSlot, kCacheSlots> cache_{};
};

const EntryAttributes* attributesOf(const PlainRow&) { return nullptr; }
const EntryAttributes* attributesOf(const AttributedRow& row) { return &row.attributes; }

template <typename Row>
void buildFrom(RowBuckets<Row>& store, TrajectoryFrameBuilder& builder, TrackerBuildReport& report) {
  // The vectors are reused from frame to frame. For PlainRow, attributes stays empty, and the
  // builder gets a null pointer instead of a list.
  std::vector<Detection> detections;
  std::vector<EntryAttributes> attributes;
  store.drain([&](std::int32_t frame, const Row* rows, std::size_t count) {
    // Frames outside the range are counted and dropped here and do not reach the builder. Both
    // limits belong to the range.
    if (frame < report.firstFrame) {
      report.beforeFirstFrame += static_cast<std::int64_t>(count);
      return;
    }
    if (frame > report.lastFrame) {
      report.afterLastFrame += static_cast<std::int64_t>(count);
      return;
    }
    // In file order: the builder drops repeated ids and orders new ones.
    detections.resize(count);
    if (std::is_same_v<Row, AttributedRow>) attributes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      Detection& d = detections[i];
      d.objectId = rows[i].id;
      d.groupFlag = 0;
      d.box = ofRectangle(rows[i].box[0], rows[i].box[1], rows[i].box[2], rows[i].box[3]);
      if (const EntryAttributes* a = attributesOf(rows[i])) attributes[i] = *a;
    }
    report.repeated += static_cast<std::int64_t>(
        builder.addFrame(frame, detections.data(), count, attributes.empty() ? nullptr : attributes.data()));
  });
}

std::string countOf(std::int64_t n, const char* one, const char* many) {
  return withThousands(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// ---------------------------------------------------------------------------
// The format.

bool isHeaderLine(std::string_view line) {
  // A header needs an ASCII letter and no field that is a number: "frame,id,left" is one,
  // "1,car,5" is not. The letter test also keeps a line of mere punctuation from passing.
  bool letter = false;
  for (const char c : line)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      letter = true;
      break;
    }
  if (!letter) return false;
  bool number = false;
  forEachField(line, [&](std::string_view f) {
    number = isNumberField(f);
    return !number;
  });
  return !number;
}

DetectionListFormat detectDetectionListFormat(const std::vector<std::string_view>& firstLines) {
  // At most one header may precede the row that decides: a header and then a numeric row give
  // kTrackerBenchmark, while a second line that is neither blank nor numeric gives kDescribed, as
  // does a text without any row.
  bool headerPassed = false;
  for (std::size_t i = 0; i < firstLines.size(); ++i) {
    std::string_view line = withoutCr(firstLines[i]);
    if (i == 0) line = withoutByteOrderMark(line);
    if (isBlank(line)) continue;
    if (isNumericRow(line)) return DetectionListFormat::kTrackerBenchmark;
    if (headerPassed || !isHeaderLine(line)) return DetectionListFormat::kDescribed;
    headerPassed = true;
  }
  return DetectionListFormat::kDescribed;
}

DetectionListFormat detectDetectionListFormatOfText(std::string_view head, bool complete) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = head.find('\n', start);
    if (lf == std::string_view::npos) {
      // A piece without a line feed may be a row cut in the middle, so it counts only when the
      // text is known to be whole.
      if (complete) lines.push_back(head.substr(start));
      break;
    }
    lines.push_back(head.substr(start, lf - start));
    start = lf + 1;
  }
  return detectDetectionListFormat(lines);
}

DetectionListFormat detectDetectionListFormatOfFile(const std::string& path) {
  const ofFileContents head = ofReadFileStart(path, kFormatProbeBytes);
  if (!head.ok()) return DetectionListFormat::kDescribed;
  // Fewer bytes than asked for mean the file ended; a file of exactly that size is treated as cut,
  // and its unterminated last line is ignored.
  return detectDetectionListFormatOfText(head.bytes, head.bytes.size() < kFormatProbeBytes);
}

int firstFrameNumberOf(DetectionListFormat format) {
  return format == DetectionListFormat::kTrackerBenchmark ? 1 : 0;
}

std::int64_t videoFrameIndex(std::int32_t frame, int firstFrameNumber) {
  return static_cast<std::int64_t>(frame) - firstFrameNumber;
}

std::int64_t trackerFrameNumber(std::int32_t frame, int firstFrameNumber) {
  return static_cast<std::int64_t>(frame) - firstFrameNumber + 1;
}

std::int32_t trackerListFirstFrame(std::optional<std::int32_t> smallestFrame) {
  // A list from 5 starts at 1, one from 0 at 0, one from -3 at -3, and an empty one at 1.
  return smallestFrame ? std::min<std::int32_t>(1, *smallestFrame) : 1;
}

// ---------------------------------------------------------------------------
// Reading.

struct TrackerList::Rows {
  // A reader fills one of the two, chosen by the list's attributes flag in addLine.
  RowBuckets<PlainRow> plain;
  RowBuckets<AttributedRow> attributed;
};

TrackerList::TrackerList() : rows(std::make_unique<Rows>()) {}
// The special members are defined here because Rows is complete only from this point, and
// unique_ptr needs the full type to delete it.
TrackerList::~TrackerList() = default;
TrackerList::TrackerList(TrackerList&&) noexcept = default;
TrackerList& TrackerList::operator=(TrackerList&&) noexcept = default;

struct TrackerListReader::State {
  TrackerList list;
  bool seenLine = false;  // a non-blank line has come: no header after it
};

TrackerListReader::TrackerListReader(EntryListChoice lists) : state_(std::make_unique<State>()) {
  state_->list.lists = lists;
}

TrackerListReader::~TrackerListReader() = default;

void TrackerListReader::addLine(std::string_view text, std::int64_t number) {
  TrackerList& list = state_->list;
  TrackerReadReport& report = list.report;
  ++report.lines;
  // Checked ahead of the content, so past the limit every further line counts as over it, blank
  // and malformed ones included.
  if (report.rows >= kMaxTrackerRows) {
    ++report.overLimit;
    return;
  }
  auto bad = [&](std::int64_t& counter) {
    ++counter;
    if (report.firstBadLine == 0) report.firstBadLine = number;
  };
  if (number == 1) text = withoutByteOrderMark(text);
  text = withoutCr(text);
  if (isBlank(text)) return;
  if (!state_->seenLine) {
    state_->seenLine = true;
    // Only the first non-blank line can be a header. One with a zero byte is left to the row
    // parser, which counts it as malformed.
    if (std::memchr(text.data(), '\0', text.size()) == nullptr && isHeaderLine(text)) {
      report.headerLine = number;
      report.header = std::string(text.substr(0, kHeaderShown));
      return;
    }
  }
  std::optional<ParsedRow> plain = parsePlainRow(text);
  // The strict scan does not say why it failed; parseRow reads the line again and either accepts
  // it or names the problem. A malformed row adds to one counter, that of its first problem.
  if (!plain) {
    const RowParse parsed = parseRow(text);
    switch (parsed.problem) {
      case RowProblem::kNone: break;
      case RowProblem::kFieldCount: bad(report.wrongFieldCount); return;
      case RowProblem::kNotNumber: bad(report.notNumbers); return;
      case RowProblem::kNotWhole: bad(report.notWhole); return;
      case RowProblem::kOutOfRange: bad(report.outOfRange); return;
      case RowProblem::kZeroByte: bad(report.zeroBytes); return;
    }
    plain = parsed.row;
  }
  const ParsedRow& row = *plain;
  // Rows with a negative id leave the frame range and the row limit untouched. The flag is cleared
  // by the first id below -1 and picks the wording of the message.
  if (row.id < 0) {
    ++report.untracked;
    if (row.id != -1) report.untrackedOnlyMinusOne = false;
    return;
  }
  if (list.lists.attributes) list.rows->attributed.add(attributedRow(row));
  else list.rows->plain.add(plainRow(row));
  ++report.rows;
  if (!list.smallestFrame || row.frame < *list.smallestFrame) list.smallestFrame = row.frame;
  if (!list.largestFrame || row.frame > *list.largestFrame) list.largestFrame = row.frame;
}

void TrackerListReader::addLine(const ofTextLine& line) {
  if (!line.tooLong) {
    addLine(line.text, line.number);
    return;
  }
  TrackerReadReport& report = state_->list.report;
  ++report.lines;
  if (report.rows >= kMaxTrackerRows) {
    ++report.overLimit;
    return;
  }
  // The text of an overlong line is not examined, yet it counts as a line seen, so a header cannot
  // follow it.
  state_->seenLine = true;
  ++report.longLines;
  if (report.firstBadLine == 0) report.firstBadLine = line.number;
}

TrackerList TrackerListReader::finish() {
  TrackerList list = std::move(state_->list);
  const EntryListChoice lists = list.lists;
  // The moved-out list has no row store left, so a fresh state with the same choice is made and
  // the reader can take another list.
  state_ = std::make_unique<State>();
  state_->list.lists = lists;
  return list;
}

TrackerList parseTrackerList(std::string_view text, EntryListChoice lists) {
  TrackerListReader reader(lists);
  std::size_t start = 0;
  std::int64_t number = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    reader.addLine(text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start), ++number);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return reader.finish();
}

TrackerListFile readTrackerListFile(const std::string& path, EntryListChoice lists) {
  TrackerListReader reader(lists);
  TrackerListFile file;
  file.read = ofReadLines(path, [&reader](const ofTextLine& line) { reader.addLine(line); });
  // Taken whatever the outcome of the read: after a failure partway, the list holds the rows
  // delivered before it, and file.read carries the outcome.
  file.list = reader.finish();
  return file;
}

// ---------------------------------------------------------------------------
// Building.

TrackerBuild buildTrackerTrajectories(TrackerList list, int firstFrame, int lastFrame, std::ostream& progress) {
  TrackerBuild build;
  build.report.firstFrame = firstFrame;
  build.report.lastFrame = lastFrame;
  TrajectoryFrameBuilder builder(firstFrame, build.trajectories, progress, list.lists);
  // A list moved from has no rows left.
  if (list.rows) {
    // Draining both in turn keeps the frames ascending for the builder, because one of the two
    // stores is empty.
    buildFrom(list.rows->plain, builder, build.report);
    buildFrom(list.rows->attributed, builder, build.report);
  }
  builder.finish();
  list.rows.reset();
  return build;
}

// ---------------------------------------------------------------------------
// Messages.

std::string withThousands(std::int64_t n) {
  const bool negative = n < 0;
  // Through the unsigned value, so the most negative number has its digits too.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::string digits;
  int group = 0;
  // Digits come out lowest first and are reversed at the end. A comma goes in only when another
  // digit follows, so 123456 gives "123,456" without one in front, and the loop runs once for 0 to
  // give "0".
  do {
    if (group == 3) {
      digits.push_back(',');
      group = 0;
    }
    digits.push_back(static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
    ++group;
  } while (magnitude != 0);
  if (negative) digits.push_back('-');
  return std::string(digits.rbegin(), digits.rend());
}

std::vector<std::string> trackerReadMessages(const std::string& name, const TrackerReadReport& report) {
  std::vector<std::string> lines;
  if (report.headerLine != 0)
    lines.push_back(name + ": line " + withThousands(report.headerLine) + " is a header, skipped: \"" + report.header +
                    "\"");
  if (report.malformed() > 0) {
    std::string details;
    auto add = [&details](std::int64_t n, const char* one, const char* many, const char* what) {
      // Zero counts are passed over, so the brackets name only the faults that occurred.
      if (n == 0) return;
      if (!details.empty()) details += ", ";
      details += countOf(n, one, many) + " " + what;
    };
    add(report.wrongFieldCount, "row", "rows", "with fewer than 6 or more than 10 fields");
    add(report.notNumbers, "row", "rows", "with a field that is not a number");
    add(report.notWhole, "row", "rows", "with a frame or id that is not a whole number");
    add(report.outOfRange, "row", "rows", "with a number out of range");
    add(report.zeroBytes, "line", "lines", "holding a zero byte");
    const std::string limit = std::to_string(kDefaultMaxLineBytes >> 20) + " MB";
    add(report.longLines, "line", "lines", ("over " + limit).c_str());
    lines.push_back("detection list \"" + name + "\": skipped " + countOf(report.malformed(), "row", "rows") +
                    ", first at line " + withThousands(report.firstBadLine) + " (" + details + ")");
  }
  if (report.untracked > 0)
    lines.push_back(name + ": " + countOf(report.untracked, "untracked row", "untracked rows") +
                    (report.untrackedOnlyMinusOne ? " (id -1)" : " (id below 0)") + " left out");
  if (report.overLimit > 0)
    lines.push_back(name + ": rows after the first " + withThousands(kMaxTrackerRows) + " left out (" +
                    countOf(report.overLimit, "line", "lines") + ")");
  return lines;
}

std::vector<std::string> trackerBuildMessages(const std::string& name, const TrackerBuildReport& report) {
  // A count of zero adds no line, so a list with nothing left out gives an empty result.
  std::vector<std::string> lines;
  if (report.repeated > 0)
    lines.push_back(name + ": " + countOf(report.repeated, "repeated row", "repeated rows") +
                    " (a frame and id met before) left out");
  if (report.beforeFirstFrame > 0)
    lines.push_back(name + ": " + countOf(report.beforeFirstFrame, "row", "rows") + " before the first frame " +
                    std::to_string(report.firstFrame) + " left out");
  if (report.afterLastFrame > 0)
    lines.push_back(name + ": " + countOf(report.afterLastFrame, "row", "rows") + " after the last frame " +
                    std::to_string(report.lastFrame) + " left out");
  return lines;
}
