#pragma once
// The drawings file: the eleven slots as "settings" > "shapes" > "shape"
// elements, each with its "shapeNum" and one "point" (with "X" and "Y") per
// vertex. Written by key s, read by key l.

#include <cstddef>
#include <string>
#include <vector>

#include "drawings/Drawing.h"
#include "ofxXmlSettings.h"

// The message of a file that is missing or is not well-formed XML.
extern const char* const kDrawingsLoadError;  // "Setting file did not load correctly.\n"

// Replaces the document held by `xml` with one "shape" per slot (an empty slot
// keeps only its "shapeNum"); coordinates are written with nine decimals, the
// closed flag and z are not written. `xml` is left at the top.
void buildDrawingsDocument(ofxXmlSettings& xml, const std::vector<Drawing>& drawings);

// saveDrawingsFile on `fileName` (data-path rule); on failure its message is
// logged as an error line naming the file. The file holds the slots only: which slot
// is open is not saved, and loading leaves it as it is.
bool saveDrawings(const std::vector<Drawing>& drawings, const std::string& fileName);

// Reads the document `xml` holds into the slots: the i-th "shape" replaces the
// vertices of slot i and closes it ("shapeNum" is not consulted); coordinates
// read as whole numbers (12.9 -> 12, not a number -> 0). Shapes beyond the last
// slot are ignored with one warning naming `sourceName` and their count. A
// document without "settings" or "shapes" is read at the level reached.
// `xml` is left at the top. Returns the number of slots filled.
int readDrawingsDocument(ofxXmlSettings& xml, std::vector<Drawing>& drawings, const std::string& sourceName);

// loadDrawingsFile on `fileName` (data-path rule). For a missing, special or
// malformed file one error line "Setting file did not load correctly.
// data/gt.xml: <reason>" and no slot changed; nothing is logged on success.
bool loadDrawings(std::vector<Drawing>& drawings, const std::string& fileName);

// What a save or load of the drawings file did, as one line for the console
// and the on-screen notice: "saved 11 slots (5 vertices) to data/gt.xml",
// "loaded 11 slots from data/gt.xml", or the error naming the file and reason.
struct DrawingsFileResult {
  bool ok = false;
  std::string message;
};

// Builds the document and writes it to `path` (used as given) atomically: a
// symbolic link keeps pointing to the replaced file, which keeps its
// permission bits; when no temporary file can be made beside it the old file
// stays untouched and the message says the save could not be done safely.
DrawingsFileResult saveDrawingsFile(const std::vector<Drawing>& drawings, const std::string& path);

// Reads `path` (used as given; regular files only, nothing blocks) into the
// slots. On failure no slot changes and the message is kDrawingsLoadError's
// sentence followed by the path and the reason.
DrawingsFileResult loadDrawingsFile(std::vector<Drawing>& drawings, const std::string& path);

// Refused as a drawings file: eleven polylines are nowhere near this.
constexpr std::size_t kDrawingsMaxBytes = std::size_t{256} << 20;

// The same as loadDrawings on text in memory, through `xml`; `sourceName` names
// it in messages.
bool loadDrawingsFromString(ofxXmlSettings& xml, std::vector<Drawing>& drawings, const std::string& text,
                            const std::string& sourceName = "drawings text");
