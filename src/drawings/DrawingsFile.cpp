#include "drawings/DrawingsFile.h"

#include <algorithm>

#include "ofFile.h"
#include "ofLog.h"
#include "ofUtils.h"

const char* const kDrawingsLoadError = "Setting file did not load correctly.\n";

void buildDrawingsDocument(ofxXmlSettings& xml, const std::vector<Drawing>& drawings) {
  xml.clear();
  xml.addTag("settings");
  xml.pushTag("settings");
  xml.addTag("shapes");
  xml.pushTag("shapes");
  const int slots = static_cast<int>(std::min<std::size_t>(drawings.size(), kDrawingSlotCount));
  for (int i = 0; i < slots; ++i) {
    const Drawing& drawing = drawings[static_cast<std::size_t>(i)];
    const int shape = xml.addTag("shape");
    xml.pushTag("shape", shape);
    xml.addValue("shapeNum", i);
    for (std::size_t j = 0; j < drawing.size(); ++j) {
      const int point = xml.addTag("point");
      xml.pushTag("point", point);
      xml.addValue("X", static_cast<double>(drawing[j].x));
      xml.addValue("Y", static_cast<double>(drawing[j].y));
      xml.popTag();
    }
    xml.popTag();
  }
  xml.popTag();
  xml.popTag();
}

namespace {

std::string countText(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// kDrawingsLoadError without its line break, then the file and the reason.
std::string loadFailure(const std::string& path, const std::string& reason) {
  std::string sentence = kDrawingsLoadError;
  while (!sentence.empty() && sentence.back() == '\n') sentence.pop_back();
  return sentence + " " + path + ": " + reason;
}

}  // namespace

DrawingsFileResult saveDrawingsFile(const std::vector<Drawing>& drawings, const std::string& path) {
  ofxXmlSettings xml;
  buildDrawingsDocument(xml, drawings);
  DrawingsFileResult result;
  const std::string error = ofSaveFileAtomically(path, xml.toString());
  if (!error.empty()) {
    result.message = error + " (not saved; the previous file is kept as it was)";
    return result;
  }
  const std::size_t slots = std::min<std::size_t>(drawings.size(), kDrawingSlotCount);
  std::size_t vertices = 0;
  for (std::size_t i = 0; i < slots; ++i) vertices += drawings[i].size();
  result.ok = true;
  result.message = "saved " + countText(slots, "slot", "slots") + " (" + countText(vertices, "vertex", "vertices") +
                   ") to " + path;
  return result;
}

DrawingsFileResult loadDrawingsFile(std::vector<Drawing>& drawings, const std::string& path) {
  DrawingsFileResult result;
  const ofFileContents file = ofReadRegularFile(path, kDrawingsMaxBytes);
  if (!file.ok()) {
    // The reader's message is "cannot read <path>: <reason>"; the reason is what is added.
    const std::string prefix = "cannot read " + path + ": ";
    const bool hasPrefix = file.message.compare(0, prefix.size(), prefix) == 0;
    result.message = loadFailure(path, hasPrefix ? file.message.substr(prefix.size()) : file.message);
    return result;
  }
  ofxXmlSettings xml;
  if (!xml.loadFromString(file.bytes)) {
    result.message = loadFailure(path, file.bytes.empty() ? "the file is empty"
                                                          : "not well-formed XML, or nested deeper than " +
                                                                std::to_string(ofxXmlSettings::kMaxNesting) + " levels");
    return result;
  }
  const int shapes = readDrawingsDocument(xml, drawings, path);
  result.ok = true;
  result.message = "loaded " + countText(static_cast<std::size_t>(shapes), "slot", "slots") + " from " + path;
  return result;
}

bool saveDrawings(const std::vector<Drawing>& drawings, const std::string& fileName) {
  const DrawingsFileResult result = saveDrawingsFile(drawings, ofToDataPath(fileName));
  if (!result.ok) ofLogError(result.message);
  return result.ok;
}

int readDrawingsDocument(ofxXmlSettings& xml, std::vector<Drawing>& drawings, const std::string& sourceName) {
  // A missing level is reported by pushTag itself; reading goes on where it stands.
  xml.pushTag("settings");
  xml.pushTag("shapes");
  const int shapes = xml.getNumTags("shape");
  const int slots = static_cast<int>(std::min<std::size_t>(drawings.size(), kDrawingSlotCount));
  const int used = std::min(shapes, slots);
  if (shapes > used) {
    const int extra = shapes - used;
    ofLogWarning() << sourceName << ": " << extra << (extra == 1 ? " shape" : " shapes") << " beyond the "
                   << slots << " drawing slots ignored";
  }
  for (int i = 0; i < used; ++i) {
    xml.pushTag("shape", i);
    // Replacing rather than appending: a save followed by a load must give
    // back the same slots, not each polyline twice.
    Drawing& drawing = drawings[static_cast<std::size_t>(i)];
    drawing.clear();
    const int points = xml.getNumTags("point");
    for (int j = 0; j < points; ++j) {
      xml.pushTag("point", j);
      const int x = xml.getValue("X", 0);
      const int y = xml.getValue("Y", 0);
      drawing.addVertex(static_cast<float>(x), static_cast<float>(y), 0.0f);
      xml.popTag();
    }
    drawing.setClosed(true);
    xml.popTag();
  }
  xml.popTag();
  xml.popTag();
  return used;
}

bool loadDrawings(std::vector<Drawing>& drawings, const std::string& fileName) {
  const DrawingsFileResult result = loadDrawingsFile(drawings, ofToDataPath(fileName));
  if (!result.ok) ofLogError(result.message);
  return result.ok;
}

bool loadDrawingsFromString(ofxXmlSettings& xml, std::vector<Drawing>& drawings, const std::string& text,
                            const std::string& sourceName) {
  if (!xml.loadFromString(text)) {
    ofLogError(loadFailure(sourceName, "not well-formed XML, or nested deeper than " +
                                           std::to_string(ofxXmlSettings::kMaxNesting) + " levels"));
    return false;
  }
  readDrawingsDocument(xml, drawings, sourceName);
  return true;
}
