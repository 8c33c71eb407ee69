// Font loading and text layout with a real TrueType file (Liberation Sans,
// Arial's metrics), at the scene's size 12.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ofTrueTypeFont.h"
#include "ofUtils.h"

namespace {

using Quad = ofTrueTypeFont::Quad;

std::vector<Quad> layoutOf(const ofTrueTypeFont& font, const std::string& text, float x, float y) {
  std::vector<Quad> quads;
  font.layout(text, x, y, quads);
  return quads;
}

class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(ofFileExists(TR_TEST_FONT)) << "install fonts-liberation: " << TR_TEST_FONT;
    ASSERT_TRUE(font().load(TR_TEST_FONT, 12, true));
  }
  static ofTrueTypeFont& font() {
    static ofTrueTypeFont f;
    return f;
  }
  float advance(char c) const { return font().glyph(static_cast<unsigned char>(c))->advance; }
};

// 12 points at 96 dpi is a 16-pixel em: Liberation Sans has a cap height of
// 0.69 em and a line spacing of 1.15 em. At 72 dpi both would be a quarter smaller.
TEST_F(FontTest, MetricsAreTakenAt96Dpi) {
  EXPECT_GE(font().getLineHeight(), 17.0f);
  EXPECT_LE(font().getLineHeight(), 20.0f);
  const ofTrueTypeFont::Glyph* a = font().glyph('A');
  ASSERT_NE(a, nullptr);
  EXPECT_GE(a->bearingY, 10);
  EXPECT_LE(a->bearingY, 12);
  EXPECT_GT(font().getAscenderHeight(), 0.0f);
  EXPECT_LT(font().getDescenderHeight(), 0.0f);
}

// y is the baseline: capitals stand on it, descenders hang below it, a hyphen
// floats above it.
TEST_F(FontTest, GlyphsArePlacedOnTheBaseline) {
  const float x = 20, y = 450;
  std::vector<Quad> q = layoutOf(font(), "A", x, y);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].y + q[0].height, y);
  EXPECT_EQ(q[0].y, y - static_cast<float>(font().glyph('A')->bearingY));
  EXPECT_NEAR(q[0].x, x, 1.0f);

  q = layoutOf(font(), "g", x, y);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_GE(q[0].y + q[0].height, y + 2);
  EXPECT_LE(q[0].y + q[0].height, y + 5);

  q = layoutOf(font(), "-", x, y);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_LT(q[0].y + q[0].height, y);
}

// The pen moves by each glyph's advance; blanks and characters without a
// glyph move it by the blank's advance and draw nothing.
TEST_F(FontTest, PenAdvancesGlyphByGlyph) {
  const float x = 10, y = 40;
  const float bearingB = static_cast<float>(font().glyph('B')->bearingX);
  struct Row {
    std::string text;
    float expectedX;  // x of the quad of the final 'B'
  };
  const std::vector<Row> rows = {
      {"AB", x + advance('A') + bearingB},
      {"A B", x + advance('A') + advance(' ') + bearingB},
      {"A\tB", x + advance('A') + advance(' ') + bearingB},
      {"A\xC3\xA9" "B", x + advance('A') + 2 * advance(' ') + bearingB},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::vector<Quad> q = layoutOf(font(), row.text, x, y);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q.back().x, row.expectedX);
    EXPECT_EQ(q.back().y, y - static_cast<float>(font().glyph('B')->bearingY));
  }
}

TEST_F(FontTest, NewlineRestartsAtXOneLineLower) {
  const float x = 220, y = 450, line = font().getLineHeight();
  std::vector<Quad> q = layoutOf(font(), "AB\nA", x, y);
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[2].x, q[0].x);
  EXPECT_EQ(q[2].y, q[0].y + line);

  q = layoutOf(font(), "A\n\nA", x, y);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1].x, q[0].x);
  EXPECT_EQ(q[1].y, q[0].y + 2 * line);
}

TEST_F(FontTest, StringWidthIsTheWidestLine) {
  const float abcd = advance('A') + advance('B') + advance('C') + advance('D');
  struct Row {
    std::string text;
    float expected;
  };
  const std::vector<Row> rows = {
      {"", 0.0f},
      {" ", advance(' ')},
      {"ABCD", abcd},
      {"AB\nABCD", abcd},
      {"ABCD\nAB", abcd},
      {"ABCD\n", abcd},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_FLOAT_EQ(font().stringWidth(row.text), row.expected);
  }
  // "Current frame: 123" at size 12 is roughly 120 pixels wide in Arial.
  EXPECT_GT(font().stringWidth("Current frame: 123"), 100.0f);
  EXPECT_LT(font().stringWidth("Current frame: 123"), 150.0f);
}

TEST_F(FontTest, StringHeightRunsFromTheLineTopToTheLowestPixel) {
  const float capOnly = font().stringHeight("A");
  EXPECT_FLOAT_EQ(capOnly, font().getAscenderHeight());
  EXPECT_GT(font().stringHeight("Ag"), capOnly);
  EXPECT_FLOAT_EQ(font().stringHeight("A\nA"), capOnly + font().getLineHeight());
  EXPECT_EQ(font().stringHeight(""), 0.0f);
}

// Every printable glyph has its own place in the atlas, inside it, with
// coverage where the glyph is.
TEST_F(FontTest, AtlasHoldsEveryPrintableGlyphWithoutOverlap) {
  const int aw = font().getAtlasWidth(), ah = font().getAtlasHeight();
  ASSERT_EQ(font().getAtlas().size(), static_cast<std::size_t>(aw) * static_cast<std::size_t>(ah));
  std::vector<const ofTrueTypeFont::Glyph*> placed;
  for (int c = 33; c <= 126; ++c) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c)));
    const ofTrueTypeFont::Glyph* g = font().glyph(static_cast<unsigned char>(c));
    ASSERT_NE(g, nullptr);
    ASSERT_GT(g->width, 0);
    ASSERT_GT(g->height, 0);
    ASSERT_GE(g->atlasX, 0);
    ASSERT_GE(g->atlasY, 0);
    ASSERT_LE(g->atlasX + g->width, aw);
    ASSERT_LE(g->atlasY + g->height, ah);
    for (const ofTrueTypeFont::Glyph* o : placed) {
      const bool apart = g->atlasX + g->width <= o->atlasX || o->atlasX + o->width <= g->atlasX ||
                         g->atlasY + g->height <= o->atlasY || o->atlasY + o->height <= g->atlasY;
      ASSERT_TRUE(apart);
    }
    placed.push_back(g);
    int covered = 0;
    for (int row = 0; row < g->height; ++row)
      for (int col = 0; col < g->width; ++col)
        covered += font().getAtlas()[static_cast<std::size_t>((g->atlasY + row) * aw + g->atlasX + col)] > 0;
    EXPECT_GT(covered, 0);
  }
  EXPECT_EQ(font().glyph(200), nullptr);
}

TEST(FontRendering, AntialiasingDecidesBetweenGreyAndTwoLevelCoverage) {
  for (const bool antialiased : {true, false}) {
    SCOPED_TRACE(antialiased ? "anti-aliased" : "mono");
    ofTrueTypeFont font;
    ASSERT_TRUE(font.load(TR_TEST_FONT, 12, antialiased));
    const std::vector<std::uint8_t>& atlas = font.getAtlas();
    const bool hasGrey = std::any_of(atlas.begin(), atlas.end(), [](std::uint8_t v) { return v > 0 && v < 255; });
    const bool hasFull = std::any_of(atlas.begin(), atlas.end(), [](std::uint8_t v) { return v == 255; });
    EXPECT_EQ(hasGrey, antialiased);
    EXPECT_TRUE(hasFull);
  }
}

TEST(FontLoading, RelativeNameResolvesIntoTheDataFolder) {
  const std::string savedRoot = ofGetDataPathRoot();
  const std::string path = TR_TEST_FONT;
  ofSetDataPathRoot(path.substr(0, path.rfind('/') + 1));
  ofTrueTypeFont font;
  const bool loaded = font.load(path.substr(path.rfind('/') + 1), 12);
  ofSetDataPathRoot(savedRoot);
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(font.isLoaded());
  EXPECT_EQ(font.getSize(), 12);
}

// A font that did not load lays out nothing and measures nothing, also when it
// replaces a font that had loaded.
TEST(FontLoading, FailedLoadLeavesAnEmptyFont) {
  struct Row {
    std::string name;
    int size;
  };
  const std::vector<Row> rows = {
      {std::string(TR_FIXTURES) + "/font/no-such-font.ttf", 12},
      {std::string(TR_FIXTURES) + "/font/not-a-font.ttf", 12},
      {std::string(TR_FIXTURES) + "/font", 12},
      {TR_TEST_FONT, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ofTrueTypeFont font;
    ASSERT_TRUE(font.load(TR_TEST_FONT, 12));
    EXPECT_FALSE(font.load(row.name, row.size));
    EXPECT_FALSE(font.isLoaded());
    EXPECT_TRUE(layoutOf(font, "Current frame: 1", 20, 450).empty());
    EXPECT_EQ(font.stringWidth("Current frame: 1"), 0.0f);
    EXPECT_EQ(font.stringHeight("Current frame: 1"), 0.0f);
    EXPECT_EQ(font.glyph('A'), nullptr);
    EXPECT_TRUE(font.getAtlas().empty());
  }
}

}  // namespace
