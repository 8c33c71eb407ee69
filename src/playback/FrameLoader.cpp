#include "playback/FrameLoader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <opencv2/imgcodecs.hpp>

#include "ofLog.h"

#include "ofUtils.h"

namespace {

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

std::string framePath(const std::string& dataFolder, const std::string& folder, int frame,
                      const std::string& extension) {
  return dataFolder + folder + "/" + ofFrameNumberText(frame) + extension;
}

bool decodeInto(const std::string& path, cv::Mat& matrix, ofImage& image, std::string* decoderMessage) {
  ofQuietImageDecoder();
  {
    DecoderOutputCapture capture;
    matrix = cv::imread(path, cv::IMREAD_COLOR);
    const std::string said = capture.finish();
    if (decoderMessage != nullptr) *decoderMessage = said;
  }
  if (!matrix.empty() && !matrix.isContinuous()) matrix = matrix.clone();
  image.setFromPixels(matrix.empty() ? nullptr : matrix.data, matrix.cols, matrix.rows, OF_IMAGE_COLOR,
                      false);
  return !matrix.empty();
}

bool loadImageFile(const std::string& path, cv::Mat& matrix, ofImage& image, ImageProblemLog& problems) {
  std::string decoderMessage;
  const bool decoded = decodeInto(path, matrix, image, &decoderMessage);
  if (!decoded || !decoderMessage.empty()) problems.report(path, decoderMessage, decoded);
  return decoded;
}

void ImageProblemLog::report(const std::string& path, const std::string& decoderMessage, bool decoded) {
  if (!reported_.insert(path).second) return;
  const std::string said = decoderMessage.empty() ? std::string() : " (" + decoderMessage + ")";
  if (decoded) {
    ofLogWarning("image file " + path + " is damaged" + said + "; showing what could be decoded");
  } else if (ofFileExists(path)) {
    ofLogWarning("cannot decode image file " + path + said + "; showing nothing in its place");
  } else {
    ofLogWarning("image file missing: " + path + "; showing nothing in its place");
  }
}
