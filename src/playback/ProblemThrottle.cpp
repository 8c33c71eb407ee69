/*
 * Turns decoding outcomes into a bounded number of console lines. imageProblemNote maps a
 * DecodedImage to a kind and a reason, which the caller passes to note. There, damaged and shown
 * files are remembered by name, while missing and unreadable ones are counted in a group per
 * folder and kind. Pending counts leave through note, poll or finish, whichever comes first once
 * they are owed.
 */
#include "playback/ProblemThrottle.h"

#include <cctype>

namespace {

std::string imageTypeOf(const std::string& file) {
  const std::size_t dot = file.rfind('.');
  const std::size_t slash = file.rfind('/');
  // A dot before the last slash belongs to a folder name, so "shots.png/0001" has no extension and
  // counts as "image".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "image";
  std::string extension = file.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "png") return "PNG";
  if (extension == "jpg" || extension == "jpeg") return "JPEG";
  return "image";
}

std::string count(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::optional<ImageProblemNote> imageProblemNote(const DecodedImage& image) {
  ImageProblemNote note{FileProblem::damaged, image.decoderMessage};
  switch (image.problem) {
    case ImageProblem::none: return std::nullopt;
    case ImageProblem::missing: note.kind = FileProblem::missing; break;
    case ImageProblem::notRegularFile: note = {FileProblem::unreadable, image.message}; break;
    case ImageProblem::failed:
      // Only the start of the message tells a failed read from a failed decode. If that wording
      // changes, such files move from counting per folder to a line per file.
      if (image.message.rfind("cannot read ", 0) == 0) note = {FileProblem::unreadable, image.message};
      break;
    // The two enums use "damaged" differently: an ImageProblem::damaged image is still shown,
    // while a failed or refused one becomes FileProblem::damaged.
    case ImageProblem::damaged: note.kind = FileProblem::shown; break;
    case ImageProblem::refused: note.reason = image.message; break;
  }
  if (note.reason.empty()) note.reason = image.message;
  return note;
}

std::string ProblemThrottle::summaryLine(const Group& group) {
  const std::string frames = count(group.pending, "more frame", "more frames");
  if (group.kind == FileProblem::missing) return group.folder + ": " + frames + " without a " + group.imageType;
  return group.folder + ": " + frames + " with an unreadable " + group.imageType;
}

std::vector<std::string> ProblemThrottle::note(FileProblem kind, const std::string& folder,
                                               const std::string& file, const std::string& reason,
                                               double now) {
  std::vector<std::string> lines;
  if (kind == FileProblem::damaged || kind == FileProblem::shown) {
    // The file name alone is the key, so a file already noted as damaged gets no second line as
    // shown, nor the other way round.
    if (!damagedFiles_.insert(file).second) return lines;
    // An image on screen is never called unusable.
    if (kind == FileProblem::shown)
      lines.push_back(file + ": shown" + (reason.empty() ? std::string() : "; " + reason));
    else
      lines.push_back("cannot use " + file + (reason.empty() ? std::string() : ": " + reason));
    return lines;
  }
  for (Group& group : groups_) {
    if (group.kind != kind || group.folder != folder) continue;
    ++group.pending;
    ++group.total;
    if (now < group.lastLineAt) group.lastLineAt = now;
    // With the first line at 0 s, a report at 4 s is only counted; one at 11 s prints "2 more
    // frames" and restarts the interval.
    if (now - group.lastLineAt >= kSummaryIntervalSeconds) {
      lines.push_back(summaryLine(group));
      group.pending = 0;
      group.lastLineAt = now;
    }
    return lines;
  }
  Group group;
  group.kind = kind;
  group.folder = folder;
  group.imageType = imageTypeOf(file);
  // The first report counts in the total but not in pending, since the line below already names
  // it.
  group.total = 1;
  group.lastLineAt = now;
  const std::string later = " (more are counted, not listed)";
  if (kind == FileProblem::missing) {
    lines.push_back(folder + ": " + file + " is missing" + later);
  } else {
    lines.push_back(folder + ": cannot read " + file + (reason.empty() ? std::string() : ": " + reason) + later);
  }
  groups_.push_back(group);
  return lines;
}

std::vector<std::string> ProblemThrottle::poll(double now) {
  std::vector<std::string> lines;
  for (Group& group : groups_) {
    if (now < group.lastLineAt) group.lastLineAt = now;
    if (group.pending == 0 || now - group.lastLineAt < kSummaryIntervalSeconds) continue;
    lines.push_back(summaryLine(group));
    group.pending = 0;
    group.lastLineAt = now;
  }
  return lines;
}

std::vector<std::string> ProblemThrottle::finish() {
  std::vector<std::string> lines;
  for (const Group& group : groups_) {
    if (group.pending == 0) continue;
    // The total also covers the first report and those already summarised, so it can exceed the
    // count before it.
    lines.push_back(summaryLine(group) + " (" + std::to_string(group.total) + " in all)");
  }
  groups_.clear();
  damagedFiles_.clear();
  return lines;
}
