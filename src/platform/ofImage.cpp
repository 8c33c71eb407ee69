#include "ofImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// OpenCV's own console warnings are turned off once per process: callers
// report unreadable files themselves, once each.
void quietDecoder() {
  static const bool quiet = [] {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    return true;
  }();
  (void)quiet;
}

// libpng and libjpeg print their complaints straight to standard error, without
// the file's name, and again at every visit of the frame. While one file
// decodes, standard error goes to a scratch file instead; what lands there is
// handed back, so the problem can be reported once, in a line naming the file.
class DecoderOutputCapture {
 public:
  DecoderOutputCapture() {
    const int fd = scratch();
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ >= 0 && ::dup2(fd, STDERR_FILENO) < 0) {
      ::close(saved_);
      saved_ = -1;
    }
  }
  ~DecoderOutputCapture() { restore(); }
  DecoderOutputCapture(const DecoderOutputCapture&) = delete;
  DecoderOutputCapture& operator=(const DecoderOutputCapture&) = delete;

  // Gives standard error back and returns what was written meanwhile, one
  // line, without the final line break.
  std::string finish() {
    if (saved_ < 0) return std::string();
    restore();
    char text[1024];
    const ssize_t n = ::pread(scratch(), text, sizeof text, 0);
    std::string out;
    for (ssize_t i = 0; i < n; ++i) {
      if (text[i] == '\n') {
        if (i + 1 < n) out += "; ";
      } else if (text[i] != '\r') {
        out += text[i];
      }
    }
    return out;
  }

 private:
  static int scratch() {
    static const int fd = [] {
      std::FILE* file = std::tmpfile();  // already unlinked; lives as long as the program
      return file != nullptr ? ::fileno(file) : -1;
    }();
    return fd;
  }
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
};

}  // namespace

void ofCopySwappingRedBlue(const unsigned char* in, unsigned char* out, std::size_t count, int channels) {
  // OpenCV's conversion picks the widest vector code this processor has. Given
  // one row at a time it does not split the work across threads, which the
  // loop thread must not start.
  const int code = channels == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB;
  const int type = channels == 4 ? CV_8UC4 : CV_8UC3;
  constexpr std::size_t kRowPixels = 1 << 20;
  while (count > 0) {
    const std::size_t n = count < kRowPixels ? count : kRowPixels;
    const cv::Mat from(1, static_cast<int>(n), type, const_cast<unsigned char*>(in));
    cv::Mat to(1, static_cast<int>(n), type, out);
    cv::cvtColor(from, to, code);
    in += n * static_cast<std::size_t>(channels);
    out += n * static_cast<std::size_t>(channels);
    count -= n;
  }
}

bool ofLoadImagePixels(const std::string& path, ofPixels& pixels, std::string* decoderMessage,
                       const ofImageLoadSettings& settings) {
  quietDecoder();
  cv::Mat m;
  {
    DecoderOutputCapture capture;
    m = cv::imread(path, settings.keepAlpha ? cv::IMREAD_UNCHANGED : cv::IMREAD_COLOR);
    const std::string said = capture.finish();
    if (decoderMessage != nullptr) *decoderMessage = said;
  }
  const int channels = m.channels();
  if (m.empty() || m.depth() != CV_8U || (channels != 1 && channels != 3 && channels != 4)) {
    pixels.clear();
    return false;
  }
  if (!m.isContinuous()) m = m.clone();
  const std::size_t count = static_cast<std::size_t>(m.cols) * static_cast<std::size_t>(m.rows);
  pixels.width = m.cols;
  pixels.height = m.rows;
  pixels.channels = channels == 4 ? 4 : 3;
  pixels.data.resize(count * static_cast<std::size_t>(pixels.channels));
  unsigned char* out = pixels.data.data();
  if (channels == 1) {
    for (std::size_t i = 0; i < count; ++i, out += 3) out[0] = out[1] = out[2] = m.data[i];
  } else {
    ofCopySwappingRedBlue(m.data, out, count, channels);
  }
  return true;
}

template <>
bool ofImage_<unsigned char>::load(const std::string& path, std::string* decoderMessage,
                                   const ofImageLoadSettings& settings) {
  ++revision_;
  if (ofLoadImagePixels(path, pixels_, decoderMessage, settings)) return true;
  clear();
  return false;
}

void ofSizeWithin(int width, int height, int maxSide, int& fitWidth, int& fitHeight) {
  fitWidth = width;
  fitHeight = height;
  if (maxSide <= 0 || (width <= maxSide && height <= maxSide)) return;
  const double factor = static_cast<double>(maxSide) / std::max(width, height);
  fitWidth = std::clamp(static_cast<int>(width * factor), 1, maxSide);
  fitHeight = std::clamp(static_cast<int>(height * factor), 1, maxSide);
}

void ofShrinkPixels(const unsigned char* pixels, int width, int height, int channels, int outWidth, int outHeight,
                    std::vector<unsigned char>& out) {
  out.assign(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * channels, 0);
  if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0) return;
  // Source columns of each output column, computed once: [xs[i], xs[i + 1]).
  std::vector<int> xs(static_cast<std::size_t>(outWidth) + 1);
  for (int i = 0; i <= outWidth; ++i) xs[i] = static_cast<int>(static_cast<long long>(i) * width / outWidth);
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(outWidth) * channels);
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  for (int oy = 0; oy < outHeight; ++oy) {
    const int y0 = static_cast<int>(static_cast<long long>(oy) * height / outHeight);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(oy + 1) * height / outHeight));
    std::fill(sums.begin(), sums.end(), 0u);
    for (int y = y0; y < y1; ++y) {
      const unsigned char* row = pixels + static_cast<std::size_t>(y) * stride;
      for (int ox = 0; ox < outWidth; ++ox) {
        const int x1 = std::max(xs[ox] + 1, xs[ox + 1]);
        for (int x = xs[ox]; x < x1; ++x)
          for (int c = 0; c < channels; ++c) sums[static_cast<std::size_t>(ox) * channels + c] += row[x * channels + c];
      }
    }
    unsigned char* dst = out.data() + static_cast<std::size_t>(oy) * outWidth * channels;
    for (int ox = 0; ox < outWidth; ++ox) {
      const std::uint32_t area =
          static_cast<std::uint32_t>(std::max(xs[ox] + 1, xs[ox + 1]) - xs[ox]) * static_cast<std::uint32_t>(y1 - y0);
      for (int c = 0; c < channels; ++c) {
        const std::uint32_t sum = sums[static_cast<std::size_t>(ox) * channels + c];
        dst[ox * channels + c] = static_cast<unsigned char>((sum + area / 2) / area);
      }
    }
  }
}
