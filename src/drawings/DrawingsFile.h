#pragma once
// The drawings file: the eleven slots as "settings" > "shapes" > "shape"
// elements, each with its "shapeNum" and one "point" (with "X" and "Y") per
// vertex. Written by key s, read by key l. Parsing takes text (or a parsed
// document); the file functions are thin wrappers.

#include <cstddef>
#include <string>
#include <vector>

#include "drawings/Drawing.h"
#include "ofxXmlSettings.h"

// The message of a file that is missing or is not well-formed XML.
extern const char* const kDrawingsLoadError;  // "Setting file did not load correctly.\n"

// The document of the slots: one "shape" per slot (an empty slot keeps only
// its "shapeNum"); coordinates written with nine decimals, the closed flag
// and z not written.
std::string drawingsDocumentText(const std::vector<Drawing>& drawings);

// The slots after reading a document into them: the i-th "shape" replaces
// the vertices of slot i and closes it ("shapeNum" is not consulted);
// coordinates read as whole numbers (12.9 -> 12, not a number -> 0); slots
// beyond the shapes keep what they held.
struct DrawingsRead {
  std::vector<Drawing> slots;
  int shapesRead = 0;
  // Shapes beyond the last slot, ignored: one line naming the source and
  // their count; "" when none.
  std::string warning;
};
// Reads the document `xml` holds into `slots`. A document without
// "settings" or "shapes" is read at the level reached. `xml` is left at the top.
DrawingsRead readDrawingsDocument(ofxXmlSettings& xml, std::vector<Drawing> slots, const std::string& sourceName);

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
// The file holds the slots only: which slot is open is not saved.
DrawingsFileResult saveDrawingsFile(const std::vector<Drawing>& drawings, const std::string& path);

// A load: its result, the slots after it (those given, unchanged, on
// failure) and the warning of readDrawingsDocument.
struct DrawingsFileLoad {
  DrawingsFileResult result;
  std::vector<Drawing> slots;
  std::string warning;
};

// Reads `path` (used as given; regular files only, nothing blocks) into
// `slots`. On failure the message is kDrawingsLoadError's sentence followed by
// the path and the reason.
DrawingsFileLoad loadDrawingsFile(std::vector<Drawing> slots, const std::string& path);

// Refused as a drawings file: eleven polylines are nowhere near this.
constexpr std::size_t kDrawingsMaxBytes = std::size_t{256} << 20;

// The same on text in memory; `sourceName` stands for the file in messages.
DrawingsFileLoad loadDrawingsText(const std::string& text, std::vector<Drawing> slots,
                                  const std::string& sourceName = "drawings text");
