#pragma once
// The application base: every callback the loop makes, empty by default.

class ofBaseApp {
 public:
  virtual ~ofBaseApp() = default;
  virtual void setup() {}
  virtual void update() {}
  virtual void draw() {}
  virtual void exit() {}
  virtual void keyPressed(int /*key*/) {}
  virtual void keyReleased(int /*key*/) {}
  virtual void mouseMoved(int /*x*/, int /*y*/) {}
  virtual void mouseDragged(int /*x*/, int /*y*/, int /*button*/) {}
  virtual void mousePressed(int /*x*/, int /*y*/, int /*button*/) {}
  virtual void mouseReleased(int /*x*/, int /*y*/, int /*button*/) {}
  // One wheel step: +1 away from the user (up), -1 towards; at the pointer.
  virtual void mouseScrolled(int /*x*/, int /*y*/, float /*scrollY*/) {}
  virtual void windowResized(int /*w*/, int /*h*/) {}
};
