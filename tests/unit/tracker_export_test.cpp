// The tracker-benchmark export: rows, order, frame numbers, boxes and
// confidence, noise left out, and the round trip of a tracker's own file.
#include <algorithm>
#include <charconv>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "analysis/TrajectoryBuilder.h"
#include "config/TrackerExport.h"
#include "config/TrackerFormat.h"

namespace {

std::vector<Trajectory> describedTrajectories(const std::vector<std::string>& lines, int firstFrame) {
  std::vector<Trajectory> out;
  std::ostringstream progress;
  buildTrajectories(lines, firstFrame, firstFrame + static_cast<int>(lines.size()) - 1, out, progress);
  return out;
}

std::string exported(const std::vector<Trajectory>& trajectories, const std::vector<std::int32_t>& categories,
                     const TrackerExportOptions& options) {
  std::ostringstream out;
  writeTrackerRows(out, trajectories, categories, options);
  return out.str();
}

struct ExportCase {
  const char* name;
  std::vector<std::string> describedLines;  // from frame 0
  std::vector<std::int32_t> categories;     // parallel to the trajectories built
  bool dropNoise;
  std::string expected;
};
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

const ExportCase kExportCases[] = {
    // Frame n is written n + 1; rows by frame, then id; conf 1.
    {"frames_and_order",
     {"0 : 17 car 10.5 20 30 40, 4 bike 1 2 3 4, ", "1 : 4 bike 2 2 3 4, 17 car 11 20 30 40, "},
     {kCar, kBike},
     false,
     "1,4,1,2,3,4,1,-1,-1,-1\n1,17,10.5,20,30,40,1,-1,-1,-1\n2,4,2,2,3,4,1,-1,-1,-1\n2,17,11,20,30,40,1,-1,-1,-1\n"},
    // The described list's "no box here" is written with the last real box.
    {"zero_box_written_as_the_last_known",
     {"0 : 3 car 0 0 0 0, 5 car 7 8 9 10, ", "1 : 5 car 0 0 0 0, ", "2 : 5 car 0 0 0 0, 3 car 1 1 2 2, "},
     {kCar, kCar},
     false,
     "1,3,0,0,0,0,1,-1,-1,-1\n1,5,7,8,9,10,1,-1,-1,-1\n2,5,7,8,9,10,1,-1,-1,-1\n3,3,1,1,2,2,1,-1,-1,-1\n"
     "3,5,7,8,9,10,1,-1,-1,-1\n"},
    {"noise_dropped",
     {"0 : 1 car 1 1 1 1, 2 car 2 2 2 2, 3 car 3 3 3 3, "},
     {kNoise, kBike, kNoise},
     true,
     "1,2,2,2,2,2,1,-1,-1,-1\n"},
    {"noise_kept_without_the_option",
     {"0 : 1 car 1 1 1 1, 2 car 2 2 2 2, "},
     {kNoise, kBike},
     false,
     "1,1,1,1,1,1,1,-1,-1,-1\n1,2,2,2,2,2,1,-1,-1,-1\n"},
    // An id twice in one frame (the described list allows it): both, in order.
    {"id_twice_in_a_frame",
     {"0 : 8 car 1 1 1 1, 8 car 2 2 2 2, 6 car 3 3 3 3, "},
     {kCar, kCar},
     false,
     "1,6,3,3,3,3,1,-1,-1,-1\n1,8,1,1,1,1,1,-1,-1,-1\n1,8,2,2,2,2,1,-1,-1,-1\n"},
    {"gaps_keep_their_frames",
     {"0 : 1 car 1 1 1 1, ", "1 : ", "2 : ", "3 : 1 car 2 2 1 1, "},
     {kCar},
     false,
     "1,1,1,1,1,1,1,-1,-1,-1\n4,1,2,2,1,1,1,-1,-1,-1\n"},
    {"nothing", {"0 : "}, {}, false, ""},
};

class TrackerExport : public testing::TestWithParam<ExportCase> {};

TEST_P(TrackerExport, WritesTheRows) {
  const ExportCase& c = GetParam();
  const std::vector<Trajectory> trajectories = describedTrajectories(c.describedLines, 0);
  ASSERT_EQ(trajectories.size(), c.categories.size());
  EXPECT_EQ(exported(trajectories, c.categories, trackerExportOptionsFor(DetectionListFormat::kDescribed, c.dropNoise)),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackerExport, testing::ValuesIn(kExportCases), CaseName());

TEST(TrackerExportFrames, SparseFramesAndOverriddenNumbering) {
  // Frames far apart take the general sort; firstFrameNumber 5 writes frame 5 as 1.
  const std::vector<Trajectory> trajectories = [] {
    TrackerList list = parseTrackerList("2000000000,2,1,1,1,1\n5,9,2,2,2,2\n5,1,3,3,3,3\n");
    std::ostringstream progress;
    return buildTrackerTrajectories(std::move(list), 1, 2147483647, progress).trajectories;
  }();
  TrackerExportOptions options;
  options.firstFrameNumber = 5;
  options.zeroBoxAsLastKnown = false;
  EXPECT_EQ(exported(trajectories, {kCar, kCar, kCar}, options),
            "1,1,3,3,3,3,1,-1,-1,-1\n1,9,2,2,2,2,1,-1,-1,-1\n1999999996,2,1,1,1,1,1,-1,-1,-1\n");
}

// ---------------------------------------------------------------------------
// Round trip: a tracker's file in, the export out: the same rows (the ones
// left out on reading aside), in frame and id order.

std::string shortestText(float v) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

struct Row {
  long long frame, id;
  float values[5];
};

// Rows of a tracker-benchmark text, numbers read as floats.
std::vector<Row> rowsOf(const std::string& text) {
  std::vector<Row> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, ',')) fields.push_back(f);
    if (fields.size() < 7) continue;
    Row r{std::stoll(fields[0]), std::stoll(fields[1]), {}};
    for (int k = 0; k < 5; ++k) r.values[k] = std::stof(fields[2 + k]);
    rows.push_back(r);
  }
  return rows;
}

TEST(TrackerExportRoundTrip, GivesTheTrackersRowsBack) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> coord(-50.0f, 2000.0f), score(0.0f, 100.0f);
  std::uniform_int_distribution<int> id(1, 60), pick(0, 9);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // Rows as a tracker writes them, one per (frame, id), shortest numbers.
    std::vector<std::string> kept;
    std::vector<std::string> file;
    for (int frame = 1; frame <= 300; ++frame) {
      std::vector<int> ids;
      for (int k = pick(rng); k > 0; --k) ids.push_back(id(rng));
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      for (const int i : ids) {
        // Whole, one-decimal and arbitrary floats alike.
        auto number = [&](float v) {
          const int kind = pick(rng) % 3;
          return kind == 0 ? std::round(v) : kind == 1 ? std::round(v * 10) / 10 : v;
        };
        std::string row = std::to_string(frame) + "," + std::to_string(i);
        for (int k = 0; k < 4; ++k) row += "," + shortestText(number(coord(rng)));
        row += "," + shortestText(number(score(rng))) + ",-1,-1,-1";
        kept.push_back(row);
        file.push_back(row);
      }
      // Left out on reading: untracked rows and a repeat of a (frame, id).
      if (pick(rng) == 0) file.push_back(std::to_string(frame) + ",-1,1,2,3,4,0.5,-1,-1,-1");
      if (!ids.empty() && pick(rng) == 0) file.push_back(std::to_string(frame) + "," + std::to_string(ids[0]) + ",9,9,9,9,9,-1,-1,-1");
    }
    // The rows in the file in any order, a repeat after its first row.
    std::vector<std::size_t> order(file.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    std::string text = round % 2 ? "frame,id,bb_left,bb_top,bb_width,bb_height,conf,x,y,z\r\n" : "";
    std::vector<std::string> shuffled;
    for (const std::size_t i : order) shuffled.push_back(file[i]);
    // A repeat goes behind the row it repeats, which is the one kept.
    auto key = [](const std::string& r) { return r.substr(0, r.find(',', r.find(',') + 1)); };
    for (std::size_t r = 0; r < shuffled.size(); ++r) {
      if (shuffled[r].find(",9,9,9,9,9,") == std::string::npos) continue;
      for (std::size_t o = r + 1; o < shuffled.size(); ++o)
        if (key(shuffled[o]) == key(shuffled[r])) {
          std::swap(shuffled[r], shuffled[o]);
          break;
        }
    }
    for (const std::string& row : shuffled) text += row + (round % 2 ? "\r\n" : "\n");

    TrackerList list = parseTrackerList(text);
    const int first = list.firstFrame();
    std::ostringstream progress;
    const TrackerBuild build = buildTrackerTrajectories(std::move(list), first, 300, progress);
    const std::vector<std::int32_t> categories(build.trajectories.size(), kCar);
    const std::string out =
        exported(build.trajectories, categories, trackerExportOptionsFor(DetectionListFormat::kTrackerBenchmark));

    // kept is in frame, then id order already: the export is exactly it.
    std::string expected;
    for (const std::string& row : kept) expected += row + "\n";
    EXPECT_EQ(out, expected);
  }
}

TEST(TrackerExportRoundTrip, NumbersEqualAtThePrintedPrecision) {
  // Written by hand with padding and trailing zeros: the export reads back to
  // the same floats, shorter.
  const std::string text =
      "2, 3, 794.20, 47.50, 71.2000, 174.80, 67.50, -1, -1, -1\n"
      "1,3,0.1,1e2,12345.678,-0.0,0.30000001,-1,-1,-1\n";
  TrackerList list = parseTrackerList(text);
  std::ostringstream progress;
  const TrackerBuild build = buildTrackerTrajectories(std::move(list), 1, 2, progress);
  const std::string out = exported(build.trajectories, {kCar}, trackerExportOptionsFor(DetectionListFormat::kTrackerBenchmark));
  EXPECT_EQ(out, "1,3,0.1,100,12345.678,-0,0.3,-1,-1,-1\n2,3,794.2,47.5,71.2,174.8,67.5,-1,-1,-1\n");
  std::vector<Row> a = rowsOf(text), b = rowsOf(out);
  std::sort(a.begin(), a.end(), [](const Row& x, const Row& y) { return x.frame < y.frame; });
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 5; ++k) EXPECT_EQ(a[i].values[k], b[i].values[k]);
}

}  // namespace
