// The program's command line: a table of argument lists with the command line
// they give or the one-line usage error; and the data folder given checked
// before anything is read from it.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "config/CommandLine.h"

namespace {

// One row of the table. Fields are filled by position, so their order is part of each row below.
// The arguments leave out the program's own name.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  // Expected when `error` is empty.
  std::string dataFolder;
  // An empty optional means --tracks was not given; an empty file name is an error row instead.
  std::optional<std::string> tracks;
  bool resume;
  bool help;
  std::string error;
};
// gtest finds this by argument-dependent lookup and prints the row's name in a failure, not its
// raw contents.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

// A row expects either a command line or an error. The option may be written with a blank or an
// equals sign, and after -- a word with a leading dash is a folder: -seq becomes -seq/.
const CommandLineCase kCases[] = {
    {"nothing_is_data_under_the_working_directory", {}, "data/", std::nullopt, false, false, ""},
    {"a_folder_gets_its_slash", {"MOT17-02"}, "MOT17-02/", std::nullopt, false, false, ""},
    {"a_folder_with_its_slash", {"/seq/MOT17-02/"}, "/seq/MOT17-02/", std::nullopt, false, false, ""},
    {"everything_in_any_order",
     {"--resume", "--tracks", "results/MOT17-02.txt", "seq"}, "seq/", "results/MOT17-02.txt", true, false, ""},
    {"tracks_with_an_equals_sign", {"seq", "--tracks=t.txt"}, "seq/", "t.txt", false, false, ""},
    {"help", {"--help"}, "data/", std::nullopt, false, true, ""},
    {"short_help_beside_a_folder", {"seq", "-h"}, "seq/", std::nullopt, false, true, ""},
    {"a_folder_that_looks_like_an_option_after_the_end_of_options", {"--", "-seq"}, "-seq/", std::nullopt, false,
     false, ""},
    {"unknown_option", {"--tracs", "t.txt"}, "", std::nullopt, false, false, "unknown option --tracs"},
    {"tracks_without_a_file", {"seq", "--tracks"}, "", std::nullopt, false, false, "--tracks needs a file"},
    {"tracks_with_an_empty_file", {"--tracks="}, "", std::nullopt, false, false, "--tracks needs a file"},
    {"tracks_twice", {"--tracks", "a", "--tracks", "b"}, "", std::nullopt, false, false, "--tracks is given twice"},
    {"two_folders", {"a", "b"}, "", std::nullopt, false, false, "one data folder at most (\"a\", then \"b\")"},
    {"an_empty_folder_name", {""}, "", std::nullopt, false, false, "the data folder is an empty name"},
};

class CommandLineParseTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineParseTest, GivesTheCommandLineOrOneUsageLine) {
  const CommandLineCase& c = GetParam();
  const CommandLineParse parse = parseCommandLine(c.arguments);
  EXPECT_EQ(parse.error, c.error);
  // An error row ends here: what the parsed line holds beside an error is not checked, only the
  // single line shown to the user.
  if (!c.error.empty()) {
    const std::string line = commandLineErrorLine(parse.error);
    EXPECT_EQ(line, "trackreview: " + c.error + " (usage: trackreview [DATA_DIR] [--tracks FILE] [--resume] [--help])");
    EXPECT_EQ(line.find('\n'), std::string::npos);
    return;
  }
  EXPECT_EQ(parse.line.dataFolder, c.dataFolder);
  // Derived from the expected folder rather than stored: the rows without a folder argument are
  // the ones that give data/. A row passing the folder data itself would not fit this shortcut.
  EXPECT_EQ(parse.line.dataFolderGiven, c.dataFolder != "data/");
  EXPECT_EQ(parse.line.tracks, c.tracks);
  EXPECT_EQ(parse.line.resume, c.resume);
  EXPECT_EQ(parse.line.help, c.help);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineParseTest, testing::ValuesIn(kCases), CaseName());

TEST(CommandLineHelp, NamesEveryArgument) {
  const std::string help = kCommandLineHelp;
  // The help text must begin with the usage line as a line of its own.
  EXPECT_EQ(help.rfind(std::string(kCommandLineUsage) + "\n", 0), 0u);
  for (const char* word : {"DATA_DIR", "CONFIG.txt", "seqinfo.ini", "--tracks FILE", "--resume", "--help", "gt.xml"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(DataFolderGiven, IsAFolderOrSaysWhatItIs) {
  ScratchFolder scratch;
  std::ofstream(scratch.path / "file.txt") << "x";
  EXPECT_EQ(dataFolderProblem(scratch.folder()), "");
  // The path goes in with a trailing slash, as parseCommandLine leaves it, and the message quotes
  // it without one.
  EXPECT_EQ(dataFolderProblem((scratch.path / "missing").string() + "/"),
            "data folder \"" + (scratch.path / "missing").string() + "\" does not exist");
  EXPECT_EQ(dataFolderProblem((scratch.path / "file.txt").string() + "/"),
            "data folder \"" + (scratch.path / "file.txt").string() + "\" is not a folder");
}

}  // namespace
