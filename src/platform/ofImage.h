#pragma once
// An image in memory, ready to draw: 8-bit pixels in red-green-blue(-alpha)
// order. A drawing backend uploads the pixels again only when the revision
// changes, so an image that is drawn every frame costs one upload per change.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ofRenderer.h"

enum ofImageType { OF_IMAGE_GRAYSCALE = 1, OF_IMAGE_COLOR = 3, OF_IMAGE_COLOR_ALPHA = 4 };

// Decoded pixels: width x height pixels of `channels` (3 or 4) values each, in
// red-green-blue(-alpha) order, rows top to bottom, no padding. A buffer kept
// from one decode to the next keeps its capacity, so decoding the frames of a
// sequence into the same buffer allocates only when the size grows.
template <typename PixelT>
struct ofPixels_ {
  std::vector<PixelT> data;
  int width = 0;
  int height = 0;
  int channels = 3;

  bool isAllocated() const { return width > 0 && height > 0; }
  // Empty, capacity kept.
  void clear() {
    data.clear();
    width = height = 0;
  }
};
using ofPixels = ofPixels_<unsigned char>;

// How an image file is decoded.
struct ofImageLoadSettings {
  // true: an alpha channel in the file is kept (four channels); false: always
  // three channels, any alpha dropped.
  bool keepAlpha = true;
};

// Decodes the image file `path` (used as given) into `pixels`, 8 bits per
// value: grey files become three equal channels. False, with `pixels` empty,
// for a missing or undecodable file.
// What the codec libraries print on the way (libpng's errors, libjpeg's
// "Premature end of JPEG file" for a file that still decodes in part) is kept
// off standard error and goes to `decoderMessage`, when given, as one line;
// empty when they said nothing.
// Decoding is ofImageCodec's: the header is checked against the limits (see
// ofSetImageMaxPixels) before any pixel memory is taken; a refused or failed
// file gives false and its one-line reason in `decoderMessage`. Safe from any
// thread; files with alpha kept go through OpenCV one at a time.
bool ofLoadImagePixels(const std::string& path, ofPixels& pixels, std::string* decoderMessage = nullptr,
                       const ofImageLoadSettings& settings = ofImageLoadSettings());

// The pixel limit of every image decoded through ofLoadImagePixels and
// ofImage::load (default 64 megapixels); set once at start-up.
void ofSetImageMaxPixels(std::uint64_t maxPixels);
struct ofDecodeLimits;
ofDecodeLimits ofGetImageDecodeLimits();

// Copies `count` pixels of `channels` (3 or 4) bytes from `in` to `out`,
// swapping the first and third byte of each: blue-green-red(-alpha) to
// red-green-blue(-alpha). Vectorised, on the calling thread.
void ofCopySwappingRedBlue(const unsigned char* in, unsigned char* out, std::size_t count, int channels);

// The size of a width x height image scaled down by one factor so that
// neither side exceeds maxSide (kept when it fits; each side at least 1).
void ofSizeWithin(int width, int height, int maxSide, int& fitWidth, int& fitHeight);

// Scales `pixels` (width x height, `channels` bytes each, no padding) down to
// outWidth x outHeight into `out` (reused), each pixel the mean of the source
// area it covers, fractions of pixels weighted (OpenCV's INTER_AREA),
// vectorised: fast enough for every frame of footage drawn scaled to fit, and
// for images larger than a drawing backend can hold.
void ofResizePixelsArea(const unsigned char* pixels, int width, int height, int channels, int outWidth,
                        int outHeight, std::vector<unsigned char>& out);

template <typename PixelT>
class ofImage_ {
 public:
  // Copies width x height pixels of `type`; with isOrderRGB false the source is
  // blue-green-red(-alpha) and the first and third byte of every pixel are
  // swapped on the way in. 0 x 0 (or a null source) leaves the image empty.
  void setFromPixels(const PixelT* pixels, int width, int height, ofImageType type, bool isOrderRGB = true) {
    ++revision_;
    if (pixels == nullptr || width <= 0 || height <= 0) {
      clear();
      return;
    }
    const int channels = type == OF_IMAGE_COLOR_ALPHA ? 4 : 3;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    pixels_.data.resize(count * static_cast<std::size_t>(channels));
    pixels_.width = width;
    pixels_.height = height;
    pixels_.channels = channels;
    PixelT* out = pixels_.data.data();
    if (type == OF_IMAGE_GRAYSCALE) {
      for (std::size_t i = 0; i < count; ++i, out += 3) out[0] = out[1] = out[2] = pixels[i];
      return;
    }
    if (isOrderRGB) {
      std::copy(pixels, pixels + pixels_.data.size(), out);
      return;
    }
    // Every decoded frame passes here: the byte case gets the fast copy.
    if constexpr (std::is_same_v<PixelT, unsigned char>) {
      ofCopySwappingRedBlue(pixels, out, count, channels);
      return;
    }
    const PixelT* in = pixels;
    for (std::size_t i = 0; i < count; ++i, in += channels, out += channels) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      if (channels == 4) out[3] = in[3];
    }
  }

  // Takes decoded pixels over and hands the image's previous buffer back in
  // `pixels`, so a decoder can keep reusing one buffer.
  void swapPixels(ofPixels_<PixelT>& pixels) {
    ++revision_;
    std::swap(pixels_, pixels);
  }

  // Decodes an image file (path used as given, see ofLoadImagePixels) straight
  // into the image. Returns false, leaving the image empty, when it cannot.
  bool load(const std::string& path, std::string* decoderMessage = nullptr,
            const ofImageLoadSettings& settings = ofImageLoadSettings());

  void clear() {
    pixels_.clear();
    pixels_.data.shrink_to_fit();
    ++revision_;
  }

  bool isAllocated() const { return pixels_.isAllocated(); }
  int getWidth() const { return pixels_.width; }
  int getHeight() const { return pixels_.height; }
  int getNumChannels() const { return pixels_.channels; }
  const std::vector<PixelT>& getPixels() const { return pixels_.data; }
  std::uint64_t getRevision() const { return revision_; }

  void draw(float x, float y) const { ofGetCurrentRenderer().drawImage(*this, x, y); }

  // Backend state: the uploaded texture and the revision it holds.
  mutable std::shared_ptr<ofTextureHandle> texture;
  mutable std::uint64_t textureRevision = 0;

 private:
  ofPixels_<PixelT> pixels_;
  std::uint64_t revision_ = 1;
};
