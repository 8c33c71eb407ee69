// Runs the PROCESS DATA analysis of one or more data folders (or sequence
// folders) without a window and prints the result: one row per trajectory (CSV
// or JSON), the counts, crossings or flows through the drawing slots, a
// comparison of the counts with manual counts, the reviewed tracks as
// tracker-benchmark rows, or a figure.
//
//   trackreview-report [--json|--counts|--crossings|--flows|--compare-counts FILE|--mot|--switch-candidates|
//                       --figure KIND] [options] [DATA_DIR...]
//
// Progress text and warnings go to standard error, the result to standard
// output. Several folders are worked on at once, one per core, and written in
// the order given. Exit status: 0 done, 1 a data folder (or the drawings file)
// cannot be read, 2 bad usage.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "analysis/Classification.h"
#include "analysis/CountComparison.h"
#include "analysis/Counting.h"
#include "analysis/Flows.h"
#include "analysis/ParallelInOrder.h"
#include "analysis/TrackCandidates.h"
#include "config/RunData.h"
#include "config/SequenceInfo.h"
#include "config/TrackerExport.h"
#include "display/Figure.h"
#include "display/FigureBackground.h"
#include "display/ReviewFigure.h"
#include "drawings/DrawingsFile.h"
#include "ofFile.h"
#include "ofUtils.h"
#include "playback/FrameSource.h"
#include "playback/RunSources.h"
#include "review/ReportCounting.h"
#include "review/ReviewFile.h"
#include "review/RunReview.h"

namespace {

namespace fs = std::filesystem;

// Printed by parseOptions in two ways: to standard output for --help, which ends with status 0,
// and to standard error below the message of a usage error, which ends with status 2. The flags,
// defaults and column lists in it are plain text that nothing compares with the code, so a change
// to parseOptions, to combinationError or to a writer's columns has to be made here by hand too.
const char* const kUsage =
    "usage: trackreview-report [--json|--counts|--crossings|--flows|--compare-counts FILE|--mot|\n"
    "                           --switch-candidates|--figure KIND --out FILE] [options] [DATA_DIR...]\n"
    "\n"
    "Builds and classifies the trajectories of the detection list named in\n"
    "DATA_DIR/CONFIG.txt (DATA_DIR defaults to \"data\"), as PROCESS DATA does in\n"
    "the program, and prints them to standard output. DATA_DIR may also be a\n"
    "tracking benchmark's sequence folder (seqinfo.ini and no CONFIG.txt), read\n"
    "with its gt/gt.txt, else det/det.txt. The list is read by its content: the\n"
    "described format or tracker-benchmark rows (frame,id,left,top,width,height,...).\n"
    "\n"
    "  (default)    CSV: object_id,category,auto_category,start_frame,end_frame,\n"
    "               entries,path_length,mean_box_area,bike_marker. category is the\n"
    "               class after the corrections of DATA_DIR/review.json, auto_category\n"
    "               the class the limits give (noise, car or bike); the measures with\n"
    "               three decimals; bike_marker the marker frame of a bike, else empty.\n"
    "               With several folders a first column `sequence` names the folder.\n"
    "  --json       one JSON object: firstFrame, lastFrame, limits, trajectories\n"
    "               (objectId, category and autoCategory 0 noise / 1 car / 2 bike,\n"
    "               startFrame, endFrame, entries, pathLength, meanBoxArea) and\n"
    "               bikeMarkers; several folders give an array of such objects, each\n"
    "               with its `sequence`.\n"
    "  --counts     CSV: sequence,slot,slot_key,slot_name,kind,category,direction,\n"
    "               bin_start,bin_end,count for every line and zone of the drawings,\n"
    "               cars and bikes, both directions, zero counts included; one count\n"
    "               per track and slot.\n"
    "  --crossings  CSV: sequence,object_id,category,slot,slot_key,slot_name,frame,\n"
    "               direction,counted,net, one row per crossing in frame order;\n"
    "               counted 1 for the crossing that makes a count.\n"
    "  --flows      CSV: sequence,origin_slot,origin_key,origin_name,\n"
    "               destination_slot,destination_key,destination_name,category,\n"
    "               bin_start,bin_end,count: where each counted track was counted\n"
    "               first and last, every pair of counting slots and \"-\" (counted\n"
    "               at one slot only), zeros included.\n"
    "  --compare-counts FILE\n"
    "               CSV: the counts against the manual counts of FILE (columns slot,\n"
    "               category, direction, count and bin_start,bin_end or\n"
    "               time_start,time_end): per row the difference, percent error and\n"
    "               GEH, then a summary per slot and in total. One DATA_DIR.\n"
    "  --figure KIND --out FILE\n"
    "               draws a figure into FILE (.png, .svg or .pdf): map (trajectories\n"
    "               over the median background, slots and their counts), counts\n"
    "               (bars per bin), flows (origin-destination matrix) or density\n"
    "               (where the anchors were). One DATA_DIR; nothing on standard output.\n"
    "  --mot        the reviewed tracks (the classes after the corrections) as\n"
    "               tracker-benchmark rows frame,id,left,top,width,height,conf,-1,-1,-1\n"
    "               sorted by frame, then id, frames numbered from 1 (the described\n"
    "               list's frame n is written n + 1, a tracker-benchmark list keeps its\n"
    "               numbers), conf as read (1 for the described list). One DATA_DIR.\n"
    "  --switch-candidates\n"
    "               CSV: sequence,first_id,second_id,gap_frames,gap_pixels, every\n"
    "               pair of tracks that may be one vehicle broken in two: the second\n"
    "               starts 1 to edits.maxGapFrames (25) frames after the first ends,\n"
    "               at most edits.maxGapPixels (60) pixels from where either one's\n"
    "               velocity carries it (review.json); by the frame the first ends.\n"
    "\n"
    "  --drop-noise        with --mot: leave out the tracks whose class is noise.\n"
    "  --tracks FILE       the detection list to read instead of line 3 of CONFIG.txt\n"
    "                      or the sequence folder's tracks (one DATA_DIR; a relative\n"
    "                      FILE is found from the working directory).\n"
    "  --no-edits          the tracker's output as read: the edit log of review.json\n"
    "                      (merges, splits, deletes made in the program, otherwise\n"
    "                      applied before anything is measured) is left out;\n"
    "                      corrections still apply to the ids they name.\n"
    "  --bin-frames N      counts and flows in bins of N frames from the first frame\n"
    "                      (default: one bin for the whole range).\n"
    "  --start-time ISO --bin-minutes N\n"
    "                      bins of N minutes of clock time, the first frame at ISO\n"
    "                      (2026-03-14T07:00:00); adds time_start,time_end,partial.\n"
    "                      The frame rate is playback.framesPerSecond of review.json,\n"
    "                      else seqinfo.ini's frameRate, else the video's; standard\n"
    "                      error names it.\n"
    "  --anchor centre|bottom-centre\n"
    "                      the point of a box that is counted (default: counting.anchor\n"
    "                      of review.json, else centre).\n"
    "  --drawings FILE     the drawings to count with (default: DATA_DIR/gt.xml).\n"
    "  --with-noise        map and density figures: noise trajectories too.\n"
    "  --width N, --height N\n"
    "                      the figure's size in pixels (default: the frame's for map\n"
    "                      and density, 1600x1000 for charts).\n"
    "  --noise-max-path N  path <= N is noise (default 200, or review.json's).\n"
    "  --bike-min-path N   path <= N is a car (default 400, or review.json's).\n"
    "  --bike-max-area N   mean box area >= N is a car (default 500, or review.json's).\n"
    "  --help              this text.\n"
    "\n"
    "Progress and warnings go to standard error. Exit status: 0 done, 1 a data\n"
    "folder, its CONFIG.txt or seqinfo.ini, its detection list, the drawings file\n"
    "or the manual counts cannot be read, a manual row matches no count, or the\n"
    "figure cannot be written (the other folders are still reported), 2 bad usage.\n";

// One mode holds for the whole run. A new one needs its flag in parseOptions, a case in main's
// writeHeader and a case in reportFolder. The switch in reportFolder sends the modes it does not
// name to reportCounting, so a mode added only here would end there and print nothing.
// countsThroughSlots must know it too if it reads drawings.
enum class Mode { kTrajectoryCsv, kJson, kCounts, kCrossings, kFlows, kCompare, kMot, kSwitchCandidates, kFigure };

// The modes that count through the drawing slots.
bool countsThroughSlots(Mode mode) {
  // The answer decides two things: whether reportFolder reads a folder's gt.xml, and whether
  // combinationError accepts --drawings and --anchor. Crossings belong here although they are not
  // binned; the narrower set that takes bins is worked out in combinationError.
  return mode == Mode::kCounts || mode == Mode::kCrossings || mode == Mode::kFlows || mode == Mode::kCompare ||
         mode == Mode::kFigure;
}

// Filled by parseOptions before the first worker starts and handed on as const, so the workers can
// read it together without a lock. An empty optional means the flag was not given, which keeps the
// value of review.json; this is why a limit of 0 on the command line still counts as given.
struct Options {
  Mode mode = Mode::kTrajectoryCsv;
  std::optional<std::string> tracks;
  bool dropNoise = false;
  std::optional<float> noiseMaxPath, bikeMinPath, bikeMaxArea;
  // Zero in binFrames or binMinutes stands for "not given": parseOptions accepts only 1 or more
  // for either, and combinationError tests them against 0.
  BinningRequest bins;
  std::optional<CountingAnchor> anchor;
  std::string compareFile;  // --compare-counts
  // A width or height of 0 means the flag was absent, since the parser takes no value below 1.
  FigureRequest figure;     // --figure, --out, --width, --height
  bool withNoise = false;
  std::string drawingsFile;  // "" for each folder's gt.xml
  bool noEdits = false;      // the edit log of review.json is not applied
  // In the order of the command line, which is also the order of the output. Never empty once
  // parseOptions has returned 0, because it puts "data" in when no folder was named.
  std::vector<std::string> folders;
};

// What one folder gives: its part of standard output and of standard error.
struct FolderReport {
  // Printed only when status is 0; a folder that fails after filling it would lose it.
  std::string out;
  // Printed whether or not the folder succeeds. Collecting it here, instead of writing to standard
  // error at once, keeps the lines of folders worked on side by side from mixing.
  std::string err;
  // Becomes part of the exit status: main keeps the highest value of all the folders.
  int status = 0;
  // Set instead of `out` for rows written straight to standard output when
  // the folder's turn comes (--mot: millions of rows, never a copy in memory).
  std::function<void(std::ostream&)> writeOut;
};

// The shortest text that reads back to the same float, as a JSON number: a
// double read from that text prints as that text again.
double jsonNumber(float value) {
  // One byte is held back from to_chars for the terminator that strtod needs, because to_chars
  // writes none itself.
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
  *end = '\0';
  // Widening the float directly would show its binary rounding: 0.1f as a double prints as
  // 0.10000000149011612. Through the shortest text "0.1" the double is the one nearest 0.1, and
  // the JSON shows 0.1.
  return std::strtod(text, nullptr);
}

// Strips blanks, tabs and carriage returns from both ends, so "  10, 20\r" gives "10, 20" and a
// text of blanks alone gives "". The carriage return matters for a line of a file with Windows
// line ends, which would otherwise upset the warning it is quoted in.
std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return std::string();
  const std::size_t last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// Either error is set and slots is empty, or the file was read and slots holds its shapes. The one
// exception is made by reportFolder, which clears the error of a missing file for a figure and
// goes on with no slots.
struct Drawings {
  std::vector<Drawing> slots;
  std::string error;    // "" when read
  bool missing = false;  // the error is that there is no such file
  std::string warning;  // shapes beyond the slots, ignored; "" for none
};

// Never throws its findings at the caller: each outcome is told through the result's fields. Used
// by main for the one file of --drawings and by reportFolder for a folder's own gt.xml. Only a
// file that does not exist sets missing; one that exists but cannot be read gives an error without
// it, and so stops a figure as well.
Drawings readDrawingsFile(const std::string& path) {
  Drawings result;
  // The size passed is 256 x 1048576 = 268435456 bytes.
  const ofFileContents file = ofReadRegularFile(path, std::size_t{256} << 20);
  if (!file.ok()) {
    result.missing = file.error == ofFileError::missing;
    result.error = result.missing ? "drawings file \"" + path + "\" is missing" : "drawings file: " + file.message;
    return result;
  }
  // Loading starts from kDrawingSlotCount blank drawings, which the loader takes as the slots to
  // fill.
  DrawingsFileLoad load = loadDrawingsText(file.bytes, std::vector<Drawing>(kDrawingSlotCount), path);
  if (!load.result.ok) {
    result.error = "drawings file \"" + path + "\" could not be read: it is not well-formed XML";
    return result;
  }
  result.slots = std::move(load.slots);
  result.warning = std::move(load.warning);
  return result;
}

// The measures with three decimals.
void writeTrajectoryCsvRows(std::string& out, const std::string& sequencePrefix, const RunReview& review) {
  // The trajectories, their measures and their automatic categories are parallel lists: entry i of
  // each belongs to the same track, so none may be filtered or sorted alone.
  const std::vector<Trajectory>& trajectories = review.trajectories();
  // An estimate of 64 characters a row beside the prefix, made to spare repeated growth; a longer
  // row only makes the string grow as usual.
  out.reserve(out.size() + trajectories.size() * (64 + sequencePrefix.size()));
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    const Trajectory& t = trajectories[i];
    const TrajectoryMeasures& measures = review.measures()[i];
    // Room for the longest numbers: the largest float takes 39 digits before the point, so two
    // measures with three decimals need 86 characters, and the integers some fifty more.
    char row[256];
    const int n = std::snprintf(row, sizeof row, "%d,%s,%s,%d,%d,%zu,%.3f,%.3f,", t.objectId,
                                categoryWord(review.category(i)), categoryWord(review.autoCategories()[i]),
                                t.startFrame, t.endFrame, t.centers.size(), static_cast<double>(measures.pathLength),
                                static_cast<double>(measures.meanBoxArea));
    out += sequencePrefix;
    // snprintf returns the length the row would have had, or a negative value on failure. The
    // clamp keeps append within the buffer: 300 would become 255, the characters that fit before
    // the terminator, and -1 would become 0.
    out.append(row, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof row) - 1)));
    // The format already ended in a comma, so a track of another class leaves the last column
    // empty and every row has the same number of fields. The class after corrections decides, not
    // the automatic one.
    if (review.category(i) == kBike) out += std::to_string(bikeMarkerFrame(t.startFrame));
    out += '\n';
  }
}

// The report object as nlohmann's compact dump would print it, built row by
// row: only one row's tree exists at a time, so a list of many trajectories
// costs its text and no more.
std::string jsonReport(const std::optional<std::string>& sequence, const RunReview& review) {
  const ClassificationLimits& limits = review.limits();
  // The ordered variant prints keys in the order they were first assigned; the plain json type
  // would sort them by name.
  nlohmann::ordered_json head;
  if (sequence) head["sequence"] = *sequence;
  head["firstFrame"] = review.firstFrame();
  head["lastFrame"] = review.lastFrame();
  head["limits"] = {{"noiseMaxPath", jsonNumber(limits.noiseMaxPath)},
                    {"bikeMinPath", jsonNumber(limits.bikeMinPath)},
                    {"bikeMaxArea", jsonNumber(limits.bikeMaxArea)}};
  std::string out = head.dump();
  // For example {"firstFrame":0,"limits":{...}} loses only its last character, and the text
  // appended below supplies the two arrays and the closing brace again. This needs the compact
  // dump, whose last character is that brace.
  out.pop_back();  // the closing brace: the object goes on
  const std::vector<Trajectory>& trajectories = review.trajectories();
  out.reserve(out.size() + trajectories.size() * 160 + review.bikeMarkers().size() * 8 + 64);
  out += ",\"trajectories\":[";
  // One object serves all the rows. Each pass assigns the same eight keys, so nothing of the
  // previous track is left and the key order stays that of the first row. A key set only for some
  // tracks would carry over into the next row.
  nlohmann::ordered_json row;
  for (std::size_t i = 0; i < trajectories.size(); ++i) {
    const Trajectory& t = trajectories[i];
    row["objectId"] = t.objectId;
    row["category"] = review.category(i);
    row["autoCategory"] = review.autoCategories()[i];
    row["startFrame"] = t.startFrame;
    row["endFrame"] = t.endFrame;
    row["entries"] = t.centers.size();
    // Goes through jsonNumber like the limits, so that a measure prints in its shortest form. A
    // value that is not finite would be dumped as null by the library.
    row["pathLength"] = jsonNumber(review.measures()[i].pathLength);
    row["meanBoxArea"] = jsonNumber(review.measures()[i].meanBoxArea);
    if (i > 0) out += ',';
    out += row.dump();
  }
  // Closes the trajectories and opens the marker frames, which are plain integers and need no
  // escaping, so they are joined directly: markers at 12 and 40 end the report as
  // "bikeMarkers":[12,40]}. No markers give an empty array.
  out += "],\"bikeMarkers\":[";
  for (std::size_t k = 0; k < review.bikeMarkers().size(); ++k) {
    if (k > 0) out += ',';
    out += std::to_string(review.bikeMarkers()[k].frame);
  }
  out += "]}";
  return out;
}

std::string warningLine(const std::string& text) { return "[warning] " + text + "\n"; }

// Adds the message to what the folder has already reported, so notes and warnings gathered before
// the failure are still printed. The report comes in by value and is handed back, which lets a
// caller write "return failed(std::move(report), ...)" in one step; the moved report must not be
// used after that.
FolderReport failed(FolderReport report, const std::string& message) {
  report.err += "trackreview-report: " + message + "\n";
  report.status = 1;
  return report;
}

// Declared ahead because reportFolder ends in it for the binned modes, while its definition needs
// the frame, rate and figure helpers that come later.
FolderReport reportCounting(FolderReport report, const std::string& folder, const Options& options,
                            const RunReview& review, const ManualCounts* manual);

// Everything for one data folder. Runs on a worker thread, so it writes only
// into its own report; the drawings given by --drawings and the manual counts
// are shared read-only.
FolderReport reportFolder(const std::string& folder, const Options& options, bool several,
                          const Drawings* sharedDrawings, const ManualCounts* manual) {
  FolderReport report;
  std::error_code ec;
  // The form with an error code does not throw: a path that cannot be examined counts as not being
  // a folder and fails here with the same message.
  if (!fs::is_directory(folder, ec))
    return failed(std::move(report), "data folder \"" + folder + "\" does not exist or is not a folder");

  // Line 4 "auto" counted from the frames' source, as the program counts it.
  RunDataOptions runOptions;
  runOptions.tracks = options.tracks;
  runOptions.countSourceFrames = countSourceFrames;
  // review.json is read here for this one setting, because loadRunSettings needs the number of the
  // first frame before the run exists. The rest of the file is taken from a second load further
  // down, where its messages are reported too; reporting them here as well would print them twice.
  runOptions.firstFrameNumber = ReviewFile(ofPathInFolder(folder, "review.json")).load().settings.firstFrameNumber;
  RunData data = loadRunSettings(folder, runOptions);
  if (!data.configError.empty()) return failed(std::move(report), data.configError);
  for (const std::string& note : data.notes) report.err += note + "\n";
  for (const std::string& warning : data.warnings) report.err += warningLine(warning);
  // Composed now because data is moved into the review below, while the same message is needed
  // again when processFile finds that the list is missing.
  const std::string missingList =
      "detection list \"" + data.detectionListPath + "\" (" + data.detectionListOrigin + ") is missing";
  // No name for the list is treated as a missing list, before any drawing is read.
  if (data.detectionListName.empty()) return failed(std::move(report), missingList);

  // The drawings before the list, so a missing file costs no reading.
  Drawings ownDrawings;
  // Three cases from here on: null when the mode uses no slots, the file shared by every folder,
  // or this folder's own file in ownDrawings. ownDrawings is declared in the function's scope so
  // that the pointer stays valid to the end.
  const Drawings* drawings = sharedDrawings;
  if (countsThroughSlots(options.mode) && drawings == nullptr) {
    ownDrawings = readDrawingsFile(ofPathInFolder(folder, "gt.xml"));
    // A figure of a folder without drawings still shows its traffic.
    if (options.mode == Mode::kFigure && ownDrawings.missing) {
      ownDrawings.warning = ownDrawings.error + ": the figure shows no slots";
      // Turning the error into a warning lets the check below pass; slots is empty, so the figure
      // is drawn without any. An unreadable or malformed file keeps its error and fails the
      // folder.
      ownDrawings.error.clear();
    }
    drawings = &ownDrawings;
  }
  if (drawings != nullptr && !drawings->error.empty()) return failed(std::move(report), drawings->error);
  // Only for the folder's own file: main has already printed the warning of a shared one, and
  // repeating it for every folder would multiply it.
  if (drawings == &ownDrawings && !ownDrawings.warning.empty()) report.err += warningLine(ownDrawings.warning);

  // The limits of review.json, with the flags over them.
  const std::string reviewPath = ofPathInFolder(folder, "review.json");
  // A damaged file does not stop the report: its message is added further down, and the run goes
  // on with the settings that load returned.
  ReviewLoad reviewFile = ReviewFile(reviewPath).load();
  ReviewSettings settings = std::move(reviewFile.settings);
  // The flags change this run's settings in memory, and must do so before the review is built,
  // because the settings are moved into it. An absent flag leaves the value that came from
  // review.json.
  if (options.noiseMaxPath) settings.thresholds.noiseMaxPath = *options.noiseMaxPath;
  if (options.bikeMinPath) settings.thresholds.bikeMinPath = *options.bikeMinPath;
  if (options.bikeMaxArea) settings.thresholds.bikeMaxArea = *options.bikeMaxArea;
  if (options.anchor) settings.countingAnchor = *options.anchor;
  // Cleared before processing, so merges, splits and deletes have nothing to act on. Only the log
  // goes; the corrections of classes are not touched here.
  if (options.noEdits) settings.edits.log.clear();

  // Both values are copied out here because the next lines move data away, and the warnings below
  // still quote them.
  const std::string regionText = data.config.regionText;
  const int frameCount = data.config.frameCount;
  RunReview review(std::move(data), std::move(settings), reviewPath);
  if (drawings != nullptr) review.setSlots(drawings->slots);
  // Catches the progress text of this folder; writing it straight to standard error would mix it
  // with that of other workers. It joins report.err only after the list has been read, so a
  // failure at this step shows its message without the progress.
  std::ostringstream progress;
  // The export writes each row's confidence: only it keeps them.
  const ProcessOutcome processed = review.processFile(progress, options.mode == Mode::kMot);
  if (!processed.listRead) {
    if (processed.listError == ofFileError::missing) return failed(std::move(report), missingList);
    return failed(std::move(report), "detection list: " + processed.listErrorMessage);
  }
  report.err += progress.str();
  if (!processed.skippedInput.empty()) report.err += warningLine(processed.skippedInput);
  for (const std::string& line : processed.listNotes) report.err += warningLine(line);

  // Runs that are empty say so; the numbers are still what the input says.
  const int firstFrame = review.firstFrame();
  const int lastFrame = review.lastFrame();
  // An empty range is a warning and not a failure: the mode still writes its rows and the status
  // stays 0. For a sequence folder the held frame count is one more than seqLength, so a count of
  // 1 is reported as seqLength 0. The check for a list without objects applies only when there are
  // frames at all, which avoids two warnings for one cause.
  if (static_cast<std::int64_t>(lastFrame) < firstFrame) {
    const std::string count = review.run().sequence
                                  ? "seqinfo.ini in \"" + folder + "\": seqLength " + std::to_string(frameCount - 1)
                                  : "CONFIG.txt in \"" + folder + "\": the frame count " + std::to_string(frameCount);
    report.err += warningLine(count + " leaves no frame to report from frame " + std::to_string(firstFrame) + " on");
  } else if (review.trajectories().empty()) {
    report.err += warningLine("detection list \"" + review.run().detectionListPath + "\": no object was read in frames " +
                              std::to_string(firstFrame) + "-" + std::to_string(lastFrame));
  }
  if (!isFourNumbers(regionText))
    report.err += warningLine("CONFIG.txt in \"" + folder + "\": the region of interest on line 5, \"" +
                              trimmed(regionText) + "\", is not four numbers \"x, y, width, height\"");
  if (reviewFile.damaged) report.err += "trackreview-report: " + reviewFile.message + "\n";
  if (!reviewFile.warning.empty()) report.err += warningLine(reviewFile.warning);
  if (!processed.correctionsNotApplied.empty()) report.err += warningLine(processed.correctionsNotApplied);
  for (const std::string& line : processed.skippedEdits) report.err += warningLine(line);

  // The first five modes need only the review and are finished here. The rest depend on bins or on
  // a figure and go to reportCounting, which also adds to the report's error text.
  switch (options.mode) {
    case Mode::kTrajectoryCsv:
      // The sequence column exists only with several folders, to match the header main writes
      // under the same condition. csvField prepares the folder's name for its field, and the comma
      // after it belongs to the prefix.
      writeTrajectoryCsvRows(report.out, several ? csvField(folder) + "," : std::string(), review);
      break;
    case Mode::kJson:
      report.out = jsonReport(several ? std::optional<std::string>(folder) : std::nullopt, review);
      break;
    case Mode::kCrossings: {
      std::ostringstream rows;
      // The folder is passed for the sequence column whether one folder or several are reported,
      // unlike in the trajectory table.
      writeCrossingRows(rows, folder, review.crossings(), review.slotNames());
      report.out = rows.str();
      break;
    }
    case Mode::kSwitchCandidates: {
      std::ostringstream rows;
      const MergeCandidateIndex index(review.trajectories(), review.settings().edits.candidates);
      writeCandidatePairRows(rows, folder, index.allPairs());
      report.out = rows.str();
      break;
    }
    case Mode::kMot: {
      TrackerExportOptions exportOptions;
      exportOptions.firstFrameNumber = review.run().firstFrameNumber;
      exportOptions.dropNoise = options.dropNoise;
      // The rows are written after this function has returned, so the review has to outlive it. It
      // is moved into a shared pointer because std::function needs a callable that can be copied,
      // and copying the lambda then copies a pointer and not the run. From here on the local
      // review is moved from and must not be read.
      auto kept = std::make_shared<const RunReview>(std::move(review));
      report.writeOut = [kept, exportOptions](std::ostream& out) {
        writeTrackerRows(out, kept->trajectories(), kept->categories(), exportOptions);
      };
      break;
    }
    default: return reportCounting(std::move(report), folder, options, review, manual);
  }
  return report;
}

// --- Counts in bins, flows, comparison, figures -----------------------------------

// The frames of line 1 of CONFIG.txt, as the window reads them: the one place
// the report reads a frame line. Opened when first needed (the video's frame
// rate, the figure's background), then kept.
class RunFrames {
 public:
  // Copies the folder's name but keeps a reference to the review, so the object must not outlive
  // it; reportCounting creates it on its own stack for a review its caller holds.
  RunFrames(const std::string& folder, const RunReview& review) : folder_(folder), review_(review) {}

  // The source, or null when it cannot be opened (its message, and the
  // opening's notes, go to `err` once).
  FrameSource* source(std::string& err) {
    // Marked as opened before the attempt, so a failure is remembered as well: a later call
    // returns null at once and does not repeat the warning. This matters when the frame rate and
    // the figure's background both ask for the source. The pointer belongs to opening_ and ends
    // with this object.
    if (opened_) return opening_.source.get();
    opened_ = true;
    const std::string& line = review_.run().config.frameFolder;
    const std::string resolved = ofPathInFolder(folder_, line);
    const SourceClassification classified = classifySourceLine(line, resolved, pathKindOf(resolved), false);
    if (!classified.spec) {
      err += warningLine("CONFIG.txt in \"" + folder_ + "\", line 1: " + classified.error);
      return nullptr;
    }
    FrameSourceSettings settings;
    // The setting is in millions of pixels: 50 megapixels become a limit of 50000000 pixels.
    settings.limits.maxPixels = static_cast<std::uint64_t>(review_.settings().maxMegapixels * 1e6);
    // A video's keyframe index is kept in the data folder, as the window keeps it.
    settings.indexPath = ofPathInFolder(folder_, fs::path(resolved).filename().string() + ".index");
    opening_ = openFrameSource(*classified.spec, ".jpg", settings);
    for (const std::string& note : opening_.notes) err += note + "\n";
    if (!opening_.ok()) err += warningLine(opening_.error);
    return opening_.source.get();
  }

 private:
  std::string folder_;
  const RunReview& review_;
  bool opened_ = false;
  FrameSourceOpening opening_;
};

// The frame rate of the run (see chooseFrameRate), reading seqinfo.ini and the
// video only when the review file does not set one.
FrameRateChoice frameRateOf(const std::string& folder, const ReviewSettings& settings, RunFrames& frames,
                            std::string& err) {
  // Left empty when a source gives no rate; chooseFrameRate is handed all of them together with
  // the settings and makes the choice.
  std::optional<double> sequenceRate, videoRate;
  std::string videoName;
  // The sources are tried from cheap to costly: with a rate in review.json neither is touched, and
  // with one in seqinfo.ini the video stays closed. A seqinfo.ini that exists but cannot be read
  // adds a warning, and the search goes on with the video.
  if (!settings.framesPerSecondSet) {
    const std::string ini = ofPathInFolder(folder, kSequenceInfoName);
    if (pathKindOf(ini) == PathKind::regularFile) {
      const SequenceInfoRead read = readSequenceInfoFile(ini);
      if (read.info) sequenceRate = read.info->frameRate;
      else err += warningLine(read.error);
    }
    if (!sequenceRate) {
      // The cast gives null both when no source could be opened and when the frames are not a
      // video, so in either case the rate stays unset. A failed opening has already put its
      // warning into err.
      if (const auto* video = dynamic_cast<const VideoFrameSource*>(frames.source(err))) {
        videoRate = video->info().framesPerSecond;
        videoName = video->describe();
      }
    }
  }
  return chooseFrameRate(settings, sequenceRate, videoRate, videoName);
}

// Takes over the decoded buffer without copying it, but only when its length fits the size: 640 x
// 480 needs exactly 921600 bytes, three for each pixel. Anything else, such as the empty image of
// a failed decode, gives pixels without data, which backgroundOf treats as a frame that is not
// there.
ofPixels pixelsOf(DecodedImage&& image) {
  ofPixels pixels;
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
    return pixels;
  pixels.data = std::move(image.rgb);
  pixels.width = image.width;
  pixels.height = image.height;
  pixels.channels = 3;
  return pixels;
}

// The frame's size when no frame can be read: the far corner of the region of
// interest or of the boxes, whichever reaches further; 1280 x 720 without either.
std::pair<int, int> guessedFrameSize(const RunReview& review) {
  // For a region 10, 20, 300, 200 the start is 310 x 220; a box that reaches 640.2 on the right
  // then widens this to 641 after rounding up. Boxes with an edge that is not finite are passed
  // over for that edge, so one bad row of the list cannot spoil the size.
  const ofRectangle& roi = review.run().config.regionOfInterest;
  float right = roi.getMaxX(), bottom = roi.getMaxY();
  for (const Trajectory& t : review.trajectories())
    for (const ofRectangle& box : t.boxes) {
      if (std::isfinite(box.getMaxX())) right = std::max(right, box.getMaxX());
      if (std::isfinite(box.getMaxY())) bottom = std::max(bottom, box.getMaxY());
    }
  // Written as a negated test so that NaN falls into it as well: every comparison with NaN is
  // false, and a region of NaN stays NaN through std::max.
  if (!(right >= 1.0f && bottom >= 1.0f)) return {1280, 720};
  // The limit is applied while the value is still a float, because converting a float beyond the
  // range of int is undefined.
  return {static_cast<int>(std::min(std::ceil(right), static_cast<float>(kMaxFigureSide))),
          static_cast<int>(std::min(std::ceil(bottom), static_cast<float>(kMaxFigureSide)))};
}

// The median of frames spread over the run, read through its frame source.
// The first frame read tells the size, and so how many frames may be held at
// once (backgroundFrameCount); images are decoded on every core.
FigureBackground backgroundOf(const RunReview& review, RunFrames& frames, std::string& err) {
  // numbers and pixels run in parallel: pixels[k] is the picture of frame numbers[k]. Both stay
  // empty without a source or without frames, and the figure then gets a background made from no
  // samples at the guessed size.
  std::vector<std::int32_t> numbers;
  std::vector<ofPixels> pixels;
  std::string firstProblem;
  FrameSource* source = frames.source(err);
  const int first = review.firstFrame(), last = review.lastFrame();
  if (source != nullptr && last >= first) {
    // Decoded alone, ahead of the others, because its byte count decides how many frames are
    // sampled. Its picture is kept as the first sample, so the list of numbers must start with
    // this frame and cannot be empty.
    DecodedImage head = source->decode(SourceFrameRequest{first, 0, 0});
    firstProblem = head.message;
    const std::size_t headBytes = head.rgb.size();
    // When the first frame could not be decoded there is no size to go by, and the default count
    // kBackgroundFrames is used.
    numbers = backgroundFrameNumbers(first, last, headBytes > 0 ? backgroundFrameCount(headBytes) : kBackgroundFrames);
    // Sized once, before any picture is stored. The samples below point into this vector, so it
    // must not grow after they are made.
    pixels.resize(numbers.size());
    pixels[0] = pixelsOf(std::move(head));
    // A source that cannot decode in parallel gets a single worker. hardware_concurrency may
    // return 0 when the count is unknown, hence the lower bound of 1.
    const std::size_t workers = source->decodesInParallel() ? std::max(1u, std::thread::hardware_concurrency()) : 1;
    // Covers every number but the first, which is already decoded, so job k belongs to entry k +
    // 1: with 5 numbers, jobs 0 to 3 decode entries 1 to 4. The first callback only reads shared
    // data and may run on a worker; the second changes firstProblem and pixels without a lock and
    // relies on being called one at a time, in order.
    runInOrder<DecodedImage>(
        numbers.size() - 1, workers,
        [&](std::size_t k) { return source->decode(SourceFrameRequest{numbers[k + 1], 0, 0}); },
        [&](std::size_t k, DecodedImage& image) {
          // Keeps the earliest message only; it is added in brackets to the background's note, so
          // that many unreadable frames give one line.
          if (firstProblem.empty()) firstProblem = image.message;
          pixels[k + 1] = pixelsOf(std::move(image));
        });
  }
  // A frame that could not be decoded is passed on with a null picture instead of being dropped,
  // so makeFigureBackground sees which frames were meant to be sampled.
  std::vector<BackgroundFrame> sampled;
  for (std::size_t k = 0; k < numbers.size(); ++k)
    sampled.push_back({numbers[k], pixels[k].isAllocated() ? &pixels[k] : nullptr});
  const auto [width, height] = guessedFrameSize(review);
  FigureBackground background = makeFigureBackground(sampled, width, height);
  if (!background.note.empty())
    err += warningLine(background.note + (firstProblem.empty() ? "" : " (" + firstProblem + ")"));
  return background;
}

// The figure goes to the file named by --out and report.out stays empty, so main writes nothing to
// standard output for it.
FolderReport reportFigure(FolderReport report, const std::string& folder, const Options& options,
                          const RunReview& review, const CountBins& bins, RunFrames& frames) {
  FigureInput input =
      figureInputOf(review, folder, bins, FlowIndex(computeFlows(review.crossings()), review.slots()));
  input.withNoise = options.withNoise;
  input.binMinutes = options.bins.clock() ? static_cast<int>(options.bins.binMinutes) : 0;
  // Declared outside the block that fills it because input keeps a pointer to its pixels, which
  // must stay valid until writeFigure has returned.
  FigureBackground background;
  // Only these two kinds are drawn over the scene. The charts skip the background, and with it the
  // opening and decoding of frames.
  if (options.figure.kind == FigureKind::map || options.figure.kind == FigureKind::density) {
    background = backgroundOf(review, frames, report.err);
    input.background = &background.pixels;
    input.frameWidth = background.pixels.width;
    input.frameHeight = background.pixels.height;
  }
  const FigureResult result = writeFigure(options.figure, input);
  if (result.status == FigureStatus::written) return report;
  report = failed(std::move(report), result.message);
  // failed has just set 1; the figure's own exit status replaces it, so that main can tell apart
  // the causes writeFigure distinguishes.
  report.status = result.exitStatus();
  return report;
}

// The modes that give counts in bins: counts, flows, the comparison and figures.
FolderReport reportCounting(FolderReport report, const std::string& folder, const Options& options,
                            const RunReview& review, const ManualCounts* manual) {
  RunFrames frames(folder, review);
  // The default rate is enough when bins are given in frames and nothing is compared; in that case
  // no file is opened to look for a better one.
  double framesPerSecond = ReviewSettings().framesPerSecond;
  // A comparison needs the real rate even without clock bins, because compareCounts receives it
  // together with the manual counts, whose rows may name times instead of frames.
  if (options.bins.clock() || options.mode == Mode::kCompare) {
    const FrameRateChoice rate = frameRateOf(folder, review.settings(), frames, report.err);
    report.err += frameRateLine(folder, rate) + "\n";
    framesPerSecond = rate.framesPerSecond;
    // combinationError made the same check with the default rate to refuse bad options early. Here
    // it is made with this folder's own rate, so it fails only this folder, with status 1 and not
    // as a usage error.
    const std::string problem =
        options.bins.clock() ? clockBinningProblem(clockBinningOf(options.bins, framesPerSecond)) : std::string();
    if (!problem.empty()) return failed(std::move(report), "\"" + folder + "\": " + problem);
  }
  const CountBins bins = countBinsFor(options.bins, review.firstFrame(), review.lastFrame(), framesPerSecond);
  std::ostringstream rows;
  switch (options.mode) {
    case Mode::kCounts: writeCountRows(rows, folder, review.counts(), bins, review.slotNames()); break;
    case Mode::kFlows:
      // Built from the first and last counts of each track as computeFlows finds them in the
      // crossings, indexed by the slots in use, so that the writer can give a row to every pair,
      // zeros included.
      writeFlowRows(rows, folder, FlowIndex(computeFlows(review.crossings()), review.slots()), bins,
                    review.slotNames());
      break;
    case Mode::kCompare: {
      // manual is not null here: main reads the file for this mode and stops before any folder
      // when that fails.
      const CountComparison comparison =
          compareCounts(*manual, review.counts(), bins, framesPerSecond, options.compareFile);
      if (!comparison.error.empty()) return failed(std::move(report), comparison.error);
      // The header is written with the rows because its columns depend on whether the manual file
      // is given by time, which is known only now. It cannot be repeated, since this mode takes
      // one folder.
      writeComparisonHeader(rows, comparison.byTime);
      writeComparisonRows(rows, folder, comparison, review.slotNames());
      break;
    }
    case Mode::kFigure: return reportFigure(std::move(report), folder, options, review, bins, frames);
    default: break;
  }
  report.out = rows.str();
  return report;
}

// Accepts a text only when strtod uses all of it, so "12px" and "" are refused, as are "nan" and
// "inf". The bound of 3.0e38 lies below the largest float, about 3.4e38, which keeps the
// conversion finite. Negative numbers pass, and value is left alone on refusal.
bool parseLimit(const std::string& text, float& value) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
  value = static_cast<float>(v);
  return true;
}

// A whole number in min..max, or none.
std::optional<std::int64_t> parseWhole(const std::optional<std::string>& text, std::int64_t min, std::int64_t max) {
  // Takes the optional straight from value(), so a missing argument and a bad number end in the
  // same refusal and the caller needs one message. "99999999999" fits a long long but is refused
  // by a max of 2147483647.
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise refuse a
  // good number.
  errno = 0;
  const long long n = std::strtoll(text->c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || n < min || n > max) return std::nullopt;
  return n;
}

// The flags that only make sense together: "" when they do, else the usage error.
std::string combinationError(const Options& o) {
  // Narrower than countsThroughSlots: crossings have no bins, and of the figures only the counts
  // chart does.
  const bool binned = o.mode == Mode::kCounts || o.mode == Mode::kFlows || o.mode == Mode::kCompare ||
                      (o.mode == Mode::kFigure && o.figure.kind == FigureKind::counts);
  const char* const binnedModes = "--counts, --flows, --compare-counts or --figure counts";
  if (o.bins.binFrames != 0 && !binned) return std::string("--bin-frames goes with ") + binnedModes;
  // Compares two yes-or-no answers, so it catches either flag without the other: a start time with
  // no minutes is true against false, and minutes with no start time is false against true.
  if (o.bins.startTime.has_value() != (o.bins.binMinutes != 0)) return "--start-time and --bin-minutes go together";
  if (o.bins.clock() && !binned) return std::string("--start-time and --bin-minutes go with ") + binnedModes;
  if (o.bins.clock() && o.bins.binFrames != 0) return "--bin-frames and --bin-minutes exclude each other";
  if (!o.drawingsFile.empty() && !countsThroughSlots(o.mode))
    return "--drawings goes with --counts, --crossings, --flows, --compare-counts or --figure";
  if (o.anchor && !countsThroughSlots(o.mode))
    return "--anchor goes with --counts, --crossings, --flows, --compare-counts or --figure";
  if (o.mode != Mode::kFigure && (!o.figure.outPath.empty() || o.figure.width != 0 || o.figure.height != 0))
    return "--out, --width and --height go with --figure";
  if (o.dropNoise && o.mode != Mode::kMot) return "--drop-noise goes with --mot";
  if (o.withNoise && (o.mode != Mode::kFigure || (o.figure.kind != FigureKind::map && o.figure.kind != FigureKind::density)))
    return "--with-noise goes with --figure map or --figure density";
  // Comes after the tests of flags that do not belong to the mode, so a stray flag is named before
  // a fault in the figure's own request.
  if (o.mode == Mode::kFigure)
    if (const std::optional<std::string> error = figureRequestError(o.figure)) return *error;
  // May see an empty list, because the default folder is added only after this function; testing
  // for more than one is right in both cases.
  if ((o.mode == Mode::kCompare || o.mode == Mode::kFigure) && o.folders.size() > 1)
    return std::string(o.mode == Mode::kCompare ? "--compare-counts" : "--figure") + " takes one DATA_DIR";
  if (o.bins.clock()) {
    // The bins' length is checked here; the frame rate once each folder gives it.
    const std::string problem = clockBinningProblem(clockBinningOf(o.bins, ReviewSettings().framesPerSecond));
    if (!problem.empty()) return problem;
  }
  return std::string();
}

// 0 when the options were read, -1 after --help, else the exit status.
int parseOptions(int argc, char** argv, Options& options) {
  // Returns the exit status itself, so each refusal is a single return statement that prints the
  // message, then the usage text.
  auto usageError = [](const std::string& message) {
    std::cerr << "trackreview-report: " << message << "\n" << kUsage;
    return 2;
  };
  bool modeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves the loop past it, so it must be called at most once for
    // each flag. What it takes is not examined, even with a leading dash, which is what lets
    // "--noise-max-path -5" reach the number parser.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    // Ends the parsing as soon as it is reached, before the options are checked against each
    // other. An error in an earlier argument has already returned by then.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return -1;
    }
    std::optional<Mode> mode;
    if (arg == "--json") mode = Mode::kJson;
    if (arg == "--counts") mode = Mode::kCounts;
    if (arg == "--crossings") mode = Mode::kCrossings;
    if (arg == "--flows") mode = Mode::kFlows;
    if (arg == "--compare-counts") mode = Mode::kCompare;
    if (arg == "--mot") mode = Mode::kMot;
    if (arg == "--switch-candidates") mode = Mode::kSwitchCandidates;
    if (arg == "--figure") mode = Mode::kFigure;
    if (mode) {
      // Two different modes are refused, but the same one may be repeated: with "--figure map
      // --figure counts" the later kind holds.
      if (modeGiven && options.mode != *mode)
        return usageError("--json, --counts, --crossings, --flows, --compare-counts, --mot, --switch-candidates and "
                          "--figure exclude each other");
      options.mode = *mode;
      modeGiven = true;
      if (*mode == Mode::kCompare) {
        const std::optional<std::string> text = value();
        if (!text || text->empty()) return usageError("--compare-counts needs a file of manual counts");
        options.compareFile = *text;
      } else if (*mode == Mode::kFigure) {
        const std::optional<std::string> text = value();
        const std::optional<FigureKind> kind = text ? figureKindNamed(*text) : std::nullopt;
        if (!kind) return usageError("--figure needs a kind: map, counts, flows or density");
        options.figure.kind = *kind;
      }
    } else if (arg == "--noise-max-path" || arg == "--bike-min-path" || arg == "--bike-max-area") {
      const std::optional<std::string> text = value();
      float number = 0.0f;
      if (!text || !parseLimit(*text, number)) return usageError(arg + " needs a number");
      // A reference to the chosen field, so that the three limit flags share one parser and one
      // message, with the flag's own name in it.
      std::optional<float>& limit = arg == "--noise-max-path"  ? options.noiseMaxPath
                                    : arg == "--bike-min-path" ? options.bikeMinPath
                                                               : options.bikeMaxArea;
      limit = number;
    } else if (arg == "--bin-frames") {
      // The upper bound is the largest 32-bit int; the lower bound of 1 keeps 0 free to mean that
      // the flag was not given.
      const std::optional<std::int64_t> n = parseWhole(value(), 1, 2147483647LL);
      if (!n) return usageError("--bin-frames needs a whole number of frames, 1 or more");
      options.bins.binFrames = *n;
    } else if (arg == "--bin-minutes") {
      const std::optional<std::int64_t> n = parseWhole(value(), 1, 2147483647LL);
      if (!n) return usageError("--bin-minutes needs a whole number of minutes, 1 or more");
      options.bins.binMinutes = *n;
    } else if (arg == "--start-time") {
      const std::optional<std::string> text = value();
      if (!text) return usageError("--start-time needs a local date and time, e.g. 2026-03-14T07:00:00");
      const LocalDateTimeParse parsed = parseLocalDateTime(*text);
      if (!parsed.value) return usageError("--start-time: " + parsed.error);
      options.bins.startTime = parsed.value;
    } else if (arg == "--anchor") {
      const std::optional<std::string> text = value();
      // A missing value and an unknown name both leave the anchor empty, and the next line refuses
      // either.
      options.anchor = text ? countingAnchorNamed(*text) : std::nullopt;
      if (!options.anchor) return usageError("--anchor needs centre or bottom-centre");
    } else if (arg == "--out") {
      const std::optional<std::string> text = value();
      if (!text || text->empty()) return usageError("--out needs a file (.png, .svg or .pdf)");
      options.figure.outPath = *text;
    } else if (arg == "--width" || arg == "--height") {
      const std::optional<std::int64_t> n = parseWhole(value(), 1, kMaxFigureSide);
      if (!n) return usageError(arg + " needs a whole number of pixels from 1 to " + std::to_string(kMaxFigureSide));
      (arg == "--width" ? options.figure.width : options.figure.height) = static_cast<int>(*n);
    } else if (arg == "--with-noise") {
      options.withNoise = true;
    } else if (arg == "--no-edits") {
      options.noEdits = true;
    } else if (arg == "--drop-noise") {
      options.dropNoise = true;
    } else if (arg == "--tracks") {
      const std::optional<std::string> text = value();
      if (!text || text->empty()) return usageError("--tracks needs a file");
      options.tracks = *text;
    } else if (arg == "--drawings") {
      const std::optional<std::string> text = value();
      if (!text || text->empty()) return usageError("--drawings needs a file");
      options.drawingsFile = *text;
    } else if (!arg.empty() && arg[0] == '-') {
      return usageError("unknown option " + arg);
    } else {
      // Anything without a leading dash is a folder, an empty argument included; whether it exists
      // is found out only by reportFolder, so one wrong folder does not stop the others.
      options.folders.push_back(arg);
    }
  }
  if (const std::string error = combinationError(options); !error.empty()) return usageError(error);
  if (options.folders.empty()) options.folders.push_back("data");
  if (options.tracks && options.folders.size() > 1) return usageError("--tracks goes with one data folder");
  if (options.mode == Mode::kMot && options.folders.size() > 1) return usageError("--mot goes with one data folder");
  return 0;
}

// The entries of a large list are tens of megabytes of small vectors touched
// once: backed by transparent huge pages (glibc's malloc asks for them when
// this tunable is set at start-up) they cost a third less time in address
// translation. Set only when the user set no tunables, then the program starts
// again with it; if that fails it simply goes on without.
void restartWithHugePages(char** argv) {
  // Also ends the restart: the new process inherits the variable set below, finds it here and goes
  // on. Without this test the program would start itself again for ever.
  if (std::getenv("GLIBC_TUNABLES") != nullptr) return;
  // The last argument 0 tells setenv not to overwrite. When it succeeds, execv replaces the
  // process and does not return; a return means the start failed, and the function then simply
  // falls through to its caller.
  if (::setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 0) != 0) return;
  ::execv("/proc/self/exe", argv);
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come first: the new process runs main from the beginning with the same arguments, so
  // output written or files read before this point would happen twice.
  restartWithHugePages(argv);
  Options options;
  // Any value but 0 ends the program: -1, after the help text, becomes exit status 0, and 2 is
  // passed on as it is.
  if (const int status = parseOptions(argc, argv, options)) return status < 0 ? 0 : status;
  const bool several = options.folders.size() > 1;

  // The manual counts, read once and refused before any work.
  std::optional<ManualCounts> manual;
  if (options.mode == Mode::kCompare) {
    manual = readManualCountsFile(options.compareFile);
    if (!manual->error.empty()) {
      std::cerr << "trackreview-report: " << manual->error << "\n";
      return 1;
    }
  }

  // One drawings file for every folder: read once, and refused before any work.
  std::optional<Drawings> shared;
  if (!options.drawingsFile.empty()) {
    // Workers get a pointer to this one object and only read it; it lives in main until runInOrder
    // has finished. The same holds for the manual counts above.
    shared = readDrawingsFile(options.drawingsFile);
    if (!shared->error.empty()) {
      std::cerr << "trackreview-report: " << shared->error << "\n";
      return 1;
    }
    if (!shared->warning.empty()) std::cerr << warningLine(shared->warning);
  }

  // The header comes with the first folder that gives rows, so a run where
  // every folder fails writes nothing (and --json with several folders "[]").
  auto writeHeader = [&] {
    switch (options.mode) {
      case Mode::kTrajectoryCsv:
        std::cout << (several ? "sequence," : "")
                  << "object_id,category,auto_category,start_frame,end_frame,entries,path_length,mean_box_area,"
                     "bike_marker\n";
        break;
      // Opens the array only for several folders; the matching bracket is written after the last
      // one. With one folder the object stands alone and ends its own line.
      case Mode::kJson: std::cout << (several ? "[" : ""); break;
      case Mode::kCounts: writeCountsHeader(std::cout, options.bins.clock()); break;
      case Mode::kCrossings: writeCrossingsHeader(std::cout); break;
      case Mode::kFlows: writeFlowsHeader(std::cout, options.bins.clock()); break;
      // The comparison's columns follow its file (written with its rows); a figure writes none.
      case Mode::kCompare:
      case Mode::kFigure: break;
      case Mode::kSwitchCandidates: writeCandidatePairsHeader(std::cout); break;
      case Mode::kMot: break;  // the format has no header
    }
  };

  int status = 0;
  // Counts the folders that gave output, not those worked on, so the header and the commas of the
  // JSON array come out right when some folders fail.
  std::size_t written = 0;
  const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
  // The first callback builds a report on a worker and touches no stream; the second prints it
  // when its turn comes in the order of the command line. All writing to the two standard streams
  // during the run happens in the second, which also updates status and written without a lock.
  runInOrder<FolderReport>(
      options.folders.size(), workers,
      [&](std::size_t i) {
        return reportFolder(options.folders[i], options, several, shared ? &*shared : nullptr,
                            manual ? &*manual : nullptr);
      },
      [&](std::size_t, FolderReport& report) {
        std::cerr << report.err << std::flush;
        // The highest status wins and later successes do not lower it: folders ending 0, 1, 0 give
        // 1.
        status = std::max(status, report.status);
        if (report.status != 0) return;
        // The count is raised here, so below it is 1 for the first folder printed and larger for
        // later ones. With three folders of which the second fails, the output is "[", the first
        // object, a comma, the third object and the closing bracket.
        if (written++ == 0) writeHeader();
        if (options.mode == Mode::kJson) {
          std::cout << (written > 1 ? "," : "") << report.out << (several ? "" : "\n");
        } else if (report.writeOut) {
          report.writeOut(std::cout);
        } else {
          std::cout << report.out;
        }
      });
  // When no folder succeeded the opening bracket was never written, so both are written here and
  // the output is still a valid, empty array.
  if (options.mode == Mode::kJson && several) std::cout << (written == 0 ? "[]\n" : "]\n");
  // Flushed before the stream is tested, because an error such as a full disk may show only when
  // the buffered text is really written. A stream in error gives status 1 whatever the folders
  // reported.
  std::cout.flush();
  return std::cout ? status : 1;
}
