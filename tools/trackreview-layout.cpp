// Prints where the control panels put their widgets, in window pixels, for a
// data folder: the same panels the program builds, without opening a window.
// One line per widget, tab-separated: name, x, y, width, height. The slider's
// bar gets a line of its own named "<slider name>#bar"; each panel a line named
// "#panel <title>".
//
//   trackreview-layout [DATA_DIR]     (default: data)

#include <cstdio>
#include <string>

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
    std::puts("usage: trackreview-layout [DATA_DIR]");
    return 0;
  }
  if (folder.back() != '/') folder += '/';
  ofSetDataPathRoot(folder);
  testApp app;
  app.setup();
  printPanel("MAIN CONTROL", *app.mainPanel);
  printPanel("OPTIONS", *app.optionsPanel);
  printRect("#panel INSPECTOR", inspectorRect());
  app.exit();
  return 0;
}
