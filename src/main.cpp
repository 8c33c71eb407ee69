// trackreview: review what an object tracker found in a traffic video.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "config/CommandLine.h"
#include "config/RunData.h"
#include "gl/ofAppGlutWindow.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "testApp.h"

int main(int argc, char** argv) {
  // Decoded frames are blocks of megabytes, allocated and freed at every frame.
  // Left to its defaults glibc hands such blocks back to the system and the
  // next frame touches fresh pages again, which costs more than decoding on
  // some machines; kept in the heap, each frame reuses the last one's memory.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);

  const CommandLineParse command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!command.ok()) {
    std::cerr << commandLineErrorLine(command.error) << std::endl;
    return 2;
  }
  if (command.line.help) {
    std::cout << kCommandLineHelp << std::flush;
    return 0;
  }
  // The data folder given is where everything is read from and written to.
  if (command.line.dataFolderGiven) {
    const std::string problem = dataFolderProblem(command.line.dataFolder);
    if (!problem.empty()) {
      ofLogError(problem);
      return 1;
    }
  }
  ofSetDataPathRoot(command.line.dataFolder);

  // Load the run data before any window appears: without a configuration there
  // is nothing to show. The application takes it over as loaded.
  RunDataOptions options;
  options.tracks = command.line.tracks;
  RunData data = loadRunData(ofGetDataPathRoot(), options);
  if (!data.configError.empty()) {
    ofLogError(data.configError);
    return 1;
  }

  ofAppGlutWindow window;
  ofSetupOpenGL(&window, 1300, 800, OF_WINDOW);
  ofRunApp(new testApp(std::move(data), StartOptions{command.line.resume}));
  // The application has run its exit (workers joined, files written) and is
  // destroyed; what is left are the libraries' static destructors, which take
  // a noticeable part of a second under load and have nothing to save.
  std::fflush(nullptr);
  std::_Exit(0);
}
