#include "analysis/DetectionLine.h"

#include "ofUtils.h"

namespace {

constexpr std::string_view kFrameSeparator = " : ";
constexpr std::string_view kObjectTerminator = ", ";
constexpr int kFieldCount = 6;

// Cuts `object` at single blanks into the first six fields; returns how many
// it found (fields after the sixth are ignored).
int splitFields(std::string_view object, std::string_view (&fields)[kFieldCount]) {
  int count = 0;
  std::size_t start = 0;
  while (count < kFieldCount) {
    const std::size_t blank = object.find(' ', start);
    if (blank == std::string_view::npos) {
      fields[count++] = object.substr(start);
      break;
    }
    fields[count++] = object.substr(start, blank - start);
    start = blank + 1;
  }
  return count;
}

}  // namespace

DetectionLineResult parseDetectionLine(std::string_view line, std::vector<Detection>& out) {
  DetectionLineResult result;
  const std::size_t separator = line.find(kFrameSeparator);
  if (separator == std::string_view::npos) return result;
  result.hasSeparator = true;

  // Only the piece between the first and a possible second " : " holds objects.
  std::string_view objects = line.substr(separator + kFrameSeparator.size());
  objects = objects.substr(0, objects.find(kFrameSeparator));

  // Every piece that a ", " closes is an object; the piece after the last one
  // never is.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = objects.find(kObjectTerminator, start);
    if (end == std::string_view::npos) break;
    const std::string_view object = objects.substr(start, end - start);
    start = end + kObjectTerminator.size();

    std::string_view fields[kFieldCount];
    if (splitFields(object, fields) < kFieldCount) {
      ++result.skippedObjects;
      continue;
    }
    Detection d;
    d.objectId = ofToInt(fields[0]);
    d.groupFlag = fields[1] == "group" ? 1 : 0;
    d.box = ofRectangle(ofToFloat(fields[2]), ofToFloat(fields[3]), ofToFloat(fields[4]),
                        ofToFloat(fields[5]));
    out.push_back(d);
  }
  return result;
}
