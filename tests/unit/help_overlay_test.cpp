// The help overlay and its hint, drawn with the scene font through the
// recording renderer at the 1300x800 places.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingRenderer.h"
#include "display/HelpOverlay.h"
#include "ofUtils.h"

namespace {

const ofRectangle kView(20, 10, 1260, 420);
constexpr float kWindowWidth = 1300, kWindowHeight = 800;

class HelpOverlayTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(ofFileExists(TR_TEST_FONT)) << "install fonts-liberation: " << TR_TEST_FONT;
    ASSERT_TRUE(font().load(TR_TEST_FONT, 12, true));  // the scene font's size
  }
  static ofTrueTypeFont& font() {
    static ofTrueTypeFont f;
    return f;
  }
  // Ink box of a drawn string: from the ascender to the descender.
  static ofRectangle boxOf(const DrawCommand& c) {
    const float top = c.y - font().getAscenderHeight();
    return ofRectangle(c.x, top, font().stringWidth(c.text), font().getAscenderHeight() - font().getDescenderHeight());
  }
  std::vector<DrawCommand> strings() const { return renderer.commandsOf(DrawCommand::String); }
  RecordingRenderer renderer;
};

// Words of the key column ("n / v / b / u" gives n, v, b, u).
std::vector<std::string> keyWords(const std::string& keys) {
  std::vector<std::string> words;
  std::istringstream in(keys);
  for (std::string w; in >> w;) {
    if (w.size() > 1 && w.back() == ',') w.pop_back();
    if (w != "/" && w != "or") words.push_back(w);
  }
  return words;
}

TEST_F(HelpOverlayTest, ListsEveryKeyAndMouseAction) {
  drawHelpOverlay(renderer, font(), kView);
  std::vector<std::string> listed;
  std::string all;
  for (const DrawCommand& c : strings()) {
    for (const std::string& w : keyWords(c.text)) listed.push_back(w);
    all += c.text + "\n";
  }
  // The key table as the program has it, and the keys added with the review tools.
  const char* const keys[] = {"space", "left", "right", ".", ",", "p", "z", "x", "c", "f",
                              "1", "2", "q", "w", "e", "3", "4", "5", "6", "r",
                              "t", "s", "l", "Escape", "0", "h", "[", "]", "g", "m",
                              "o", "j", "k", "Home", "End", "n", "v", "b", "u", "Backspace",
                              "a", "d", "Delete", "Ctrl+Z", "Ctrl+Y"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    EXPECT_NE(std::find(listed.begin(), listed.end(), key), listed.end());
  }
  for (const char* mouse : {"left click", "wheel", "right or middle drag", "TIME slider", "--resume"}) {
    SCOPED_TRACE(mouse);
    EXPECT_NE(all.find(mouse), std::string::npos);
  }
  // Plain ASCII only: the atlas holds nothing else.
  for (const char ch : all) EXPECT_TRUE(ch == '\n' || (ch >= 32 && ch < 127)) << static_cast<int>(ch);
}

TEST_F(HelpOverlayTest, DarkBackingFirstThenTextInsideTheViewWithoutOverlaps) {
  const std::size_t depth = renderer.getStyleDepth();
  drawHelpOverlay(renderer, font(), kView);
  EXPECT_EQ(renderer.getStyleDepth(), depth);

  const std::vector<DrawCommand>& all = renderer.commands();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().kind, DrawCommand::Rectangle);
  EXPECT_EQ(all.front().rect, kView);
  EXPECT_TRUE(all.front().style.fill);
  EXPECT_GT(all.front().style.color.a, 0.0f);
  EXPECT_LT(all.front().style.color.a, 255.0f);  // the view shows through
  EXPECT_LE(all.front().style.color.r + all.front().style.color.g + all.front().style.color.b, 60.0f);
  EXPECT_EQ(renderer.commandsOf(DrawCommand::Rectangle).size(), 1u);

  const std::vector<DrawCommand> texts = strings();
  ASSERT_EQ(texts.size(), 1 + 2 * helpEntries().size());
  for (const DrawCommand& c : texts) {
    SCOPED_TRACE(c.text);
    const ofRectangle box = boxOf(c);
    EXPECT_GE(box.x, kView.x);
    EXPECT_GE(box.y, kView.y);
    EXPECT_LE(box.x + box.width, kView.x + kView.width);
    EXPECT_LE(box.y + box.height, kView.y + kView.height);
    EXPECT_LE(box.x + box.width, kWindowWidth);
    EXPECT_LE(box.y + box.height, kWindowHeight);
    EXPECT_GT(c.style.color.r + c.style.color.g + c.style.color.b, 500.0f);  // light on dark
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const ofRectangle a = boxOf(texts[i]), b = boxOf(texts[j]);
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                         b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << '"' << texts[i].text << "\" overlaps \"" << texts[j].text << '"';
    }
  }
  // The key table does not fit one column of this height.
  EXPECT_EQ(layoutHelpOverlay(font(), kView).columns, 2);
}

TEST_F(HelpOverlayTest, HintEndsAtTheViewsRightEdgeOnTheStatusRow) {
  drawHelpHint(renderer, font());
  const std::vector<DrawCommand> texts = strings();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "h: help");
  EXPECT_FLOAT_EQ(texts[0].x + font().stringWidth("h: help"), 1280.0f);
  EXPECT_GT(texts[0].x, 620.0f);  // clear of the notices that start there
  EXPECT_EQ(texts[0].y, 450.0f);
  EXPECT_EQ(renderer.getStyleDepth(), 0u);
}

}  // namespace
