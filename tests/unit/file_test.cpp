// Joining a name onto a folder, reading only regular files, the text check,
// the bounded line reader and the atomic save.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ofFile.h"
#include "ofUtils.h"

namespace {

// A fresh folder per test, removed afterwards.
class FileTest : public testing::Test {
 protected:
  // mkdtemp replaces the X's in place, so the pattern is a writable array and not a pointer to a
  // literal. A failed ASSERT here keeps the test body from running, because gtest skips it after a
  // fatal failure in SetUp.
  void SetUp() override {
    char pattern[] = "/tmp/trackreview-file-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // Write permission comes back first: a test that set the folder to 0555 would otherwise leave rm
  // unable to unlink what is inside.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0755);
    const std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // The stream is a temporary, destroyed at the end of its statement, so the bytes are flushed and
  // the file closed before the path is returned.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }
  // Reads with a plain binary stream instead of the functions under test, so it can serve as the
  // expected value. Links are followed, and a file that cannot be opened gives "".
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // stat follows links, so this is the mode of a link's target. The mask drops the file type and
  // keeps the permission, set-id and sticky bits; 0 stands for a failed stat.
  static mode_t modeOf(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  // lstat looks at the link itself, where stat would report on the file behind it.
  static bool isLink(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  // lstat again, so a dangling link counts as existing.
  static bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
  }

  // Has no trailing slash; path() and the table rows put one in before each name.
  std::string dir_;
};

// ---------------------------------------------------------------------------
// Whole-file reads.

struct ReadCase {
  const char* name;
  // Makes the file to read in the folder and returns its path.
  std::function<std::string(const FileTest&, const std::string& dir)> make;
  // The limit is inclusive: with 100, a file of 100 bytes is read and one of 101 is refused as
  // tooLarge.
  std::size_t maxBytes;
  ofFileError error;
  const char* reason;  // expected at the end of the message; "" for none
};
// gtest finds this overload by argument lookup and prints the row's name in failure output instead
// of a dump of its bytes.
void PrintTo(const ReadCase& row, std::ostream* os) { *os << row.name; }

// FileTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ReadRegular : public FileTest, public testing::WithParamInterface<ReadCase> {};

// The rows hold functions, not ready paths, because the table is built before any test has its
// folder. A file without read permission is tested apart from these, since that outcome depends on
// the user running the tests.
const ReadCase kReadCases[] = {
    {"plain_file", [](const FileTest&, const std::string& d) {
       // The CR LF pair shows that a whole read leaves line ends alone: all 8 bytes must come
       // back.
       std::ofstream(d + "/a.txt") << "one\r\ntwo";
       return d + "/a.txt";
     }, 100, ofFileError::none, ""},
    {"exactly_at_the_limit", [](const FileTest&, const std::string& d) {
       std::ofstream(d + "/a.txt") << std::string(100, 'x');
       return d + "/a.txt";
     }, 100, ofFileError::none, ""},
    {"one_byte_over_the_limit", [](const FileTest&, const std::string& d) {
       std::ofstream(d + "/a.txt") << std::string(101, 'x');
       return d + "/a.txt";
     }, 100, ofFileError::tooLarge, "it is larger than the limit of 100 bytes"},
    {"symbolic_link_is_followed", [](const FileTest&, const std::string& d) {
       std::ofstream(d + "/real.txt") << "linked";
       // The relative target is resolved against the folder holding the link, not the working
       // directory.
       EXPECT_EQ(::symlink("real.txt", (d + "/link.txt").c_str()), 0);
       return d + "/link.txt";
     }, 100, ofFileError::none, ""},
    {"missing", [](const FileTest&, const std::string& d) { return d + "/none.txt"; }, 100,
     ofFileError::missing, "No such file or directory"},
    {"path_under_a_file", [](const FileTest&, const std::string& d) {
       // A path that runs through a regular file fails with ENOTDIR, yet is expected as missing,
       // like a name that does not exist; just the reason text differs.
       std::ofstream(d + "/file") << "x";
       return d + "/file/CONFIG.txt";
     }, 100, ofFileError::missing, "Not a directory"},
    {"folder", [](const FileTest&, const std::string& d) {
       EXPECT_EQ(::mkdir((d + "/sub").c_str(), 0755), 0);
       return d + "/sub";
     }, 100, ofFileError::notRegular, "it is a folder, not a regular file"},
    // Opening a FIFO without a writer would block for good without O_NONBLOCK.
    {"fifo_without_writer", [](const FileTest&, const std::string& d) {
       EXPECT_EQ(::mkfifo((d + "/fifo").c_str(), 0644), 0);
       return d + "/fifo";
     }, 100, ofFileError::notRegular, "it is a named pipe (FIFO), not a regular file"},
    {"link_to_a_fifo", [](const FileTest&, const std::string& d) {
       // What counts is the type of the file at the end of the link, so the refusal reads the same
       // as for the FIFO itself.
       EXPECT_EQ(::mkfifo((d + "/fifo").c_str(), 0644), 0);
       EXPECT_EQ(::symlink("fifo", (d + "/dets.txt").c_str()), 0);
       return d + "/dets.txt";
     }, 100, ofFileError::notRegular, "it is a named pipe (FIFO), not a regular file"},
    {"device", [](const FileTest&, const std::string&) { return std::string("/dev/zero"); }, 100,
     ofFileError::notRegular, "it is a device, not a regular file"},
};

TEST_P(ReadRegular, ReadsOnlyRegularFilesWithinTheLimit) {
  const ReadCase& c = GetParam();
  const std::string p = c.make(*this, dir_);
  {
    // The one opener every input goes through (whole reads, the line reader,
    // images, the detection list's identity) says the same.
    const ofInputFile input(p);
    // The size limit belongs to the whole read alone. The opener takes no limit, so the 101-byte
    // file opens here without an error and is refused further down.
    const bool opens = c.error == ofFileError::none || c.error == ofFileError::tooLarge;
    EXPECT_EQ(input.isOpen(), opens);
    EXPECT_EQ(input.error(), opens ? ofFileError::none : c.error);
    if (opens) EXPECT_EQ(input.size(), contents(p).size());
    else EXPECT_EQ(input.reason(), c.reason);
  }
  const ofFileContents got = ofReadRegularFile(p, c.maxBytes);
  EXPECT_EQ(got.error, c.error);
  if (c.error == ofFileError::none) {
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(got.message, "");
    EXPECT_EQ(got.bytes, contents(p));  // bytes as they are: no text mode
  } else {
    // The message is compared whole, so the prefix, the path as given and the reason are all fixed
    // by this line.
    EXPECT_EQ(got.message, "cannot read " + p + ": " + c.reason);
    EXPECT_EQ(got.bytes, "");
  }

  // Opened for reading piece by piece (no size limit there): the same files
  // refused with the same message; the others read at any offset.
  const ofRegularFileOpening opened = ofOpenRegularFile(p);
  // A tooLarge row does not return here: it goes on to be read in pieces, which is the way to
  // reach a file over the whole-read limit.
  if (c.error != ofFileError::none && c.error != ofFileError::tooLarge) {
    EXPECT_EQ(opened.error, c.error);
    EXPECT_EQ(opened.message, got.message);
    EXPECT_FALSE(opened.file.isOpen());
    return;
  }
  ASSERT_TRUE(opened.ok()) << opened.message;
  const std::string whole = contents(p);
  EXPECT_EQ(opened.file.identity().size, whole.size());
  char piece[4] = {};
  // Starts at offset 1 to show that the offset is honoured: "one\r\ntwo" must give "ne\r\n". The
  // count expected is the smaller of the buffer size and the bytes left after the offset.
  const std::int64_t read = opened.file.readAt(1, piece, sizeof piece);
  EXPECT_EQ(read, std::min<std::int64_t>(4, static_cast<std::int64_t>(whole.size()) - 1));
  EXPECT_EQ(std::string(piece, static_cast<std::size_t>(read)), whole.substr(1, 4));
  // An offset equal to the size is the end of the file and gives 0, not an error.
  EXPECT_EQ(opened.file.readAt(whole.size(), piece, sizeof piece), 0) << "0 at the end";
}

// Row names become part of the test names, so they must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ReadRegular, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(FileTest, UnreadableFileGivesTheSystemsReason) {
  // Root reads past the mode bits, so the case means nothing there.
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: mode bits do not stop reading";
  const std::string p = write("secret.txt", "x");
  // Mode 0 stops the file from being opened, but not from being removed in TearDown: unlinking
  // needs permission on the folder, not on the file.
  ASSERT_EQ(::chmod(p.c_str(), 0), 0);
  const ofFileContents got = ofReadRegularFile(p, 100);
  EXPECT_EQ(got.error, ofFileError::unreadable);
  EXPECT_EQ(got.message, "cannot read " + p + ": Permission denied");
}

// ---------------------------------------------------------------------------
// Text check and text mode.

struct TextCase {
  const char* name;
  // A std::string, because several rows hold zero bytes. Those rows pass an explicit length, as
  // construction from a bare literal would stop at the first zero.
  std::string bytes;
  const char* reason;
};
void PrintTo(const TextCase& row, std::ostream* os) { *os << row.name; }

// The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 one FF FE, so the longer mark
// has to be recognised first. Marks also come before the zero-byte check, whose offsets count from
// 0: "ab\0c" is reported at byte 2. Bytes that are not valid UTF-8, as in the latin1 row, still
// pass as text. Literals are split after some hex escapes because a following letter such as f or
// c would be read as another hex digit.
const TextCase kTextCases[] = {
    {"empty", "", ""},
    {"ascii", "frames\r\nmasks\n", ""},
    {"utf8_with_mark", "\xEF\xBB\xBF" "frames\n", ""},
    {"latin1", "Br\xFC" "cke\n", ""},
    {"utf16_little_endian", std::string("\xFF\xFE" "f\0r\0", 6), "it starts with a UTF-16 byte-order mark"},
    {"utf16_big_endian", std::string("\xFE\xFF\0f\0r", 6), "it starts with a UTF-16 byte-order mark"},
    {"utf32_little_endian", std::string("\xFF\xFE\0\0f\0\0\0", 8), "it starts with a UTF-32 byte-order mark"},
    {"utf32_big_endian", std::string("\0\0\xFE\xFF\0\0\0f", 8), "it starts with a UTF-32 byte-order mark"},
    {"zero_byte", std::string("ab\0c", 4), "it holds a zero byte at byte 2"},
    {"utf16_without_mark", std::string("f\0r\0", 4), "it holds a zero byte at byte 1"},
};

class TextCheck : public testing::TestWithParam<TextCase> {};

TEST_P(TextCheck, NamesWhyBytesAreNotText) { EXPECT_EQ(ofNotTextReason(GetParam().bytes), GetParam().reason); }

INSTANTIATE_TEST_SUITE_P(Cases, TextCheck, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Zero bytes stay: a reader that ended at one would lose every line after it.
TEST(TextMode, DropsTheCrBeforeAnLfAndKeepsZeroBytes) {
  // Covers each position of a CR: before an LF (dropped), inside a line (kept), doubled before an
  // LF (one of the two dropped) and at the very end (kept).
  const std::string bytes("a\r\nb\rc\r\r\nd\r", 11);
  EXPECT_EQ(ofToTextMode(bytes), "a\nb\rc\r\nd\r");
  EXPECT_EQ(ofToTextMode(bytes + std::string("\0tail\r\n", 7)), std::string("a\nb\rc\r\nd\r\0tail\n", 15));
  // The zero byte separates the CR from the LF, so they are no pair and the CR stays.
  EXPECT_EQ(ofToTextMode(std::string("\r\0\n", 3)), std::string("\r\0\n", 3));
  EXPECT_EQ(ofToTextMode(""), "");
}

// ---------------------------------------------------------------------------
// Line reader.

struct Lines {
  // One entry for each line delivered, in step with last; a line that was too long has an empty
  // text here.
  std::vector<std::string> texts;
  std::vector<std::int64_t> tooLong;  // numbers of the lines given as too long
  std::vector<bool> last;
  std::string bytes;  // as given to the byte observer
  ofLineReadReport report;
};

// Runs the line reader over a file and records what both callbacks receive. It also checks for
// every caller that line numbers start at 1 and rise by one, skipped lines included.
Lines readAll(const std::string& p, std::size_t maxLineBytes = kDefaultMaxLineBytes) {
  Lines out;
  std::int64_t expectedNumber = 1;
  out.report = ofReadLines(
      p,
      [&](const ofTextLine& line) {
        EXPECT_EQ(line.number, expectedNumber++);
        out.texts.emplace_back(line.text);
        if (line.tooLong) out.tooLong.push_back(line.number);
        out.last.push_back(line.last);
      },
      maxLineBytes, [&](std::string_view bytes) { out.bytes.append(bytes); });
  return out;
}

// Contents whose lines must come out exactly as the split of the whole text
// read in text mode gives them, the final piece included.
struct SplitCase {
  const char* name;
  std::string bytes;
};
void PrintTo(const SplitCase& row, std::ostream* os) { *os << row.name; }

// In the crlf_across_pieces row, 65535 x's put the CR at offset 65535, the last byte of the first
// 64 KiB piece, and the LF at 65536, the first byte of the next. A reader that decides on the CR
// before seeing the next piece would leave it in the text.
const SplitCase kSplitCases[] = {
    {"empty", ""},
    {"no_newline", "120 : 1 car 1 2 3 4, "},
    {"final_newline", "120 : \n121 : \n"},
    {"crlf", "120 : \r\n121 : \r\n"},
    {"lone_cr_kept", "a\rb\nc\r"},
    {"two_crs_one_dropped", "a\r\r\nb"},
    {"empty_lines", "\n\n\r\n"},
    {"zero_byte_kept", std::string("a\nb\0c\nd\n", 8)},
    {"zero_byte_at_a_line_end", std::string("a\0\nb\r\0\r\n", 9)},
    // CR and LF on either side of the 64 KiB piece the reader takes.
    {"crlf_across_pieces", std::string(65535, 'x') + "\r\n" + std::string(70000, 'y') + "\r\nz"},
    {"line_across_three_pieces", "a\n" + std::string(200000, 'q') + "\nb"},
};

class LineSplit : public FileTest, public testing::WithParamInterface<SplitCase> {};

TEST_P(LineSplit, CutsLikeTheTextFileSplit) {
  const std::string p = write("dets.txt", GetParam().bytes);
  const Lines got = readAll(p);
  // The expected lines come from splitting the whole text, so the two ways of reading a file are
  // held to the same cut. "120 : \n121 : \n" therefore gives three lines, the last one empty, and
  // an empty file gives a single empty line.
  const std::vector<std::string> expected = ofSplitString(ofToTextMode(GetParam().bytes), "\n");
  EXPECT_TRUE(got.report.ok());
  EXPECT_EQ(got.report.lines, static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(got.texts, expected);
  // The byte observer sees the whole file, past a zero byte too.
  EXPECT_EQ(got.bytes, GetParam().bytes);
  EXPECT_EQ(got.report.bytesRead, GetParam().bytes.size());
  // An ASSERT, since calling back() on an empty vector is undefined.
  ASSERT_FALSE(got.last.empty());
  EXPECT_TRUE(got.last.back());
  // Together with the check above: the last flag is set on the final line and on no other.
  EXPECT_EQ(std::count(got.last.begin(), got.last.end(), true), 1);
  // Holds just while the default line limit is at least 200000 bytes, the longest line in the
  // table.
  EXPECT_TRUE(got.tooLong.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, LineSplit, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST_F(FileTest, LongLinesAreSkippedAndCountedAndKeepTheirNumbers) {
  const std::string p = write("dets.txt", "0 : \n" + std::string(11, 'a') + "\n" +  // 11 > 10: skipped
                                              std::string(10, 'b') + "\r\n" +       // CR not counted: kept
                                              std::string(300000, 'c') + "\r\n" +   // across pieces: skipped
                                              "4 : \n" + std::string(11, 'd'));     // final piece: skipped
  // With a limit of 10, the third line is 11 bytes up to its LF, but its CR is dropped before
  // measuring, which leaves 10 and keeps it.
  const Lines got = readAll(p, 10);
  // A skipped line is still delivered, with an empty text and its own number, so the lines after
  // it keep the numbers they have in the file.
  EXPECT_EQ(got.texts, (std::vector<std::string>{"0 : ", "", std::string(10, 'b'), "", "4 : ", ""}));
  EXPECT_EQ(got.tooLong, (std::vector<std::int64_t>{2, 4, 6}));
  EXPECT_EQ(got.report.longLinesSkipped, 3);
  EXPECT_EQ(got.report.firstLongLine, 2);
  EXPECT_EQ(got.report.lines, 6);
}

TEST_F(FileTest, LineReaderRefusesWhatTheWholeReadRefuses) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  // Shared by the three reads below and still 0 at the end: a refused path makes no line callback
  // at all, unlike an empty file, which gives one empty line.
  int calls = 0;
  const ofLineReadReport fifo = ofReadLines(path("fifo"), [&](const ofTextLine&) { ++calls; });
  EXPECT_EQ(fifo.error, ofFileError::notRegular);
  EXPECT_EQ(fifo.message, "cannot read " + path("fifo") + ": it is a named pipe (FIFO), not a regular file");
  const ofLineReadReport missing = ofReadLines(path("none"), [&](const ofTextLine&) { ++calls; });
  EXPECT_EQ(missing.error, ofFileError::missing);
  const ofLineReadReport folder = ofReadLines(dir_, [&](const ofTextLine&) { ++calls; });
  EXPECT_EQ(folder.error, ofFileError::notRegular);
  EXPECT_EQ(calls, 0);
}

// ---------------------------------------------------------------------------
// Atomic save.

TEST_F(FileTest, SaveCreatesAndReplacesLeavingNoTemp) {
  const std::string p = path("gt.xml");
  EXPECT_EQ(ofSaveFileAtomically(p, "first"), "");
  EXPECT_EQ(contents(p), "first");
  // An unusual mode, so that the check after the second save shows it was carried over from the
  // old file and not simply given to a new one.
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  EXPECT_EQ(ofSaveFileAtomically(p, "second"), "");
  EXPECT_EQ(contents(p), "second");
  EXPECT_EQ(modeOf(p), 0640u);
  EXPECT_FALSE(exists(p + ".tmp"));
}

TEST_F(FileTest, SaveThroughASymbolicLinkReplacesItsTarget) {
  ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("data").c_str(), 0755), 0);
  const std::string target = write("real/gt.xml", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string link = path("data/gt.xml");
  // Resolved from data/, where the link lies. The chain is gt-link.xml to data/gt.xml to
  // real/gt.xml.
  ASSERT_EQ(::symlink("../real/gt.xml", link.c_str()), 0);
  // A link to the link: the chain is followed to its end.
  const std::string outer = path("gt-link.xml");
  ASSERT_EQ(::symlink("data/gt.xml", outer.c_str()), 0);

  // Each relative target is joined to the folder of its link and the ".." is left in the path, so
  // the comparison is with the unnormalised form.
  EXPECT_EQ(ofSaveTarget(outer), path("data/../real/gt.xml"));
  EXPECT_EQ(ofSaveFileAtomically(outer, "new"), "");
  // A rename onto the link's own path would put a regular file in place of the link and leave the
  // target with its old contents.
  EXPECT_TRUE(isLink(link));
  EXPECT_TRUE(isLink(outer));
  EXPECT_EQ(contents(target), "new");
  EXPECT_EQ(modeOf(target), 0640u);
  // The temp file is looked for beside the target as well as beside the link, as neither folder
  // may keep one.
  EXPECT_FALSE(exists(target + ".tmp"));
  EXPECT_FALSE(exists(link + ".tmp"));
}

TEST_F(FileTest, SaveThroughADanglingLinkCreatesItsTarget) {
  ASSERT_EQ(::symlink("later.xml", path("gt.xml").c_str()), 0);
  // Nothing exists at the link's target yet; the save has to create it there and leave the link
  // standing.
  EXPECT_EQ(ofSaveFileAtomically(path("gt.xml"), "made"), "");
  EXPECT_TRUE(isLink(path("gt.xml")));
  EXPECT_EQ(contents(path("later.xml")), "made");
}

struct FailCase {
  const char* name;
  // Runs after gt.xml has been written with mode 0640, so a row may move that file away before
  // putting something else under its name.
  std::function<void(const std::string& dir)> obstruct;
  const char* saveName;  // under the folder
  // The text {dir} stands for the test's folder, whose name is not known until SetUp has run.
  const char* reason;    // the message after "cannot save <path>: "
};
void PrintTo(const FailCase& row, std::ostream* os) { *os << row.name; }

class FailedSave : public FileTest, public testing::WithParamInterface<FailCase> {};

// Where a row needs the name gt.xml for its obstacle, it first renames the old file to kept.xml,
// so its contents and mode can still be checked afterwards.
const FailCase kFailCases[] = {
    {"folder_in_place_of_the_temp",
     [](const std::string& d) { EXPECT_EQ(::mkdir((d + "/gt.xml.tmp").c_str(), 0755), 0); }, "gt.xml",
     "cannot create {dir}/gt.xml.tmp: Is a directory"},
    {"folder_in_place_of_the_file",
     [](const std::string& d) {
       EXPECT_EQ(::rename((d + "/gt.xml").c_str(), (d + "/kept.xml").c_str()), 0);
       EXPECT_EQ(::mkdir((d + "/gt.xml").c_str(), 0755), 0);
     },
     "gt.xml", "it is a folder in the way of the file"},
    {"fifo_in_place_of_the_file",
     [](const std::string& d) {
       EXPECT_EQ(::rename((d + "/gt.xml").c_str(), (d + "/kept.xml").c_str()), 0);
       EXPECT_EQ(::mkfifo((d + "/gt.xml").c_str(), 0644), 0);
     },
     "gt.xml", "it is a named pipe (FIFO) in the way of the file"},
    {"folder_path_through_a_file", [](const std::string&) {}, "gt.xml/inner.xml",
     "cannot create {dir}/gt.xml/inner.xml.tmp: Not a directory"},
};

TEST_P(FailedSave, NamesTheFileAndLeavesTheOldOne) {
  const FailCase& c = GetParam();
  write("gt.xml", "old drawings");
  ASSERT_EQ(::chmod(path("gt.xml").c_str(), 0640), 0);
  c.obstruct(dir_);
  const std::string saved0 = path(c.saveName);
  // Must be taken before the save. In the first row the temp name is already a folder, which the
  // failed save has to leave in place; in the others nothing has that name, and nothing may have
  // it afterwards.
  const bool tempBefore = exists(saved0 + ".tmp");
  const std::string saved = path(c.saveName);
  std::string reason = c.reason;
  const std::size_t at = reason.find("{dir}");
  // 5 is the length of "{dir}". Rows without the placeholder keep their reason as written.
  if (at != std::string::npos) reason.replace(at, 5, dir_);

  EXPECT_EQ(ofSaveFileAtomically(saved, "new drawings"), "cannot save " + saved + ": " + reason);
  // Finds the old file under whichever name the row left it.
  const std::string old = exists(path("kept.xml")) ? path("kept.xml") : path("gt.xml");
  EXPECT_EQ(contents(old), "old drawings");
  EXPECT_EQ(modeOf(old), 0640u);
  EXPECT_EQ(exists(saved + ".tmp"), tempBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedSave, testing::ValuesIn(kFailCases),
                         [](const testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

TEST_F(FileTest, SaveInAFolderWithoutWritePermissionFails) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: mode bits do not stop writing";
  const std::string p = write("gt.xml", "old");
  // The file itself stays writable; what fails is creating the temp file beside it. The error thus
  // comes before the old contents are touched.
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  EXPECT_EQ(ofSaveFileAtomically(p, "new"), "cannot save " + p + ": cannot create " + p + ".tmp: Permission denied");
  EXPECT_EQ(contents(p), "old");
}

// Every file the program names inside the data folder goes through this join.
TEST(PathInFolder, JoinsRelativeNamesAndKeepsAbsoluteOnes) {
  struct Row {
    const char* folder;
    const char* name;
    const char* path;
  } rows[] = {
      {"data/", "CONFIG.txt", "data/CONFIG.txt"},  {"data", "CONFIG.txt", "data/CONFIG.txt"},
      {"bin/data/", "frames", "bin/data/frames"},  {"data/", "/srv/list.txt", "/srv/list.txt"},
      {"", "gt.xml", "gt.xml"},                   {"data/", "", "data/"},
      {"/", "review.json", "/review.json"},       {"data/", "sub dir/ list.txt", "data/sub dir/ list.txt"},
  };
  // The rows fix the rules of the join: a slash is added just when the folder lacks one, an
  // absolute name replaces the folder, an empty folder gives the bare name, an empty name gives
  // the folder, and spaces are left as they are.
  for (const Row& r : rows) EXPECT_EQ(ofPathInFolder(r.folder, r.name), r.path) << r.folder << " + " << r.name;
  // The data path root is shared by the whole process, so it is saved here and put back at the end
  // for the tests that run later.
  const std::string root = ofGetDataPathRoot();
  ofSetDataPathRoot("elsewhere/");
  EXPECT_EQ(ofToDataPath("gt.xml"), "elsewhere/gt.xml");
  EXPECT_EQ(ofToDataPath("/abs/gt.xml"), "/abs/gt.xml");
  ofSetDataPathRoot(root);
}

}  // namespace
