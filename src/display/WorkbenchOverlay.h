#pragma once
// What the review workbench draws besides the scene: the INSPECTOR panel, the
// go-to prompt over the view, and the counts beside the counting slots.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/Counting.h"
#include "display/ViewTransform.h"
#include "drawings/Drawing.h"
#include "ofRenderer.h"
#include "ofTrueTypeFont.h"
#include "ofTypes.h"
#include "review/GoToPrompt.h"

// The opacity of the companion laid over the frame (key m), 0..255.
constexpr float kCompanionBlendAlpha = 110.0f;

// Right of OPTIONS, above MAIN CONTROL, at the 1300 x 800 window.
constexpr float kInspectorX = 500.0f;
constexpr float kInspectorY = 460.0f;
constexpr float kInspectorWidth = 780.0f;
constexpr float kInspectorHeight = 160.0f;
// `offsetY` moves it with the view's bottom edge, like the other panels
// (ViewTransform::panelOffsetY(); 0 at 1300x800).
inline ofRectangle inspectorRect(float offsetY = 0.0f) {
  return ofRectangle(kInspectorX, kInspectorY + offsetY, kInspectorWidth, kInspectorHeight);
}

// Shown in the INSPECTOR while nothing is selected.
constexpr const char* kInspectorHint = "click a trail or press j / k to select a track";

// The panel with its title "INSPECTOR" and one text line per entry of
// `lines`, or the hint when `lines` is empty.
void drawInspector(ofRenderer& renderer, const ofTrueTypeFont& font, const std::vector<std::string>& lines,
                   float offsetY = 0.0f);

// Where the prompt's box sits: over the top-left of the view.
inline ofRectangle goToPromptRect() { return ofRectangle(30.0f, 20.0f, 420.0f, 52.0f); }

// The open prompt: its line, and under it the message when there is one.
void drawGoToPrompt(ofRenderer& renderer, const ofTrueTypeFont& font, const GoToPrompt& prompt);

// Beside each counting slot (a line or a zone), one line below its key label:
// its name and its counts up to `frame` (slotCountText) in a box with a dark
// background (slotCountBox) at its first vertex as `transform` places it,
// clipped to the frame's part of the view.
void drawSlotCounts(ofRenderer& renderer, const ofTrueTypeFont& font, const CrossingIndex& index,
                    const std::vector<Drawing>& slots, const SlotNames& names, std::int64_t frame,
                    const ViewTransform& transform);

// The box of a slot's counts (window pixels): right of and one line below its
// first vertex, with room for a text `textWidth` wide; moved inside `bounds`
// while the vertex lies inside them, so the counts stay whole at the edges.
ofRectangle slotCountBox(const ofPoint& vertex, float textWidth, float lineHeight, const ofRectangle& bounds);

// The names and counts of the slots (drawSlotCounts) and over them the slots
// themselves (drawDrawings, clipped to the view while zoomed or panned, so
// they stay on the images): a slot's lines stay whole over its counts' box.
void drawSlotsWithCounts(ofRenderer& renderer, const ofTrueTypeFont& font, const DrawingSet& drawings,
                         const CrossingIndex& index, const SlotNames& names, std::int64_t frame,
                         const ViewTransform& transform);
