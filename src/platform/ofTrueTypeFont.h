#pragma once
// A TrueType font rendered by FreeType into one glyph atlas (one byte of
// coverage per pixel) for the printable ASCII characters. Layout is plain
// arithmetic, so it is testable without a window; a backend uploads the atlas.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ofRenderer.h"

class ofTrueTypeFont {
 public:
  struct Glyph {
    float advance = 0;        // pen advance in pixels
    int bearingX = 0;         // left edge relative to the pen
    int bearingY = 0;         // top edge above the baseline
    int width = 0, height = 0;
    int atlasX = 0, atlasY = 0;
  };
  // One glyph placed on screen: the rectangle in window pixels and the
  // matching rectangle in the atlas (pixels).
  struct Quad {
    float x, y, width, height;
    int atlasX, atlasY;
  };

  // `name` goes through the data-path rule. Returns false (and leaves the font
  // unloaded) when the file cannot be read or is not a font.
  bool load(const std::string& name, int size, bool antialiased = true, bool fullCharacterSet = false,
            bool makeContours = false);
  bool isLoaded() const { return loaded_; }
  int getSize() const { return size_; }
  float getLineHeight() const { return lineHeight_; }
  float getAscenderHeight() const { return ascender_; }
  float getDescenderHeight() const { return descender_; }  // negative, below the baseline

  // Glyph boxes of `text` with the baseline of its first line at y; "\n" starts
  // a new line at x, one line height lower. Characters without a glyph advance
  // like a blank.
  void layout(const std::string& text, float x, float y, std::vector<Quad>& out) const;
  float stringWidth(const std::string& text) const;   // widest line
  float stringHeight(const std::string& text) const;  // from the top of the first line to the lowest pixel

  const std::vector<std::uint8_t>& getAtlas() const { return atlas_; }
  int getAtlasWidth() const { return atlasWidth_; }
  int getAtlasHeight() const { return atlasHeight_; }
  const Glyph* glyph(unsigned char c) const;

  void drawString(const std::string& text, float x, float y) const {
    ofGetCurrentRenderer().drawString(*this, text, x, y);
  }

  // Backend state: the uploaded atlas.
  mutable std::shared_ptr<ofTextureHandle> texture;

 private:
  bool loaded_ = false;
  int size_ = 0;
  float lineHeight_ = 0, ascender_ = 0, descender_ = 0, spaceAdvance_ = 0;
  std::vector<Glyph> glyphs_;  // indexed by character code, 0..127
  std::vector<bool> hasGlyph_;
  std::vector<std::uint8_t> atlas_;
  int atlasWidth_ = 0, atlasHeight_ = 0;
};
