/*
 * Lays out and paints the help table on top of the view. The layout step measures the texts in the
 * given font, works out how many rows fit the view's height and gives each text a baseline
 * position; it touches no renderer. The draw step asks for a fresh layout on each call and holds
 * nothing between calls, so a changed font or view size takes effect at once. The two are tied by
 * order: the title is the first text, and the painter picks its colour by that position. The hint
 * on the status row is drawn independently of the table.
 */
#include "display/HelpOverlay.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPadding = 16.0f;      // inside the backing
constexpr float kKeyGap = 14.0f;       // between a key and its action
constexpr float kColumnGap = 32.0f;    // between columns
constexpr float kTitleGap = 8.0f;      // below the title
const ofColor kBackingColor(0, 0, 0, 200);
const ofColor kTitleColor(255, 255, 255, 255);
const ofColor kKeyColor(255, 215, 110, 255);
const ofColor kActionColor(230, 230, 230, 255);

}  // namespace

const std::vector<HelpEntry>& helpEntries() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. A row added here needs no other change: the layout measures widths and counts rows from
  // the list itself.
  static const std::vector<HelpEntry> entries = {
      {"space", "play / pause", false},
      {"left, right", "one frame back / forward", false},
      {". / ,", "next / previous bike marker", false},
      {"[ / ]", "slower / faster playback", false},
      {"g", "go to a frame number, or # and an id", false},
      {"p", "process the detection list (again: from scratch)", false},
      {"o", "show noise trajectories too", false},
      {"j / k", "select previous / next live trajectory", false},
      {"Home / End", "first / last frame of the selection", false},
      {"n / v / b / u", "selection is noise / car / bike; undo that", false},
      {"a", "merge: the next track selected joins the selection", false},
      {"d", "split the selection at this frame (new id from here)", false},
      {"Delete", "remove the selection from review", false},
      {"Ctrl+Z / Ctrl+Y", "undo / redo a change (redo also Ctrl+Shift+Z)", false},
      {"z", "show / hide region of interest and drawings", false},
      {"x", "show / hide the labels", false},
      {"c", "show / hide bike-marker ticks on the slider", false},
      {"m", "companion laid over the frame", false},
      {"0", "zoom back to fit", false},
      {"f", "full screen / window", false},
      {"1 2 q w e 3 4 5 6 r t", "drawing slots 0 to 10: press, click, press", false},
      {"Backspace", "remove the last point of the open slot", false},
      {"s", "save the drawings to gt.xml", false},
      {"l", "load the drawings from gt.xml", false},
      {"h", "help on / off", false},
      {"Escape", "quit (or close help / the go-to prompt / cancel a merge)", false},
      {"left click", "add a point to the open drawing slot", true},
      {"left click, no slot open", "select the nearest track (on nothing: clear)", true},
      {"NOISE/BIKE sliders", "classification limits, applied at once", true},
      {"wheel", "zoom about the pointer", true},
      {"right or middle drag", "pan the view", true},
      {"TIME slider", "drag to a frame", true},
      // Not a key: how to start where the last session ended.
      {"trackreview --resume", "start processed, gt.xml loaded", false},
  };
  return entries;
}

HelpLayout layoutHelpOverlay(const ofTrueTypeFont& font, const ofRectangle& view) {
  HelpLayout layout;
  layout.backing = view;
  const std::vector<HelpEntry>& entries = helpEntries();

  // Rows at least as tall as ascender plus descender, so no two rows touch
  // (the font's own spacing may be a pixel less). A font that did not load
  // measures 0: keep the lines apart anyway.
  const float ascender = std::max(font.getAscenderHeight(), 0.0f);
  // The descender is subtracted because it is negative below the baseline: ascender 12 and
  // descender -4 need 16 pixels. The floor of 1 also keeps the division by lineHeight below from
  // dividing by zero.
  const float lineHeight = std::max({font.getLineHeight(), ascender - font.getDescenderHeight(), 1.0f});
  float keyWidth = 0, actionWidth = 0;
  // One key width for the whole table, taken from its widest entry, so the actions line up in
  // every column.
  for (const HelpEntry& e : entries) {
    keyWidth = std::max(keyWidth, font.stringWidth(e.keys));
    actionWidth = std::max(actionWidth, font.stringWidth(e.action));
  }

  const float left = view.x + kPadding;
  const float titleBaseline = view.y + kPadding + ascender;
  layout.texts.push_back({kHelpTitle, left, titleBaseline, false});

  // The first entry's baseline sits one line below the title; the last one's
  // descender must stay above the bottom padding.
  const float firstBaseline = titleBaseline + kTitleGap + lineHeight;
  const float lowest = view.y + view.height - kPadding + std::min(font.getDescenderHeight(), 0.0f);
  // The +1 counts the row on firstBaseline itself. With a view at y 10 of height 420, ascender 12,
  // descender -4 and line height 16, the first baseline is 62 and the lowest 410, so floor(21.75)
  // + 1 gives 22 rows. A view too short for any row still gets one, which keeps the next division
  // valid.
  const int rows = std::max(1, static_cast<int>(std::floor((lowest - firstBaseline) / lineHeight)) + 1);
  const int count = static_cast<int>(entries.size());
  layout.columns = (count + rows - 1) / rows;
  // Rounding up twice never gives more than `rows` per column: 33 entries at 22 rows need 2
  // columns, which then hold 17 and 16 instead of 22 and 11.
  const int perColumn = (count + layout.columns - 1) / layout.columns;  // balanced columns

  const float columnWidth = keyWidth + kKeyGap + actionWidth + kColumnGap;
  for (int i = 0; i < count; ++i) {
    // Entries run down a column before moving right: with 17 per column, entry 20 lands in column
    // 1, row 3.
    const float x = left + static_cast<float>(i / perColumn) * columnWidth;
    const float y = firstBaseline + static_cast<float>(i % perColumn) * lineHeight;
    layout.texts.push_back({entries[static_cast<std::size_t>(i)].keys, x, y, true});
    layout.texts.push_back({entries[static_cast<std::size_t>(i)].action, x + keyWidth + kKeyGap, y, false});
  }
  return layout;
}

void drawHelpOverlay(ofRenderer& renderer, const ofTrueTypeFont& font, const ofRectangle& view) {
  const HelpLayout layout = layoutHelpOverlay(font, view);
  renderer.pushStyle();
  renderer.setFill(true);
  renderer.setColor(kBackingColor);
  renderer.drawRectangle(layout.backing.x, layout.backing.y, layout.backing.width, layout.backing.height);
  for (std::size_t i = 0; i < layout.texts.size(); ++i) {
    const HelpText& t = layout.texts[i];
    // Index 0 is the title because the layout pushes it before any entry; a text placed ahead of
    // it would take the title's colour.
    renderer.setColor(i == 0 ? kTitleColor : t.isKey ? kKeyColor : kActionColor);
    renderer.drawString(font, t.text, t.x, t.y);
  }
  renderer.popStyle();
}

void drawHelpHint(ofRenderer& renderer, const ofTrueTypeFont& font, float right, float baseline) {
  // The default style, opaque white, like the other status texts.
  renderer.pushStyle();
  renderer.setColor(ofColor(255, 255, 255, 255));
  // Strings are drawn from their left end, so the measured width is taken off to make the text
  // finish at `right`.
  renderer.drawString(font, kHelpHintText, right - font.stringWidth(kHelpHintText), baseline);
  renderer.popStyle();
}
