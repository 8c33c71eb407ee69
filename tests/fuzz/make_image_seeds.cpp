// Writes the hostile images of ImageSeeds.h into a folder, as seeds for
// fuzz_images (scripts/fuzz.sh runs it before that target).
//
// Usage: make_image_seeds SMALL_JPEG OUT_DIR
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "ImageSeeds.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_image_seeds SMALL_JPEG OUT_DIR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (jpeg.size() < 4) {
    std::fprintf(stderr, "make_image_seeds: cannot read a JPEG from %s\n", argv[1]);
    return 1;
  }
  for (const image_seeds::Seed& seed : image_seeds::hostileImages(jpeg)) {
    const std::string path = std::string(argv[2]) + "/" + seed.name;
    std::ofstream out(path, std::ios::binary);
    out << seed.make();
    if (!out) {
      std::fprintf(stderr, "make_image_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
