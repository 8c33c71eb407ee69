#pragma once
// Reading JPEG and PNG files into 8-bit red-green-blue pixels, from any thread.
//
// Implemented:
//  - JPEG through libjpeg(-turbo), PNG through libpng, each call with its own
//    error handlers: nothing reaches standard error, what the libraries say comes
//    back in the result, and several threads decode at once;
//  - the format is told by the first bytes, not the file name;
//  - the header is read and checked against the limits before any pixel memory
//    is taken, so a small file that declares a huge image costs nothing;
//  - no other memory is taken on a file's word: libpng holds at most 32 MB for
//    a file and skips the chunks nothing uses (text, colour profile, suggested
//    palette, calibration) unread; libjpeg may hold what the frame's
//    coefficients need plus 48 MB; only BMP, TIFF, WebP and PNM files go to
//    OpenCV, after their header is read and checked, and a PNG handed to it
//    goes without the skipped chunks;
//  - only regular files are read (symbolic links followed), opened without
//    blocking, so a FIFO or device in place of an image never hangs the caller;
//  - pixels equal cv::imread(path, cv::IMREAD_COLOR) with blue and red swapped.
// Limits:
//  - CMYK and YCCK JPEGs, JPEGs and PNGs carrying Exif data (OpenCV turns them
//    upright), BMP, TIFF, WebP and PNM go through OpenCV's decoder, one call at
//    a time, with standard error captured meanwhile (anything another thread
//    prints to standard error during such a call lands in its message);
//  - the formats whose header is not read here (JPEG 2000, OpenEXR, Radiance,
//    Sun raster, DICOM...) are not decoded: their decoders take memory sized
//    from the header while reading it, before any limit could be applied.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ofImageFormat { unknown, jpeg, png, other };

// What the file's header says, without decoding the pixels.
struct ofImageHeader {
  ofImageFormat format = ofImageFormat::unknown;
  int width = 0;
  int height = 0;
  // As stored: 1 grey, 2 grey and alpha, 3 colour (a palette counts as 3,
  // 4 with transparency), 4 colour and alpha or CMYK. 0 when unknown.
  int channels = 0;
  // Why the header could not be read, naming the file; empty when it was.
  std::string message;
  bool isValid() const { return width > 0 && height > 0; }
};

struct ofDecodeLimits {
  std::uint64_t maxPixels = 64000000;  // 64 megapixels
  int maxWidth = 65535;
  int maxHeight = 65535;
  // The fallback decoder reads the whole file into memory first.
  std::uint64_t maxFileBytes = std::uint64_t{512} << 20;
};

// Red-green-blue pixels, three bytes each, rows packed. The storage only
// grows: a buffer reused for a run of frames allocates (and the kernel maps
// its pages) once.
class ofPixelBuffer {
 public:
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  std::size_t getByteCount() const { return static_cast<std::size_t>(width_) * height_ * 3; }
  std::size_t getCapacity() const { return bytes_.size(); }
  const unsigned char* getData() const { return bytes_.data(); }
  unsigned char* getData() { return bytes_.data(); }
  bool isAllocated() const { return width_ > 0 && height_ > 0; }

  // Sets the size, growing the storage when it is too small. The pixels'
  // values are left as they were.
  void allocate(int width, int height);
  // Size 0 x 0; the storage is kept.
  void clear() { width_ = height_ = 0; }
  // Hands the storage over, cut to getByteCount() bytes, and leaves the buffer
  // empty with no storage.
  std::vector<unsigned char> releaseBytes();

 private:
  std::vector<unsigned char> bytes_;
  int width_ = 0;
  int height_ = 0;
};

enum class ofDecodeStatus {
  decoded,         // the whole image, the decoder said nothing
  damaged,         // pixels, but the decoder complained (a cut JPEG is filled with grey)
  refused,         // over a limit: not decoded
  failed,          // not an image, or the decoder gave up: no pixels
  missing,         // no such file
  notRegularFile,  // a folder, FIFO, device or socket: not read
};

struct ofDecodeResult {
  ofDecodeStatus status = ofDecodeStatus::failed;
  // What the codec library said, one line ("; " between messages), e.g.
  // "Premature end of JPEG file" or "libpng error: Read Error"; may be empty.
  std::string decoderMessage;
  // One line naming the file when status is not decoded, e.g. "image file
  // a.png is 40000 x 40000 pixels (1600.0 megapixels), over the limit of 64.0
  // megapixels"; empty when decoded.
  std::string message;
  bool hasPixels() const { return status == ofDecodeStatus::decoded || status == ofDecodeStatus::damaged; }
};

// Reads the format and the header's size. Cheap: reads only the first bytes
// (up to the JPEG frame header or the PNG IHDR chunk).
ofImageHeader ofReadImageHeader(const std::string& path);

// Decodes `path` into `out`. Without pixels (see hasPixels) `out` is cleared
// (its storage kept). Never throws; safe from several threads at once, each
// with its own buffer.
ofDecodeResult ofDecodeImageFile(const std::string& path, const ofDecodeLimits& limits, ofPixelBuffer& out);

// The description of a size over the limits, or empty when within them.
std::string ofCheckImageSize(const std::string& path, int width, int height, const ofDecodeLimits& limits);

// Decodes `path` keeping an alpha channel: `channels` 4 (red-green-blue-alpha)
// for a file with alpha, else 3 (grey becomes three equal channels), pixels
// packed into `pixels`. Through OpenCV's decoder, one call at a time; the
// header's size is checked against the limits first for JPEG and PNG. Never
// throws.
ofDecodeResult ofDecodeImageFileWithAlpha(const std::string& path, const ofDecodeLimits& limits,
                                          std::vector<unsigned char>& pixels, int& width, int& height,
                                          int& channels);
