#include "ofTrueTypeFont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "ofUtils.h"

namespace {

constexpr int kFirstChar = 32;   // blank
constexpr int kLastChar = 126;   // tilde
constexpr int kTableSize = 128;  // glyph table indexed by character code
constexpr int kPadding = 1;      // empty pixels around every glyph in the atlas
constexpr unsigned kDpi = 96;

// One rendered glyph before it is packed: coverage bytes, row by row.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<std::uint8_t> coverage;
};

// Copies FreeType's bitmap into plain coverage bytes. Mono bitmaps hold one bit
// per pixel; they become 0 or 255 so both modes share one atlas format.
Bitmap copyBitmap(const FT_Bitmap& b) {
  Bitmap out;
  out.width = static_cast<int>(b.width);
  out.height = static_cast<int>(b.rows);
  out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
  const int pitch = std::abs(b.pitch);
  for (int row = 0; row < out.height; ++row) {
    // A negative pitch means the rows are stored bottom-up.
    const unsigned char* src = b.pitch >= 0 ? b.buffer + row * pitch : b.buffer + (out.height - 1 - row) * pitch;
    std::uint8_t* dst = out.coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(out.width);
    for (int col = 0; col < out.width; ++col) {
      if (b.pixel_mode == FT_PIXEL_MODE_MONO)
        dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
      else
        dst[col] = src[col];
    }
  }
  return out;
}

// Shelf packing: glyphs left to right in rows as tall as their tallest glyph.
// Returns the atlas height that `width` needs and fills the glyph positions.
int packShelves(const std::vector<Bitmap>& bitmaps, int width, std::vector<std::pair<int, int>>& positions) {
  positions.assign(bitmaps.size(), {0, 0});
  int x = 0, y = 0, rowHeight = 0;
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    const Bitmap& b = bitmaps[i];
    if (b.width == 0 || b.height == 0) continue;
    const int w = b.width + 2 * kPadding, h = b.height + 2 * kPadding;
    if (x + w > width) {
      x = 0;
      y += rowHeight;
      rowHeight = 0;
    }
    positions[i] = {x + kPadding, y + kPadding};
    x += w;
    rowHeight = std::max(rowHeight, h);
  }
  return y + rowHeight;
}

}  // namespace

bool ofTrueTypeFont::load(const std::string& name, int size, bool antialiased, bool /*fullCharacterSet*/,
                          bool /*makeContours*/) {
  // Start from an unloaded font, so a failed load never leaves the previous
  // face half in place; the backend uploads the new atlas on the next draw.
  *this = ofTrueTypeFont();
  if (size <= 0) return false;

  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  const std::string path = ofToDataPath(name);
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0 ||
      FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, kDpi, kDpi) != 0) {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return false;
  }

  const FT_Size_Metrics& metrics = face->size->metrics;
  lineHeight_ = static_cast<float>(metrics.height) / 64.0f;
  ascender_ = static_cast<float>(metrics.ascender) / 64.0f;
  descender_ = static_cast<float>(metrics.descender) / 64.0f;

  glyphs_.assign(kTableSize, Glyph());
  hasGlyph_.assign(kTableSize, false);
  std::vector<Bitmap> bitmaps(kTableSize);
  const FT_Int32 loadFlags = FT_LOAD_RENDER | (antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  for (int c = kFirstChar; c <= kLastChar; ++c) {
    // A character the face cannot render is left out and advances like a blank.
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), loadFlags) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    Glyph& g = glyphs_[c];
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    g.bearingX = slot->bitmap_left;
    g.bearingY = slot->bitmap_top;
    bitmaps[c] = copyBitmap(slot->bitmap);
    g.width = bitmaps[c].width;
    g.height = bitmaps[c].height;
    hasGlyph_[c] = true;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  spaceAdvance_ = hasGlyph_[' '] ? glyphs_[' '].advance : static_cast<float>(size) * 96.0f / 72.0f / 4.0f;

  // Widen the atlas until it is no taller than wide, so large sizes still fit
  // a texture of reasonable proportions.
  std::vector<std::pair<int, int>> positions;
  int width = 128;
  int maxGlyphWidth = 0;
  for (const Bitmap& b : bitmaps) maxGlyphWidth = std::max(maxGlyphWidth, b.width + 2 * kPadding);
  while (width < maxGlyphWidth) width *= 2;
  int height = packShelves(bitmaps, width, positions);
  while (height > width) {
    width *= 2;
    height = packShelves(bitmaps, width, positions);
  }
  atlasWidth_ = width;
  atlasHeight_ = std::max(height, 1);
  atlas_.assign(static_cast<std::size_t>(atlasWidth_) * static_cast<std::size_t>(atlasHeight_), 0);
  for (int c = kFirstChar; c <= kLastChar; ++c) {
    const Bitmap& b = bitmaps[c];
    Glyph& g = glyphs_[c];
    g.atlasX = positions[c].first;
    g.atlasY = positions[c].second;
    for (int row = 0; row < b.height; ++row)
      std::copy_n(b.coverage.begin() + static_cast<std::ptrdiff_t>(row) * b.width, b.width,
                  atlas_.begin() + static_cast<std::ptrdiff_t>(g.atlasY + row) * atlasWidth_ + g.atlasX);
  }

  size_ = size;
  loaded_ = true;
  return true;
}

const ofTrueTypeFont::Glyph* ofTrueTypeFont::glyph(unsigned char c) const {
  if (!loaded_ || c >= kTableSize || !hasGlyph_[c]) return nullptr;
  return &glyphs_[c];
}

void ofTrueTypeFont::layout(const std::string& text, float x, float y, std::vector<Quad>& out) const {
  out.clear();
  if (!loaded_) return;
  float penX = x, baseline = y;
  for (const char ch : text) {
    if (ch == '\n') {
      penX = x;
      baseline += lineHeight_;
      continue;
    }
    const Glyph* g = glyph(static_cast<unsigned char>(ch));
    if (g == nullptr) {
      penX += spaceAdvance_;
      continue;
    }
    if (g->width > 0 && g->height > 0)
      out.push_back({penX + static_cast<float>(g->bearingX), baseline - static_cast<float>(g->bearingY),
                     static_cast<float>(g->width), static_cast<float>(g->height), g->atlasX, g->atlasY});
    penX += g->advance;
  }
}

float ofTrueTypeFont::stringWidth(const std::string& text) const {
  if (!loaded_) return 0.0f;
  float widest = 0.0f, line = 0.0f;
  for (const char ch : text) {
    if (ch == '\n') {
      widest = std::max(widest, line);
      line = 0.0f;
      continue;
    }
    const Glyph* g = glyph(static_cast<unsigned char>(ch));
    line += g ? g->advance : spaceAdvance_;
  }
  return std::max(widest, line);
}

float ofTrueTypeFont::stringHeight(const std::string& text) const {
  std::vector<Quad> quads;
  layout(text, 0.0f, 0.0f, quads);
  if (quads.empty()) return 0.0f;
  float lowest = 0.0f;
  for (const Quad& q : quads) lowest = std::max(lowest, q.y + q.height);
  return ascender_ + lowest;
}
