#pragma once
// Files the program reads as input and files the user owns.
//
// Implemented:
//  - reading only regular files: symbolic links are followed, the file is
//    opened without blocking (a FIFO with no writer, a device) and checked
//    after opening, so a FIFO, device, directory or socket is refused with a
//    reason instead of freezing the program;
//  - a size limit for whole-file reads, and a line reader for large files
//    whose memory stays bounded by the longest line it keeps;
//  - a text check: a zero byte or a UTF-16 / UTF-32 byte-order mark at the
//    start means the file is not text;
//  - atomic saving: temp file beside the file, fsync, rename; through a
//    symbolic link the link's target is replaced and the link stays; the
//    permission bits of the replaced file are kept.
// Limits:
//  - the owner and group of a replaced file are not kept (only root could);
//  - text mode is the program's own: a CR right before an LF is dropped;
//    nothing else is converted. Zero bytes are kept: a reader that cannot use
//    them refuses the file (ofNotTextReason) or the line that holds one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class ofFileError {
  none,
  missing,     // no such file (or a folder on the way is missing)
  notRegular,  // a directory, FIFO, device or socket
  tooLarge,    // over the size limit of the read
  unreadable,  // open or read failed (permissions, I/O error)
};

// A whole file read as bytes. `message` names the path and the reason, e.g.
// "cannot read data/CONFIG.txt: Permission denied", "cannot read data/d.txt:
// it is a named pipe (FIFO), not a regular file".
struct ofFileContents {
  std::string bytes;
  ofFileError error = ofFileError::none;
  std::string message;  // "" when error is none
  bool ok() const { return error == ofFileError::none; }
};

// Reads `path` (used as given) when it is a regular file of at most
// `maxBytes` bytes.
ofFileContents ofReadRegularFile(const std::string& path, std::size_t maxBytes);

// "" when `bytes` may be read as text; otherwise the reason it may not, to
// follow "<path> is not a text file: ", e.g. "it starts with a UTF-16
// byte-order mark" or "it holds a zero byte at byte 12".
std::string ofNotTextReason(std::string_view bytes);

// The program's text mode on bytes read whole: every CR right before an LF is
// dropped; zero bytes are kept.
std::string ofToTextMode(std::string bytes);

// One line of a file read by ofReadLines. `text` is only valid during the call.
struct ofTextLine {
  std::string_view text;    // without its LF (and the CR before it); "" when tooLong
  std::int64_t number = 0;  // 1-based
  bool tooLong = false;     // over the limit: skipped, its text was never held
  bool last = false;        // the piece after the final LF (often "") or before the end
};

struct ofLineReadReport {
  ofFileError error = ofFileError::none;
  std::string message;              // as for ofReadRegularFile; "" when error is none
  std::int64_t lines = 0;           // pieces given, the final piece included
  std::int64_t longLinesSkipped = 0;
  std::int64_t firstLongLine = 0;   // number of the first line skipped; 0 when none
  bool ok() const { return error == ofFileError::none; }
};

constexpr std::size_t kDefaultMaxLineBytes = std::size_t{16} << 20;

// Gives every line of the regular file `path` to `onLine`, in text mode, cut
// exactly as ofSplitString(ofReadTextFile(path), "\n") cuts it: the piece after
// the final LF is given too (marked last), and a zero byte is part of its line's
// text (the lines after it are read). A line longer than `maxLineBytes` (its
// CR LF not counted) is given with tooLong set and an empty text, so later
// lines keep their numbers.
ofLineReadReport ofReadLines(const std::string& path, const std::function<void(const ofTextLine&)>& onLine,
                             std::size_t maxLineBytes = kDefaultMaxLineBytes);

// Writes `text` to `path` so that the file is either the old one or the whole
// new one: temp file "<file>.tmp" beside the file, fsync, rename over it. When
// `path` is a symbolic link the file it points to is replaced (the link stays).
// A replaced file keeps its permission bits; a new one gets 0666 less the
// umask. Returns "" on success, otherwise the reason naming the file, e.g.
// "cannot save data/gt.xml: cannot create data/gt.xml.tmp: Permission denied";
// on failure the old file is untouched and no temp file is left.
std::string ofSaveFileAtomically(const std::string& path, std::string_view text);

// The file a save of `path` replaces: `path` itself, or the end of its chain of
// symbolic links (which may not exist yet).
std::string ofSaveTarget(const std::string& path);

// What tells one version of a file from another without reading it: its size
// and modification time (symbolic links followed). `exists` false when there
// is nothing at the path or it cannot be examined.
struct ofFileIdentity {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const ofFileIdentity& other) const {
    return exists == other.exists && size == other.size && modifiedNanoseconds == other.modifiedNanoseconds;
  }
};
ofFileIdentity ofGetFileIdentity(const std::string& path);
