// make-demo-data: renders a small synthetic traffic scene into a data folder
// that trackreview can open as it is.
//
//   make-demo-data [--frames N] [--width W] [--height H] [--first F]
//                  [--roi "x, y, w, h"] [--truth FILE]
//                  [--count-line "X0 Y0 X1 Y1" --count-truth FILE]
//                  [--video [--gop N] [--bframes N]] [--sequence] [--stripe] [--crowd N] OUT_DIR
//
// Writes OUT_DIR/frames/%07d.jpg, OUT_DIR/masks/%07d.png (foreground masks,
// white objects on black), OUT_DIR/detections.txt, OUT_DIR/CONFIG.txt and
// OUT_DIR/GUI/play.png. The fonts are not written here (scripts/make-data.sh
// copies them). --truth writes, for tests, one line per object in order of
// first appearance: id, the class it is drawn as (car, bike or noise; the
// classes that the detections give at the default size), first and last frame.
// --count-truth writes how many cars and bikes cross the line from (X0, Y0) to
// (X1, Y1) (frame pixels) by direction, one "car|bike forward|backward N" line
// each: worked out here from the centres the generator placed, step by step,
// as a reference for the counting (one count per object in the direction of
// its net crossing; forward: from the left of the line's direction to its
// right as seen on screen, y down; a centre on the line counts as right of it).
//
// --sequence writes a tracking benchmark's sequence folder instead (frames
// numbered from 1): OUT_DIR/img1/000001.jpg ..., OUT_DIR/seqinfo.ini and the
// tracks as ground truth, OUT_DIR/gt/gt.txt, one row
// "frame,id,left,top,width,height,consider,class,visibility" per box, sorted
// by id, then frame, as such files are (class 3 car, 4 bicycle, 1 pedestrian,
// 12 reflection for the glints, which are not considered; visibility 0.5 where
// boxes touch, else 1); no masks, no CONFIG.txt, and no row where the tracker
// lost car 2.
//
// --video writes the sequence as OUT_DIR/frames.mp4 (H.264, a keyframe every
// --gop frames, default 50, with up to --bframes B-frames, default 3, so that
// reaching a frame means decoding from a keyframe well before it) and the
// masks as OUT_DIR/masks.mp4 (grey), instead of the two folders, and names
// them in CONFIG.txt. --stripe draws each frame's number as a row of black and
// white blocks over the top eighth of the frame (FrameStripe.h), so a test
// can read which frame is on screen.
//
// --crowd N adds N cars (ids 101 up) driving left to right in a tight platoon
// in the first wave, their boxes a few pixels apart, so their labels crowd.
//
// The output depends on the options only: a fixed-seed generator of our own
// (the standard distributions differ between libraries) and no clock. The
// scene is laid out for 600 x 420 and scaled to other sizes; object sizes are
// not scaled, so cars keep boxes of at least 500 px^2 and bikes stay small.
// With the default size the detections classify as cars (boxes of 500 px^2 and
// more), bikes (small boxes, paths over 400 px through the region of
// interest) and noise (paths of at most 200 px).

#include "FrameStripe.h"
#include "ofVideoWriter.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kDesignWidth = 600.0;
constexpr double kDesignHeight = 420.0;
constexpr double kPi = 3.14159265358979323846;

struct Options {
  int frames = 600;
  int width = 600;
  int height = 420;
  int first = 0;
  std::string roi;  // empty: the default region, scaled to the frame size
  std::string truth;
  std::string countLine;  // "X0 Y0 X1 Y1"
  std::string countTruth;
  std::string outDir;
  bool video = false;
  int gop = 50;
  int bFrames = 3;
  bool stripe = false;
  int crowd = 0;  // cars added in a platoon
  bool sequence = false;
};

// splitmix64: small, fast and the same sequence everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Integer in [lo, hi].
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }

 private:
  uint64_t state_;
};

enum class Look { Car, Bike, Person, Blip };

// One moving object. Its life is given as fractions of the sequence so that
// any frame count gives the same story; positions are box corners in the
// 600 x 420 design space.
struct Actor {
  int id;
  const char* kind;  // what the tracker calls it; only "group" means anything to trackreview
  Look look;
  double t0, t1;
  double x0, y0, x1, y1;
  int w, h;
  double sway;  // amplitude of a sideways wobble, pixels
  cv::Scalar colour;
  int startFrame = 0, endFrame = -1;  // filled in from the frame count
};

struct Box {
  int x, y, w, h;
  bool overlaps(const Box& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
};

// Wave one lives before the middle of the sequence and wave two after it, so
// the middle frame has no objects at all (an empty detection line).
std::vector<Actor> castOfActors() {
  const cv::Scalar red(40, 40, 200), blue(170, 90, 30), white(225, 225, 225), yellow(40, 200, 230),
      green(60, 140, 40), black(45, 40, 40), orange(30, 120, 240), silver(175, 170, 165);
  return {
      // id kind look            t0    t1     x0   y0   x1   y1   w   h  sway colour
      {1, "car", Look::Car, 0.00, 0.28, 4, 228, 548, 228, 48, 24, 0, red},
      {2, "car", Look::Car, 0.04, 0.36, 548, 168, 4, 168, 48, 24, 0, blue},
      {3, "car", Look::Car, 0.08, 0.40, 448, 4, 448, 372, 24, 44, 0, white},
      {4, "car", Look::Car, 0.14, 0.46, 4, 225, 526, 225, 70, 30, 0, yellow},
      {5, "bike", Look::Bike, 0.02, 0.42, 4, 287, 576, 287, 20, 12, 2.5, orange},
      {6, "bike", Look::Bike, 0.18, 0.47, 576, 281, 4, 281, 20, 12, 2.0, green},
      {15, "unknown", Look::Blip, 0.12, 0.16, 80, 60, 95, 70, 8, 8, 0, silver},
      {16, "unknown", Look::Blip, 0.30, 0.33, 520, 380, 510, 372, 8, 8, 0, silver},
      {7, "car", Look::Car, 0.54, 0.84, 408, 372, 408, 4, 24, 44, 0, green},
      {8, "car", Look::Car, 0.56, 0.80, 4, 228, 548, 228, 48, 24, 0, silver},
      {9, "car", Look::Car, 0.60, 1.00, 548, 168, 4, 168, 48, 24, 0, black},
      {10, "bike", Look::Bike, 0.56, 0.90, 150, 396, 300, 4, 12, 20, 2.0, blue},
      {11, "car", Look::Car, 0.72, 0.98, 4, 228, 548, 228, 48, 24, 0, orange},
      {12, "car", Look::Car, 0.78, 1.00, 448, 4, 448, 300, 24, 44, 0, red},
      {13, "bike", Look::Bike, 0.62, 0.96, 4, 287, 576, 287, 20, 12, 2.5, yellow},
      {14, "person", Look::Person, 0.54, 0.96, 60, 311, 200, 311, 10, 18, 1.0, red},
      {17, "unknown", Look::Blip, 0.66, 0.70, 300, 200, 330, 205, 8, 8, 0, silver},
      {18, "unknown", Look::Blip, 0.86, 0.88, 560, 90, 560, 100, 8, 8, 0, silver},
  };
}

// N cars in a platoon across the upper lanes, each 14 design pixels behind
// and 10 below the one before, in rows of six: labels in a crowd.
std::vector<Actor> crowdOfCars(int n) {
  std::vector<Actor> out;
  for (int k = 0; k < n; ++k) {
    const double x0 = 4 + (k % 6) * 14.0, y0 = 30 + (k / 6) * 10.0 + (k % 6) * 2.0;
    const cv::Scalar colour(60 + (k * 37) % 180, 60 + (k * 71) % 180, 60 + (k * 53) % 180);
    out.push_back(Actor{101 + k, "car", Look::Car, 0.05, 0.40, x0, y0, x0 + 440, y0, 24, 22, 0, colour});
  }
  return out;
}

// The region that the bike lane and the cyclists' crossing pass through and
// the cars' centres stay out of.
const double kDefaultRoi[4] = {120, 270, 200, 50};

struct Scale {
  double sx, sy;
  int x(double v) const { return static_cast<int>(std::lround(v * sx)); }
  int y(double v) const { return static_cast<int>(std::lround(v * sy)); }
};

cv::Scalar jitter(const cv::Scalar& c, Rng& rng, int amount) {
  int d = rng.range(-amount, amount);
  return cv::Scalar(std::clamp(c[0] + d, 0.0, 255.0), std::clamp(c[1] + d, 0.0, 255.0),
                    std::clamp(c[2] + d, 0.0, 255.0));
}

void fillRect(cv::Mat& img, int x, int y, int w, int h, const cv::Scalar& c) {
  cv::rectangle(img, cv::Rect(x, y, w, h), c, cv::FILLED);
}

// A flat colour with a little grain, so the JPEG frames look like a camera's.
void fillNoisy(cv::Mat& img, const cv::Rect& area, const cv::Scalar& c, int amount, Rng& rng) {
  for (int r = area.y; r < area.y + area.height; ++r)
    for (int col = area.x; col < area.x + area.width; ++col) {
      int d = rng.range(-amount, amount);
      img.at<cv::Vec3b>(r, col) = cv::Vec3b(cv::saturate_cast<uchar>(c[0] + d), cv::saturate_cast<uchar>(c[1] + d),
                                            cv::saturate_cast<uchar>(c[2] + d));
    }
}

// Grass, a crossroads, a bike lane with a pavement beside it and a few trees.
cv::Mat renderBackground(int width, int height, const Scale& s, Rng& rng) {
  cv::Mat bg(height, width, CV_8UC3);
  const cv::Scalar grass(62, 108, 78), asphalt(92, 94, 96), lane(70, 78, 150), pavement(168, 170, 172),
      paint(222, 224, 226);

  fillNoisy(bg, cv::Rect(0, 0, width, height), grass, 9, rng);
  for (int i = 0; i < 7; ++i) {
    // Trees only where there is grass: above the road or at the bottom, away from the crossing.
    int cx = rng.range(20, 360), cy = i % 2 ? rng.range(20, 120) : rng.range(345, 405);
    int radius = rng.range(12, 22);
    cv::circle(bg, cv::Point(s.x(cx) + 3, s.y(cy) + 4), radius, cv::Scalar(40, 70, 50), cv::FILLED, cv::LINE_AA);
    cv::circle(bg, cv::Point(s.x(cx), s.y(cy)), radius, jitter(cv::Scalar(45, 120, 55), rng, 15), cv::FILLED,
               cv::LINE_AA);
  }

  // Pavement and bike lane under the main road.
  fillRect(bg, 0, s.y(308), width, s.y(330) - s.y(308), pavement);
  for (int x = 0; x < width; x += std::max(1, s.x(30))) cv::line(bg, {x, s.y(308)}, {x, s.y(330)}, cv::Scalar(140, 142, 145));
  fillRect(bg, 0, s.y(276), width, s.y(308) - s.y(276), lane);
  cv::line(bg, {0, s.y(277)}, {width, s.y(277)}, paint, 1);

  // The main road, west-east, and the side road, north-south, crossing it.
  fillNoisy(bg, cv::Rect(0, s.y(150), width, s.y(270) - s.y(150)), asphalt, 5, rng);
  fillNoisy(bg, cv::Rect(s.x(400), 0, s.x(480) - s.x(400), height), asphalt, 5, rng);
  // Edge lines and dashed centre lines, left out where the roads cross.
  for (int y : {s.y(153), s.y(267)}) {
    cv::line(bg, {0, y}, {s.x(398), y}, paint, 2);
    cv::line(bg, {s.x(482), y}, {width, y}, paint, 2);
  }
  for (int x = 0; x < width; x += std::max(2, s.x(40)))
    if (x + s.x(24) < s.x(400) || x > s.x(480)) cv::line(bg, {x, s.y(210)}, {x + s.x(24), s.y(210)}, paint, 2);
  for (int y = 0; y < height; y += std::max(2, s.y(40)))
    if (y + s.y(24) < s.y(150) || y > s.y(270)) cv::line(bg, {s.x(440), y}, {s.x(440), y + s.y(24)}, paint, 2);
  // Zebra crossings on the side road, either side of the junction.
  for (int x = s.x(404); x < s.x(476); x += std::max(2, s.x(12))) {
    fillRect(bg, x, s.y(128), std::max(1, s.x(6)), s.y(146) - s.y(128), paint);
    fillRect(bg, x, s.y(274), std::max(1, s.x(6)), s.y(292) - s.y(274), paint);
  }
  return bg;
}

// A car seen from above: body, darker windows, lighter roof; the windscreen
// on the side it drives towards.
void drawCar(cv::Mat& img, cv::Mat& mask, const Box& b, double dx, double dy, const cv::Scalar& colour) {
  cv::Rect body(b.x, b.y, b.w, b.h);
  cv::rectangle(img, body, colour * 0.6, cv::FILLED, cv::LINE_AA);
  cv::rectangle(img, cv::Rect(b.x + 1, b.y + 1, b.w - 2, b.h - 2), colour, cv::FILLED);
  const cv::Scalar glass(70, 55, 45), roof = colour * 0.85 + cv::Scalar(30, 30, 30);
  bool horizontal = std::abs(dx) >= std::abs(dy);
  bool forward = horizontal ? dx >= 0 : dy >= 0;
  int len = horizontal ? b.w : b.h, across = horizontal ? b.h : b.w;
  auto band = [&](double from, double to, const cv::Scalar& c) {
    int a = static_cast<int>(len * (forward ? from : 1.0 - to)), z = static_cast<int>(len * (forward ? to : 1.0 - from));
    if (horizontal)
      fillRect(img, b.x + a, b.y + 3, z - a, across - 6, c);
    else
      fillRect(img, b.x + 3, b.y + a, across - 6, z - a, c);
  };
  band(0.14, 0.26, glass);
  band(0.26, 0.62, roof);
  band(0.62, 0.76, glass);
  cv::rectangle(mask, body, cv::Scalar(255), cv::FILLED);
}

// A cyclist from above: a dark bike and a rider on it.
void drawBike(cv::Mat& img, cv::Mat& mask, const Box& b, const cv::Scalar& colour) {
  cv::Point c(b.x + b.w / 2, b.y + b.h / 2);
  bool horizontal = b.w >= b.h;
  cv::Point half = horizontal ? cv::Point(b.w / 2 - 1, 0) : cv::Point(0, b.h / 2 - 1);
  cv::line(img, c - half, c + half, cv::Scalar(30, 30, 30), 2, cv::LINE_AA);
  cv::Size body = horizontal ? cv::Size(b.w / 4, b.h / 2 - 1) : cv::Size(b.w / 2 - 1, b.h / 4);
  cv::ellipse(img, c, body, 0, 0, 360, colour, cv::FILLED, cv::LINE_AA);
  cv::circle(img, c, 2, cv::Scalar(60, 170, 220), cv::FILLED, cv::LINE_AA);
  cv::ellipse(mask, c, cv::Size(b.w / 2, b.h / 2), 0, 0, 360, cv::Scalar(255), cv::FILLED);
}

void drawPerson(cv::Mat& img, cv::Mat& mask, const Box& b, const cv::Scalar& colour) {
  cv::Point c(b.x + b.w / 2, b.y + b.h / 2);
  cv::ellipse(img, c, cv::Size(b.w / 2, b.h / 2 - 2), 0, 0, 360, colour, cv::FILLED, cv::LINE_AA);
  cv::circle(img, c, 3, cv::Scalar(90, 120, 170), cv::FILLED, cv::LINE_AA);
  cv::ellipse(mask, c, cv::Size(b.w / 2, b.h / 2), 0, 0, 360, cv::Scalar(255), cv::FILLED);
}

// A glint or a shadow that the tracker picked up for a moment.
void drawBlip(cv::Mat& img, cv::Mat& mask, const Box& b, const cv::Scalar& colour) {
  cv::Point c(b.x + b.w / 2, b.y + b.h / 2);
  cv::circle(img, c, b.w / 2, colour, cv::FILLED, cv::LINE_AA);
  cv::circle(mask, c, b.w / 2, cv::Scalar(255), cv::FILLED);
}

bool parseInt(const std::string& text, int& out) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < -1000000000L || v > 1000000000L) return false;
  out = static_cast<int>(v);
  return true;
}

void usage(std::ostream& os) {
  os << "usage: make-demo-data [--frames N] [--width W] [--height H] [--first F] [--roi \"x, y, w, h\"]\n"
        "                      [--truth FILE] [--video [--gop N] [--bframes N]] [--sequence] [--stripe]\n"
        "                      [--crowd N] OUT_DIR\n"
        "  Renders a synthetic traffic scene into OUT_DIR (frames/, masks/, detections.txt,\n"
        "  CONFIG.txt, GUI/play.png). Defaults: 600 frames of 600 x 420, first frame 0.\n"
        "  --video: frames.mp4 and masks.mp4 (H.264, keyframe every --gop frames, up to\n"
        "  --bframes B-frames) instead of frames/ and masks/. --sequence: a tracking\n"
        "  benchmark's sequence folder (img1/000001.jpg ..., seqinfo.ini, gt/gt.txt) from\n"
        "  frame 1. --stripe: each frame's number in black and white blocks across its\n"
        "  top eighth. --crowd N: N more cars in a tight platoon (ids 101 up), so their\n"
        "  labels crowd.\n";
}

bool parseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](int& out) {
      if (i + 1 >= argc || !parseInt(argv[++i], out)) {
        std::cerr << "make-demo-data: " << a << " needs a whole number\n";
        return false;
      }
      return true;
    };
    if (a == "--frames") {
      if (!value(o.frames)) return false;
    } else if (a == "--width") {
      if (!value(o.width)) return false;
    } else if (a == "--height") {
      if (!value(o.height)) return false;
    } else if (a == "--first") {
      if (!value(o.first)) return false;
    } else if (a == "--roi") {
      if (i + 1 >= argc) return false;
      o.roi = argv[++i];
    } else if (a == "--truth") {
      if (i + 1 >= argc) return false;
      o.truth = argv[++i];
    } else if (a == "--count-line") {
      if (i + 1 >= argc) return false;
      o.countLine = argv[++i];
    } else if (a == "--count-truth") {
      if (i + 1 >= argc) return false;
      o.countTruth = argv[++i];
    } else if (a == "--video") {
      o.video = true;
    } else if (a == "--gop") {
      if (!value(o.gop)) return false;
    } else if (a == "--bframes") {
      if (!value(o.bFrames)) return false;
    } else if (a == "--stripe") {
      o.stripe = true;
    } else if (a == "--crowd") {
      if (!value(o.crowd)) return false;
    } else if (a == "--sequence") {
      o.sequence = true;
    } else if (a == "-h" || a == "--help") {
      usage(std::cout);
      std::exit(0);
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "make-demo-data: unknown option " << a << "\n";
      return false;
    } else if (o.outDir.empty()) {
      o.outDir = a;
    } else {
      std::cerr << "make-demo-data: more than one output folder given\n";
      return false;
    }
  }
  if (o.outDir.empty()) return false;
  if (o.countLine.empty() != o.countTruth.empty()) {
    std::cerr << "make-demo-data: --count-line and --count-truth go together\n";
    return false;
  }
  if (o.frames < 1 || o.width < 64 || o.height < 48 || o.width > 4096 || o.height > 4096) {
    std::cerr << "make-demo-data: need at least 1 frame and a size from 64 x 48 to 4096 x 4096\n";
    return false;
  }
  if (o.video && (o.first != 0 || o.width % 2 != 0 || o.height % 2 != 0 || o.gop < 1 || o.bFrames < 0 ||
                  o.bFrames > 16)) {
    std::cerr << "make-demo-data: --video needs --first 0 (frame f is the video's decoded frame f), an even\n"
                 "  width and height, --gop 1 or more and --bframes 0 to 16\n";
    return false;
  }
  if (o.crowd < 0 || o.crowd > 200) {
    std::cerr << "make-demo-data: --crowd takes 0 to 200 cars\n";
    return false;
  }
  if (o.sequence && (o.video || o.first > 1)) {
    std::cerr << "make-demo-data: --sequence numbers its frames from 1 (no --first) and writes images, not --video\n";
    return false;
  }
  if (o.sequence) o.first = 1;
  if (o.first < 0 || o.first > 1000000000 - o.frames) {
    std::cerr << "make-demo-data: --first must be 0 or more and leave room for the frames\n";
    return false;
  }
  return true;
}

// The play button of the panel: a white triangle on a transparent ground,
// its edge smoothed through the alpha channel.
cv::Mat renderPlayIcon() {
  const int w = 44, h = 36, k = 8;  // drawn k times larger, then averaged down
  cv::Mat big = cv::Mat::zeros(h * k, w * k, CV_8UC1);
  std::vector<cv::Point> tri = {{14 * k, 6 * k}, {14 * k, 30 * k}, {34 * k, 18 * k}};
  cv::fillConvexPoly(big, tri, cv::Scalar(255));
  cv::Mat alpha;
  cv::resize(big, alpha, cv::Size(w, h), 0, 0, cv::INTER_AREA);
  cv::Mat icon(h, w, CV_8UC4, cv::Scalar(255, 255, 255, 0));
  int fromTo[] = {0, 3};
  cv::mixChannels(&alpha, 1, &icon, 1, fromTo, 1);
  return icon;
}

std::string frameName(int frame, const char* ext) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%07d%s", frame, ext);
  return buf;
}

// A sequence folder's image name: six digits.
std::string sequenceFrameName(int frame) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%06d.jpg", frame);
  return buf;
}

// One ground-truth row of a sequence folder.
struct TruthRow {
  int id, frame;
  Box box;
  int consider, objectClass;
  double visibility;
};

int benchmarkClass(Look look) {
  switch (look) {
    case Look::Car: return 3;
    case Look::Bike: return 4;
    case Look::Person: return 1;
    case Look::Blip: return 12;
  }
  return 3;
}

// seqinfo.ini and gt/gt.txt, rows sorted by id, then frame.
bool writeSequenceFiles(const fs::path& out, const Options& o, std::vector<TruthRow> rows) {
  std::ofstream info(out / "seqinfo.ini", std::ios::binary);
  info << "[Sequence]\nname=" << out.filename().string() << "\nimDir=img1\nframeRate=25\nseqLength=" << o.frames
       << "\nimWidth=" << o.width << "\nimHeight=" << o.height << "\nimExt=.jpg\n";
  info.close();
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TruthRow& a, const TruthRow& b) { return std::tie(a.id, a.frame) < std::tie(b.id, b.frame); });
  std::ofstream gt(out / "gt" / "gt.txt", std::ios::binary);
  for (const TruthRow& r : rows)
    gt << r.frame << ',' << r.id << ',' << r.box.x << ',' << r.box.y << ',' << r.box.w << ',' << r.box.h << ','
       << r.consider << ',' << r.objectClass << ',' << r.visibility << '\n';
  gt.close();
  if (info && gt) return true;
  std::cerr << "make-demo-data: cannot write " << (out / "seqinfo.ini").string() << " or "
            << (out / "gt" / "gt.txt").string() << "\n";
  return false;
}

bool write(const fs::path& path, const cv::Mat& img, const std::vector<int>& params = {}) {
  if (cv::imwrite(path.string(), img, params)) return true;
  std::cerr << "make-demo-data: cannot write " << path.string() << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parseArgs(argc, argv, o)) {
    usage(std::cerr);
    return 2;
  }
  const Scale s{o.width / kDesignWidth, o.height / kDesignHeight};
  const fs::path out(o.outDir);
  std::error_code ec;
  const std::vector<const char*> folders = o.sequence ? std::vector<const char*>{"img1", "gt"}
                                           : o.video  ? std::vector<const char*>{"GUI"}
                                                      : std::vector<const char*>{"frames", "masks", "GUI"};
  for (const char* sub : folders) {
    fs::create_directories(out / sub, ec);
    if (ec) {
      std::cerr << "make-demo-data: cannot create " << (out / sub).string() << ": " << ec.message() << "\n";
      return 1;
    }
  }

  Rng rng(20240611);
  const cv::Mat background = renderBackground(o.width, o.height, s, rng);

  std::vector<Actor> actors = castOfActors();
  for (const Actor& a : crowdOfCars(o.crowd)) actors.push_back(a);
  const int n = o.frames;
  const int quietFrame = o.first + (n - 1) / 2;
  std::vector<Actor> cast;
  for (Actor a : actors) {
    a.startFrame = o.first + static_cast<int>(std::ceil(a.t0 * (n - 1) - 1e-9));
    a.endFrame = o.first + static_cast<int>(std::floor(a.t1 * (n - 1) + 1e-9));
    // Short sequences round lives together; keep the quiet frame empty all the same.
    if (a.startFrame <= quietFrame && quietFrame <= a.endFrame) {
      if (a.t1 < 0.5)
        a.endFrame = quietFrame - 1;
      else
        a.startFrame = quietFrame + 1;
    }
    if (a.startFrame <= a.endFrame) cast.push_back(a);
  }
  // The tracker loses car 2 for one frame in the middle of its life: an all-zero box.
  int lostFrame = -1;  // frames are never negative here
  for (const Actor& a : cast)
    if (a.id == 2 && a.endFrame - a.startFrame >= 2) lostFrame = (a.startFrame + a.endFrame) / 2;

  // A sequence folder has its ground truth instead of the described list.
  std::ostringstream sequenceList;
  std::ofstream detectionsFile;
  if (!o.sequence) detectionsFile.open(out / "detections.txt", std::ios::binary);
  std::ostream& detections = o.sequence ? static_cast<std::ostream&>(sequenceList) : detectionsFile;
  std::vector<TruthRow> truthRows;
  if (!detections) {
    std::cerr << "make-demo-data: cannot write " << (out / "detections.txt").string() << "\n";
    return 1;
  }
  const std::vector<int> jpegParams = {cv::IMWRITE_JPEG_QUALITY, 90};
  std::unique_ptr<ofVideoWriter> frameVideo, maskVideo;
  if (o.video) {
    ofVideoWriterSettings settings;
    settings.width = o.width;
    settings.height = o.height;
    settings.gopLength = o.gop;
    settings.maxBFrames = o.bFrames;
    settings.quality = 20;
    for (auto [writer, name, grey] : {std::tuple{&frameVideo, "frames.mp4", false}, {&maskVideo, "masks.mp4", true}}) {
      settings.input = grey ? ofVideoPixelFormat::grey : ofVideoPixelFormat::rgb;
      ofVideoWriterOpening opening = ofVideoWriter::create((out / name).string(), settings);
      if (!opening.ok()) {
        std::cerr << "make-demo-data: " << opening.message << "\n";
        return 1;
      }
      *writer = std::move(opening.writer);
    }
  }
  cv::Mat rgb;
  std::vector<Box> boxes(cast.size());
  std::vector<bool> alive(cast.size());
  // Each object's box centres in frame order, as written to the list (a lost
  // frame has no centre of its own), for --count-truth.
  std::vector<std::vector<std::pair<double, double>>> centres(cast.size());
  for (int f = o.first; f < o.first + n; ++f) {
    cv::Mat frame = background.clone();
    cv::Mat mask = cv::Mat::zeros(o.height, o.width, CV_8UC1);
    for (size_t i = 0; i < cast.size(); ++i) {
      const Actor& a = cast[i];
      alive[i] = a.startFrame <= f && f <= a.endFrame;
      if (!alive[i]) continue;
      double u = a.endFrame == a.startFrame ? 0.0 : double(f - a.startFrame) / (a.endFrame - a.startFrame);
      double dx = a.x1 - a.x0, dy = a.y1 - a.y0, len = std::hypot(dx, dy);
      double wob = len > 0 ? a.sway * std::sin(2 * kPi * 3 * u) : 0.0;
      // Sway across the direction of travel.
      double px = a.x0 + dx * u + (len > 0 ? -dy / len * wob : 0.0);
      double py = a.y0 + dy * u + (len > 0 ? dx / len * wob : 0.0);
      boxes[i] = Box{s.x(px), s.y(py), a.w, a.h};
      const Box& b = boxes[i];
      switch (a.look) {
        case Look::Car: drawCar(frame, mask, b, dx, dy, a.colour); break;
        case Look::Bike: drawBike(frame, mask, b, a.colour); break;
        case Look::Person: drawPerson(frame, mask, b, a.colour); break;
        case Look::Blip: drawBlip(frame, mask, b, a.colour); break;
      }
    }
    // A camera-style caption makes every frame differ from its neighbours.
    std::string caption = "CAM 1  " + frameName(f, "");
    cv::putText(frame, caption, {9, 19}, cv::FONT_HERSHEY_SIMPLEX, 0.45, cv::Scalar(0, 0, 0), 2, cv::LINE_AA);
    cv::putText(frame, caption, {8, 18}, cv::FONT_HERSHEY_SIMPLEX, 0.45, cv::Scalar(255, 255, 255), 1, cv::LINE_AA);

    // Objects whose boxes touch come out of the tracker as one "group".
    detections << f << " : ";
    for (size_t i = 0; i < cast.size(); ++i) {
      if (!alive[i]) continue;
      const Actor& a = cast[i];
      bool group = false;
      for (size_t j = 0; j < cast.size(); ++j)
        if (j != i && alive[j] && cast[j].look != Look::Blip && a.look != Look::Blip && boxes[i].overlaps(boxes[j]))
          group = true;
      Box b = boxes[i];
      if (a.id == 2 && f == lostFrame) b = Box{0, 0, 0, 0};
      else centres[i].push_back({b.x + b.w / 2.0, b.y + b.h / 2.0});
      if (o.sequence && !(a.id == 2 && f == lostFrame))
        truthRows.push_back(TruthRow{a.id, f, b, a.look == Look::Blip ? 0 : 1, benchmarkClass(a.look), group ? 0.5 : 1.0});
      detections << a.id << ' ' << (group ? "group" : a.kind) << ' ' << b.x << ' ' << b.y << ' ' << b.w << ' '
                 << b.h << ", ";
    }
    detections << '\n';

    if (o.stripe) frame_stripe::draw(frame.data, frame.cols, frame.rows, 3, f);
    if (o.video) {
      cv::cvtColor(frame, rgb, cv::COLOR_BGR2RGB);
      for (const std::string& error : {frameVideo->addFrame(rgb.data), maskVideo->addFrame(mask.data)}) {
        if (error.empty()) continue;
        std::cerr << "make-demo-data: " << error << "\n";
        return 1;
      }
    } else if (o.sequence) {
      if (!write(out / "img1" / sequenceFrameName(f), frame, jpegParams)) return 1;
    } else if (!write(out / "frames" / frameName(f, ".jpg"), frame, jpegParams) ||
               !write(out / "masks" / frameName(f, ".png"), mask)) {
      return 1;
    }
  }
  for (ofVideoWriter* writer : {frameVideo.get(), maskVideo.get()}) {
    const std::string error = writer != nullptr ? writer->finish() : std::string();
    if (error.empty()) continue;
    std::cerr << "make-demo-data: " << error << "\n";
    return 1;
  }
  if (!o.sequence) {
    detectionsFile.close();
    if (!detectionsFile) {
      std::cerr << "make-demo-data: cannot write " << (out / "detections.txt").string() << "\n";
      return 1;
    }
  } else if (!writeSequenceFiles(out, o, std::move(truthRows))) {
    return 1;
  }

  // A sequence folder has neither CONFIG.txt nor the panel's icon (the
  // program draws a stand-in); seqinfo.ini stands for the configuration.
  if (!o.sequence) {
    std::ostringstream roi;
    if (o.roi.empty())
      roi << s.x(kDefaultRoi[0]) << ", " << s.y(kDefaultRoi[1]) << ", " << s.x(kDefaultRoi[2]) << ", "
          << s.y(kDefaultRoi[3]);
    else
      roi << o.roi;
    // The frame count is read as "last frame + 1", so a sequence that starts
    // later counts its first frame in.
    std::ofstream config(out / "CONFIG.txt", std::ios::binary);
    config << (o.video ? "frames.mp4\nmasks.mp4\n" : "frames\nmasks\n") << "detections.txt\n" << o.first + n << "\n"
           << roi.str() << "\n";
    config.close();
    if (!config) {
      std::cerr << "make-demo-data: cannot write " << (out / "CONFIG.txt").string() << "\n";
      return 1;
    }
    if (!write(out / "GUI" / "play.png", renderPlayIcon())) return 1;
  }

  if (!o.truth.empty()) {
    std::vector<const Actor*> byStart;
    for (const Actor& a : cast) byStart.push_back(&a);
    std::stable_sort(byStart.begin(), byStart.end(),
                     [](const Actor* a, const Actor* b) { return a->startFrame < b->startFrame; });
    std::ofstream truth(o.truth, std::ios::binary);
    for (const Actor* a : byStart) {
      const char* role = a->look == Look::Car ? "car" : a->look == Look::Bike ? "bike" : "noise";
      truth << a->id << ' ' << role << ' ' << a->startFrame << ' ' << a->endFrame << '\n';
    }
    truth.close();
    if (!truth) {
      std::cerr << "make-demo-data: cannot write " << o.truth << "\n";
      return 1;
    }
  }

  if (!o.countLine.empty()) {
    double x0, y0, x1, y1;
    std::istringstream in(o.countLine);
    if (!(in >> x0 >> y0 >> x1 >> y1)) {
      std::cerr << "make-demo-data: --count-line needs four numbers \"X0 Y0 X1 Y1\"\n";
      return 2;
    }
    // > 0: right of the directed line, as seen on screen with y down.
    auto cross = [](double ax, double ay, double bx, double by, double px, double py) {
      return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    int counts[2][2] = {};  // [car, bike][forward, backward]
    for (size_t i = 0; i < cast.size(); ++i) {
      const int cls = cast[i].look == Look::Car ? 0 : cast[i].look == Look::Bike ? 1 : -1;
      if (cls < 0) continue;
      const auto& path = centres[i];
      // One count per object, in the direction of its net crossing.
      int net = 0;
      for (size_t k = 1; k < path.size(); ++k) {
        const auto [px, py] = path[k - 1];
        const auto [qx, qy] = path[k];
        const bool pRight = cross(x0, y0, x1, y1, px, py) >= 0, qRight = cross(x0, y0, x1, y1, qx, qy) >= 0;
        if (pRight == qRight) continue;
        // The step must pass between the line's ends, not beside them.
        if ((cross(px, py, qx, qy, x0, y0) >= 0) == (cross(px, py, qx, qy, x1, y1) >= 0)) continue;
        net += qRight ? 1 : -1;
      }
      if (net != 0) ++counts[cls][net > 0 ? 0 : 1];
    }
    std::ofstream truth(o.countTruth, std::ios::binary);
    truth << "car forward " << counts[0][0] << "\ncar backward " << counts[0][1] << "\nbike forward " << counts[1][0]
          << "\nbike backward " << counts[1][1] << "\n";
    truth.close();
    if (!truth) {
      std::cerr << "make-demo-data: cannot write " << o.countTruth << "\n";
      return 1;
    }
  }

  std::cout << "make-demo-data: " << n << " frames of " << o.width << " x " << o.height << " from frame " << o.first
            << " in " << out.string() << "\n";
  return 0;
}
