#pragma once
// The program's command line:
//
//   trackreview [DATA_DIR] [--tracks FILE] [--resume] [--help]
//
// DATA_DIR is a data folder with CONFIG.txt or a sequence folder with
// seqinfo.ini; without it, data/ under the working directory. Every file the
// program writes goes into that folder, and its fonts and GUI assets are read
// from it.

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
  // DATA_DIR as given, with a '/' after it (the data-path root's form);
  // "data/" when none is given.
  std::string dataFolder = "data/";
  bool dataFolderGiven = false;
  // --tracks FILE, as given: a relative FILE is found from the working
  // directory, not from the data folder.
  std::optional<std::string> tracks;
  // --resume: PROCESS DATA and a load of gt.xml at start.
  bool resume = false;
  bool help = false;  // --help (or -h): print commandLineHelp() and end
};

struct CommandLineParse {
  CommandLine line;
  // Why the arguments are not a command line, one line without the usage,
  // e.g. "unknown option --tracs"; "" when they are.
  std::string error;
  bool ok() const { return error.empty(); }
};

// Reads the arguments after the program's name. "--tracks=FILE" is the same
// as "--tracks FILE"; after "--" every argument is a folder.
CommandLineParse parseCommandLine(const std::vector<std::string>& arguments);

// "usage: trackreview [DATA_DIR] [--tracks FILE] [--resume] [--help]"
extern const char* const kCommandLineUsage;

// What --help prints: the usage, the inputs and the options.
extern const char* const kCommandLineHelp;

// The one line a usage error prints: "trackreview: <error> (<usage>)".
std::string commandLineErrorLine(const std::string& error);

// Why a data folder given on the command line cannot be opened ("data folder
// \"x\" does not exist", "... is not a folder"); "" when it is a folder.
std::string dataFolderProblem(const std::string& folder);
