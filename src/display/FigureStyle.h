#pragma once
// What the figures share: the colour-blind-safe palette (Okabe-Ito for the
// categories, viridis for scales), text sizes that follow the figure's size,
// label boxes, notes, axis ticks and the words of slots and directions.

#include <cstdint>
#include <string>
#include <vector>

#include "display/Figure.h"
#include "ofFigureCanvas.h"

// Category colours (Okabe-Ito): car sky blue, bike orange, noise grey.
ofColor figureCategoryColor(std::int32_t category);
// The viridis scale at t in 0..1 (clamped): dark violet to yellow.
ofColor viridisColor(float t);

// The base text size of a figure: 15 px at 1000 px on the shorter side,
// growing and shrinking with it (at least 10 px).
float figureTextSize(const ofFigureCanvas& canvas);
ofTextStyle figureTextStyle(float size, ofFontWeight weight = ofFontWeight::regular,
                            ofColor color = ofColor::fromBytes(0, 0, 0));

// A box of text lines: the first may be bold (a heading).
struct LabelBox {
  std::vector<std::string> lines;
  bool boldFirstLine = true;
  float textSize = 14.0f;
};
// The size of the box with its padding.
ofRectangle measureLabelBox(const ofFigureCanvas& canvas, const LabelBox& box);
// The box at `rect`'s corner: a translucent white ground, an outline in
// `border`, the lines in black.
void drawLabelBox(ofFigureCanvas& canvas, const LabelBox& box, const ofRectangle& rect, const ofColor& border);

// A note in a box centred on `area`, e.g. kNoCountedTracks.
void drawFigureNote(ofFigureCanvas& canvas, const ofRectangle& area, const std::string& text);

// Tick values 0, step, 2 step ... up to at least `max`, step 1, 2 or 5 times
// a power of ten, about `target` ticks; integers only (counts).
std::vector<std::int64_t> countTicks(std::int64_t max, int target);

// "1 (slot 0) northbound approach": key, report index, name when given.
std::string figureSlotTitle(const FigureSlot& slot);
// "forward", "backward", "in", "out".
const char* figureDirectionWord(FigureSlotKind kind, int direction);
// One count line of a slot: "forward: car 12, bike 3", "backward: car 2,
// bike 0", "in: car 4, bike 1", "out: car 3, bike 0".
std::string figureCountLine(FigureSlotKind kind, int direction, const FigureCounts& counts);
// "frames 0–99999".
std::string figureFrameRange(std::int32_t first, std::int32_t last);

// The colour of a slot as the window draws it.
ofColor figureSlotColor(int index);

// The caption band across the bottom: white text on a dark translucent band.
// Returns the band.
ofRectangle drawCaptionBand(ofFigureCanvas& canvas, const std::string& text, float textSize);
