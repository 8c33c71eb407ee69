#pragma once
// The help overlay (key h): every key and mouse action laid over the view in
// the scene font on a dark backing, and the "h: help" hint on the status row.
// Layout is a plain function of the font and the view rectangle, so tests and
// the layout tool can check where every text goes.

#include <string>
#include <vector>

#include "ofRenderer.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"

struct HelpEntry {
  const char* keys;    // as shown: "space", "j / k", "left click"
  const char* action;  // plain ASCII
  bool mouse;          // false: keyboard
};

// Keyboard entries in key-table order, then the mouse, then --resume of the
// command line.
const std::vector<HelpEntry>& helpEntries();

constexpr const char* kHelpTitle = "Keys and mouse (h, Escape or any other key closes this)";
constexpr const char* kHelpHintText = "h: help";
// At 1300x800 the view is x 20-1280, y 10-430; the hint ends at the view's
// right edge on the status row.
constexpr float kHelpHintRight = 1280.0f;
constexpr float kHelpHintBaseline = 450.0f;

struct HelpText {
  std::string text;
  float x = 0, y = 0;  // baseline start
  bool isKey = false;  // the key column (drawn in the key colour)
};

struct HelpLayout {
  ofRectangle backing;  // the dark backing: the whole view
  std::vector<HelpText> texts;
  int columns = 1;
};

// Title, then the entries in as many columns as the view's height needs.
HelpLayout layoutHelpOverlay(const ofTrueTypeFont& font, const ofRectangle& view);

// Paints the overlay over `view`. Leaves the renderer's style as it found it.
void drawHelpOverlay(ofRenderer& renderer, const ofTrueTypeFont& font, const ofRectangle& view);

// "h: help" with its right end at `right` and its baseline at `baseline`.
void drawHelpHint(ofRenderer& renderer, const ofTrueTypeFont& font, float right = kHelpHintRight,
                  float baseline = kHelpHintBaseline);
