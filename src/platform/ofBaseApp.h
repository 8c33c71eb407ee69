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

  // Called by keyPressed when the key did all it was for (it closed an overlay
  // or a prompt, say): the loop then passes it to no listener and, for Escape,
  // does not end. Cleared before every key.
  void markKeyHandled() { keyHandled_ = true; }
  // For the loop: whether the last key was marked, clearing the mark.
  bool takeKeyHandled() {
    const bool handled = keyHandled_;
    keyHandled_ = false;
    return handled;
  }

 private:
  bool keyHandled_ = false;
};
