/*
 * Decides whether a notice is still on screen, shortens it to the room left on its row and draws
 * it; the functions keep no state between calls.
 */
#include "display/StatusNotice.h"

std::string noticeAt(const std::string& text, double shownAt, double now) {
  // The end is exclusive: shown at 10, the text is gone at exactly 13, so a redraw at noticeExpiry
  // finds it empty.
  if (text.empty() || now < shownAt || now >= noticeExpiry(shownAt)) return std::string();
  return text;
}

std::string fitTextToWidth(const ofTrueTypeFont& font, const std::string& text, float width) {
  if (font.stringWidth(text) <= width) return text;
  static const std::string kCut = "...";
  // The longest prefix that fits with the mark: widths grow with the prefix.
  std::size_t low = 0, high = text.size();
  // mid rounds up so that low = mid makes progress: with low 4 and high 5, rounding down would
  // repeat 4 forever.
  while (low < high) {
    const std::size_t mid = low + (high - low + 1) / 2;
    if (font.stringWidth(text.substr(0, mid) + kCut) <= width) low = mid;
    else high = mid - 1;
  }
  // Not inside a character of several bytes.
  while (low > 0 && low < text.size() && (static_cast<unsigned char>(text[low]) & 0xC0) == 0x80) --low;
  return text.substr(0, low) + kCut;
}

void drawNotice(ofRenderer& renderer, const ofTrueTypeFont& font, const std::string& text, float baseline,
                float end) {
  if (text.empty()) return;
  renderer.setColor(ofColor(255, 255, 255, 255));
  renderer.drawString(font, fitTextToWidth(font, text, end - kNoticeGap - kNoticeX), kNoticeX, baseline);
}
