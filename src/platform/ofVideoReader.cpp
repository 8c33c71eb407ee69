#include "ofVideoReader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "ofFile.h"
#include "ofTiming.h"
#include "ofVideoSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kIoBufferBytes = 1 << 16;
// Packets the decoder may hold back before it gives a frame out (B-frame
// reordering, frame threads), beyond which a frame that has not come out is
// taken as missing.
constexpr int kDecoderDelayPackets = 48;
constexpr int kMaxConsecutiveReadErrors = 16;
constexpr int kProgressEveryPackets = 512;
constexpr int kMaxDecoderThreads = 8;

// Where a reader's bytes come from: a regular file or bytes in memory, shared
// by every reader of the same video.
struct VideoSource {
  std::string name;
  std::shared_ptr<const ofRegularFileReader> file;
  std::shared_ptr<const std::string> bytes;
  std::uint64_t size() const { return file ? file->identity().size : bytes->size(); }
};

// One reader's position in its source, for libavformat's custom I/O.
struct IoState {
  std::shared_ptr<const VideoSource> source;
  std::uint64_t position = 0;
  // While set, reads give zeros without touching the file: a pass over an
  // MP4's packets whose places and times come from its sample tables needs
  // none of the sample bytes.
  bool skim = false;
  const std::atomic<bool>* cancel = nullptr;
  std::string readError;
};

int readIo(void* opaque, std::uint8_t* buffer, int size) {
  auto* io = static_cast<IoState*>(opaque);
  if (io->cancel != nullptr && io->cancel->load()) return AVERROR_EXIT;
  const std::uint64_t total = io->source->size();
  if (io->position >= total || size <= 0) return AVERROR_EOF;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size),
                                                                            total - io->position));
  std::int64_t got = 0;
  if (io->skim) {
    std::memset(buffer, 0, want);
    got = static_cast<std::int64_t>(want);
  } else if (io->source->file) {
    got = io->source->file->readAt(io->position, buffer, want, &io->readError);
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
  } else {
    std::memcpy(buffer, io->source->bytes->data() + io->position, want);
    got = static_cast<std::int64_t>(want);
  }
  io->position += static_cast<std::uint64_t>(got);
  return static_cast<int>(got);
}

std::int64_t seekIo(void* opaque, std::int64_t offset, int whence) {
  auto* io = static_cast<IoState*>(opaque);
  const auto total = static_cast<std::int64_t>(io->source->size());
  std::int64_t target = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return total;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = static_cast<std::int64_t>(io->position) + offset; break;
    case SEEK_END: target = total + offset; break;
    default: return AVERROR(EINVAL);
  }
  if (target < 0) return AVERROR(EINVAL);
  io->position = static_cast<std::uint64_t>(target);
  return target;
}

int interruptIo(void* opaque) {
  const auto* io = static_cast<const IoState*>(opaque);
  return io->cancel != nullptr && io->cancel->load() ? 1 : 0;
}

std::string avReason(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

int decoderThreads(int asked) {
  if (asked > 0) return std::min(asked, kMaxDecoderThreads);
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, kMaxDecoderThreads);
}

bool overLimit(int width, int height, const ofDecodeLimits& limits) {
  return width <= 0 || height <= 0 ||
         static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > limits.maxPixels ||
         width > limits.maxWidth || height > limits.maxHeight;
}

std::string limitText(int width, int height, const ofDecodeLimits& limits) {
  char text[200];
  std::snprintf(text, sizeof text, "%d x %d pixels (%.1f megapixels) a frame, over the limit of %.1f megapixels",
                width, height, static_cast<double>(width) * height / 1e6, limits.maxPixels / 1e6);
  return text;
}

}  // namespace

// Everything that holds the library's types, kept out of the header.
struct ofVideoReader::State {
  std::shared_ptr<const VideoSource> source;
  IoState io;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  int threads = 1;

  // The decoder's run: started at a keyframe, fed packets in decode order.
  bool running = false;
  bool pendingPacket = false;   // `packet` holds the next packet to send
  bool draining = false;        // the end was reached and the decoder flushed
  std::int32_t nextPacket = 0;  // decode index of the next packet to send
  std::int64_t lastOutput = -1; // presentation index of the last frame out
  std::unordered_set<std::int64_t> missing;  // frames found missing, not tried again
  std::uint64_t cutAt = 0;      // the file's size when packets lie past it; 0 when whole
  std::int64_t presentFrames = -1;  // frames in the file when it lists more; -1 when all are

  ~State() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format != nullptr) {
      AVIOContext* pb = format->pb;
      avformat_close_input(&format);
      if (pb != nullptr) {
        av_freep(&pb->buffer);
        avio_context_free(&pb);
      }
    }
  }
};

ofVideoReader::ofVideoReader() = default;
ofVideoReader::~ofVideoReader() = default;

std::string ofVideoLibraryVersion() {
  const unsigned v = avcodec_version();
  return "libavcodec " + std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xff) + "." +
         std::to_string(v & 0xff);
}

ofVideoOpenResult ofVideoReader::open(const std::string& path, const ofVideoReaderSettings& settings) {
  ofVideoOpenResult result;
  ofRegularFileOpening opened = ofOpenRegularFile(path);
  if (!opened.ok()) {
    result.error = ofVideoOpenError::unreadable;
    result.message = "cannot open video " + path + ": " + opened.message;
    // ofOpenRegularFile's message already names the file.
    const std::string prefix = "cannot read " + path + ": ";
    if (opened.message.compare(0, prefix.size(), prefix) == 0)
      result.message = "cannot open video " + path + ": " + opened.message.substr(prefix.size());
    return result;
  }
  auto source = std::make_shared<VideoSource>();
  source->name = path;
  source->file = std::make_shared<ofRegularFileReader>(std::move(opened.file));
  return openSource(source, path, settings, nullptr);
}

ofVideoOpenResult ofVideoReader::openMemory(std::string bytes, const std::string& name,
                                            const ofVideoReaderSettings& settings) {
  auto source = std::make_shared<VideoSource>();
  source->name = name;
  source->bytes = std::make_shared<const std::string>(std::move(bytes));
  ofVideoReaderSettings memorySettings = settings;
  memorySettings.indexPath = "-";
  return openSource(source, name, memorySettings, nullptr);
}

ofVideoOpenResult ofVideoReader::reopen() const {
  ofVideoReaderSettings again = settings_;
  again.progress = nullptr;
  again.cancel = nullptr;
  return openSource(state_->source, name_, again, index_);
}

namespace {

// Opens the container through our I/O. Returns 0 or the library's error.
int openContainer(ofVideoReader::State& state, const std::string& name, const std::atomic<bool>* cancel,
                  std::uint64_t maxPixels);

// One pass over the stream's packets without decoding.
struct IndexPass {
  std::vector<ofVideoPacket> packets;
  bool cancelled = false;
};
IndexPass readPackets(ofVideoReader::State& state, const ofVideoReaderSettings& settings);

}  // namespace

ofVideoOpenResult ofVideoReader::openSource(std::shared_ptr<const void> sourceAny, const std::string& name,
                                            const ofVideoReaderSettings& settings,
                                            std::shared_ptr<const ofVideoIndex> index) {
  ofEnsureVideoLibrary();
  ofVideoOpenResult result;
  auto fail = [&](ofVideoOpenError error, const std::string& message) {
    result.reader.reset();
    result.error = error;
    result.message = message + ofVideoLibraryLastWords();
    return std::move(result);
  };
  ofVideoClearLibraryLastWords();

  std::unique_ptr<ofVideoReader> reader(new ofVideoReader());
  reader->name_ = name;
  reader->settings_ = settings;
  reader->state_ = std::make_unique<State>();
  State& state = *reader->state_;
  state.source = std::static_pointer_cast<const VideoSource>(sourceAny);
  state.threads = decoderThreads(settings.decoderThreads);

  const int opened = openContainer(state, name, settings.cancel, settings.limits.maxPixels);
  if (opened < 0) {
    if (settings.cancel != nullptr && settings.cancel->load())
      return fail(ofVideoOpenError::cancelled, "opening video " + name + " was cancelled");
    if (!state.io.readError.empty())
      return fail(ofVideoOpenError::unreadable, "cannot read video " + name + ": " + state.io.readError);
    return fail(ofVideoOpenError::notVideo, "cannot open video " + name + ": " + avReason(opened));
  }
  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(state.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream == AVERROR_DECODER_NOT_FOUND)
    return fail(ofVideoOpenError::noDecoder, "cannot decode video " + name + ": no decoder for its codec");
  if (stream < 0) return fail(ofVideoOpenError::noVideoStream, "video file " + name + " has no video stream");
  state.stream = stream;
  AVStream* st = state.format->streams[stream];
  for (unsigned i = 0; i < state.format->nb_streams; ++i)
    if (static_cast<int>(i) != stream) state.format->streams[i]->discard = AVDISCARD_ALL;
  const AVCodecParameters* par = st->codecpar;
  if (overLimit(par->width, par->height, settings.limits)) {
    if (par->width <= 0 || par->height <= 0)
      return fail(ofVideoOpenError::notVideo, "cannot open video " + name + ": its video stream has no frame size");
    return fail(ofVideoOpenError::refused,
                "video file " + name + " is " + limitText(par->width, par->height, settings.limits));
  }

  ofVideoInfo& info = reader->info_;
  info.width = par->width;
  info.height = par->height;
  info.codecName = avcodec_get_name(par->codec_id);
  info.containerName = state.format->iformat != nullptr ? state.format->iformat->name : "";
  {
    std::size_t sideSize = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &sideSize);
    if (matrix != nullptr && sideSize >= 9 * sizeof(std::int32_t)) {
      const double angle = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
      if (std::isfinite(angle)) {
        // The matrix turns counter-clockwise; people say "rotated 90" for clockwise.
        int degrees = static_cast<int>(std::lround(-angle)) % 360;
        if (degrees < 0) degrees += 360;
        info.rotationDegrees = degrees;
      }
    }
  }

  // The keyframe index: given, cached, or built now.
  const bool cacheFile = state.source->file != nullptr && settings.indexPath != "-";
  const std::string indexPath = settings.indexPath.empty() ? name + ".index" : settings.indexPath;
  std::optional<ofVideoIndexKey> key;
  if (!index && cacheFile) {
    std::string keyError;
    key = ofVideoIndexKeyOf(*state.source->file, &keyError);
    if (!key) return fail(ofVideoOpenError::unreadable, "cannot read video " + name + ": " + keyError);
    // A cache file holds 29 bytes a packet and every packet is at least a
    // byte of the video: anything longer is not this video's index.
    const std::uint64_t maxIndexBytes = 64 + 32 * std::max<std::uint64_t>(key->size, 1);
    const ofFileContents cached = ofReadRegularFile(indexPath, static_cast<std::size_t>(maxIndexBytes));
    if (cached.ok()) {
      std::string why;
      std::optional<ofVideoIndex> parsed = ofParseVideoIndex(cached.bytes, *key, &why);
      if (parsed) {
        index = std::make_shared<const ofVideoIndex>(std::move(*parsed));
        info.indexFromCache = true;
      } else if (why != "it was made for another version of the video") {
        result.notes.push_back("keyframe index " + indexPath + " not used (" + why + "); rebuilt");
      }
    }
  }
  if (!index) {
    IndexPass pass = readPackets(state, settings);
    if (pass.cancelled) return fail(ofVideoOpenError::cancelled, "opening video " + name + " was cancelled");
    auto built = std::make_shared<ofVideoIndex>(
        ofMakeVideoIndex(std::move(pass.packets), st->time_base.num, st->time_base.den));
    index = built;
    if (cacheFile && built->frameCount() > 0) {
      const std::string saveError = ofSaveFileAtomically(indexPath, ofSerializeVideoIndex(*built, *key));
      if (!saveError.empty())
        result.notes.push_back("keyframe index of " + name + " kept in memory only: " + saveError);
    }
  }
  reader->index_ = index;
  info.frameCount = index->frameCount();
  info.fastSeek = index->order != ofVideoFrameOrder::startCounts;
  if (info.frameCount == 0) return fail(ofVideoOpenError::noFrames, "video file " + name + " has no frames");

  info.framesPerSecond = index->averageFrameRate();
  if (!(info.framesPerSecond > 0.0)) {
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    info.framesPerSecond = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
  }

  // A file cut short: the container lists more frames than it holds (MP4's
  // tables survive a cut at the end), or its index places packets past the
  // end. Those frames are missing, said once.
  const std::uint64_t fileSize = state.source->size();
  std::int64_t cutFrames = 0, firstCut = -1;
  if (st->nb_frames > static_cast<std::int64_t>(index->packets.size())) {
    const std::int64_t listed = st->nb_frames - static_cast<std::int64_t>(index->packets.size());
    // Bounded by the file: a header cannot make a short file a long video.
    if (listed <= static_cast<std::int64_t>(fileSize)) {
      state.presentFrames = info.frameCount;
      info.frameCount += listed;
      cutFrames = listed;
      firstCut = state.presentFrames;
    }
  }
  for (std::int64_t f = 0; f < index->frameCount(); ++f) {
    const ofVideoPacket& p = index->packets[static_cast<std::size_t>(index->frames[f].packet)];
    if (p.pos >= 0 && static_cast<std::uint64_t>(p.pos) + static_cast<std::uint64_t>(std::max(p.size, 0)) > fileSize) {
      ++cutFrames;
      if (firstCut < 0 || f < firstCut) firstCut = f;
      state.cutAt = fileSize;
    }
  }
  if (cutFrames > 0) {
    result.notes.push_back("video file " + name + " is cut short at byte " + std::to_string(fileSize) + ": " +
                           std::to_string(cutFrames) + " of its " + std::to_string(info.frameCount) +
                           " frames are missing, from frame " + std::to_string(firstCut) + " on");
  }
  if (info.rotationDegrees != 0)
    result.notes.push_back("video file " + name + " is marked as rotated by " + std::to_string(info.rotationDegrees) +
                           " degrees; frames are shown as stored");
  if (!info.fastSeek)
    result.notes.push_back("video file " + name +
                           " has no usable time stamps: frames are found by decoding from the start");

  // The decoder.
  if (decoder == nullptr) decoder = avcodec_find_decoder(par->codec_id);
  if (decoder == nullptr)
    return fail(ofVideoOpenError::noDecoder, "cannot decode video " + name + ": no decoder for " + info.codecName);
  state.codec = avcodec_alloc_context3(decoder);
  if (state.codec == nullptr || avcodec_parameters_to_context(state.codec, par) < 0)
    return fail(ofVideoOpenError::noDecoder, "cannot decode video " + name + ": decoder setup failed");
  state.codec->pkt_timebase = st->time_base;
  state.codec->thread_count = state.threads;
  state.codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  state.codec->max_pixels = static_cast<std::int64_t>(std::min<std::uint64_t>(settings.limits.maxPixels, INT_MAX));
  const int codecOpened = avcodec_open2(state.codec, decoder, nullptr);
  if (codecOpened < 0)
    return fail(ofVideoOpenError::noDecoder, "cannot decode video " + name + ": " + avReason(codecOpened));
  state.packet = av_packet_alloc();
  state.frame = av_frame_alloc();
  if (state.packet == nullptr || state.frame == nullptr)
    return fail(ofVideoOpenError::noDecoder, "cannot decode video " + name + ": out of memory");
  state.running = false;
  // The cancel flag and the progress callback belong to this open only: the
  // caller's flag may be gone by the next read.
  state.io.cancel = nullptr;
  reader->settings_.cancel = nullptr;
  reader->settings_.progress = nullptr;

  result.reader = std::move(reader);
  result.error = ofVideoOpenError::none;
  result.message.clear();
  return result;
}

namespace {

int openContainer(ofVideoReader::State& state, const std::string& name, const std::atomic<bool>* cancel,
                  std::uint64_t maxPixels) {
  state.io.source = state.source;
  state.io.position = 0;
  state.io.cancel = cancel;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (buffer == nullptr) return AVERROR(ENOMEM);
  AVIOContext* pb = avio_alloc_context(buffer, kIoBufferBytes, 0, &state.io, readIo, nullptr, seekIo);
  if (pb == nullptr) {
    av_free(buffer);
    return AVERROR(ENOMEM);
  }
  AVFormatContext* format = avformat_alloc_context();
  if (format == nullptr) {
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    return AVERROR(ENOMEM);
  }
  format->pb = pb;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->interrupt_callback.callback = interruptIo;
  format->interrupt_callback.opaque = &state.io;
  // The file name only helps the format guess; the bytes decide.
  int error = avformat_open_input(&format, name.c_str(), nullptr, nullptr);
  if (error < 0) {
    // avformat_open_input frees the context on failure, not our I/O.
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    return error;
  }
  state.format = format;
  // The probe decodes a few frames: same pixel limit, one thread.
  std::vector<AVDictionary*> options(format->nb_streams, nullptr);
  for (AVDictionary*& o : options) {
    av_dict_set_int(&o, "max_pixels", static_cast<std::int64_t>(std::min<std::uint64_t>(maxPixels, INT_MAX)), 0);
    av_dict_set(&o, "threads", "1", 0);
  }
  // A probe that ends early (a stream without frames, a cut file) leaves the
  // streams as the header describes them: enough to go on.
  avformat_find_stream_info(format, options.empty() ? nullptr : options.data());
  for (AVDictionary*& o : options) av_dict_free(&o);
  return 0;
}

IndexPass readPackets(ofVideoReader::State& state, const ofVideoReaderSettings& settings) {
  IndexPass pass;
  AVFormatContext* format = state.format;
  AVStream* st = format->streams[state.stream];
  // An MP4's sample tables already list every packet: skim the bytes.
  const std::string container = format->iformat != nullptr ? format->iformat->name : "";
  const bool skim = settings.skimContainerIndex && container.find("mp4") != std::string::npos && st->nb_frames > 0 &&
                    avformat_index_get_entries_count(st) == st->nb_frames;
  if (skim) pass.packets.reserve(static_cast<std::size_t>(st->nb_frames));
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) return pass;
  state.io.skim = skim;
  int errors = 0;
  std::int64_t sinceProgress = 0;
  ofVideoIndexProgress progress;
  progress.bytesTotal = state.source->size();
  for (;;) {
    if (settings.cancel != nullptr && settings.cancel->load()) {
      pass.cancelled = true;
      break;
    }
    const int read = av_read_frame(format, packet);
    if (read == AVERROR_EOF) break;
    if (read == AVERROR_EXIT) {
      pass.cancelled = true;
      break;
    }
    if (read < 0) {
      if (++errors > kMaxConsecutiveReadErrors || avio_feof(format->pb)) break;
      continue;
    }
    errors = 0;
    if (packet->stream_index == state.stream) {
      ofVideoPacket p;
      p.pts = packet->pts == AV_NOPTS_VALUE ? kVideoNoTimestamp : packet->pts;
      p.dts = packet->dts == AV_NOPTS_VALUE ? kVideoNoTimestamp : packet->dts;
      p.pos = packet->pos;
      p.size = packet->size;
      p.keyframe = (packet->flags & AV_PKT_FLAG_KEY) != 0;
      p.discard = (packet->flags & AV_PKT_FLAG_DISCARD) != 0;
      pass.packets.push_back(p);
    }
    av_packet_unref(packet);
    if (++sinceProgress >= kProgressEveryPackets) {
      sinceProgress = 0;
      progress.bytesRead = state.io.position;
      progress.packets = static_cast<std::int64_t>(pass.packets.size());
      if (settings.progress && !settings.progress(progress)) {
        pass.cancelled = true;
        break;
      }
    }
  }
  state.io.skim = false;
  av_packet_free(&packet);
  if (settings.progress && !pass.cancelled) {
    progress.bytesRead = progress.bytesTotal;
    progress.packets = static_cast<std::int64_t>(pass.packets.size());
    settings.progress(progress);
  }
  return pass;
}

}  // namespace

// ---------------------------------------------------------------- decoding

namespace {

enum class SkipResult { found, overshot, failed };

// Reads packets of the stream until the one at `target` (decode order), which
// is left in state.packet. Packets are recognised by their decode time and
// place in the file.
SkipResult skipToPacket(ofVideoReader::State& state, const ofVideoIndex& index, std::int32_t target) {
  const ofVideoPacket& want = index.packets[static_cast<std::size_t>(target)];
  const std::size_t limit = index.packets.size() + 64;
  int errors = 0;
  for (std::size_t reads = 0; reads < limit; ++reads) {
    const int read = av_read_frame(state.format, state.packet);
    if (read == AVERROR_EOF) return SkipResult::failed;
    if (read < 0) {
      if (++errors > kMaxConsecutiveReadErrors || avio_feof(state.format->pb)) return SkipResult::failed;
      continue;
    }
    errors = 0;
    if (state.packet->stream_index != state.stream) {
      av_packet_unref(state.packet);
      continue;
    }
    const std::int64_t dts = state.packet->dts == AV_NOPTS_VALUE ? kVideoNoTimestamp : state.packet->dts;
    const std::int64_t pos = state.packet->pos;
    const bool sameDts = dts == want.dts;
    const bool samePos = pos < 0 || want.pos < 0 || pos == want.pos;
    if (sameDts && samePos) return SkipResult::found;
    const bool after = (want.dts != kVideoNoTimestamp && dts != kVideoNoTimestamp)
                           ? dts > want.dts
                           : (want.pos >= 0 && pos >= 0 && pos > want.pos);
    av_packet_unref(state.packet);
    if (after) return SkipResult::overshot;
  }
  return SkipResult::failed;
}

// Reads `target` packets of the stream from the current place (the start).
bool countToPacket(ofVideoReader::State& state, std::int32_t target) {
  std::int32_t seen = 0;
  int errors = 0;
  for (;;) {
    const int read = av_read_frame(state.format, state.packet);
    if (read == AVERROR_EOF) return false;
    if (read < 0) {
      if (++errors > kMaxConsecutiveReadErrors || avio_feof(state.format->pb)) return false;
      continue;
    }
    errors = 0;
    if (state.packet->stream_index == state.stream) {
      if (seen == target) return true;
      ++seen;
    }
    av_packet_unref(state.packet);
  }
}

bool rewindToStart(ofVideoReader::State& state) {
  if (av_seek_frame(state.format, state.stream, INT64_MIN, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0) return true;
  if (av_seek_frame(state.format, -1, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD) >= 0) return true;
  return avformat_seek_file(state.format, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0) >= 0;
}

}  // namespace

namespace {

// Starts a decoder run at the keyframe packet `target`: the packet is left in
// state.packet as the next to send.
bool seekToPacket(ofVideoReader::State& state, const ofVideoIndex& index, std::int32_t target) {
  avcodec_flush_buffers(state.codec);
  av_packet_unref(state.packet);
  state.pendingPacket = false;
  state.running = false;
  state.draining = false;
  state.lastOutput = -1;
  const ofVideoPacket& want = index.packets[static_cast<std::size_t>(target)];
  std::int64_t time = want.dts != kVideoNoTimestamp ? want.dts : want.pts;
  if (want.pts != kVideoNoTimestamp && want.pts < time) time = want.pts;
  const AVRational base = state.format->streams[state.stream]->time_base;
  // One second back each try, in case the container's own index places the
  // keyframe differently.
  const std::int64_t step = base.num > 0 ? std::max<std::int64_t>(1, base.den / base.num) : 1;
  bool found = false;
  if (time != kVideoNoTimestamp && index.order != ofVideoFrameOrder::startCounts) {
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
      if (av_seek_frame(state.format, state.stream, time - attempt * step, AVSEEK_FLAG_BACKWARD) < 0) continue;
      const SkipResult skipped = skipToPacket(state, index, target);
      found = skipped == SkipResult::found;
      if (skipped == SkipResult::failed) break;
    }
  }
  // The sure way: from the start, packet by packet.
  if (!found) found = rewindToStart(state) && countToPacket(state, target);
  if (!found) return false;
  state.pendingPacket = true;
  state.running = true;
  state.nextPacket = target;
  // Counted frames: the first one out is the first of the keyframe's GOP.
  if (index.order != ofVideoFrameOrder::timestamps) state.lastOutput = index.framesBeforePacket(target) - 1;
  return true;
}

}  // namespace

ofVideoFrame ofVideoReader::decodeFrame(std::int64_t n, const ofVideoOutput& output,
                                        const ofVideoFramesOnTheWay* onTheWay) {
  State& state = *state_;
  const ofVideoIndex& index = *index_;
  ofVideoFrame result;
  result.frame = n;
  auto missing = [&](const std::string& why) {
    result.problem = ofVideoFrameProblem::missing;
    result.message = "frame " + std::to_string(n) + " of video " + name_ + " " + why;
    result.pixels.clear();
    return std::move(result);
  };
  result.outsideFile = true;
  if (n < 0 || n >= info_.frameCount)
    return missing("does not exist (the video has " + std::to_string(info_.frameCount) + " frames)");
  if (state.presentFrames >= 0 && n >= state.presentFrames) return missing("lies past the end of the file (cut short)");
  const ofVideoIndexFrame& meta = index.frames[static_cast<std::size_t>(n)];
  const ofVideoPacket& own = index.packets[static_cast<std::size_t>(meta.packet)];
  if (state.cutAt > 0 && own.pos >= 0 &&
      static_cast<std::uint64_t>(own.pos) + static_cast<std::uint64_t>(std::max(own.size, 0)) > state.cutAt)
    return missing("lies past the end of the file (cut short)");
  result.outsideFile = false;
  if (state.missing.count(n) > 0) return missing("could not be decoded");

  // After the end was reached the decoder still gives out what it holds.
  const bool carryOn = state.running && n > state.lastOutput && meta.seekPacket <= state.nextPacket;
  if (!carryOn) {
    ++counters_.seeks;
    if (!seekToPacket(state, index, meta.seekPacket)) return missing("cannot be reached (seek failed)");
  }

  auto convert = [&](AVFrame* decoded, std::int64_t at) {
    const ofTimedSpan timed("convert");
    ofVideoFrame out;
    out.frame = at;
    if (overLimit(decoded->width, decoded->height, settings_.limits)) {
      out.problem = ofVideoFrameProblem::refused;
      out.message = "frame " + std::to_string(at) + " of video " + name_ + " is " +
                    limitText(decoded->width, decoded->height, settings_.limits);
      return out;
    }
    const int width = output.width > 0 && output.height > 0 ? output.width : decoded->width;
    const int height = output.width > 0 && output.height > 0 ? output.height : decoded->height;
    const bool grey = output.format == ofVideoPixelFormat::grey;
    const AVPixelFormat target = grey ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_RGB24;
    const bool smaller = width < decoded->width || height < decoded->height;
    auto source = static_cast<AVPixelFormat>(decoded->format);
    bool fullRange = decoded->color_range == AVCOL_RANGE_JPEG;
    // The old "J" formats are full-range YUV under another name.
    switch (source) {
      case AV_PIX_FMT_YUVJ420P: source = AV_PIX_FMT_YUV420P; fullRange = true; break;
      case AV_PIX_FMT_YUVJ422P: source = AV_PIX_FMT_YUV422P; fullRange = true; break;
      case AV_PIX_FMT_YUVJ444P: source = AV_PIX_FMT_YUV444P; fullRange = true; break;
      default: break;
    }
    state.scaler = sws_getCachedContext(state.scaler, decoded->width, decoded->height, source, width, height, target,
                                        smaller ? SWS_AREA : SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (state.scaler == nullptr) {
      out.problem = ofVideoFrameProblem::missing;
      out.message = "frame " + std::to_string(at) + " of video " + name_ + " cannot be converted to RGB";
      return out;
    }
    int colourSpace = SWS_CS_DEFAULT;
    if (decoded->colorspace == AVCOL_SPC_BT709) colourSpace = SWS_CS_ITU709;
    if (decoded->colorspace == AVCOL_SPC_BT2020_NCL || decoded->colorspace == AVCOL_SPC_BT2020_CL)
      colourSpace = SWS_CS_BT2020;
    sws_setColorspaceDetails(state.scaler, sws_getCoefficients(colourSpace), fullRange ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    out.width = width;
    out.height = height;
    out.channels = grey ? 1 : 3;
    // swscale's vector code writes whole blocks past the end of a packed last
    // row (e.g. RGB at widths that are not a multiple of 16): a row and a
    // block of slack, dropped (size only) after the conversion.
    const std::size_t packed = static_cast<std::size_t>(width) * height * out.channels;
    out.pixels.resize(packed + static_cast<std::size_t>(width) * out.channels + 64);
    std::uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * out.channels, 0, 0, 0};
    sws_scale(state.scaler, decoded->data, decoded->linesize, 0, decoded->height, planes, strides);
    out.pixels.resize(packed);
    out.problem = ofVideoFrameProblem::none;
    ++counters_.framesConverted;
    return out;
  };

  // Which frame came out: by its time stamp, or by counting from the start.
  auto identify = [&](const AVFrame* decoded) -> std::int64_t {
    if (index.order != ofVideoFrameOrder::timestamps) return state.lastOutput + 1;
    std::int64_t ts = decoded->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = decoded->pts;
    if (ts == AV_NOPTS_VALUE) return -1;
    return index.frameOfTimestamp(ts);
  };

  const std::int64_t distance = static_cast<std::int64_t>(meta.packet) - state.nextPacket;
  std::int64_t budget = std::max<std::int64_t>(distance, 0) + kDecoderDelayPackets + 2 * state.threads;
  int readErrors = 0;
  for (;;) {
    // Everything the decoder has ready.
    for (;;) {
      const int received = avcodec_receive_frame(state.codec, state.frame);
      if (received == AVERROR(EAGAIN)) break;
      if (received < 0) {
        // The end of the stream (after draining) or a decoder failure.
        state.running = false;
        state.missing.insert(n);
        return missing("could not be decoded");
      }
      const std::int64_t at = identify(state.frame);
      if (at < 0) {
        av_frame_unref(state.frame);
        continue;
      }
      state.lastOutput = at;
      const bool broken = state.frame->decode_error_flags != 0 || (state.frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
      if (at == n) {
        if (broken) {
          av_frame_unref(state.frame);
          state.missing.insert(n);
          return missing("is damaged in the file");
        }
        ofVideoFrame out = convert(state.frame, n);
        av_frame_unref(state.frame);
        return out;
      }
      if (onTheWay != nullptr && !broken && onTheWay->wants && onTheWay->take && onTheWay->wants(at))
        onTheWay->take(convert(state.frame, at));
      av_frame_unref(state.frame);
      if (at > n) {
        state.missing.insert(n);
        return missing("could not be decoded");
      }
    }
    if (output.cancel != nullptr && output.cancel->load()) return missing("was not decoded (cancelled)");
    if (budget-- <= 0) {
      state.missing.insert(n);
      return missing("could not be decoded");
    }
    // The next packet.
    if (state.draining) {
      state.running = false;
      state.missing.insert(n);
      return missing("could not be decoded");
    }
    if (!state.pendingPacket) {
      const int read = av_read_frame(state.format, state.packet);
      if (read == AVERROR_EOF || (read < 0 && (++readErrors > kMaxConsecutiveReadErrors ||
                                               avio_feof(state.format->pb)))) {
        state.draining = true;
        avcodec_send_packet(state.codec, nullptr);
        continue;
      }
      if (read < 0) continue;
      readErrors = 0;
      if (state.packet->stream_index != state.stream) {
        av_packet_unref(state.packet);
        continue;
      }
    }
    state.pendingPacket = false;
    const int sent = avcodec_send_packet(state.codec, state.packet);
    if (sent == AVERROR(EAGAIN)) {
      // Cannot happen after draining the outputs; keep the packet regardless.
      state.pendingPacket = true;
      continue;
    }
    av_packet_unref(state.packet);
    ++state.nextPacket;
    ++counters_.packetsDecoded;
    // A damaged packet is refused by the decoder: its frame will not come out.
  }
}
