// trackreview: review what an object tracker found in a traffic video.
#include <utility>

#include "config/RunData.h"
#include "gl/ofAppGlutWindow.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "testApp.h"

int main() {
  // Load the run data before any window appears: without a configuration there
  // is nothing to show. The application takes it over as loaded.
  RunData data = loadRunData(ofGetDataPathRoot());
  if (!data.configError.empty()) {
    ofLogError(data.configError);
    return 1;
  }

  ofAppGlutWindow window;
  ofSetupOpenGL(&window, 1300, 800, OF_WINDOW);
  ofRunApp(new testApp(std::move(data)));
  return 0;
}
