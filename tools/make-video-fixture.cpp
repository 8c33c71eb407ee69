// make-video-fixture: writes a small test video whose frame n shows n in its
// stripe of blocks (FrameStripe.h), for the fuzz seeds and end-to-end tests.
//
//   make-video-fixture [--width W] [--height H] [--frames N] [--gop G]
//                      [--bframes B] [--open-gop] [--codec h264|mpeg4]
//                      [--fast-start] [--grey] [--rotate DEGREES] OUT_FILE
//
// The container follows OUT_FILE's extension (.mp4, .mov, .mkv, .avi).
// Defaults: 30 frames of 160 x 96, GOP 10, 2 B-frames, H.264.

#include <cstdlib>
#include <iostream>
#include <string>

#include "StripeVideo.h"

namespace {

int usage() {
  std::cerr << "usage: make-video-fixture [--width W] [--height H] [--frames N] [--gop G] [--bframes B]\n"
               "                          [--open-gop] [--codec h264|mpeg4] [--fast-start] [--grey]\n"
               "                          [--rotate DEGREES] OUT_FILE\n";
  return 2;
}

bool number(const char* text, int low, int high, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ofVideoWriterSettings s;
  s.width = 160;
  s.height = 96;
  s.gopLength = 10;
  s.maxBFrames = 2;
  int frames = 30;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    bool ok = true;
    if (a == "--width") ok = hasValue && number(argv[++i], 16, 8192, s.width);
    else if (a == "--height") ok = hasValue && number(argv[++i], 16, 8192, s.height);
    else if (a == "--frames") ok = hasValue && number(argv[++i], 0, 1000000, frames);
    else if (a == "--gop") ok = hasValue && number(argv[++i], 1, 100000, s.gopLength);
    else if (a == "--bframes") ok = hasValue && number(argv[++i], 0, 16, s.maxBFrames);
    else if (a == "--rotate") ok = hasValue && number(argv[++i], -360, 360, s.rotationDegrees);
    else if (a == "--open-gop") s.openGop = true;
    else if (a == "--fast-start") s.fastStart = true;
    else if (a == "--grey") s.input = ofVideoPixelFormat::grey;
    else if (a == "--codec" && hasValue) {
      const std::string codec = argv[++i];
      ok = codec == "h264" || codec == "mpeg4";
      s.codec = codec == "mpeg4" ? ofVideoCodec::mpeg4 : ofVideoCodec::h264;
    } else if (!a.empty() && a[0] != '-' && out.empty()) out = a;
    else ok = false;
    if (!ok) return usage();
  }
  if (out.empty()) return usage();
  if (s.codec == ofVideoCodec::mpeg4) s.quality = 4;
  const std::string error = writeStripeVideo(out, s, frames);
  if (!error.empty()) {
    std::cerr << "make-video-fixture: " << error << "\n";
    return 1;
  }
  return 0;
}
