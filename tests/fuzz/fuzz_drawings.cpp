// The drawings file: XML text read into the eleven slots.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "FuzzSupport.h"
#include "drawings/DrawingsFile.h"
#include "ofXmlDepth.h"

namespace {

constexpr std::size_t kDirectParseLimit = 1 << 16;

// Deepest element nesting of what TinyXML built, walked without recursion.
// After a failed parse the tree still holds every element it entered.
int treeDepth(const TiXmlNode* root) {
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> stack{{root, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
      stack.emplace_back(child, child->ToElement() ? depth + 1 : depth);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silenceLogger();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Slot 3 starts with a vertex, so a load that fails can be seen to keep it.
  std::vector<Drawing> slots(kDrawingSlotCount);
  slots[3].addVertex(1.0f, 2.0f, 0.0f);

  // The depth the loader predicts before parsing is never below the depth
  // TinyXML reaches, give or take a last empty element ("<a/>" is not counted
  // as a level, but TinyXML enters it). Checked on inputs too short to hurt
  // the stack when TinyXML parses them directly.
  if (size <= kDirectParseLimit) {
    std::string cut = text.substr(0, text.find('\0'));
    const int predicted = ofXmlNestingDepth(cut);
    cut.append(3, '\0');
    TiXmlDocument direct;
    direct.Parse(cut.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    FUZZ_CHECK(predicted == kOfXmlUnpredictableDepth || treeDepth(&direct) <= predicted + 1);
  }

  const DrawingsFileLoad load = loadDrawingsText(text, slots, "fuzz input");
  FUZZ_CHECK(load.slots.size() == static_cast<std::size_t>(kDrawingSlotCount));
  if (!load.result.ok) {
    FUZZ_CHECK(load.slots[3].size() == 1);
    return 0;
  }
  // Reading the parsed document leaves it at the top, whatever levels it lacks.
  ofxXmlSettings xml;
  FUZZ_CHECK(xml.loadFromString(text));
  const DrawingsRead read = readDrawingsDocument(xml, slots, "fuzz input");
  FUZZ_CHECK(xml.getPushLevel() == 0);
  FUZZ_CHECK(read.shapesRead >= 0 && read.shapesRead <= kDrawingSlotCount);
  for (const Drawing& slot : load.slots)
    for (std::size_t j = 0; j < slot.size(); ++j) {
      // Coordinates are read as whole numbers, and z is never set.
      FUZZ_CHECK(slot[j].x == std::trunc(slot[j].x) && slot[j].y == std::trunc(slot[j].y));
      FUZZ_CHECK(slot[j].z == 0.0f);
    }

  // What was read saves and reads back to the same slots.
  const DrawingsFileLoad again =
      loadDrawingsText(drawingsDocumentText(load.slots), std::vector<Drawing>(kDrawingSlotCount), "fuzz round trip");
  FUZZ_CHECK(again.result.ok);
  for (int i = 0; i < kDrawingSlotCount; ++i) {
    FUZZ_CHECK(again.slots[i].size() == load.slots[i].size());
    for (std::size_t j = 0; j < load.slots[i].size(); ++j) FUZZ_CHECK(again.slots[i][j] == load.slots[i][j]);
  }
  return 0;
}
