/*
 * Opens regular files for reading and replaces files in one step on saving. The reading functions
 * get their descriptor from ofInputFile, which refuses folders, pipes, devices and sockets; they
 * then take the file whole, its start, its lines, or pieces at an offset through a reader that
 * takes the descriptor over. Saving first follows symbolic links to the real target, then writes a
 * temp file beside it, flushes it and renames it over the target. Failures come back as a value
 * and a one-line message naming the path, so callers must check the result before using the bytes.
 */
#include "ofFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The size of one read in ofReadLines, and the most ofReadRegularFile grows its buffer by at a
// time.
constexpr std::size_t kChunkBytes = 1 << 16;
constexpr int kMaxLinkHops = 40;  // as the kernel's own limit

std::string systemReason(int error) { return std::strerror(error); }

ofFileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return ofFileKind::regular;
  if (S_ISDIR(mode)) return ofFileKind::folder;
  if (S_ISFIFO(mode)) return ofFileKind::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return ofFileKind::device;
  if (S_ISSOCK(mode)) return ofFileKind::socket;
  return ofFileKind::other;
}

// An open descriptor, closed on every path out.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Two copies would close the same descriptor number twice, the second time perhaps after it was
  // given to another file.
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor to the caller, who must close it; the destructor then sees -1 and does
  // nothing.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// read() that retries when interrupted; -1 with errno set on failure.
ssize_t readSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// write() may take only part of the text, so the loop goes on from `done` until all of it is out.
// On false, errno still holds the reason for the caller.
bool writeAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// The folder part of a path without its slash: "out/map.png" gives "out", "/map.png" gives "/",
// and "map.png" gives "." for the current folder.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What a read that failed gives: no bytes, and the reason naming the file.
ofFileContents readFailure(const std::string& path, int error) {
  ofFileContents out;
  out.error = ofFileError::unreadable;
  out.message = "cannot read " + path + ": " + systemReason(error);
  return out;
}

}  // namespace

std::string ofFileKindText(ofFileKind kind) {
  switch (kind) {
    case ofFileKind::folder: return "it is a folder";
    case ofFileKind::fifo: return "it is a named pipe (FIFO)";
    case ofFileKind::device: return "it is a device";
    case ofFileKind::socket: return "it is a socket";
    case ofFileKind::regular:
    case ofFileKind::other: break;
  }
  return "it is not a regular file";
}

// Checks the path before opening it, so that a pipe or device is normally not even opened, and
// checks the descriptor again afterwards, because the path may name something else by then. fd_ is
// set only when every step has passed.
ofInputFile::ofInputFile(const std::string& path) {
  auto fail = [this](ofFileError error, int systemError) {
    error_ = error;
    systemError_ = systemError;
  };
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    const int e = errno;
    // ENOTDIR means a parent in the path is not a folder, as with "a/b" where "a" is a file, so
    // the file counts as missing too.
    fail(e == ENOENT || e == ENOTDIR ? ofFileError::missing : ofFileError::unreadable, e);
    return;
  }
  kind_ = kindOf(st.st_mode);
  if (kind_ != ofFileKind::regular) {
    fail(ofFileError::notRegular, 0);
    return;
  }
  // Without O_NONBLOCK, opening a pipe that took the file's place since stat would wait until a
  // writer appears.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    fail(e == ENOENT ? ofFileError::missing : ofFileError::unreadable, e);
    return;
  }
  // Closes the descriptor on the early returns below; release() at the end passes it to fd_.
  FileHandle handle(fd);
  if (::fstat(fd, &st) != 0) {
    fail(ofFileError::unreadable, errno);
    return;
  }
  kind_ = kindOf(st.st_mode);
  if (kind_ != ofFileKind::regular) {
    fail(ofFileError::notRegular, 0);
    return;
  }
  // A regular file never blocks; the reads go back to the ordinary mode.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Size and time come from fstat, so they describe the file that was opened, even if the path is
  // replaced later.
  size_ = static_cast<std::uint64_t>(st.st_size);
  modifiedNanoseconds_ =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  fd_ = handle.release();
}

ofInputFile::~ofInputFile() {
  if (fd_ >= 0) ::close(fd_);
}

int ofInputFile::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

std::string ofInputFile::reason() const {
  if (error_ == ofFileError::notRegular) return ofFileKindText(kind_) + ", not a regular file";
  return systemError_ != 0 ? systemReason(systemError_) : std::string();
}

// The size seen at opening is only a first guess: the loop reads until read() reports the end, so
// a file that grows or shrinks meanwhile still gives the bytes really found. Beyond maxBytes the
// result is an error without bytes, not a cut-off text.
ofFileContents ofReadRegularFile(const std::string& path, std::size_t maxBytes) {
  ofFileContents out;
  const ofInputFile fd(path);
  if (!fd.isOpen()) {
    out.error = fd.error();
    out.message = "cannot read " + path + ": " + fd.reason();
    return out;
  }
  // Drops what was read so far, so that a refused file never passes for a short one.
  auto tooLarge = [&]() {
    out.bytes = std::string();
    out.error = ofFileError::tooLarge;
    out.message = "cannot read " + path + ": it is larger than the limit of " + std::to_string(maxBytes) + " bytes";
    return out;
  };
  if (fd.size() > maxBytes) return tooLarge();
  out.bytes.resize(static_cast<std::size_t>(fd.size()));
  std::size_t have = 0;
  // One byte past the limit is asked for, so a file that grew since fstat is
  // still caught.
  const std::size_t cap = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
  for (;;) {
    // The buffer is full, but the end is not yet seen. With a limit of 100 and a file of 10 bytes,
    // it grows by min(65536, 101 - 10) = 91, and the next read returns 0. With a limit of 10 and a
    // file grown to 12, one more byte is read, have becomes 11 and the file is refused.
    if (have == out.bytes.size()) {
      if (have > maxBytes) return tooLarge();
      out.bytes.resize(have + std::min(kChunkBytes, cap - have));
      if (have == out.bytes.size()) break;  // maxBytes == SIZE_MAX and full: nothing more fits
    }
    const ssize_t got = readSome(fd.descriptor(), &out.bytes[have], out.bytes.size() - have);
    if (got < 0) return readFailure(path, errno);
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  if (have > maxBytes) return tooLarge();
  // Cuts off the part of the buffer that no read filled.
  out.bytes.resize(have);
  return out;
}

// Reads at most maxBytes and treats a longer file as normal, not as an error. The size at opening
// is an upper bound as well: bytes added later are not read, and a file that shrank gives what is
// left.
ofFileContents ofReadFileStart(const std::string& path, std::size_t maxBytes) {
  ofFileContents out;
  const ofInputFile fd(path);
  if (!fd.isOpen()) {
    out.error = fd.error();
    out.message = "cannot read " + path + ": " + fd.reason();
    return out;
  }
  out.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, fd.size())));
  std::size_t have = 0;
  while (have < out.bytes.size()) {
    const ssize_t got = readSome(fd.descriptor(), &out.bytes[have], out.bytes.size() - have);
    if (got < 0) return readFailure(path, errno);
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  out.bytes.resize(have);
  return out;
}

// An empty result means no sign of binary or wide text was found; it does not prove valid UTF-8.
// Input shorter than a mark cannot match it, since substr stops at the end.
std::string ofNotTextReason(std::string_view bytes) {
  auto startsWith = [bytes](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  // UTF-32 first: its little-endian mark begins with the UTF-16 one.
  if (startsWith(std::string_view("\xFF\xFE\0\0", 4)) || startsWith(std::string_view("\0\0\xFE\xFF", 4)))
    return "it starts with a UTF-32 byte-order mark";
  if (startsWith("\xFF\xFE") || startsWith("\xFE\xFF")) return "it starts with a UTF-16 byte-order mark";
  // The position counts from 0, so a zero byte after "ab" is reported at byte 2.
  const std::size_t zero = bytes.find('\0');
  if (zero != std::string_view::npos) return "it holds a zero byte at byte " + std::to_string(zero);
  return std::string();
}

// Turns CR LF into LF in place; `out` never passes `i`, so no unread byte is overwritten. A CR
// without an LF after it stays: "a\r\r\nb" becomes "a\r\nb".
std::string ofToTextMode(std::string bytes) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    bytes[out++] = bytes[i];
  }
  bytes.resize(out);
  return bytes;
}

// Splits at each LF and calls onLine in file order, with lines numbered from 1. The piece after
// the final LF is a line too: "a\nb\n" gives "a", "b" and an empty last line, and an empty file
// gives one empty line. A read error ends the work without that last call, though lines already
// passed on stay delivered.
ofLineReadReport ofReadLines(const std::string& path, const std::function<void(const ofTextLine&)>& onLine,
                             std::size_t maxLineBytes, const std::function<void(std::string_view)>& onBytes) {
  ofLineReadReport report;
  const ofInputFile fd(path);
  if (!fd.isOpen()) {
    report.error = fd.error();
    report.message = "cannot read " + path + ": " + fd.reason();
    return report;
  }
  report.modifiedNanoseconds = fd.modifiedNanoseconds();

  std::vector<char> buffer(kChunkBytes);
  // The line that runs over the end of the piece read; it holds at most
  // maxLineBytes + 1 bytes (the extra one a possible CR before the LF).
  std::string pending;
  bool pendingTooLong = false;

  auto emit = [&](std::string_view text, bool tooLong, bool last) {
    ofTextLine line;
    line.number = ++report.lines;
    line.last = last;
    // The CR belongs to the line end only when an LF followed, so the last piece keeps its CR.
    if (!tooLong && !last && !text.empty() && text.back() == '\r') text.remove_suffix(1);
    line.tooLong = tooLong || text.size() > maxLineBytes;
    if (line.tooLong) {
      ++report.longLinesSkipped;
      if (report.firstLongLine == 0) report.firstLongLine = line.number;
    } else {
      // The view points into `buffer` or `pending`, which are reused; onLine must copy the text if
      // it needs it after returning.
      line.text = text;
    }
    onLine(line);
  };
  auto keep = [&](const char* from, const char* to) {
    if (pendingTooLong) return;
    // With a limit of 5, "abcde\r" (6 bytes) is still kept, as emit may strip the CR; a sixth byte
    // that is no CR is caught by emit's own check. Past that the text is dropped, so an endless
    // line takes no more memory.
    if (pending.size() + static_cast<std::size_t>(to - from) > maxLineBytes + 1) {
      pendingTooLong = true;
      pending = std::string();
      return;
    }
    pending.append(from, to);
  };

  for (;;) {
    const ssize_t got = readSome(fd.descriptor(), buffer.data(), buffer.size());
    if (got < 0) {
      const int e = errno;
      report.error = ofFileError::unreadable;
      report.message = "cannot read " + path + ": " + systemReason(e);
      return report;
    }
    if (got == 0) break;
    report.bytesRead += static_cast<std::uint64_t>(got);
    // onBytes gets the raw bytes, CRs and overlong lines included, before onLine sees the lines
    // that end in them.
    if (onBytes) onBytes(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    const char* p = buffer.data();
    const char* end = p + got;
    while (p < end) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (lf == nullptr) {
        keep(p, end);
        break;
      }
      // A line lying wholly inside this piece is passed on without a copy; only a line begun in an
      // earlier piece goes through `pending`.
      if (pending.empty() && !pendingTooLong) {
        emit(std::string_view(p, static_cast<std::size_t>(lf - p)), false, false);
      } else {
        keep(p, lf);
        emit(pending, pendingTooLong, false);
        pending.clear();
        pendingTooLong = false;
      }
      p = lf + 1;
    }
  }
  // The piece after the final LF, as the split gives it.
  emit(pending, pendingTooLong, true);
  return report;
}

// Follows symbolic links so that a save replaces the file they lead to and leaves the links in
// place. A name that does not exist ends the walk and is returned as the place for a new file.
std::string ofSaveTarget(const std::string& path) {
  std::string target = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    // One byte more than the link's stated length lets the check below notice a link that grew in
    // between: a completely filled buffer may be cut short. A stated length of 0 falls back to
    // PATH_MAX.
    std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return target;
    const std::string to(link.data(), static_cast<std::size_t>(n));
    // A relative link is relative to the folder holding the link.
    target = (!to.empty() && to[0] == '/') ? to : folderOf(target) + "/" + to;
  }
  // After 40 hops this may still be a link; ofSaveFileAtomically refuses it.
  return target;
}

std::string ofSaveFileAtomically(const std::string& path, std::string_view text) {
  // The temp file lies in the target's own folder, because rename() cannot move a file to another
  // filesystem.
  const std::string target = ofSaveTarget(path);
  const std::string temp = target + ".tmp";
  const std::string prefix = "cannot save " + path + ": ";

  // The file being replaced gives its permission bits; a folder or a special
  // file in its place is refused before anything is written.
  mode_t keepMode = 0;
  bool replacing = false;
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return prefix + "too many levels of symbolic links";
    if (!S_ISREG(st.st_mode)) return prefix + ofFileKindText(kindOf(st.st_mode)) + " in the way of the file";
    keepMode = st.st_mode & 07777;
    replacing = true;
  }

  // O_NOFOLLOW: a link planted at the temp name must not redirect the write.
  FileHandle fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    const int e = errno;
    return prefix + "cannot create " + temp + ": " + systemReason(e);
  }
  auto fail = [&](const std::string& what) {
    // Taken first, since close() and unlink() may overwrite errno.
    const int e = errno;
    const std::string reason = prefix + what + " " + temp + ": " + systemReason(e);
    ::close(fd.release());
    ::unlink(temp.c_str());
    return reason;
  };
  if (!writeAll(fd.get(), text)) return fail("cannot write");
  // The mode given to open() is narrowed by the umask and ignored for a leftover temp file, so the
  // old bits are set explicitly, before the rename makes the file visible under its name.
  if (replacing && ::fchmod(fd.get(), keepMode) != 0) return fail("cannot set the permissions of");
  // The data must reach the disk before the rename; otherwise a crash could leave the new name on
  // an incomplete file with the old one gone.
  if (::fsync(fd.get()) != 0) return fail("cannot flush");
  // release() comes first so that the destructor does not close the number again, even when
  // close() fails.
  if (::close(fd.release()) != 0) {
    const int e = errno;
    const std::string reason = prefix + "cannot close " + temp + ": " + systemReason(e);
    ::unlink(temp.c_str());
    return reason;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int e = errno;
    const std::string reason = prefix + "cannot replace " + target + ": " + systemReason(e);
    ::unlink(temp.c_str());
    return reason;
  }
  // The rename itself lasts only once the folder is on disk; a failure here
  // loses nothing already written, so it is not reported.
  const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return std::string();
}

// Follows links and accepts folders and special files too. When stat fails for whatever reason,
// the identity is returned with its initial values.
ofFileIdentity ofGetFileIdentity(const std::string& path) {
  ofFileIdentity identity;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return identity;
  identity.exists = true;
  identity.size = static_cast<std::uint64_t>(info.st_size);
  identity.modifiedNanoseconds =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return identity;
}

ofRegularFileReader::~ofRegularFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

ofRegularFileReader::ofRegularFileReader(ofRegularFileReader&& other) noexcept
    : fd_(other.fd_), identity_(other.identity_) {
  // The moved-from reader must forget the descriptor, or its destructor would close the file under
  // the new owner.
  other.fd_ = -1;
}

ofRegularFileReader& ofRegularFileReader::operator=(ofRegularFileReader&& other) noexcept {
  // Without this check, assigning a reader to itself would close its own descriptor.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    identity_ = other.identity_;
    other.fd_ = -1;
  }
  return *this;
}

// pread() leaves the descriptor's file position alone, so calls do not depend on their order. The
// result may be less than `size`, and 0 means the end of the file; a caller needing all the bytes
// must call again with a later offset. `error` may be null and is written only on failure.
std::int64_t ofRegularFileReader::readAt(std::uint64_t offset, void* buffer, std::size_t size,
                                         std::string* error) const {
  if (fd_ < 0) {
    if (error != nullptr) *error = "file not open";
    return -1;
  }
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (error != nullptr) *error = systemReason(errno);
    return -1;
  }
}

ofRegularFileOpening ofOpenRegularFile(const std::string& path) {
  ofRegularFileOpening out;
  ofInputFile input(path);
  if (!input.isOpen()) {
    out.error = input.error();
    out.message = "cannot read " + path + ": " + input.reason();
    return out;
  }
  out.file.identity_.exists = true;
  out.file.identity_.size = input.size();
  out.file.identity_.modifiedNanoseconds = input.modifiedNanoseconds();
  // From here the returned reader owns the descriptor, and `input` closes nothing when it goes out
  // of scope.
  out.file.fd_ = input.release();
  return out;
}
