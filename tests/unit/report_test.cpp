// The report command, run as a separate program on a small data folder: its
// CSV and JSON output, the progress and warning on standard error, and its
// errors.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "TestSupport.h"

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

const char* const kExpectedCsv =
    "object_id,category,start_frame,end_frame,entries,path_length,mean_box_area\n"
    "1,bike,10,19,10,450.000,100.000\n"
    "2,car,10,13,4,300.000,300.000\n"
    "4,car,11,20,10,450.000,900.000\n"
    "3,noise,12,12,1,0.000,49.000\n"
    "bike_markers,15\n";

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
  EXPECT_EQ(report.at("firstFrame"), 10);
  EXPECT_EQ(report.at("lastFrame"), 20);
  EXPECT_EQ(report.at("bikeMarkers"), nlohmann::json::array({15}));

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
    EXPECT_EQ(rows[i].size(), 7u);
    EXPECT_EQ(rows[i].at("objectId"), expected[i].objectId);
    EXPECT_EQ(rows[i].at("category"), expected[i].category);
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
    {"two_folders", {}, "%s %s", 2, "one data folder only"},
};

class ReportErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ReportErrors, ClearMessageAndNonZeroStatus) {
  const ErrorCase& c = GetParam();
  ScratchFolder data;
  for (const auto& [name, text] : c.files) std::ofstream(data.path / name) << text;
  std::string args = c.args;
  for (std::size_t at; (at = args.find("%s")) != std::string::npos;) args.replace(at, 2, quoted(data.path.string()));
  const ReportRun run = runReport(args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_EQ(run.err.rfind("trackreview-report: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.errorText), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportErrors, testing::ValuesIn(kErrorCases), CaseName());

TEST(Report, HelpGoesToStandardOutput) {
  const ReportRun run = runReport("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("usage: trackreview-report [--json] [DATA_DIR]\n", 0), 0u) << run.out;
  EXPECT_TRUE(run.err.empty());
}

}  // namespace
