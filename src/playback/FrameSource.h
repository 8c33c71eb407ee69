#pragma once
// Where the images of one side of the view come from: a folder of numbered
// files, a file-name pattern, or a video file; and how a line of CONFIG.txt
// names one of them.
//
// Implemented:
//  - frame numbers: frame f is file number f of a folder or pattern; for a
//    video, frame f is decoded frame f - firstFrameNumber (0-based,
//    presentation order);
//  - file-name patterns with exactly one printf-style integer field (`%d`,
//    `%6d`, `%06d`), `%%` for a percent sign, the field in the file name (not
//    in a folder); parsed and formatted here, never handed to printf;
//  - the `auto` frame count: a video's frame count (plus firstFrameNumber);
//    for a folder or pattern the highest number present plus one, found by
//    listing the folder without opening a file;
//  - threads: an image source is stateless and decodes from any number of
//    threads at once; a video source holds one decoder and serialises its
//    callers (decode waits, tryDecode does not), so the natural use is one
//    worker at a time per video, handing every frame it decodes on the way to
//    the cache;
//  - the shown size: a request's scale below 1 gives the image scaled down to
//    shownExtent (area average): a video converts its frame at that size, an
//    image file is decoded whole and then averaged down.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ofFile.h"
#include "ofImageCodec.h"
#include "ofVideoReader.h"
#include "playback/FrameCache.h"

// Remembered outcomes of images that gave no pixels for a reason other than
// being missing. Safe from any thread.
class RememberedRefusals {
 public:
  // The outcome remembered for this version of the file, if any (no pixels).
  bool find(const std::string& path, const ofFileIdentity& identity, DecodedImage& outcome) const;
  void remember(const std::string& path, const ofFileIdentity& identity, const DecodedImage& outcome);
  std::size_t size() const;

 private:
  struct Entry {
    ofFileIdentity identity;
    ImageProblem problem = ImageProblem::failed;
    std::string message;
    std::string decoderMessage;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

// The size an image of `own` size is shown at when drawn at `scale`: each side
// scale times its own, rounded up, at least 1; its own size at a scale of 1 or
// more (or an unusable one).
FrameExtent shownExtent(FrameExtent own, float scale);

// Decodes one image file, unless `refusals` remembers this version of it as
// refused or failed; new refusals and failures are remembered. Below a
// `scale` of 1 the pixels are averaged down to shownExtent (fullWidth and
// fullHeight keep the file's own size).
DecodedImage decodeImage(const std::string& path, const ofDecodeLimits& limits, RememberedRefusals& refusals,
                         float scale = 1.0f);

// A file name with one integer field, e.g. "img1/%06d.jpg": prefix "img1/",
// six digits padded with zeros, suffix ".jpg".
struct FileNamePattern {
  std::string prefix;  // before the field, %% already turned into %
  std::string suffix;  // after the field
  int width = 0;       // at least this many characters (0: as printf's %d)
  bool zeroPad = false;

  // The file name of `number`, as printf would write it ("-000042" for -42
  // with %07d).
  std::string format(int number) const;
  // The number whose name `name` is (the whole path as format gives it), or
  // none when no number formats to exactly this name.
  std::optional<int> numberOf(std::string_view name) const;
  // The folder part of the prefix with its trailing '/' ("" for none) and the
  // rest, the start of the file's own name.
  std::string folder() const;
  std::string namePrefix() const;
  bool operator==(const FileNamePattern& o) const {
    return prefix == o.prefix && suffix == o.suffix && width == o.width && zeroPad == o.zeroPad;
  }
};

struct FileNamePatternParse {
  std::optional<FileNamePattern> pattern;
  std::string error;  // why `text` is not a pattern, e.g. "it has two number fields"; "" when it is
};

// Reads `text` as a pattern: exactly one `%d`, `%Nd` or `%0Nd` (N up to 2
// digits, at most 16), `%%` for '%', no other `%`, the field after the last '/'.
FileNamePatternParse parseFileNamePattern(std::string_view text);

// True when `text` holds a field that is meant as a number field: a '%' that
// is not half of "%%" (so a malformed pattern is told apart from a plain name).
bool looksLikePattern(std::string_view text);

// The pattern a folder of the described form stands for: "<folder>/%07d<extension>".
FileNamePattern folderPattern(const std::string& folderPath, const std::string& extension);

// ---------------------------------------------------------------- CONFIG.txt lines 1 and 2

enum class SourceKind { folder, pattern, video, none };
const char* sourceKindName(SourceKind kind);  // "folder", "file-name pattern", "video file", "no companion"

// Line 2 "-": no companion.
bool namesNoCompanion(std::string_view line);

// What is at a path, as far as classifying a line goes.
enum class PathKind { missing, folder, regularFile, other };
PathKind pathKindOf(const std::string& path);

struct SourceSpec {
  SourceKind kind = SourceKind::folder;
  std::string path;                        // folder or video: the path to open; pattern: the full pattern text
  std::optional<FileNamePattern> pattern;  // pattern: parsed, with the data folder in its prefix
};

struct SourceClassification {
  std::optional<SourceSpec> spec;
  std::string error;  // e.g. "\"img/%06x.jpg\" is not a file-name pattern: ..."; "" when spec is set
};

// How line 1 or 2 of CONFIG.txt is read. `text` is the line as written,
// `resolved` the path it names (the data folder prepended unless it starts
// with '/'), `kindOfResolved` what is there. In this order: "-" is no
// companion (where `allowNone`); a text with one valid number field is a
// pattern; an existing folder is a folder; a regular file (or any other
// non-folder) is a video; a text with a malformed field is an error; anything
// else (nothing there) is a folder, as the described form always was, whose
// frames are then missing.
SourceClassification classifySourceLine(std::string_view text, const std::string& resolved, PathKind kindOfResolved,
                                        bool allowNone);

// ---------------------------------------------------------------- sources

// A request to a source: the frame, and the size it is shown at: `scale`
// below 1 scales it down (see shownExtent); a video also takes a size
// (width x height, 0 x 0 for none) before the scale.
struct SourceFrameRequest {
  int frame = 0;
  int width = 0;
  int height = 0;
  float scale = 1.0f;
  // A video's decode gives up between packets once this is set (the frame
  // then comes back missing, and is not to be kept).
  const std::atomic<bool>* cancel = nullptr;
};

// Frames a video decodes on the way to the one asked for, in the source's own
// frame numbers: `wants` is asked first (say no to what is cached already),
// `take` gets the image.
struct SourceFramesOnTheWay {
  std::function<bool(int frame)> wants;
  std::function<void(int frame, DecodedImage&& image)> take;
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual SourceKind kind() const = 0;
  // Decodes one frame; a frame with nothing to show comes back with its
  // problem and message (missing, refused, failed). Never throws.
  virtual DecodedImage decode(const SourceFrameRequest& request, const SourceFramesOnTheWay* onTheWay = nullptr) = 0;
  // As decode, but none at once when another thread is decoding from this
  // source (a video); image sources always decode.
  virtual std::optional<DecodedImage> tryDecode(const SourceFrameRequest& request,
                                                const SourceFramesOnTheWay* onTheWay = nullptr) = 0;
  // True: decode may run on several threads at once (images). False: calls
  // are serialised inside, give the source to one worker at a time (video).
  virtual bool decodesInParallel() const = 0;
  // What `auto` on line 4 of CONFIG.txt gives: the number of frames (the last
  // frame plus one); none when the source cannot tell (no file matches).
  virtual std::optional<int> autoFrameCount() const = 0;
  // The frame size the source declares, for laying out the view when a frame
  // shows nothing: a video's size, the size in the header of a sequence's
  // first file; none when it cannot tell. May list a folder: call it once,
  // off the loop thread.
  virtual std::optional<FrameExtent> declaredExtent() const = 0;
  // The path or pattern, for messages.
  virtual const std::string& describe() const = 0;
  // What frame `frame` is read from, for messages: its file, or a video's
  // path and the frame ("data/frames.mp4 frame 12").
  virtual std::string nameOf(int frame) const = 0;
};

// Numbered image files: a folder of the described form or a pattern.
class ImageSequenceSource : public FrameSource {
 public:
  ImageSequenceSource(SourceKind kind, FileNamePattern pattern, const ofDecodeLimits& limits);
  SourceKind kind() const override { return kind_; }
  DecodedImage decode(const SourceFrameRequest& request, const SourceFramesOnTheWay* onTheWay = nullptr) override;
  std::optional<DecodedImage> tryDecode(const SourceFrameRequest& request,
                                        const SourceFramesOnTheWay* onTheWay = nullptr) override {
    return decode(request, onTheWay);
  }
  bool decodesInParallel() const override { return true; }
  std::optional<int> autoFrameCount() const override;
  std::optional<FrameExtent> declaredExtent() const override;
  const std::string& describe() const override { return description_; }
  std::string nameOf(int frame) const override { return pathOf(frame); }

  // The file of frame f.
  std::string pathOf(int frame) const { return pattern_.format(frame); }

 private:
  SourceKind kind_;
  FileNamePattern pattern_;
  ofDecodeLimits limits_;
  std::string description_;
  RememberedRefusals refusals_;
};

// A video file: one decoder, callers serialised.
class VideoFrameSource : public FrameSource {
 public:
  // `grey`: frames given as their luma (a companion mask), three equal channels.
  VideoFrameSource(std::unique_ptr<ofVideoReader> reader, int firstFrameNumber, bool grey);
  SourceKind kind() const override { return SourceKind::video; }
  DecodedImage decode(const SourceFrameRequest& request, const SourceFramesOnTheWay* onTheWay = nullptr) override;
  std::optional<DecodedImage> tryDecode(const SourceFrameRequest& request,
                                        const SourceFramesOnTheWay* onTheWay = nullptr) override;
  bool decodesInParallel() const override { return false; }
  std::optional<int> autoFrameCount() const override;
  std::optional<FrameExtent> declaredExtent() const override;
  const std::string& describe() const override { return reader_->name(); }
  std::string nameOf(int frame) const override { return reader_->name() + " frame " + std::to_string(frame); }

  int firstFrameNumber() const { return firstFrameNumber_; }
  const ofVideoInfo& info() const { return reader_->info(); }
  // The reader's counters (seeks, packets, conversions); safe while no decode runs.
  ofVideoReader::Counters counters() const;

 private:
  DecodedImage decodeLocked(const SourceFrameRequest& request, const SourceFramesOnTheWay* onTheWay);

  std::unique_ptr<ofVideoReader> reader_;
  int firstFrameNumber_;
  bool grey_;
  mutable std::mutex mutex_;
};

struct FrameSourceSettings {
  ofDecodeLimits limits;
  int firstFrameNumber = 0;  // video only: frame f is decoded frame f - firstFrameNumber
  bool companion = false;    // a video companion is shown as grey
  std::string indexPath;     // video: where its keyframe index is cached ("" beside it, "-" nowhere)
  int decoderThreads = 0;
  ofVideoProgressFunction progress;           // video: the index pass
  const std::atomic<bool>* cancel = nullptr;  // video: cancels the open
};

struct FrameSourceOpening {
  std::unique_ptr<FrameSource> source;  // null for no companion, and on error
  std::string error;                    // one line naming the file; "" when opened (or none asked)
  std::vector<std::string> notes;       // one line each (index cache, cut short, rotation)
  bool ok() const { return error.empty(); }
};

// Opens what a classified line names. A video is opened (probed, indexed) here.
FrameSourceOpening openFrameSource(const SourceSpec& spec, const std::string& extension,
                                   const FrameSourceSettings& settings);

// The image of a decoded video frame: grey becomes three equal channels.
DecodedImage decodedImageOf(ofVideoFrame&& frame);
