/*
 * Turns packed 8-bit frames into a compressed video file through FFmpeg's scaler, encoder and
 * muxer. create() prepares the whole chain and writes the container header; addFrame() converts,
 * time-stamps and encodes one picture, and drainEncoder() passes finished packets to the muxer.
 * finish() flushes the encoder, replays kept packets for the repeats, completes the container and
 * renames the temp file. The calls must come in that order, since they share one State, whose
 * running time stamp also gives the length by which repeats are shifted.
 */
#include "ofVideoWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ofVideoSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

std::string avReason(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

}  // namespace

// Owns every library object of one writer. Members start out null, so a create() that fails
// halfway can destroy it at any stage.
struct ofVideoWriter::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::string tempPath;
  // In encoder time base units: one past the last time stamp given out, so the next frame's
  // default and, at the end, the length of the encoded part.
  std::int64_t nextPts = 0;
  bool headerWritten = false;
  bool finished = false;
  std::vector<AVPacket*> kept;  // encoded packets, for the repeats

  ~State() {
    for (AVPacket*& p : kept) av_packet_free(&p);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format != nullptr) {
      // The output must be closed first: freeing the format context does not close its pb.
      if (format->pb != nullptr) avio_closep(&format->pb);
      avformat_free_context(format);
    }
    // Until finish() has renamed it, the temp file is removed along with the writer, including
    // after a finish() that failed.
    if (!finished && !tempPath.empty()) std::remove(tempPath.c_str());
  }
};

ofVideoWriter::ofVideoWriter() = default;
ofVideoWriter::~ofVideoWriter() = default;

std::string ofVideoWriter::encoderName() const {
  return state_ && state_->codec && state_->codec->codec ? state_->codec->codec->name : "";
}

ofVideoWriterOpening ofVideoWriter::create(const std::string& path, const ofVideoWriterSettings& settings) {
  ofEnsureVideoLibrary();
  ofVideoClearLibraryLastWords();
  ofVideoWriterOpening result;
  // Returning through this also destroys the local writer, and with it whatever State holds by
  // then. The last words were cleared above, so they can only stem from this call.
  auto fail = [&](const std::string& why) {
    result.writer.reset();
    result.message = "cannot write video " + path + ": " + why + ofVideoLibraryLastWords();
    return std::move(result);
  };
  if (settings.width <= 0 || settings.height <= 0) return fail("no frame size given");
  // Written as a negation so that NaN is rejected too.
  if (!(settings.framesPerSecond > 0.0)) return fail("the frame rate must be positive");
  if (settings.repeat < 1) return fail("repeat must be at least 1");
  // A repeat only shifts the time stamps of packets already encoded, so the first GOP must not
  // refer to an earlier one, and the length must be countable in whole frames.
  if (settings.repeat > 1 && (settings.openGop || settings.timeBaseDenominator > 0))
    return fail("repeats need closed GOPs at a constant rate");

  std::unique_ptr<ofVideoWriter> writer(new ofVideoWriter());
  writer->path_ = path;
  writer->settings_ = settings;
  writer->state_ = std::make_unique<State>();
  State& s = *writer->state_;
  s.tempPath = path + ".tmp";

  // The container from the real name's extension; the bytes go to the temp file.
  const AVOutputFormat* container = av_guess_format(nullptr, path.c_str(), nullptr);
  if (container == nullptr) return fail("unknown container for this file name (use .mp4, .mov, .mkv or .avi)");
  // The container is passed explicitly because the name given here ends in .tmp, which says
  // nothing about the format.
  int error = avformat_alloc_output_context2(&s.format, container, nullptr, s.tempPath.c_str());
  if (error < 0 || s.format == nullptr) return fail(avReason(error));

  const char* encoderName = settings.codec == ofVideoCodec::h264 ? "libx264" : "mpeg4";
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
  if (encoder == nullptr) return fail(std::string("the encoder ") + encoderName + " is not in this FFmpeg build");
  s.stream = avformat_new_stream(s.format, nullptr);
  s.codec = avcodec_alloc_context3(encoder);
  if (s.stream == nullptr || s.codec == nullptr) return fail("out of memory");

  AVCodecContext* c = s.codec;
  c->width = settings.width;
  c->height = settings.height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  const AVRational rate = av_d2q(settings.framesPerSecond, 100000);
  c->framerate = rate;
  // At 25 frames a second the rate is 25/1 and the unit 1/25 s, so time stamp n is frame n. A
  // denominator of 1000 counts milliseconds instead.
  c->time_base = settings.timeBaseDenominator > 0 ? AVRational{1, settings.timeBaseDenominator} : av_inv_q(rate);
  c->gop_size = std::max(1, settings.gopLength);
  c->keyint_min = c->gop_size;
  c->max_b_frames = std::max(0, settings.maxBFrames);
  c->thread_count = settings.threads;
  // Containers with this flag keep the codec's parameters in their header rather than in the
  // packets. Like the options below, it must be set before the encoder is opened.
  if (s.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (settings.bitRate > 0) c->bit_rate = settings.bitRate;
  if (settings.codec == ofVideoCodec::h264) {
    av_opt_set(c->priv_data, "preset", settings.preset.c_str(), 0);
    if (settings.bitRate <= 0) av_opt_set_double(c->priv_data, "crf", settings.quality, 0);
    // Keyframes exactly every gopLength frames: no extra ones at scene cuts.
    std::string params = "scenecut=0";
    if (settings.openGop) params += ":open-gop=1";
    av_opt_set(c->priv_data, "x264-params", params.c_str(), 0);
  } else {
    if (!settings.openGop) {
      c->flags |= AV_CODEC_FLAG_CLOSED_GOP;
      // Closed GOPs need scene-cut keyframes off.
      av_opt_set_int(c, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
    }
    if (settings.bitRate <= 0) {
      c->flags |= AV_CODEC_FLAG_QSCALE;
      // The quantiser is held to 2 .. 31, so a quality of 40 encodes as 31.
      c->global_quality = FF_QP2LAMBDA * std::clamp(settings.quality, 2, 31);
    }
  }
  error = avcodec_open2(c, encoder, nullptr);
  if (error < 0) return fail("cannot start the encoder " + std::string(encoderName) + ": " + avReason(error));
  // Copied only after opening, when the encoder has filled in its header data.
  error = avcodec_parameters_from_context(s.stream->codecpar, c);
  if (error < 0) return fail(avReason(error));
  // Only a request: the muxer may choose another unit while writing the header, which is why
  // packets are rescaled before each write.
  s.stream->time_base = c->time_base;
  s.stream->avg_frame_rate = rate;
  if (settings.rotationDegrees % 360 != 0) {
    std::uint8_t* matrix = av_stream_new_side_data(s.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t));
    if (matrix == nullptr) return fail("out of memory");
    // Set takes a clockwise angle (reading it back gives counter-clockwise).
    av_display_rotation_set(reinterpret_cast<std::int32_t*>(matrix), settings.rotationDegrees);
  }

  error = avio_open(&s.format->pb, s.tempPath.c_str(), AVIO_FLAG_WRITE);
  if (error < 0) return fail("cannot create " + s.tempPath + ": " + avReason(error));
  AVDictionary* muxerOptions = nullptr;
  if (settings.fastStart) av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
  error = avformat_write_header(s.format, &muxerOptions);
  // Frees the options the muxer did not take; one it does not know, such as movflags outside
  // MP4/MOV, is no error.
  av_dict_free(&muxerOptions);
  if (error < 0) return fail(avReason(error));
  s.headerWritten = true;

  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (s.frame == nullptr || s.packet == nullptr) return fail("out of memory");
  s.frame->format = c->pix_fmt;
  s.frame->width = c->width;
  s.frame->height = c->height;
  if (av_frame_get_buffer(s.frame, 0) < 0) return fail("out of memory");
  const AVPixelFormat input = settings.input == ofVideoPixelFormat::grey ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_RGB24;
  // Input and output sizes are equal, so this converts only the pixel format.
  s.scaler = sws_getContext(c->width, c->height, input, c->width, c->height, c->pix_fmt, SWS_BILINEAR, nullptr,
                            nullptr, nullptr);
  if (s.scaler == nullptr) return fail("no conversion to YUV for this size");
  result.writer = std::move(writer);
  return result;
}

namespace {

// Writes what the encoder has ready; keeps a copy when repeats follow.
std::string drainEncoder(ofVideoWriter::State& s, bool keep) {
  // One frame sent may yield no packet or several, as B-frames wait for later ones. EAGAIN means
  // more input is needed, EOF that a flush is complete.
  for (;;) {
    const int got = avcodec_receive_packet(s.codec, s.packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return std::string();
    if (got < 0) return avReason(got);
    s.packet->stream_index = s.stream->index;
    // Cloned before rescaling, so kept packets stay in encoder units, the unit finish() shifts
    // them in.
    if (keep) s.kept.push_back(av_packet_clone(s.packet));
    av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
    // The muxer takes over the packet's data and leaves it blank, ready for the next receive.
    const int written = av_interleaved_write_frame(s.format, s.packet);
    if (written < 0) return avReason(written);
  }
}

}  // namespace

std::string ofVideoWriter::addFrame(const unsigned char* pixels, std::optional<double> seconds) {
  State& s = *state_;
  if (s.finished) return "cannot add a frame to " + path_ + ": already finished";
  // The encoder may still hold a reference to the previous picture's buffers; this supplies fresh
  // ones in that case, so the conversion below cannot overwrite a frame waiting to be encoded.
  if (av_frame_make_writable(s.frame) < 0) return "cannot add a frame to " + path_ + ": out of memory";
  const int channels = settings_.input == ofVideoPixelFormat::grey ? 1 : 3;
  const std::uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
  const int strides[4] = {settings_.width * channels, 0, 0, 0};
  sws_scale(s.scaler, planes, strides, 0, settings_.height, s.frame->data, s.frame->linesize);
  // With a denominator of 1000, 1.5 seconds becomes 1500, and a following frame without a time
  // gets 1501. Without a denominator, `seconds` is ignored.
  if (seconds && settings_.timeBaseDenominator > 0) {
    s.frame->pts = std::llround(*seconds * settings_.timeBaseDenominator);
  } else {
    s.frame->pts = s.nextPts;
  }
  s.nextPts = s.frame->pts + 1;
  const int sent = avcodec_send_frame(s.codec, s.frame);
  if (sent < 0) return "cannot encode a frame of " + path_ + ": " + avReason(sent);
  const std::string drained = drainEncoder(s, settings_.repeat > 1);
  return drained.empty() ? drained : "cannot write a frame of " + path_ + ": " + drained;
}

std::string ofVideoWriter::finish() {
  State& s = *state_;
  if (s.finished) return std::string();
  auto fail = [&](const std::string& why) { return "cannot finish video " + path_ + ": " + why; };
  // A null frame starts the flush: the encoder gives up its delayed packets and accepts no more
  // frames.
  avcodec_send_frame(s.codec, nullptr);
  std::string drained = drainEncoder(s, settings_.repeat > 1);
  if (!drained.empty()) return fail(drained);
  // Each repeat shifts every time stamp by the length of the encoded part.
  const std::int64_t span = s.nextPts;
  // The encoded part itself is copy 0. With 100 frames at a constant rate the span is 100, so time
  // stamp 5 returns as 105, then 205. Shifting pts and dts alike keeps the decoding order intact.
  for (int copy = 1; copy < settings_.repeat; ++copy) {
    for (const AVPacket* original : s.kept) {
      // A clone for each copy, because rescaling and writing change the packet while the original
      // is needed again.
      AVPacket* p = av_packet_clone(original);
      if (p == nullptr) return fail("out of memory");
      if (p->pts != AV_NOPTS_VALUE) p->pts += span * copy;
      if (p->dts != AV_NOPTS_VALUE) p->dts += span * copy;
      av_packet_rescale_ts(p, s.codec->time_base, s.stream->time_base);
      const int written = av_interleaved_write_frame(s.format, p);
      av_packet_free(&p);
      if (written < 0) return fail(avReason(written));
    }
  }
  // Writes out packets still queued for interleaving and completes the index, so the output must
  // still be open.
  const int trailer = av_write_trailer(s.format);
  if (trailer < 0) return fail(avReason(trailer));
  // Closed before the rename so that buffered bytes reach the file first; pb becomes null, and the
  // destructor will not close it again.
  avio_closep(&s.format->pb);
  if (std::rename(s.tempPath.c_str(), path_.c_str()) != 0) return fail("cannot rename " + s.tempPath + " into place");
  // Set only after the rename, which stops the destructor from removing the temp path and makes a
  // second finish() return at once.
  s.finished = true;
  return std::string();
}
