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

// What is at a path that is not a regular file.
enum class ofFileKind { regular, folder, fifo, device, socket, other };

// An input file opened for reading, the one way the program opens a file it
// reads (configuration, detection list, images, settings, drawings). Only a
// regular file: symbolic links are followed; what is at the path is checked
// before opening, so a device is never opened, and again on the opened file,
// so a file swapped in between is still caught. The open itself does not
// block (a FIFO without a writer would wait for one); reads afterwards block
// as usual. The descriptor is closed when the object goes.
class ofInputFile {
 public:
  explicit ofInputFile(const std::string& path);
  ~ofInputFile();
  ofInputFile(const ofInputFile&) = delete;
  ofInputFile& operator=(const ofInputFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  // Hands the descriptor over (to a stdio stream, say): it is no longer closed here.
  int release();

  // none when open; otherwise missing, notRegular or unreadable.
  ofFileError error() const { return error_; }
  // The errno of the call that failed; 0 when open or notRegular.
  int systemError() const { return systemError_; }
  // What is at the path when error() is notRegular.
  ofFileKind kind() const { return kind_; }
  // Why it is not open, to follow "<path>: ": the system's reason ("No such
  // file or directory") or e.g. "it is a named pipe (FIFO), not a regular file".
  std::string reason() const;

  // Of the opened file.
  std::uint64_t size() const { return size_; }
  std::int64_t modifiedNanoseconds() const { return modifiedNanoseconds_; }

 private:
  int fd_ = -1;
  ofFileError error_ = ofFileError::none;
  int systemError_ = 0;
  ofFileKind kind_ = ofFileKind::regular;
  std::uint64_t size_ = 0;
  std::int64_t modifiedNanoseconds_ = 0;
};

// "it is a folder", "it is a named pipe (FIFO)", "it is a device", "it is a
// socket", "it is not a regular file".
std::string ofFileKindText(ofFileKind kind);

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

// The first `maxBytes` bytes of the regular file `path` (the whole file when it
// is shorter), with the same checks and messages as ofReadRegularFile: for a
// look at the start of a file of any size.
ofFileContents ofReadFileStart(const std::string& path, std::size_t maxBytes);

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
  std::uint64_t bytesRead = 0;      // bytes of the file read (all of them with onBytes)
  std::int64_t modifiedNanoseconds = 0;  // the file's modification time when opened
  bool ok() const { return error == ofFileError::none; }
};

constexpr std::size_t kDefaultMaxLineBytes = std::size_t{16} << 20;

// Gives every line of the regular file `path` to `onLine`, in text mode, cut
// exactly as ofSplitString(ofToTextMode(<the file's bytes>), "\n") cuts it: the
// piece after the final LF is given too (marked last), and a zero byte is part
// of its line's text (the lines after it are read). A line longer than
// `maxLineBytes` (its CR LF not counted) is given with tooLong set and an empty
// text, so later lines keep their numbers. `onBytes`, when given, sees every
// byte of the file as read, in order (to hash the file in the same pass).
ofLineReadReport ofReadLines(const std::string& path, const std::function<void(const ofTextLine&)>& onLine,
                             std::size_t maxLineBytes = kDefaultMaxLineBytes,
                             const std::function<void(std::string_view)>& onBytes = nullptr);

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

struct ofRegularFileOpening;
ofRegularFileOpening ofOpenRegularFile(const std::string& path);

// A regular file opened for reading through ofInputFile, held for readers that
// take the file piece by piece. Closes its descriptor when it goes; movable,
// not copyable.
class ofRegularFileReader {
 public:
  ofRegularFileReader() = default;
  ~ofRegularFileReader();
  ofRegularFileReader(ofRegularFileReader&& other) noexcept;
  ofRegularFileReader& operator=(ofRegularFileReader&& other) noexcept;
  ofRegularFileReader(const ofRegularFileReader&) = delete;
  ofRegularFileReader& operator=(const ofRegularFileReader&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // Size and modification time as they were when the file was opened.
  const ofFileIdentity& identity() const { return identity_; }
  // Reads up to `size` bytes at `offset` (the descriptor's own position is not
  // used, so reads never disturb each other); the count read, 0 at the end, or
  // -1 with the reason in `error` when given.
  std::int64_t readAt(std::uint64_t offset, void* buffer, std::size_t size, std::string* error = nullptr) const;

 private:
  friend ofRegularFileOpening ofOpenRegularFile(const std::string& path);
  int fd_ = -1;
  ofFileIdentity identity_;
};

struct ofRegularFileOpening {
  ofRegularFileReader file;
  ofFileError error = ofFileError::none;
  std::string message;  // as for ofReadRegularFile; "" when error is none
  bool ok() const { return error == ofFileError::none; }
};
ofRegularFileOpening ofOpenRegularFile(const std::string& path);
