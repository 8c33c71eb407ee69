#include "ofImageCodec.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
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

// What libjpeg may hold for a frame whose size passed the limits: a
// progressive file keeps every coefficient of the image (a block of 64 of
// them, 2 bytes each, per 8 x 8 pixels of each component at its sampling),
// and row buffers, tables and markers take the rest. Past it libjpeg stops
// with "Backing store not supported" instead of growing. The markers it
// saves (APP1, for Exif) are at most 64 KB each and read from the file, so
// they never hold more than the file's size.
long jpegMemoryBound(const jpeg_decompress_struct& info) {
  constexpr std::uint64_t kBlockBytes = DCTSIZE2 * sizeof(JCOEF);
  constexpr std::uint64_t kRest = std::uint64_t{48} << 20;
  std::uint64_t coefficients = 0;
  for (int c = 0; c < info.num_components; ++c)
    coefficients += static_cast<std::uint64_t>(info.comp_info[c].width_in_blocks) *
                    info.comp_info[c].height_in_blocks * kBlockBytes;
  const std::uint64_t bound = coefficients + kRest;
  return bound > static_cast<std::uint64_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(bound);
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
  job->info.mem->max_memory_to_use = jpegMemoryBound(job->info);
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
  std::size_t memoryInUse = 0;  // what libpng holds for this file (see pngAllocate)
};

// libpng sizes some buffers from what the file declares before reading it: an
// eXIf or unknown chunk's length, a decompressed text or colour profile. What
// libpng holds for one file is counted against this budget; past it an
// allocation fails, which libpng reports as "insufficient memory" (a warning
// for an ancillary chunk, an error otherwise) instead of asking the system
// for gigabytes. The pixels are not libpng's: they go to our own buffer, sized
// from the header after the limits are checked. What libpng needs for itself
// is row buffers (at most 65535 x 8 bytes each), zlib's state and small chunks.
constexpr std::size_t kPngMemoryBudget = std::size_t{32} << 20;
constexpr std::size_t kPngBlockHeader = alignof(std::max_align_t);

png_voidp pngAllocate(png_structp png, png_alloc_size_t size) {
  auto* job = static_cast<PngJob*>(png_get_mem_ptr(png));
  if (size > kPngMemoryBudget - job->memoryInUse) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kPngBlockHeader + size));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  job->memoryInUse += size;
  return block + kPngBlockHeader;
}

void pngRelease(png_structp png, png_voidp pointer) {
  if (pointer == nullptr) return;
  auto* job = static_cast<PngJob*>(png_get_mem_ptr(png));
  unsigned char* block = static_cast<unsigned char*>(pointer) - kPngBlockHeader;
  png_alloc_size_t size;
  std::memcpy(&size, block, sizeof size);
  job->memoryInUse -= size;
  std::free(block);
}

// Chunks nothing here uses whose memory libpng takes from their declared
// length or their decompressed size: text, colour profile, suggested palette,
// calibration. They are skipped unread. OpenCV does not use them either, so
// the pixels stay the same.
constexpr png_byte kIgnoredPngChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0pCAL\0sCAL";
constexpr int kIgnoredPngChunkCount = 7;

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
  job->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, job, pngError, pngWarning, job, pngAllocate,
                                      pngRelease);
  if (job->png == nullptr) return Outcome::outOfMemory;
  png_set_keep_unknown_chunks(job->png, PNG_HANDLE_CHUNK_NEVER, kIgnoredPngChunks, kIgnoredPngChunkCount);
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

std::uint32_t bigEndian32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t littleEndian32(const unsigned char* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}
std::uint32_t littleEndian16(const unsigned char* p) { return std::uint32_t{p[1]} << 8 | p[0]; }

// A PNG for OpenCV's decoder, whose libpng cannot be given our allocator: the
// chunks ours skips (kIgnoredPngChunks) are left out, and the stream ends
// before a chunk that claims more bytes than the file has left (libpng would
// take memory for its declared length first), as a file cut there ends.
std::vector<unsigned char> pngForOpenCv(const std::vector<unsigned char>& bytes) {
  const std::size_t kSignature = 8;
  if (bytes.size() < kSignature) return bytes;
  std::vector<unsigned char> out(bytes.begin(), bytes.begin() + kSignature);
  std::size_t at = kSignature;
  while (bytes.size() - at >= 12) {
    const std::uint64_t length = bigEndian32(&bytes[at]);
    if (length > bytes.size() - at - 12) break;
    const std::size_t end = at + 12 + static_cast<std::size_t>(length);
    const std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    bool ignored = false;
    for (int i = 0; i < kIgnoredPngChunkCount; ++i)
      ignored = ignored || type == std::string_view(reinterpret_cast<const char*>(kIgnoredPngChunks) + 5 * i, 4);
    if (!ignored) out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
    if (type == "IEND") break;
  }
  return out;
}

// The size an image in another format declares, read from its first bytes.
// OpenCV's other decoders take memory sized from the header (and some, such
// as OpenJPEG's, a lot of it while reading the header) before any limit of
// ours could be applied; so only the formats whose header is read here are
// handed to OpenCV, after the limits are checked.
struct OtherHeader {
  const char* format = nullptr;  // null: not one of the formats read
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::string problem;           // a header that cannot be right; empty when it can
};

// A decimal number of the PNM headers from `at`, after blanks and "#"
// comments; `at` ends after it. Saturates at 2^32, which every limit refuses.
bool pnmNumber(std::string_view text, std::size_t& at, std::uint64_t& value) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (;;) {
    while (at < text.size() && blank(text[at])) ++at;
    if (at >= text.size() || text[at] != '#') break;
    while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
  }
  if (at >= text.size() || !digit(text[at])) return false;
  value = 0;
  for (; at < text.size() && digit(text[at]); ++at)
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[at] - '0'), std::uint64_t{1} << 32);
  return true;
}

// PAM: lines "WIDTH n" and "HEIGHT n" before "ENDHDR".
bool pamSize(std::string_view text, OtherHeader& h) {
  bool width = false, height = false;
  std::size_t at = 3;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    if (line.rfind("ENDHDR", 0) == 0) break;
    std::size_t pos = 0;
    if (line.rfind("WIDTH", 0) == 0) width = pnmNumber(line.substr(5), pos, h.width);
    if (line.rfind("HEIGHT", 0) == 0) height = pnmNumber(line.substr(6), pos, h.height);
    at = end + 1;
  }
  return width && height;
}

constexpr const char* kOtherFormats = "not a JPEG, PNG, BMP, TIFF, WebP or PNM image";

OtherHeader readOtherHeader(const std::vector<unsigned char>& b) {
  OtherHeader h;
  const std::size_t n = b.size();
  const std::string_view text(reinterpret_cast<const char*>(b.data()), n);
  auto blank = [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  auto starts = [&](const char* text, std::size_t length) {
    return n >= length && std::memcmp(b.data(), text, length) == 0;
  };
  if (starts("BM", 2)) {
    h.format = "BMP";
    if (n < 26) return h.problem = "header cut short", h;
    const std::uint32_t infoSize = littleEndian32(&b[14]);
    if (infoSize == 12) {
      h.width = littleEndian16(&b[18]);
      h.height = littleEndian16(&b[20]);
    } else {
      const std::int64_t width = static_cast<std::int32_t>(littleEndian32(&b[18]));
      const std::int64_t height = static_cast<std::int32_t>(littleEndian32(&b[22]));
      // A negative height is a picture stored top row first.
      h.width = static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0));
      h.height = static_cast<std::uint64_t>(height < 0 ? -height : height);
    }
  } else if (n >= 3 && b[0] == 'P' && blank(b[2]) && ((b[1] >= '1' && b[1] <= '6') || b[1] == 'f' || b[1] == 'F')) {
    h.format = "PNM";
    std::size_t at = 2;
    if (!pnmNumber(text, at, h.width) || !pnmNumber(text, at, h.height)) h.problem = "no size in the header";
  } else if (n >= 3 && b[0] == 'P' && b[1] == '7' && blank(b[2])) {
    h.format = "PAM";
    if (!pamSize(text, h)) h.problem = "no size in the header";
  } else if (starts("II*\0", 4) || starts("MM\0*", 4)) {
    h.format = "TIFF";
    const bool big = b[0] == 'M';
    auto u16 = [&](std::size_t at) { return big ? (std::uint32_t{b[at]} << 8 | b[at + 1]) : littleEndian16(&b[at]); };
    auto u32 = [&](std::size_t at) { return big ? bigEndian32(&b[at]) : littleEndian32(&b[at]); };
    if (n < 8) return h.problem = "header cut short", h;
    const std::uint64_t ifd = u32(4);
    if (ifd > n || n - ifd < 2) return h.problem = "its first directory lies outside the file", h;
    const std::uint32_t entries = u16(static_cast<std::size_t>(ifd));
    std::uint64_t tileWidth = 0, tileHeight = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint64_t at = ifd + 2 + 12 * std::uint64_t{i};
      if (at + 12 > n) break;
      const auto e = static_cast<std::size_t>(at);
      const std::uint32_t tag = u16(e), type = u16(e + 2);
      if (type != 3 && type != 4) continue;  // SHORT, LONG
      const std::uint64_t value = type == 3 ? u16(e + 8) : u32(e + 8);
      if (tag == 256) h.width = value;
      if (tag == 257) h.height = value;
      if (tag == 322) tileWidth = value;
      if (tag == 323) tileHeight = value;
    }
    // Tiles are decoded whole into a buffer of a tile's size: one larger than
    // the image (beyond the rounding to 16 that tiles have) cannot be right.
    auto roundUp = [](std::uint64_t v) { return std::max<std::uint64_t>(16, (v + 15) / 16 * 16); };
    if (tileWidth > roundUp(h.width) || tileHeight > roundUp(h.height))
      h.problem = "its tiles are larger than the image";
  } else if (n >= 16 && starts("RIFF", 4) && std::memcmp(&b[8], "WEBPVP8", 7) == 0) {
    h.format = "WebP";
    if (b[15] == ' ' && n >= 30) {  // lossy: the frame header after a 3-byte start code
      h.width = littleEndian16(&b[26]) & 0x3fff;
      h.height = littleEndian16(&b[28]) & 0x3fff;
    } else if (b[15] == 'L' && n >= 25 && b[20] == 0x2f) {  // lossless: 14 bits each, minus one
      const std::uint32_t bits = littleEndian32(&b[21]);
      h.width = (bits & 0x3fff) + 1;
      h.height = (bits >> 14 & 0x3fff) + 1;
    } else if (b[15] == 'X' && n >= 30) {  // extended: the canvas, 24 bits each, minus one
      h.width = 1 + (littleEndian32(&b[24]) & 0xffffff);
      h.height = 1 + (littleEndian32(&b[27]) & 0xffffff);
    } else {
      h.problem = "header cut short";
    }
  }
  if (h.format != nullptr && h.problem.empty() && (h.width == 0 || h.height == 0)) h.problem = "it declares no pixels";
  return h;
}

// Reads the whole file (within the byte limit) and decodes it with OpenCV,
// standard error captured meanwhile. `flags` as for cv::imdecode. A JPEG or
// PNG has had its header checked already; another format only goes to OpenCV
// when its header is read and within the limits (see readOtherHeader).
cv::Mat decodeMatWithOpenCv(const std::string& path, FileHandle& file, ofImageFormat format,
                            const ofDecodeLimits& limits, int flags, ofDecodeResult& result) {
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
  if (bytes.empty()) {
    result.status = ofDecodeStatus::failed;
    return cv::Mat();
  }
  if (format == ofImageFormat::png) {
    bytes = pngForOpenCv(bytes);
  } else if (format != ofImageFormat::jpeg) {
    const OtherHeader header = readOtherHeader(bytes);
    if (header.format == nullptr || !header.problem.empty()) {
      result.status = ofDecodeStatus::failed;
      result.decoderMessage = header.format == nullptr
                                  ? std::string(kOtherFormats)
                                  : std::string(header.format) + " header: " + header.problem;
      return cv::Mat();
    }
    const auto side = [](std::uint64_t v) { return static_cast<int>(std::min<std::uint64_t>(v, INT_MAX)); };
    const std::string over = ofCheckImageSize(path, side(header.width), side(header.height), limits);
    if (!over.empty()) {
      result.status = ofDecodeStatus::refused;
      result.message = over;
      return cv::Mat();
    }
  }
  cv::Mat matrix;
  std::lock_guard<std::mutex> lock(kFallbackMutex);
  static const bool quiet = [] {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    return true;
  }();
  (void)quiet;
  StderrCapture capture;
  try {
    matrix = cv::imdecode(bytes, flags);
  } catch (const std::exception& error) {
    matrix.release();
    result.decoderMessage = error.what();
  }
  const std::string said = capture.finish();
  if (!said.empty()) result.decoderMessage = result.decoderMessage.empty() ? said : said + "; " + result.decoderMessage;
  if (matrix.empty()) result.status = ofDecodeStatus::failed;
  return matrix;
}

ofDecodeResult decodeWithOpenCv(const std::string& path, FileHandle& file, ofImageFormat format,
                                const ofDecodeLimits& limits, ofPixelBuffer& out) {
  ofDecodeResult result;
  const cv::Mat matrix = decodeMatWithOpenCv(path, file, format, limits, cv::IMREAD_COLOR, result);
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

ofDecodeResult decode(const std::string& path, const ofDecodeLimits& limits, ofPixelBuffer& out) {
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
      result = decodeWithOpenCv(path, file, format, limits, out);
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

ofDecodeResult ofDecodeImageFile(const std::string& path, const ofDecodeLimits& limits, ofPixelBuffer& out) {
  ofDecodeResult result;
  try {
    result = decode(path, limits, out);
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
    const cv::Mat matrix = decodeMatWithOpenCv(path, file, sniffFormat(file.fd_), limits, cv::IMREAD_UNCHANGED, result);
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
