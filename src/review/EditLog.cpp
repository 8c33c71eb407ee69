/*
 * Carries the edit log between the review document's "edits" section and TrackEdit values, and
 * words edits and merge candidates for the inspector. Reading goes entry by entry: readEdit throws
 * EntryProblem for a bad one, and readEditsSection catches it, notes it and moves the raw JSON
 * aside in the same document. That changed document is the one to pass to writeEditsSection later,
 * since it holds the set-aside values. The inspector lines come from the outcomes of applying the
 * log, not from the JSON.
 */
#include "review/EditLog.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// A string appears raw between quotes, not escaped as dump() would do; any other value becomes
// compact JSON, so even a list or object stays on one line.
std::string shown(const Json& value) {
  return value.is_string() ? "\"" + value.get<std::string>() + "\"" : value.dump();
}

// Thrown while reading one entry; caught per entry.
struct EntryProblem {
  std::string text;
};

// The JSON parser stores non-negative integers as unsigned and negative ones as signed, so each
// kind is checked in its own type and a huge unsigned value cannot turn negative. The unsigned
// branch does not look at `minimum`, which must therefore be 0 or less. For "frame", -1 fails the
// minimum, 2147483648 fails the upper limit, and 3.0 fails because it is not stored as an integer.
std::int64_t wholeNumber(const Json& entry, const char* key, std::int64_t minimum, const char* what) {
  const auto it = entry.find(key);
  if (it == entry.end()) throw EntryProblem{"\"" + std::string(key) + "\" is missing"};
  const bool whole = it->is_number_integer();
  const bool fits = whole && (it->is_number_unsigned()
                                  ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                                  : it->get<std::int64_t>() >= minimum &&
                                        it->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max());
  if (!fits) throw EntryProblem{"\"" + std::string(key) + "\" must be " + what + ", found " + shown(*it)};
  return it->is_number_unsigned() ? static_cast<std::int64_t>(it->get<std::uint64_t>()) : it->get<std::int64_t>();
}

constexpr const char* kIdWhat = "a whole number of 32 bits";
constexpr const char* kFrameWhat = "a frame number (a whole number from 0, 32 bits)";

// The cast loses nothing because wholeNumber has already held the value to 32 bits; negative ids
// are accepted.
std::int32_t readId(const Json& entry, const char* key) {
  return static_cast<std::int32_t>(wholeNumber(entry, key, std::numeric_limits<std::int32_t>::min(), kIdWhat));
}

TrackEdit readEdit(const Json& entry) {
  if (!entry.is_object()) throw EntryProblem{"must be an object, found " + shown(entry)};
  const auto op = entry.find("op");
  // A missing or non-string "op" becomes an empty word, which matches no branch and ends at the
  // throw below.
  const std::string word = op != entry.end() && op->is_string() ? op->get<std::string>() : std::string();
  // One field after another, so the first wrong one is the one named.
  if (word == "merge") {
    // C++ leaves the evaluation order of a call's arguments open, so reading both ids inside the
    // call could name "absorb" first when both are wrong.
    const std::int32_t keep = readId(entry, "keep");
    return TrackEdit::merge(keep, readId(entry, "absorb"));
  }
  if (word == "split") {
    const std::int32_t id = readId(entry, "id");
    const auto frame = static_cast<std::int32_t>(wholeNumber(entry, "frame", 0, kFrameWhat));
    return TrackEdit::split(id, frame, readId(entry, "newId"));
  }
  if (word == "delete") return TrackEdit::remove(readId(entry, "id"));
  throw EntryProblem{"\"op\" must be \"merge\", \"split\" or \"delete\", found " +
                     (op == entry.end() ? std::string("nothing") : shown(*op))};
}

// `section` must be an object. `value` is passed by value so that it is already out of the section
// when the lookup adds a key, which can move the section's members.
void keepUnreadable(Json& section, Json value) {
  Json& unreadable = section["unreadable"];
  if (!unreadable.is_array()) {
    // An "unreadable" that is not a list becomes its first element, so 5 turns into [5, value]; a
    // null, which is also what a newly added key holds, is dropped.
    Json before = std::move(unreadable);
    unreadable = Json::array();
    if (!before.is_null()) unreadable.push_back(std::move(before));
  }
  unreadable.push_back(std::move(value));
}

// Keeps the first text and only counts the rest: three problems give the first one followed by
// "(and 2 more)". An empty first text means no problem so far, so `add` needs non-empty texts.
struct Problems {
  std::string first;
  std::size_t more = 0;
  void add(std::string text) {
    if (first.empty()) first = std::move(text);
    else ++more;
  }
  std::string line() const {
    if (first.empty() || more == 0) return first;
    return first + " (and " + std::to_string(more) + " more)";
  }
};

}  // namespace

EditsRead readEditsSection(Json& document) {
  EditsRead read;
  const auto found = document.find("edits");
  if (found == document.end()) return read;
  Json& section = *found;
  Problems problems;
  if (!section.is_object()) {
    problems.add("\"edits\" must be an object with \"log\", found " + shown(section) +
                 "; kept under \"edits.unreadable\", not applied");
    // The order matters: the message above quotes the section before it is moved from, and the
    // section must be an object again before keepUnreadable looks up a key in it.
    Json value = std::move(section);
    section = Json::object();
    keepUnreadable(section, std::move(value));
    read.problem = problems.line();
    return read;
  }

  // A missing or bad setting leaves the default in place, and the message quotes that default as
  // the value in use.
  MergeCandidateSettings& candidates = read.settings.candidates;
  if (const auto it = section.find("maxGapFrames"); it != section.end()) {
    if (it->is_number_unsigned() && it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      candidates.maxGapFrames = static_cast<std::int32_t>(it->get<std::uint64_t>());
    else
      problems.add("\"edits.maxGapFrames\" must be a whole number >= 0, found " + shown(*it) + "; using " +
                   std::to_string(candidates.maxGapFrames));
  }
  if (const auto it = section.find("maxGapPixels"); it != section.end()) {
    // Fractions are fine here, so 12.5 is taken, while the frame gap above refuses even 25.0.
    if (it->is_number() && std::isfinite(it->get<double>()) && it->get<double>() >= 0.0)
      candidates.maxGapPixels = it->get<double>();
    else
      problems.add("\"edits.maxGapPixels\" must be a number >= 0, found " + shown(*it) + "; using " +
                   std::to_string(static_cast<long long>(candidates.maxGapPixels)));
  }

  const auto log = section.find("log");
  if (log != section.end() && !log->is_array()) {
    problems.add("\"edits.log\" must be a list, found " + shown(*log) +
                 "; kept under \"edits.unreadable\", not applied");
    // The value is taken out and the key erased before keepUnreadable changes the section; `log`
    // must not be used after the erase.
    Json value = std::move(*log);
    section.erase("log");
    keepUnreadable(section, std::move(value));
  } else if (log != section.end()) {
    // Taken out first: keeping an unreadable entry adds a key to the section,
    // which may move the log.
    Json entries = std::move(*log);
    Json kept = Json::array();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Json& entry = entries[i];
      try {
        // readEdit only reads the entry, so when it throws, the entry is still whole and can be
        // set aside unchanged. It is moved to `kept` only after it has been read.
        read.settings.log.push_back(readEdit(entry));
        kept.push_back(std::move(entry));
      } catch (const EntryProblem& p) {
        problems.add("\"edits.log[" + std::to_string(i) + "]\" is not an edit: " + p.text +
                     "; kept under \"edits.unreadable\", not applied");
        keepUnreadable(section, std::move(entry));
      }
    }
    // Stored by key and not through `log`, since that iterator may have become invalid when
    // "unreadable" was added.
    section["log"] = std::move(kept);
  }
  read.problem = problems.line();
  return read;
}

// The inverse of readEdit: `otherId` is the absorbed track of a merge but the new track of a
// split. The two functions must change together, or a saved log will not read back.
Json editJson(const TrackEdit& edit) {
  Json entry = Json::object();
  switch (edit.kind) {
    case TrackEditKind::kMerge:
      entry["op"] = "merge";
      entry["keep"] = edit.id;
      entry["absorb"] = edit.otherId;
      break;
    case TrackEditKind::kSplit:
      entry["op"] = "split";
      entry["id"] = edit.id;
      entry["frame"] = edit.frame;
      entry["newId"] = edit.otherId;
      break;
    case TrackEditKind::kDelete:
      entry["op"] = "delete";
      entry["id"] = edit.id;
      break;
  }
  return entry;
}

void writeEditsSection(Json& document, const EditSettings& edits) {
  // A missing key is created as null and then made an object. Any other non-object would be
  // overwritten here, which is why readEditsSection turns it into an object that keeps the old
  // value.
  Json& section = document["edits"];
  if (!section.is_object()) section = Json::object();
  section["maxGapFrames"] = edits.candidates.maxGapFrames;
  section["maxGapPixels"] = edits.candidates.maxGapPixels;
  Json log = Json::array();
  for (const TrackEdit& edit : edits.log) log.push_back(editJson(edit));
  section["log"] = std::move(log);
}

std::vector<std::string> trackEditLines(const TrackEditState& state, std::int32_t objectId) {
  std::vector<std::string> lines;
  // outcomes[i] belongs to log[i]; the shorter length keeps both lookups in range.
  const std::size_t n = std::min(state.log.size(), state.outcomes.size());
  for (std::size_t i = 0; i < n; ++i) {
    const TrackEdit& e = state.log[i];
    const EditOutcome& outcome = state.outcomes[i];
    if (!outcome.applied) continue;
    const std::string at = " at " + std::to_string(outcome.frame);
    // With an applied merge of 23 into 17, only 17 gets a line; a split gives one to both sides.
    // Deletes give none.
    if (e.kind == TrackEditKind::kMerge && e.id == objectId)
      lines.push_back("merged " + std::to_string(e.otherId) + at);
    else if (e.kind == TrackEditKind::kSplit && e.id == objectId)
      lines.push_back("split" + at + ": " + std::to_string(e.otherId));
    else if (e.kind == TrackEditKind::kSplit && e.otherId == objectId)
      lines.push_back("split from " + std::to_string(e.id) + at);
  }
  return lines;
}

std::string candidateLine(const MergeCandidate& c) {
  char text[96];
  // snprintf cuts the text at the buffer's size, so an extremely large pixel gap shortens the line
  // and does not overrun it.
  std::snprintf(text, sizeof text, "%s #%d gap %d fr %.1f px", c.after ? "->" : "<-", static_cast<int>(c.objectId),
                static_cast<int>(c.gapFrames), c.gapPixels);
  return text;
}

std::vector<std::string> inspectorEditLines(const std::vector<std::string>& edits,
                                            const std::vector<MergeCandidate>& candidates) {
  // Three edits and three candidates keep each line inside the panel's width.
  constexpr std::size_t kShown = 3;
  std::vector<std::string> lines;
  if (!edits.empty()) {
    // Of five edits, `from` is 2: the line starts with "(2 earlier) " and shows the edits at
    // indices 2, 3 and 4.
    const std::size_t from = edits.size() > kShown ? edits.size() - kShown : 0;
    std::string line = "edits: ";
    if (from > 0) line += "(" + std::to_string(from) + " earlier) ";
    for (std::size_t i = from; i < edits.size(); ++i) line += (i > from ? ", " : "") + edits[i];
    lines.push_back(std::move(line));
  }
  if (!candidates.empty()) {
    std::string line = "merge candidates: ";
    // Unlike the edits, candidates are taken from the front of the list, and the number left out
    // is not mentioned.
    for (std::size_t i = 0; i < candidates.size() && i < kShown; ++i)
      line += (i > 0 ? ", " : "") + candidateLine(candidates[i]);
    lines.push_back(std::move(line));
  }
  return lines;
}
