// The figure canvas (cairo behind our own types): formats by extension, pixels
// of PNG output, the SVG text layer, saving by temp + rename, and the
// renderer backend that draws the window's scene into a canvas.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "CairoRenderer.h"
#include "SvgText.h"
#include "TestSupport.h"
#include "ofFigureCanvas.h"
#include "ofImage.h"
#include "ofTrueTypeFont.h"

namespace {

struct FormatCase {
  const char* name;
  const char* path;
  bool known;
  ofFigureFormat format;
};
void PrintTo(const FormatCase& row, std::ostream* os) { *os << row.name; }

const FormatCase kFormatCases[] = {
    {"Png", "out/map.png", true, ofFigureFormat::png},
    {"SvgUpperCase", "MAP.SVG", true, ofFigureFormat::svg},
    {"PdfMixedCase", "a.b/figure.Pdf", true, ofFigureFormat::pdf},
    {"Jpeg", "map.jpg", false, ofFigureFormat::png},
    {"NoExtension", "map", false, ofFigureFormat::png},
    {"DotInFolderOnly", "out.png/map", false, ofFigureFormat::png},
    {"DotOnly", "map.", false, ofFigureFormat::png},
    {"DoubleExtension", "map.png.tmp", false, ofFigureFormat::png},
};

class FigureFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FigureFormatTest, ExtensionPicksTheFormat) {
  const FormatCase& c = GetParam();
  const std::optional<ofFigureFormat> format = ofFigureFormatOf(c.path);
  ASSERT_EQ(format.has_value(), c.known);
  if (c.known) {
    EXPECT_EQ(*format, c.format);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FigureFormatTest, ::testing::ValuesIn(kFormatCases), CaseName());

std::vector<unsigned char> pixelAt(const ofPixels& p, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) *
                        static_cast<std::size_t>(p.channels);
  return {p.data[i], p.data[i + 1], p.data[i + 2]};
}

std::vector<unsigned char> rgb(int r, int g, int b) {
  return {static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b)};
}

// A test card: every pixel different, so a shift or blur shows.
ofPixels testCard(int width, int height) {
  ofPixels p;
  p.width = width;
  p.height = height;
  p.channels = 3;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      p.data.push_back(static_cast<unsigned char>(x * 7));
      p.data.push_back(static_cast<unsigned char>(y * 5));
      p.data.push_back(static_cast<unsigned char>((x + y) * 3));
    }
  return p;
}

TEST(FigureCanvasTest, RasterStartsWhiteAndFillsExactColours) {
  ofFigureCanvas canvas(40, 30, ofFigureFormat::png);
  ASSERT_TRUE(canvas.ok());
  canvas.fillRectangle(ofRectangle(10, 10, 5, 5), ofColor::fromBytes(10, 200, 30));
  const ofPixels p = canvas.pixels();
  ASSERT_EQ(p.width, 40);
  ASSERT_EQ(p.height, 30);
  EXPECT_EQ(pixelAt(p, 0, 0), rgb(255, 255, 255));
  EXPECT_EQ(pixelAt(p, 12, 12), rgb(10, 200, 30));
  EXPECT_EQ(pixelAt(p, 15, 12), rgb(255, 255, 255));  // the right edge is outside
}

// An image at its own size at a whole-pixel place lands unchanged, and the
// PNG written holds the same pixels.
TEST(FigureCanvasTest, ImageAtItsOwnSizeKeepsItsPixels) {
  ScratchFolder scratch;
  const ofPixels card = testCard(24, 16);
  ofFigureCanvas canvas(40, 30, ofFigureFormat::png);
  canvas.drawImage(card, ofRectangle(5, 7, 24, 16), true);
  const ofPixels p = canvas.pixels();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(pixelAt(p, x + 5, y + 7), pixelAt(card, x, y)) << x << "," << y;

  const std::string path = scratch.folder() + "card.png";
  ASSERT_EQ(canvas.save(path), "");
  const cv::Mat read = cv::imread(path, cv::IMREAD_COLOR);
  ASSERT_EQ(read.cols, 40);
  ASSERT_EQ(read.rows, 30);
  const cv::Vec3b bgr = read.at<cv::Vec3b>(7 + 3, 5 + 4);
  EXPECT_EQ(rgb(bgr[2], bgr[1], bgr[0]), pixelAt(card, 4, 3));
}

// Traces stay inside the clip and add up where they cross.
TEST(FigureCanvasTest, TracesAreClippedAndAddUp) {
  ofFigureCanvas canvas(60, 40, ofFigureFormat::png);
  const ofColor blue = ofColor::fromBytes(0, 0, 255, 128);
  const ofPoint across[2] = {ofPoint(0, 20.5f), ofPoint(60, 20.5f)};
  canvas.pushClip(ofRectangle(10, 0, 30, 40));
  canvas.drawTrace(across, 2, blue);
  const ofPixels once = canvas.pixels();
  canvas.drawTrace(across, 2, blue);
  canvas.popClip();
  const ofPixels twice = canvas.pixels();

  EXPECT_EQ(pixelAt(once, 5, 20), rgb(255, 255, 255));   // left of the clip
  EXPECT_EQ(pixelAt(once, 45, 20), rgb(255, 255, 255));  // right of it
  const int red1 = pixelAt(once, 25, 20)[0], red2 = pixelAt(twice, 25, 20)[0];
  EXPECT_LT(red1, 140);
  EXPECT_LT(red2, red1 - 30);  // a second trace darkens it further
  EXPECT_EQ(pixelAt(once, 25, 10), rgb(255, 255, 255));  // away from the line
}

TEST(FigureCanvasTest, TextIsMeasuredAndPlacedByAlignAndAnchor) {
  ofFigureCanvas canvas(400, 100, ofFigureFormat::png);
  ofTextStyle style;
  style.size = 20;
  const ofTextExtents e = canvas.measureText("count 123", style);
  EXPECT_GT(e.width, 60.0f);
  EXPECT_GT(e.ascent, 10.0f);
  EXPECT_GT(e.descent, 2.0f);
  EXPECT_GT(canvas.measureText("count 1234", style).width, e.width);

  style.align = ofTextAlign::right;
  style.anchor = ofTextAnchor::top;
  const ofRectangle right = canvas.drawText("count 123", 300, 40, style);
  EXPECT_NEAR(right.getMaxX(), 300.0f, 0.01f);
  EXPECT_NEAR(right.y, 40.0f, 0.01f);
  style.align = ofTextAlign::center;
  style.anchor = ofTextAnchor::middle;
  const ofRectangle centre = canvas.drawText("count 123", 100, 50, style);
  EXPECT_NEAR(centre.getCenter().x, 100.0f, 0.01f);
  EXPECT_NEAR(centre.getCenter().y, 50.0f, 0.01f);

  // Ink lands inside the box drawn.
  const ofPixels p = canvas.pixels();
  int dark = 0, darkOutside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 400; ++x) {
      if (pixelAt(p, x, y)[0] > 128) continue;
      ++dark;
      const bool inside = (right.inside(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) ||
                           centre.inside(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
      if (!inside) ++darkOutside;
    }
  EXPECT_GT(dark, 100);
  EXPECT_EQ(darkOutside, 0);
}

// SVG: cairo draws glyphs as outlines, the canvas adds the texts as <text>
// elements at the places they were drawn, escaped, with title and description.
TEST(FigureCanvasTest, SvgKeepsEveryTextInItsTextLayer) {
  ofFigureCanvas canvas(300, 200, ofFigureFormat::svg);
  canvas.setTitle("Counts & flows");
  canvas.setDescription("slot,count\n0,12\n");
  ofTextStyle style;
  style.size = 16;
  canvas.drawText("car 12 <north>", 10, 50, style);
  style.weight = ofFontWeight::bold;
  style.vertical = true;
  style.align = ofTextAlign::center;
  canvas.drawText("vehicles", 20, 100, style);
  const SvgDocument svg = readSvg(canvas.encode());
  ASSERT_TRUE(svg.parsed);
  EXPECT_EQ(svg.width, 300);
  EXPECT_EQ(svg.height, 200);
  EXPECT_EQ(svg.title, "Counts & flows");
  EXPECT_EQ(svg.description, "slot,count\n0,12\n");
  ASSERT_EQ(svg.texts.size(), 2u);
  EXPECT_EQ(svg.texts[0].text, "car 12 <north>");
  EXPECT_FLOAT_EQ(svg.texts[0].x, 10.0f);
  EXPECT_FLOAT_EQ(svg.texts[0].y, 50.0f);
  EXPECT_FLOAT_EQ(svg.texts[0].size, 16.0f);
  EXPECT_FALSE(svg.texts[0].bold);
  EXPECT_EQ(svg.texts[1].text, "vehicles");
  EXPECT_TRUE(svg.texts[1].bold);
  EXPECT_TRUE(svg.texts[1].vertical);
  EXPECT_FLOAT_EQ(svg.texts[1].x, 20.0f);
  EXPECT_GT(svg.texts[1].y, 100.0f);  // centred on y, reading upwards: it starts below
}

TEST(FigureCanvasTest, PdfIsAPdfWithItsTextKept) {
  ofFigureCanvas canvas(200, 100, ofFigureFormat::pdf);
  canvas.drawText("car 12", 10, 50, ofTextStyle());
  const std::string bytes = canvas.encode();
  ASSERT_GT(bytes.size(), 200u);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  // The face goes in as a font (text stays text), not as outlines.
  EXPECT_NE(bytes.find("/FontFile"), std::string::npos);
  // A second encode gives the same file; drawing after it changes nothing.
  canvas.fillRectangle(ofRectangle(0, 0, 10, 10), ofColor::fromBytes(0, 0, 0));
  EXPECT_EQ(canvas.encode(), bytes);
}

TEST(FigureCanvasTest, SizeOutOfRangeIsRefusedWithItsReason) {
  for (const auto& size : {std::pair<int, int>{0, 10}, {10, -1}, {kMaxFigureSide + 1, 10}}) {
    ofFigureCanvas canvas(size.first, size.second, ofFigureFormat::png);
    EXPECT_FALSE(canvas.ok());
    canvas.fillRectangle(ofRectangle(0, 0, 5, 5), ofColor());  // does nothing
    const std::string message = canvas.save("never.png");
    EXPECT_NE(message.find("cannot save never.png"), std::string::npos) << message;
    EXPECT_NE(message.find("outside 1..8192"), std::string::npos) << message;
  }
}

// A path that cannot be written: the message names it, nothing is left.
TEST(FigureCanvasTest, UnwritablePathLeavesNothing) {
  ScratchFolder scratch;
  std::filesystem::create_directory(scratch.path / "in-the-way.svg");
  for (const std::string name : {"no-such-folder/map.png", "in-the-way.svg"}) {
    const std::string path = scratch.folder() + name;
    ofFigureCanvas canvas(20, 20, *ofFigureFormatOf(path));
    const std::string message = canvas.save(path);
    EXPECT_NE(message.find("cannot save " + path), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  }
  EXPECT_FALSE(std::filesystem::exists(scratch.path / "no-such-folder"));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.path / "in-the-way.svg"));
}

// The renderer backend: the frame drawn at the window's (20, 10) lands on
// the canvas's corner, pixels unchanged; lines and text in the style's colour.
TEST(CairoRendererTest, DrawsTheWindowsCallsShiftedByItsOrigin) {
  ofImage frame;
  const ofPixels card = testCard(32, 24);
  frame.setFromPixels(card.data.data(), 32, 24, OF_IMAGE_COLOR);
  ofFigureCanvas canvas(32, 24, ofFigureFormat::png);
  CairoRenderer renderer(canvas, ofPoint(20, 10));
  renderer.drawImage(frame, 20, 10);
  const ofPixels same = canvas.pixels();
  EXPECT_EQ(same.data, card.data);

  renderer.setColor(ofColor::fromBytes(255, 0, 0));
  renderer.setLineWidth(1.0f);
  renderer.drawLine(ofPoint(20, 15), ofPoint(52, 15));  // one row: y 5 of the canvas
  renderer.setFill(true);
  renderer.drawRectangle(30, 30, 4, 2);                 // canvas (10, 20)
  const ofPixels p = canvas.pixels();
  EXPECT_EQ(pixelAt(p, 16, 5), rgb(255, 0, 0));
  EXPECT_EQ(pixelAt(p, 16, 4), pixelAt(card, 16, 4));
  EXPECT_EQ(pixelAt(p, 16, 6), pixelAt(card, 16, 6));
  EXPECT_EQ(pixelAt(p, 11, 21), rgb(255, 0, 0));
  EXPECT_EQ(pixelAt(p, 15, 21), pixelAt(card, 15, 21));
}

TEST(CairoRendererTest, TextComesFromTheFontsAtlas) {
  ofTrueTypeFont font;
  ASSERT_TRUE(font.load(TR_TEST_FONT, 12, true));
  ofFigureCanvas canvas(120, 40, ofFigureFormat::png);
  CairoRenderer renderer(canvas, ofPoint(100, 100));
  renderer.setColor(ofColor::fromBytes(0, 0, 0));
  renderer.drawString(font, "car_17", 105, 125);
  const ofPixels p = canvas.pixels();
  // Ink between the pen and the text's width, above the baseline and a
  // descender's depth below it, and nowhere else.
  const float width = font.stringWidth("car_17");
  int ink = 0, stray = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      if (pixelAt(p, x, y)[0] > 128) continue;
      ++ink;
      if (x < 4 || static_cast<float>(x) > 6.0f + width || y < 10 || y > 30) ++stray;
    }
  EXPECT_GT(ink, 40);
  EXPECT_EQ(stray, 0);
}

}  // namespace
