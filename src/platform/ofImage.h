#pragma once
// An image in memory, ready to draw: 8-bit pixels in red-green-blue(-alpha)
// order. A drawing backend uploads the pixels again only when the revision
// changes, so an image that is drawn every frame costs one upload per change.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ofRenderer.h"

// Turns off the decoder's own console warnings (once per process): callers
// report unreadable files themselves, once each.
void ofQuietImageDecoder();

enum ofImageType { OF_IMAGE_GRAYSCALE = 1, OF_IMAGE_COLOR = 3, OF_IMAGE_COLOR_ALPHA = 4 };

// Copies `count` pixels of `channels` (3 or 4) bytes from `in` to `out`,
// swapping the first and third byte of each: blue-green-red(-alpha) to
// red-green-blue(-alpha). Vectorised, on the calling thread.
void ofCopySwappingRedBlue(const unsigned char* in, unsigned char* out, std::size_t count, int channels);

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
    pixels_.resize(count * static_cast<std::size_t>(channels));
    width_ = width;
    height_ = height;
    channels_ = channels;
    PixelT* out = pixels_.data();
    if (type == OF_IMAGE_GRAYSCALE) {
      for (std::size_t i = 0; i < count; ++i, out += 3) out[0] = out[1] = out[2] = pixels[i];
      return;
    }
    if (isOrderRGB) {
      std::copy(pixels, pixels + pixels_.size(), out);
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

  // Decodes an image file (path used as given) keeping its alpha channel if it
  // has one. Returns false, leaving the image empty, when it cannot.
  bool load(const std::string& path);

  void clear() {
    pixels_.clear();
    pixels_.shrink_to_fit();
    width_ = height_ = 0;
    ++revision_;
  }

  bool isAllocated() const { return width_ > 0 && height_ > 0; }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  int getNumChannels() const { return channels_; }
  const std::vector<PixelT>& getPixels() const { return pixels_; }
  std::uint64_t getRevision() const { return revision_; }

  void draw(float x, float y) const { ofGetCurrentRenderer().drawImage(*this, x, y); }

  // Backend state: the uploaded texture and the revision it holds.
  mutable std::shared_ptr<ofTextureHandle> texture;
  mutable std::uint64_t textureRevision = 0;

 private:
  std::vector<PixelT> pixels_;
  int width_ = 0;
  int height_ = 0;
  int channels_ = 3;
  std::uint64_t revision_ = 1;
};
