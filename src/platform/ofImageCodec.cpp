#include "ofImageCodec.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>

// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ofFile.h"

void ofPixelBuffer::allocate(int width, int height) {
  const std::size_t need = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  if (bytes_.size() < need) bytes_.resize(need);
  width_ = width;
  height_ = height;
}

std::vector<unsigned char> ofPixelBuffer::releaseBytes() {
  bytes_.resize(getByteCount());
  width_ = height_ = 0;
  return std::move(bytes_);
}

std::string ofCheckImageSize(const std::string& path, int width, int height, const ofDecodeLimits& limits) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  char size[160];
  std::snprintf(size, sizeof size, "%d x %d pixels (%.1f megapixels)", width, height, pixels / 1e6);
  char over[120];
  if (pixels > limits.maxPixels) {
    std::snprintf(over, sizeof over, "over the limit of %.1f megapixels", limits.maxPixels / 1e6);
  } else if (width > limits.maxWidth) {
    std::snprintf(over, sizeof over, "wider than the limit of %d pixels", limits.maxWidth);
  } else if (height > limits.maxHeight) {
    std::snprintf(over, sizeof over, "taller than the limit of %d pixels", limits.maxHeight);
  } else {
    return std::string();
  }
  return "image file " + path + " is " + size + ", " + over;
}

namespace {

// ---------------------------------------------------------------- files

class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // The decoders read through stdio; the stream then owns the descriptor.
  std::FILE* stream() {
    if (stream_ == nullptr && fd_ >= 0) {
      stream_ = ::fdopen(fd_, "rb");
      if (stream_ != nullptr) fd_ = -1;
    }
    return stream_;
  }
  void close() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (fd_ >= 0) ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
  }

  int fd_ = -1;
  std::FILE* stream_ = nullptr;
  std::uint64_t size_ = 0;
};

std::string systemReason(int error) { return std::error_code(error, std::generic_category()).message(); }

const char* fileKind(ofFileKind kind) {
  switch (kind) {
    case ofFileKind::folder: return "a folder";
    case ofFileKind::fifo: return "a FIFO";
    case ofFileKind::device: return "a device";
    case ofFileKind::socket: return "a socket";
    case ofFileKind::regular:
    case ofFileKind::other: break;
  }
  return "not a regular file";
}

// Through the platform's one way of opening an input file (regular files
// only, never blocking); the messages are the codec's own.
ofDecodeStatus openRegularFile(const std::string& path, FileHandle& file, std::string& message) {
  ofInputFile input(path);
  switch (input.error()) {
    case ofFileError::none: break;
    case ofFileError::missing: message = "image file missing: " + path; return ofDecodeStatus::missing;
    case ofFileError::notRegular:
      message = "image file " + path + " is " + fileKind(input.kind()) + ", not a regular file; not read";
      return ofDecodeStatus::notRegularFile;
    case ofFileError::tooLarge:
    case ofFileError::unreadable:
      message = "cannot open image file " + path + ": " + systemReason(input.systemError());
      return ofDecodeStatus::failed;
  }
  file.size_ = input.size();
  file.fd_ = input.release();
  return ofDecodeStatus::decoded;
}

ofImageFormat sniffFormat(int fd) {
  unsigned char head[8] = {};
  const ssize_t n = ::pread(fd, head, sizeof head, 0);
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (n >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff) return ofImageFormat::jpeg;
  if (n == 8 && std::memcmp(head, kPng, 8) == 0) return ofImageFormat::png;
  return n > 0 ? ofImageFormat::other : ofImageFormat::unknown;
}

// ---------------------------------------------------------------- JPEG

struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char warning[JMSG_LENGTH_MAX];
  char fatal[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->fatal);
  std::longjmp(errors->jump, 1);
}

// libjpeg's own rule: the first warning is shown, later ones only counted.
// Trace messages are dropped.
void jpegEmitMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  if (level >= 0) return;
  if (info->err->num_warnings == 0) (*info->err->format_message)(info, errors->warning);
  ++info->err->num_warnings;
}

void jpegOutputMessage(j_common_ptr) {}

enum class Outcome { decoded, headerOnly, overLimit, useFallback, failed, outOfMemory };

struct JpegJob {
  std::FILE* file = nullptr;
  const ofDecodeLimits* limits = nullptr;  // null: header only
  ofPixelBuffer* out = nullptr;
  ofDecodeAtLeast atLeast;                 // the smallest output wanted (0: own size)
  jpeg_decompress_struct info;
  JpegErrors errors;
  int width = 0;
  int height = 0;
  int channels = 0;
};

bool hasExif(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next)
    if (m->marker == JPEG_APP0 + 1) return true;  // OpenCV reads orientation from any APP1
  return false;
}

bool fitsLimits(int width, int height, const ofDecodeLimits& limits) {
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= limits.maxPixels &&
         width <= limits.maxWidth && height <= limits.maxHeight;
}

// Everything between setjmp and a possible longjmp lives in `job`, in the
// caller's frame, and nothing here has a destructor to skip.
Outcome runJpeg(JpegJob* job) {
  job->errors.warning[0] = job->errors.fatal[0] = '\0';
  job->info.err = jpeg_std_error(&job->errors.pub);
  job->errors.pub.error_exit = jpegErrorExit;
  job->errors.pub.emit_message = jpegEmitMessage;
  job->errors.pub.output_message = jpegOutputMessage;
  if (setjmp(job->errors.jump) != 0) {
    jpeg_destroy_decompress(&job->info);
    return Outcome::failed;
  }
  jpeg_create_decompress(&job->info);
  jpeg_stdio_src(&job->info, job->file);
  jpeg_save_markers(&job->info, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(&job->info, TRUE);
  job->width = static_cast<int>(job->info.image_width);
  job->height = static_cast<int>(job->info.image_height);
  job->channels = job->info.num_components;
  Outcome early = Outcome::decoded;
  if (job->limits == nullptr) {
    early = Outcome::headerOnly;
  } else if (!fitsLimits(job->width, job->height, *job->limits)) {
    early = Outcome::overLimit;
  } else if (job->info.num_components == 4 || hasExif(job->info)) {
    early = Outcome::useFallback;
  }
  if (early != Outcome::decoded) {
    jpeg_destroy_decompress(&job->info);
    return early;
  }
  job->info.out_color_space = JCS_RGB;
  // Shown smaller: the largest reduction (libjpeg rounds the size up) that
  // still gives at least the size wanted.
  if (job->atLeast.width > 0 && job->atLeast.height > 0) {
    const auto scaled = [](int length, unsigned denominator) {
      return (static_cast<long long>(length) + denominator - 1) / denominator;
    };
    unsigned denominator = 1;
    while (denominator < 8 && scaled(job->width, denominator * 2) >= job->atLeast.width &&
           scaled(job->height, denominator * 2) >= job->atLeast.height)
      denominator *= 2;
    job->info.scale_num = 1;
    job->info.scale_denom = denominator;
  }
  jpeg_start_decompress(&job->info);
  const int width = static_cast<int>(job->info.output_width);
  const int height = static_cast<int>(job->info.output_height);
  if (job->info.output_components != 3) {
    jpeg_destroy_decompress(&job->info);
    return Outcome::useFallback;
  }
  try {
    job->out->allocate(width, height);
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&job->info);
    return Outcome::outOfMemory;
  }
  unsigned char* data = job->out->getData();
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  constexpr int kRows = 16;
  JSAMPROW rows[kRows];
  while (job->info.output_scanline < job->info.output_height) {
    const JDIMENSION first = job->info.output_scanline;
    const JDIMENSION count = job->info.output_height - first < kRows ? job->info.output_height - first : kRows;
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = data + (first + i) * stride;
    jpeg_read_scanlines(&job->info, rows, count);
  }
  jpeg_finish_decompress(&job->info);
  jpeg_destroy_decompress(&job->info);
  return Outcome::decoded;
}

// ---------------------------------------------------------------- PNG

struct PngJob {
  std::FILE* file = nullptr;
  const ofDecodeLimits* limits = nullptr;  // null: header only
  ofPixelBuffer* out = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string* said = nullptr;  // the libraries' messages, as libpng's default handlers word them
  int width = 0;
  int height = 0;
  int channels = 0;
};

void appendSaid(std::string& said, const char* prefix, const char* text) {
  if (!said.empty()) said += "; ";
  said += prefix;
  said += text != nullptr ? text : "";
}

[[noreturn]] void pngError(png_structp png, png_const_charp text) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  try {
    appendSaid(*job->said, "libpng error: ", text);
  } catch (...) {
  }
  png_longjmp(png, 1);
}

void pngWarning(png_structp png, png_const_charp text) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  try {
    appendSaid(*job->said, "libpng warning: ", text);
  } catch (...) {
  }
}

int pngStoredChannels(int colorType, bool transparency) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_PALETTE: return transparency ? 4 : 3;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
  }
}

Outcome runPng(PngJob* job) {
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, pngError, pngWarning);
  if (job->png == nullptr) return Outcome::outOfMemory;
  job->info = png_create_info_struct(job->png);
  if (job->info == nullptr) {
    png_destroy_read_struct(&job->png, nullptr, nullptr);
    return Outcome::outOfMemory;
  }
  if (setjmp(png_jmpbuf(job->png)) != 0) {
    png_destroy_read_struct(&job->png, &job->info, nullptr);
    return Outcome::failed;
  }
  png_init_io(job->png, job->file);
  png_read_info(job->png, job->info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colorType = 0;
  png_get_IHDR(job->png, job->info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
  job->width = static_cast<int>(width);
  job->height = static_cast<int>(height);
  job->channels = pngStoredChannels(colorType, png_get_valid(job->png, job->info, PNG_INFO_tRNS) != 0);
  Outcome early = Outcome::decoded;
  if (job->limits == nullptr) {
    early = Outcome::headerOnly;
  } else if (!fitsLimits(job->width, job->height, *job->limits)) {
    early = Outcome::overLimit;
  } else if (png_get_valid(job->png, job->info, PNG_INFO_eXIf) != 0) {
    early = Outcome::useFallback;
  }
  if (early != Outcome::decoded) {
    png_destroy_read_struct(&job->png, &job->info, nullptr);
    return early;
  }
  // The transformations OpenCV asks for when reading colour, but in red-green-
  // blue order: transparency is dropped, not composited.
  if (depth == 16) png_set_strip_16(job->png);
  png_set_strip_alpha(job->png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job->png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && depth < 8) png_set_expand_gray_1_2_4_to_8(job->png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(job->png);
  const int passes = png_set_interlace_handling(job->png);
  png_read_update_info(job->png, job->info);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  if (png_get_rowbytes(job->png, job->info) != stride) {
    png_destroy_read_struct(&job->png, &job->info, nullptr);
    return Outcome::useFallback;
  }
  try {
    job->out->allocate(job->width, job->height);
  } catch (const std::bad_alloc&) {
    png_destroy_read_struct(&job->png, &job->info, nullptr);
    return Outcome::outOfMemory;
  }
  unsigned char* data = job->out->getData();
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(job->png, data + y * stride, nullptr);
  // OpenCV reads to the end too, and gives up on a file cut after its pixels.
  png_read_end(job->png, job->info);
  const bool exifAtEnd = png_get_valid(job->png, job->info, PNG_INFO_eXIf) != 0;
  png_destroy_read_struct(&job->png, &job->info, nullptr);
  return exifAtEnd ? Outcome::useFallback : Outcome::decoded;
}

// ---------------------------------------------------------------- fallback

// The codec libraries behind OpenCV print to standard error. While one file
// decodes there, standard error goes to a scratch file instead and what lands
// there is handed back. Used only under kFallbackMutex.
class StderrCapture {
 public:
  StderrCapture() {
    const int fd = scratch();
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ >= 0 && ::dup2(fd, STDERR_FILENO) < 0) {
      ::close(saved_);
      saved_ = -1;
    }
  }
  ~StderrCapture() { restore(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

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

std::mutex kFallbackMutex;

// Reads the whole file (within the byte limit) and decodes it with OpenCV,
// standard error captured meanwhile. `flags` as for cv::imdecode.
cv::Mat decodeMatWithOpenCv(const std::string& path, FileHandle& file, const ofDecodeLimits& limits, int flags,
                            ofDecodeResult& result) {
  if (file.size_ > limits.maxFileBytes) {
    result.status = ofDecodeStatus::refused;
    result.message = "image file " + path + " has " + std::to_string(file.size_) + " bytes, over the limit of " +
                     std::to_string(limits.maxFileBytes);
    return cv::Mat();
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(file.size_));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(file.fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  cv::Mat matrix;
  std::lock_guard<std::mutex> lock(kFallbackMutex);
  static const bool quiet = [] {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    return true;
  }();
  (void)quiet;
  StderrCapture capture;
  try {
    if (!bytes.empty()) matrix = cv::imdecode(bytes, flags);
  } catch (const std::exception& error) {
    matrix.release();
    result.decoderMessage = error.what();
  }
  const std::string said = capture.finish();
  if (!said.empty()) result.decoderMessage = result.decoderMessage.empty() ? said : said + "; " + result.decoderMessage;
  if (matrix.empty()) result.status = ofDecodeStatus::failed;
  return matrix;
}

ofDecodeResult decodeWithOpenCv(const std::string& path, FileHandle& file, const ofDecodeLimits& limits,
                                ofPixelBuffer& out) {
  ofDecodeResult result;
  const cv::Mat matrix = decodeMatWithOpenCv(path, file, limits, cv::IMREAD_COLOR, result);
  if (result.status == ofDecodeStatus::refused) return result;
  if (matrix.empty() || matrix.type() != CV_8UC3) {
    result.status = ofDecodeStatus::failed;
    return result;
  }
  const std::string over = ofCheckImageSize(path, matrix.cols, matrix.rows, limits);
  if (!over.empty()) {
    result.status = ofDecodeStatus::refused;
    result.message = over;
    return result;
  }
  out.allocate(matrix.cols, matrix.rows);
  cv::Mat rgb(matrix.rows, matrix.cols, CV_8UC3, out.getData());
  cv::cvtColor(matrix, rgb, cv::COLOR_BGR2RGB);
  result.status = result.decoderMessage.empty() ? ofDecodeStatus::decoded : ofDecodeStatus::damaged;
  return result;
}

ofDecodeResult decode(const std::string& path, const ofDecodeLimits& limits, ofPixelBuffer& out,
                      ofDecodeAtLeast atLeast) {
  ofDecodeResult result;
  FileHandle file;
  result.status = openRegularFile(path, file, result.message);
  if (result.status != ofDecodeStatus::decoded) return result;
  const ofImageFormat format = sniffFormat(file.fd_);
  Outcome outcome = Outcome::useFallback;
  int width = 0;
  int height = 0;
  if (format == ofImageFormat::jpeg || format == ofImageFormat::png) {
    // The fallback reads by descriptor; the stdio stream must not own it yet.
    const int copy = ::fcntl(file.fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
      result.status = ofDecodeStatus::failed;
      result.message = "cannot read image file " + path + ": " + systemReason(errno);
      return result;
    }
    FileHandle reader;
    reader.fd_ = copy;
    std::FILE* stream = reader.stream();
    if (stream == nullptr) {
      result.status = ofDecodeStatus::failed;
      result.message = "cannot read image file " + path + ": " + systemReason(errno);
      return result;
    }
    if (format == ofImageFormat::jpeg) {
      JpegJob job;
      job.file = stream;
      job.limits = &limits;
      job.out = &out;
      job.atLeast = atLeast;
      outcome = runJpeg(&job);
      width = job.width;
      height = job.height;
      if (outcome == Outcome::failed) result.decoderMessage = job.errors.fatal;
      else if (job.errors.warning[0] != '\0') result.decoderMessage = job.errors.warning;
    } else {
      std::string said;
      PngJob job;
      job.file = stream;
      job.limits = &limits;
      job.out = &out;
      job.said = &said;
      outcome = runPng(&job);
      width = job.width;
      height = job.height;
      result.decoderMessage = said;
    }
  }
  switch (outcome) {
    case Outcome::decoded:
      result.imageWidth = width;
      result.imageHeight = height;
      result.status = result.decoderMessage.empty() ? ofDecodeStatus::decoded : ofDecodeStatus::damaged;
      if (result.status == ofDecodeStatus::damaged)
        result.message = "image file " + path + " is damaged (" + result.decoderMessage + ")";
      return result;
    case Outcome::overLimit:
      result.status = ofDecodeStatus::refused;
      result.message = ofCheckImageSize(path, width, height, limits);
      return result;
    case Outcome::outOfMemory:
      result.status = ofDecodeStatus::refused;
      result.message = "image file " + path + " is " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels: not enough memory to decode it";
      return result;
    case Outcome::failed:
      result.status = ofDecodeStatus::failed;
      break;
    case Outcome::useFallback:
    case Outcome::headerOnly:
      result.decoderMessage.clear();
      result = decodeWithOpenCv(path, file, limits, out);
      if (result.status == ofDecodeStatus::damaged)
        result.message = "image file " + path + " is damaged (" + result.decoderMessage + ")";
      break;
  }
  if (result.status == ofDecodeStatus::failed) {
    result.message = "cannot decode image file " + path;
    if (!result.decoderMessage.empty()) result.message += " (" + result.decoderMessage + ")";
  }
  return result;
}

}  // namespace

ofImageHeader ofReadImageHeader(const std::string& path) {
  ofImageHeader header;
  try {
    FileHandle file;
    if (openRegularFile(path, file, header.message) != ofDecodeStatus::decoded) return header;
    header.format = sniffFormat(file.fd_);
    if (header.format != ofImageFormat::jpeg && header.format != ofImageFormat::png) {
      header.message = header.format == ofImageFormat::unknown
                           ? "image file " + path + " is empty"
                           : "image file " + path + " is neither JPEG nor PNG; its size is known only by decoding";
      return header;
    }
    std::FILE* stream = file.stream();
    if (stream == nullptr) {
      header.message = "cannot read image file " + path + ": " + systemReason(errno);
      return header;
    }
    Outcome outcome = Outcome::failed;
    std::string said;
    if (header.format == ofImageFormat::jpeg) {
      JpegJob job;
      job.file = stream;
      outcome = runJpeg(&job);
      header.width = job.width;
      header.height = job.height;
      header.channels = job.channels;
      said = job.errors.fatal;
    } else {
      PngJob job;
      job.file = stream;
      job.said = &said;
      outcome = runPng(&job);
      header.width = job.width;
      header.height = job.height;
      header.channels = job.channels;
    }
    if (outcome != Outcome::headerOnly) {
      header.width = header.height = header.channels = 0;
      header.message = "cannot read the header of image file " + path + (said.empty() ? "" : " (" + said + ")");
    }
  } catch (const std::exception& error) {
    header = ofImageHeader();
    header.message = "cannot read the header of image file " + path + " (" + error.what() + ")";
  }
  return header;
}

ofDecodeResult ofDecodeImageFile(const std::string& path, const ofDecodeLimits& limits, ofPixelBuffer& out,
                                 ofDecodeAtLeast atLeast) {
  ofDecodeResult result;
  try {
    result = decode(path, limits, out, atLeast);
  } catch (const std::exception& error) {
    result.status = ofDecodeStatus::failed;
    result.message = "cannot decode image file " + path + " (" + error.what() + ")";
  } catch (...) {
    result.status = ofDecodeStatus::failed;
    result.message = "cannot decode image file " + path;
  }
  if (!result.hasPixels()) out.clear();
  return result;
}

ofDecodeResult ofDecodeImageFileWithAlpha(const std::string& path, const ofDecodeLimits& limits,
                                          std::vector<unsigned char>& pixels, int& width, int& height,
                                          int& channels) {
  ofDecodeResult result;
  pixels.clear();
  width = height = 0;
  channels = 3;
  try {
    const ofImageHeader header = ofReadImageHeader(path);
    if (header.isValid()) {
      const std::string over = ofCheckImageSize(path, header.width, header.height, limits);
      if (!over.empty()) {
        result.status = ofDecodeStatus::refused;
        result.message = over;
        return result;
      }
    }
    FileHandle file;
    result.status = openRegularFile(path, file, result.message);
    if (result.status != ofDecodeStatus::decoded) return result;
    result.status = ofDecodeStatus::decoded;
    const cv::Mat matrix = decodeMatWithOpenCv(path, file, limits, cv::IMREAD_UNCHANGED, result);
    if (result.status == ofDecodeStatus::refused) return result;
    if (matrix.empty() || matrix.depth() != CV_8U || matrix.channels() == 2 || matrix.channels() > 4) {
      result.status = ofDecodeStatus::failed;
      result.message = "cannot decode image file " + path;
      if (!result.decoderMessage.empty()) result.message += " (" + result.decoderMessage + ")";
      return result;
    }
    const std::string over = ofCheckImageSize(path, matrix.cols, matrix.rows, limits);
    if (!over.empty()) {
      result.status = ofDecodeStatus::refused;
      result.message = over;
      return result;
    }
    cv::Mat converted;
    const int code = matrix.channels() == 4 ? cv::COLOR_BGRA2RGBA
                     : matrix.channels() == 3 ? cv::COLOR_BGR2RGB
                                              : cv::COLOR_GRAY2RGB;
    cv::cvtColor(matrix, converted, code);
    width = converted.cols;
    height = converted.rows;
    channels = converted.channels();
    pixels.assign(converted.data, converted.data + converted.total() * static_cast<std::size_t>(channels));
    result.status = result.decoderMessage.empty() ? ofDecodeStatus::decoded : ofDecodeStatus::damaged;
    if (result.status == ofDecodeStatus::damaged)
      result.message = "image file " + path + " is damaged (" + result.decoderMessage + ")";
  } catch (const std::exception& error) {
    pixels.clear();
    width = height = 0;
    result.status = ofDecodeStatus::failed;
    result.message = "cannot decode image file " + path + " (" + error.what() + ")";
  }
  return result;
}
