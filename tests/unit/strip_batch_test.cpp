// A batch of strips in the arrays of one draw call: each strip thinned to the
// points its picture needs, never straying more than the tolerance.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ofStripBatch.h"

namespace {

const ofColor kRed(255, 0, 0, 255);
const ofColor kFaint(0, 0, 255, 100);

std::vector<ofPoint> kept(const ofStripVertices& v, std::size_t strip) {
  std::vector<ofPoint> out;
  const auto first = static_cast<std::size_t>(v.firsts()[strip]);
  for (std::size_t i = first; i < first + static_cast<std::size_t>(v.counts()[strip]); ++i)
    out.emplace_back(v.xy()[2 * i], v.xy()[2 * i + 1]);
  return out;
}

std::vector<ofPoint> line(std::initializer_list<std::pair<float, float>> xy) {
  std::vector<ofPoint> out;
  for (const auto& p : xy) out.emplace_back(p.first, p.second);
  return out;
}

struct ThinCase {
  const char* name;
  std::vector<ofPoint> points;
  std::vector<ofPoint> expected;  // empty: the strip is not drawn
};

TEST(StripVertices, KeepsThePointsThePictureNeeds) {
  std::vector<ofPoint> straight, jitter, crawl;
  for (int i = 0; i <= 100; ++i) straight.emplace_back(static_cast<float>(i), 0.5f * static_cast<float>(i));
  for (int i = 0; i < 50; ++i) jitter.emplace_back(10.0f + 0.2f * static_cast<float>(i % 2), 10.0f);
  // Waits (a run within the tolerance), then drives off at a right angle.
  for (int i = 0; i < 20; ++i) crawl.emplace_back(0.01f * static_cast<float>(i), 0.0f);
  crawl.emplace_back(0.19f, 30.0f);
  const ThinCase cases[] = {
      {"two_points", line({{0, 0}, {5, 5}}), line({{0, 0}, {5, 5}})},
      {"straight_line_ends_only", straight, line({{0, 0}, {100, 50}})},
      {"corner_kept", line({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}}), line({{0, 0}, {10, 0}, {10, 10}})},
      // Back along itself: the far end stays (the segment would cut it off).
      {"turn_back_keeps_the_far_end", line({{0, 0}, {10, 0}, {5, 0}}), line({{0, 0}, {10, 0}, {5, 0}})},
      {"within_tolerance_first_and_last", jitter, line({{10, 10}, {10.2f, 10}})},
      {"all_equal_not_drawn", line({{3, 3}, {3, 3}, {3, 3}}), {}},
      {"wait_then_drive_off", crawl, line({{0, 0}, {0.19f, 30}})},
  };
  for (const ThinCase& c : cases) {
    SCOPED_TRACE(c.name);
    ofStripBatch batch;
    batch.add(c.points.data(), c.points.size(), kRed);
    ofStripVertices v;
    v.fill(batch);
    if (c.expected.empty()) {
      EXPECT_TRUE(v.firsts().empty());
      EXPECT_EQ(v.pointCount(), 0u);
      continue;
    }
    ASSERT_EQ(v.firsts().size(), 1u);
    EXPECT_EQ(kept(v, 0), c.expected);
  }
}

// Distance from p to the segment a-b.
float toSegment(const ofPoint& p, const ofPoint& a, const ofPoint& b) {
  const float vx = b.x - a.x, vy = b.y - a.y;
  const float len2 = vx * vx + vy * vy;
  float t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0.0f;
  t = std::fmax(0.0f, std::fmin(1.0f, t));
  return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

// Random walks of every pace, shown shrunk and shifted: every point lies
// within the tolerance of the segment of kept points around it, and the kept
// points are points of the strip, in order.
TEST(StripVertices, ThinnedLineStaysWithinTheTolerance) {
  std::mt19937 random(7);
  for (const float step : {0.05f, 0.4f, 2.0f, 15.0f}) {
    SCOPED_TRACE(step);
    std::normal_distribution<float> move(0.0f, step);
    std::vector<ofPoint> walk{ofPoint(300, 200)};
    for (int i = 0; i < 2000; ++i) walk.emplace_back(walk.back().x + move(random), walk.back().y + move(random));
    ofStripBatch batch;
    batch.scale = 0.6f;
    batch.dx = 20.0f;
    batch.dy = 10.0f;
    batch.add(walk.data(), walk.size(), kRed);
    ofStripVertices v;
    v.fill(batch);
    ASSERT_EQ(v.firsts().size(), 1u);
    const std::vector<ofPoint> k = kept(v, 0);
    std::size_t segment = 0;  // the kept point before the current one
    for (std::size_t i = 0; i < walk.size(); ++i) {
      const ofPoint p(walk[i].x * 0.6f + 20.0f, walk[i].y * 0.6f + 10.0f);
      const bool isKept = segment + 1 < k.size() && k[segment + 1] == p && i > 0;
      if (i == 0) {
        ASSERT_EQ(k[0], p);
        continue;
      }
      ASSERT_LT(segment + 1, k.size()) << i;
      EXPECT_LE(toSegment(p, k[segment], k[segment + 1]), kStripTolerance * 1.001f) << i;
      if (isKept) ++segment;
    }
    EXPECT_EQ(segment + 1, k.size());
    if (step < 0.5f) {
      EXPECT_LT(k.size(), walk.size() / 2);
    }
  }
}

TEST(StripVertices, ColoursPerPointStripsInOrderShortOnesLeftOut) {
  const std::vector<ofPoint> a = line({{0, 0}, {10, 0}, {10, 10}}), b = line({{0, 0}, {0, 10}}), one = line({{5, 5}});
  ofStripBatch batch;
  batch.add(a.data(), a.size(), kRed);
  batch.add(one.data(), one.size(), kRed);
  batch.add(b.data(), b.size(), kFaint);
  EXPECT_EQ(batch.strips.size(), 2u);
  ofStripVertices v;
  v.fill(batch);
  EXPECT_EQ(v.firsts(), (std::vector<std::int32_t>{0, 3}));
  EXPECT_EQ(v.counts(), (std::vector<std::int32_t>{3, 2}));
  EXPECT_EQ(v.colors(), (std::vector<ofColor>{kRed, kRed, kRed, kFaint, kFaint}));
  EXPECT_TRUE(v.anyTranslucent());
  // Refilled: nothing of the last batch stays.
  ofStripBatch opaque;
  opaque.add(b.data(), b.size(), kRed);
  v.fill(opaque);
  EXPECT_EQ(v.firsts(), (std::vector<std::int32_t>{0}));
  EXPECT_FALSE(v.anyTranslucent());
}

}  // namespace
