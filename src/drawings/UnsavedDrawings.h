#pragma once
// No drawing lost on quit: slots that changed since the last save or load are
// written beside the drawings file as "<file>.unsaved" when the program ends,
// and the next start says how to get them back. The drawings file itself stays
// as the user last saved it.
//
// Getting them back is by renaming: "gt.xml.unsaved" renamed to "gt.xml" and
// key l loads it. No key is spent on it.

#include <cstdint>
#include <string>
#include <vector>

#include "drawings/Drawing.h"

// Whether saving `slots` would write anything else than `lastSavedOrLoaded`
// (the slots as they were right after the last successful save or load, or
// the empty slots of the start). Only what the file keeps counts: the x and y
// of every vertex, not the closed flag, so closing a slot changes nothing and
// opening one that held points (which empties it) does.
bool drawingsChanged(const std::vector<Drawing>& slots, const std::vector<Drawing>& lastSavedOrLoaded);

// "data/gt.xml" -> "data/gt.xml.unsaved".
std::string unsavedDrawingsPath(const std::string& drawingsPath);

// Whether a file is there and when it was last modified.
struct FileStamp {
  bool exists = false;           // a regular file (a folder does not count)
  std::int64_t modifiedNs = 0;   // modification time, nanoseconds of any fixed epoch
};
FileStamp stampOf(const std::string& path);

// What the start tells when the unsaved file is newer than the drawings file
// (or the drawings file is missing). Both empty when there is nothing to tell.
struct UnsavedNotice {
  std::string consoleLine;  // one line naming both files and what to do
  std::string screenText;   // a shorter, plain-ASCII text for the on-screen notice
  bool empty() const { return consoleLine.empty(); }
};
UnsavedNotice unsavedDrawingsNotice(const std::string& drawingsPath, const FileStamp& drawings,
                                    const FileStamp& unsaved);

// The same, reading the two files' stamps.
UnsavedNotice checkUnsavedDrawings(const std::string& drawingsPath);

// At quit: when the slots changed, writes them (the drawings file's format)
// to the unsaved file beside `drawingsPath`, atomically. Returns the console
// line to print: what was written, or why it could not be; "" when nothing
// changed.
std::string saveDrawingsOnQuit(const std::vector<Drawing>& slots, const std::vector<Drawing>& lastSavedOrLoaded,
                               const std::string& drawingsPath);
