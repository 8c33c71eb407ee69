/*
 * Reads the arguments in one pass from left to right and words the messages for the console.
 * Parsing never looks at the disk; dataFolderProblem does that separately, on a folder name that
 * may carry the closing slash the parser adds. Its answer is a message, or an empty string when
 * the folder exists.
 */
#include "config/CommandLine.h"

#include <filesystem>
#include <system_error>

const char* const kCommandLineUsage = "usage: trackreview [DATA_DIR] [--tracks FILE] [--resume] [--help]";

const char* const kCommandLineHelp =
    "usage: trackreview [DATA_DIR] [--tracks FILE] [--resume] [--help]\n"
    "\n"
    "Opens the review window on DATA_DIR: a data folder with CONFIG.txt, or a\n"
    "tracking benchmark's sequence folder with seqinfo.ini and no CONFIG.txt\n"
    "(frames imDir/000001.jpg ..., tracks gt/gt.txt, else det/det.txt). Without\n"
    "DATA_DIR: data/ under the working directory.\n"
    "\n"
    "  --tracks FILE  the detection list to review, instead of line 3 of CONFIG.txt\n"
    "                 or the sequence folder's tracks; a relative FILE is found from\n"
    "                 the working directory. Either format: the described list or\n"
    "                 tracker-benchmark rows (frame,id,left,top,width,height,...).\n"
    "  --resume       start where the last session ended: process the detection\n"
    "                 list and load DATA_DIR/gt.xml (when there is one) at start.\n"
    "  --help         this text.\n"
    "\n"
    "Every file the program writes (gt.xml, gt.xml.unsaved, review.json, snapshots,\n"
    "a video's index) goes into DATA_DIR. Exit status: 0 when the window is closed,\n"
    "1 when DATA_DIR cannot be used, 2 bad usage.\n";

std::string commandLineErrorLine(const std::string& error) {
  return "trackreview: " + error + " (" + kCommandLineUsage + ")";
}

CommandLineParse parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLineParse parse;
  CommandLine& line = parse.line;
  std::optional<std::string> folder;
  bool optionsEnd = false;
  // Returns a copy of the parse, so an error ends the reading at once, with whatever earlier
  // arguments had already set.
  const auto fail = [&parse](std::string error) {
    parse.error = std::move(error);
    return parse;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // After "--" a leading dash no longer marks an option: "-- -run1" gives the folder "-run1/".
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && (arg == "--help" || arg == "-h")) {
      line.help = true;
    } else if (!optionsEnd && arg == "--resume") {
      line.resume = true;
    } else if (!optionsEnd && (arg == "--tracks" || arg.rfind("--tracks=", 0) == 0)) {
      std::optional<std::string> file;
      if (arg != "--tracks") {
        // Nine is the length of "--tracks=", so "--tracks=a.txt" leaves "a.txt".
        file = arg.substr(9);
      } else if (i + 1 < arguments.size()) {
        // Takes the next argument whatever it looks like, and steps past it so that the loop does
        // not read it again as a folder.
        file = arguments[++i];
      }
      if (!file || file->empty()) return fail("--tracks needs a file");
      if (line.tracks) return fail("--tracks is given twice");
      line.tracks = std::move(file);
    } else if (!optionsEnd && !arg.empty() && arg[0] == '-') {
      return fail("unknown option " + arg);
    } else {
      // An empty name must stop here, because back() below needs at least one character.
      if (arg.empty()) return fail("the data folder is an empty name");
      if (folder) return fail("one data folder at most (\"" + *folder + "\", then \"" + arg + "\")");
      folder = arg;
    }
  }
  if (folder) {
    // "data" becomes "data/" and "data/" stays as it is, so a file name can be appended directly.
    line.dataFolder = folder->back() == '/' ? *folder : *folder + "/";
    line.dataFolderGiven = true;
  }
  return parse;
}

std::string dataFolderProblem(const std::string& folder) {
  // Without its '/': "file.txt/" would only say "not found".
  const std::string name = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  // With an error code, a failed lookup shows in the status instead of throwing. Links are
  // followed, so a link to a folder passes.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(name, ec);
  if (std::filesystem::is_directory(status)) return std::string();
  if (!std::filesystem::exists(status)) return "data folder \"" + name + "\" does not exist";
  return "data folder \"" + name + "\" is not a folder";
}
