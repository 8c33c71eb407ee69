/*
 * Turns a line of text into a source of frames and decodes single frames from it, out of numbered
 * image files or a video. classifySourceLine makes a SourceSpec from the line and what is at its
 * path, openFrameSource builds the source for that spec, and decode then gives a DecodedImage with
 * either pixels or a problem and its message. Image files go through decodeImage, where threads
 * share one locked table of refusals per source. Video frames go through decodeLocked, with the
 * source's mutex held throughout. Both size the image with shownExtent and keep the unscaled size
 * in fullWidth and fullHeight.
 */
#include "playback/FrameSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "ofImage.h"
#include "ofTiming.h"

namespace {

// parseFileNamePattern takes one or two digits of width, so "%17d" to "%99d" are well formed and
// are turned down by this limit instead.
constexpr int kMaxPatternWidth = 16;

ImageProblem problemOf(ofVideoFrameProblem problem) {
  switch (problem) {
    case ofVideoFrameProblem::none: return ImageProblem::none;
    case ofVideoFrameProblem::refused: return ImageProblem::refused;
    case ofVideoFrameProblem::missing: return ImageProblem::missing;
  }
  // Reached only by a value outside the enumerators above. With no default case, a compiler can
  // warn when a new enumerator is left out of the switch.
  return ImageProblem::failed;
}

ImageProblem problemOf(ofDecodeStatus status) {
  switch (status) {
    case ofDecodeStatus::decoded: return ImageProblem::none;
    case ofDecodeStatus::damaged: return ImageProblem::damaged;
    case ofDecodeStatus::refused: return ImageProblem::refused;
    case ofDecodeStatus::failed: return ImageProblem::failed;
    case ofDecodeStatus::missing: return ImageProblem::missing;
    case ofDecodeStatus::notRegularFile: return ImageProblem::notRegularFile;
  }
  return ImageProblem::failed;
}

// The lowest-numbered file of `pattern` present, found by listing its folder
// without opening a file.
std::optional<std::string> firstFileOf(const FileNamePattern& pattern) {
  namespace fs = std::filesystem;
  // A pattern without a '/' has an empty folder, which is listed as ".". The names below are still
  // built with the empty folder, since numberOf compares them with the prefix as written and "./"
  // would not match.
  const std::string folder = pattern.folder().empty() ? "." : pattern.folder();
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::optional<int> lowest;
  // A listing that breaks off part way ends the loop without an error, and the lowest number seen
  // until then is used.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::optional<int> number = pattern.numberOf(pattern.folder() + it->path().filename().string());
    if (number && (!lowest || *number < *lowest)) lowest = number;
  }
  if (!lowest) return std::nullopt;
  // This gives back the very path that was listed, because numberOf accepts a name only when
  // format writes it the same way.
  return pattern.format(*lowest);
}

}  // namespace

// ---------------------------------------------------------------- image files

bool RememberedRefusals::find(const std::string& path, const ofFileIdentity& identity, DecodedImage& outcome) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = entries_.find(path);
  // An entry counts only while the file's identity is unchanged, so a replaced file is decoded
  // again. On false, outcome is left untouched, and decodeImage goes on to use it as a fresh
  // image.
  if (found == entries_.end() || !(found->second.identity == identity)) return false;
  // Starts from an empty image so that no pixels or sizes the caller had in outcome stay beside
  // the remembered problem.
  outcome = DecodedImage();
  outcome.problem = found->second.problem;
  outcome.message = found->second.message;
  outcome.decoderMessage = found->second.decoderMessage;
  return true;
}

void RememberedRefusals::remember(const std::string& path, const ofFileIdentity& identity,
                                  const DecodedImage& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  // One entry per path: the outcome of a newer version of the file replaces the older one.
  entries_[path] = Entry{identity, outcome.problem, outcome.message, outcome.decoderMessage};
}

std::size_t RememberedRefusals::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

FrameExtent shownExtent(FrameExtent own, float scale) {
  // Written as negated comparisons so that NaN, which fails both, also gives the image's own size.
  if (!(scale < 1.0f) || !(scale > 0.0f)) return own;
  // At scale 0.25 a side of 1001 becomes 250.25 and is shown as 251, and a side of 3 becomes 0.75
  // and is shown as 1. A length of 0 also gives 1; max(1, length) keeps the upper bound from
  // falling below the lower one, which std::clamp requires.
  const auto side = [scale](int length) {
    const float shown = std::ceil(static_cast<float>(length) * scale);
    return std::clamp(static_cast<int>(shown), 1, std::max(1, length));
  };
  return FrameExtent{side(own.width), side(own.height)};
}

DecodedImage decodeImage(const std::string& path, const ofDecodeLimits& limits, RememberedRefusals& refusals,
                         float scale) {
  DecodedImage image;
  // Taken before the decode, so a refusal is stored under the identity the file had before it was
  // read, not one it got meanwhile.
  const ofFileIdentity identity = ofGetFileIdentity(path);
  // Scale is not part of the lookup: a file refused at one scale is taken as refused at the others
  // too.
  if (identity.exists && refusals.find(path, identity, image)) return image;
  // Each thread keeps its buffer: a frame-sized block is mapped once, not per file.
  thread_local ofPixelBuffer buffer;
  ofDecodeResult result;
  // Shown smaller: the header's size gives the shown size, and a JPEG is
  // decoded no larger than needed for it (the rest is averaged down here).
  ofDecodeAtLeast atLeast;
  // When the header cannot be read, atLeast keeps its default and the decode still runs, so that
  // its status supplies the problem and message.
  if (scale < 1.0f && scale > 0.0f) {
    const ofImageHeader header = ofReadImageHeader(path);
    if (header.isValid()) {
      const FrameExtent shown = shownExtent(FrameExtent{header.width, header.height}, scale);
      atLeast = ofDecodeAtLeast{shown.width, shown.height};
    }
  }
  {
    // The enclosing braces end the span right after the decode, keeping the copy or resize below
    // out of its time.
    const ofTimedSpan timed("decode");
    result = ofDecodeImageFile(path, limits, buffer, atLeast);
  }
  image.problem = problemOf(result.status);
  image.message = result.message;
  image.decoderMessage = result.decoderMessage;
  if (result.hasPixels()) {
    const FrameExtent decoded{buffer.getWidth(), buffer.getHeight()};
    // The buffer may be smaller than the image in the file, so the size reported by the decoder
    // comes first and the buffer's size is only the fallback.
    image.fullWidth = result.imageWidth > 0 ? result.imageWidth : decoded.width;
    image.fullHeight = result.imageHeight > 0 ? result.imageHeight : decoded.height;
    // Worked out from the full size, as scaling the decoded size would shrink the image twice. A
    // 4000 x 3000 file at 0.25 is shown at 1000 x 750; if the buffer holds 2000 x 1500, it is
    // resized to that, not to 500 x 375.
    const FrameExtent shown = shownExtent(FrameExtent{image.fullWidth, image.fullHeight}, scale);
    image.width = shown.width;
    image.height = shown.height;
    if (shown == decoded) {
      // Copied, not moved, because the buffer belongs to the thread and its next decode writes
      // over it.
      image.rgb.assign(buffer.getData(), buffer.getData() + buffer.getByteCount());
    } else {
      const ofTimedSpan timed("resize");
      ofResizePixelsArea(buffer.getData(), decoded.width, decoded.height, 3, shown.width, shown.height, image.rgb);
    }
  } else if (identity.exists && image.problem != ImageProblem::missing) {
    // A missing file is not remembered, and neither is one that had no identity before the decode,
    // since a later lookup needs an existing file to compare with.
    refusals.remember(path, identity, image);
  }
  return image;
}

// ---------------------------------------------------------------- patterns

std::string FileNamePattern::format(int number) const {
  // The digits by hand: the user's text never reaches printf.
  std::string digits = std::to_string(number < 0 ? -static_cast<long long>(number) : static_cast<long long>(number));
  // The sign is kept apart from the digits because zeros go after it and spaces before it. The
  // digits above are negated as long long, since -INT_MIN does not fit in an int.
  const bool negative = number < 0;
  std::string field;
  // The sign counts towards the width: -5 at width 4 gives "-005" with zeros and "  -5" with
  // spaces. A number longer than the width gets no padding and is not cut.
  const int length = static_cast<int>(digits.size()) + (negative ? 1 : 0);
  if (zeroPad) {
    field = (negative ? "-" : "") + std::string(static_cast<std::size_t>(std::max(0, width - length)), '0') + digits;
  } else {
    field = std::string(static_cast<std::size_t>(std::max(0, width - length)), ' ') + (negative ? "-" : "") + digits;
  }
  return prefix + field + suffix;
}

std::optional<int> FileNamePattern::numberOf(std::string_view name) const {
  // At least one character must be left for the field. This also keeps the subtractions below from
  // wrapping around and the prefix and suffix from overlapping in a short name.
  if (name.size() <= prefix.size() + suffix.size()) return std::nullopt;
  if (name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix) return std::nullopt;
  std::string_view field = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Spaces, sign and digits are read loosely here; the comparison with format() at the end rejects
  // padding of the wrong kind or length.
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  bool negative = false;
  if (at < field.size() && field[at] == '-') {
    negative = true;
    ++at;
  }
  if (at == field.size() || field.size() - at > 10) return std::nullopt;
  long long value = 0;
  for (; at < field.size(); ++at) {
    if (field[at] < '0' || field[at] > '9') return std::nullopt;
    value = value * 10 + (field[at] - '0');
  }
  if (negative) value = -value;
  // Ten digits can exceed an int, as 9999999999 does, so the range is checked before the cast.
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  const int number = static_cast<int>(value);
  // Only the one spelling format() gives counts ("42.jpg" is not %06d's 42).
  if (format(number) != name) return std::nullopt;
  return number;
}

// The slash stays on, so that folder() + namePrefix() is the prefix again and folder() + a listed
// file name can be given to numberOf.
std::string FileNamePattern::folder() const {
  const std::size_t slash = prefix.rfind('/');
  return slash == std::string::npos ? std::string() : prefix.substr(0, slash + 1);
}

std::string FileNamePattern::namePrefix() const {
  const std::size_t slash = prefix.rfind('/');
  return slash == std::string::npos ? prefix : prefix.substr(slash + 1);
}

bool looksLikePattern(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // Both halves of "%%" are skipped together: "100%%" is a plain name, while in "%%%d" the third
    // '%' starts a field.
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

FileNamePatternParse parseFileNamePattern(std::string_view text) {
  FileNamePatternParse out;
  FileNamePattern pattern;
  int fields = 0;
  // Literal text goes to the prefix until a field has been read, then to the suffix. The pattern
  // is moved into the result only at the very end, so each error return leaves out.pattern empty.
  std::string* part = &pattern.prefix;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%') {
      part->push_back(c);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      part->push_back('%');
      ++i;
      continue;
    }
    // A field: '%', an optional '0', up to two digits of width, 'd'.
    std::size_t j = i + 1;
    bool zero = false;
    // A leading '0' is the padding flag, not part of the width, so "%0d" has no width digits and
    // is refused below.
    if (j < text.size() && text[j] == '0') {
      zero = true;
      ++j;
    }
    int width = 0, digits = 0;
    // Stops after a third digit, which is enough for the check below to refuse "%123d" and keeps
    // width from overflowing on a long run of digits.
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && digits < 3) {
      width = width * 10 + (text[j] - '0');
      ++j;
      ++digits;
    }
    if (j >= text.size() || text[j] != 'd' || digits > 2 || (zero && digits == 0)) {
      // Quotes from the '%' up to and including the character that did not fit, but not past the
      // end of the text: "%06x.jpg" is reported as "%06x". The position is counted from 1.
      const std::size_t shown = std::min(text.size() - i, std::max<std::size_t>(j - i + 1, 2));
      out.error = "\"" + std::string(text.substr(i, shown)) + "\" at character " + std::to_string(i + 1) +
                  " is not a number field (%d, %6d or %06d; %% for a percent sign)";
      return out;
    }
    if (width > kMaxPatternWidth) {
      out.error = "its number field is wider than " + std::to_string(kMaxPatternWidth) + " digits";
      return out;
    }
    // Checked before width and zeroPad are set, so a second field ends the parse without touching
    // the first one's values.
    if (++fields > 1) {
      out.error = "it has more than one number field";
      return out;
    }
    pattern.width = width;
    pattern.zeroPad = zero;
    part = &pattern.suffix;
    // Leaves i on the 'd', which the loop's own ++i then steps over.
    i = j;
  }
  if (fields == 0) {
    out.error = "it has no number field";
    return out;
  }
  // For "img%d/a.jpg" the suffix is "/a.jpg". Finding files by number lists one folder, taken from
  // the prefix, so the folder's name must not vary with the number.
  if (pattern.suffix.find('/') != std::string::npos) {
    out.error = "its number field is in a folder name, not in the file name";
    return out;
  }
  out.pattern = std::move(pattern);
  return out;
}

// The folder path goes into the prefix without being parsed, so a '%' in it is an ordinary
// character. Folder "seq" with ".jpg" gives "seq/0000012.jpg" for frame 12.
FileNamePattern folderPattern(const std::string& folderPath, const std::string& extension) {
  FileNamePattern pattern;
  pattern.prefix = folderPath + "/";
  pattern.suffix = extension;
  pattern.width = 7;
  pattern.zeroPad = true;
  return pattern;
}

// ---------------------------------------------------------------- classifying

const char* sourceKindName(SourceKind kind) {
  switch (kind) {
    case SourceKind::folder: return "folder";
    case SourceKind::pattern: return "file-name pattern";
    case SourceKind::video: return "video file";
    case SourceKind::none: return "no companion";
  }
  return "folder";
}

// The line must be exactly "-"; surrounding spaces are not trimmed here.
bool namesNoCompanion(std::string_view line) { return line == "-"; }

PathKind pathKindOf(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder counts as a folder. Any failure counts as
  // missing, a path that may not be searched included.
  if (::stat(path.c_str(), &info) != 0) return PathKind::missing;
  if (S_ISDIR(info.st_mode)) return PathKind::folder;
  if (S_ISREG(info.st_mode)) return PathKind::regularFile;
  return PathKind::other;
}

SourceClassification classifySourceLine(std::string_view text, const std::string& resolved, PathKind kindOfResolved,
                                        bool allowNone) {
  SourceClassification out;
  SourceSpec spec;
  if (namesNoCompanion(text)) {
    if (!allowNone) {
      out.error = "\"-\" (no images) is only allowed for the companion";
      return out;
    }
    spec.kind = SourceKind::none;
    out.spec = spec;
    return out;
  }
  if (looksLikePattern(text)) {
    // The line is the pattern; the data folder before it is taken literally,
    // whatever characters its name holds.
    FileNamePatternParse parsed = parseFileNamePattern(text);
    // The data folder can be split off only when resolved ends with the line as written.
    const bool endsWithText = resolved.size() >= text.size() &&
                              std::string_view(resolved).substr(resolved.size() - text.size()) == text;
    if (parsed.pattern && endsWithText) {
      // With text "img/%06d.jpg" and resolved "/data/50%/img/%06d.jpg", the prefix grows from
      // "img/" to "/data/50%/img/". Parsing resolved as a whole would stumble over the '%' in the
      // folder's name.
      parsed.pattern->prefix = resolved.substr(0, resolved.size() - text.size()) + parsed.pattern->prefix;
      spec.kind = SourceKind::pattern;
      spec.path = resolved;
      spec.pattern = std::move(parsed.pattern);
      out.spec = std::move(spec);
      return out;
    }
    // A folder or file whose name holds a '%' is still what it is.
    if (kindOfResolved == PathKind::missing) {
      out.error = "\"" + std::string(text) + "\" is not a file-name pattern: " + parsed.error;
      return out;
    }
  }
  spec.path = resolved;
  spec.kind = kindOfResolved == PathKind::regularFile || kindOfResolved == PathKind::other ? SourceKind::video
                                                                                             : SourceKind::folder;
  out.spec = std::move(spec);
  return out;
}

// ---------------------------------------------------------------- image sequences

ImageSequenceSource::ImageSequenceSource(SourceKind kind, FileNamePattern pattern, const ofDecodeLimits& limits)
    : kind_(kind), pattern_(std::move(pattern)), limits_(limits) {
  // Uses the member pattern_, as the parameter has been moved from by now. A pattern is described
  // by the name of its file number 0, a folder by its path with the trailing '/'.
  description_ = kind_ == SourceKind::folder ? pattern_.folder() : pattern_.format(0);
}

// Only the frame and the scale of the request matter here: each file is decoded by itself, so
// nothing is decoded on the way. Of the members used, only refusals_ changes between calls, and it
// has its own lock.
DecodedImage ImageSequenceSource::decode(const SourceFrameRequest& request, const SourceFramesOnTheWay*) {
  return decodeImage(pathOf(request.frame), limits_, refusals_, request.scale);
}

// Only the lowest-numbered file is tried; if its header cannot be read, the answer is none,
// without a look at the next file.
std::optional<FrameExtent> ImageSequenceSource::declaredExtent() const {
  const std::optional<std::string> first = firstFileOf(pattern_);
  if (!first) return std::nullopt;
  const ofImageHeader header = ofReadImageHeader(*first);
  if (!header.isValid()) return std::nullopt;
  return FrameExtent{header.width, header.height};
}

std::optional<int> ImageSequenceSource::autoFrameCount() const {
  namespace fs = std::filesystem;
  const std::string folder = pattern_.folder().empty() ? "." : pattern_.folder();
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::optional<int> highest;
  // Names only: no file is opened or examined.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    const std::optional<int> number = pattern_.numberOf(pattern_.folder() + name);
    if (number && (!highest || *number > *highest)) highest = number;
  }
  // Gaps do not lower the count: files 3 and 7 alone give 8. INT_MAX is turned down because adding
  // one would overflow.
  if (!highest || *highest == INT_MAX) return std::nullopt;
  return *highest + 1;
}

// ---------------------------------------------------------------- video

DecodedImage decodedImageOf(ofVideoFrame&& frame) {
  DecodedImage image;
  image.problem = problemOf(frame.problem);
  image.message = std::move(frame.message);
  // Set before the early return, so that a frame without pixels carries the flag too.
  image.announced = frame.outsideFile;
  // Width stays at its default here, and decodeLocked later tests width > 0 to tell whether there
  // is an image.
  if (!frame.hasPixels()) return image;
  image.width = image.fullWidth = frame.width;
  image.height = image.fullHeight = frame.height;
  if (frame.channels == 3) {
    image.rgb = std::move(frame.pixels);
    return image;
  }
  // Widened before multiplying, so that the product is not computed as an int.
  const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
  image.rgb.resize(count * 3);
  // Any channel count other than 3 is read as one byte per pixel: a grey value of 200 becomes 200,
  // 200, 200.
  for (std::size_t i = 0; i < count; ++i) image.rgb[3 * i] = image.rgb[3 * i + 1] = image.rgb[3 * i + 2] = frame.pixels[i];
  return image;
}

// The source takes over the reader, which must not be null, as the methods below use it without a
// check.
VideoFrameSource::VideoFrameSource(std::unique_ptr<ofVideoReader> reader, int firstFrameNumber, bool grey)
    : reader_(std::move(reader)), firstFrameNumber_(firstFrameNumber), grey_(grey) {}

DecodedImage VideoFrameSource::decode(const SourceFrameRequest& request, const SourceFramesOnTheWay* onTheWay) {
  // Held for the whole decode, including the calls to wants and take. Those must not call decode,
  // tryDecode or counters of this same source, because the mutex is not recursive.
  std::lock_guard<std::mutex> lock(mutex_);
  return decodeLocked(request, onTheWay);
}

std::optional<DecodedImage> VideoFrameSource::tryDecode(const SourceFrameRequest& request,
                                                        const SourceFramesOnTheWay* onTheWay) {
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  // None means only that the source is busy; a frame that cannot be decoded still comes back as an
  // image with its problem.
  if (!lock.owns_lock()) return std::nullopt;
  return decodeLocked(request, onTheWay);
}

// The caller must hold mutex_, as this drives the one reader and takes no lock itself.
DecodedImage VideoFrameSource::decodeLocked(const SourceFrameRequest& request, const SourceFramesOnTheWay* onTheWay) {
  ofVideoOutput output;
  output.format = grey_ ? ofVideoPixelFormat::grey : ofVideoPixelFormat::rgb;
  output.width = request.width;
  output.height = request.height;
  const FrameExtent own{reader_->info().width, reader_->info().height};
  // A requested size counts only when both sides are positive, and the scale is then ignored. With
  // 0 x 0 and a scale of 0.5, a 1920 x 1080 video is converted at 960 x 540; at a scale of 1 the
  // output size stays as requested.
  if (output.width <= 0 || output.height <= 0) {
    const FrameExtent shown = shownExtent(own, request.scale);
    if (!(shown == own)) {
      output.width = shown.width;
      output.height = shown.height;
    }
  }
  output.cancel = request.cancel;
  // Kept in 64 bits so that adding it to or subtracting it from a frame number cannot overflow an
  // int.
  const std::int64_t first = firstFrameNumber_;
  ofVideoFramesOnTheWay passOn;
  if (onTheWay != nullptr && onTheWay->wants && onTheWay->take) {
    // The reader counts from 0 and the caller from firstFrameNumber_: with a first number of 1,
    // the reader's frame 11 is offered as frame 12. Both functions capture locals by reference, so
    // they must not be kept beyond this call.
    passOn.wants = [&](std::int64_t n) {
      const std::int64_t f = n + first;
      return f >= INT_MIN && f <= INT_MAX && onTheWay->wants(static_cast<int>(f));
    };
    passOn.take = [&](ofVideoFrame&& frame) {
      // The cast relies on wants having already turned down numbers that do not fit in an int.
      const int f = static_cast<int>(frame.frame + first);
      DecodedImage image = decodedImageOf(std::move(frame));
      // decodedImageOf sees only the converted frame and sets the full size to that, so the
      // video's own size is put back here.
      if (image.width > 0) {
        image.fullWidth = own.width;
        image.fullHeight = own.height;
      }
      onTheWay->take(f, std::move(image));
    };
  }
  DecodedImage image = decodedImageOf(
      reader_->decodeFrame(static_cast<std::int64_t>(request.frame) - first, output, onTheWay ? &passOn : nullptr));
  // The frame asked for needs the same correction as those handed over on the way.
  if (image.width > 0) {
    image.fullWidth = own.width;
    image.fullHeight = own.height;
  }
  return image;
}

std::optional<FrameExtent> VideoFrameSource::declaredExtent() const {
  return FrameExtent{reader_->info().width, reader_->info().height};
}

std::optional<int> VideoFrameSource::autoFrameCount() const {
  // This is the last frame number plus one, not the number of frames: 300 frames starting at 1
  // give 301. A sum that is negative or too large for an int gives none.
  const std::int64_t count = reader_->info().frameCount + firstFrameNumber_;
  if (count < 0 || count > INT_MAX) return std::nullopt;
  return static_cast<int>(count);
}

ofVideoReader::Counters VideoFrameSource::counters() const {
  // Waits for a running decode to finish, since the reader updates its counters while decoding.
  std::lock_guard<std::mutex> lock(mutex_);
  return reader_->counters();
}

FrameSourceOpening openFrameSource(const SourceSpec& spec, const std::string& extension,
                                   const FrameSourceSettings& settings) {
  FrameSourceOpening out;
  switch (spec.kind) {
    case SourceKind::none:
      // Both source and error stay empty, so ok() is true with a null source; a caller has to test
      // source before using it.
      return out;
    case SourceKind::folder:
      out.source = std::make_unique<ImageSequenceSource>(SourceKind::folder, folderPattern(spec.path, extension),
                                                         settings.limits);
      return out;
    case SourceKind::pattern:
      // SourceSpec can hold the pattern kind without a parsed pattern, and the dereference below
      // needs one.
      if (!spec.pattern) {
        out.error = "\"" + spec.path + "\" is not a file-name pattern";
        return out;
      }
      out.source = std::make_unique<ImageSequenceSource>(SourceKind::pattern, *spec.pattern, settings.limits);
      return out;
    case SourceKind::video: {
      ofVideoReaderSettings video;
      video.limits = settings.limits;
      video.indexPath = settings.indexPath;
      video.decoderThreads = settings.decoderThreads;
      video.progress = settings.progress;
      // This flag belongs to the opening; each later decode has its own in SourceFrameRequest.
      video.cancel = settings.cancel;
      ofVideoOpenResult opened = ofVideoReader::open(spec.path, video);
      // Moved out before the result is checked, so that a failed opening passes on its notes as
      // well.
      out.notes = std::move(opened.notes);
      if (!opened.ok()) {
        out.error = opened.message;
        return out;
      }
      out.source =
          std::make_unique<VideoFrameSource>(std::move(opened.reader), settings.firstFrameNumber, settings.companion);
      return out;
    }
  }
  return out;
}
