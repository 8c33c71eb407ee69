// make-bench-list: writes the data folder the report's speed is measured on:
// the generated 3-million-detection list (30 objects a frame over 100,000
// frames, as the benchmarks use), its CONFIG.txt, and a gt.xml with all 11
// drawing slots as 10-vertex lines and zones over the scene for --counts.
// With --tracker also tracks.txt: the same detections as a tracker-benchmark
// file, rows shuffled.
//
//   make-bench-list OUT_DIR [--tracker]

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "../bench/GeneratedDetections.h"

namespace {

constexpr int kFrames = 100000;
constexpr int kSlots = 11;
constexpr int kVertices = 10;

bool writeList(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (int frame = 0; frame < kFrames && out; ++frame) {
    line.clear();
    appendDetectionLine(line, frame, "\n");
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  return static_cast<bool>(out);
}

// Odd slots are zigzag polylines (zones of 10 vertices), even slots rings
// around a centre; all across the band the generated objects move in.
std::string drawings() {
  std::string xml = "<settings>\n<shapes>\n";
  for (int s = 0; s < kSlots; ++s) {
    xml += "<shape>\n<shapeNum>" + std::to_string(s) + "</shapeNum>\n";
    for (int v = 0; v < kVertices; ++v) {
      const double angle = 2.0 * 3.14159265358979 * v / kVertices;
      const int x = 20 + 60 + 50 * s + static_cast<int>(std::lround(40 * std::cos(angle)));
      const int y = 10 + 20 + 30 * s + static_cast<int>(std::lround((s % 2 ? 120 : 60) * std::sin(angle)));
      xml += "<point><X>" + std::to_string(x) + "</X><Y>" + std::to_string(y) + "</Y></point>\n";
    }
    xml += "</shape>\n";
  }
  return xml + "</shapes>\n</settings>\n";
}

}  // namespace

int main(int argc, char** argv) {
  const bool tracker = argc == 3 && std::string(argv[2]) == "--tracker";
  if (argc != 2 && !tracker) {
    std::cerr << "usage: make-bench-list OUT_DIR [--tracker]\n";
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !writeList(dir / "detections.txt")) {
    std::cerr << "make-bench-list: cannot write " << (dir / "detections.txt").string() << "\n";
    return 1;
  }
  if (tracker && !writeShuffledTrackerList((dir / "tracks.txt").string(), kFrames)) {
    std::cerr << "make-bench-list: cannot write " << (dir / "tracks.txt").string() << "\n";
    return 1;
  }
  std::ofstream(dir / "CONFIG.txt", std::ios::binary)
      << "frames\nmasks\ndetections.txt\n" << kFrames << "\n100, 20, 300, 200\n";
  std::ofstream(dir / "gt.xml", std::ios::binary) << drawings();
  return 0;
}
