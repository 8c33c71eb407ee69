// Flows: the origin and destination of each counted track through three gates
// and a zone, the frame a flow belongs to, the counts in bins, the matrix for
// a figure and the report rows.
#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CountingSupport.h"
#include "analysis/Flows.h"

namespace {

Trajectory pathThrough(const Points& centers, std::int32_t id, std::int32_t category, std::int32_t firstFrame) {
  Trajectory t;
  t.objectId = id;
  t.category = static_cast<TrajectoryCategory>(category);
  for (std::size_t j = 0; j < centers.size(); ++j) {
    t.centers.emplace_back(static_cast<float>(centers[j].first), static_cast<float>(centers[j].second));
    t.frames.push_back(firstFrame + static_cast<std::int32_t>(j));
  }
  return t;
}

// Points from x0 in steps of dx at height y.
Points along(double x0, double dx, int count, double y) {
  Points points;
  for (int j = 0; j < count; ++j) points.emplace_back(x0 + dx * j, y);
  return points;
}

// Gates A (slot 0), B (slot 2) and C (slot 5): lines down the road at x 100,
// 200 and 300; A and B reach y 100, C y 300. Zone Z (slot 3) round C at y 200.
// Slots 1 and 4 are empty.
std::vector<Drawing> gates() {
  std::vector<Drawing> slots(6);
  slots[0] = slotAt({{100, 0}, {100, 100}});
  slots[2] = slotAt({{200, 0}, {200, 100}});
  slots[5] = slotAt({{300, 0}, {300, 300}});
  slots[3] = slotAt({{280, 180}, {320, 180}, {320, 220}, {280, 220}});
  return slots;
}

std::vector<Trajectory> tracks() {
  return {
      pathThrough(along(50, 20, 16, 50), 1, kCar, 0),     // A at 3, B at 8, C at 13
      pathThrough(along(250, -20, 11, 50), 2, kCar, 100),  // B at 103, A at 108
      pathThrough(along(50, 20, 6, 50), 3, kCar, 200),     // A at 203 only
      // Over A and back (net 0: no count), round the end of B, through C at 306.
      pathThrough({{90, 50}, {110, 50}, {90, 50}, {90, 150}, {250, 150}, {250, 50}, {350, 50}}, 4, kCar, 300),
      pathThrough(along(50, 20, 10, 50), 5, kBike, 400),   // A at 403, B at 408
      pathThrough(along(50, 20, 16, 50), 6, kNoise, 0),    // not counted
      // Into Z at 503, through C at 505, out of Z at 507: leaving the zone
      // it came from is not its destination.
      pathThrough(along(255, 10, 9, 200), 7, kCar, 500),
  };
}

using FlowRow = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>;

std::vector<FlowRow> rowsOf(const std::vector<Flow>& flows) {
  std::vector<FlowRow> rows;
  for (const Flow& f : flows) rows.emplace_back(f.objectId, f.category, f.origin, f.destination, f.frame);
  return rows;
}

TEST(Flows, ThroughThreeGatesAndAZone) {
  const std::vector<Flow> flows = computeFlows(computeCrossings(tracks(), gates()));
  const std::vector<FlowRow> expected = {
      {1, kCar, 0, 5, 13},                // A -> C, at C (B on the way is neither)
      {2, kCar, 2, 0, 108},               // B -> A
      {3, kCar, 0, kNoDestination, 203},  // A only
      {4, kCar, 5, kNoDestination, 306},  // the jitter on A does not count: C only
      {5, kBike, 0, 2, 408},              // A -> B
      {7, kCar, 3, 5, 505},               // Z -> C
  };
  EXPECT_EQ(rowsOf(flows), expected);
}

TEST(Flows, FollowTheCountedCrossingsAndTheirCategories) {
  // Hand-made crossings: only the counted ones make flows; the category is
  // the crossing's (corrections included); a track counted twice at its
  // origin (a zone's in and out) and nowhere else has no destination.
  const std::vector<Crossing> crossings = {
      {1, kCar, 3, 10, CrossingDirection::kIn, true},
      {2, kBike, 0, 11, CrossingDirection::kForward, false, 0},
      {1, kCar, 0, 12, CrossingDirection::kBackward, true, -1},
      {2, kBike, 0, 13, CrossingDirection::kBackward, false, 0},
      {1, kCar, 3, 14, CrossingDirection::kOut, true},
      {8, kBike, 3, 20, CrossingDirection::kIn, true},
      {8, kBike, 3, 29, CrossingDirection::kOut, true},
      {9, kNoise, 0, 30, CrossingDirection::kForward, true, 1},
  };
  EXPECT_EQ(rowsOf(computeFlows(crossings)),
            (std::vector<FlowRow>{{1, kCar, 3, 0, 12}, {8, kBike, 3, kNoDestination, 20}}));
}

TEST(Flows, BinnedByTheFrameOfTheirDestination) {
  const std::vector<Drawing> slots = gates();
  const FlowIndex index(computeFlows(computeCrossings(tracks(), slots)), slots);
  EXPECT_EQ(index.countingSlots(), (std::vector<std::int32_t>{0, 2, 3, 5}));
  // Car 1 is counted at A in frame 3 and at C in frame 13: it is in 10..19.
  EXPECT_EQ(index.countBetween(0, 5, kCar, 0, 9), 0);
  EXPECT_EQ(index.countBetween(0, 5, kCar, 10, 19), 1);
  EXPECT_EQ(index.countBetween(0, kNoDestination, kCar, 200, 203), 1);
  EXPECT_EQ(index.countBetween(0, kNoDestination, kCar, 204, 1000), 0);
  EXPECT_EQ(index.countBetween(0, 2, kBike, 0, 1000), 1);
  EXPECT_EQ(index.countBetween(0, 2, kCar, 0, 1000), 0);
  // Out of range: nothing, no crash.
  EXPECT_EQ(index.countBetween(0, 0, kCar, 0, 1000), 0);
  EXPECT_EQ(index.countBetween(-1, 5, kCar, 0, 1000), 0);
  EXPECT_EQ(index.countBetween(0, 6, kCar, 0, 1000), 0);
  EXPECT_EQ(index.countBetween(0, -2, kCar, 0, 1000), 0);
  EXPECT_EQ(index.countBetween(0, 5, kNoise, 0, 1000), 0);
  EXPECT_EQ(index.countBetween(0, 5, kCar, 1000, 0), 0);
}

TEST(Flows, MatrixPerCategory) {
  const std::vector<Drawing> slots = gates();
  const FlowMatrix matrix = flowMatrix(FlowIndex(computeFlows(computeCrossings(tracks(), slots)), slots), 0, 1000);
  ASSERT_EQ(matrix.slots, (std::vector<std::int32_t>{0, 2, 3, 5}));
  ASSERT_EQ(matrix.counts.size(), 2u * 4 * 5);
  // Every cell, as origin -> destination with "-" last.
  const std::vector<int> cars = {
      // to  A  B  Z  C  -
      /*A*/ 0, 0, 0, 1, 1,
      /*B*/ 1, 0, 0, 0, 0,
      /*Z*/ 0, 0, 0, 1, 0,
      /*C*/ 0, 0, 0, 0, 1,
  };
  const std::vector<int> bikes = {
      0, 1, 0, 0, 0,  //
      0, 0, 0, 0, 0,  //
      0, 0, 0, 0, 0,  //
      0, 0, 0, 0, 0,
  };
  EXPECT_EQ(std::vector<int>(matrix.counts.begin(), matrix.counts.begin() + 20), cars);
  EXPECT_EQ(std::vector<int>(matrix.counts.begin() + 20, matrix.counts.end()), bikes);
  EXPECT_EQ(matrix.at(kCar, 0, 5), 1);
  EXPECT_EQ(matrix.at(kCar, 5, kNoDestination), 1);
  EXPECT_EQ(matrix.at(kBike, 0, 2), 1);
  EXPECT_EQ(matrix.at(kCar, 1, 5), 0);  // slot 1 counts nothing
  EXPECT_EQ(matrix.at(kNoise, 0, 5), 0);
  // A range before the destinations: only the flows complete by then.
  EXPECT_EQ(flowMatrix(FlowIndex(computeFlows(computeCrossings(tracks(), slots)), slots), 0, 12).at(kCar, 0, 5), 0);
}

TEST(Flows, ReportRowsListEveryPairWithZeros) {
  const std::vector<Drawing> slots = gates();
  const FlowIndex index(computeFlows(computeCrossings(tracks(), slots)), slots);
  std::ostringstream header;
  writeFlowsHeader(header);
  EXPECT_EQ(header.str(),
            "sequence,origin_slot,origin_key,origin_name,destination_slot,destination_key,destination_name,category,"
            "bin_start,bin_end,count\n");
  std::ostringstream out;
  writeFlowRows(out, "day 1", index, CountBins::frames(0, 599, 300), {"west", "", "middle", "", "", "east, far"});
  std::istringstream in(out.str());
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  // 4 origins x (3 other slots and "-") x 2 categories x 2 bins.
  ASSERT_EQ(rows.size(), 4u * 4 * 2 * 2);
  EXPECT_EQ(rows[0], "day 1,0,1,west,2,q,middle,car,0,299,0");
  EXPECT_EQ(rows[4], "day 1,0,1,west,3,w,,car,0,299,0");
  EXPECT_EQ(rows[8], "day 1,0,1,west,5,3,\"east, far\",car,0,299,1");
  EXPECT_EQ(rows[12], "day 1,0,1,west,-,,,car,0,299,1");  // car 3 at 203
  EXPECT_EQ(rows[13], "day 1,0,1,west,-,,,car,300,599,0");
  EXPECT_EQ(rows[2], "day 1,0,1,west,2,q,middle,bike,0,299,0");
  EXPECT_EQ(rows[3], "day 1,0,1,west,2,q,middle,bike,300,599,1");
  // The counts in the rows add up to the flows.
  int total = 0;
  for (const std::string& row : rows) total += std::stoi(row.substr(row.rfind(',') + 1));
  EXPECT_EQ(total, 6);

  std::ostringstream clock;
  writeFlowsHeader(clock, true);
  ClockBinning binning;
  binning.start = *parseLocalDateTime("2026-03-14T07:00:00").value;
  binning.binMinutes = 1;
  binning.framesPerSecond = 5;  // 300 frames a minute
  writeFlowRows(clock, "d", index, CountBins::clock(0, 449, binning));
  std::istringstream clockRows(clock.str());
  std::string line;
  std::getline(clockRows, line);
  EXPECT_EQ(line, "sequence,origin_slot,origin_key,origin_name,destination_slot,destination_key,destination_name,"
                  "category,bin_start,bin_end,count,time_start,time_end,partial");
  std::getline(clockRows, line);
  EXPECT_EQ(line, "d,0,1,,2,q,,car,0,299,0,2026-03-14T07:00:00,2026-03-14T07:01:00,0");
  std::getline(clockRows, line);
  EXPECT_EQ(line, "d,0,1,,2,q,,car,300,449,0,2026-03-14T07:01:00,2026-03-14T07:02:00,1");
}

TEST(Flows, NoCountingSlotsNoRows) {
  const std::vector<Drawing> slots(kDrawingSlotCount);
  const FlowIndex index(computeFlows(computeCrossings(tracks(), slots)), slots);
  std::ostringstream out;
  writeFlowRows(out, "seq", index, CountBins::frames(0, 100, 0));
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(flowMatrix(index, 0, 100).counts.empty());
}

}  // namespace
