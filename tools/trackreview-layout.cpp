// Prints where the control panels put their widgets, in window pixels, for a
// data folder: the same panels the program builds, without opening a window.
// One line per widget, tab-separated: name, x, y, width, height. The slider's
// bar gets a line of its own named "<slider name>#bar"; each panel a line named
// "#panel <title>". Then the view and where the first frame's two images are
// drawn in it at fit: "#view", "#frame", "#companion" (sizes may be fractional).
// A window size other than 1300x800 moves the panels with the view.
// With --labels FRAME it then processes the detection list, draws FRAME as
// the window would (pointer outside) and prints "#frameview" (the frame's part
// of the view) and one "#label ID" line per track label drawn, its text's box.
//
//   trackreview-layout [DATA_DIR [WIDTHxHEIGHT [--labels FRAME]]]   (default: data 1300x800)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RecordingRenderer.h"
#include "display/LabelPlacement.h"
#include "display/WorkbenchOverlay.h"
#include "ofUtils.h"
#include "testApp.h"

namespace {

void printRect(const std::string& name, const ofRectangle& r) {
  std::printf("%s\t%g\t%g\t%g\t%g\n", name.c_str(), r.x, r.y, r.width, r.height);
}

void printPanel(const char* title, const ofxUICanvas& panel) {
  printRect(std::string("#panel ") + title, panel.getRect());
  for (const ofxUIWidget* w : panel.getWidgets()) {
    printRect(w->getName(), w->getRect());
    if (const auto* slider = dynamic_cast<const ofxUISlider*>(w)) printRect(w->getName() + "#bar", slider->getBarRect());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "data";
  if (folder == "--help" || folder == "-h") {
    std::puts("usage: trackreview-layout [DATA_DIR [WIDTHxHEIGHT [--labels FRAME]]]");
    return 0;
  }
  int width = 1300, height = 800;
  if (argc > 2 && (std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)) {
    std::fprintf(stderr, "trackreview-layout: window size must be WIDTHxHEIGHT, not %s\n", argv[2]);
    return 2;
  }
  int labelsFrame = -1;
  if (argc > 3 && (argc != 5 || std::string(argv[3]) != "--labels" || std::sscanf(argv[4], "%d", &labelsFrame) != 1 ||
                   labelsFrame < 0)) {
    std::fprintf(stderr, "trackreview-layout: the third argument is --labels FRAME (a frame number)\n");
    return 2;
  }
  if (folder.back() != '/') folder += '/';
  ofSetDataPathRoot(folder);
  testApp app;
  app.setup();
  app.windowResized(width, height);
  printPanel("MAIN CONTROL", *app.mainPanel);
  printPanel("OPTIONS", *app.optionsPanel);
  printRect("#panel INSPECTOR", inspectorRect(app.viewTransform.panelOffsetY()));
  printRect("#view", app.viewTransform.viewRect());
  printRect("#frame", app.viewTransform.frameRect());
  printRect("#companion", app.viewTransform.companionRect());
  if (labelsFrame >= 0) {
    RecordingRenderer recorder;
    ofSetCurrentRenderer(&recorder);
    app.processData();
    app.loadFrame(labelsFrame);
    app.draw();
    ofSetCurrentRenderer(nullptr);
    printRect("#frameview", frameViewRect(app.viewTransform));
    const std::vector<Trajectory>& trajectories = app.review().trajectories();
    for (const DrawnTrack& track : app.drawnScene().tracks)
      if (track.label && track.trajectory < trajectories.size())
        printRect("#label " + std::to_string(trajectories[track.trajectory].objectId), *track.label);
  }
  app.exit();
  return 0;
}
