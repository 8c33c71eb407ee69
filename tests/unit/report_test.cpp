// The report command, run as a separate program on a small data folder: its
// CSV and JSON output, the progress and warning on standard error, and its
// errors.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "SvgText.h"
#include "TestSupport.h"
#include "analysis/Trajectory.h"
#include "config/RunData.h"
#include "review/ReviewFile.h"
#include "review/RunReview.h"

namespace fs = std::filesystem;

namespace {

const std::string kReport = std::string(TR_BIN_DIR) + "/trackreview-report";
const std::string kFixture = std::string(TR_FIXTURES) + "/report";

struct ReportRun {
  int status = -1;
  std::string out, err;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the command with `args` in `workdir`, capturing both streams.
ReportRun runReport(const std::string& args, const fs::path& workdir = fs::current_path()) {
  ScratchFolder scratch;
  const fs::path out = scratch.path / "out", err = scratch.path / "err";
  const std::string command = "cd " + quoted(workdir.string()) + " && " + quoted(kReport) + " " + args + " >" +
                              quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
  ReportRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readFile(out);
  run.err = readFile(err);
  return run;
}

const char* const kCsvHeader =
    "object_id,category,auto_category,start_frame,end_frame,entries,path_length,mean_box_area,bike_marker\n";
const char* const kExpectedRows =
    "1,bike,bike,10,19,10,450.000,100.000,15\n"
    "2,car,car,10,13,4,300.000,300.000,\n"
    "4,car,car,11,20,10,450.000,900.000,\n"
    "3,noise,noise,12,12,1,0.000,49.000,\n";
const std::string kExpectedCsv = std::string(kCsvHeader) + kExpectedRows;

// The fixture copied into a scratch folder, with `files` written over it.
using Files = std::vector<std::pair<std::string, std::string>>;

struct FixtureCopy {
  ScratchFolder scratch;
  fs::path data;
  explicit FixtureCopy(const Files& files = {}) {
    data = scratch.path / "data";
    fs::copy(kFixture, data, fs::copy_options::recursive);
    for (const auto& [name, text] : files) std::ofstream(data / name, std::ios::binary) << text;
  }
};

// The categories column (2) and auto_category column (3) of each row, in order.
std::vector<std::string> column(const std::string& csv, int index) {
  std::vector<std::string> values;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // header
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i <= index; ++i) std::getline(fields, field, ',');
    values.push_back(field);
  }
  return values;
}

TEST(Report, CsvOfTheFixture) {
  const ReportRun run = runReport(quoted(kFixture));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kExpectedCsv);
  // Progress, then the one warning for the short object in frame 16 (line 7).
  EXPECT_EQ(run.err.rfind("Loading trajectories: 10, \n done loading. \n[warning] detection list \"", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("detections.txt\": skipped 0 lines and 1 object, first at line 7"), std::string::npos)
      << run.err;
}

TEST(Report, DefaultFolderIsDataUnderTheWorkingDirectory) {
  ScratchFolder work;
  fs::copy(kFixture, work.path / "data", fs::copy_options::recursive);
  const ReportRun run = runReport("", work.path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kExpectedCsv);
}

struct JsonRow {
  int objectId, category, startFrame, endFrame, entries;
  double pathLength, meanBoxArea;
};

TEST(Report, JsonOfTheFixture) {
  const ReportRun run = runReport("--json " + quoted(kFixture));
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  // Written row by row, it reads as one compact object in key order.
  EXPECT_EQ(nlohmann::ordered_json::parse(run.out).dump() + "\n", run.out);
  EXPECT_EQ(report.at("firstFrame"), 10);
  EXPECT_EQ(report.at("lastFrame"), 20);
  EXPECT_EQ(report.at("bikeMarkers"), nlohmann::json::array({15}));
  EXPECT_EQ(report.at("limits"), nlohmann::json::parse(R"({"noiseMaxPath":200,"bikeMinPath":400,"bikeMaxArea":500})"));

  const JsonRow expected[] = {
      {1, 2, 10, 19, 10, 450.0, 100.0},
      {2, 1, 10, 13, 4, 300.0, 300.0},
      {4, 1, 11, 20, 10, 450.0, 900.0},
      {3, 0, 12, 12, 1, 0.0, 49.0},
  };
  const nlohmann::json& rows = report.at("trajectories");
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].size(), 8u);
    EXPECT_EQ(rows[i].at("objectId"), expected[i].objectId);
    EXPECT_EQ(rows[i].at("category"), expected[i].category);
    EXPECT_EQ(rows[i].at("autoCategory"), expected[i].category);
    EXPECT_EQ(rows[i].at("startFrame"), expected[i].startFrame);
    EXPECT_EQ(rows[i].at("endFrame"), expected[i].endFrame);
    EXPECT_EQ(rows[i].at("entries"), expected[i].entries);
    EXPECT_EQ(rows[i].at("pathLength").get<double>(), expected[i].pathLength);
    EXPECT_EQ(rows[i].at("meanBoxArea").get<double>(), expected[i].meanBoxArea);
  }
}

struct ErrorCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;  // written into a scratch data folder
  const char* args;       // "%s" stands for the scratch folder
  int status;
  const char* errorText;  // part of standard error
};
void PrintTo(const ErrorCase& row, std::ostream* os) { *os << row.name; }

const ErrorCase kErrorCases[] = {
    {"missing_folder", {}, "%s/absent", 1, "data folder \""},
    {"missing_config", {}, "%s", 1, "CONFIG.txt is missing"},
    {"short_config", {{"CONFIG.txt", "frames\nmasks\ndets.txt\n"}}, "%s", 1, "CONFIG.txt in "},
    {"missing_list", {{"CONFIG.txt", "frames\nmasks\ndets.txt\n10\n0, 0, 10, 10\n"}}, "%s", 1,
     "detection list \""},
    {"unknown_option", {}, "--csv %s", 2, "unknown option --csv"},
    {"two_modes", {}, "--json --counts %s", 2, "exclude each other"},
    {"limit_not_a_number", {}, "--bike-min-path wide %s", 2, "--bike-min-path needs a number"},
    {"bins_without_counts", {}, "--bin-frames 5 %s", 2, "--bin-frames goes with --counts"},
    {"zero_bins", {}, "--counts --bin-frames 0 %s", 2, "--bin-frames needs a whole number"},
    {"list_is_a_folder", {{"CONFIG.txt", "frames\nmasks\ndets\n10\n0, 0, 10, 10\n"}, {"dets/x", ""}}, "%s", 1,
     "not a regular file"},
    {"counts_without_drawings",
     {{"CONFIG.txt", "frames\nmasks\ndets.txt\n10\n0, 0, 10, 10\n"}, {"dets.txt", "0 : \n"}}, "--counts %s", 1,
     "drawings file \""},
    {"crossings_with_damaged_drawings",
     {{"CONFIG.txt", "frames\nmasks\ndets.txt\n10\n0, 0, 10, 10\n"}, {"dets.txt", "0 : \n"}, {"gt.xml", "<a><b>"}},
     "--crossings %s", 1, "not well-formed XML"},
    {"drawings_option_missing_file", {}, "--counts --drawings %s/none.xml %s", 1, "none.xml\" is missing"},
    // Counting and figure flags: bad values are usage errors, refused before any folder is read.
    {"bin_minutes_without_start", {}, "--counts --bin-minutes 15 %s", 2, "--start-time and --bin-minutes go together"},
    {"start_time_not_a_date", {}, "--flows --start-time 2026-13-01T07:00:00 --bin-minutes 15 %s", 2,
     "month 13 is not 1 to 12"},
    {"clock_and_frame_bins", {}, "--counts --bin-frames 5 --start-time 2026-03-14T07:00:00 --bin-minutes 15 %s", 2,
     "exclude each other"},
    {"clock_bins_without_counts", {}, "--crossings --start-time 2026-03-14T07:00:00 --bin-minutes 15 %s", 2,
     "go with --counts"},
    {"unknown_anchor", {}, "--counts --anchor top %s", 2, "--anchor needs centre or bottom-centre"},
    {"anchor_without_counting", {}, "--json --anchor centre %s", 2, "--anchor goes with"},
    {"unknown_figure_kind", {}, "--figure pie --out %s/a.png %s", 2, "--figure needs a kind"},
    {"figure_extension", {}, "--figure map --out %s/a.jpg %s", 2, "the extension must be .png, .svg or .pdf"},
    {"figure_without_out", {}, "--figure map %s", 2, "--out: a file name is needed"},
    {"figure_width_zero", {}, "--figure map --out %s/a.png --width 0 %s", 2, "--width needs a whole number"},
    {"noise_on_a_chart", {}, "--figure counts --out %s/a.svg --with-noise %s", 2, "--with-noise goes with"},
    {"figure_of_two_folders", {}, "--figure flows --out %s/a.svg %s %s", 2, "--figure takes one DATA_DIR"},
    {"compare_two_folders", {}, "--compare-counts %s/m.csv %s %s", 2, "--compare-counts takes one DATA_DIR"},
    // Manual counts are read before any folder: a bad file is an input error naming the line.
    {"manual_file_missing", {}, "--compare-counts %s/none.csv %s", 1, "none.csv\" is missing"},
    {"manual_row_malformed", {{"m.csv", "slot,category,direction,bin_start,bin_end,count\n0,car,sideways,10,20,2\n"}},
     "--compare-counts %s/m.csv %s", 1, "line 2: direction \"sideways\""},
    {"drop_noise_without_mot", {}, "--drop-noise %s", 2, "--drop-noise goes with --mot"},
    {"mot_with_two_folders", {}, "--mot %s %s", 2, "--mot goes with one data folder"},
    {"tracks_with_two_folders", {}, "--tracks t.txt %s %s", 2, "--tracks goes with one data folder"},
    {"tracks_without_a_file", {}, "%s --tracks", 2, "--tracks needs a file"},
    {"tracks_missing",
     {{"CONFIG.txt", "frames\nmasks\ndets.txt\n10\n0, 0, 10, 10\n"}, {"dets.txt", "0 : \n"}},
     "--tracks %s/none.txt %s", 1, "none.txt\" (--tracks) is missing"},
    {"sequence_without_tracks", {{"seqinfo.ini", "[Sequence]\nimDir=img1\nframeRate=25\nseqLength=9\nimWidth=64\nimHeight=48\nimExt=.jpg\n"}},
     "%s", 1, "neither gt/gt.txt nor det/det.txt"},
    {"sequence_info_damaged", {{"seqinfo.ini", "[Sequence]\nimDir=img1\n"}, {"gt/gt.txt", "1,1,1,1,1,1\n"}}, "%s", 1,
     "seqinfo.ini"},
};

class ReportErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ReportErrors, ClearMessageAndNonZeroStatus) {
  const ErrorCase& c = GetParam();
  ScratchFolder data;
  for (const auto& [name, text] : c.files) {
    fs::create_directories((data.path / name).parent_path());
    std::ofstream(data.path / name) << text;
  }
  std::string args = c.args;
  for (std::size_t at; (at = args.find("%s")) != std::string::npos;) args.replace(at, 2, quoted(data.path.string()));
  const ReportRun run = runReport(args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_EQ(run.err.rfind("trackreview-report: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.errorText), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportErrors, testing::ValuesIn(kErrorCases), CaseName());

// Line 4 "auto": the highest frame number of line 1's folder + 1 (named files
// suffice, nothing is decoded), else the list's last frame + 1, said once.
TEST(Report, AutoFrameCountFromTheFramesOrTheList) {
  struct Row {
    const char* name;
    bool frameFiles;
    int lastFrame;
    const char* warning;  // part of standard error; "" for none
  };
  const Row rows[] = {
      {"folder", true, 41, ""},
      {"list", false, 2, "CONFIG.txt line 4 \"auto\": \"frames\" (line 1) gives no frame count"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchFolder data;
    std::ofstream(data.path / "CONFIG.txt") << "frames\n-\ndets.txt\nauto\n0, 0, 10, 10\n";
    std::ofstream(data.path / "dets.txt") << "0 : \n1 : \n2 : \n";
    if (row.frameFiles) {
      fs::create_directories(data.path / "frames");
      for (const char* name : {"0000000.jpg", "0000041.jpg", "0000099.png"}) std::ofstream(data.path / "frames" / name) << "x";
    }
    const ReportRun run = runReport("--json " + quoted(data.path.string()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out).at("lastFrame"), row.lastFrame);
    if (*row.warning == '\0') {
      EXPECT_EQ(run.err.find("\"auto\""), std::string::npos) << run.err;
    } else {
      EXPECT_NE(run.err.find(row.warning), std::string::npos) << run.err;
    }
  }
}

TEST(Report, HelpGoesToStandardOutput) {
  const ReportRun run = runReport("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("usage: trackreview-report [--json|--counts|--crossings|--flows|--compare-counts FILE|--mot|\n"
                          "                           --switch-candidates|--figure KIND --out FILE] [options] [DATA_DIR...]\n",
                          0),
            0u)
      << run.out;
  // Every flag is described.
  for (const char* flag : {"--flows", "--compare-counts FILE", "--figure KIND --out FILE", "--start-time ISO --bin-minutes N",
                           "--anchor centre|bottom-centre", "--with-noise", "--width N, --height N", "--bin-frames N",
                           "--mot", "--drop-noise", "--tracks FILE", "--switch-candidates", "--no-edits"})
    EXPECT_NE(run.out.find(flag), std::string::npos) << flag;
  EXPECT_TRUE(run.err.empty());
}

// --- Limits, review file and corrections ---------------------------------
//
// The fixture's trajectories, by the measures the limits compare:
//   1  path 450, mean area 100, inside the region  -> bike
//   2  path 300, mean area 300, never inside        -> car
//   4  path 450, mean area 900, inside              -> car (area)
//   3  path   0                                     -> noise

struct LimitsCase {
  const char* name;
  const char* args;        // flags before the folder
  const char* reviewJson;  // review.json, or nullptr for none
  const char* categories;  // the four rows' categories, in row order
};
void PrintTo(const LimitsCase& row, std::ostream* os) { *os << row.name; }

const LimitsCase kLimitsCases[] = {
    {"defaults", "", nullptr, "bike car car noise"},
    {"noise_limit_reaches_path", "--noise-max-path 300", nullptr, "bike noise car noise"},
    {"noise_limit_just_below_path", "--noise-max-path 299.99", nullptr, "bike car car noise"},
    {"bike_path_limit_reaches_path", "--bike-min-path 450", nullptr, "car car car noise"},
    {"bike_path_limit_just_below_path", "--bike-min-path 449.99", nullptr, "bike car car noise"},
    {"area_limit_reaches_area", "--bike-max-area 100", nullptr, "car car car noise"},
    {"area_limit_just_above_area", "--bike-max-area 100.01", nullptr, "bike car car noise"},
    {"area_limit_above_the_car", "--bike-max-area 900.01", nullptr, "bike car bike noise"},
    {"limits_from_the_review_file", "", R"({"thresholds": {"noiseMaxPath": 300, "bikeMaxArea": 901}})",
     "bike noise bike noise"},
    {"flags_over_the_review_file", "--noise-max-path 200 --bike-min-path 450",
     R"({"thresholds": {"noiseMaxPath": 300, "bikeMinPath": 100}})", "car car car noise"},
};

class ReportLimits : public testing::TestWithParam<LimitsCase> {};

TEST_P(ReportLimits, ClassesChangeExactlyAtTheLimits) {
  const LimitsCase& c = GetParam();
  FixtureCopy fixture;
  if (c.reviewJson) std::ofstream(fixture.data / "review.json") << c.reviewJson;
  const ReportRun run = runReport(std::string(c.args) + " " + quoted(fixture.data.string()));
  ASSERT_EQ(run.status, 0) << run.err;
  std::string categories;
  for (const std::string& word : column(run.out, 1)) categories += (categories.empty() ? "" : " ") + word;
  EXPECT_EQ(categories, c.categories);
  // Without corrections the automatic category is the category.
  EXPECT_EQ(column(run.out, 2), column(run.out, 1));
  // A bike gets its marker frame (start + 5), everything else an empty cell.
  const std::vector<std::string> markers = column(run.out, 8), cats = column(run.out, 1);
  for (std::size_t i = 0; i < cats.size(); ++i) EXPECT_EQ(markers[i].empty(), cats[i] != "bike") << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportLimits, testing::ValuesIn(kLimitsCases), CaseName());

TEST(ReportLimitsJson, CarryTheLimitsUsedAndFullSinglePrecision) {
  FixtureCopy fixture;
  const ReportRun run = runReport("--json --bike-max-area 0.1 --noise-max-path 1e-3 " + quoted(fixture.data.string()));
  ASSERT_EQ(run.status, 0) << run.err;
  // The shortest text that reads back to the same float, not the double it widens to.
  EXPECT_NE(run.out.find(R"("limits":{"noiseMaxPath":0.001,"bikeMinPath":400.0,"bikeMaxArea":0.1})"),
            std::string::npos)
      << run.out;
}

// A list of one object whose measures need more than three decimals.
TEST(ReportLimitsJson, MeasuresKeepEveryDigitOfTheFloat) {
  FixtureCopy fixture(Files{{"detections.txt", "10 : 7 car 0 0 1.1 1.3, \n11 : 7 car 0.1 0.2 1.1 1.3, \n"},
                       {"CONFIG.txt", "frames\nmasks\ndetections.txt\n12\n0, 0, 10, 10\n"}});
  const ReportRun json = runReport("--json " + quoted(fixture.data.string()));
  const ReportRun csv = runReport(quoted(fixture.data.string()));
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json row = nlohmann::json::parse(json.out).at("trajectories").at(0);
  const float path = std::hypot(0.1f, 0.2f), area = 1.1f * 1.3f;
  EXPECT_EQ(static_cast<float>(row.at("pathLength").get<double>()), path);
  EXPECT_EQ(static_cast<float>(row.at("meanBoxArea").get<double>()), area);
  EXPECT_EQ(csv.out, std::string(kCsvHeader) + "7,noise,noise,10,11,2,0.224,1.430,\n");
}

TEST(ReportCorrections, ApplyOnTheirListAndNotOnAnother) {
  FixtureCopy fixture;
  const std::string list = (fixture.data / "detections.txt").string();
  const std::optional<DetectionListIdentity> identity = detectionListIdentity(list);
  ASSERT_TRUE(identity);
  ReviewSettings settings;
  settings.corrections = {{4, kBike}, {1, kNoise}};
  settings.detectionList = identity;
  std::ofstream(fixture.data / "review.json") << serializeReviewSettings(settings);

  const ReportRun onItsList = runReport(quoted(fixture.data.string()));
  ASSERT_EQ(onItsList.status, 0) << onItsList.err;
  EXPECT_EQ(onItsList.out, std::string(kCsvHeader) +
                               "1,noise,bike,10,19,10,450.000,100.000,\n"
                               "2,car,car,10,13,4,300.000,300.000,\n"
                               "4,bike,car,11,20,10,450.000,900.000,16\n"
                               "3,noise,noise,12,12,1,0.000,49.000,\n");
  const ReportRun json = runReport("--json " + quoted(fixture.data.string()));
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report.at("trajectories").at(2).at("category"), 2);
  EXPECT_EQ(report.at("trajectories").at(2).at("autoCategory"), 1);
  EXPECT_EQ(report.at("bikeMarkers"), nlohmann::json::array({16}));

  // The same bytes in a new file with another time (a copy without -p, an
  // unzip, a checkout): the same list, the corrections still apply.
  const std::string bytes = readFile(list);
  fs::remove(list);
  std::ofstream(list, std::ios::binary) << bytes;
  const timespec later[2] = {{identity->modificationTime / 1000000000 + 86400, 0},
                             {identity->modificationTime / 1000000000 + 86400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, list.c_str(), later, 0), 0);
  const ReportRun onACopy = runReport(quoted(fixture.data.string()));
  ASSERT_EQ(onACopy.status, 0) << onACopy.err;
  EXPECT_EQ(onACopy.out, onItsList.out);
  EXPECT_EQ(onACopy.err.find("review.json"), std::string::npos) << onACopy.err;

  // The list changes: the corrections stay in the file but do not apply.
  std::ofstream(list, std::ios::app) << "21 : \n";
  const ReportRun onAnother = runReport(quoted(fixture.data.string()));
  ASSERT_EQ(onAnother.status, 0) << onAnother.err;
  EXPECT_EQ(onAnother.out, kExpectedCsv);
  EXPECT_NE(onAnother.err.find("review.json"), std::string::npos) << onAnother.err;
}

TEST(ReportCorrections, DamagedReviewFileRunsOnTheDefaultsAndSaysSo) {
  const std::string damaged = "{\"thresholds\": {\"noiseMaxPath\": 300,";
  FixtureCopy fixture(Files{{"review.json", damaged}});
  const ReportRun run = runReport("--bike-min-path 450 " + quoted(fixture.data.string()));
  ASSERT_EQ(run.status, 0) << run.err;
  // The file's limit is not used; the flag still is.
  EXPECT_EQ(column(run.out, 1), (std::vector<std::string>{"car", "car", "car", "noise"}));
  EXPECT_NE(run.err.find("review file \""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("default settings"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(fixture.data / "review.json"), damaged);  // left as it is
}

// --- Track edits -----------------------------------------------------------

// The fixture's review file with an edit log made on its list: 1 split at
// frame 15 (its entries from there on become 7), the noise blip 3 deleted, an
// edit that cannot apply (8 is not there) and an entry that cannot be read.
std::string reviewWithEdits(const fs::path& list) {
  const std::optional<DetectionListIdentity> identity = detectionListIdentity(list.string());
  EXPECT_TRUE(identity);
  ReviewSettings settings;
  settings.detectionList = identity;
  settings.edits.log = {TrackEdit::split(1, 15, 7), TrackEdit::remove(3), TrackEdit::merge(2, 8)};
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(serializeReviewSettings(settings));
  doc["edits"]["log"].push_back({{"op", "mrege"}, {"keep", 1}, {"absorb", 2}});
  return doc.dump(2);
}

// Columns object_id, start_frame and end_frame of each row.
std::vector<std::string> spans(const std::string& csv) {
  const std::vector<std::string> ids = column(csv, 0), starts = column(csv, 3), ends = column(csv, 4);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < ids.size(); ++i) out.push_back(ids[i] + " " + starts[i] + "-" + ends[i]);
  return out;
}

TEST(ReportEdits, TheLogAppliesBeforeMeasuringAndNoEditsLeavesItOut) {
  FixtureCopy fixture;
  std::ofstream(fixture.data / "review.json") << reviewWithEdits(fixture.data / "detections.txt");
  const std::string folder = quoted(fixture.data.string());

  const ReportRun edited = runReport(folder);
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_EQ(spans(edited.out), (std::vector<std::string>{"1 10-14", "2 10-13", "4 11-20", "7 15-19"}));
  // The part split off is measured on its own entries: 4 steps of 50 pixels.
  EXPECT_NE(edited.out.find(",15,19,5,200.000,"), std::string::npos) << edited.out;
  // One line for the edit that cannot apply and one for the entry that cannot be read.
  EXPECT_NE(edited.err.find("edit 3: "), std::string::npos) << edited.err;
  EXPECT_NE(edited.err.find("skipped, kept in the log"), std::string::npos) << edited.err;
  EXPECT_NE(edited.err.find("mrege"), std::string::npos) << edited.err;

  const ReportRun raw = runReport("--no-edits " + folder);
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out, kExpectedCsv);
  EXPECT_EQ(raw.err.find("edit 3: "), std::string::npos) << raw.err;
}

TEST(ReportEdits, SwitchCandidatesArePairsOfTheEditedTracks) {
  FixtureCopy fixture;
  std::ofstream(fixture.data / "review.json") << reviewWithEdits(fixture.data / "detections.txt");
  const std::string folder = quoted(fixture.data.string());
  const std::string header = "sequence,first_id,second_id,gap_frames,gap_pixels\n";

  // 7 starts the frame after 1 ends, where 1's velocity carries it.
  const ReportRun edited = runReport("--switch-candidates " + folder);
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_EQ(edited.out, header + fixture.data.string() + ",1,7,1,0.0\n");
  // The tracker's own tracks hold no such pair.
  const ReportRun raw = runReport("--switch-candidates --no-edits " + folder);
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out, header);
  // One mode at a time.
  EXPECT_EQ(runReport("--switch-candidates --counts " + folder).status, 2);
}

// --- Counting ---------------------------------------------------------------

// Slot 0: a line down the frame at x = 220 (window x 240), top to bottom. Cars 2
// and 4 and bike 1 cross it eastwards, at frames 13, 16 and 15; noise 3 never.
const char* const kLineDrawings =
    "<settings><shapes><shape><shapeNum>0</shapeNum>"
    "<point><X>240</X><Y>10</Y></point><point><X>240</X><Y>410</Y></point>"
    "</shape></shapes></settings>";

TEST(ReportCounting, CountsPerClassDirectionAndBin) {
  FixtureCopy fixture(Files{{"gt.xml", kLineDrawings}});
  const ReportRun run = runReport("--counts --bin-frames 5 " + quoted(fixture.data.string()));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string seq = fixture.data.string();
  std::string expected = "sequence,slot,slot_key,slot_name,kind,category,direction,bin_start,bin_end,count\n";
  const char* rows[] = {"car,forward,10,14,0",  "car,forward,15,19,0",  "car,forward,20,20,0",
                        "car,backward,10,14,1", "car,backward,15,19,1", "car,backward,20,20,0",
                        "bike,forward,10,14,0", "bike,forward,15,19,0", "bike,forward,20,20,0",
                        "bike,backward,10,14,0", "bike,backward,15,19,1", "bike,backward,20,20,0"};
  for (const char* row : rows) expected += seq + ",0,1,,line," + row + "\n";
  EXPECT_EQ(run.out, expected);
}

TEST(ReportCounting, CrossingsInFrameOrderWithCorrectedClasses) {
  FixtureCopy fixture(Files{{"gt.xml", kLineDrawings}, {"review.json", R"({"corrections": [{"objectId": 2, "category": "bike"}]})"}});
  const ReportRun run = runReport("--crossings " + quoted(fixture.data.string()));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string seq = fixture.data.string();
  EXPECT_EQ(run.out, "sequence,object_id,category,slot,slot_key,slot_name,frame,direction,counted,net\n" + seq +
                         ",2,bike,0,1,,13,backward,1,-1\n" + seq + ",1,bike,0,1,,15,backward,1,-1\n" + seq +
                         ",4,car,0,1,,16,backward,1,-1\n");
}

// Car 5 (30 x 30 boxes, centre y 45) stops at the line x = 220 and edges
// across it, back and across again: three crossings, one count.
const char* const kJitterList =
    "10 : 5 car 85 30 30 30, \n11 : 5 car 135 30 30 30, \n12 : 5 car 195 30 30 30, \n"
    "13 : 5 car 215 30 30 30, \n14 : 5 car 195 30 30 30, \n15 : 5 car 215 30 30 30, \n"
    "16 : 5 car 285 30 30 30, \n17 : 5 car 335 30 30 30, \n";

TEST(ReportCounting, JitterOnTheLineCountsOnceAtItsLastCrossing) {
  FixtureCopy fixture(Files{{"gt.xml", kLineDrawings}, {"detections.txt", kJitterList}});
  const std::string seq = fixture.data.string();
  const ReportRun crossings = runReport("--crossings " + quoted(seq));
  ASSERT_EQ(crossings.status, 0) << crossings.err;
  EXPECT_EQ(crossings.out, "sequence,object_id,category,slot,slot_key,slot_name,frame,direction,counted,net\n" + seq +
                               ",5,car,0,1,,13,backward,0,-1\n" + seq + ",5,car,0,1,,14,forward,0,-1\n" + seq +
                               ",5,car,0,1,,15,backward,1,-1\n");
  const ReportRun counts = runReport("--counts " + quoted(seq));
  ASSERT_EQ(counts.status, 0) << counts.err;
  EXPECT_EQ(counts.out, "sequence,slot,slot_key,slot_name,kind,category,direction,bin_start,bin_end,count\n" + seq +
                            ",0,1,,line,car,forward,10,20,0\n" + seq + ",0,1,,line,car,backward,10,20,1\n" + seq +
                            ",0,1,,line,bike,forward,10,20,0\n" + seq + ",0,1,,line,bike,backward,10,20,0\n");
}

TEST(ReportCounting, DrawingsOptionReplacesEachFoldersFile) {
  FixtureCopy fixture;
  ScratchFolder other;
  std::ofstream(other.path / "lines.xml") << kLineDrawings;
  const ReportRun run =
      runReport("--crossings --drawings " + quoted((other.path / "lines.xml").string()) + " " + quoted(fixture.data.string()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4) << run.out;
}

// --- Flows, clock bins, manual counts, anchor -----------------------------------

// Three gates down the frame at x = 100, 220 and 340 (window x 120, 240, 360).
// Car 5 drives east through all three, car 6 through the first two, bike 7
// through the third only; eastwards is `backward` on a line drawn top to bottom.
const char* const kThreeGates =
    "<settings><shapes>"
    "<shape><shapeNum>0</shapeNum><point><X>120</X><Y>10</Y></point><point><X>120</X><Y>410</Y></point></shape>"
    "<shape><shapeNum>1</shapeNum><point><X>240</X><Y>10</Y></point><point><X>240</X><Y>410</Y></point></shape>"
    "<shape><shapeNum>2</shapeNum><point><X>360</X><Y>10</Y></point><point><X>360</X><Y>410</Y></point></shape>"
    "</shapes></settings>";
const char* const kThreeGatesList =
    "10 : 5 car 0 45 30 30, 6 car 40 45 30 30, \n"
    "11 : 5 car 50 45 30 30, 6 car 90 45 30 30, \n"
    "12 : 5 car 100 45 30 30, 6 car 140 45 30 30, 7 car 250 45 10 10, \n"
    "13 : 5 car 150 45 30 30, 6 car 190 45 30 30, 7 car 280 45 10 10, \n"
    "14 : 5 car 200 45 30 30, 6 car 240 45 30 30, 7 car 310 45 10 10, \n"
    "15 : 5 car 250 45 30 30, 6 car 290 45 30 30, 7 car 340 45 10 10, \n"
    "16 : 5 car 300 45 30 30, 7 car 370 45 10 10, \n"
    "17 : 5 car 350 45 30 30, 7 car 400 45 10 10, \n"
    "18 : 5 car 400 45 30 30, \n"
    "19 : 5 car 450 45 30 30, \n"
    "20 : \n";
// Limits that make 7 (path 150, 10 x 10) a bike; 0.1 frames per second, so a
// minute is 6 frames; slot 1 named.
const char* const kThreeGatesReview =
    R"({"thresholds": {"noiseMaxPath": 50, "bikeMinPath": 100, "bikeMaxArea": 500},
        "playback": {"framesPerSecond": 0.1}, "slots": {"1": "middle"}})";

struct ThreeGates : FixtureCopy {
  ThreeGates()
      : FixtureCopy(Files{{"gt.xml", kThreeGates}, {"detections.txt", kThreeGatesList}, {"review.json", kThreeGatesReview}}) {}
  std::string folder() const { return data.string(); }
};

// The rows of a CSV, each split into its fields.
std::vector<std::vector<std::string>> csvRows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

TEST(ReportFlows, EveryPairOfGatesListedWithTheTracksOriginAndDestination) {
  ThreeGates fixture;
  const ReportRun run = runReport("--flows " + quoted(fixture.folder()));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto rows = csvRows(run.out);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (std::vector<std::string>{"sequence", "origin_slot", "origin_key", "origin_name", "destination_slot",
                                               "destination_key", "destination_name", "category", "bin_start", "bin_end",
                                               "count"}));
  // origin, destination, category -> count; every other pair is listed with 0.
  const std::map<std::string, std::string> expected = {
      {"0 1 car", "1"}, {"0 2 car", "1"}, {"2 - bike", "1"}};
  // 3 origins x (2 other gates and "-") x car, bike.
  ASSERT_EQ(rows.size(), 1u + 3 * 3 * 2) << run.out;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& r = rows[i];
    ASSERT_EQ(r.size(), 11u) << run.out;
    SCOPED_TRACE(r[1] + " -> " + r[4] + " " + r[7]);
    EXPECT_NE(r[1], r[4]);
    EXPECT_EQ(r[8] + "-" + r[9], "10-20");
    const auto found = expected.find(r[1] + " " + r[4] + " " + r[7]);
    EXPECT_EQ(r[10], found == expected.end() ? "0" : found->second);
    if (r[4] == "1") {
      EXPECT_EQ(r[5] + "," + r[6], "2,middle");
    }
    if (r[4] == "-") {
      EXPECT_EQ(r[5] + "," + r[6], ",");
    }
  }
}

TEST(ReportClockBins, MinuteBinsAtTheReviewFilesRateWithTheLastOnePartial) {
  ThreeGates fixture;
  const ReportRun run =
      runReport("--counts --start-time 2026-03-14T07:00:00 --bin-minutes 1 " + quoted(fixture.folder()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("frame rate 0.1 per second, from playback.framesPerSecond in review.json"), std::string::npos)
      << run.err;
  const auto rows = csvRows(run.out);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].back(), "partial");
  // slot, category, direction, bin_start -> the rest of the row.
  struct Expected {
    const char* key;
    const char* tail;  // bin_end,count,time_start,time_end,partial
  };
  const Expected cases[] = {
      {"0 car backward 10", "15,2,2026-03-14T07:00:00,2026-03-14T07:01:00,0"},
      {"0 car backward 16", "20,0,2026-03-14T07:01:00,2026-03-14T07:02:00,1"},
      {"2 car backward 16", "20,1,2026-03-14T07:01:00,2026-03-14T07:02:00,1"},
      {"2 bike backward 10", "15,1,2026-03-14T07:00:00,2026-03-14T07:01:00,0"},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.key);
    int found = 0;
    for (const auto& r : rows) {
      if (r.size() != 13 || r[1] + " " + r[5] + " " + r[6] + " " + r[7] != c.key) continue;
      ++found;
      EXPECT_EQ(r[8] + "," + r[9] + "," + r[10] + "," + r[11] + "," + r[12], c.tail);
    }
    EXPECT_EQ(found, 1) << run.out;
  }
  // The flows take the same bins.
  const ReportRun flows =
      runReport("--flows --start-time 2026-03-14T07:00:00 --bin-minutes 1 " + quoted(fixture.folder()));
  ASSERT_EQ(flows.status, 0) << flows.err;
  EXPECT_NE(flows.out.find(",0,1,,2,q,,car,16,20,1,2026-03-14T07:01:00,2026-03-14T07:02:00,1\n"), std::string::npos)
      << flows.out;
}

// At 0.1 frames per second the one bin (frames 10-20) lasts 110 s, so a count
// of n is n x 3600 / 110 vehicles an hour. Slot 0 (2 cars) against 2 matches;
// slot 2 (1 car) against 3: GEH = sqrt(2 (A - M)^2 / (A + M)) = 8.09 on the
// hourly flows, error -66.67 %.
TEST(ReportCompareCounts, DifferencePercentErrorAndGehPerRowAndSummaries) {
  ThreeGates fixture;
  std::ofstream(fixture.data / "manual.csv")
      << "slot,category,direction,bin_start,bin_end,count\n0,car,backward,10,20,2\n2,car,backward,10,20,3\n";
  const ReportRun run =
      runReport("--compare-counts " + quoted((fixture.data / "manual.csv").string()) + " " + quoted(fixture.folder()));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string seq = fixture.folder();
  EXPECT_EQ(run.out,
            "sequence,level,slot,slot_key,slot_name,category,direction,bin_start,bin_end,rows,automatic,manual,"
            "difference,percent_error,geh,geh_below_5\n" +
                seq + ",row,0,1,,car,backward,10,20,1,2,2,0,0.00,0.00,1\n" + seq + ",slot,0,1,,,,,,1,2,2,0,0.00,,1.000\n" +
                seq + ",row,2,q,,car,backward,10,20,1,1,3,-2,-66.67,8.09,0\n" + seq +
                ",slot,2,q,,,,,,1,1,3,-2,-66.67,,0.000\n" + seq + ",total,,,,,,,,2,3,5,-2,-40.00,,0.500\n");
}

TEST(ReportCompareCounts, ManualRowMatchingNoBinIsAnErrorNamingItsLine) {
  ThreeGates fixture;
  std::ofstream(fixture.data / "manual.csv")
      << "slot,category,direction,bin_start,bin_end,count\n0,car,backward,10,20,2\n0,car,backward,10,19,2\n";
  const ReportRun run =
      runReport("--compare-counts " + quoted((fixture.data / "manual.csv").string()) + " " + quoted(fixture.folder()));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_NE(run.err.find("manual.csv\", line 3: bin_start 10 and bin_end 19 match no bin"), std::string::npos) << run.err;
}

// Car 8's box (30 x 30) slides down towards a line across the frame at y = 100:
// its lower edge crosses it (at frame 18), its centre never does.
const char* const kAcrossLine =
    "<settings><shapes><shape><shapeNum>0</shapeNum>"
    "<point><X>20</X><Y>110</Y></point><point><X>420</X><Y>110</Y></point>"
    "</shape></shapes></settings>";
const char* const kLowerEdgeList =
    "10 : 8 car 0 55 30 30, \n11 : 8 car 50 57 30 30, \n12 : 8 car 100 59 30 30, \n13 : 8 car 150 61 30 30, \n"
    "14 : 8 car 200 63 30 30, \n15 : 8 car 250 65 30 30, \n16 : 8 car 300 67 30 30, \n17 : 8 car 350 69 30 30, \n"
    "18 : 8 car 400 71 30 30, \n19 : 8 car 450 73 30 30, \n20 : \n";

TEST(ReportAnchor, BottomCentreCountsTheLowerEdgeFromTheReviewFileOrTheFlag) {
  struct Case {
    const char* name;
    const char* review;  // review.json, nullptr for none
    const char* flag;
    const char* forwardCount;
  };
  const Case cases[] = {
      {"centre_by_default", nullptr, "", "0"},
      {"flag", nullptr, "--anchor bottom-centre", "1"},
      {"review_file", R"({"counting": {"anchor": "bottom-centre"}})", "", "1"},
      {"flag_over_the_review_file", R"({"counting": {"anchor": "bottom-centre"}})", "--anchor centre", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files files{{"gt.xml", kAcrossLine}, {"detections.txt", kLowerEdgeList}};
    if (c.review != nullptr) files.emplace_back("review.json", c.review);
    FixtureCopy fixture(files);
    const ReportRun run = runReport(std::string("--counts ") + c.flag + " " + quoted(fixture.data.string()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(",0,1,,line,car,forward,10,20," + std::string(c.forwardCount) + "\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(",0,1,,line,car,backward,10,20,0\n"), std::string::npos) << run.out;
  }
}

// --- Figures -------------------------------------------------------------------

// The numbers a figure carries in its SVG <desc> are the report's own: each
// kind drawn from the three gates and read back, against the CSV of the same folder.
std::string svgDescription(const fs::path& file) {
  const SvgDocument svg = readSvg(readFile(file));
  EXPECT_TRUE(svg.parsed) << file;
  return svg.description;
}

// "slot,category,direction,bin_start,bin_end,count" lines of a counts CSV (rows
// in the order of the figure: per slot, direction, category).
std::set<std::string> countsAsFigureRows(const std::string& csv) {
  std::set<std::string> lines;
  const auto rows = csvRows(csv);
  for (std::size_t i = 1; i < rows.size(); ++i)
    lines.insert(rows[i][1] + "," + rows[i][2] + "," + rows[i][5] + "," + rows[i][6] + "," + rows[i][7] + "," +
                 rows[i][8] + "," + rows[i][9]);
  return lines;
}

std::set<std::string> descriptionRows(const std::string& description, std::size_t skipLines) {
  std::set<std::string> lines;
  std::istringstream in(description);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line); ++n)
    if (n >= skipLines && !line.empty()) lines.insert(line);
  return lines;
}

TEST(ReportFigures, EachKindCarriesTheReportsNumbers) {
  ThreeGates fixture;
  const std::string folder = quoted(fixture.folder());
  const fs::path out = fixture.scratch.path;

  // counts: per slot, category, direction and bin, as --counts writes them.
  const ReportRun counts = runReport("--counts --bin-frames 5 " + folder);
  ASSERT_EQ(counts.status, 0) << counts.err;
  ASSERT_EQ(runReport("--figure counts --bin-frames 5 --out " + quoted((out / "counts.svg").string()) + " " + folder).status, 0);
  const std::string countsDesc = svgDescription(out / "counts.svg");
  ASSERT_EQ(countsDesc.rfind("slot,key,category,direction,bin_start,bin_end,count\n", 0), 0u) << countsDesc;
  EXPECT_EQ(descriptionRows(countsDesc, 1), countsAsFigureRows(counts.out));

  // flows: the matrix cells are the --flows rows.
  const ReportRun flows = runReport("--flows " + folder);
  ASSERT_EQ(flows.status, 0) << flows.err;
  ASSERT_EQ(runReport("--figure flows --out " + quoted((out / "flows.svg").string()) + " " + folder).status, 0);
  std::set<std::string> flowRows;
  const auto rows = csvRows(flows.out);
  for (std::size_t i = 1; i < rows.size(); ++i) flowRows.insert(rows[i][1] + "," + rows[i][4] + "," + rows[i][7] + "," + rows[i][10]);
  std::set<std::string> cells;
  for (const std::string& cell : descriptionRows(svgDescription(out / "flows.svg"), 1))
    if (cell.substr(0, 2) != cell.substr(2, 2)) cells.insert(cell);  // the diagonal (origin = destination) is empty
  EXPECT_EQ(cells, flowRows);

  // map: the slots' totals, and the tracks drawn are the report's cars and bikes.
  const ReportRun whole = runReport("--counts " + folder);
  ASSERT_EQ(runReport("--figure map --out " + quoted((out / "map.svg").string()) + " " + folder).status, 0);
  const std::string mapDesc = svgDescription(out / "map.svg");
  EXPECT_EQ(mapDesc.rfind("tracks,car,2\ntracks,bike,1\n", 0), 0u) << mapDesc;
  std::set<std::string> slotTotals;
  const auto countRows = csvRows(whole.out);
  for (std::size_t i = 1; i < countRows.size(); ++i) {
    const auto& r = countRows[i];
    slotTotals.insert(r[1] + "," + r[2] + "," + r[3] + "," + r[4] + "," + r[5] + "," + r[6] + "," + r[9]);
  }
  EXPECT_EQ(descriptionRows(mapDesc, 3), slotTotals);

  // density: every entry of the cars and bikes is an anchor (5: 10, 6: 6, 7: 6).
  ASSERT_EQ(runReport("--figure density --out " + quoted((out / "density.svg").string()) + " " + folder).status, 0);
  EXPECT_EQ(svgDescription(out / "density.svg").rfind("anchors,22\ntracks,car,2\ntracks,bike,1\n", 0), 0u);
}

TEST(ReportFigures, OutputThatCannotBeWrittenIsAnInputErrorAndLeavesNothing) {
  ThreeGates fixture;
  const fs::path folder = fixture.scratch.path / "no-such-folder";
  const ReportRun run =
      runReport("--figure counts --out " + quoted((folder / "counts.png").string()) + " " + quoted(fixture.folder()));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no-such-folder/counts.png"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(folder));
  // A folder without drawings still gets its map, with one line saying so.
  fs::remove(fixture.data / "gt.xml");
  const fs::path map = fixture.scratch.path / "map.svg";
  const ReportRun bare = runReport("--figure map --out " + quoted(map.string()) + " " + quoted(fixture.folder()));
  EXPECT_EQ(bare.status, 0) << bare.err;
  EXPECT_NE(bare.err.find("the figure shows no slots"), std::string::npos) << bare.err;
  EXPECT_EQ(svgDescription(map).rfind("tracks,car,2\ntracks,bike,1\n", 0), 0u);
}

// Frames 10-20 of a textured road, each with a white block (a passing vehicle)
// somewhere else along a band: the map's background is the frames' median,
// the road without the blocks, and the PNG has the frames' size.
TEST(ReportFigures, MapPngHasTheFramesSizeAndTheirMedianAsBackground) {
  constexpr int w = 640, h = 400;
  ThreeGates fixture;
  std::ofstream(fixture.data / "CONFIG.txt") << "frames/%07d.png\n-\ndetections.txt\n21\n100, 0, 200, 200\n";
  fs::create_directories(fixture.data / "frames");
  cv::Mat road(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) road.at<cv::Vec3b>(y, x) = cv::Vec3b(60 + (x * 3 + y) % 90, 80 + (x + y * 5) % 70, 50 + y % 60);
  for (int f = 10; f <= 20; ++f) {
    cv::Mat frame = road.clone();
    frame(cv::Rect(40 * (f - 10), 300, 50, 30)).setTo(cv::Scalar(250, 250, 250));
    char name[32];
    std::snprintf(name, sizeof name, "%07d.png", f);
    ASSERT_TRUE(cv::imwrite((fixture.data / "frames" / name).string(), frame));
  }
  const fs::path png = fixture.scratch.path / "map.png";
  const ReportRun run = runReport("--figure map --out " + quoted(png.string()) + " " + quoted(fixture.folder()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("background"), std::string::npos) << run.err;  // every sampled frame read
  const cv::Mat map = cv::imread(png.string(), cv::IMREAD_COLOR);
  ASSERT_EQ(map.cols, w);
  ASSERT_EQ(map.rows, h);
  // Where each frame had its block, away from the gates (x = 100, 220, 340),
  // the map shows the road: no single frame and no mean would.
  for (int f = 10; f <= 20; ++f) {
    SCOPED_TRACE("block of frame " + std::to_string(f));
    int roadLike = 0, total = 0;
    for (int y = 305; y < 330; y += 5)
      for (int x = 40 * (f - 10) + 2; x < 40 * (f - 10) + 50; x += 6) {
        if (std::abs(x - 100) < 8 || std::abs(x - 220) < 8 || std::abs(x - 340) < 8) continue;
        ++total;
        const cv::Vec3b got = map.at<cv::Vec3b>(y, x), want = road.at<cv::Vec3b>(y, x);
        int worst = 0;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(got[c]) - int(want[c])));
        if (worst <= 6) ++roadLike;
      }
    EXPECT_GE(roadLike * 4, total * 3) << roadLike << " of " << total;
  }
}

// --- Several folders -----------------------------------------------------------

TEST(ReportFolders, OneTableInArgumentOrderAndAFailingFolderKeepsTheOthers) {
  FixtureCopy first, second(Files{{"detections.txt", "10 : 8 car 0 0 30 30, \n"}});
  const std::string a = first.data.string(), b = second.data.string(), bad = (second.scratch.path / "absent").string();
  const ReportRun run = runReport(quoted(a) + " " + quoted(bad) + " " + quoted(b));
  EXPECT_EQ(run.status, 1);
  std::string expected = std::string("sequence,") + kCsvHeader;
  std::istringstream rows(kExpectedRows);
  for (std::string row; std::getline(rows, row);) expected += a + "," + row + "\n";
  expected += b + ",8,noise,noise,10,10,1,0.000,900.000,\n";
  EXPECT_EQ(run.out, expected);
  EXPECT_NE(run.err.find("trackreview-report: data folder \"" + bad + "\" does not exist"), std::string::npos)
      << run.err;
  // Each folder's messages stay together, in argument order.
  EXPECT_LT(run.err.find(a + "/detections.txt"), run.err.find(bad)) << run.err;
  EXPECT_LT(run.err.find(bad), run.err.find(b + "/detections.txt")) << run.err;
}

TEST(ReportFolders, JsonIsAnArrayOfFolderReportsWithTheirSequence) {
  FixtureCopy first, second;
  const std::string a = first.data.string(), b = second.data.string();
  const ReportRun run = runReport("--json " + quoted(a) + " " + quoted(b) + " " + quoted(a));
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json reports = nlohmann::json::parse(run.out);
  ASSERT_TRUE(reports.is_array());
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].at("sequence"), a);
  EXPECT_EQ(reports[1].at("sequence"), b);
  EXPECT_EQ(reports[2].at("sequence"), a);
  for (const nlohmann::json& r : reports) EXPECT_EQ(r.at("trajectories").size(), 4u);
}

TEST(ReportFolders, CountsOfEveryFolderUnderOneHeader) {
  FixtureCopy first(Files{{"gt.xml", kLineDrawings}}), second(Files{{"gt.xml", kLineDrawings}});
  const ReportRun run = runReport("--counts " + quoted(first.data.string()) + " " + quoted(second.data.string()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1 + 2 * 4) << run.out;
  EXPECT_EQ(run.out.find("sequence,"), 0u);
  EXPECT_EQ(run.out.find("sequence,", 1), std::string::npos);
}

// --- Runs that are empty or impossible ----------------------------------------

struct WarningCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // over the fixture
  const char* warning;
};
void PrintTo(const WarningCase& row, std::ostream* os) { *os << row.name; }

const WarningCase kWarningCases[] = {
    {"no_frames_in_range", {{"CONFIG.txt", "frames\nmasks\ndetections.txt\n10\n100, 0, 200, 200\n"}},
     "leaves no frame to report"},
    {"no_object_read", {{"detections.txt", "10 : \n11 : 5 car 1, \n"}}, "no object was read"},
    {"region_not_numbers", {{"CONFIG.txt", "frames\nmasks\ndetections.txt\n21\na, b, c, d\n"}},
     "\"a, b, c, d\", is not four numbers"},
    {"region_with_a_unit", {{"CONFIG.txt", "frames\nmasks\ndetections.txt\n21\n100, 0, 200, 200px\n"}},
     "is not four numbers"},
};

class ReportWarnings : public testing::TestWithParam<WarningCase> {};

TEST_P(ReportWarnings, WarnAndExitZero) {
  const WarningCase& c = GetParam();
  FixtureCopy fixture(c.files);
  const ReportRun run = runReport(quoted(fixture.data.string()));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind(kCsvHeader, 0), 0u) << run.out;
  EXPECT_NE(run.err.find(std::string("[warning] ")), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportWarnings, testing::ValuesIn(kWarningCases), CaseName());

TEST(ReportWarnings, CleanRunsWarnOfNothing) {
  const ReportRun run = runReport(quoted(kFixture));
  EXPECT_EQ(run.err.find("no object"), std::string::npos);
  EXPECT_EQ(run.err.find("not four numbers"), std::string::npos);
  EXPECT_EQ(run.err.find("no frame"), std::string::npos);
}

// --- Sequence folders and tracker-benchmark rows -------------------------------

// A sequence folder (seqinfo.ini, gt/gt.txt, no CONFIG.txt) beside a data
// folder whose CONFIG.txt says what the sequence folder stands for, both with
// the same list and drawings.
struct SequenceAndDataFolder {
  ScratchFolder scratch;
  fs::path seq = scratch.path / "MOT-x", data = scratch.path / "data";
  explicit SequenceAndDataFolder(const std::string& rows) {
    fs::create_directories(seq / "gt");
    fs::create_directories(data);
    std::ofstream(seq / "seqinfo.ini") << "[Sequence]\nname=MOT-x\nimDir=img1\nframeRate=25\nseqLength=20\n"
                                          "imWidth=600\nimHeight=420\nimExt=.jpg\n";
    std::ofstream(seq / "gt" / "gt.txt", std::ios::binary) << rows;
    std::ofstream(data / "gt.txt", std::ios::binary) << rows;
    std::ofstream(data / "CONFIG.txt") << "img1\n-\ngt.txt\n21\n0, 0, 600, 420\n";
    std::ofstream(seq / "gt.xml") << kLineDrawings;
    std::ofstream(data / "gt.xml") << kLineDrawings;
  }
};

// Tracks 1 (a bike's box), 2 and 4 (cars) and 3 (noise) in frames 10-20, as
// rows in any order with every column; one untracked row.
const char* const kTrackerRows =
    "13,4,100,45,30,30,1,1,1,-1\n10,1,0,45,10,10,0.5,2,0.25,-1\n11,1,50,45,10,10,0.75,2,0.5,-1\n"
    "12,3,7,7,7,7,0.125,1,1,-1\n11,4,0,45,30,30,1,1,1,-1\n12,1,100,45,10,10,1,2,1,-1\n"
    "10,2,0,300,20,20,1,1,1,-1\n11,2,100,300,20,20,1,1,1,-1\n12,4,50,45,30,30,1,1,1,-1\n"
    "13,2,300,300,20,20,1,1,1,-1\n13,1,150,45,10,10,1,2,1,-1\n14,1,200,45,10,10,1,2,1,-1\n"
    "14,4,150,45,30,30,1,1,1,-1\n15,1,250,45,10,10,1,2,1,-1\n15,4,200,45,30,30,1,1,1,-1\n"
    "16,1,300,45,10,10,1,2,1,-1\n16,4,250,45,30,30,1,1,1,-1\n17,1,350,45,10,10,1,2,1,-1\n"
    "17,4,300,45,30,30,1,1,1,-1\n18,1,400,45,10,10,1,2,1,-1\n18,4,350,45,30,30,1,1,1,-1\n"
    "19,1,450,45,10,10,1,2,1,-1\n19,4,400,45,30,30,1,1,1,-1\n20,4,450,45,30.5,30.25,0.875,1,1,-1\n"
    "16,-1,9,9,9,9,1,-1,-1,-1\n";

// Every mode reads the sequence folder exactly as the data folder its five
// lines describe (apart from the folder's name in the rows), and says which
// tracks it read.
TEST(ReportSequence, EveryModeReadsItAsItsFiveLines) {
  SequenceAndDataFolder folders(kTrackerRows);
  const std::string seq = folders.seq.string(), data = folders.data.string();
  for (const char* mode : {"", "--json", "--counts", "--crossings", "--mot", "--mot --drop-noise"}) {
    SCOPED_TRACE(mode);
    const ReportRun fromSeq = runReport(std::string(mode) + " " + quoted(seq));
    const ReportRun fromData = runReport(std::string(mode) + " " + quoted(data));
    ASSERT_EQ(fromSeq.status, 0) << fromSeq.err;
    ASSERT_EQ(fromData.status, 0) << fromData.err;
    std::string expected = fromData.out;
    for (std::size_t at; (at = expected.find(data)) != std::string::npos;) expected.replace(at, data.size(), seq);
    EXPECT_EQ(fromSeq.out, expected);
    EXPECT_NE(fromSeq.err.find(seq + ": tracks from gt/gt.txt\n"), std::string::npos) << fromSeq.err;
    EXPECT_NE(fromSeq.err.find("gt.txt: 1 untracked row (id -1) left out"), std::string::npos) << fromSeq.err;
  }
  const ReportRun csv = runReport(quoted(seq));
  EXPECT_EQ(csv.out, std::string(kCsvHeader) +
                         "1,bike,bike,10,19,10,450.000,100.000,15\n"
                         "2,car,car,10,13,3,300.000,400.000,\n"
                         "4,car,car,11,20,10,450.250,902.263,\n"
                         "3,noise,noise,12,12,1,0.000,49.000,\n");
}

// --tracks FILE replaces the sequence's own tracks (found from the working
// directory); tracker-benchmark rows are read by their content, not a name.
TEST(ReportSequence, TracksOptionFromTheWorkingDirectory) {
  SequenceAndDataFolder folders("1,1,0,0,5,5\n");
  std::ofstream(folders.scratch.path / "result.data") << kTrackerRows;
  const ReportRun run = runReport("--tracks result.data " + quoted(folders.seq.string()), folders.scratch.path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(column(run.out, 0), (std::vector<std::string>{"1", "2", "4", "3"}));
  EXPECT_NE(run.err.find(": tracks from result.data (--tracks)"), std::string::npos) << run.err;
}

std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Imported and exported: the same rows with x, y, z as -1, sorted by frame
// then id, the numbers as read; the untracked row left out. --drop-noise
// leaves out the tracks whose class (after corrections) is noise.
TEST(ReportMot, RoundTripOfATrackerList) {
  SequenceAndDataFolder folders(kTrackerRows);
  const ReportRun run = runReport("--mot " + quoted(folders.seq.string()));
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> expected;
  for (const std::string& row : sortedLines(kTrackerRows)) {
    if (row.find(",-1,") == 2) continue;  // untracked
    const std::size_t seventh = [&row] {
      std::size_t at = 0;
      for (int i = 0; i < 7; ++i) at = row.find(',', at) + 1;
      return at;
    }();
    expected.push_back(row.substr(0, seventh) + "-1,-1,-1");
  }
  std::istringstream out(run.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(out, line);) rows.push_back(line);
  EXPECT_EQ(rows.size(), expected.size());
  EXPECT_EQ(sortedLines(run.out), expected);
  // Sorted by frame, then id.
  EXPECT_EQ(rows.front(), "10,1,0,45,10,10,0.5,-1,-1,-1");
  EXPECT_EQ(rows.at(1), "10,2,0,300,20,20,1,-1,-1,-1");
  EXPECT_EQ(rows.back(), "20,4,450,45,30.5,30.25,0.875,-1,-1,-1");

  std::ofstream(folders.seq / "review.json") << R"({"corrections": [{"objectId": 1, "category": "noise"}]})";
  const ReportRun dropped = runReport("--mot --drop-noise " + quoted(folders.seq.string()));
  ASSERT_EQ(dropped.status, 0) << dropped.err;
  std::vector<std::string> kept;  // without track 1 (corrected to noise) and noise 3
  for (const std::string& row : expected) {
    const std::string id = row.substr(row.find(',') + 1, row.find(',', row.find(',') + 1) - row.find(',') - 1);
    if (id != "1" && id != "3") kept.push_back(row);
  }
  EXPECT_EQ(kept.size(), expected.size() - 11);
  EXPECT_EQ(sortedLines(dropped.out), kept);
}

// The described list: frame n is written n + 1, conf 1, and the box 0 0 0 0
// ("the last centre again") as the last box known.
TEST(ReportMot, DescribedListInTheFormatsNumbering) {
  const ReportRun run = runReport("--mot " + quoted(kFixture));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = sortedLines(run.out);
  EXPECT_EQ(rows.size(), 25u);
  for (const char* row : {"11,1,0,45,10,10,1,-1,-1,-1", "11,2,0,300,20,20,1,-1,-1,-1", "13,2,100,300,20,20,1,-1,-1,-1",
                          "13,3,7,7,7,7,1,-1,-1,-1", "21,4,450,45,30,30,1,-1,-1,-1"})
    EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
  const ReportRun dropped = runReport("--mot --drop-noise " + quoted(kFixture));
  EXPECT_EQ(sortedLines(dropped.out).size(), 24u);
  EXPECT_EQ(dropped.out.find(",3,7,7,7,7,"), std::string::npos);
}

// --- Damaged lists, read by the window's loader and by the report alike ----

// A 1,000-line list, frames 0 to 999, each line one object; the ids 1 to 31
// come round every 31 frames, so a lost line loses no trajectory. `edit`
// changes the text of line N (1-based) before the lines are joined.
std::string thousandLines(const std::function<void(std::vector<std::string>&)>& edit = {},
                          const char* lineEnd = "\n") {
  std::vector<std::string> lines;
  for (int f = 0; f < 1000; ++f)
    lines.push_back(std::to_string(f) + " : " + std::to_string(f % 31 + 1) + " car " + std::to_string(f % 500) +
                    " 40 20 20, ");
  if (edit) edit(lines);
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

struct ListFaultCase {
  const char* name;
  std::function<std::string()> list;
  int frameCount;
  const char* warning;  // after "detection list \"PATH\"": ""  for a clean run
};
void PrintTo(const ListFaultCase& row, std::ostream* os) { *os << row.name; }

const std::string kOverLimit((std::size_t{16} << 20) + 1, 'x');

const ListFaultCase kListFaultCases[] = {
    {"clean", [] { return thousandLines(); }, 1000, ""},
    {"crlf", [] { return thousandLines({}, "\r\n"); }, 1000, ""},
    {"zero_byte_at_the_start_of_line_21",
     [] { return thousandLines([](std::vector<std::string>& l) { l[20].insert(0, 1, '\0'); }); }, 1000,
     ": skipped 1 line and 0 objects, first at line 21 (1 line with a zero byte)"},
    {"zero_byte_inside_an_object_of_line_500",
     [] { return thousandLines([](std::vector<std::string>& l) { l[499][12] = '\0'; }); }, 1000,
     ": skipped 1 line and 0 objects, first at line 500 (1 line with a zero byte)"},
    // After the final line break, in the piece that is no line of the list.
    {"zero_byte_after_the_last_line", [] { return thousandLines() + std::string(1, '\0'); }, 1000, ""},
    {"line_5_over_16_mb",
     [] { return thousandLines([](std::vector<std::string>& l) { l[4] = kOverLimit; }); }, 1000,
     ": skipped 1 line and 0 objects, first at line 5 (1 line over 16 MB)"},
    {"last_line_over_16_mb_without_a_line_break", [] { return thousandLines() + kOverLimit; }, 1001,
     ": skipped 1 line and 0 objects, first at line 1001 (1 line over 16 MB)"},
    {"range_past_the_last_line", [] { return thousandLines(); }, 1010,
     ": skipped 10 lines and 0 objects, first at line 1001 (10 lines missing after the end of the list)"},
    {"range_past_a_last_line_without_a_line_break",
     [] {
       std::string text = thousandLines();
       text.pop_back();
       return text;
     },
     1010, ": skipped 10 lines and 0 objects, first at line 1001 (10 lines missing after the end of the list)"},
    // Object 17 in frames 20 to 23, written so the number reader once misread it.
    {"ids_and_numbers_that_are_not_numbers",
     [] {
       return thousandLines([](std::vector<std::string>& l) {
         l[20] = "20 : 0x11 car 20 40 20 20, ";
         l[21] = "21 : 17.9 car 21 40 20 20, ";
         l[22] = "22 : 1e3 car 22 40 20 20, ";
         l[23] = "23 :  17 car 23 40 20 20, ";
       });
     },
     1000,
     ": skipped 0 lines and 4 objects, first at line 21 (1 object with an empty field, 3 objects with a field "
     "that is not a number)"},
};

class ListFaults : public testing::TestWithParam<ListFaultCase> {};

// The warning, the line numbers in it and the trajectories are the same in
// the window (loadRunData, then PROCESS DATA) and in the report.
TEST_P(ListFaults, SameWarningAndTrajectoriesInWindowAndReport) {
  const ListFaultCase& c = GetParam();
  ScratchFolder scratch;
  std::ofstream(scratch.path / "CONFIG.txt") << "frames\nmasks\ndetections.txt\n"
                                             << c.frameCount << "\n0, 0, 640, 480\n";
  std::ofstream(scratch.path / "detections.txt", std::ios::binary) << c.list();
  const std::string expected =
      *c.warning ? "[warning] detection list \"" + scratch.folder() + "detections.txt\"" + c.warning + "\n" : "";

  const RunData data = loadRunData(scratch.folder());
  ASSERT_TRUE(data.detectionListFound);
  std::ostringstream progress;
  RunReview window(data, ReviewSettings{}, scratch.folder() + "review.json");
  const ProcessOutcome outcome = window.process(progress);
  EXPECT_EQ(outcome.skippedInput.empty() ? std::string() : "[warning] " + outcome.skippedInput + "\n", expected);
  EXPECT_EQ(window.trajectories().size(), 31u);

  const ReportRun run = runReport(quoted(scratch.folder()));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::size_t warning = run.err.find("[warning] detection list");
  EXPECT_EQ(warning == std::string::npos ? std::string() : run.err.substr(warning), expected);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1 + 31) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ListFaults, testing::ValuesIn(kListFaultCases), CaseName());

TEST(ReportErrorsFifo, ListThatIsAPipeEndsWithStatusOneWithoutBlocking) {
  FixtureCopy fixture;
  fs::remove(fixture.data / "detections.txt");
  ASSERT_EQ(::mkfifo((fixture.data / "detections.txt").c_str(), 0600), 0);
  const ReportRun run = runReport(quoted(fixture.data.string()));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_NE(run.err.find("named pipe"), std::string::npos) << run.err;
}

}  // namespace
