// The chart figures: counts per bin as stacked bars, and the
// origin-destination matrix as an annotated heat map.
#include <algorithm>
#include <cmath>

#include "display/Figure.h"
#include "display/FigureStyle.h"

namespace {

const ofColor kBlack = ofColor::fromBytes(0, 0, 0);
const ofColor kAxis = ofColor::fromBytes(60, 60, 60);
const ofColor kGrid = ofColor::fromBytes(225, 225, 225);
// Cells with a count of zero get this grey instead of the low end of the colour scale, so "none"
// looks different from "few".
const ofColor kEmptyCell = ofColor::fromBytes(242, 242, 242);

void drawTitle(ofFigureCanvas& canvas, const std::string& text, float unit) {
  ofTextStyle style = figureTextStyle(1.35f * unit, ofFontWeight::bold);
  style.anchor = ofTextAnchor::middle;
  canvas.drawText(text, 1.2f * unit, 1.6f * unit, style);
}

// Category swatches right-aligned at the top: "car", "bike".
void drawCategoryKey(ofFigureCanvas& canvas, float unit) {
  // x is the right edge for the next word and moves left as entries are drawn, so bike, drawn
  // first, ends up rightmost.
  float x = static_cast<float>(canvas.width()) - 1.2f * unit;
  const float y = 1.6f * unit;
  for (const std::int32_t category : {static_cast<std::int32_t>(kBike), static_cast<std::int32_t>(kCar)}) {
    ofTextStyle style = figureTextStyle(unit);
    style.align = ofTextAlign::right;
    style.anchor = ofTextAnchor::middle;
    const std::string word = category == kCar ? "car" : "bike";
    const ofRectangle text = canvas.drawText(word, x, y, style);
    canvas.fillRectangle(ofRectangle(text.x - 1.4f * unit, y - 0.45f * unit, 0.9f * unit, 0.9f * unit),
                         figureCategoryColor(category));
    // The swatch starts 1.4 units left of the word; the next word ends another 1.2 units further
    // left.
    x = text.x - 2.6f * unit;
  }
}

// Flows refer to slots by their index field, which need not be the position in the list. The first
// match wins, and the returned pointer points into input.slots.
const FigureSlot* slotWithIndex(const FigureInput& input, int index) {
  for (const FigureSlot& s : input.slots)
    if (s.index == index) return &s;
  return nullptr;
}

std::string slotTitleOf(const FigureInput& input, int index) {
  const FigureSlot* s = slotWithIndex(input, index);
  // An index without a slot still gets a readable title, so a flow row is not left blank.
  return s != nullptr ? figureSlotTitle(*s) : "slot " + std::to_string(index);
}

std::string slotKeyOf(const FigureInput& input, int index) {
  // Tested before the lookup, so the marker for "no destination" is not taken for a slot index.
  if (index == kNoDestination) return "-";
  const FigureSlot* s = slotWithIndex(input, index);
  return s != nullptr ? s->key : std::to_string(index);
}

// The text under a bar: the clock time of its start ("07:15") or its first
// frame, with "*" for a bin cut by the end of the sequence.
std::string binTickText(const FigureBin& bin) {
  std::string text;
  // Five characters after the 'T' are the clock time: "T07:15:00" gives "07:15". The size test
  // makes sure they are there; a text without them is shown whole, and an empty one falls back to
  // the frame number.
  const std::size_t t = bin.timeStart.find('T');
  if (t != std::string::npos && bin.timeStart.size() >= t + 6)
    text = bin.timeStart.substr(t + 1, 5);
  else if (!bin.timeStart.empty())
    text = bin.timeStart;
  else
    text = std::to_string(bin.firstFrame);
  return bin.partial ? text + "*" : text;
}

std::string binAxisTitle(const FigureInput& input, const std::vector<FigureBin>& bins) {
  // The first bin decides for the whole axis whether times or frame numbers are named.
  const bool clock = !bins.empty() && !bins.front().timeStart.empty();
  if (clock)
    return "clock time at the start of each bin (" +
           (input.binMinutes > 0 ? std::to_string(input.binMinutes) + "-minute bins" : std::string("bins")) + ")";
  // Both ends belong to the bin, hence the + 1: frames 0 to 899 are 900 frames. The first bin is
  // measured because the last may be cut short.
  const std::int64_t frames = bins.empty() ? 0 : bins.front().lastFrame - bins.front().firstFrame + 1;
  return "first frame of each bin (" + std::to_string(frames) + " frames per bin)";
}

// The height of one stacked bar: both categories for a single direction.
std::int64_t sum(const FigureCounts& c, int direction) { return c[kFigureCar][direction] + c[kFigureBike][direction]; }

}  // namespace

// Draws one row of panels per slot and one column per direction, all on the same vertical scale so
// bars can be compared across panels. The loop that draws the bars also writes the CSV text for
// the canvas description, so the two hold the same numbers.
void drawCountsFigure(ofFigureCanvas& canvas, const FigureInput& input) {
  const float unit = figureTextSize(canvas);
  const float cw = static_cast<float>(canvas.width()), ch = static_cast<float>(canvas.height());
  drawTitle(canvas, "Counts per bin: " + input.sequence + ", " + figureFrameRange(input.firstFrame, input.lastFrame),
            unit);
  drawCategoryKey(canvas, unit);

  // Without bins the run is one bin of its totals.
  std::vector<FigureBin> bins = input.bins;
  // Runs parallel to input.slots, and each entry is brought to bins.size() elements, so
  // perSlot[si][b] is valid in the loops below.
  std::vector<std::vector<FigureCounts>> perSlot;
  if (bins.empty()) {
    FigureBin whole;
    whole.firstFrame = input.firstFrame;
    whole.lastFrame = input.lastFrame;
    bins.push_back(whole);
  }
  for (const FigureSlot& s : input.slots) {
    std::vector<FigureCounts> counts = input.bins.empty() ? std::vector<FigureCounts>{s.total} : s.bins;
    // Pads a slot that has fewer counts than there are bins with zeros and cuts off surplus ones.
    counts.resize(bins.size(), FigureCounts{});
    perSlot.push_back(std::move(counts));
  }

  // The scale follows the stacked height, car plus bike in one direction, not the larger of the
  // two categories.
  std::int64_t highest = 0, total = 0;
  for (const auto& slot : perSlot)
    for (const FigureCounts& c : slot)
      for (int d = 0; d < 2; ++d) {
        highest = std::max(highest, sum(c, d));
        total += sum(c, d);
      }

  const ofRectangle plot(6.0f * unit, 4.2f * unit, cw - 7.5f * unit, ch - 10.0f * unit);
  std::string description = "slot,key,category,direction,bin_start,bin_end,count\n";
  // At least one row, so the panel height below is not divided by zero when there are no slots.
  const int rows = std::max<int>(1, static_cast<int>(input.slots.size()));
  const float gapX = 3.0f * unit, titleH = 1.7f * unit, gapY = 0.8f * unit;
  const float panelW = 0.5f * (plot.width - gapX);
  const float panelH = (plot.height - gapY * static_cast<float>(rows - 1)) / static_cast<float>(rows);
  // On a very low canvas the title can use up the whole panel; one pixel of height keeps the
  // geometry positive.
  const float barAreaH = std::max(1.0f, panelH - titleH);
  // About one tick per 2.2 text units of height: 100 pixels at unit 12 give 100 / 26.4, so 3
  // ticks.
  const int tickTarget = std::clamp(static_cast<int>(barAreaH / (2.2f * unit)), 1, 5);
  // Headroom above the highest bar for its total.
  const std::vector<std::int64_t> ticks = countTicks(highest + std::max<std::int64_t>(1, highest / 10), tickTarget);
  // The last tick is the top of the panel. The headroom makes the requested maximum 44 for a
  // highest bar of 40, and 6 for one of 5, where a tenth would round down to nothing.
  const float top = static_cast<float>(std::max<std::int64_t>(1, ticks.back()));
  // bins holds at least one element here, because an empty list was replaced by the whole run
  // above.
  const float slotW = panelW / static_cast<float>(bins.size());
  // Bars take 80% of their slot, but stay at least one pixel wide when there are many bins.
  const float barW = std::max(1.0f, 0.8f * slotW);

  // Every k-th bin gets its tick text, so the texts do not run into each other.
  float widest = 0.0f;
  const ofTextStyle tickStyle = figureTextStyle(0.8f * unit);
  for (const FigureBin& b : bins) widest = std::max(widest, canvas.measureText(binTickText(b), tickStyle).width);
  // Rounded up so a text and its gap fit in the bins it spans. With a widest text of 40, unit 10
  // and bins 15 wide, 48 / 15 = 3.2 becomes 4, so bins 0, 4, 8 and so on are labelled.
  const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((widest + 0.8f * unit) / slotW)));

  for (std::size_t si = 0; si < input.slots.size(); ++si) {
    const FigureSlot& slot = input.slots[si];
    for (int d = 0; d < 2; ++d) {
      const float px = plot.x + static_cast<float>(d) * (panelW + gapX);
      const float py = plot.y + static_cast<float>(si) * (panelH + gapY);
      const ofRectangle bars(px, py + titleH, panelW, barAreaH);
      // Summed from the bins being drawn instead of read from slot.total, so the heading agrees
      // with the bars below it.
      FigureCounts panelTotal{};
      for (const FigureCounts& c : perSlot[si])
        for (int k = 0; k < 2; ++k) panelTotal[k][d] += c[k][d];
      ofTextStyle head = figureTextStyle(0.85f * unit);
      head.anchor = ofTextAnchor::middle;
      canvas.drawText(figureSlotTitle(slot) + ", " + figureDirectionWord(slot.kind, d) + ": car " +
                          std::to_string(panelTotal[kFigureCar][d]) + ", bike " +
                          std::to_string(panelTotal[kFigureBike][d]),
                      px, py + 0.5f * titleH, head);

      ofLineStyle grid;
      grid.color = kGrid;
      ofTextStyle tick = figureTextStyle(0.75f * unit, ofFontWeight::regular, kAxis);
      tick.align = ofTextAlign::right;
      tick.anchor = ofTextAnchor::middle;
      for (const std::int64_t v : ticks) {
        // y grows downwards: zero lies on the bottom edge and the value top on the upper edge.
        const float y = bars.getMaxY() - bars.height * static_cast<float>(v) / top;
        canvas.strokeLine(ofPoint(bars.x, y), ofPoint(bars.getMaxX(), y), grid);
        canvas.drawText(std::to_string(v), bars.x - 0.4f * unit, y, tick);
      }

      ofTextStyle value = figureTextStyle(0.7f * unit, ofFontWeight::regular, kAxis);
      value.align = ofTextAlign::center;
      value.anchor = ofTextAnchor::bottom;
      for (std::size_t b = 0; b < bins.size(); ++b) {
        const FigureCounts& c = perSlot[si][b];
        // Centres the bar within its slot.
        const float x = bars.x + (static_cast<float>(b) + 0.5f) * slotW - 0.5f * barW;
        // y is the running top of the stack. Cars start at the base line, bikes continue where
        // cars end, and after the loop y is the top of the whole bar, which the label placement
        // uses.
        float y = bars.getMaxY();
        for (const int k : {kFigureCar, kFigureBike}) {
          const float h = bars.height * static_cast<float>(c[k][d]) / top;
          if (h > 0.0f)
            canvas.fillRectangle(ofRectangle(x, y - h, barW, h), figureCategoryColor(k == kFigureCar ? kCar : kBike));
          y -= h;
          // Written for zero counts as well, so each slot, category, direction and bin has its row
          // even where no rectangle is drawn.
          description += std::to_string(slot.index) + "," + slot.key + "," + (k == kFigureCar ? "car" : "bike") +
                         "," + figureDirectionWord(slot.kind, d) + "," + std::to_string(bins[b].firstFrame) + "," +
                         std::to_string(bins[b].lastFrame) + "," + std::to_string(c[k][d]) + "\n";
        }
        // The bar's total above it where there is room for it.
        const std::string label = std::to_string(sum(c, d));
        // The total is left out when it is zero, when it is wider than the bin, or when fewer than
        // 0.8 units remain between the bar and the top of the panel.
        if (sum(c, d) > 0 && canvas.measureText(label, value).width <= slotW && y - bars.y >= 0.8f * unit)
          canvas.drawText(label, x + 0.5f * barW, y - 0.15f * unit, value);
      }
      ofLineStyle axis;
      axis.color = kAxis;
      // The axes come after the bars and grid so that neither covers them.
      canvas.strokeLine(ofPoint(bars.x, bars.getMaxY()), ofPoint(bars.getMaxX(), bars.getMaxY()), axis);
      canvas.strokeLine(ofPoint(bars.x, bars.y), ofPoint(bars.x, bars.getMaxY()), axis);

      // Bin texts under the bottom row only: all panels share the bins.
      if (si + 1 == input.slots.size()) {
        ofTextStyle binText = tickStyle;
        binText.align = ofTextAlign::center;
        binText.anchor = ofTextAnchor::top;
        binText.color = kAxis;
        // Steps by the interval computed from the widest text; the bins between keep their bars
        // but have no text.
        for (std::size_t b = 0; b < bins.size(); b += every)
          canvas.drawText(binTickText(bins[b]), bars.x + (static_cast<float>(b) + 0.5f) * slotW,
                          bars.getMaxY() + 0.3f * unit, binText);
      }
    }
  }

  ofTextStyle axisTitle = figureTextStyle(unit, ofFontWeight::regular, kAxis);
  axisTitle.align = ofTextAlign::center;
  axisTitle.anchor = ofTextAnchor::middle;
  canvas.drawText(binAxisTitle(input, bins), plot.x + 0.5f * plot.width, plot.getMaxY() + 2.6f * unit, axisTitle);
  // Set only after the horizontal title has been drawn, since both titles share this style.
  axisTitle.vertical = true;
  canvas.drawText("vehicles per bin", 1.6f * unit, plot.y + 0.5f * plot.height, axisTitle);
  // Explains the "*" that binTickText appends. It appears when a bin is partial, even if that
  // bin's own text was left out by the spacing.
  bool partial = false;
  for (const FigureBin& b : bins) partial = partial || b.partial;
  if (partial) {
    ofTextStyle foot = figureTextStyle(0.8f * unit, ofFontWeight::regular, kAxis);
    foot.anchor = ofTextAnchor::middle;
    canvas.drawText("* bin cut by the end of the sequence", plot.x, ch - 1.2f * unit, foot);
  }

  // An empty slot list also gives a total of zero, so it is tested first to get the more specific
  // note.
  if (input.slots.empty())
    drawFigureNote(canvas, plot, std::string(kNoCountedTracks) + " (no counting slots drawn)");
  else if (total == 0)
    drawFigureNote(canvas, plot, kNoCountedTracks);

  canvas.setTitle("Counts per bin: " + input.sequence + ", " + figureFrameRange(input.firstFrame, input.lastFrame));
  canvas.setDescription(description);
}

// Draws two matrices side by side, cars then bikes, with origins as rows and destinations as
// columns. Both use one colour scale, so the same colour means the same count in either.
void drawFlowsFigure(ofFigureCanvas& canvas, const FigureInput& input) {
  const float unit = figureTextSize(canvas);
  const float cw = static_cast<float>(canvas.width()), ch = static_cast<float>(canvas.height());
  const FigureFlows& flows = input.flows;
  drawTitle(canvas,
            "Origin\u2013destination flows: " + input.sequence + ", " +
                figureFrameRange(input.firstFrame, input.lastFrame),
            unit);

  const std::size_t rows = flows.origins.size(), cols = flows.destinations.size();
  // The counts lie row after row in a flat list. Checking the size once makes r * cols + c a valid
  // index in the loops below; if it fails, no matrix is drawn and the description keeps only its
  // header.
  const bool complete = rows > 0 && cols > 0 && flows.counts.size() == rows * cols;
  std::int64_t highest = 0;
  FigureCounts::value_type totals{};
  if (complete)
    for (const auto& cell : flows.counts)
      for (int k = 0; k < 2; ++k) {
        // Taken over both categories, because the two matrices share the scale.
        highest = std::max(highest, cell[static_cast<std::size_t>(k)]);
        totals[static_cast<std::size_t>(k)] += cell[static_cast<std::size_t>(k)];
      }

  const ofRectangle area(1.2f * unit, 3.6f * unit, cw - 2.4f * unit, ch - 8.6f * unit);
  std::string description = "origin,destination,category,count\n";
  if (complete) {
    // Row texts as wide as the widest, within a third of a panel.
    const ofTextStyle rowStyle = figureTextStyle(0.85f * unit);
    float rowTextW = 0.0f;
    for (const int o : flows.origins) rowTextW = std::max(rowTextW, canvas.measureText(slotTitleOf(input, o), rowStyle).width);
    const float gapX = 2.5f * unit;
    const float panelW = 0.5f * (area.width - gapX);
    // Long slot titles may not squeeze the cells; what goes beyond a third of the panel is clipped
    // when the row is drawn.
    rowTextW = std::min(rowTextW, panelW / 3.0f);
    const float originTitleW = 1.6f * unit, headH = 3.6f * unit;
    // Square cells, as large as fit, but not so large that one number floats in a field.
    const float cellW = std::min({(panelW - originTitleW - rowTextW - 0.6f * unit) / static_cast<float>(cols),
                                  (area.height - headH - 4.0f * unit) / static_cast<float>(rows), 6.0f * unit});
    // With unit 10, panel width 400, row texts 100 wide and 4 columns, the width allows 69.5; a
    // height of 500 with 5 rows allows 84.8; the limit of 6 units then gives 60. The 4 units taken
    // off the height leave space for the colour scale.
    const float cellH = cellW;

    for (int k = 0; k < 2; ++k) {
      const float px = area.x + static_cast<float>(k) * (panelW + gapX);
      const float gx = px + originTitleW + rowTextW + 0.6f * unit;  // the grid's left edge
      const float gy = area.y + headH;
      ofTextStyle head = figureTextStyle(unit, ofFontWeight::bold);
      head.anchor = ofTextAnchor::middle;
      canvas.drawText(std::string(k == kFigureCar ? "car" : "bike") + ": " +
                          std::to_string(totals[static_cast<std::size_t>(k)]) + " tracks",
                      px, area.y + 0.5f * unit, head);
      ofTextStyle sub = figureTextStyle(0.8f * unit, ofFontWeight::regular, kAxis);
      sub.anchor = ofTextAnchor::middle;
      canvas.drawText("destination (last slot counted; - : counted at one slot only)", gx, area.y + 1.7f * unit, sub);
      ofTextStyle colText = figureTextStyle(0.85f * unit, ofFontWeight::bold);
      colText.align = ofTextAlign::center;
      colText.anchor = ofTextAnchor::bottom;
      for (std::size_t c = 0; c < cols; ++c)
        canvas.drawText(slotKeyOf(input, flows.destinations[c]), gx + (static_cast<float>(c) + 0.5f) * cellW,
                        gy - 0.3f * unit, colText);
      ofTextStyle originTitle = sub;
      originTitle.vertical = true;
      originTitle.align = ofTextAlign::center;
      canvas.drawText("origin (first slot counted)", px + 0.6f * unit, gy + 0.5f * cellH * static_cast<float>(rows),
                      originTitle);

      for (std::size_t r = 0; r < rows; ++r) {
        const float y = gy + static_cast<float>(r) * cellH;
        ofTextStyle rowText = rowStyle;
        rowText.anchor = ofTextAnchor::middle;
        // The clip covers the title strip only and has to be popped before the cells, which lie
        // outside it.
        canvas.pushClip(ofRectangle(px + originTitleW, y, rowTextW, cellH));
        canvas.drawText(slotTitleOf(input, flows.origins[r]), px + originTitleW, y + 0.5f * cellH, rowText);
        canvas.popClip();
        for (std::size_t c = 0; c < cols; ++c) {
          // With 4 columns, row 1 and column 2 is element 6.
          const std::int64_t n = flows.counts[r * cols + c][static_cast<std::size_t>(k)];
          // Guards the division when the whole matrix is zero.
          const float t = highest > 0 ? static_cast<float>(n) / static_cast<float>(highest) : 0.0f;
          const ofRectangle cell(gx + static_cast<float>(c) * cellW, y, cellW, cellH);
          canvas.fillRectangle(cell, n > 0 ? viridisColor(t) : kEmptyCell);
          ofLineStyle edge;
          edge.color = ofColor::fromBytes(255, 255, 255);
          canvas.strokeRectangle(cell, edge);
          // Light text on the dark end of the scale, dark on the light end.
          ofTextStyle number = figureTextStyle(std::min(0.9f * unit, 0.45f * cellH), ofFontWeight::regular,
                                               n == 0 ? ofColor::fromBytes(150, 150, 150)
                                               : t < 0.6f ? ofColor::fromBytes(255, 255, 255)
                                                          : kBlack);
          number.align = ofTextAlign::center;
          number.anchor = ofTextAnchor::middle;
          canvas.drawText(std::to_string(n), cell.x + 0.5f * cellW, cell.y + 0.5f * cellH, number);
          // Slots are written by index here, not by the key shown above the columns; a missing
          // destination is "-".
          description += std::to_string(flows.origins[r]) + "," +
                         (flows.destinations[c] == kNoDestination ? std::string("-")
                                                                  : std::to_string(flows.destinations[c])) +
                         "," + (k == kFigureCar ? "car" : "bike") + "," + std::to_string(n) + "\n";
        }
      }
    }

    // The colour scale under the matrices: 0 to the largest cell, linear.
    const float barW = std::min(20.0f * unit, area.width / 2.0f), barH = 0.8f * unit;
    const float bx = area.x + 0.5f * (area.width - barW);
    // Two units below the last row, within the space held back when the cell size was chosen.
    const float by = area.y + headH + cellH * static_cast<float>(rows) + 2.0f * unit;
    const int steps = 64;
    // Strips are half a pixel wider than their step, so rounding leaves no gaps between them. Each
    // takes the colour of its middle: the first 0.5 / 64, the last 63.5 / 64.
    for (int i = 0; i < steps; ++i)
      canvas.fillRectangle(ofRectangle(bx + barW * static_cast<float>(i) / steps, by, barW / steps + 0.5f, barH),
                           viridisColor((static_cast<float>(i) + 0.5f) / steps));
    ofTextStyle scale = figureTextStyle(0.8f * unit, ofFontWeight::regular, kAxis);
    scale.anchor = ofTextAnchor::middle;
    scale.align = ofTextAlign::right;
    canvas.drawText("tracks per cell: 1", bx - 0.4f * unit, by + 0.5f * barH, scale);
    scale.align = ofTextAlign::left;
    // At least 1, so the right end does not read 0 when the matrix holds no tracks.
    canvas.drawText(std::to_string(std::max<std::int64_t>(highest, 1)), bx + barW + 0.4f * unit, by + 0.5f * barH,
                    scale);
  }

  // An unusable matrix is reported apart from a usable one whose counts are all zero.
  if (!complete)
    drawFigureNote(canvas, area, std::string(kNoCountedTracks) + " (no counting slots drawn)");
  else if (totals[0] + totals[1] == 0)
    drawFigureNote(canvas, area, kNoCountedTracks);

  canvas.setTitle("Origin-destination flows: " + input.sequence + ", " +
                  figureFrameRange(input.firstFrame, input.lastFrame));
  canvas.setDescription(description);
}
