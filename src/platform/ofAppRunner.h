#pragma once
// The order of the loop's calls into the application, without a window: the
// GLUT window translates its callbacks into these, and tests drive them
// directly. The runner owns the application object.
//
// Per frame: app update, update listeners, clear to the background colour,
// app draw, draw listeners. Per input: the application's handler first, then
// the listeners. Escape (27) asks the loop to end after both have seen it. A
// key the application marks handled (ofBaseApp::markKeyHandled) stops there:
// no listener sees it, and Escape then does not end the loop.

#include <functional>
#include <limits>
#include <memory>

#include "ofBaseApp.h"
#include "ofKeys.h"
#include "ofRenderer.h"

class ofAppRunner {
 public:
  ofAppRunner(ofBaseApp* app, ofRenderer& renderer);  // takes ownership of app
  ~ofAppRunner();                                     // shuts down if not done yet

  void setup();
  void frame();
  // `modifiers`: the OF_KEY_MOD_* flags held with the key, which the
  // application reads through ofGetKeyModifiers while it handles the key.
  void keyPressed(int key, int modifiers = 0);
  void keyReleased(int key, int modifiers = 0);
  void mousePressed(int x, int y, int button);
  void mouseDragged(int x, int y, int button);
  void mouseReleased(int x, int y, int button);
  void mouseMoved(int x, int y);
  void mouseScrolled(int x, int y, float scrollY);
  void windowResized(int w, int h);

  bool exitRequested() const { return exitRequested_; }
  // When the application wants its next iteration (update and draw), on the
  // clock of ofGetMonotonicSeconds: a time at or before now for "at once",
  // infinity for "only on input or a window event". Requests made during an
  // iteration are for the next one.
  double nextRedrawAt() const;
  // Runs the application's exit once, then destroys it. Safe to call twice.
  void shutdown();

 private:
  ofBaseApp* app_;
  ofRenderer& renderer_;
  bool exitRequested_ = false;
  bool shutDown_ = false;
};

// The loop runs an iteration only when something may change the screen:
// input and window events always wake it; otherwise the application asks.
// Seconds on a clock that never jumps (steady), from an arbitrary start.
double ofGetMonotonicSeconds();
// Another iteration as soon as the loop's pacing allows (e.g. while playing).
void ofRequestRedraw();
// An iteration at `seconds` (ofGetMonotonicSeconds' clock) or soon after,
// e.g. when an on-screen notice expires. The earliest request wins.
void ofRequestRedrawAt(double seconds);

// The OF_KEY_MOD_* flags held with the key being handled (keyPressed and
// keyReleased); 0 outside them.
int ofGetKeyModifiers();

// Window services the application may ask for; the window installs them.
void ofToggleFullscreen();
void ofSetFullscreenHandler(std::function<void()> handler);
