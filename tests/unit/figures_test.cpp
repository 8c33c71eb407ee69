// The four figures drawn from a small run and read back: every number in an
// SVG's text equals the number given, the map's PNG has the frame's size and
// the median background where no traffic is drawn, an empty run is drawn
// with its note, and bad requests and unwritable paths are refused cleanly.
#include <filesystem>
#include <map>
#include <set>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "SvgText.h"
#include "TestSupport.h"
#include "display/Figure.h"
#include "display/FigureBackground.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;

// A car (or bike, noise) driving right along row `y`, one entry a frame.
Trajectory driving(std::int32_t id, TrajectoryCategory category, float y, std::int32_t start, int entries) {
  Trajectory t;
  t.objectId = id;
  t.category = category;
  for (int k = 0; k < entries; ++k) {
    const float x = 10.0f + 4.0f * static_cast<float>(k);
    t.centers.emplace_back(x, y);
    t.boxes.emplace_back(x - 6.0f, y - 5.0f, 12.0f, 10.0f);
    t.frames.push_back(start + k);
  }
  t.startFrame = start;
  t.endFrame = start + entries - 1;
  return t;
}

FigureCounts counts(std::int64_t carFirst, std::int64_t carSecond, std::int64_t bikeFirst, std::int64_t bikeSecond) {
  FigureCounts c{};
  c[kFigureCar] = {carFirst, carSecond};
  c[kFigureBike] = {bikeFirst, bikeSecond};
  return c;
}

// The run: 6 cars on row 60, 3 bikes on row 150, 2 noise tracks on row 100; a
// line (slot 0, key 1) across both rows and a zone (slot 5, key 3) on the
// bikes' row; three frame bins, the last cut short; flows between the two.
struct SmallRun {
  std::vector<Trajectory> trajectories;
  FigureInput input;

  SmallRun() {
    std::int32_t id = 1;
    for (int i = 0; i < 6; ++i) trajectories.push_back(driving(id++, kCar, 60.0f + static_cast<float>(i), 40 * i, 70));
    for (int i = 0; i < 3; ++i) trajectories.push_back(driving(id++, kBike, 150.0f + static_cast<float>(i), 50 * i, 60));
    for (int i = 0; i < 2; ++i) trajectories.push_back(driving(id++, kNoise, 100.0f, 30 * i, 20));
    input.sequence = "runs/junction";
    input.firstFrame = 0;
    input.lastFrame = 249;
    input.frameWidth = kWidth;
    input.frameHeight = kHeight;
    input.tracks.trajectories = &trajectories;

    FigureSlot line;
    line.index = 0;
    line.key = "1";
    line.name = "northbound approach";
    line.kind = FigureSlotKind::line;
    line.vertices = {ofPoint(150, 30), ofPoint(150, 170)};
    line.bins = {counts(2, 1, 1, 0), counts(3, 0, 1, 1), counts(1, 0, 0, 0)};
    FigureSlot zone;
    zone.index = 5;
    zone.key = "3";
    zone.kind = FigureSlotKind::zone;
    zone.vertices = {ofPoint(220, 130), ofPoint(290, 130), ofPoint(290, 175), ofPoint(220, 175)};
    zone.bins = {counts(0, 0, 2, 1), counts(0, 0, 1, 2), counts(0, 0, 0, 0)};
    for (FigureSlot* s : {&line, &zone})
      for (const FigureCounts& b : s->bins)
        for (int c = 0; c < 2; ++c)
          for (int d = 0; d < 2; ++d) s->total[c][d] += b[c][d];
    input.slots = {line, zone};

    FigureBin a, b, c;
    a.firstFrame = 0, a.lastFrame = 99;
    b.firstFrame = 100, b.lastFrame = 199;
    c.firstFrame = 200, c.lastFrame = 249, c.partial = true;
    input.bins = {a, b, c};

    input.flows.origins = {0, 5};
    input.flows.destinations = {0, 5, kNoDestination};
    input.flows.counts = {{0, 0}, {0, 2}, {6, 1}, {0, 0}, {0, 0}, {0, 1}};
  }
};

SvgDocument drawnSvg(FigureKind kind, const FigureInput& input) {
  const FigureSize size = figureSize(kind, input.frameWidth, input.frameHeight);
  ofFigureCanvas canvas(size.width, size.height, ofFigureFormat::svg);
  drawFigure(canvas, kind, input);
  SvgDocument svg = readSvg(canvas.encode());
  EXPECT_TRUE(svg.parsed);
  EXPECT_EQ(svg.width, size.width);
  EXPECT_EQ(svg.height, size.height);
  return svg;
}

// "forward: car 6, bike 2" -> {"forward", 6, 2}; a text with something before
// the direction ("1 (slot 0) north, forward: car 6, bike 2") gives that
// something as `before`.
struct CountText {
  std::string before, direction;
  long long car = -1, bike = -1;
};
std::optional<CountText> countText(const std::string& text) {
  const std::size_t colon = text.find(": car ");
  if (colon == std::string::npos) return std::nullopt;
  CountText result;
  const std::size_t comma = text.rfind(", ", colon);
  result.before = comma == std::string::npos ? "" : text.substr(0, comma);
  result.direction = text.substr(comma == std::string::npos ? 0 : comma + 2,
                                 colon - (comma == std::string::npos ? 0 : comma + 2));
  int end = 0;
  const std::string tail = text.substr(colon + 2);
  if (std::sscanf(tail.c_str(), "car %lld, bike %lld%n", &result.car, &result.bike, &end) != 2 ||
      static_cast<std::size_t>(end) != tail.size())
    return std::nullopt;
  for (const char* word : {"forward", "backward", "in", "out"})
    if (result.direction == word) return result;
  return std::nullopt;
}

std::vector<std::string> commaFields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

bool isWholeNumber(const std::string& text) { return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos; }

TEST(MapFigureTest, SlotCountsInItsTextAreTheGivenCounts) {
  SmallRun run;
  const SvgDocument svg = drawnSvg(FigureKind::map, run.input);
  for (const FigureSlot& slot : run.input.slots) {
    const std::string title = slot.key + " (slot " + std::to_string(slot.index) + ")" +
                              (slot.name.empty() ? "" : " " + slot.name);
    SCOPED_TRACE(title);
    const int at = svg.indexOf(title);
    ASSERT_GE(at, 0);
    ASSERT_LT(static_cast<std::size_t>(at) + 2, svg.texts.size());
    for (int d = 0; d < 2; ++d) {
      const std::optional<CountText> line = countText(svg.texts[static_cast<std::size_t>(at + 1 + d)].text);
      ASSERT_TRUE(line.has_value()) << svg.texts[static_cast<std::size_t>(at + 1 + d)].text;
      EXPECT_EQ(line->before, "");
      EXPECT_EQ(line->direction, slot.kind == FigureSlotKind::line ? (d == 0 ? "forward" : "backward")
                                                                   : (d == 0 ? "in" : "out"));
      EXPECT_EQ(line->car, slot.total[kFigureCar][d]);
      EXPECT_EQ(line->bike, slot.total[kFigureBike][d]);
    }
  }
  // The legend counts the tracks drawn: no noise unless asked for.
  EXPECT_GE(svg.indexOf("car: 6 tracks"), 0);
  EXPECT_GE(svg.indexOf("bike: 3 tracks"), 0);
  EXPECT_EQ(svg.startingWith("noise:"), nullptr);
  const SvgText* caption = svg.startingWith("runs/junction");
  ASSERT_NE(caption, nullptr);
  EXPECT_NE(caption->text.find("frames 0\u2013249"), std::string::npos) << caption->text;
  // The zone's "in" and both slot keys are drawn on the map.
  EXPECT_GE(svg.indexOf("in"), 0);
  EXPECT_GE(svg.indexOf("1"), 0);
  EXPECT_GE(svg.indexOf("3"), 0);
  // The description holds the same counts as rows.
  EXPECT_NE(svg.description.find("0,1,northbound approach,line,car,forward,6\n"), std::string::npos)
      << svg.description;
  EXPECT_NE(svg.description.find("5,3,,zone,bike,out,3\n"), std::string::npos) << svg.description;
}

TEST(MapFigureTest, NoiseIsDrawnOnlyWhenAskedFor) {
  SmallRun run;
  run.input.withNoise = true;
  const SvgDocument svg = drawnSvg(FigureKind::map, run.input);
  EXPECT_GE(svg.indexOf("noise: 2 tracks"), 0);
  // A corrected category counts: the first car taken as noise.
  run.input.withNoise = false;
  run.input.tracks.categories = {kNoise};
  EXPECT_GE(drawnSvg(FigureKind::map, run.input).indexOf("car: 5 tracks"), 0);
}

TEST(CountsFigureTest, PanelTotalsAndBarsAreTheGivenCounts) {
  SmallRun run;
  const SvgDocument svg = drawnSvg(FigureKind::counts, run.input);
  int panels = 0;
  for (const SvgText& t : svg.texts) {
    const std::optional<CountText> panel = countText(t.text);
    if (!panel || panel->before.empty()) continue;
    ++panels;
    const FigureSlot& slot = panel->before.rfind("1 (slot 0)", 0) == 0 ? run.input.slots[0] : run.input.slots[1];
    const int d = (panel->direction == "forward" || panel->direction == "in") ? 0 : 1;
    SCOPED_TRACE(t.text);
    EXPECT_EQ(panel->car, slot.total[kFigureCar][d]);
    EXPECT_EQ(panel->bike, slot.total[kFigureBike][d]);
  }
  EXPECT_EQ(panels, 4);

  // Every bar's count, from the description rows
  // (slot,key,category,direction,bin_start,bin_end,count), is the given one.
  std::map<std::string, std::int64_t> given;
  for (const FigureSlot& s : run.input.slots)
    for (std::size_t b = 0; b < run.input.bins.size(); ++b)
      for (int c = 0; c < 2; ++c)
        for (int d = 0; d < 2; ++d)
          given[std::to_string(s.index) + "," + (c == kFigureCar ? "car" : "bike") + "," +
                (s.kind == FigureSlotKind::line ? (d == 0 ? "forward" : "backward") : (d == 0 ? "in" : "out")) +
                "," + std::to_string(run.input.bins[b].firstFrame)] = s.bins[b][c][d];
  std::size_t rows = 0;
  std::istringstream lines(svg.description);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "slot,key,category,direction,bin_start,bin_end,count");
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = commaFields(line);
    ASSERT_EQ(f.size(), 7u) << line;
    ++rows;
    const std::string key = f[0] + "," + f[2] + "," + f[3] + "," + f[4];
    ASSERT_EQ(given.count(key), 1u) << line;
    EXPECT_EQ(std::stoll(f[6]), given[key]) << line;
  }
  EXPECT_EQ(rows, given.size());

  // A bar with room shows its total above it; the bin texts mark the cut bin.
  EXPECT_GE(svg.indexOf("100"), 0);
  EXPECT_GE(svg.indexOf("200*"), 0);
  EXPECT_GE(svg.indexOf("* bin cut by the end of the sequence"), 0);
  std::multiset<std::string> barTotals;
  for (const SvgText& t : svg.texts)
    if (isWholeNumber(t.text) && !t.bold) barTotals.insert(t.text);
  EXPECT_GE(barTotals.count("4"), 1u);  // slot 0 forward, bin 100..199: car 3 + bike 1
}

TEST(CountsFigureTest, ClockBinsShowTheirTimes) {
  SmallRun run;
  const char* starts[] = {"2026-03-14T07:00:00", "2026-03-14T07:15:00", "2026-03-14T07:30:00"};
  for (std::size_t i = 0; i < run.input.bins.size(); ++i) run.input.bins[i].timeStart = starts[i];
  run.input.binMinutes = 15;
  const SvgDocument svg = drawnSvg(FigureKind::counts, run.input);
  EXPECT_GE(svg.indexOf("07:00"), 0);
  EXPECT_GE(svg.indexOf("07:15"), 0);
  EXPECT_GE(svg.indexOf("07:30*"), 0);
  EXPECT_NE(svg.startingWith("clock time at the start of each bin (15-minute bins)"), nullptr);
}

// The matrix read back row by row: after a panel's heading, each row text is
// followed by its cells, left to right.
TEST(FlowsFigureTest, CellsAreTheGivenFlows) {
  SmallRun run;
  const SvgDocument svg = drawnSvg(FigureKind::flows, run.input);
  const FigureFlows& flows = run.input.flows;
  const std::size_t cols = flows.destinations.size();
  for (const int k : {kFigureCar, kFigureBike}) {
    const std::string category = k == kFigureCar ? "car" : "bike";
    SCOPED_TRACE(category);
    std::int64_t total = 0;
    for (const auto& cell : flows.counts) total += cell[static_cast<std::size_t>(k)];
    int at = svg.indexOf(category + ": " + std::to_string(total) + " tracks");
    ASSERT_GE(at, 0);
    for (std::size_t r = 0; r < flows.origins.size(); ++r) {
      const std::string rowTitle = r == 0 ? "1 (slot 0) northbound approach" : "3 (slot 5)";
      while (static_cast<std::size_t>(at) < svg.texts.size() && svg.texts[static_cast<std::size_t>(at)].text != rowTitle) ++at;
      ASSERT_LT(static_cast<std::size_t>(at) + cols, svg.texts.size()) << rowTitle;
      for (std::size_t c = 0; c < cols; ++c)
        EXPECT_EQ(svg.texts[static_cast<std::size_t>(at) + 1 + c].text,
                  std::to_string(flows.counts[r * cols + c][static_cast<std::size_t>(k)]))
            << rowTitle << " column " << c;
    }
  }
  // Column heads are the slots' keys and "-".
  for (const char* head : {"1", "3", "-"}) EXPECT_GE(svg.indexOf(head), 0) << head;
}

TEST(DensityFigureTest, CaptionCountsTheAnchors) {
  SmallRun run;
  const SvgDocument svg = drawnSvg(FigureKind::density, run.input);
  // 6 cars of 70 entries, 3 bikes of 60.
  EXPECT_GE(svg.indexOf("600 anchors of 9 tracks (car 6, bike 3)"), 0);
  run.input.withNoise = true;
  EXPECT_GE(drawnSvg(FigureKind::density, run.input).indexOf("640 anchors of 11 tracks (car 6, bike 3, noise 2)"), 0);
}

ofPixels plainPixels(int width, int height, unsigned char value) {
  ofPixels p;
  p.width = width;
  p.height = height;
  p.channels = 3;
  p.data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, value);
  return p;
}

// Frames of a road with cars driving over it: the map's background is their
// median, so wherever the map draws nothing over the background (found by
// drawing it over plain black and plain white) the PNG shows the road itself,
// the cars of the frames gone.
TEST(MapFigureTest, PngHasTheFramesSizeAndTheirMedianWhereNothingIsDrawn) {
  constexpr int w = 640, h = 400;
  constexpr int bandTop = 300, bandBottom = 325;  // where the frames' cars drive
  ScratchFolder scratch;
  ofPixels road = plainPixels(w, h, 0);
  for (std::size_t i = 0; i < road.data.size(); ++i)
    road.data[i] = static_cast<unsigned char>(40 + (i * 7 + i / (w * 3) * 5) % 170);
  std::vector<ofPixels> frames;
  for (int k = 0; k < 9; ++k) {
    ofPixels f = road;
    for (int y = bandTop; y < bandBottom; ++y)
      for (int x = 70 * k; x < 70 * k + 60 && x < w; ++x)
        for (int c = 0; c < 3; ++c) f.data[static_cast<std::size_t>((y * w + x) * 3 + c)] = 250;
    frames.push_back(f);
  }
  std::vector<BackgroundFrame> sampled;
  for (std::size_t k = 0; k < frames.size(); ++k) sampled.push_back({static_cast<std::int32_t>(k), &frames[k]});
  const FigureBackground background = makeFigureBackground(sampled, w, h);
  ASSERT_EQ(background.framesUsed, 9);

  SmallRun run;
  run.input.frameWidth = w;
  run.input.frameHeight = h;
  run.input.background = &background.pixels;
  FigureRequest request;
  request.kind = FigureKind::map;
  request.outPath = scratch.folder() + "map.png";
  const FigureResult result = writeFigure(request, run.input);
  ASSERT_EQ(result.exitStatus(), 0) << result.message;
  const cv::Mat png = cv::imread(request.outPath, cv::IMREAD_COLOR);
  ASSERT_EQ(png.cols, w);
  ASSERT_EQ(png.rows, h);

  const auto drawnOver = [&](unsigned char value) {
    const ofPixels ground = plainPixels(w, h, value);
    run.input.background = &ground;
    ofFigureCanvas canvas(w, h, ofFigureFormat::png);
    drawMapFigure(canvas, run.input);
    return canvas.pixels();
  };
  const ofPixels overBlack = drawnOver(0), overWhite = drawnOver(255);
  int freePixels = 0, freeInBand = 0, wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>((y * w + x) * 3);
      bool untouched = true;
      for (int c = 0; c < 3; ++c) untouched = untouched && overBlack.data[i + c] == 0 && overWhite.data[i + c] == 255;
      if (!untouched) continue;
      ++freePixels;
      if (y >= bandTop && y < bandBottom) ++freeInBand;
      const cv::Vec3b bgr = png.at<cv::Vec3b>(y, x);
      for (int c = 0; c < 3; ++c)
        if (std::abs(static_cast<int>(bgr[2 - c]) - road.data[i + c]) > 1) ++wrong;
    }
  EXPECT_GT(freePixels, w * h / 2);
  EXPECT_GT(freeInBand, w * (bandBottom - bandTop) / 2);
  EXPECT_EQ(wrong, 0);
}

struct EmptyCase {
  const char* name;
  FigureKind kind;
  bool slots;         // the run has its slots, with nothing counted
  const char* note;   // the note's text
};
void PrintTo(const EmptyCase& row, std::ostream* os) { *os << row.name; }

const EmptyCase kEmptyCases[] = {
    {"MapNothing", FigureKind::map, false, "no counted tracks"},
    {"MapSlotsOnly", FigureKind::map, true, "no counted tracks"},
    {"CountsNothing", FigureKind::counts, false, "no counted tracks (no counting slots drawn)"},
    {"CountsSlotsOnly", FigureKind::counts, true, "no counted tracks"},
    {"FlowsNothing", FigureKind::flows, false, "no counted tracks (no counting slots drawn)"},
    {"FlowsSlotsOnly", FigureKind::flows, true, "no counted tracks"},
    {"DensityNothing", FigureKind::density, false, "no counted tracks"},
    {"DensitySlotsOnly", FigureKind::density, true, "no counted tracks"},
};

class EmptyRunTest : public ::testing::TestWithParam<EmptyCase> {};

// A run with nothing counted is a figure with a note, never an error; in
// every format.
TEST_P(EmptyRunTest, IsDrawnWithItsNote) {
  const EmptyCase& c = GetParam();
  SmallRun run;
  run.trajectories.clear();
  if (c.slots) {
    for (FigureSlot& s : run.input.slots) {
      s.total = FigureCounts{};
      for (FigureCounts& b : s.bins) b = FigureCounts{};
    }
    for (auto& cell : run.input.flows.counts) cell = {0, 0};
  } else {
    run.input.slots.clear();
    run.input.bins.clear();
    run.input.flows = FigureFlows();
  }
  const SvgDocument svg = drawnSvg(c.kind, run.input);
  EXPECT_GE(svg.indexOf(c.note), 0);

  ScratchFolder scratch;
  for (const char* ext : {".png", ".pdf"}) {
    FigureRequest request;
    request.kind = c.kind;
    request.outPath = scratch.folder() + "empty" + ext;
    const FigureResult result = writeFigure(request, run.input);
    EXPECT_EQ(result.exitStatus(), 0) << result.message;
    EXPECT_GT(std::filesystem::file_size(request.outPath), 100u);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EmptyRunTest, ::testing::ValuesIn(kEmptyCases), CaseName());

struct RequestCase {
  const char* name;
  const char* out;  // under the scratch folder
  int width, height;
  int exitStatus;
  const char* message;  // a piece of it; "" when written
};
void PrintTo(const RequestCase& row, std::ostream* os) { *os << row.name; }

const RequestCase kRequestCases[] = {
    {"Png", "map.png", 0, 0, 0, ""},
    {"SvgOfAGivenSize", "map.svg", 800, 0, 0, ""},
    {"UnknownExtension", "map.jpg", 0, 0, 2, "map.jpg: the extension must be .png, .svg or .pdf"},
    {"NoExtension", "map", 0, 0, 2, "the extension must be"},
    {"WidthTooLarge", "map.png", 9000, 0, 2, "--width 9000: must be 1..8192"},
    {"NegativeHeight", "map.png", 0, -5, 2, "--height -5: must be 1..8192"},
    {"HeightFollowsTooFar", "map.png", 0, 8000, 2, "larger than 8192 on a side"},
    {"MissingFolder", "no/such/folder/map.png", 0, 0, 1, "cannot save"},
    {"FolderInTheWay", "folder.png", 0, 0, 1, "in the way of the file"},
};

class FigureRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(FigureRequestTest, WrittenOrRefusedWithAMessage) {
  const RequestCase& c = GetParam();
  ScratchFolder scratch;
  std::filesystem::create_directory(scratch.path / "folder.png");
  SmallRun run;
  run.input.frameWidth = 640;  // map: 640x400 unless asked otherwise
  run.input.frameHeight = 400;
  FigureRequest request;
  request.kind = FigureKind::map;
  request.outPath = scratch.folder() + c.out;
  request.width = c.width;
  request.height = c.height;
  const FigureResult result = writeFigure(request, run.input);
  EXPECT_EQ(result.exitStatus(), c.exitStatus) << result.message;
  if (c.exitStatus == 0) {
    EXPECT_EQ(result.message, "");
    EXPECT_TRUE(std::filesystem::is_regular_file(request.outPath));
  } else {
    EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
    if (c.exitStatus == 1) {
      EXPECT_NE(result.message.find(request.outPath), std::string::npos) << result.message;
    }
  }
  // Nothing else is left in the folder: no temp file, no partial figure.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {"folder.png"};
  if (c.exitStatus == 0) expected.push_back(c.out);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FigureRequestTest, ::testing::ValuesIn(kRequestCases), CaseName());

struct SizeCase {
  const char* name;
  FigureKind kind;
  int frameWidth, frameHeight, width, height;
  int expectedWidth, expectedHeight;
};
void PrintTo(const SizeCase& row, std::ostream* os) { *os << row.name; }

const SizeCase kSizeCases[] = {
    {"MapTakesTheFrameSize", FigureKind::map, 1920, 1080, 0, 0, 1920, 1080},
    {"DensityTakesTheFrameSize", FigureKind::density, 1280, 720, 0, 0, 1280, 720},
    {"ChartsDefault", FigureKind::counts, 1920, 1080, 0, 0, 1600, 1000},
    {"FlowsDefault", FigureKind::flows, 1920, 1080, 0, 0, 1600, 1000},
    {"BothGiven", FigureKind::map, 1920, 1080, 800, 800, 800, 800},
    {"WidthKeepsTheFramesAspect", FigureKind::map, 1920, 1080, 960, 0, 960, 540},
    {"HeightKeepsTheChartsAspect", FigureKind::counts, 0, 0, 0, 500, 800, 500},
    {"UnknownFrameSizeMapIsChartSized", FigureKind::map, 0, 0, 0, 0, 1600, 1000},
};

class FigureSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FigureSizeTest, Size) {
  const SizeCase& c = GetParam();
  const FigureSize size = figureSize(c.kind, c.frameWidth, c.frameHeight, c.width, c.height);
  EXPECT_EQ(size.width, c.expectedWidth);
  EXPECT_EQ(size.height, c.expectedHeight);
}

INSTANTIATE_TEST_SUITE_P(Table, FigureSizeTest, ::testing::ValuesIn(kSizeCases), CaseName());

TEST(FigureKindTest, NamesAreTheFlagsWords) {
  for (const FigureKind kind : {FigureKind::map, FigureKind::counts, FigureKind::flows, FigureKind::density})
    EXPECT_EQ(figureKindNamed(figureKindName(kind)), kind);
  for (const char* word : {"Map", "heatmap", "", "count"}) EXPECT_FALSE(figureKindNamed(word).has_value()) << word;
}

// Counted per cell, and the blur moves anchors about without losing any.
TEST(AnchorDensityTest, CountsAnchorsInsideTheFrame) {
  std::vector<Trajectory> tracks = {driving(1, kCar, 10.0f, 0, 3), driving(2, kNoise, 10.0f, 0, 3)};
  tracks[0].centers.emplace_back(-5.0f, 10.0f);  // outside the frame: left out
  tracks[0].boxes.emplace_back(-11.0f, 5.0f, 12.0f, 10.0f);
  FigureTracks input;
  input.trajectories = &tracks;
  // Frame 40x20 on a 20x10 grid: two frame pixels a cell. Entries at x 10, 14, 18 on row 10.
  const std::vector<float> grid = anchorDensity(input, false, 40, 20, 20, 10, 0.0f);
  ASSERT_EQ(grid.size(), 200u);
  EXPECT_FLOAT_EQ(grid[5 * 20 + 5], 1.0f);
  EXPECT_FLOAT_EQ(grid[5 * 20 + 7], 1.0f);
  EXPECT_FLOAT_EQ(grid[5 * 20 + 9], 1.0f);
  float sum = 0.0f;
  for (const float v : grid) sum += v;
  EXPECT_FLOAT_EQ(sum, 3.0f);
  // Noise counts when asked for; the blur spreads, and keeps, the total away from the edges.
  const std::vector<float> blurred = anchorDensity(input, true, 40, 20, 20, 10, 1.0f);
  float blurredSum = 0.0f;
  for (const float v : blurred) blurredSum += v;
  EXPECT_NEAR(blurredSum, 6.0f, 1e-4f);
  EXPECT_LT(blurred[5 * 20 + 5], 2.0f);
  EXPECT_GT(blurred[4 * 20 + 5], 0.0f);
}

// The figures place a detection where the counting does (anchorPath): the
// bottom centre lies 5 pixels below the centre, and a frame without a box
// keeps the point before it.
TEST(AnchorDensityTest, BottomCentreIsTheCountingsAnchor) {
  std::vector<Trajectory> tracks = {driving(1, kCar, 10.0f, 0, 3)};
  tracks[0].boxes[1] = ofRectangle(0, 0, 0, 0);
  FigureTracks input;
  input.trajectories = &tracks;
  input.anchor = CountingAnchor::kBottomCentre;
  // Frame 40x20 on a 40x20 grid: one cell a pixel. Bottom centres (10, 15), (10, 15), (18, 15).
  const std::vector<float> grid = anchorDensity(input, false, 40, 20, 40, 20, 0.0f);
  ASSERT_EQ(grid.size(), 800u);
  EXPECT_FLOAT_EQ(grid[15 * 40 + 10], 2.0f);
  EXPECT_FLOAT_EQ(grid[15 * 40 + 18], 1.0f);
  EXPECT_FLOAT_EQ(grid[10 * 40 + 14], 0.0f);
}

}  // namespace
