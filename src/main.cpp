// trackreview: review what an object tracker found in a traffic video.
#include "config/RunConfig.h"
#include "gl/ofAppGlutWindow.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "testApp.h"

int main() {
  // Check the run configuration before any window appears: without it there
  // is nothing to show.
  RunConfig config;
  std::string error;
  if (!loadRunConfig(ofGetDataPathRoot(), config, error)) {
    ofLogError(error);
    return 1;
  }

  ofAppGlutWindow window;
  ofSetupOpenGL(&window, 1300, 800, OF_WINDOW);
  ofRunApp(new testApp());
  return 0;
}
