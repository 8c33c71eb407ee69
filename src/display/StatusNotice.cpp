#include "display/StatusNotice.h"

std::string noticeAt(const std::string& text, double shownAt, double now) {
  if (text.empty() || now < shownAt || now >= noticeExpiry(shownAt)) return std::string();
  return text;
}

void drawNotice(ofRenderer& renderer, const ofTrueTypeFont& font, const std::string& text, float baseline) {
  if (text.empty()) return;
  renderer.setColor(ofColor(255, 255, 255, 255));
  renderer.drawString(font, text, kNoticeX, baseline);
}
