#pragma once
// The drawings file: the eleven slots as "settings" > "shapes" > "shape"
// elements, each with its "shapeNum" and one "point" (with "X" and "Y") per
// vertex. Written by key s, read by key l.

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

// Builds the document and saves it to `fileName` (data-path rule). The previous
// file is replaced only by a complete new one; on failure one error line names
// the file and the result is false. The file holds the slots only: which slot
// is open is not saved, and loading leaves it as it is.
bool saveDrawings(const std::vector<Drawing>& drawings, const std::string& fileName);

// Reads the document `xml` holds into the slots: the i-th "shape" replaces the
// vertices of slot i and closes it ("shapeNum" is not consulted); coordinates
// read as whole numbers (12.9 -> 12, not a number -> 0). Shapes beyond the last
// slot are ignored with one warning naming `sourceName` and their count. A
// document without "settings" or "shapes" is read at the level reached.
// `xml` is left at the top.
void readDrawingsDocument(ofxXmlSettings& xml, std::vector<Drawing>& drawings, const std::string& sourceName);

// Loads `fileName` (data-path rule) and reads it into the slots. A missing or
// malformed file logs kDrawingsLoadError at error level, changes no slot and
// gives false.
bool loadDrawings(std::vector<Drawing>& drawings, const std::string& fileName);

// The same as loadDrawings on text in memory, through `xml`; `sourceName` names
// it in messages.
bool loadDrawingsFromString(ofxXmlSettings& xml, std::vector<Drawing>& drawings, const std::string& text,
                            const std::string& sourceName = "drawings text");
