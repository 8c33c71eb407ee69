#include "ofAppGlutWindow.h"

#include <chrono>
#include <limits>

#include <GL/freeglut.h>

#include "GlRenderer.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofLog.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frame period where swaps do not wait for the display.
constexpr Clock::duration kFramePeriod = std::chrono::microseconds(16667);
// A loop that claims to wait for the display but runs this many frames in less
// than this time is not waiting (no monitor runs at 500 Hz).
constexpr int kCheckedFrames = 60;
constexpr Clock::duration kImplausibleSpan = std::chrono::milliseconds(2 * kCheckedFrames);

// What the GLUT callbacks (plain functions) reach while ofRunApp runs.
struct Loop {
  ofAppRunner* runner = nullptr;
  GlRenderer* renderer = nullptr;
  int windowId = 0;
  bool windowAlive = true;
  int pressedButton = GLUT_LEFT_BUTTON;  // GLUT's motion callback does not name the button
  bool timerPending = false;
  int timerGeneration = 0;
  Clock::time_point nextFrame;
  bool swapsDoNotWait = false;
  int checkedFrames = 0;
  Clock::time_point checkStart;
};

Loop* loop = nullptr;
ofAppGlutWindow* setUpWindow = nullptr;

// Input and frames go to the application only while the window exists and
// Escape has not been seen; after that the loop is on its way out.
bool accepting() { return loop != nullptr && loop->windowAlive && !loop->runner->exitRequested(); }

bool swapsPace() {
  return loop->renderer->getVerticalSync() && loop->renderer->hasSwapControl() && !loop->swapsDoNotWait;
}

// Some drivers accept a swap interval and still do not wait; catch that by
// the frame rate rather than trust the driver.
void checkSwapPacing(Clock::time_point now) {
  if (loop->checkedFrames == 0) loop->checkStart = now;
  if (++loop->checkedFrames <= kCheckedFrames) return;
  if (now - loop->checkStart < kImplausibleSpan) loop->swapsDoNotWait = true;
  loop->checkedFrames = 0;
}

void onTimer(int generation) {
  if (loop == nullptr) return;
  // Only the latest timer is the pending one; an older one still wakes the
  // loop (an extra iteration changes nothing on screen).
  if (generation == loop->timerGeneration) loop->timerPending = false;
  if (accepting()) glutPostWindowRedisplay(loop->windowId);
}

// Input and window events wake the loop for one iteration: they may change
// what is drawn. A redraw already posted is not posted twice.
void wake() {
  if (accepting()) glutPostWindowRedisplay(loop->windowId);
}

void scheduleNextFrame() {
  const Clock::time_point now = Clock::now();
  // Nothing asked for: the loop sleeps until input or a window event.
  const double wanted = loop->runner->nextRedrawAt();
  if (wanted == std::numeric_limits<double>::infinity()) return;
  const double ahead = wanted - ofGetMonotonicSeconds();
  if (ahead > 0) {
    // A timed request (the next frame of slow playback, a notice that
    // expires): one timer for that moment; input may come first.
    const Clock::time_point due =
        now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(ahead));
    if (loop->timerPending && loop->nextFrame <= due) return;
    loop->timerPending = true;
    loop->nextFrame = due;
    // Rounded up: waking before the time would only ask for the timer again.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
    glutTimerFunc(static_cast<unsigned int>(wait), onTimer, ++loop->timerGeneration);
    return;
  }
  if (swapsPace()) {
    checkSwapPacing(now);
    glutPostWindowRedisplay(loop->windowId);
    return;
  }
  // A redraw the system asked for (expose) must not start a second timer
  // chain; a timer set for a later moment (a notice) is overtaken.
  if (loop->timerPending && loop->nextFrame <= now + kFramePeriod) return;
  if (loop->timerPending) loop->nextFrame = now - kFramePeriod;
  // Frames keep to a fixed grid, so timer granularity and the frame's own
  // work never make the loop slower than the period; after a long stall the
  // grid restarts instead of catching up in a burst.
  loop->nextFrame += kFramePeriod;
  if (loop->nextFrame < now - kFramePeriod) loop->nextFrame = now;
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(loop->nextFrame - now).count();
  loop->timerPending = true;
  glutTimerFunc(wait > 0 ? static_cast<unsigned int>(wait) : 0u, onTimer, ++loop->timerGeneration);
}

void onDisplay() {
  if (!accepting()) return;
  loop->runner->frame();
  glutSwapBuffers();
  scheduleNextFrame();
}

void onReshape(int w, int h) {
  if (loop == nullptr || !loop->windowAlive) return;
  loop->renderer->setViewport(w, h);
  if (accepting()) loop->runner->windowResized(w, h);
  wake();
}

// The modifiers GLUT reports for the key being handled (valid only inside a
// keyboard callback).
int heldModifiers() {
  const int glut = glutGetModifiers();
  return ((glut & GLUT_ACTIVE_SHIFT) != 0 ? OF_KEY_MOD_SHIFT : 0) | ((glut & GLUT_ACTIVE_CTRL) != 0 ? OF_KEY_MOD_CTRL : 0) |
         ((glut & GLUT_ACTIVE_ALT) != 0 ? OF_KEY_MOD_ALT : 0);
}

void deliverKeyPressed(int key) {
  if (!accepting()) return;
  loop->runner->keyPressed(key, heldModifiers());
  if (loop->runner->exitRequested()) {
    glutLeaveMainLoop();
    return;
  }
  wake();
}

void deliverKeyReleased(int key) {
  if (!accepting()) return;
  loop->runner->keyReleased(key, heldModifiers());
  wake();
}

// GLUT has one callback for characters and one for special keys; special keys
// go above the character range.
void onKeyboard(unsigned char key, int, int) { deliverKeyPressed(key); }
void onKeyboardUp(unsigned char key, int, int) { deliverKeyReleased(key); }
void onSpecial(int key, int, int) { deliverKeyPressed(256 + key); }
void onSpecialUp(int key, int, int) { deliverKeyReleased(256 + key); }

// X reports the vertical wheel as buttons 3 (up) and 4 (down).
constexpr int kWheelUpButton = 3;
constexpr int kWheelDownButton = 4;

void onMouse(int button, int state, int x, int y) {
  if (!accepting()) return;
  // Wheel steps come as presses of buttons 3 and up (where freeglut does not
  // take them to the wheel callback); they are scrolls, never clicks.
  if (button > GLUT_RIGHT_BUTTON) {
    if (state == GLUT_DOWN && (button == kWheelUpButton || button == kWheelDownButton))
      loop->runner->mouseScrolled(x, y, button == kWheelUpButton ? 1.0f : -1.0f);
    return;
  }
  if (state == GLUT_DOWN) {
    loop->pressedButton = button;
    loop->runner->mousePressed(x, y, button);
  } else {
    loop->runner->mouseReleased(x, y, button);
  }
  wake();
}

void onWheel(int wheel, int direction, int x, int y) {
  // Wheel 0 is the vertical one; a sideways wheel has nothing to do.
  if (accepting() && wheel == 0 && direction != 0) loop->runner->mouseScrolled(x, y, direction > 0 ? 1.0f : -1.0f);
}

void onMotion(int x, int y) {
  if (!accepting()) return;
  loop->runner->mouseDragged(x, y, loop->pressedButton);
  wake();
}

void onPassiveMotion(int x, int y) {
  if (!accepting()) return;
  loop->runner->mouseMoved(x, y);
  wake();
}

// freeglut calls this while destroying the window: by the window manager's
// close button, or its own shutdown after Escape.
void onClose() {
  if (loop != nullptr) loop->windowAlive = false;
}

void installCallbacks() {
  glutDisplayFunc(onDisplay);
  glutReshapeFunc(onReshape);
  glutKeyboardFunc(onKeyboard);
  glutKeyboardUpFunc(onKeyboardUp);
  glutSpecialFunc(onSpecial);
  glutSpecialUpFunc(onSpecialUp);
  glutMouseFunc(onMouse);
  glutMouseWheelFunc(onWheel);
  glutMotionFunc(onMotion);
  glutPassiveMotionFunc(onPassiveMotion);
  glutCloseFunc(onClose);
}

}  // namespace

ofAppGlutWindow::~ofAppGlutWindow() {
  if (setUpWindow == this) setUpWindow = nullptr;
  // Opened but never run: freeglut is still up and owns the window.
  if (windowId_ != 0) glutDestroyWindow(windowId_);
}

void ofAppGlutWindow::setupOpenGL(int width, int height, ofWindowMode mode) {
  if (windowId_ != 0) {
    ofLogError("ofAppGlutWindow: the window is already open");
    return;
  }
  static int argc = 1;
  static char name[] = "trackreview";
  static char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  // Closing the window returns from glutMainLoop instead of ending the process,
  // so the application's exit still runs.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
  glutInitWindowSize(width, height);
  windowId_ = glutCreateWindow("trackreview");
  width_ = width;
  height_ = height;
  mode_ = OF_WINDOW;
  if (mode == OF_FULLSCREEN) {
    glutFullScreen();
    mode_ = OF_FULLSCREEN;
  }
}

void ofAppGlutWindow::toggleFullscreen() {
  if (windowId_ == 0) return;
  glutSetWindow(windowId_);
  glutFullScreenToggle();
  mode_ = mode_ == OF_WINDOW ? OF_FULLSCREEN : OF_WINDOW;
}

void ofAppGlutWindow::runApp(ofBaseApp* app) {
  if (windowId_ == 0) {
    ofLogError("ofRunApp: no open window; call ofSetupOpenGL first");
    delete app;
    return;
  }
  glutSetWindow(windowId_);
  GlRenderer renderer;
  renderer.setViewport(width_, height_);
  ofSetCurrentRenderer(&renderer);
  ofAppRunner runner(app, renderer);

  Loop state;
  state.runner = &runner;
  state.renderer = &renderer;
  state.windowId = windowId_;
  loop = &state;
  ofSetFullscreenHandler([this] { toggleFullscreen(); });

  runner.setup();
  installCallbacks();
  glutMainLoop();

  // freeglut has destroyed the window and its GL context: no GLUT or GL call
  // from here on, textures are forgotten rather than deleted.
  windowId_ = 0;
  loop = nullptr;
  ofSetFullscreenHandler(nullptr);
  renderer.contextLost();
  runner.shutdown();
  ofSetCurrentRenderer(nullptr);
}

void ofSetupOpenGL(ofAppGlutWindow* window, int w, int h, ofWindowMode mode) {
  setUpWindow = window;
  window->setupOpenGL(w, h, mode);
}

void ofRunApp(ofBaseApp* app) {
  if (setUpWindow == nullptr) {
    ofLogError("ofRunApp: no open window; call ofSetupOpenGL first");
    delete app;
    return;
  }
  setUpWindow->runApp(app);
}
