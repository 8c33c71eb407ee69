// The console throttle for missing, unreadable and damaged image files, as
// scripts of events at given clock times and the lines each must print.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "playback/ProblemThrottle.h"

namespace {

// Plays scripted problem events against ProblemThrottle and compares the lines each call returns
// with the lines the script expects. The clock is an argument of the calls, so intervals of many
// seconds pass without waiting. One throttle lives through a whole script, which makes the order
// of its steps part of the test. A second table checks how imageProblemNote turns a decoding
// result into the kind and reason of a note, and a last test sends thousands of events to see that
// the output stays at a few lines.
enum class Op { note, poll, finish };

// One flat record serves all three operations. Fields an operation does not use hold fillers from
// the helpers below, and the test body does not pass them on.
struct Step {
  Op op;
  // In seconds. finish() takes no clock, so its steps carry a 0 that nothing reads.
  double now;
  FileProblem kind;
  const char* folder;
  const char* file;
  // May be empty: a damaged file without a reason is then printed without the colon, as "cannot
  // use frames/0000005.jpg".
  const char* reason;
  std::vector<std::string> lines;  // printed by this step
};

// Leaving out `lines` is itself an expectation: the step must print nothing.
Step missing(double now, const char* folder, const char* file, std::vector<std::string> lines = {}) {
  return {Op::note, now, FileProblem::missing, folder, file, "", std::move(lines)};
}
Step unreadable(double now, const char* folder, const char* file, const char* reason,
                std::vector<std::string> lines = {}) {
  return {Op::note, now, FileProblem::unreadable, folder, file, reason, std::move(lines)};
}
// The folder is fixed because the expected lines name the file alone. Repeats of one file stay
// silent at any later time and are not counted for a summary.
Step damaged(double now, const char* file, const char* reason, std::vector<std::string> lines = {}) {
  return {Op::note, now, FileProblem::damaged, "frames", file, reason, std::move(lines)};
}
Step shown(double now, const char* file, const char* reason, std::vector<std::string> lines = {}) {
  // "masks" is passed even for frames/0000006.jpg; the expected line is built from the file and
  // the reason only.
  return {Op::note, now, FileProblem::shown, "masks", file, reason, std::move(lines)};
}
Step poll(double now, std::vector<std::string> lines = {}) {
  return {Op::poll, now, FileProblem::missing, "", "", "", std::move(lines)};
}
Step finish(std::vector<std::string> lines = {}) {
  return {Op::finish, 0, FileProblem::missing, "", "", "", std::move(lines)};
}

struct ThrottleCase {
  const char* name;
  std::vector<Step> steps;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would dump the bytes of the struct instead of the row's name.
void PrintTo(const ThrottleCase& row, std::ostream* os) { *os << row.name; }

// Each summary starts the next interval and counts only what came after the previous line: events
// at 0.1, 9.9 and 10.0 give 3, then 12.0, 19.9 and 20.0 give 3 again. With nothing pending, poll
// and finish print nothing. The total on exit includes the file that was named: 1 + 1 + 2 = 4.
// When the clock falls from 50.0 to 5.0 the interval runs from 5.0, so 14.9 is still too early and
// 15.0 prints all 3.
const ThrottleCase kThrottleCases[] = {
    {"first_missing_named_then_counted",
     {missing(0.0, "masks", "masks/0000000.png", {"masks: masks/0000000.png is missing (more are counted, not listed)"}),
      missing(0.1, "masks", "masks/0000001.png"), missing(9.9, "masks", "masks/0000002.png"),
      // 10 s after the first line: the count of everything since, this one included.
      missing(10.0, "masks", "masks/0000003.png", {"masks: 3 more frames without a PNG"}),
      missing(12.0, "masks", "masks/0000004.png"), missing(19.9, "masks", "masks/0000005.png"),
      missing(20.0, "masks", "masks/0000006.png", {"masks: 3 more frames without a PNG"}),
      finish()}},
    {"summary_on_exit_with_total",
     {missing(0.0, "masks", "masks/0000000.png", {"masks: masks/0000000.png is missing (more are counted, not listed)"}),
      missing(10.0, "masks", "masks/0000001.png", {"masks: 1 more frame without a PNG"}),
      missing(11.0, "masks", "masks/0000002.png"), missing(12.0, "masks", "masks/0000003.png"),
      finish({"masks: 2 more frames without a PNG (4 in all)"}),
      // Counting starts afresh after the end of a run.
      missing(13.0, "masks", "masks/0000004.png", {"masks: masks/0000004.png is missing (more are counted, not listed)"})}},
    {"single_problem_has_no_summary",
     {missing(0.0, "frames", "frames/0000007.jpg", {"frames: frames/0000007.jpg is missing (more are counted, not listed)"}),
      poll(30.0), finish()}},
    {"poll_gives_a_due_summary_without_new_events",
     {missing(0.0, "masks", "masks/0000000.png", {"masks: masks/0000000.png is missing (more are counted, not listed)"}),
      missing(1.0, "masks", "masks/0000001.png"), poll(9.0), poll(10.0, {"masks: 1 more frame without a PNG"}),
      poll(25.0), finish()}},
    {"folders_and_kinds_counted_apart",
     {missing(0.0, "masks", "masks/0000000.png", {"masks: masks/0000000.png is missing (more are counted, not listed)"}),
      missing(0.5, "frames", "frames/0000000.jpg", {"frames: frames/0000000.jpg is missing (more are counted, not listed)"}),
      unreadable(1.0, "masks", "masks/0000001.png", "Permission denied",
                 {"masks: cannot read masks/0000001.png: Permission denied (more are counted, not listed)"}),
      missing(2.0, "masks", "masks/0000002.png"), missing(2.0, "frames", "frames/0000002.jpg"),
      unreadable(3.0, "masks", "masks/0000003.png", "Permission denied"),
      poll(11.0, {"masks: 1 more frame without a PNG", "frames: 1 more frame without a JPEG",
                  "masks: 1 more frame with an unreadable PNG"}),
      finish()}},
    {"damaged_file_named_once_each",
     {damaged(0.0, "frames/0000004.jpg", "cut short", {"cannot use frames/0000004.jpg: cut short"}),
      damaged(0.1, "frames/0000004.jpg", "cut short"),
      damaged(0.2, "frames/0000005.jpg", "", {"cannot use frames/0000005.jpg"}),
      damaged(30.0, "frames/0000004.jpg", "cut short"), poll(60.0), finish()}},
    // Shown although the decoder complained: said once, and never as unusable.
    {"shown_with_a_warning_named_once_each",
     {shown(0.0, "masks/0000005.png", "libpng warning: zTXt: truncated",
            {"masks/0000005.png: shown; libpng warning: zTXt: truncated"}),
      shown(0.1, "masks/0000005.png", "libpng warning: zTXt: truncated"),
      shown(0.2, "frames/0000006.jpg", "Premature end of JPEG file",
            {"frames/0000006.jpg: shown; Premature end of JPEG file"}),
      damaged(0.3, "frames/0000007.jpg", "not a JPEG", {"cannot use frames/0000007.jpg: not a JPEG"}),
      poll(60.0), finish()}},
    {"folder_written_as_given",
     {missing(0.0, "my masks ", "my masks /0000000.png",
              {"my masks : my masks /0000000.png is missing (more are counted, not listed)"}),
      missing(10.0, "my masks ", "my masks /0000001.png", {"my masks : 1 more frame without a PNG"})}},
    {"clock_going_back_restarts_the_interval",
     {missing(50.0, "masks", "masks/0000000.png", {"masks: masks/0000000.png is missing (more are counted, not listed)"}),
      missing(5.0, "masks", "masks/0000001.png"), missing(14.9, "masks", "masks/0000002.png"),
      missing(15.0, "masks", "masks/0000003.png", {"masks: 3 more frames without a PNG"})}},
};

class Throttle : public testing::TestWithParam<ThrottleCase> {};

TEST_P(Throttle, PrintsTheExpectedLinesAtEachStep) {
  // Made once per script, outside the loop: the counts, the interval and the files already named
  // must carry over from step to step.
  ProblemThrottle throttle;
  const auto& steps = GetParam().steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // All steps fail at the same source line, so the zero-based index is what tells them apart.
    SCOPED_TRACE("step " + std::to_string(i));
    const Step& s = steps[i];
    std::vector<std::string> got;
    // note() takes the clock last, while Step holds it second.
    if (s.op == Op::note) got = throttle.note(s.kind, s.folder, s.file, s.reason, s.now);
    if (s.op == Op::poll) got = throttle.poll(s.now);
    if (s.op == Op::finish) got = throttle.finish();
    // A failed step does not stop the script, so later mismatches may only follow from the first
    // one.
    EXPECT_EQ(got, s.lines);
  }
}

// The row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, Throttle, testing::ValuesIn(kThrottleCases),
                         [](const testing::TestParamInfo<ThrottleCase>& info) { return std::string(info.param.name); });

// What each decoding outcome is noted as, and with which reason.
struct NoteCase {
  const char* name;
  ImageProblem problem;
  const char* message;
  // The decoder's own words, empty if it gave none. Where present they are the expected reason;
  // otherwise the whole `message` is.
  const char* decoderMessage;
  std::optional<FileProblem> kind;  // nothing: not noted
  const char* reason;
};
void PrintTo(const NoteCase& row, std::ostream* os) { *os << row.name; }

// ImageProblem::failed leads to two kinds: "cannot_be_read" and "undecodable_without_a_word"
// differ only in their message text, yet one is unreadable and the other damaged. Rewording those
// messages can therefore change the kind. Note also that ImageProblem::damaged becomes
// FileProblem::shown, while FileProblem::damaged stands for images that were refused or could not
// be decoded.
const NoteCase kNoteCases[] = {
    {"clean", ImageProblem::none, "", "", std::nullopt, ""},
    {"missing", ImageProblem::missing, "image file missing: m/1.png", "", FileProblem::missing,
     "image file missing: m/1.png"},
    {"special_file", ImageProblem::notRegularFile, "image file m/1.png is a FIFO, not a regular file; not read", "",
     FileProblem::unreadable, "image file m/1.png is a FIFO, not a regular file; not read"},
    {"cannot_be_read", ImageProblem::failed, "cannot read image file m/1.png: Permission denied", "",
     FileProblem::unreadable, "cannot read image file m/1.png: Permission denied"},
    {"undecodable", ImageProblem::failed, "cannot decode image file m/1.png (libpng error: Read Error)",
     "libpng error: Read Error", FileProblem::damaged, "libpng error: Read Error"},
    {"undecodable_without_a_word", ImageProblem::failed, "cannot decode image file m/1.png", "",
     FileProblem::damaged, "cannot decode image file m/1.png"},
    {"refused", ImageProblem::refused, "image file m/1.png is 40000 x 40000 pixels", "", FileProblem::damaged,
     "image file m/1.png is 40000 x 40000 pixels"},
    {"shown_with_a_decoder_warning", ImageProblem::damaged,
     "image file m/1.png is damaged (libpng warning: zTXt: truncated)", "libpng warning: zTXt: truncated",
     FileProblem::shown, "libpng warning: zTXt: truncated"},
};

class ImageNote : public testing::TestWithParam<NoteCase> {};

TEST_P(ImageNote, KindAndReasonFollowTheOutcome) {
  const NoteCase& c = GetParam();
  DecodedImage image;
  image.problem = c.problem;
  image.message = c.message;
  image.decoderMessage = c.decoderMessage;
  const std::optional<ImageProblemNote> note = imageProblemNote(image);
  // Has to be an ASSERT: going on with a missing note or a missing expected kind would dereference
  // an empty optional below.
  ASSERT_EQ(note.has_value(), c.kind.has_value());
  if (!note) return;
  EXPECT_EQ(note->kind, *c.kind);
  EXPECT_EQ(note->reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ImageNote, testing::ValuesIn(kNoteCases),
                         [](const testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.name); });

// Frame 0 is named at 0 s. Frames 1 to 1000 are summed up at 10.00 s and frames 1001 to 2000 at
// 20.00 s. The last frame, 2999, comes at 29.99 s, just before the next summary is due, so its 999
// are left for finish().
TEST(ThrottleFlood, ManyFramesGiveOneLinePerInterval) {
  ProblemThrottle throttle;
  std::vector<std::string> all;
  // 30 s at 100 frames a second with every companion missing.
  for (int frame = 0; frame < 3000; ++frame) {
    // Dividing by 100.0 keeps the fractions of a second; an integer division would move the clock
    // in whole seconds.
    for (std::string& line : throttle.note(FileProblem::missing, "masks", "masks/" + std::to_string(frame) + ".png",
                                           "", frame / 100.0))
      all.push_back(line);
    // Polling at the same instant must add nothing, since note() has already given any summary
    // that was due. A summary printed twice would show up as an extra line.
    for (std::string& line : throttle.poll(frame / 100.0)) all.push_back(line);
  }
  for (std::string& line : throttle.finish()) all.push_back(line);
  // Comparing the whole list also catches extra lines and a wrong order. The total is 1 + 1000 +
  // 1000 + 999 = 3000.
  EXPECT_EQ(all, (std::vector<std::string>{"masks: masks/0.png is missing (more are counted, not listed)",
                                           "masks: 1000 more frames without a PNG",
                                           "masks: 1000 more frames without a PNG",
                                           "masks: 999 more frames without a PNG (3000 in all)"}));
}

}  // namespace
