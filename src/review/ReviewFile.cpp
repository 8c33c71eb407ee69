/*
 * Reads review settings from JSON, writes them back, and decides whether their corrections and
 * edits belong to the detection list at hand. The field readers throw FieldError at the first
 * wrong value, and parseReviewSettings turns it into an error text. The parsed document travels
 * with the settings as keptJson, and serializeReviewSettings writes its own fields over it, so
 * fields this code does not know survive a save. ReviewFile ties this to a path: load remembers
 * whether the file was damaged, and the next save then renames that file aside before writing.
 */
#include "review/ReviewFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>
#include <algorithm>

#include <nlohmann/json.hpp>

#include "ofFile.h"

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------
// Parsing and writing the settings.

std::optional<std::int32_t> categoryFromWord(const std::string& word) {
  // The match is exact, so "Car" gives none, which readCorrections reports as an error.
  if (word == "noise") return kNoise;
  if (word == "car") return kCar;
  if (word == "bike") return kBike;
  return std::nullopt;
}

namespace {

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }


// Thrown inside the parser only, to stop at the first wrong field.
struct FieldError {
  std::string text;
};

// A rate of 0 reads: "playback.framesPerSecond" must be a number > 0, found 0. Callers pass an
// empty Json for a missing field, which prints as null.
[[noreturn]] void fail(const std::string& field, const std::string& what, const Json& found) {
  throw FieldError{inQuotes(field) + " must be " + what + ", found " +
                   (found.is_string() ? "\"" + found.get<std::string>() + "\"" : found.dump())};
}

// Null means the section is missing and the defaults stand. The pointer leads into `doc`, so it
// must be used before `doc` changes; parseReviewSettings therefore reads its sections before
// readEditsSection, which may alter the document.
const Json* section(const Json& doc, const char* name) {
  const auto it = doc.find(name);
  if (it == doc.end()) return nullptr;
  if (!it->is_object()) fail(name, "an object", *it);
  return &*it;
}

// A number field of a section: missing keeps `value`.
void readNumber(const Json* object, const char* sectionName, const char* name, double minimum, bool minimumIncluded,
                double& value) {
  if (!object) return;
  const auto it = object->find(name);
  if (it == object->end()) return;
  const std::string field = std::string(sectionName) + "." + name;
  // The message cuts the minimum to a whole number, which fits the 0.0 passed by the callers here.
  const std::string what = std::string("a number ") + (minimumIncluded ? ">= " : "> ") + std::to_string(static_cast<long long>(minimum));
  if (!it->is_number()) fail(field, what, *it);
  const double v = it->get<double>();
  // Zero passes for a limit, where the minimum is included, but not for a frame rate, where it is
  // excluded.
  if (!std::isfinite(v) || v < minimum || (!minimumIncluded && v == minimum)) fail(field, what, *it);
  value = v;
}

void readLimit(const Json* object, const char* name, float& limit) {
  // Starts from the present limit, so a missing field hands the same value back.
  double v = limit;
  readNumber(object, "thresholds", name, 0.0, true, v);
  // A double such as 1e39 passes readNumber but does not fit a float, and casting it would be
  // undefined. `object` cannot be null here, since only a field that was read can make `v` this
  // large.
  if (v > std::numeric_limits<float>::max()) fail(std::string("thresholds.") + name, "a number >= 0", object->at(name));
  limit = static_cast<float>(v);
}

std::string hexHash(std::uint64_t hash) {
  // Sixteen digits and the closing null. The zero padding matters because readIdentity accepts
  // exactly 16 digits: 255 becomes 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

DetectionListIdentity readIdentity(const Json& list) {
  DetectionListIdentity identity;
  const auto size = list.find("size");
  // The JSON library keeps whole numbers from zero up as unsigned, so this test turns away both -1
  // and 5.0.
  if (size == list.end() || !size->is_number_unsigned()) fail("detectionList.size", "a whole number >= 0", size == list.end() ? Json() : *size);
  identity.size = size->get<std::uint64_t>();
  const auto time = list.find("modificationTime");
  if (time == list.end() || !time->is_number_integer())
    fail("detectionList.modificationTime", "a whole number", time == list.end() ? Json() : *time);
  // A value above the signed 64-bit maximum would turn negative when read as one, so it is refused
  // before the conversion.
  if (time->is_number_unsigned() && time->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    fail("detectionList.modificationTime", "a whole number", *time);
  identity.modificationTime = time->get<std::int64_t>();
  const auto hash = list.find("hash");
  const char* hashWhat = "16 hexadecimal digits";
  if (hash == list.end() || !hash->is_string()) fail("detectionList.hash", hashWhat, hash == list.end() ? Json() : *hash);
  const std::string text = hash->get<std::string>();
  std::uint64_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // from_chars stops quietly at the first character that is no hex digit, so the end pointer must
  // be checked too. Sixteen digits fill 64 bits exactly, so text of the right length cannot
  // overflow.
  if (text.size() != 16 || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size())
    fail("detectionList.hash", hashWhat, *hash);
  identity.hash = value;
  return identity;
}

Json identityJson(const DetectionListIdentity& identity) {
  Json list = Json::object();
  list["size"] = identity.size;
  list["modificationTime"] = identity.modificationTime;
  list["hash"] = hexHash(identity.hash);
  return list;
}

Json correctionsJson(const Corrections& corrections) {
  Json list = Json::array();
  for (const auto& [id, category] : corrections) {
    Json entry = Json::object();
    entry["objectId"] = id;
    entry["category"] = categoryWord(category);
    list.push_back(std::move(entry));
  }
  return list;
}

Corrections readCorrections(const Json& list) {
  if (!list.is_array()) fail("corrections", "a list", list);
  Corrections corrections;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = "corrections[" + std::to_string(i) + "]";
    const Json& entry = list[i];
    if (!entry.is_object()) fail(at, "an object", entry);
    const auto id = entry.find("objectId");
    if (id == entry.end() || !id->is_number_integer()) fail(at + ".objectId", "a whole number", id == entry.end() ? Json() : *id);
    // Each value is compared in the signedness it is stored in. Read as signed,
    // 18446744073709551615 would become -1 and pass as a valid id.
    const bool inRange = id->is_number_unsigned()
                             ? id->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                             : id->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                   id->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!inRange) fail(at + ".objectId", "a whole number of 32 bits", *id);
    const auto word = entry.find("category");
    // A missing category, one that is not a string and an unknown word all end as none and share
    // the error below.
    const std::optional<std::int32_t> category =
        word != entry.end() && word->is_string() ? categoryFromWord(word->get<std::string>()) : std::nullopt;
    if (!category) fail(at + ".category", "\"noise\", \"car\" or \"bike\"", word == entry.end() ? Json() : *word);
    // A later entry for the same id wins, as a later edit would.
    corrections[static_cast<std::int32_t>(id->get<std::int64_t>())] = *category;
  }
  return corrections;
}

// The shortest decimal that reads back as the same float: 0.1f is written
// "0.1", not 0.10000000149011612.
double shortestDouble(float value) {
  char text[32];
  // One byte is held back for the null added below, which to_chars does not write and strtod
  // needs.
  const auto result = std::to_chars(text, text + sizeof text - 1, value);
  *result.ptr = '\0';
  return std::strtod(text, nullptr);
}

}  // namespace

ReviewParse parseReviewSettings(const std::string& text, const std::string& fileName) {
  ReviewParse result;
  const std::string prefix = "review file " + inQuotes(fileName) + ": ";
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::exception& e) {
    // A syntax error, or a number beyond a double ("1e400"). nlohmann's text
    // starts with "[json.exception.parse_error.101] ".
    std::string what = e.what();
    const std::size_t close = what.find("] ");
    if (close != std::string::npos) what.erase(0, close + 2);
    result.error = prefix + "not valid JSON: " + what;
    return result;
  }
  try {
    if (!doc.is_object()) fail("(top level)", "an object", doc);
    // Filled aside and moved into the result only once every field has passed, so an error never
    // hands back half-read settings.
    ReviewSettings s;
    const Json* thresholds = section(doc, "thresholds");
    readLimit(thresholds, "noiseMaxPath", s.thresholds.noiseMaxPath);
    readLimit(thresholds, "bikeMinPath", s.thresholds.bikeMinPath);
    readLimit(thresholds, "bikeMaxArea", s.thresholds.bikeMaxArea);
    if (const auto it = doc.find("corrections"); it != doc.end()) s.corrections = readCorrections(*it);
    const Json* playback = section(doc, "playback");
    readNumber(playback, "playback", "framesPerSecond", 0.0, false, s.framesPerSecond);
    // Kept apart from the value because a file that spells out the default rate still has to win
    // over the sequence's and the video's rate in chooseFrameRate.
    s.framesPerSecondSet = playback != nullptr && playback->contains("framesPerSecond");
    if (playback) {
      const auto cache = playback->find("cacheMegabytes");
      if (cache != playback->end()) {
        if (!cache->is_number_unsigned()) fail("playback.cacheMegabytes", "a whole number >= 0", *cache);
        // The cap keeps the cast below in range. 2^40 megabytes of 2^20 bytes are 2^60 bytes,
        // which still fit a signed 64-bit count.
        if (cache->get<std::uint64_t>() > (1ull << 40)) fail("playback.cacheMegabytes", "a whole number >= 0", *cache);
        s.cacheMegabytes = static_cast<std::int64_t>(cache->get<std::uint64_t>());
      }
    }
    readNumber(section(doc, "images"), "images", "maxMegapixels", 0.0, false, s.maxMegapixels);
    // Without this section the identity stays empty, which reviewInForce takes as fitting whatever
    // list is loaded.
    if (const Json* list = section(doc, "detectionList")) s.detectionList = readIdentity(*list);
    // Read leniently, last: what cannot be read is kept aside in `doc` itself.
    EditsRead edits = readEditsSection(doc);
    s.edits = std::move(edits.settings);
    // Trouble in the edits is only a warning; the other settings still load and the result counts
    // as ok.
    if (!edits.problem.empty()) result.warning = prefix + edits.problem;
    // Dumped after the edits are read, so that what was kept aside in `doc` is in this text and
    // returns with the next save.
    s.keptJson = doc.dump();
    result.settings = std::move(s);
    result.ok = true;
  } catch (const FieldError& e) {
    result.error = prefix + e.text;
  }
  return result;
}

std::string serializeReviewSettings(const ReviewSettings& s) {
  Json doc = Json::object();
  if (!s.keptJson.empty()) {
    // Kept text came from a document that parsed; anything else starts afresh.
    Json kept = Json::parse(s.keptJson, nullptr, false);
    // Unreadable text gives a discarded value instead of an exception, and that fails this test,
    // leaving `doc` an empty object.
    if (kept.is_object()) doc = std::move(kept);
  }
  // Gives a section to write into, replacing anything there that is not an object. An ordered_json
  // object stores its members in a vector, so adding a section can move the others; finish with
  // one returned reference before adding the next.
  auto object = [&doc](const char* name) -> Json& {
    Json& part = doc[name];
    if (!part.is_object()) part = Json::object();
    return part;
  };
  Json& thresholds = object("thresholds");
  thresholds["noiseMaxPath"] = shortestDouble(s.thresholds.noiseMaxPath);
  thresholds["bikeMinPath"] = shortestDouble(s.thresholds.bikeMinPath);
  thresholds["bikeMaxArea"] = shortestDouble(s.thresholds.bikeMaxArea);
  doc["corrections"] = correctionsJson(s.corrections);
  Json& playback = object("playback");
  // A default rate that nobody set is erased rather than written. Otherwise the next load would
  // find it, mark it as set and rank it above the sequence's and the video's rate.
  if (s.framesPerSecondSet || s.framesPerSecond != ReviewSettings().framesPerSecond)
    playback["framesPerSecond"] = s.framesPerSecond;
  else
    playback.erase("framesPerSecond");
  playback["cacheMegabytes"] = s.cacheMegabytes;
  object("images")["maxMegapixels"] = s.maxMegapixels;
  writeEditsSection(doc, s.edits);
  // The kept document may still hold an older identity, so having none now means erasing it.
  if (s.detectionList) doc["detectionList"] = identityJson(*s.detectionList);
  else doc.erase("detectionList");
  return doc.dump(2) + "\n";
}

ReviewInForce reviewInForce(const ReviewSettings& settings, const std::optional<DetectionListIdentity>& current,
                            const std::string& fileName) {
  ReviewInForce inForce;
  const std::size_t corrections = settings.corrections.size(), edits = settings.edits.log.size();
  if (corrections == 0 && edits == 0) return inForce;
  // Settings that name no list apply to whichever is loaded. If they name one and `current` is
  // unknown, they cannot be matched, so nothing is applied and the warning is given.
  if (!settings.detectionList || (current && current->sameContent(*settings.detectionList))) {
    inForce.corrections = settings.corrections;
    inForce.edits = settings.edits.log;
    return inForce;
  }
  const auto counted = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string what;
  if (corrections > 0) what = counted(corrections, "correction", "corrections");
  if (edits > 0) what += (what.empty() ? "" : " and ") + counted(edits, "edit", "edits");
  // The sum picks the verb: one edit alone gives "1 edit was", while one correction and two edits
  // give "1 correction and 2 edits were".
  inForce.warning = "review file " + inQuotes(fileName) + ": " + what + (corrections + edits == 1 ? " was" : " were") +
                    " made on another detection list (size or content differ); kept in the file, not applied";
  return inForce;
}

// Makes `current` the list the settings belong to. True means that corrections or edits made on
// another list were moved out of `settings` into the kept JSON.
bool adoptDetectionList(ReviewSettings& settings, const DetectionListIdentity& current) {
  if (!settings.detectionList || (settings.corrections.empty() && settings.edits.log.empty()) ||
      settings.detectionList->sameContent(current)) {
    // Replaced even when the content matches, so the recorded modification time is the current
    // one.
    settings.detectionList = current;
    return false;
  }
  Json doc = settings.keptJson.empty() ? Json::object() : Json::parse(settings.keptJson, nullptr, false);
  if (!doc.is_object()) doc = Json::object();
  Json& aside = doc["setAsideCorrections"];
  // A missing member was just created as null and becomes a list here. An existing list is kept,
  // so each change of list adds an entry after the earlier ones.
  if (!aside.is_array()) aside = Json::array();
  Json entry = Json::object();
  // The old identity goes into the entry before it is overwritten below, so the entry still says
  // which list its corrections were made on.
  entry["detectionList"] = identityJson(*settings.detectionList);
  entry["corrections"] = correctionsJson(settings.corrections);
  if (!settings.edits.log.empty()) {
    Json log = Json::array();
    for (const TrackEdit& edit : settings.edits.log) log.push_back(editJson(edit));
    entry["edits"] = std::move(log);
  }
  aside.push_back(std::move(entry));
  // serializeReviewSettings starts from this text, which is how the entry reaches the file. The
  // entry holds copies, so the live lists can be cleared next.
  settings.keptJson = doc.dump();
  settings.corrections.clear();
  settings.edits.log.clear();
  settings.detectionList = current;
  return true;
}

// ---------------------------------------------------------------------------
// The file.

ReviewFile::ReviewFile(std::string path) : path_(std::move(path)) {}

ReviewLoad ReviewFile::load() {
  ReviewLoad result;
  // Reset before the early return for a missing file, so a flag from an earlier load cannot make
  // save rename a file that was never found damaged.
  keepDamaged_ = false;
  const std::string prefix = "review file " + inQuotes(path_) + ": ";
  const std::string after = "; running on the default settings, the file is left as it is until a setting changes "
                            "(then it is kept as " + inQuotes(path_ + ".bad") + ")";
  const ofFileContents read = ofReadRegularFile(path_, kMaxReviewFileBytes);
  if (read.error == ofFileError::missing) return result;
  result.exists = true;
  // A file that cannot be read counts as damaged like one that cannot be parsed, so the next save
  // moves it aside instead of writing over contents nobody saw.
  if (!read.ok()) {
    result.damaged = true;
    result.message = prefix + "cannot be read (" + read.message + ")" + after;
  } else {
    ReviewParse parsed = parseReviewSettings(read.bytes, path_);
    if (parsed.ok) {
      result.settings = std::move(parsed.settings);
      result.warning = std::move(parsed.warning);
    } else {
      result.damaged = true;
      result.message = parsed.error + after;
    }
  }
  keepDamaged_ = result.damaged;
  return result;
}

// Returns none on success, otherwise the message to show.
std::optional<std::string> ReviewFile::save(const ReviewSettings& settings) {
  const std::string prefix = "review file " + inQuotes(path_) + ": not saved, ";
  struct stat info {};
  const bool exists = ::stat(path_.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    // A folder or device in the way is the user's to move, not ours.
    return prefix + "something other than a regular file is in the way";
  }
  if (keepDamaged_ && exists) {
    // Kept before anything is written: the user may want what it held.
    const std::string bad = path_ + ".bad";
    // If this fails, nothing is written and the flag stays set, so the next save tries again to
    // keep the file.
    if (::rename(path_.c_str(), bad.c_str()) != 0) {
      return prefix + "cannot keep the damaged file as " + inQuotes(bad) + " (" + std::strerror(errno) + ")";
    }
    // Cleared before the write, whose failure must not matter here: the damaged file is already
    // aside, and a later rename would put another file in its place.
    keepDamaged_ = false;
  }
  const std::string failure = ofSaveFileAtomically(path_, serializeReviewSettings(settings));
  if (!failure.empty()) return prefix + failure;
  return std::nullopt;
}
