/*
 * Loads image files into pixel buffers through the codec and holds the OpenCV helpers that reorder
 * and shrink pixels. ofImage's load passes its own buffer to ofLoadImagePixels, which picks the
 * decoding route by whether alpha may be present and turns failures into false with an empty
 * buffer. The pixel limit is the only state shared between calls; each decode takes a copy of it
 * at its start, so a change affects later decodes only.
 */
#include "ofImage.h"

#include <atomic>

#include <opencv2/imgproc.hpp>

#include "ofImageCodec.h"

namespace {

// Set once at start-up from the settings, read by every decode (any thread).
std::atomic<std::uint64_t> decodeMaxPixels{ofDecodeLimits().maxPixels};

}  // namespace

void ofSetImageMaxPixels(std::uint64_t maxPixels) { decodeMaxPixels.store(maxPixels); }

ofDecodeLimits ofGetImageDecodeLimits() {
  ofDecodeLimits limits;
  limits.maxPixels = decodeMaxPixels.load();
  return limits;
}

void ofCopySwappingRedBlue(const unsigned char* in, unsigned char* out, std::size_t count, int channels) {
  // OpenCV's conversion picks the widest vector code this processor has. Given
  // one row at a time it does not split the work across threads, which the
  // loop thread must not start.
  const int code = channels == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB;
  const int type = channels == 4 ? CV_8UC4 : CV_8UC3;
  // Keeps the column count within the int that cv::Mat takes: 2,500,000 pixels go as rows of
  // 1,048,576, 1,048,576 and 402,848.
  constexpr std::size_t kRowPixels = 1 << 20;
  while (count > 0) {
    const std::size_t n = count < kRowPixels ? count : kRowPixels;
    const cv::Mat from(1, static_cast<int>(n), type, const_cast<unsigned char*>(in));
    // Wraps the caller's memory with the size and type cvtColor produces, so the result is written
    // there and nothing is reallocated.
    cv::Mat to(1, static_cast<int>(n), type, out);
    cv::cvtColor(from, to, code);
    in += n * static_cast<std::size_t>(channels);
    out += n * static_cast<std::size_t>(channels);
    count -= n;
  }
}

bool ofLoadImagePixels(const std::string& path, ofPixels& pixels, std::string* decoderMessage,
                       const ofImageLoadSettings& settings) {
  // Every failure of the codec libraries ends here as a result: nothing is
  // thrown past the platform.
  try {
    const ofDecodeLimits limits = ofGetImageDecodeLimits();
    ofDecodeResult result;
    bool alpha = false;
    if (settings.keepAlpha) {
      const ofImageHeader header = ofReadImageHeader(path);
      // A header that cannot be read counts as possible alpha: only JPEG and PNG headers are read,
      // and for other formats the alpha route learns the channel count by decoding. Two channels
      // are grey with alpha.
      alpha = !header.isValid() || header.channels == 2 || header.channels == 4;
    }
    if (alpha) {
      int width = 0;
      int height = 0;
      int channels = 3;
      result = ofDecodeImageFileWithAlpha(path, limits, pixels.data, width, height, channels);
      pixels.width = width;
      pixels.height = height;
      pixels.channels = channels;
    } else {
      ofPixelBuffer buffer;
      result = ofDecodeImageFile(path, limits, buffer);
      // The size is read before releaseBytes, which resets it to zero while handing the bytes
      // over.
      pixels.width = buffer.getWidth();
      pixels.height = buffer.getHeight();
      pixels.channels = 3;
      pixels.data = buffer.releaseBytes();
    }
    // Filled on success too, so a file that decodes with warnings still reports them. A refusal
    // for size has its reason in message instead.
    if (decoderMessage != nullptr)
      *decoderMessage = result.status == ofDecodeStatus::refused && result.decoderMessage.empty() ? result.message
                                                                                                  : result.decoderMessage;
    if (result.hasPixels() && pixels.isAllocated()) return true;
  } catch (const std::exception& error) {
    if (decoderMessage != nullptr) *decoderMessage = error.what();
  }
  pixels.clear();
  return false;
}

template <>
bool ofImage_<unsigned char>::load(const std::string& path, std::string* decoderMessage,
                                   const ofImageLoadSettings& settings) {
  // Counted before decoding because the pixels are overwritten in place; a failure counts once
  // more in clear().
  ++revision_;
  if (ofLoadImagePixels(path, pixels_, decoderMessage, settings)) return true;
  clear();
  return false;
}

void ofSizeWithin(int width, int height, int maxSide, int& fitWidth, int& fitHeight) {
  fitWidth = width;
  fitHeight = height;
  // A maxSide of zero or less means no limit.
  if (maxSide <= 0 || (width <= maxSide && height <= maxSide)) return;
  const double factor = static_cast<double>(maxSide) / std::max(width, height);
  // With maxSide 1000, 4000 x 3000 becomes 1000 x 750; for 5000 x 2 the height works out as 0.4,
  // is cut to 0 and raised to 1.
  fitWidth = std::clamp(static_cast<int>(width * factor), 1, maxSide);
  fitHeight = std::clamp(static_cast<int>(height * factor), 1, maxSide);
}

void ofResizePixelsArea(const unsigned char* pixels, int width, int height, int channels, int outWidth,
                        int outHeight, std::vector<unsigned char>& out) {
  // Sized before the check below, so an empty source still gives a zero-filled buffer of the
  // requested size; negative output sides count as 0.
  out.assign(static_cast<std::size_t>(std::max(outWidth, 0)) * static_cast<std::size_t>(std::max(outHeight, 0)) *
                 static_cast<std::size_t>(channels),
             0);
  if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0) return;
  const int type = CV_8UC(channels);
  const cv::Mat in(height, width, type, const_cast<unsigned char*>(pixels));
  cv::Mat result(outHeight, outWidth, type, out.data());
  cv::resize(in, result, result.size(), 0, 0, cv::INTER_AREA);
}

