#include "drawings/DrawingsFile.h"

#include <algorithm>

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

bool saveDrawings(const std::vector<Drawing>& drawings, const std::string& fileName) {
  ofxXmlSettings xml;
  buildDrawingsDocument(xml, drawings);
  if (xml.saveFile(fileName)) return true;
  ofLogError() << "Could not save the drawings to " << ofToDataPath(fileName) << " ("
               << xml.getLastSaveError() << "); the previous file is kept.";
  return false;
}

void readDrawingsDocument(ofxXmlSettings& xml, std::vector<Drawing>& drawings, const std::string& sourceName) {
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
}

bool loadDrawings(std::vector<Drawing>& drawings, const std::string& fileName) {
  ofxXmlSettings xml;
  if (!xml.loadFile(fileName)) {
    ofLogError(kDrawingsLoadError);
    return false;
  }
  readDrawingsDocument(xml, drawings, ofToDataPath(fileName));
  return true;
}

bool loadDrawingsFromString(ofxXmlSettings& xml, std::vector<Drawing>& drawings, const std::string& text,
                            const std::string& sourceName) {
  if (!xml.loadFromString(text)) {
    ofLogError(kDrawingsLoadError);
    return false;
  }
  readDrawingsDocument(xml, drawings, sourceName);
  return true;
}
