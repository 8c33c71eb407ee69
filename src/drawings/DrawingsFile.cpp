/*
 * Turns the drawing slots into XML text and back, and reports the outcome of a save or load as one
 * line of text. Saving builds the whole document in memory first and then hands it to an atomic
 * write. Loading passes from file bytes to parsed XML to slots, and the reading of shapes is
 * reached only once the text has parsed. The slot list travels by value through the load functions
 * and comes back in the result, so a failure at either earlier step returns it as it was given.
 */
#include "drawings/DrawingsFile.h"

#include <algorithm>

#include "ofFile.h"
#include "ofUtils.h"

const char* const kDrawingsLoadError = "Setting file did not load correctly.\n";

std::string drawingsDocumentText(const std::vector<Drawing>& drawings) {
  ofxXmlSettings xml;
  xml.addTag("settings");
  xml.pushTag("settings");
  xml.addTag("shapes");
  xml.pushTag("shapes");
  // Slots beyond the eleventh are not written, and a shorter list gives fewer shapes.
  const int slots = static_cast<int>(std::min<std::size_t>(drawings.size(), kDrawingSlotCount));
  for (int i = 0; i < slots; ++i) {
    const Drawing& drawing = drawings[static_cast<std::size_t>(i)];
    // addTag returns the new element's index among its siblings, which pushTag needs to enter this
    // shape and not the first one again.
    const int shape = xml.addTag("shape");
    xml.pushTag("shape", shape);
    // An empty slot still gets its shape because loading goes by position: were slot 0 skipped
    // when empty, slot 1's points would come back in slot 0.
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
  return xml.toString();
}

namespace {

// Only exactly one takes the singular: "1 slot", but "0 vertices".
std::string countText(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// kDrawingsLoadError without its line break, then the file and the reason.
std::string loadFailure(const std::string& path, const std::string& reason) {
  // Gives, for example, "Setting file did not load correctly. data/gt.xml: the file is empty", all
  // on one line.
  std::string sentence = kDrawingsLoadError;
  while (!sentence.empty() && sentence.back() == '\n') sentence.pop_back();
  return sentence + " " + path + ": " + reason;
}

}  // namespace

DrawingsFileResult saveDrawingsFile(const std::vector<Drawing>& drawings, const std::string& path) {
  DrawingsFileResult result;
  const std::string error = ofSaveFileAtomically(path, drawingsDocumentText(drawings));
  if (!error.empty()) {
    result.message = error + " (not saved; the previous file is kept as it was)";
    return result;
  }
  // The same cap as in drawingsDocumentText, so the message counts what was written and not what a
  // longer list holds.
  const std::size_t slots = std::min<std::size_t>(drawings.size(), kDrawingSlotCount);
  std::size_t vertices = 0;
  for (std::size_t i = 0; i < slots; ++i) vertices += drawings[i].size();
  result.ok = true;
  result.message = "saved " + countText(slots, "slot", "slots") + " (" + countText(vertices, "vertex", "vertices") +
                   ") to " + path;
  return result;
}

DrawingsFileLoad loadDrawingsFile(std::vector<Drawing> slots, const std::string& path) {
  const ofFileContents file = ofReadRegularFile(path, kDrawingsMaxBytes);
  if (!file.ok()) {
    DrawingsFileLoad load;
    load.slots = std::move(slots);
    // The reader's message is "cannot read <path>: <reason>"; the reason is what is added.
    const std::string prefix = "cannot read " + path + ": ";
    // compare clips its range to the message's length, so a message shorter than the prefix simply
    // fails to match and is passed on whole. Cutting the prefix keeps the path from appearing
    // twice.
    const bool hasPrefix = file.message.compare(0, prefix.size(), prefix) == 0;
    load.result.message = loadFailure(path, hasPrefix ? file.message.substr(prefix.size()) : file.message);
    return load;
  }
  return loadDrawingsText(file.bytes, std::move(slots), path);
}

DrawingsRead readDrawingsDocument(ofxXmlSettings& xml, std::vector<Drawing> drawings, const std::string& sourceName) {
  DrawingsRead read;
  // A missing level is reported by pushTag itself; reading goes on where it stands.
  xml.pushTag("settings");
  xml.pushTag("shapes");
  const int shapes = xml.getNumTags("shape");
  const int slots = static_cast<int>(std::min<std::size_t>(drawings.size(), kDrawingSlotCount));
  // With 13 shapes and 11 slots, 11 are read and the warning counts 2; with 3 shapes, slots 3 to
  // 10 are never touched.
  const int used = std::min(shapes, slots);
  if (shapes > used) {
    const int extra = shapes - used;
    read.warning = sourceName + ": " + std::to_string(extra) + (extra == 1 ? " shape" : " shapes") +
                   " beyond the " + std::to_string(slots) + " drawing slots ignored";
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
      // The integer default selects the whole-number reading, and it is also the value a point
      // without this element gets.
      const int x = xml.getValue("X", 0);
      const int y = xml.getValue("Y", 0);
      drawing.addVertex(static_cast<float>(x), static_cast<float>(y), 0.0f);
      xml.popTag();
    }
    // The file carries no closed flag, so a slot comes back closed even if it was open when saved
    // or its shape has no points.
    drawing.setClosed(true);
    xml.popTag();
  }
  xml.popTag();
  xml.popTag();
  read.slots = std::move(drawings);
  read.shapesRead = used;
  return read;
}

DrawingsFileLoad loadDrawingsText(const std::string& text, std::vector<Drawing> slots, const std::string& sourceName) {
  DrawingsFileLoad load;
  ofxXmlSettings xml;
  if (!xml.loadFromString(text)) {
    load.slots = std::move(slots);
    load.result.message = loadFailure(sourceName, text.empty() ? "the file is empty"
                                                               : "not well-formed XML, or nested deeper than " +
                                                                     std::to_string(ofxXmlSettings::kMaxNesting) +
                                                                     " levels");
    return load;
  }
  // Well-formed XML without any shape still counts as a success: the slots stay as they were and
  // the message says "loaded 0 slots".
  DrawingsRead read = readDrawingsDocument(xml, std::move(slots), sourceName);
  load.slots = std::move(read.slots);
  load.warning = std::move(read.warning);
  load.result.ok = true;
  load.result.message = "loaded " + countText(static_cast<std::size_t>(read.shapesRead), "slot", "slots") + " from " +
                        sourceName;
  return load;
}
