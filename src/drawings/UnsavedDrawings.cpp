/*
 * Compares the slots with their last saved or loaded state at quit, writes them to a side file if
 * they differ, and at the next start decides from two file times whether to mention that file. The
 * two halves share nothing in memory: they meet only through the path built by unsavedDrawingsPath
 * and the modification time of what was written there.
 */
#include "drawings/UnsavedDrawings.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "drawings/DrawingsFile.h"
#include "ofFile.h"

namespace {

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Coordinates are compared exactly, in order, so moving a vertex and swapping two different ones
// both count as a change.
bool sameVertices(const Drawing& a, const Drawing& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  }
  return true;
}

}  // namespace

bool drawingsChanged(const std::vector<Drawing>& slots, const std::vector<Drawing>& lastSavedOrLoaded) {
  const std::size_t count = std::max(slots.size(), lastSavedOrLoaded.size());
  // Stands in for a slot one list lacks, so lists of different length are equal as long as the
  // extra slots are empty.
  const Drawing none;
  for (std::size_t i = 0; i < count; ++i) {
    const Drawing& now = i < slots.size() ? slots[i] : none;
    const Drawing& then = i < lastSavedOrLoaded.size() ? lastSavedOrLoaded[i] : none;
    if (!sameVertices(now, then)) return true;
  }
  return false;
}

std::string unsavedDrawingsPath(const std::string& drawingsPath) { return drawingsPath + ".unsaved"; }

FileStamp stampOf(const std::string& path) {
  namespace fs = std::filesystem;
  FileStamp stamp;
  std::error_code error;
  // The error_code overloads report failure without throwing; a missing file simply yields the
  // default stamp.
  if (!fs::is_regular_file(path, error)) return stamp;
  const fs::file_time_type modified = fs::last_write_time(path, error);
  // The file can vanish between the two calls, so exists is set only once its time is known.
  if (error) return stamp;
  stamp.exists = true;
  stamp.modifiedNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
  return stamp;
}

UnsavedNotice unsavedDrawingsNotice(const std::string& drawingsPath, const FileStamp& drawings,
                                    const FileStamp& unsaved) {
  UnsavedNotice notice;
  if (!unsaved.exists) return notice;
  // Only a strictly newer side file is worth a notice: with the drawings file at 200, one at 201
  // is announced and one at 200 is not.
  if (drawings.exists && unsaved.modifiedNs <= drawings.modifiedNs) return notice;
  const std::string unsavedPath = unsavedDrawingsPath(drawingsPath);
  const std::string name = fileNameOf(drawingsPath);
  notice.consoleLine = "unsaved drawings from the last session are in " + unsavedPath + ": to load them, rename it to " +
                       name + (drawings.exists ? " (this replaces the saved " + drawingsPath + ")" : std::string()) +
                       " and press l";
  notice.screenText = "Unsaved drawings in " + fileNameOf(unsavedPath) + ": rename it to " + name + ", press l";
  return notice;
}

UnsavedNotice checkUnsavedDrawings(const std::string& drawingsPath) {
  return unsavedDrawingsNotice(drawingsPath, stampOf(drawingsPath), stampOf(unsavedDrawingsPath(drawingsPath)));
}

std::string saveDrawingsOnQuit(const std::vector<Drawing>& slots, const std::vector<Drawing>& lastSavedOrLoaded,
                               const std::string& drawingsPath) {
  if (!drawingsChanged(slots, lastSavedOrLoaded)) return std::string();
  const std::string path = unsavedDrawingsPath(drawingsPath);
  // Uses the same document text as a normal save, which is why a plain rename is enough to make
  // the file loadable.
  const std::string error = ofSaveFileAtomically(path, drawingsDocumentText(slots));
  if (!error.empty()) return "drawings changed since the last save are lost: " + error;
  return "drawings changed since the last save: kept in " + path + " (" + drawingsPath + " is unchanged)";
}
