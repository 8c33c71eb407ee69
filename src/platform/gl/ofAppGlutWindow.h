#pragma once
// The freeglut window: opens one double-buffered window and runs the loop. The
// GLUT callbacks only translate events into ofAppRunner calls; the order of
// the application's calls lives in the runner, which tests drive without a
// window.
//
// Implemented features:
//  [X] One window of a given size titled "trackreview", windowed or full screen.
//  [X] Keys: characters as their codes, special keys as 256 + GLUT code (left
//      arrow 356, right 358), presses and releases, each with the Shift, Ctrl
//      and Alt state GLUT reports for it (ofGetKeyModifiers).
//  [X] Mouse: press and release with the button, drag, move; window
//      coordinates with the origin at the top-left corner.
//  [X] Mouse wheel: one step up or down per notch, at the pointer, from
//      freeglut's wheel callback or from buttons 3 and 4 where X reports the
//      wheel as buttons; never a click.
//  [X] Escape ends the loop once the application and its listeners have seen
//      it; closing the window ends it too. Either way the application's exit
//      runs once, the application is destroyed and ofRunApp returns.
//  [X] ofToggleFullscreen switches between window and full screen.
//  [X] Pacing: where buffer swaps wait for the display (vertical sync on and
//      working) frames follow each other back to back; elsewhere a timer
//      paces the loop to 60 frames per second so it does not take a whole core.
//      One update and one draw per frame either way.
//  [X] Idle: an iteration runs only on input, a window event (expose,
//      resize) or the application's request (ofRequestRedraw,
//      ofRequestRedrawAt); otherwise the loop sleeps in GLUT's event wait and
//      costs nothing.
// Limits:
//  [ ] A sideways wheel (or tilt) does nothing.
//  [ ] Keys arrive as GLUT delivers them: Control with a letter gives a
//      control code, a held key repeats, modifier keys alone come as special
//      keys (256 + 112 and up).
//  [ ] One window, one run: freeglut is shut down when the loop returns.
//  [ ] Without an X display glutInit prints "failed to open display" and ends
//      the process with status 1.

class ofBaseApp;

enum ofWindowMode { OF_WINDOW, OF_FULLSCREEN };

class ofAppGlutWindow {
 public:
  ofAppGlutWindow() = default;
  ~ofAppGlutWindow();
  ofAppGlutWindow(const ofAppGlutWindow&) = delete;
  ofAppGlutWindow& operator=(const ofAppGlutWindow&) = delete;

  // Initialises GLUT and opens the window; its GL context becomes current.
  void setupOpenGL(int width, int height, ofWindowMode mode);
  // Takes ownership of `app`, calls its setup and runs the loop until Escape or
  // the window closes; returns after the application's exit and destruction.
  void runApp(ofBaseApp* app);

  bool isOpen() const { return windowId_ != 0; }
  ofWindowMode getWindowMode() const { return mode_; }
  void toggleFullscreen();

 private:
  int windowId_ = 0;  // GLUT window id; 0 before setupOpenGL and after the run
  int width_ = 0;
  int height_ = 0;
  ofWindowMode mode_ = OF_WINDOW;
};

// Opens `window`'s GL window and makes it the one ofRunApp runs in.
void ofSetupOpenGL(ofAppGlutWindow* window, int w, int h, ofWindowMode mode);
// Runs `app` (taking ownership) in the window of the last ofSetupOpenGL.
void ofRunApp(ofBaseApp* app);
